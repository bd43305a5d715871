// Layout helpers: a 500-child grid pass of GridLayoutGroupEx beside the same
// pass of the engine's GridLayoutGroup, and re-adapting a nest of safe-area
// adapters after a safe-area change, each beside the 1,000-image baseline
// of the UI benchmarks (bench/ui_bench.h). Figures: docs/widgets.md.

#include <string>

#include "bench/ui_bench.h"
#include "platform/ui/layout_rebuilder.h"
#include "widgets/layout/grid_layout_group_ex.h"
#include "widgets/layout/ui_area_adapter.h"

namespace {

using namespace Engine;
using namespace Engine::UI;

constexpr int kGridChildren = 500;

// One full layout pass over a centred 500-cell grid with a partial last row
// (500 = 23 rows of 21 + 17), forced each iteration.
template <class Grid>
void GridPass(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    Ref<SceneNode> node = scene.AddChild("Grid", {1800, 1000});
    for (int i = 0; i < kGridChildren; ++i) {
        SceneNode::CreateChild(node, "Cell" + std::to_string(i), TypeOf<RectTransform>());
    }
    Ref<Grid> grid = node->AddComponent<Grid>();
    grid->cellSize({80, 40});
    grid->spacing({4, 4});
    grid->childAlignment(TextAnchor::MiddleCenter);
    Ref<RectTransform> rect = RefCast<RectTransform>(node->GetTransform());
    UiBench::RunSteadyFrames(state, kGridChildren, [&] { LayoutRebuilder::ForceRebuildLayoutImmediate(rect); });
}

void GridLayoutGroupPass(benchmark::State& state) { GridPass<GridLayoutGroup>(state); }
void GridLayoutGroupExPass(benchmark::State& state) { GridPass<GridLayoutGroupEx>(state); }

// A chain of 10 nested adapters, alternately adapting and ignoring, with
// 100 sibling adapters under the deepest one (every other one ignoring):
// 110 adapters. Each iteration changes the safe area and re-adapts the
// outermost adapter, which re-adapts everything below it.
void ReadaptNestAfterSafeAreaChange(benchmark::State& state)
{
    constexpr int kDepth = 10;
    constexpr int kSiblings = 100;
    UiBench::CanvasScene scene;
    auto addAdapter = [](const Ref<SceneNode>& parent, const std::string& name, bool ignoring) {
        Ref<SceneNode> node = SceneNode::CreateChild(parent, name, TypeOf<RectTransform>());
        Ref<RectTransform> rect = RefCast<RectTransform>(node->GetTransform());
        rect->anchorMin({0, 0});
        rect->anchorMax({1, 1});
        rect->sizeDelta({0, 0});
        Ref<Common::UIAreaAdapter> adapter = node->AddComponent<Common::UIAreaAdapter>();
        adapter->ignoreAdapter(ignoring);
        return adapter;
    };
    Ref<Common::UIAreaAdapter> outer = addAdapter(scene.canvasNode, "Level0", false);
    Ref<SceneNode> deepest = outer->Node();
    for (int level = 1; level < kDepth; ++level) deepest = addAdapter(deepest, "Level" + std::to_string(level), level % 2 == 1)->Node();
    for (int i = 0; i < kSiblings; ++i) addAdapter(deepest, "Sibling" + std::to_string(i), i % 2 == 1);
    bool notch = false;
    UiBench::RunSteadyFrames(state, kDepth + kSiblings, [&] {
        notch = !notch;
        Screen::SafeArea(notch ? Rect(88, 0, 1744, 1080) : Rect(0, 0, 1920, 1040));
        outer->Adapt(false);
    });
}

}  // namespace

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(GridLayoutGroupPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(GridLayoutGroupExPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadaptNestAfterSafeAreaChange)->Unit(benchmark::kMicrosecond);
