// UIShake stepped on the manual clock: the swing frame by frame, bursts,
// pauses, forever mode, the restored rotation and bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/transform.h"
#include "widgets/scene/ui_shake.h"

namespace {

using Engine::Quaternion;
using Engine::Ref;
using Engine::SceneNode;

// 0.05 s frames: 15 degrees per frame at the default speed.
constexpr float kFrame = 0.05f;

class UIShakeTest : public ::testing::Test {
protected:
    UIShakeTest()
    {
        target_ = SceneNode::Create("Target");
        target_->GetTransform()->Rotation(kStart);
        Ref<SceneNode> node = SceneNode::Create("Shake");
        node->SetActive(false);  // the fields are set before the component is created
        shake_ = node->AddComponent<UIShake>();
        shake_->shakeObj = target_;
        node->SetActive(true);
    }

    // The target's rotation about z in degrees, in (-180, 180].
    float Angle() const
    {
        float z = target_->GetTransform()->Rotation().eulerAngles().z;
        return z > 180.0f ? z - 360.0f : z;
    }
    bool AtRest() const { return target_->GetTransform()->Rotation() == kStart; }

    // Steps frames until the target rests again after having swung (or the
    // cap); returns the frames stepped.
    int StepUntilRest(int cap = 1000)
    {
        bool swung = false;
        for (int frame = 1; frame <= cap; ++frame) {
            player_.StepFrame(kFrame);
            if (!AtRest()) swung = true;
            if (swung && AtRest()) return frame;
        }
        return cap;
    }
    // Frames stepped while the target rests (up to the cap).
    int StepWhileResting(int cap = 1000)
    {
        for (int frame = 0; frame < cap; ++frame) {
            player_.StepFrame(kFrame);
            if (!AtRest()) return frame;
        }
        return cap;
    }

    // Outside the swing, so a swinging target never looks at rest.
    static inline const Quaternion kStart = Quaternion::Euler(0.0f, 0.0f, 90.0f);

    Engine::TestPlayer player_;
    Ref<SceneNode> target_;
    Ref<UIShake> shake_;
};

TEST_F(UIShakeTest, ABurstSwingsFrameByFrameAndRestoresTheRotation)
{
    shake_->Play();
    // Up past +25 (not yet counted: the lower side was not reached), down
    // to the clamp at -25, then three counted swings clamped at +25.
    const std::vector<float> expected = {15, 30,  15, 0,  -15, -25, -10, 5,   20, 25,  10,  -5, -20,
                                         -25, -10, 5, 20, 25,  10,  -5,  -20, -25, -10, 5, 20};
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        player_.StepFrame(kFrame);
        ASSERT_NEAR(Angle(), expected[frame], 1e-3f) << "frame " << frame + 1;
        ASSERT_TRUE(shake_->Enabled());
    }
    player_.StepFrame(kFrame);  // the third counted swing ends the burst
    EXPECT_TRUE(AtRest());
    EXPECT_FALSE(shake_->Enabled()) << "Play alone runs one burst";
    player_.StepFrames(10, kFrame);
    EXPECT_TRUE(AtRest());
}

TEST_F(UIShakeTest, AnOffCentreSwingTurnsAtTheCentreButClampsToHalfTheWidth)
{
    shake_->standardAngle = 10.0f;
    shake_->Play();
    // Turning thresholds 35 and -15; the clamps stay +25 and -25.
    const std::vector<float> expected = {15, 30, 45, 30, 15, 0, -15, -25, -10, 5, 20, 35, 25, 10};
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        player_.StepFrame(kFrame);
        ASSERT_NEAR(Angle(), expected[frame], 1e-3f) << "frame " << frame + 1;
    }
}

TEST_F(UIShakeTest, AFullPlayRunsItsBurstsWithPausesAndEnds)
{
    const Quaternion tilted = Quaternion::Euler(0.0f, 0.0f, 40.0f);
    target_->GetTransform()->Rotation(tilted);
    Ref<SceneNode> node = SceneNode::Create("Tilted");
    node->SetActive(false);
    Ref<UIShake> shake = node->AddComponent<UIShake>();
    shake->shakeObj = target_;
    shake->playTotalTimes = 3;
    shake->playDelayTimes = 0.5f;
    node->SetActive(true);
    Engine::DestroyImmediate(shake_->Node());

    shake->isPlay = true;
    player_.StepFrame(kFrame);
    EXPECT_FALSE(shake->isPlay);
    EXPECT_FALSE(target_->GetTransform()->Rotation() == tilted);
    const auto restored = [&] { return target_->GetTransform()->Rotation() == tilted; };
    for (int burst = 0; burst < 3; ++burst) {
        int frames = 0;
        while (!restored() && frames < 100) {
            player_.StepFrame(kFrame);
            ++frames;
        }
        ASSERT_TRUE(restored()) << "burst " << burst << " ends with the rotation it started from";
        if (burst == 2) break;
        int paused = 0;
        while (restored() && paused < 100) {
            player_.StepFrame(kFrame);
            ++paused;
        }
        // 0.5 s of pause, then the first swing frame.
        EXPECT_NEAR(paused, 11, 1) << "pause after burst " << burst;
    }
    EXPECT_FALSE(shake->Enabled());
    player_.StepFrames(40, kFrame);
    EXPECT_TRUE(restored());
}

