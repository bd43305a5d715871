// Frame-animation players stepped every frame, each changing its frame in
// every update: 1,000 UI graphic players (quads cached after the first lap)
// beside the 1,000-image baseline of the UI benchmarks. Reports players per
// second and heap allocations per steady frame.

#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "frameanim/image_by_frame_animation.h"
#include "tests/frameanim/frame_info_data.h"

namespace {

using SpineToFrameAnimation::UI::ImageByFrameAnimation;

constexpr int kFrames = 10;
// Seconds per frame: about four frames per 1/60 s update, never a whole lap.
constexpr float kSecondsPerFrame = 0.004f;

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

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(UiPlayersChangingFrames)->Unit(benchmark::kMillisecond);
