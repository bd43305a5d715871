// UI animations beside the 1,000-image baseline (bench/ui_bench.h). Each
// case runs whole frames of 10,000 active components; the time reported is
// the animations' own work (target: at most 2 ms per frame, 0 allocations
// after warm-up): the frame's update pass for the per-frame animations, the
// calls for the state switches. frame_ms is the whole frame, the graphic
// rebuilds the changes cause included; allocs_per_frame counts the whole
// frame.
//   AdvanceFades     10,000 running fades advanced per frame: canvas-group
//                    fades (kind:0) or alpha fades driving a UIAlpha
//                    (kind:1), on nodes without graphics, so the figure is
//                    the fades' own work and not graphic rebuilds (timed as
//                    whole frames).
//   RollNumbers      10,000 rolling numbers (half UINumber, half
//                    UIFloatNumber), each showing a new value every frame
//                    on a distance-field label (labels:1) or rolling
//                    without one (labels:0: the roll alone);
//   RunProgressBars  10,000 progress bars (ImageEx) running laps;
//   SwitchStates     10,000 elements switching between two states every
//                    frame: the sprite (UISpriteExChange, switch:0), the
//                    text colour, font size and styled outline
//                    (UITextColorChange, switch:1), the rect geometry
//                    (UIRectTransformChange, switch:2), or all three
//                    (switch:3); with changes:1 the two states differ,
//                    with changes:0 they hold equal values, so the calls
//                    cost the components and the setters' comparisons but
//                    no UI-layer change (the layer's part is the
//                    difference).

#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/render/sprite.h"
#include "platform/ui/sdf_text.h"
#include "widgets/anim/ui_fade.h"
#include "widgets/anim/ui_number.h"
#include "widgets/anim/ui_progress_animation.h"
#include "widgets/anim/ui_rect_transform_change.h"
#include "widgets/anim/ui_sprite_change.h"
#include "widgets/anim/ui_text_color_change.h"
#include "widgets/text/sdf_text_extend.h"

namespace {

constexpr int kComponents = 10000;

// Steps frames, timing each from its start to the end of its update pass
// (the first hook phase after it; nothing else runs in between here).
void RunUpdatePasses(benchmark::State& state, UiBench::CanvasScene& scene)
{
    UiBench::PhaseStamp updated(Engine::FramePhase::ManagerUpdate);
    UiBench::RunTimedFrames(state, kComponents, [&] {
        const UiBench::BenchClock::time_point start = UiBench::BenchClock::now();
        scene.player.StepFrame();
        return UiBench::SecondsBetween(start, updated.at());
    });
}

void RollNumbers(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    std::vector<Engine::Ref<UINumber>> numbers;
    std::vector<Engine::Ref<UIFloatNumber>> floats;
    for (int i = 0; i < kComponents; ++i) {
        Engine::Ref<Engine::SceneNode> node = scene.AddChild("Number" + std::to_string(i), {160, 48});
        if (state.range(0) != 0) node->AddComponent<Engine::UI::SdfText>();
        if (i % 2 == 0) {
            numbers.push_back(node->AddComponent<UINumber>());
        } else {
            floats.push_back(node->AddComponent<UIFloatNumber>());
        }
    }
    // Rolls long enough to outlast the run, over values of constant width.
    for (const Engine::Ref<UINumber>& number : numbers) {
        number->SetBaseNumber(100000000000000000, true);
        number->SetNumberAndRuntime(900000000000000000, 1e6f);
    }
    for (const Engine::Ref<UIFloatNumber>& number : floats) {
        number->SetBaseNumber(1000.0f, true);
        number->SetNumberAndRuntime(9000.0f, 1e6f);
    }
    RunUpdatePasses(state, scene);
}

void RunProgressBars(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    const Engine::Ref<Engine::Sprite> sprite = Engine::Sprite::Create(
        Engine::NewObject<Engine::Texture2D>(64, 32), {0, 0, 64, 32}, {0.5f, 0.5f}, 100, {16, 8, 16, 8});
    std::vector<Engine::Ref<UIProgressAnimationEx>> bars;
    bars.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        Engine::Ref<Engine::SceneNode> node = scene.AddChild("Bar" + std::to_string(i), {160, 24});
        Engine::Ref<ImageEx> image = node->AddComponent<ImageEx>();
        image->sprite(sprite);
        image->type(ImageEx::Type::SlicedFilled);
        Engine::Ref<UIProgressAnimationEx> bar = node->AddComponent<UIProgressAnimationEx>();
        bar->SetUpdateCallback([](float) {});
        bar->SetProgressBar(1.0f, 1 << 30, false, false);
        bars.push_back(std::move(bar));
    }
    RunUpdatePasses(state, scene);
}

