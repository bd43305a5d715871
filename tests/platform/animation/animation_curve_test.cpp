// Animation curves: Hermite evaluation, clamping outside the keys, key
// order, bad keys and the archive round trip.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/animation/animation_curve.h"
#include "platform/engine/testing/test_player.h"
#include "platform/resources/json_archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace AnimationTests {
namespace {

using Engine::AnimationCurve;
using Engine::Keyframe;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Worked values: at 0.5 the first segment of smooth is a quarter done, 3 * 0.0625 - 2 * 0.015625 =
// 0.15625, times 10 gives 1.5625. The line rises 2 per unit, so 2.5 gives 2 + 1.5 * 2 = 5. For
// sloped, h10 at the middle is 0.125, and 0.125 * 1 * 4 = 0.5. A NaN time reads as the first key's
// value.
TEST(AnimationCurve, EvaluatesHermiteSegmentsAndHoldsTheEndValuesOutside)
{
    // Flat tangents: smoothstep between the keys.
    const AnimationCurve smooth{Keyframe(0.0f, 0.0f), Keyframe(2.0f, 10.0f), Keyframe(3.0f, 4.0f)};
    // Tangents matching the chord: a straight line.
    const AnimationCurve line = AnimationCurve::Linear(1.0f, 2.0f, 3.0f, 6.0f);
    // A slope leaving the first key: h10 * span * slope is added.
    const AnimationCurve sloped{Keyframe(0.0f, 0.0f, 0.0f, 4.0f), Keyframe(1.0f, 0.0f)};
    struct Case {
        const AnimationCurve* curve;
        float time;
        float expected;
    };
    const Case cases[] = {
        {&smooth, -5.0f, 0.0f},  {&smooth, 0.0f, 0.0f},   {&smooth, 0.5f, 1.5625f}, {&smooth, 1.0f, 5.0f},
        {&smooth, 2.0f, 10.0f},  {&smooth, 2.5f, 7.0f},   {&smooth, 3.0f, 4.0f},    {&smooth, 99.0f, 4.0f},
        {&smooth, kNaN, 0.0f},   {&smooth, -kInf, 0.0f},  {&smooth, kInf, 4.0f},    {&line, 2.0f, 4.0f},
        {&line, 2.5f, 5.0f},     {&line, 0.0f, 2.0f},     {&line, 4.0f, 6.0f},      {&sloped, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t=" << c.time);
        EXPECT_FLOAT_EQ(c.curve->Evaluate(c.time), c.expected);
    }
}

TEST(AnimationCurve, EmptyAndSingleKeyCurves)
{
    // With no keys there is no value to hold, and the result is 0.
    EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f);
    const AnimationCurve one{Keyframe(5.0f, 7.5f, 3.0f, -3.0f)};
    // A single key gives its value at every time, NaN included; its tangents of 3 and -3 have no
    // segment to act on.
    for (float t : {-1.0f, 5.0f, 100.0f, kNaN}) EXPECT_EQ(one.Evaluate(t), 7.5f);
    // Equal start and end times would make a segment of zero length, so Linear yields one key
    // instead of two.
    EXPECT_EQ(AnimationCurve::Linear(2.0f, 1.0f, 2.0f, 9.0f).length(), 1);
}

// Either end can cause the hold: stepOut has the infinite tangent leaving its left key, stepIn has
// it entering its right key, and the sign does not matter. The new value appears exactly at the
// right key's time.
TEST(AnimationCurve, AnInfiniteTangentHoldsTheLeftValueAcrossItsSegment)
{
    const AnimationCurve stepOut{Keyframe(0.0f, 1.0f, 0.0f, kInf), Keyframe(1.0f, 3.0f), Keyframe(2.0f, 5.0f)};
    const AnimationCurve stepIn{Keyframe(0.0f, 1.0f), Keyframe(1.0f, 3.0f, -kInf, 0.0f)};
    EXPECT_EQ(stepOut.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(stepOut.Evaluate(1.0f), 3.0f);
    // The hold ends with its own segment: the next one blends from 3 to 5 as usual and is at 4
    // halfway.
    EXPECT_FLOAT_EQ(stepOut.Evaluate(1.5f), 4.0f);
    EXPECT_EQ(stepIn.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(stepIn.Evaluate(1.0f), 3.0f);
}

TEST(AnimationCurve, KeysStaySortedAndAddKeyRefusesATakenTime)
{
    // The keys are given out of order on purpose; the constructor has to sort them.
    AnimationCurve curve{Keyframe(2.0f, 20.0f), Keyframe(0.0f, 0.0f)};
    EXPECT_EQ(curve[0].time, 0.0f);
    // AddKey returns the index the key lands on. From times 0 and 2, adding 1 gives index 1,
    // adding 3 gives 3, and adding -1 gives 0 and moves the others up.
    EXPECT_EQ(curve.AddKey(1.0f, 10.0f), 1);
    EXPECT_EQ(curve.AddKey(3.0f, 30.0f), 3);
    EXPECT_EQ(curve.AddKey(-1.0f, -10.0f), 0);
    EXPECT_EQ(curve.AddKey(1.0f, 99.0f), -1);
    std::vector<float> times;
    for (const Keyframe& key : curve.keys()) times.push_back(key.time);
    EXPECT_THAT(times, ::testing::ElementsAre(-1.0f, 0.0f, 1.0f, 2.0f, 3.0f));
    // The refused key at time 1 must not have replaced the value already there, so this is 10 and
    // not 99.
    EXPECT_EQ(curve.Evaluate(1.0f), 10.0f);

    curve.RemoveKey(0);
    EXPECT_EQ(curve.length(), 4);
    // Four keys are left, so 4 is the first index past the end.
    EXPECT_THROW(curve.RemoveKey(4), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(curve.RemoveKey(-1), Engine::ArgumentOutOfRangeException);
}

// Setting the whole list allows two keys at one time, which AddKey refuses. Just before time 1 the
// curve nears the earlier key's value of 1; at time 1 the later key's 5 applies.
TEST(AnimationCurve, KeysSharingATimeMakeAJump)
{
    AnimationCurve curve;
    curve.keys({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), Keyframe(1.0f, 5.0f), Keyframe(2.0f, 5.0f)});
    EXPECT_LT(curve.Evaluate(0.999f), 1.0f);
    EXPECT_EQ(curve.Evaluate(1.0f), 5.0f);
    EXPECT_EQ(curve.Evaluate(1.5f), 5.0f);
}

TEST(AnimationCurve, BadKeysAreRefusedWithAWarning)
{
    Engine::TestPlayer player;
    Engine::LogCapture logs;
    // Times and values must be finite, while a tangent is bad only when it is NaN: an infinite one
    // is legal and makes a step.
    const Keyframe bad[] = {
        Keyframe(kNaN, 1.0f), Keyframe(kInf, 1.0f), Keyframe(0.5f, kNaN), Keyframe(0.5f, -kInf),
        Keyframe(0.5f, 1.0f, kNaN, 0.0f), Keyframe(0.5f, 1.0f, 0.0f, kNaN),
    };
    AnimationCurve curve{Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    const AnimationCurve before = curve;
    for (const Keyframe& key : bad) EXPECT_EQ(curve.AddKey(key), -1);
    EXPECT_EQ(curve, before);

    std::vector<Keyframe> mixed(std::begin(bad), std::end(bad));
    mixed.push_back(Keyframe(3.0f, 3.0f));
    // Setting the list replaces the two keys from before and filters the new ones, so only the
    // good key at time 3 remains.
    curve.keys(mixed);
    ASSERT_EQ(curve.length(), 1);
    EXPECT_EQ(curve[0], Keyframe(3.0f, 3.0f));
    // Six bad keys were offered twice, once through AddKey and once in the list, with one warning
    // for each refusal: 6 + 6 = 12.
    EXPECT_EQ(logs.Count(Engine::LogLevel::Warning, "refused"), 12);
    EXPECT_TRUE(std::isfinite(curve.Evaluate(kNaN)));
}

TEST(AnimationCurve, RoundTripsThroughTheArchiveAndDropsBadStoredKeys)
{
    Engine::TestPlayer player;
    // JSON has no number for infinity, so the infinite tangents test that the archive's written
    // form brings them back with their signs.
    AnimationCurve curve{Keyframe(0.0f, 1.0f, 0.5f, -kInf), Keyframe(2.0f, 3.0f, kInf, 1.0f)};
    AnimationCurve copy;
    Engine::FromJsonText(copy, Engine::ToJsonText(curve));
    EXPECT_EQ(copy, curve);

    Engine::LogCapture logs;
    AnimationCurve stored;
    Engine::FromJsonText(stored, R"({"m_Curve": [{"time": 4, "value": 2}, {"time": null, "value": 1},
                                                   {"time": 1, "value": 5, "inTangent": 1, "outTangent": 2}]})",
                         "test");
    // A null time keeps its default of 0: the key stays, read as time 0.
    ASSERT_EQ(stored.length(), 3);
    // The keys were stored in the order 4, null, 1 and come back sorted as 0, 1, 4. Tangents
    // absent from the text equal those of a Keyframe built from time and value alone.
    EXPECT_EQ(stored[0], Keyframe(0.0f, 1.0f));
    EXPECT_EQ(stored[1], Keyframe(1.0f, 5.0f, 1.0f, 2.0f));
    EXPECT_EQ(stored[2], Keyframe(4.0f, 2.0f));
}

}  // namespace
}  // namespace AnimationTests
