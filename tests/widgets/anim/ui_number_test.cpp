/*
 * Checks number labels that roll from a base value to a target over a run time, for 64-bit
 * integers and for floats. A test builds a component with AddNumber, sets the base and the target,
 * then steps frames of known length through Shown and compares the label's text after each. The
 * cases cover truncation, delays, pauses, odd run times, the ends of the integer range, custom
 * formatters and allocation. Components disable themselves once idle, which the tests use to tell
 * that a roll is over.
 */
#include "widgets/anim/ui_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/platform/ui/ui_test_scene.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

using Engine::Ref;
using Engine::UI::SdfText;

class UINumberTest : public Engine::UI::Testing::UITest {
protected:
    // A number component of type T on a node with a label (or without).
    template <class T>
    Ref<T> AddNumber(bool withLabel = true)
    {
        // The label goes on the same node ahead of the number. label_ is replaced by each labelled
        // call and left alone by an unlabelled one, so it belongs to the latest labelled number.
        Ref<Engine::SceneNode> node = AddRectNode(canvasNode_, "Number");
        if (withLabel) label_ = node->AddComponent<SdfText>();
        return node->AddComponent<T>();
    }

    // The label's text after each of `frames` frames of `seconds`.
    std::vector<std::string> Shown(int frames, float seconds)
    {
        // Needs a label from AddNumber, as label_ is read without a check.
        std::vector<std::string> shown;
        for (int i = 0; i < frames; ++i) {
            player_.StepFrame(seconds);
            shown.push_back(label_->text());
        }
        return shown;
    }

    Ref<SdfText> label_;
};

using Texts = std::vector<std::string>;

