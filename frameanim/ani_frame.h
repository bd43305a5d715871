#pragma once
// AniFrame: the bake settings of one animation (name, bake frame rate,
// minimum frame count, skin, frame sizes), read by the edit-time baker.
// A plain value record, stored inside the bake-settings assets.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/archive.h"

namespace SpineToFrameAnimation {

struct AniFrame {
    std::string aniName = "default";
    // Frames per second of the bake.
    int32_t fps = 8;
    int32_t minFrameCount = 3;
    std::string skin = "none";
    std::vector<int32_t> frameSize{1};

    // A new AniFrame named `ani` with fps, minFrameCount and skin copied; its
    // frameSize is the default one-element list, not a copy.
    AniFrame Clone(const std::string& ani) const;

    void Serialize(Engine::Archive& archive);
};

}  // namespace SpineToFrameAnimation
