// Fuzzes the loaders of the baked frame-animation assets with arbitrary
// JSON: the project and skeleton bake settings, grid-atlas actions, skeleton
// actions (frame lists) and atlas records. Any text must either load (a
// field of the wrong kind keeps its default) or raise the archive's
// std::invalid_argument; whatever loaded must answer every query without
// dividing by zero, reading out of range or throwing, and an atlas path
// that leaves the resources folder is dropped.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "frameanim/animation_info.h"
#include "frameanim/skeleton_atlas.h"
#include "frameanim/spine2_frame_conf.h"
#include "frameanim/spine_ani_frames.h"
#include "platform/core/log.h"
#include "platform/engine/object.h"
#include "platform/resources/json_archive.h"

namespace {

template <class Load>
void Read(Load&& load)
{
    try {
        load();
    } catch (const std::invalid_argument&) {
        // Not JSON, or not an object at the top: refused as a whole.
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Engine::Log::SetConsoleEnabled(false);  // wrong-kind fields log a warning each
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace SpineToFrameAnimation;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Read([&] {
        auto info = Engine::NewObject<AnimationInfo>();
        Engine::FromJsonText(*info, text);
        if (info->colum() < 1) __builtin_trap();
        const int32_t count = info->frameCount;
        for (int32_t frame : {0, 1, count > INT32_MIN ? count - 1 : count, count, -1, INT32_MAX, INT32_MIN}) {
            (void)info->FrameUV(frame);
        }
    });
    Read([&] {
        auto conf = Engine::NewObject<Spine2FrameConf>();
        Engine::FromJsonText(*conf, text);
        (void)Engine::ToJsonText(*conf);
    });
    Read([&] {
        auto frames = Engine::NewObject<SpineAniFrames>();
        Engine::FromJsonText(*frames, text);
        for (const AniFrame& entry : frames->aniFrames) (void)(*frames)[entry.aniName].Clone("x");
        (void)(*frames)["default"];
    });
    Read([&] {
        SkeletonAnimation action;
        Engine::FromJsonText(action, text);
        const int32_t count = action.frameCount();
        if (count != static_cast<int32_t>(action.frames.size())) __builtin_trap();
        for (int32_t i = 0; i < count; ++i) (void)action[i];
    });
    Read([&] {
        SkeletonAtlasInfo atlas;
        Engine::FromJsonText(atlas, text);
        (void)atlas.dataTexture();
        for (int64_t r : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{INT32_MAX}}) (void)atlas[r];
    });
    SkeletonAtlasInfo::ForgetDataTextures();
    return 0;
}
