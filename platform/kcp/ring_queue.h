#pragma once
// A double-ended queue in one ring of slots: the queues of a KCP session.
// Appending grows the ring by doubling when it is full and otherwise
// allocates nothing; indexing is one mask away from the slot. Storage is
// kept until the queue is destroyed, so a queue sized by a window settles
// at that window and steady traffic allocates nothing.
//
// A removed element is reset to T{} in its slot, so it releases what it
// owned at once.
//
// Thread safety: none; one owner.

#include <cstddef>
#include <utility>
#include <vector>

namespace Engine::Kcp {

template <typename T>
class RingQueue {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](size_t index) { return slots_[(head_ + index) & (slots_.size() - 1)]; }
    const T& operator[](size_t index) const { return slots_[(head_ + index) & (slots_.size() - 1)]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }

    void push_back(T value)
    {
        if (size_ == slots_.size()) {
            Grow();
        }
        (*this)[size_++] = std::move(value);
    }
    void pop_front()
    {
        front() = T{};
        head_ = (head_ + 1) & (slots_.size() - 1);
        --size_;
    }
    void pop_back()
    {
        back() = T{};
        --size_;
    }
    // Appends default elements up to `count`; never shrinks.
    void grow_to(size_t count)
    {
        while (size_ < count) {
            push_back(T{});
        }
    }

private:
    void Grow()
    {
        std::vector<T> grown(slots_.empty() ? 8 : slots_.size() * 2);
        for (size_t i = 0; i < size_; ++i) {
            grown[i] = std::move((*this)[i]);
        }
        slots_ = std::move(grown);
        head_ = 0;
    }

    std::vector<T> slots_;  // a power of two in size
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace Engine::Kcp
