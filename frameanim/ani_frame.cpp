/*
 * Copies bake settings under a new name and passes them to an archive field by field.
 */
#include "frameanim/ani_frame.h"

namespace SpineToFrameAnimation {

AniFrame AniFrame::Clone(const std::string& ani) const
{
    AniFrame clone;
    clone.aniName = ani;
    clone.fps = fps;
    clone.minFrameCount = minFrameCount;
    clone.skin = skin;
    return clone;
}

// Covers all five fields, including the frameSize that Clone leaves at its default.
void AniFrame::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "aniName", aniName);
    Engine::Field(archive, "fps", fps);
    Engine::Field(archive, "minFrameCount", minFrameCount);
    Engine::Field(archive, "skin", skin);
    Engine::Field(archive, "frameSize", frameSize);
}

}  // namespace SpineToFrameAnimation
