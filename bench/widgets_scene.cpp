// Scene helpers beside the 1,000-image baseline (bench/ui_bench.h), whole
// engine frames; the time reported is the helpers' own part of each frame,
// frame_ms the whole frame, allocs_per_frame the whole frame.
//   AdvanceShakesAndPulses  10,000 shakes (kind:0), pulses (kind:1) or
//                           5,000 of each (kind:2) in forever mode, each
//                           swinging or pulsing (or pausing between bursts)
//                           every frame; timed: the update pass (target: at
//                           most 2 ms, 0 allocations after warm-up).
//   AnimatorHelperEvents    1,000 animators each with a helper whose
//                           looping clip fires "OnActionInt" and
//                           "OnActionString" (a text longer than a small
//                           string) every frame into set callbacks
//                           (helpers:1), or the same animators and events
//                           with no helper to receive them (helpers:0);
//                           timed: the animation phase, which evaluates
//                           the animators and dispatches their events
//                           (target: at most 2 ms with helpers).

#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/animation/animation_clip.h"
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "widgets/scene/animator_helper.h"
#include "widgets/scene/ui_shake.h"
#include "widgets/scene/ui_sprite_scale.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

void AdvanceShakesAndPulses(benchmark::State& state)
{
    constexpr int kComponents = 10000;
    UiBench::CanvasScene scene;
    const int64_t kind = state.range(0);
    for (int i = 0; i < kComponents; ++i) {
        Engine::Ref<Engine::SceneNode> node = scene.AddChild("Target" + std::to_string(i), {10, 10});
        const bool shake = kind == 0 || (kind == 2 && i % 2 == 0);
        const float spread = 0.001f * static_cast<float>(i % 100);
        if (shake) {
            Engine::Ref<UIShake> component = node->AddComponent<UIShake>();
            component->shakeObj = node;
            component->isForever = true;
            component->playDelayTimes = 0.05f + spread;
            component->playForeverDelayTime = 0.1f + spread;
            component->PlayTolal();
        } else {
            Engine::Ref<UISpriteScale> component = node->AddComponent<UISpriteScale>();
            component->targetObj = node;
            component->interval = 0.05f;
            component->Play(0, 0.5f + spread);
        }
    }
    UiBench::PhaseStamp updated(Engine::FramePhase::ManagerUpdate);
    UiBench::RunTimedFrames(state, kComponents, [&] {
        const UiBench::BenchClock::time_point start = UiBench::BenchClock::now();
        scene.player.StepFrame(kFrameSeconds);
        return UiBench::SecondsBetween(start, updated.at());
    });
}

void AnimatorHelperEvents(benchmark::State& state)
{
    constexpr int kHelpers = 1000;
    UiBench::CanvasScene scene;
    // One frame per loop: both events fire in every frame.
    Engine::Ref<Engine::AnimationClip> clip = Engine::NewObject<Engine::AnimationClip>();
    clip->length(kFrameSeconds);
    clip->isLooping(true);
    clip->AddEvent({0.25f * kFrameSeconds, "OnActionInt", int32_t{3}});
    clip->AddEvent({0.75f * kFrameSeconds, "OnActionString",
                    std::string("a text longer than any small-string buffer holds")});
    Engine::Ref<Engine::AnimatorController> controller = Engine::NewObject<Engine::AnimatorController>();
    controller->AddState("Loop", clip);
    int64_t ints = 0;
    size_t textBytes = 0;
    for (int i = 0; i < kHelpers; ++i) {
        Engine::Ref<Engine::SceneNode> node = scene.AddChild("Animated" + std::to_string(i), {10, 10});
        Engine::Ref<Engine::Animator> animator = node->AddComponent<Engine::Animator>();
        animator->runtimeAnimatorController(controller);
        if (state.range(0) == 0) continue;
        Engine::Ref<AnimatorHelper> helper = node->AddComponent<AnimatorHelper>();
        helper->OnActionIntCallback = [&ints](int32_t value) { ints += value; };
        helper->OnActionStringCallback = [&textBytes](const std::string& text) { textBytes += text.size(); };
        helper->Play("Loop");
    }
    // Added after the animators' own hook, so it stamps the phase's end.
    UiBench::PhaseStamp managed(Engine::FramePhase::ManagerUpdate);
    UiBench::PhaseStamp animated(Engine::FramePhase::Animation);
    UiBench::RunTimedFrames(state, kHelpers, [&] {
        scene.player.StepFrame(kFrameSeconds);
        return UiBench::SecondsBetween(managed.at(), animated.at());
    });
    // Both events reach every helper in every frame.
    const double frames = static_cast<double>(state.iterations()) + 3.0;
    state.counters["int_events_per_frame"] = benchmark::Counter(static_cast<double>(ints) / 3.0 / frames);
    benchmark::DoNotOptimize(textBytes);
}

}  // namespace

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(AdvanceShakesAndPulses)->ArgName("kind")->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AnimatorHelperEvents)->ArgName("helpers")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
