#pragma once
// ScratchVector<T>: a temporary list for per-frame code, borrowed from a
// pool of lists kept with their capacity, so a warm frame allocates none.
//
//   ScratchVector<Ref<IMeshModifier>> modifiers;
//   GetComponents(*modifiers);
//   for (const Ref<IMeshModifier>& modifier : *modifiers) ...
//
// Each ScratchVector holds its own list from construction to destruction,
// and a nested one (a callback run from inside the loop above that borrows
// a list of the same type) gets another list, so scratch lists are safe to
// use in code that calls out to game code. The list is empty when borrowed
// and is cleared when given back (elements are destroyed then, so it holds
// no engine object past its scope). The pool grows only when more lists
// of a type are borrowed at once than ever before.
//
// The pools are process-wide, one per element type, and never freed; they
// hold only empty lists, so the test reset has nothing to do with them.
// Threading: main thread only (like every engine query that fills one).

#include <memory>
#include <vector>

namespace Engine {

template <class T>
class ScratchVector {
public:
    ScratchVector() : list_(Take()) {}
    ~ScratchVector()
    {
        list_->clear();
        Pool().push_back(std::move(list_));
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T>& operator*() { return *list_; }
    std::vector<T>* operator->() { return list_.get(); }

private:
    using Lists = std::vector<std::unique_ptr<std::vector<T>>>;

    static Lists& Pool()
    {
        static auto* pool = new Lists();  // never destroyed
        return *pool;
    }

    static std::unique_ptr<std::vector<T>> Take()
    {
        Lists& pool = Pool();
        if (pool.empty()) return std::make_unique<std::vector<T>>();
        std::unique_ptr<std::vector<T>> list = std::move(pool.back());
        pool.pop_back();
        return list;
    }

    std::unique_ptr<std::vector<T>> list_;
};

}  // namespace Engine
