// Animation: animators advanced by the frame loop and curve evaluations,
// each beside a baseline in the same program.
//
//   Frame/NodesWithoutAnimators      baseline: a frame over 10,000 nodes that
//                                    each hold an event listener and an idle
//                                    component in the animator's place; the
//                                    frame passes skip both (they override no
//                                    per-frame callback), so this is the
//                                    frame loop's own fixed cost
//   Frame/Animators/EventsEveryFrame the same nodes with an animator each,
//                                    playing a clip one frame long with two
//                                    events: both fire on every node every
//                                    frame (20,000 dispatches per frame)
//   Frame/Animators/OneSecondLoop    the same with a 1 s looping clip (two
//                                    events per second per node)
//   Frame/Animators/OneSecondLoopWithPose
//                                    the same clip also driving a float and a
//                                    colour property of a mesh renderer on
//                                    each node (the baseline has none)
//   Curve/Lerp                       baseline: 10,000 linear interpolations
//   Curve/Evaluate/<keys>            10,000 evaluations of a Hermite curve
//
// Frame cases report ms per frame and allocs_per_frame (promised 0).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/animation/animation_curve.h"
#include "platform/animation/animator.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/mesh_renderer.h"

namespace {

constexpr int kNodes = 10000;
constexpr float kFrameSeconds = 1.0f / 60.0f;

class BenchListener : public Engine::Component {
    ENGINE_TYPE(BenchListener, "AnimationBench.BenchListener", Engine::Component)

public:
    int64_t hits = 0;

    static void DeclareMessages(Engine::MessageTable<BenchListener>& messages)
    {
        messages.Add("OnHit", &BenchListener::OnHit);
        messages.Add("OnStep", &BenchListener::OnStep);
    }

private:
    void OnHit(int32_t value) { hits += value; }
    void OnStep(float value) { hits += static_cast<int64_t>(value); }
};

// Stands in for the animator in the baseline.
class IdleComponent : public Engine::Component {
    ENGINE_TYPE(IdleComponent, "AnimationBench.IdleComponent", Engine::Component)
};

// 10,000 nodes, each with a listener and, when `clipLength` > 0, an
// animator looping a clip of that length with two events (otherwise an idle
// component).
void RunFrames(benchmark::State& state, float clipLength, bool withPose = false)
{
    Engine::TestPlayer player;
    Engine::Ref<Engine::AnimatorController> controller = Engine::NewObject<Engine::AnimatorController>();
    if (clipLength > 0.0f) {
        Engine::Ref<Engine::AnimationClip> clip = Engine::NewObject<Engine::AnimationClip>();
        clip->length(clipLength);
        clip->isLooping(true);
        clip->AddEvent({clipLength * 0.25f, "OnHit", int32_t{1}});
        clip->AddEvent({clipLength * 0.75f, "OnStep", 1.0f});
        if (withPose) {
            clip->SetFloatCurve("_Cutoff", Engine::AnimationCurve::Linear(0.0f, 0.0f, clipLength, 1.0f));
            clip->SetColorCurve("_Color", Engine::AnimationCurve::Linear(0.0f, 1.0f, clipLength, 0.0f),
                                Engine::AnimationCurve::Linear(0.0f, 0.0f, clipLength, 1.0f),
                                Engine::AnimationCurve{Engine::Keyframe(0.0f, 1.0f)},
                                Engine::AnimationCurve{Engine::Keyframe(0.0f, 1.0f)});
        }
        controller->AddState("Loop", clip);
    }
    std::vector<Engine::Ref<Engine::SceneNode>> nodes;
    nodes.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("Node" + std::to_string(i));
        node->AddComponent<BenchListener>();
        if (withPose) node->AddComponent<Engine::MeshRenderer>();
        if (clipLength > 0.0f) {
            node->AddComponent<Engine::Animator>()->runtimeAnimatorController(controller);
        } else {
            node->AddComponent<IdleComponent>();
        }
        nodes.push_back(std::move(node));
    }
    UiBench::RunSteadyFrames(state, kNodes, [&] { player.StepFrame(kFrameSeconds); });
}

void NodesWithoutAnimators(benchmark::State& state) { RunFrames(state, 0.0f); }
void AnimatorsEventsEveryFrame(benchmark::State& state) { RunFrames(state, kFrameSeconds); }
void AnimatorsOneSecondLoop(benchmark::State& state) { RunFrames(state, 1.0f); }
void AnimatorsOneSecondLoopWithPose(benchmark::State& state) { RunFrames(state, 1.0f, true); }

// Evaluation times spread over the curve and a little beyond both ends.
std::vector<float> EvaluationTimes(float span)
{
    std::vector<float> times(kNodes);
    for (int i = 0; i < kNodes; ++i) times[i] = span * (static_cast<float>(i) / kNodes * 1.2f - 0.1f);
    return times;
}

void CurveLerp(benchmark::State& state)
{
    const std::vector<float> times = EvaluationTimes(1.0f);
    const float from = 0.5f;
    const float to = 2.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (float t : times) {
            const float clamped = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            sum += from + (to - from) * clamped;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void CurveEvaluate(benchmark::State& state)
{
    const int keyCount = static_cast<int>(state.range(0));
    Engine::AnimationCurve curve;
    for (int k = 0; k < keyCount; ++k) {
        curve.AddKey(Engine::Keyframe(static_cast<float>(k), static_cast<float>(k % 3), 0.5f, -0.5f));
    }
    const std::vector<float> times = EvaluationTimes(static_cast<float>(keyCount - 1));
    for (auto _ : state) {
        float sum = 0.0f;
        for (float t : times) sum += curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

}  // namespace

BENCHMARK(NodesWithoutAnimators)->Name("Frame/NodesWithoutAnimators")->Unit(benchmark::kMillisecond);
BENCHMARK(AnimatorsEventsEveryFrame)->Name("Frame/Animators/EventsEveryFrame")->Unit(benchmark::kMillisecond);
BENCHMARK(AnimatorsOneSecondLoop)->Name("Frame/Animators/OneSecondLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(AnimatorsOneSecondLoopWithPose)
    ->Name("Frame/Animators/OneSecondLoopWithPose")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CurveLerp)->Name("Curve/Lerp")->Unit(benchmark::kMicrosecond);
BENCHMARK(CurveEvaluate)->Name("Curve/Evaluate")->Arg(2)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
