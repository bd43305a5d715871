// Whole UI frames beside the 1,000-image baseline (bench/ui_bench.h): a
// canvas of 1,000 images (a 40 x 25 board of 48 x 43 pixel cells, each
// with hover handlers), a graphic raycaster, an event system with a
// pointer module and a scripted mouse. Nothing on the canvas changes, so a
// frame is the engine's passes, the raycast of the pointer over the 1,000
// graphics and the hover processing:
//   UiFrame/moving:0  the pointer rests over one cell;
//   UiFrame/moving:1  the pointer moves to another cell every frame (one
//                     exit and one enter a frame).
// Reports graphics per second and allocations per frame (the design
// promises 0).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/ui/event_interfaces.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_input_module.h"
#include "platform/ui/scripted_input.h"

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr float kCellWidth = 48.0f;
constexpr float kCellHeight = 43.0f;

class HoverCounter : public Engine::Component,
                     public Engine::UI::IPointerEnterHandler,
                     public Engine::UI::IPointerExitHandler {
    ENGINE_TYPE(HoverCounter, "Bench.UI.HoverCounter", Engine::Component)

public:
    HoverCounter() = default;
    int events = 0;
    void OnPointerEnter(Engine::UI::PointerEventData&) override { ++events; }
    void OnPointerExit(Engine::UI::PointerEventData&) override { ++events; }
};

Engine::Vector3 CellCentre(int cell)
{
    return {kCellWidth * (static_cast<float>(cell % kColumns) + 0.5f),
            kCellHeight * (static_cast<float>(cell / kColumns) + 0.5f), 0.0f};
}

void UiFrame(benchmark::State& state)
{
    const bool moving = state.range(0) != 0;
    UiBench::CanvasScene scene;
    auto input = std::make_shared<Engine::ScriptedInput>();
    Engine::InputService::SetCurrent(input);
    scene.canvasNode->AddComponent<Engine::UI::GraphicRaycaster>();
    Engine::Ref<Engine::SceneNode> events = Engine::SceneNode::Create("EventSystem");
    events->AddComponent<Engine::UI::EventSystem>();
    events->AddComponent<Engine::UI::PointerInputModule>();
    std::vector<Engine::Ref<HoverCounter>> counters{scene.canvasNode->AddComponent<HoverCounter>()};
    for (int i = 0; i < kColumns * kRows; ++i) {
        Engine::Ref<Engine::SceneNode> node = scene.AddChild("Cell" + std::to_string(i), {kCellWidth, kCellHeight});
        Engine::Ref<Engine::UI::RectTransform> rect = Engine::RefCast<Engine::UI::RectTransform>(node->GetTransform());
        rect->anchorMin({0.0f, 0.0f});
        rect->anchorMax({0.0f, 0.0f});
        rect->anchoredPosition({CellCentre(i).x, CellCentre(i).y});
        node->AddComponent<Engine::UI::Image>();
        counters.push_back(node->AddComponent<HoverCounter>());
    }
    int cell = 0;
    input->SetMousePosition(CellCentre(cell));
    scene.player.StepFrame();  // the first enters
    auto hoverEvents = [&] {
        int total = 0;
        for (const Engine::Ref<HoverCounter>& counter : counters) total += counter->events;
        return total;
    };
    const int eventsBefore = hoverEvents();
    int frames = 0;
    UiBench::RunSteadyFrames(state, kColumns * kRows, [&] {
        if (moving) {
            cell = (cell + 41) % (kColumns * kRows);
            input->SetMousePosition(CellCentre(cell));
        }
        scene.player.StepFrame();
        ++frames;
    });
    // Shows what the frames did: 2 (an exit and an enter) when moving, 0 at rest.
    state.counters["hover_events_per_frame"] =
        benchmark::Counter(static_cast<double>(hoverEvents() - eventsBefore) / std::max(frames, 1));
}

}  // namespace

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(UiFrame)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
