// Animation components beside the 1,000-image baseline (bench/ui_bench.h):
//   AdvanceFades  10,000 running fades advanced per frame (target: at most
//                 2 ms per frame, 0 allocations after warm-up): canvas-group
//                 fades (kind:0) or alpha fades driving a UIAlpha (kind:1),
//                 on nodes without graphics, so the figure is the fades'
//                 own work and not graphic rebuilds.

#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "widgets/anim/ui_fade.h"

namespace {

void AdvanceFades(benchmark::State& state)
{
    constexpr int kFades = 10000;
    UiBench::CanvasScene scene;
    std::vector<Engine::Ref<UIFadeBase>> fades;
    fades.reserve(kFades);
    for (int i = 0; i < kFades; ++i) {
        Engine::Ref<Engine::SceneNode> node = scene.AddChild("Fade" + std::to_string(i), {10, 10});
        Engine::Ref<UIFadeBase> fade;
        if (state.range(0) == 0) {
            fade = node->AddComponent<UICanvasFade>();
        } else {
            fade = node->AddComponent<UIFade>();
        }
        fade->from = 0;
        fade->to = 1;
        fade->duration = 1e9f;  // stays running through the benchmark
        fade->StartFade(true);
        fades.push_back(std::move(fade));
    }
    UiBench::RunSteadyFrames(state, kFades, [&] { scene.player.StepFrame(); });
}

}  // namespace

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(AdvanceFades)->ArgName("kind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