void SwitchStates(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    const auto makeSprite = [] {
        return Engine::Sprite::Create(Engine::NewObject<Engine::Texture2D>(8, 8), {0, 0, 8, 8}, {0.5f, 0.5f});
    };
    const bool changes = state.range(1) != 0;
    const Engine::Ref<Engine::Sprite> normal = makeSprite();
    const Engine::Ref<Engine::Sprite> high = changes ? makeSprite() : normal;
    struct Element {
        Engine::Ref<UISpriteExChange> sprite;
        Engine::Ref<UITextColorChange> text;
        Engine::Ref<UIRectTransformChange> rect;
    };
    std::vector<Element> elements;
    elements.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        Engine::Ref<Engine::SceneNode> node = scene.AddChild("Button" + std::to_string(i), {160, 48});
        node->AddComponent<ImageEx>();
        Engine::Ref<UISpriteExChange> sprite = node->AddComponent<UISpriteExChange>();
        sprite->NormalSprite = normal;
        sprite->HighLightedSprite = high;
        Engine::Ref<Engine::SceneNode> label = scene.AddChild("Label" + std::to_string(i), {160, 48});
        Engine::Ref<UITextColorChange> text = label->AddComponent<UITextColorChange>();
        text->_text = label->AddComponent<Engine::UI::SdfText>();
        text->_textFontSize = text->_text;
        text->_textOutlineEx = label->AddComponent<NativeScripts::SdfTextExtend>();
        if (changes) {
            text->textHighLighted = {1.0f, 0.8f, 0.2f, 1.0f};
            text->textFontSizeHighLighted = 30;
            text->textOutlineHighLighted = {0.0f, 0.0f, 0.0f, 1.0f};
        } else {
            text->textHighLighted = text->textNormal;
            text->textFontSizeHighLighted = text->textFontSizeNormal;
            text->textOutlineHighLighted = text->textOutlineNormal;
        }
        Engine::Ref<UIRectTransformChange> rect = node->AddComponent<UIRectTransformChange>();
        for (int s = 0; s < 4; ++s) {
            rect->sizeDeltas[s] = {160.0f + (changes ? static_cast<float>(s) : 0.0f), 48.0f};
            rect->anchorMins[s] = rect->anchorMaxs[s] = rect->pivots[s] = {0.5f, 0.5f};
            rect->localScales[s] = {1.0f, 1.0f, 1.0f};
        }
        elements.push_back({sprite, text, rect});
    }
    const int64_t kind = state.range(0);
    bool highlighted = false;
    UiBench::RunTimedFrames(state, kComponents, [&] {
        const UiBench::BenchClock::time_point start = UiBench::BenchClock::now();
        highlighted = !highlighted;
        const UISpriteState shown = highlighted ? UISpriteState::HighLighted : UISpriteState::Normal;
        for (const Element& element : elements) {
            if (kind == 0 || kind == 3) element.sprite->SetSprite(shown);
            if (kind == 1 || kind == 3) element.text->SetStatus(shown);
            if (kind == 2 || kind == 3) element.rect->SetState(shown);
        }
        const double seconds = UiBench::SecondsBetween(start, UiBench::BenchClock::now());
        scene.player.StepFrame();
        return seconds;
    });
}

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
BENCHMARK(RollNumbers)->ArgName("labels")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RunProgressBars)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SwitchStates)
    ->ArgNames({"switch", "changes"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
