// Follow-target labels beside the 1,000-image baseline (bench/ui_bench.h):
//   FollowTargets  1,000 labels over 1,000 world targets, held on screen;
//                  the time reported is the frame's late part (after-
//                  animation and late-update passes, where the labels run)
//                  with still cameras (moving:0; target: at most 0.1 ms per
//                  frame) and with the one game camera moving every frame
//                  (moving:1; target: at most 2 ms), so every label
//                  projects and places itself again. frame_ms is the whole
//                  frame.

#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/render/camera.h"
#include "widgets/follow/ui_follow_target.h"

namespace {

constexpr int kFollowers = 1000;

void FollowTargets(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    scene.AddChild("Main", {1920, 1080});
    const Engine::Ref<Engine::Camera> gameCamera = Engine::SceneNode::Create("GameCamera")->AddComponent<Engine::Camera>();
    const Engine::Ref<Engine::Camera> uiCamera = Engine::SceneNode::Create("UICamera")->AddComponent<Engine::Camera>();
    uiCamera->orthographic(true);
    uiCamera->orthographicSize(540);
    uiCamera->GetTransform()->Position({960, 540, -10});
    std::vector<Engine::Ref<UIWidget::UIFollowTarget>> followers;
    followers.reserve(kFollowers);
    for (int i = 0; i < kFollowers; ++i) {
        const Engine::Ref<Engine::Transform> target = Engine::SceneNode::Create("Target" + std::to_string(i))->GetTransform();
        target->Position({static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40) - 12.0f, 30.0f});
        Engine::Ref<UIWidget::UIFollowTarget> follower =
            scene.AddChild("Label" + std::to_string(i), {120, 40})->AddComponent<UIWidget::UIFollowTarget>();
        follower->alwayInScreen = true;
        follower->gameCamera(gameCamera);
        follower->uiCamera(uiCamera);
        follower->targetTran(target);
        followers.push_back(std::move(follower));
    }
    const bool moving = state.range(0) != 0;
    int frame = 0;
    UiBench::PhaseStamp animated(Engine::FramePhase::Animation);
    UiBench::PhaseStamp lateDone(Engine::FramePhase::PreWillRender);
    UiBench::RunTimedFrames(state, kFollowers, [&] {
        if (moving) gameCamera->GetTransform()->Position({0.01f * static_cast<float>(++frame % 100), 0, 0});
        scene.player.StepFrame();
        return UiBench::SecondsBetween(animated.at(), lateDone.at());
    });
}

}  // namespace

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(FollowTargets)->ArgName("moving")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
