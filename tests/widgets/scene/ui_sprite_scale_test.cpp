// UISpriteScale stepped on the manual clock in 1/32 s frames (exact in
// float): the pulse shape frame by frame, waiting, forever mode, Stop and
// bad input.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/transform.h"
#include "widgets/scene/ui_sprite_scale.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;

constexpr float kFrame = 1.0f / 32.0f;

class UISpriteScaleTest : public ::testing::Test {
protected:
    UISpriteScaleTest()
    {
        target_ = SceneNode::Create("Target");
        pulse_ = SceneNode::Create("Pulse")->AddComponent<UISpriteScale>();
        pulse_->targetObj = target_;
    }

    float Scale() const { return target_->GetTransform()->LocalScale().x; }
    // The scale after each of `frames` frames.
    std::vector<float> Step(int frames)
    {
        std::vector<float> seen;
        for (int i = 0; i < frames; ++i) {
            player_.StepFrame(kFrame);
            EXPECT_EQ(target_->GetTransform()->LocalScale().x, target_->GetTransform()->LocalScale().y);
            EXPECT_EQ(target_->GetTransform()->LocalScale().z, 1.0f);
            seen.push_back(Scale());
        }
        return seen;
    }
    static void ExpectScales(const std::vector<float>& seen, const std::vector<float>& expected)
    {
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5f) << "frame " << i + 1;
    }

    Engine::TestPlayer player_;
    Ref<SceneNode> target_;
    Ref<UISpriteScale> pulse_;
};

// Two pulses in 0.5 s, 1 to 0.85: half a pulse is 4 frames. Frames at exact
// multiples of half a pulse show the start scale (the remainder is 0 there).
const std::vector<float> kTwoPulses = {0.9625f, 0.925f, 0.8875f, 1.0f,    0.8875f, 0.925f, 0.9625f, 1.0f,
                                       0.9625f, 0.925f, 0.8875f, 1.0f,    0.8875f, 0.925f, 0.9625f, 1.0f};

TEST_F(UISpriteScaleTest, PulsesFollowTheStartAndEndScalesFrameByFrame)
{
    player_.StepFrame(kFrame);
    EXPECT_FALSE(pulse_->Enabled()) << "idle at construction";

    pulse_->Play(2, 0.5f);
    EXPECT_TRUE(pulse_->Enabled());
    EXPECT_FALSE(pulse_->isForever);
    ExpectScales(Step(16), kTwoPulses);
    EXPECT_TRUE(pulse_->finished());
    EXPECT_FALSE(pulse_->Enabled());
    ExpectScales(Step(3), {1.0f, 1.0f, 1.0f});

    // Other scales and counts: 2 to 3 in one pulse of 0.25 s.
    pulse_->startScale = 2.0f;
    pulse_->endScale = 3.0f;
    pulse_->Play(1, 0.25f);
    ExpectScales(Step(8), {2.25f, 2.5f, 2.75f, 2.0f, 2.75f, 2.5f, 2.25f, 2.0f});
}

TEST_F(UISpriteScaleTest, PlayAfterIntervalWaitsThenPulses)
{
    target_->GetTransform()->LocalScale({0.5f, 0.5f, 1.0f});
    pulse_->scaleCount = 2;
    pulse_->scaleTime = 0.5f;
    pulse_->interval = 0.5f;
    pulse_->PlayAfterInterval();
    for (float scale : Step(16)) ASSERT_EQ(scale, 0.5f) << "unchanged while waiting";
    ExpectScales(Step(16), kTwoPulses);
}

TEST_F(UISpriteScaleTest, ForeverModeRepeatsAfterTheIntervalUntilStopped)
{
    pulse_->interval = 0.125f;
    pulse_->Play(0, 0.25f);  // forever; a count of 0 pulses as one
    EXPECT_TRUE(pulse_->isForever);
    const std::vector<float> onePulse = {0.9625f, 0.925f, 0.8875f, 1.0f, 0.8875f, 0.925f, 0.9625f, 1.0f};
    const std::vector<float> wait = {1.0f, 1.0f, 1.0f, 1.0f};
    ExpectScales(Step(8), onePulse);
    for (int round = 0; round < 3; ++round) {
        ExpectScales(Step(4), wait);
        ExpectScales(Step(8), onePulse);
    }
    EXPECT_TRUE(pulse_->Enabled());

    ExpectScales(Step(6), {1.0f, 1.0f, 1.0f, 1.0f, 0.9625f, 0.925f});
    pulse_->Stop();
    EXPECT_FALSE(pulse_->isForever);
    EXPECT_FALSE(pulse_->Enabled());
    ExpectScales(Step(4), {0.925f, 0.925f, 0.925f, 0.925f});
}

TEST_F(UISpriteScaleTest, BadTimesAndCountsFinishAtOnceOrPulseOnce)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (float time : {0.0f, -1.0f, kNaN, kInf, -kInf, 1e-38f}) {
        SCOPED_TRACE(time);
        target_->GetTransform()->LocalScale({0.5f, 0.5f, 1.0f});
        pulse_->Play(3, time);
        ExpectScales(Step(1), {1.0f});
        EXPECT_TRUE(pulse_->finished());
        EXPECT_FALSE(pulse_->Enabled());
    }
    // The lowest count: forever, one pulse per repetition.
    pulse_->Play(std::numeric_limits<int32_t>::min(), 0.25f);
    ExpectScales(Step(8), {0.9625f, 0.925f, 0.8875f, 1.0f, 0.8875f, 0.925f, 0.9625f, 1.0f});
    EXPECT_TRUE(pulse_->Enabled());
    // A NaN interval waits for nothing.
    pulse_->interval = kNaN;
    ExpectScales(Step(2), {0.9625f, 0.925f});

    // Without a target the component disables itself.
    pulse_->targetObj = {};
    pulse_->Play();
    player_.StepFrame(kFrame);
    EXPECT_FALSE(pulse_->Enabled());
}

}  // namespace
