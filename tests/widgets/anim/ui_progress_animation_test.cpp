/*
 * Checks progress bars that fill frame by frame towards a target, wrapping through full for each
 * lap and counting laps in a level label. The typed fixture runs each test for two animation
 * classes, each paired with its own image type. Its callbacks write into one Frame record, which
 * Run clears before each frame and collects after it, so a test can compare a whole run as a list
 * of fills, laps and ends. Speeds are amounts of fill per default frame.
 */
#include "widgets/anim/ui_progress_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/ui/ui_test_scene.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

using Engine::Ref;

// What one frame did: the fill the update callback saw, and whether a lap
// and the end happened in it.
struct Frame {
    // The value passed to the update callback, or -1 when it did not run.
    float fill;
    bool lap;
    bool end;
    bool operator==(const Frame&) const = default;
};

// Lets gtest print readable frames when two runs differ, for example {0 lap} for a wrap.
std::ostream& operator<<(std::ostream& out, const Frame& frame)
{
    return out << "{" << frame.fill << (frame.lap ? " lap" : "") << (frame.end ? " end" : "") << "}";
}

template <class Animation>
class ProgressAnimationTest : public Engine::UI::Testing::UITest {
protected:
    using ImageType = std::conditional_t<std::is_same_v<Animation, UIProgressAnimationEx>, ImageEx, Engine::UI::Image>;

    // Builds a bar with its image on one node and the level label on another. The label starts at
    // "1", so after n laps it reads n + 1.
    ProgressAnimationTest()
    {
        Ref<Engine::SceneNode> node = AddRectNode(canvasNode_, "Bar");
        image_ = node->AddComponent<ImageType>();
        bar_ = node->AddComponent<Animation>();
        level_ = AddGraphic<Engine::UI::Text>(canvasNode_, "Level");
        level_->text("1");
        bar_->SetTextTrans(level_);
        bar_->SetUpdateCallback([this](float fill) { frame_.fill = fill; });
        bar_->SetFilledCallback([this] { frame_.lap = true; });
        bar_->SetEndCallback([this] { frame_.end = true; });
    }

    std::vector<Frame> Run(int frames)
    {
        std::vector<Frame> seen;
        for (int i = 0; i < frames; ++i) {
            // Cleared before the step, so marks from an earlier frame cannot leak into this one.
            // The flags do not count: two laps in one frame would look like one.
            frame_ = {-1.0f, false, false};
            player_.StepFrame();
            seen.push_back(frame_);
        }
        return seen;
    }

    Ref<ImageType> image_;
    Ref<Animation> bar_;
    Ref<Engine::UI::Text> level_;
    Frame frame_{};
};

using Animations = ::testing::Types<UIProgressAnimation, UIProgressAnimationEx>;
// A test body is compiled once per listed type, which is why it reaches fixture members through
// this->.
TYPED_TEST_SUITE(ProgressAnimationTest, Animations);

using Frames = std::vector<Frame>;
constexpr float kNone = -1.0f;  // no update callback in that frame

TYPED_TEST(ProgressAnimationTest, ALowerTargetWrapsThroughAFullBar)
{
    this->bar_->SetBaseNumber(0.5f, true);
    EXPECT_EQ(this->image_->fillAmount(), 0.5f);
    this->bar_->SetSpeed(0.25f);
    this->bar_->SetProgressBar(0.25f, 0, false, false);
    // From 0.5 the bar goes to 0.75, then fills up; that frame reports 0 together with the lap.
    // The next reaches 0.25 and ends, and the fourth runs no callback at all.
    EXPECT_EQ(this->Run(4), (Frames{{0.75f, false, false}, {0.0f, true, false}, {0.25f, false, true}, {kNone, false, false}}));
    EXPECT_EQ(this->level_->text(), "2");
    EXPECT_EQ(this->image_->fillAmount(), 0.25f);
    EXPECT_FALSE(this->bar_->Enabled());
}

