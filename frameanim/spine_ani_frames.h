#pragma once
// SpineAniFrames: the bake settings of one skeleton: its skeleton data (by
// name; the skeletal-animation runtime is the baker's, not ours), the frame
// sizes and one AniFrame per animation. The indexer picks the settings of
// an animation by name, falling back to the "default" entries and then to
// the project default (Spine2FrameConf).
//
// Lifetime: an engine settings asset. Threading: main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frameanim/ani_frame.h"
#include "platform/engine/type.h"
#include "platform/resources/settings_asset.h"

namespace SpineToFrameAnimation {

class SpineAniFrames final : public Engine::SettingsAsset {
    ENGINE_TYPE(SpineAniFrames, "SpineToFrameAnimation.SpineAniFrames", Engine::SettingsAsset)

public:
    // The name of the skeleton data asset this bake reads.
    std::string dataAsset;
    std::vector<int32_t> frameSize{1};
    std::vector<AniFrame> aniFrames;

    // The first entry named `name`; else the last entry named "default";
    // else the project default config, or a default AniFrame when the
    // project settings have none.
    AniFrame operator[](std::string_view name) const;

    void Serialize(Engine::Archive& archive) override;
};

}  // namespace SpineToFrameAnimation
