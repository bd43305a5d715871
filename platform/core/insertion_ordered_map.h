#pragma once
// InsertionOrderedMap: a hash map that iterates in the order keys were first
// added; assigning to an existing key keeps its place, and removing a key
// keeps the order of the others. Used wherever stored or logged order must
// follow insertion (parser tables, serialized dictionaries).
//
// Threading: none; guard it like the container it is.

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"

namespace Engine {

template <typename Key, typename Value>
class InsertionOrderedMap {
public:
    using Entry = std::pair<Key, Value>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // The value stored under the key, or null.
    const Value* Find(const Key& key) const
    {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &entries_[found->second].second;
    }
    Value* Find(const Key& key)
    {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &entries_[found->second].second;
    }
    bool Contains(const Key& key) const { return index_.contains(key); }

    // Stores the value under the key: appended for a new key, replaced in
    // place for a known one.
    void Set(const Key& key, Value value) { GetOrAdd(key) = std::move(value); }

    // Appends a new key; throws ArgumentException("An item with the same key
    // has already been added.") when the key is already present.
    void Add(const Key& key, Value value)
    {
        const auto [found, added] = index_.try_emplace(key, entries_.size());
        if (!added) throw ArgumentException("An item with the same key has already been added.", "key");
        entries_.emplace_back(key, std::move(value));
    }

    // The value under the key, default-constructed and appended when new.
    Value& GetOrAdd(const Key& key)
    {
        const auto [found, added] = index_.try_emplace(key, entries_.size());
        if (added) entries_.emplace_back(key, Value{});
        return entries_[found->second].second;
    }

    // Removes the key; false when it was not present.
    bool Remove(const Key& key)
    {
        const auto found = index_.find(key);
        if (found == index_.end()) return false;
        const std::size_t position = found->second;
        index_.erase(found);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
        for (auto& [entryKey, entryPosition] : index_) {
            if (entryPosition > position) --entryPosition;
        }
        return true;
    }

    void Clear()
    {
        entries_.clear();
        index_.clear();
    }

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<Key, std::size_t> index_;
};

}  // namespace Engine