TYPED_TEST(ProgressAnimationTest, ALowerTargetWithDirectionRunsDown)
{
    this->bar_->SetBaseNumber(0.75f, true);
    this->bar_->SetSpeed(0.25f);
    this->bar_->SetProgressBar(0.25f, 0, true, false);
    // With isDir set the bar moves straight down, 0.75 to 0.5 to 0.25. No lap happens, so the
    // level stays at 1.
    EXPECT_EQ(this->Run(3), (Frames{{0.5f, false, false}, {0.25f, false, true}, {kNone, false, false}}));
    EXPECT_EQ(this->level_->text(), "1");
    // isDisableDir: no lap is added (isDir) and the bar runs up, so the target is reached at once.
    this->bar_->SetBaseNumber(0.75f, true);
    this->bar_->SetProgressBar(0.5f, 0, true, true);
    EXPECT_EQ(this->Run(1), (Frames{{0.5f, false, true}}));
}

TYPED_TEST(ProgressAnimationTest, ExtraLapsRunBeforeTheTarget)
{
    this->bar_->SetSpeed(0.5f);
    this->bar_->SetProgressBar(0.5f, 2, false, false);
    // Two laps at half a bar per frame take four frames, and the fifth reaches the target. The
    // level goes from 1 to 3.
    EXPECT_EQ(this->Run(5), (Frames{{0.5f, false, false},
                                    {0.0f, true, false},
                                    {0.5f, false, false},
                                    {0.0f, true, false},
                                    {0.5f, false, true}}));
    EXPECT_EQ(this->level_->text(), "3");
    // Only the fill and the laps are set for this second run. The target of 0.5 is kept from the
    // first one, and 1 + 1 laps repeat the same five frames.
    this->bar_->SetBaseNumber(0.0f, false);
    this->bar_->SetProgressBarTimes(1);
    this->bar_->AddProgressBarTimes(1);
    EXPECT_EQ(this->Run(5), (Frames{{0.5f, false, false},
                                    {0.0f, true, false},
                                    {0.5f, false, false},
                                    {0.0f, true, false},
                                    {0.5f, false, true}}));
}