TEST_F(UINumberTest, RollsFrameByFrameToTheTargetAndStops)
{
    struct Case {
        int64_t from;
        int64_t to;
        float runTime;
        Texts shown;
    };
    // Each frame covers a quarter of the run. From 0 to 7 the exact values are 1.75, 3.5, 5.25 and
    // 7, shown as 1, 3, 5 and 7; the negative roll mirrors them. The fifth entry shows that the
    // value stays put after the end.
    const Case cases[] = {
        {0, 100, 1.0f, {"25", "50", "75", "100", "100"}},
        {100, 0, 1.0f, {"75", "50", "25", "0", "0"}},
        {0, 7, 1.0f, {"1", "3", "5", "7", "7"}},      // truncated toward zero
        {0, -7, 1.0f, {"-1", "-3", "-5", "-7", "-7"}},
        {5, 5, 1.0f, {"5", "5", "5", "5", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Ref<UINumber> number = AddNumber<UINumber>();
        number->SetBaseNumber(c.from, true);
        number->SetNumberAndRuntime(c.to, c.runTime);
        EXPECT_EQ(Shown(5, 0.25f), c.shown);
        EXPECT_FALSE(number->Enabled());
        Engine::DestroyImmediate(number->Node());
    }
}

TEST_F(UINumberTest, ARunTimeThatIsZeroNegativeOrNotFiniteFinishesInTheFirstFrame)
{
    // None of these gives a usable fraction of the run, so the label goes straight to 40 in the
    // first frame, without showing a value in between.
    for (float runTime : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(runTime);
        Ref<UINumber> number = AddNumber<UINumber>();
        number->SetBaseNumber(3, true);
        number->SetNumberAndRuntime(40, runTime);
        EXPECT_EQ(Shown(1, 0.25f), Texts{"40"});
        EXPECT_FALSE(number->Enabled());
        Engine::DestroyImmediate(number->Node());
    }
}

TEST_F(UINumberTest, ADelayHoldsBackOnlyTheNextRoll)
{
    Ref<UINumber> number = AddNumber<UINumber>();
    number->SetBaseNumber(0, true);
    // The frame that ends the wait also counts in full towards the roll: 0.25 s of the 0.5 s run
    // gives 50 in the second frame, not 0.
    number->SetNumberDelay(0.5f);
    number->SetNumberAndRuntime(100, 0.5f);
    // 0.25 s waited, then the wait is over in the frame that reaches 0.5 s.
    EXPECT_EQ(Shown(3, 0.25f), (Texts{"0", "50", "100"}));
    // No delay is set this time. The first frame already shows 50, so the earlier delay was used
    // up by the roll it held back.
    number->SetNumberAndRuntime(0, 0.5f);
    EXPECT_EQ(Shown(2, 0.25f), (Texts{"50", "0"}));
    // As long as one frame, so the first frame both ends the wait and rolls to 50.
    number->SetNumberDelay(0.25f);
    number->SetNumberAndRuntime(100, 0.5f);
    EXPECT_EQ(Shown(3, 0.25f), (Texts{"50", "100", "100"}));
}

TEST_F(UINumberTest, PausingFreezesTheValueAndTheElapsedTime)
{
    Ref<UINumber> number = AddNumber<UINumber>();
    number->SetBaseNumber(0, true);
    number->SetNumberAndRuntime(100, 1.0f);
    EXPECT_EQ(Shown(1, 0.25f), Texts{"25"});
    number->SetStopState(true);
    EXPECT_EQ(Shown(3, 0.25f), (Texts{"25", "25", "25"}));
    // A paused roll stays enabled, unlike a finished or idle one; that is how it can go on later.
    EXPECT_TRUE(number->Enabled());
    number->SetStopState(false);
    // Continues at 50, so the three paused frames (0.75 s) added nothing to the elapsed time.
    EXPECT_EQ(Shown(3, 0.25f), (Texts{"50", "75", "100"}));
}

TEST_F(UINumberTest, TheInt64ExtremesRollTheRightWayWithinTheirRange)
{
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    Ref<UINumber> number = AddNumber<UINumber>();
    number->SetBaseNumber(kMin, true);
    // The difference does not fit in an int64_t, so subtracting the two in that type would
    // overflow.
    number->SetNumberAndRuntime(kMax, 1.0f);
    // The difference 2^64 - 1 is 2^64 as a float: quarters of it are exact.
    EXPECT_EQ(Shown(4, 0.25f), (Texts{"-4611686018427387904", "0", "4611686018427387904", "9223372036854775807"}));
    // Going down, each step is again 2^62: 2^63 - 1 - 2^62 = 4611686018427387903. Four steps would
    // land at -2^63 - 1, one below the range, so the last frame has to stop at the target.
    number->SetNumberAndRuntime(kMin, 1.0f);
    EXPECT_EQ(Shown(4, 0.25f), (Texts{"4611686018427387903", "-1", "-4611686018427387905", "-9223372036854775808"}));
}

TEST_F(UINumberTest, AnInfiniteRollProductSaturatesAtTheTarget)
{
    Ref<UINumber> number = AddNumber<UINumber>();
    number->SetBaseNumber(0, true);
    // 0.5 x 2^63 / 1e-38 overflows the float.
    number->SetNumberAndRuntime(std::numeric_limits<int64_t>::max(), 1e-38f);
    // The run time is tiny but positive and finite, so this differs from the run times that are
    // zero or not finite: the product becomes infinite and must be held at the target before it is
    // turned into an integer.
    EXPECT_EQ(Shown(1, 0.5f), Texts{"9223372036854775807"});
}

TEST_F(UINumberTest, TheFormatterReceivesTheValueAsABigInteger)
{
    Ref<UINumber> number = AddNumber<UINumber>();
    // The product with 1000 exceeds the int64_t range for the largest value, so this formatter
    // works only because it is given a big integer.
    number->SetFormatFunc([](const boost::multiprecision::cpp_int& value) { return boost::multiprecision::cpp_int(value * 1000).str() + " pts"; });
    number->SetBaseNumber(std::numeric_limits<int64_t>::max(), true);
    // Read without stepping a frame: SetBaseNumber with true writes the label within the call.
    EXPECT_EQ(label_->text(), "9223372036854775807000 pts");
    // A null formatter brings back the plain digits.
    number->SetFormatFunc(nullptr);
    number->SetBaseNumber(-12, true);
    EXPECT_EQ(label_->text(), "-12");
}

TEST_F(UINumberTest, WithoutALabelTheRollRunsSilently)
{
    Ref<UINumber> number = AddNumber<UINumber>(false);
    number->SetNumberAndRuntime(10, 0.5f);
    player_.StepFrames(3);
    // As long as the whole run, so the roll is over after this frame whatever the three default
    // frames before it added.
    player_.StepFrame(0.5f);
    EXPECT_FALSE(number->Enabled());
}

TEST_F(UINumberTest, AnIdleComponentDisablesItselfAndEveryRollEnablesIt)
{
    Ref<UINumber> number = AddNumber<UINumber>();
    EXPECT_TRUE(number->Enabled());
    // With no roll under way, one frame is enough for the component to switch itself off.
    player_.StepFrame(0.25f);
    EXPECT_FALSE(number->Enabled());
    number->SetNumberAndRuntime(8, 0.5f);
    EXPECT_TRUE(number->Enabled());
    EXPECT_EQ(Shown(2, 0.25f), (Texts{"4", "8"}));
}

TEST_F(UINumberTest, FloatNumbersShowTwoDecimalsRoundedHalfToEven)
{
    struct Case {
        float value;
        const char* shown;
    };
    // 0.125 and 0.375 are exact ties and go to the even digit: 0.12 and 0.38. 2.675f is stored
    // slightly below 2.675, so it is no tie and gives 2.67; 1.005f likewise falls to 1.00.
    // Trailing zeros are dropped, which leaves "1".
    const Case cases[] = {
        {2.5f, "2.5"}, {3.0f, "3"}, {0.125f, "0.12"}, {0.375f, "0.38"}, {1.005f, "1"},
        {2.675f, "2.67"}, {-0.5f, "-0.5"}, {1234567.0f, "1234567"}, {std::nanf(""), "NaN"},
    };
    Ref<UIFloatNumber> number = AddNumber<UIFloatNumber>();
    for (const Case& c : cases) {
        number->SetBaseNumber(c.value, true);
        EXPECT_EQ(label_->text(), c.shown) << c.value;
    }
    number->SetFormatFunc([](float value) { return std::to_string(static_cast<int>(value * 10)); });
    number->SetBaseNumber(2.5f, false);
    number->DisplayNumber();
    EXPECT_EQ(label_->text(), "25");
}

TEST_F(UINumberTest, FloatNumbersRollLinearly)
{
    Ref<UIFloatNumber> number = AddNumber<UIFloatNumber>();
    number->SetBaseNumber(1.0f, true);
    number->SetNumberAndRuntime(2.0f, 1.0f);
    EXPECT_EQ(Shown(4, 0.25f), (Texts{"1.25", "1.5", "1.75", "2"}));
    EXPECT_FALSE(number->Enabled());
}

TEST_F(UINumberTest, ARollingFrameAllocatesNothing)
{
    // Long texts (beyond any small-string buffer) of one length throughout.
    Ref<UINumber> number = AddNumber<UINumber>();
    // Both ends have 18 digits, so the text never changes length, and the long run time keeps the
    // roll far from its end while frames are counted.
    number->SetBaseNumber(100000000000000000, true);
    number->SetNumberAndRuntime(900000000000000000, 1000.0f);
    // Frames before the count starts, so that one-time allocations of the first frames are not
    // included.
    player_.StepFrames(3);
    Testing::AllocationCountScope counting;
    player_.StepFrames(100);
    EXPECT_EQ(counting.Count(), 0);
}

}  // namespace
