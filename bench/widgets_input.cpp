// The highlight mask's hole test for 1,000 pointer positions beside a plain
// rect-contains loop over the same points (the baseline of the test's own
// arithmetic), and beside the 1,000-image baseline of the UI benchmarks
// (bench/ui_bench.h). Figures: docs/widgets.md.

#include <vector>

#include "bench/ui_bench.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "widgets/input/ui_high_light_mask.h"

namespace {

using namespace Engine;
using namespace Engine::UI;

constexpr int kPoints = 1000;

// Screen points spread over the 1920 x 1080 screen, some in the hole.
std::vector<Vector2> PointerPositions()
{
    std::vector<Vector2> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        points.push_back({static_cast<float>((i * 37) % 1920), static_cast<float>((i * 53) % 1080)});
    }
    return points;
}

void PlainRectContains(benchmark::State& state)
{
    const std::vector<Vector2> points = PointerPositions();
    const Rect hole(900, 500, 200, 100);
    int64_t inside = 0;
    for (auto _ : state) {
        for (const Vector2& point : points) {
            inside += point.x >= hole.x && point.x < hole.x + hole.width && point.y >= hole.y &&
                      point.y < hole.y + hole.height;
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// A full-screen mask on a camera-mode canvas over a 200 x 100 target.
void HoleTest(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    Ref<Camera> camera = SceneNode::Create("UICamera")->AddComponent<Camera>();
    Ref<Canvas> canvas = scene.canvasNode->GetComponent<Canvas>();
    canvas->renderMode(RenderMode::ScreenSpaceCamera);
    canvas->worldCamera(camera);
    Ref<RectTransform> target = RefCast<RectTransform>(scene.AddChild("Target", {200, 100})->GetTransform());
    Ref<SceneNode> maskNode = scene.AddChild("Mask", {0, 0});
    Ref<RectTransform> maskRect = RefCast<RectTransform>(maskNode->GetTransform());
    maskRect->SetAnchors({0, 0}, {1, 1});
    Ref<UIHighLightMask> mask = maskNode->AddComponent<UIHighLightMask>();
    mask->uiCamera = camera;
    mask->SetTargetRectTransform(target);
    scene.player.StepFrame();
    const std::vector<Vector2> points = PointerPositions();
    int64_t inside = 0;
    UiBench::RunSteadyFrames(state, kPoints, [&] {
        for (const Vector2& point : points) inside += mask->IsTargetRectContainsScreenPoint(point);
        benchmark::DoNotOptimize(inside);
    });
}

}  // namespace

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRectContains)->Unit(benchmark::kMicrosecond);
BENCHMARK(HoleTest)->Unit(benchmark::kMicrosecond);
