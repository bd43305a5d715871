// Frame-animation players stepped every frame, each changing its frame in
// every update, with their baselines in the same program:
//   - 10,000 grid-atlas players beside 10,000 bare components that write the
//     same four channel-3 coordinates into their own quad each update (on
//     nodes with the same mesh filter and renderer);
//   - 10,000 shader-driven skeleton players (one sprite index written per
//     change) beside 10,000 bare components that write one integer into a
//     material of their own each update;
//   - 1,000 UI graphic players (quads cached after the first lap) beside the
//     1,000-image baseline of the UI benchmarks.
// The world players' cases time the frame's update pass (frame start to the
// manager-update phase: every OnUpdate, the players' and the other
// components' of their nodes), the part these players add to a frame; the
// UI cases time whole frames, rebuilds included, as the image baseline
// does. frame_ms is the whole frame in every case. Reports players per
// second and heap allocations per steady frame.

#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "frameanim/frame_animation_by_shader_and_atlas_action.h"
#include "frameanim/frame_animation_by_shader_and_atlas_skeleton.h"
#include "frameanim/image_by_frame_animation.h"
#include "platform/engine/scene_node.h"
#include "tests/frameanim/frame_info_data.h"

namespace {

using SpineToFrameAnimation::UI::ImageByFrameAnimation;

constexpr int kFrames = 10;
// Seconds per frame: about four frames per 1/60 s update, never a whole lap.
constexpr float kSecondsPerFrame = 0.004f;

constexpr int kWorldPlayers = 10000;

// Steps whole frames and reports the update pass as the iteration's time.
void RunUpdatePasses(benchmark::State& state, Engine::TestPlayer& player)
{
    UiBench::PhaseStamp updated(Engine::FramePhase::ManagerUpdate);
    UiBench::RunTimedFrames(state, kWorldPlayers, [&] {
        const UiBench::BenchClock::time_point start = UiBench::BenchClock::now();
        player.StepFrame();
        return UiBench::SecondsBetween(start, updated.at());
    });
}

// A baseline node: the same mesh filter and renderer a player's node has.
Engine::Ref<Engine::SceneNode> WriterNode()
{
    Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("Writer");
    node->AddComponent<Engine::MeshFilter>();
    node->AddComponent<Engine::MeshRenderer>();
    return node;
}

// The least a per-frame quad update can do: a component writing one cell
// rectangle into channel 3 of its own quad in each update.
class BareQuadWriter : public Engine::Component {
    ENGINE_TYPE(BareQuadWriter, "Bench.BareQuadWriter", Engine::Component)

public:
    BareQuadWriter() = default;
    Engine::Ref<Engine::Mesh> mesh;
    std::vector<Engine::Vector4> cells = std::vector<Engine::Vector4>(4);
    int32_t frame = 0;

protected:
    void OnUpdate() override
    {
        frame = (frame + 1) % kFrames;
        std::fill(cells.begin(), cells.end(), Engine::Vector4(0.25f * float(frame % 4), 0.5f * float(frame / 4), 0.25f, 0.5f));
        mesh->SetUVs(3, cells);
        mesh->RecalculateBounds();
    }
};

void BareQuadWrites(benchmark::State& state)
{
    Engine::TestPlayer player;
    for (int i = 0; i < kWorldPlayers; ++i) {
        Engine::Ref<BareQuadWriter> writer = WriterNode()->AddComponent<BareQuadWriter>();
        writer->mesh = Engine::NewObject<Engine::Mesh>();
        writer->mesh->SetVertices(std::vector<Engine::Vector3>(4));
        writer->frame = i % kFrames;
    }
    RunUpdatePasses(state, player);
}

void GridPlayersChangingFrames(benchmark::State& state)
{
    Engine::TestPlayer player;
    Engine::Ref<SpineToFrameAnimation::AnimationInfo> action = Engine::NewObject<SpineToFrameAnimation::AnimationInfo>();
    action->Name("run");
    action->frameCount = kFrames;
    action->rate = kSecondsPerFrame;
    action->frameSize = {128, 128};
    action->texSize = {512, 384};
    action->mat = Engine::NewObject<Engine::Material>();
    for (int i = 0; i < kWorldPlayers; ++i) {
        Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("Grid");
        node->SetActive(false);
        node->AddComponent<Engine::MeshFilter>();
        node->AddComponent<Engine::MeshRenderer>();
        auto grid = node->AddComponent<SpineToFrameAnimation::FrameAnimationByShaderAndAtlasAction>();
        grid->animations.push_back(action);
        grid->speed(1.0f + float(i % 7) * 0.01f);
        node->SetActive(true);
    }
    for (int lap = 0; lap < 30; ++lap) player.StepFrame();  // every cell rectangle cached
    RunUpdatePasses(state, player);
}

// The least a shader-driven frame change can do: one integer into a material.
class BareIndexWriter : public Engine::Component {
    ENGINE_TYPE(BareIndexWriter, "Bench.BareIndexWriter", Engine::Component)

public:
    BareIndexWriter() = default;
    Engine::Ref<Engine::Material> material;
    int32_t frame = 0;

protected:
    void OnUpdate() override
    {
        static const int32_t kFrameIndex = Engine::Shader::PropertyToID("_FrameIndex");
        frame = (frame + 1) % kFrames;
        material->SetInt(kFrameIndex, frame);
    }
};

void BareIndexWrites(benchmark::State& state)
{
    Engine::TestPlayer player;
    for (int i = 0; i < kWorldPlayers; ++i) {
        Engine::Ref<BareIndexWriter> writer = WriterNode()->AddComponent<BareIndexWriter>();
        writer->material = Engine::NewObject<Engine::Material>();
        writer->frame = i % kFrames;
    }
    RunUpdatePasses(state, player);
}

void SkeletonPlayersChangingFrames(benchmark::State& state)
{
    using SpineToFrameAnimation::FrameAnimationByShaderAndAtlasSkeleton;
    Engine::TestPlayer player;
    std::vector<std::pair<Engine::Vector4, Engine::Vector4>> sprites(kFrames, {{0, 0, 16, 16}, {8, 8, 256, 256}});
    const SpineToFrameAnimation::SkeletonAtlasInfo atlas = FrameAnimTesting::RangeAtlas(sprites);
    for (int i = 0; i < kWorldPlayers; ++i) {
        Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("Skeleton");
        node->SetActive(false);
        node->AddComponent<Engine::MeshFilter>();
        node->AddComponent<Engine::MeshRenderer>();
        auto skeleton = node->AddComponent<FrameAnimationByShaderAndAtlasSkeleton>();
        skeleton->atlasInfos.push_back(atlas);  // each player's own material, one shared data texture
        skeleton->animations.push_back(FrameAnimTesting::Action("run", kSecondsPerFrame, kFrames));
        skeleton->firstFrame(i % kFrames);
        node->SetActive(true);
    }
    for (int lap = 0; lap < 30; ++lap) player.StepFrame();
    RunUpdatePasses(state, player);
}

void UiPlayersChangingFrames(benchmark::State& state)
{
    constexpr int kPlayers = 1000;
    UiBench::CanvasScene scene;
    std::vector<std::pair<Engine::Vector4, Engine::Vector4>> sprites;
    for (int i = 0; i < kFrames; ++i) sprites.push_back({{float(i) * 16, 0, 16, 24 + float(i)}, {8, 4, 256, 64}});
    const SpineToFrameAnimation::SkeletonAtlasInfo atlas = FrameAnimTesting::RangeAtlas(sprites);
    std::vector<Engine::Ref<ImageByFrameAnimation>> players;
    players.reserve(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        Engine::Ref<Engine::SceneNode> node = scene.AddChild("Player" + std::to_string(i), {16, 24});
        node->SetActive(false);
        Engine::Ref<ImageByFrameAnimation> player = node->AddComponent<ImageByFrameAnimation>();
        player->atlasInfos.push_back(atlas);
        player->animations.push_back(FrameAnimTesting::Action("run", kSecondsPerFrame, kFrames));
        player->firstFrame(i % kFrames);
        node->SetActive(true);
        players.push_back(std::move(player));
    }
    for (int lap = 0; lap < 30; ++lap) scene.player.StepFrame();  // every quad cached
    UiBench::RunSteadyFrames(state, kPlayers, [&] { scene.player.StepFrame(); });
}

}  // namespace

BENCHMARK(BareQuadWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GridPlayersChangingFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BareIndexWrites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SkeletonPlayersChangingFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(UiPlayersChangingFrames)->Unit(benchmark::kMillisecond);
