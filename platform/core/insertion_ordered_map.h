#pragma once
// InsertionOrderedMap: a map that iterates in the order keys were first
// added; assigning to an existing key keeps its place. The parser's tables
// are read in that order (the session builds its factory table from it).
//
// Threading: none; guard it like the container it is.

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvane::Network::Runtime::Rpc {

template <typename Key, typename Value>
class InsertionOrderedMap {
public:
    using Entry = std::pair<Key, Value>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // The value stored under the key, or null.
    const Value* Find(const Key& key) const {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &entries_[found->second].second;
    }
    bool Contains(const Key& key) const { return index_.contains(key); }

    // Stores the value under the key: appended for a new key, replaced in
    // place for a known one.
    void Set(const Key& key, Value value) { GetOrAdd(key) = std::move(value); }

    // The value under the key, default-constructed and appended when new.
    Value& GetOrAdd(const Key& key) {
        const auto [found, added] = index_.try_emplace(key, entries_.size());
        if (added) entries_.emplace_back(key, Value{});
        return entries_[found->second].second;
    }

    void Clear() {
        entries_.clear();
        index_.clear();
    }

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<Key, std::size_t> index_;
};

}  // namespace Orvane::Network::Runtime::Rpc