TYPED_TEST(ProgressAnimationTest, TargetsAndSpeedsOutOfRange)
{
    struct Case {
        const char* name;
        float speed;
        float target;
        Frames frames;
    };
    const float nan = std::nanf("");
    // A target is brought into 0 to 1, with NaN taken as 0; a speed that is zero, negative or NaN
    // becomes 0.001, so the bar still gets there: 0.002 takes two frames. A target of exactly 1
    // ends on a full bar instead of wrapping to 0, and an infinite speed stops at the target
    // without a lap.
    const Case cases[] = {
        {"target above 1 is 1", 0.5f, 1.5f, {{0.5f, false, false}, {1.0f, false, true}}},
        {"speed 0 is 0.001", 0.0f, 0.002f, {{0.001f, false, false}, {0.002f, false, true}}},
        {"speed -1 is 0.001", -1.0f, 0.002f, {{0.001f, false, false}, {0.002f, false, true}}},
        {"speed NaN is 0.001", nan, 0.002f, {{0.001f, false, false}, {0.002f, false, true}}},
        {"NaN target is 0", 0.5f, nan, {{0.0f, false, true}}},
        {"target below 0 is 0", 0.5f, -0.5f, {{0.0f, false, true}}},
        {"infinite speed", std::numeric_limits<float>::infinity(), 0.5f, {{0.5f, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->bar_->SetBaseNumber(0.0f, true);
        this->bar_->SetSpeed(c.speed);
        this->bar_->SetProgressBar(c.target, 0, false, false);
        // The end is expected in the last listed frame, so the bar must already be disabled after
        // it.
        EXPECT_EQ(this->Run(static_cast<int>(c.frames.size())), c.frames);
        EXPECT_FALSE(this->bar_->Enabled());
    }
}

TYPED_TEST(ProgressAnimationTest, TheLevelLabelCountsUpAsA32BitInteger)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // Text that reads as a 32-bit integer is counted up, with spaces around it allowed, and the
    // largest value wraps to the smallest. Text that does not parse, is empty or is out of range,
    // such as 2147483648, stays as it is.
    const Case cases[] = {{"7", "8"}, {"-1", "0"}, {" 41 ", "42"}, {"abc", "abc"}, {"", ""}, {"2147483647", "-2147483648"}, {"2147483648", "2147483648"}};
    this->bar_->SetSpeed(1.0f);
    for (const Case& c : cases) {
        this->level_->text(c.before);
        this->bar_->SetBaseNumber(0.0f, false);
        // At speed 1, one frame fills the bar and completes the lap. That frame reports the lap
        // but not the end, even though the target is 0.
        this->bar_->SetProgressBar(0.0f, 1, false, false);
        EXPECT_EQ(this->Run(1), (Frames{{0.0f, true, false}})) << c.before;
        EXPECT_EQ(this->level_->text(), c.after) << c.before;
    }
}

TYPED_TEST(ProgressAnimationTest, WithDirectionPendingLapsNeverCompleteUntilStop)
{
    this->bar_->SetBaseNumber(0.5f, false);
    this->bar_->SetSpeed(0.25f);
    this->bar_->SetProgressBar(0.25f, 1, true, false);
    const Frames frames = this->Run(4);
    // The bar has run down to 0 and stays there. The update callback still runs, but laps are
    // counted only at the full end, so neither a lap nor the end comes.
    EXPECT_EQ(frames.back(), (Frame{0.0f, false, false}));
    EXPECT_TRUE(this->bar_->Enabled());
    this->bar_->Stop();
    EXPECT_FALSE(this->bar_->Enabled());
}

TYPED_TEST(ProgressAnimationTest, AnEndListenerMayStartTheNextRun)
{
    this->bar_->SetSpeed(0.5f);
    this->bar_->SetEndCallback([this] {
        this->frame_.end = true;
        // The callback replaces itself while it is running and then still uses its captured
        // `this`, so the callable being run has to outlive its own replacement. Removing it also
        // means that the second run ends unrecorded.
        this->bar_->SetEndCallback(nullptr);
        this->bar_->SetProgressBar(0.0f, 0, true, false);
    });
    this->bar_->SetProgressBar(1.0f, 0, false, false);
    // The new run starts in the frame after the first one ends, going down from 1 to 0.5 to 0. The
    // last frame shows no end mark because the callback is gone by then.
    EXPECT_EQ(this->Run(4), (Frames{{0.5f, false, false}, {1.0f, false, true}, {0.5f, false, false}, {0.0f, false, false}}));
}

TYPED_TEST(ProgressAnimationTest, AnIdleBarDisablesItselfAndDestroyClearsTheCallbacks)
{
    this->Run(1);
    EXPECT_FALSE(this->bar_->Enabled());
    this->bar_->SetProgressBar(1.0f, 0, false, false);
    EXPECT_TRUE(this->bar_->Enabled());
    auto shared = std::make_shared<int>(0);
    this->bar_->SetUpdateCallback([shared](float) {});
    // One count is held here and one by the stored callback, so the count shows when the bar lets
    // go of its captures.
    EXPECT_EQ(shared.use_count(), 2);
    Engine::DestroyImmediate(this->bar_);
    // The fixture's Ref to the bar is still held, so the captures are released by the destruction
    // itself and not by dropping the last Ref.
    EXPECT_EQ(shared.use_count(), 1);
}

TYPED_TEST(ProgressAnimationTest, WithoutAnImageTheCallbacksStillRun)
{
    Ref<Engine::SceneNode> node = this->AddRectNode(this->canvasNode_, "Bare");
    Ref<TypeParam> bar = node->template AddComponent<TypeParam>();
    std::vector<float> fills;
    bar->SetUpdateCallback([&fills](float fill) { fills.push_back(fill); });
    bar->SetSpeed(0.75f);
    // The second step would reach 1.5 and is held at the target of 1. The third frame adds no
    // entry, as the run is over.
    bar->SetProgressBar(1.0f, 0, false, false);
    // Used only to step frames; the records it returns come from the fixture's own bar and are
    // ignored.
    this->Run(3);
    EXPECT_EQ(fills, (std::vector<float>{0.75f, 1.0f}));
}

TYPED_TEST(ProgressAnimationTest, ARunningFrameAllocatesNothing)
{
    // The large lap count keeps the bar from reaching its target and going idle while allocations
    // are counted.
    this->bar_->SetProgressBar(1.0f, 1000, false, false);
    // An empty label is left unchanged by a lap, so no new level text is built during the count.
    this->level_->text("");  // laps count nothing
    this->Run(3);
    Testing::AllocationCountScope counting;
    this->player_.StepFrames(200);
    EXPECT_EQ(counting.Count(), 0);
}

}  // namespace
