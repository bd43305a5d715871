#pragma once
// A fixed-length array whose storage several owners share: the storage under
// byte segments, where views made by CloneFrom hold the same elements.
// Copying the handle shares the elements (nothing is copied); the storage
// lives until its last handle is gone, so a segment that grows into new
// storage never leaves another view pointing at freed memory.
// A default-constructed array is "none"; equality is identity of storage.
//
// Thread safety: the handle may be copied and destroyed on several threads
// (like std::shared_ptr); the elements are not synchronised.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/core/exceptions.h"

namespace Orvane::ByteToolkit {

template <typename T>
class SharedArray {
public:
    SharedArray() = default;

    // New value-initialised (zeroed) storage of `length` elements.
    explicit SharedArray(int32_t length)
    {
        if (length < 0) {
            throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                      "length");
        }
        data_ = std::make_shared<T[]>(static_cast<size_t>(length));
        length_ = length;
    }

    // New storage holding a copy of the values.
    static SharedArray CopyOf(std::span<const T> values)
    {
        SharedArray result(static_cast<int32_t>(values.size()));
        std::copy(values.begin(), values.end(), result.data_.get());
        return result;
    }

    int32_t Length() const noexcept { return length_; }
    T* Data() const noexcept { return data_.get(); }
    std::span<T> Span() const noexcept { return {data_.get(), static_cast<size_t>(length_)}; }
    T& operator[](int32_t index) const noexcept { return data_[index]; }
    explicit operator bool() const noexcept { return data_ != nullptr; }

    friend bool operator==(const SharedArray&, const SharedArray&) = default;

private:
    std::shared_ptr<T[]> data_;
    int32_t length_ = 0;
};

}  // namespace Orvane::ByteToolkit
