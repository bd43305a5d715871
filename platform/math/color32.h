#pragma once
// Color32: a colour with one byte per channel, as vertex streams carry it.
//
// From a Color each channel is clamped to 0..1, multiplied by 255 in float
// and rounded to the nearest integer with halves to even (so 127.5 gives
// 128 and 2.5 gives 2); a NaN channel gives 0. To a Color each channel is
// divided by 255. Both conversions are implicit, as in the engine.
// operator== compares exactly. A plain value type.

#include <cstdint>
#include <string>

#include "platform/math/color.h"

namespace Engine {

struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : r(r), g(g), b(b), a(a) {}
    Color32(const Color& color)  // NOLINT: implicit by design
        : r(ChannelToByte(color.r)), g(ChannelToByte(color.g)), b(ChannelToByte(color.b)),
          a(ChannelToByte(color.a)) {}
    operator Color() const {  // NOLINT: implicit by design
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    // "RGBA(r, g, b, a)" with decimal channels, e.g. "RGBA(76, 128, 178, 26)".
    std::string ToString() const;

    bool operator==(const Color32& other) const = default;

    // One float channel as a byte by the rule above.
    static uint8_t ChannelToByte(float channel);
};

}  // namespace Engine
