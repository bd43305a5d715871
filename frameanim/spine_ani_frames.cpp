/*
 * Resolves an animation name to its bake settings in one linear scan with two fallbacks, and names
 * the fields the asset stores.
 */
#include "frameanim/spine_ani_frames.h"

#include "frameanim/spine2_frame_conf.h"

namespace SpineToFrameAnimation {

AniFrame SpineAniFrames::operator[](std::string_view name) const
{
    const AniFrame* lastDefault = nullptr;
    for (const AniFrame& frame : aniFrames) {
        if (frame.aniName == name) return frame;
        // The scan goes on past a "default" entry, because an entry further down may still match
        // by name.
        if (frame.aniName == "default") lastDefault = &frame;
    }
    if (lastDefault) return *lastDefault;
    const std::optional<AniFrame>& projectDefault = Spine2FrameConf::sInstance()->config;
    return projectDefault ? *projectDefault : AniFrame{};
}

void SpineAniFrames::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "dataAsset", dataAsset);
    Engine::Field(archive, "frameSize", frameSize);
    Engine::Field(archive, "aniFrames", aniFrames);
}

}  // namespace SpineToFrameAnimation