TEST_F(UIShakeTest, ForeverModeRepeatsGroupsOfBurstsUntilDisabled)
{
    shake_->isForever = true;
    shake_->PlayTolal();
    // The defaults: groups of two bursts, 0.3 s between bursts, 0.3 + 5 s
    // between groups.
    StepUntilRest();
    for (int group = 0; group < 3; ++group) {
        EXPECT_NEAR(StepWhileResting(), 6, 1) << "burst pause, group " << group;
        StepUntilRest();
        EXPECT_NEAR(StepWhileResting(), 106, 1) << "burst and group pause, group " << group;
        StepUntilRest();
    }
    EXPECT_TRUE(shake_->Enabled());

    StepWhileResting();
    player_.StepFrames(2, kFrame);
    ASSERT_FALSE(AtRest());
    shake_->Enabled(false);
    EXPECT_TRUE(AtRest());
    player_.StepFrames(200, kFrame);
    EXPECT_TRUE(AtRest());
}

TEST_F(UIShakeTest, AFirstDelayPausesTheFirstBurstAndTheAngleCarriesOver)
{
    shake_->isFirstDelay = true;
    shake_->playDelayTimes = 0.25f;
    shake_->playTotalTimes = 1;
    shake_->PlayTolal();
    EXPECT_NEAR(StepWhileResting(), 5, 1);
    StepUntilRest();
    // The next burst starts where the last ended (+25, moving down).
    shake_->Play();
    EXPECT_NEAR(StepWhileResting(), 5, 1) << "the burst end armed the pause again";
    EXPECT_NEAR(Angle(), 10.0f, 1e-3f);
}

TEST_F(UIShakeTest, TheRotationToRestoreIsReadBeforeTheFirstSwingWhenTheObjectCameLate)
{
    const Quaternion tilted = Quaternion::Euler(0.0f, 0.0f, -30.0f);
    Ref<SceneNode> late = SceneNode::Create("Late");
    late->GetTransform()->Rotation(tilted);
    Ref<UIShake> shake = SceneNode::Create("Shake2")->AddComponent<UIShake>();
    player_.StepFrame(kFrame);
    EXPECT_FALSE(shake->Enabled()) << "no object: disabled";
    shake->shakeObj = late;
    shake->Play();
    player_.StepFrames(3, kFrame);
    EXPECT_FALSE(late->GetTransform()->Rotation() == tilted);
    shake->Enabled(false);
    EXPECT_TRUE(late->GetTransform()->Rotation() == tilted);
}

TEST_F(UIShakeTest, BadSettingsEndTheBurstWithoutAWrongRotation)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float speed, width, centre;
        int32_t times, total;
        float delay;
    };
    const Case cases[] = {
        {"NaN speed", kNaN, 50, 0, 3, 2, 0.3f},       {"infinite speed", kInf, 50, 0, 3, 2, 0.3f},
        {"NaN width", 300, kNaN, 0, 3, 2, 0.3f},      {"NaN centre", 300, 50, kNaN, 3, 2, 0.3f},
        {"no swings", 300, 50, 0, 0, 2, 0.3f},        {"negative swings", 300, 50, 0, -5, 2, 0.3f},
        {"no bursts", 300, 50, 0, 3, 0, kNaN},        {"lowest bursts", 300, 50, 0, 1, INT32_MIN, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shake_->shakeSpeed = c.speed;
        shake_->angle = c.width;
        shake_->standardAngle = c.centre;
        shake_->playTimes = c.times;
        shake_->playTotalTimes = c.total;
        shake_->playDelayTimes = c.delay;
        shake_->isForever = true;
        shake_->PlayTolal();
        for (int frame = 0; frame < 200; ++frame) {
            player_.StepFrame(kFrame);
            const Quaternion r = target_->GetTransform()->Rotation();
            ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w));
        }
        shake_->Enabled(false);
        EXPECT_TRUE(AtRest());
    }
}

}  // namespace
