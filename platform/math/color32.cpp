#include "platform/math/color32.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/math/mathf.h"

namespace Engine {

uint8_t Color32::ChannelToByte(float channel) {
    // Converting NaN to an integer is undefined; treat it as black.
    if (std::isnan(channel)) return 0;
    // nearbyint rounds halves to even under the default rounding mode.
    return static_cast<uint8_t>(std::nearbyint(Mathf::Clamp01(channel) * 255.0f));
}

std::string Color32::ToString() const {
    return fmt::format("RGBA({}, {}, {}, {})", unsigned{r}, unsigned{g}, unsigned{b}, unsigned{a});
}

}  // namespace Engine
