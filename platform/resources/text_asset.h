#pragma once
// TextAsset: a built-in resource file handed over as it is stored, as text
// or as raw bytes (they are the same bytes; `Text()` does not re-encode).
// Threading: main thread only.

#include <cstdint>
#include <span>
#include <string>

#include "platform/engine/type.h"

namespace Engine {

class TextAsset : public Object {
    ENGINE_TYPE(TextAsset, "Engine.TextAsset", Object)

public:
    TextAsset() = default;
    explicit TextAsset(std::string contents) : contents_(std::move(contents)) {}

    const std::string& Text() const { return contents_; }
    std::span<const uint8_t> Bytes() const
    {
        return {reinterpret_cast<const uint8_t*>(contents_.data()), contents_.size()};
    }

private:
    std::string contents_;
};

}  // namespace Engine
