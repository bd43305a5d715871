// Shakes and pulses in forever mode allocate nothing once warm, across
// burst ends, pauses and repetitions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "tests/support/allocation_counter/allocation_counter.h"
#include "widgets/scene/ui_shake.h"
#include "widgets/scene/ui_sprite_scale.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;

// Builds twenty nodes that each carry a shake and a pulse, lets them run until their storage has
// settled, then counts the allocations of a long stretch of frames.
TEST(SceneSteadyAllocation, ForeverShakesAndPulsesAllocateNothing)
{
    Engine::TestPlayer player;
    std::vector<Ref<SceneNode>> targets;
    for (int i = 0; i < 20; ++i) {
        Ref<SceneNode> target = SceneNode::Create("Target" + std::to_string(i));
        Ref<UIShake> shake = target->AddComponent<UIShake>();
        shake->shakeObj = target;
        shake->isForever = true;
        shake->playDelayTimes = 0.1f;
        // The delays run from 0.20 to 0.39, so the targets do not all end and restart their bursts
        // together.
        shake->playForeverDelayTime = 0.2f + 0.01f * static_cast<float>(i);
        shake->PlayTolal();
        Ref<UISpriteScale> pulse = target->AddComponent<UISpriteScale>();
        pulse->targetObj = target;
        pulse->interval = 0.05f;
        pulse->Play(0, 0.3f + 0.01f * static_cast<float>(i));
        targets.push_back(target);
    }
    // Allocations made while warming up fall outside the counted lambda.
    player.StepFrames(120);
    const int64_t allocations = Testing::CountAllocations([&] { player.StepFrames(600); });
    EXPECT_EQ(allocations, 0);
    // A component that had stopped would also allocate nothing, so the zero counts only if both
    // are still enabled.
    EXPECT_TRUE(targets[0]->GetComponent<UIShake>()->Enabled());
    EXPECT_TRUE(targets[0]->GetComponent<UISpriteScale>()->Enabled());
}

}  // namespace
