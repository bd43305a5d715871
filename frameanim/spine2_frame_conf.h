#pragma once
// Spine2FrameConf: the project's bake settings (one per project): the image
// editor's and the animation tool's executables, the tool version, the bake
// output kind, atlas packing and the project default AniFrame.
//
// sInstance() loads the built-in resource "Spine2Frames/Spine2FrameConf"
// (JSON) once and keeps it while it lives; without one it makes an instance
// in memory (never written anywhere) with a default `config` and reads both
// tool paths once, which runs the tool probes (they log where they looked).
// The path getters re-probe whenever the stored path names no file.
//
// Lifetime: an engine settings asset; the cached instance sits in the
// engine's singleton table. Threading: main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frameanim/ani_frame.h"
#include "platform/engine/type.h"
#include "platform/math/vector2_int.h"
#include "platform/resources/settings_asset.h"

namespace SpineToFrameAnimation {

class Spine2FrameConf final : public Engine::SettingsAsset {
    ENGINE_TYPE(Spine2FrameConf, "SpineToFrameAnimation.Spine2FrameConf", Engine::SettingsAsset)

public:
    // The bake output kind; only the baker reads it.
    enum class EKind : int32_t {
        Shader_Atlas_Action = 0,
        Shader_Vertex_Atlas_Action = 1,
        Animator_Atlas_Skeleton = 2,
        Shader_Vertex_Atlas_Skeleton = 3,
        Shader_Range_Atlas_Skeleton = 4,
    };

    static constexpr const char* kResourcePath = "Spine2Frames/Spine2FrameConf";

    static Engine::Ref<Spine2FrameConf> sInstance();

    // The stored path when a file exists there; otherwise the probe's
    // answer (empty when nothing is found) replaces it.
    const std::string& photoshopPath();
    const std::string& spinePath();

    std::string spineVersion;
    EKind kind = EKind::Shader_Atlas_Action;
    bool powerOfTwo = false;
    Engine::Vector2Int padding{2, 2};
    std::vector<int32_t> frameSize{1};
    // The project default; absent in a stored asset that does not set it.
    std::optional<AniFrame> config;

    void Serialize(Engine::Archive& archive) override;

private:
    std::string _photoshopPath;
    std::string _spinePath;
};

}  // namespace SpineToFrameAnimation
