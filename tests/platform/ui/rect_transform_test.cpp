/*
 * Checks how a RectTransform turns anchors, size delta, pivot and anchored position into a rect
 * and a local position, and when it reports a dimension change. Each test starts from a fresh
 * parent whose rect is (-100, -50, 200, 100) and hangs children under it, so expected numbers can
 * be worked out by hand from those four edges. Tests that count callbacks add a CallbackRecorder
 * and read rect() around the change, because a changed layout may be taken up at the next read.
 * The last test covers the tracker that marks properties as driven by another object.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/engine/transform.h"
#include "platform/ui/driven_rect_transform_tracker.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::CallbackRecorder;

class RectTransformTest : public ::testing::Test {
protected:
    // The parent has no parent rect of its own, so its size delta is its whole size; with the
    // pivot in the middle the rect starts at minus half of it, (-100, -50).
    RectTransformTest()
    {
        parentNode_ = SceneNode::Create("Parent", TypeOf<RectTransform>());
        parent_ = Rect(parentNode_);
        parent_->sizeDelta({200, 100});  // rect (-100, -50, 200, 100)
    }

    // Inside this class the name Rect means this function, which is why the rectangle type is
    // written Engine::Rect below.
    static Ref<RectTransform> Rect(const Ref<SceneNode>& node) { return RefCast<RectTransform>(node->GetTransform()); }

    Ref<RectTransform> AddChild(const Ref<SceneNode>& parent, const char* name = "Child")
    {
        return Rect(SceneNode::CreateChild(parent, name, TypeOf<RectTransform>()));
    }

    static void ExpectRect(const Engine::Rect& actual, const Engine::Rect& expected)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x);
        EXPECT_FLOAT_EQ(actual.y, expected.y);
        EXPECT_FLOAT_EQ(actual.width, expected.width);
        EXPECT_FLOAT_EQ(actual.height, expected.height);
    }

    // Declared first, so it exists before the constructor creates nodes and is destroyed after the
    // references below are released.
    TestPlayer player_;
    Ref<SceneNode> parentNode_;
    Ref<RectTransform> parent_;
};

// The size is the parent's size times the anchor span plus the size delta, and the rect starts at
// minus pivot times size. The local position is the point the pivot picks between the anchors,
// plus the anchored position. For "inset": 200 - 20 = 180 by 100 - 10 = 90, pivot (0, 0),
// reference point (-100, -50), so the position is (-95, -45). For "odd pivot": the rect starts at
// (-0.25 x 40, -0.75 x 40) = (-10, -30), and (100, -50) + (-20, 20) = (80, -30).
TEST_F(RectTransformTest, RectAndLocalPositionFollowAnchorsSizeDeltaAndPivot)
{
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, sizeDelta, pivot, anchoredPosition;
        Engine::Rect rect;
        Vector2 localPosition;
    };
    // The parent's rect is (-100, -50, 200, 100).
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {0.5f, 0.5f}, {0, 0}, {-20, -10, 40, 20}, {0, 0}},
        {"stretched", {0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {-100, -50, 200, 100}, {0, 0}},
        {"inset", {0, 0}, {1, 1}, {-20, -10}, {0, 0}, {5, 5}, {0, 0, 180, 90}, {-95, -45}},
        {"top left", {0, 1}, {0, 1}, {30, 10}, {0, 1}, {10, -10}, {0, -10, 30, 10}, {-90, 40}},
        {"stretched in x", {0, 0.5f}, {1, 0.5f}, {-40, 30}, {1, 0.5f}, {0, 0}, {-160, -15, 160, 30}, {100, 0}},
        {"odd pivot", {1, 0}, {1, 0}, {40, 40}, {0.25f, 0.75f}, {-20, 20}, {-10, -30, 40, 40}, {80, -30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier children stay under the parent; siblings have no influence on each other's rect.
        Ref<RectTransform> child = AddChild(parentNode_);
        child->anchorMin(c.anchorMin);
        child->anchorMax(c.anchorMax);
        child->sizeDelta(c.sizeDelta);
        child->pivot(c.pivot);
        child->anchoredPosition(c.anchoredPosition);
        ExpectRect(child->rect(), c.rect);
        EXPECT_FLOAT_EQ(child->LocalPosition().x, c.localPosition.x);
        EXPECT_FLOAT_EQ(child->LocalPosition().y, c.localPosition.y);
        EXPECT_TRUE(child->anchoredPosition().Equals(c.anchoredPosition));
    }
}

TEST_F(RectTransformTest, TheAnchoredPositionStaysWhenTheParentResizesOrTheAnchorsMove)
{
    Ref<RectTransform> child = AddChild(parentNode_);
    child->anchorMin({0, 1});
    child->anchorMax({0, 1});
    child->anchoredPosition({10, -10});
    parent_->sizeDelta({300, 200});  // rect (-150, -100, 300, 200)
    // The top left anchor is now at (-150, 100), and adding (10, -10) gives (-140, 90).
    EXPECT_TRUE(child->LocalPosition().Equals({-140, 90, 0}));
    EXPECT_TRUE(child->anchoredPosition().Equals({10, -10}));

    // Between these two calls the minimum is (1, 0) while the maximum is still (0, 1); the result
    // must depend on the final pair alone: (150, -100) + (10, -10) = (160, -110).
    child->anchorMin({1, 0});
    child->anchorMax({1, 0});
    EXPECT_TRUE(child->LocalPosition().Equals({160, -110, 0}));
    child->pivot({0, 0});  // the anchors coincide: the reference point stays
    EXPECT_TRUE(child->LocalPosition().Equals({160, -110, 0}));

    // Setting the local position directly moves the anchored position.
    child->LocalPosition({0, 0, 7});
    // The anchored position is the local position minus the reference point: (0, 0) - (150, -100)
    // = (-150, 100). The z value takes no part in this and is kept as given.
    EXPECT_TRUE(child->anchoredPosition().Equals({-150, 100}));
    EXPECT_EQ(child->LocalPosition().z, 7.0f);
}

TEST_F(RectTransformTest, SettingBothAnchorsAtOnceMatchesTheTwoSettersWithOneCallback)
{
    Ref<RectTransform> single = AddChild(parentNode_, "Single");
    Ref<RectTransform> both = AddChild(parentNode_, "Both");
    // Both start from the same settled state; reading the rect before the recorder is added keeps
    // the first calculation out of the count.
    for (const Ref<RectTransform>& rect : {single, both}) {
        rect->anchoredPosition({10, -10});
        (void)rect->rect();
    }
    CallbackRecorder& onBoth = *both->Node()->AddComponent<CallbackRecorder>();
    single->anchorMin({0.25f, 0});
    single->anchorMax({1, 0.75f});
    both->SetAnchors({0.25f, 0}, {1, 0.75f});
    EXPECT_TRUE(both->anchorMin().Equals(single->anchorMin()));
    EXPECT_TRUE(both->anchorMax().Equals(single->anchorMax()));
    EXPECT_TRUE(both->LocalPosition().Equals(single->LocalPosition()));
    ExpectRect(both->rect(), single->rect());
    EXPECT_EQ(onBoth.rectChanges, 1);
    // The same anchors again are no change, so the count must stay at 1.
    both->SetAnchors({0.25f, 0}, {1, 0.75f});
    EXPECT_EQ(onBoth.rectChanges, 1);
}

// offsetMin is the anchored position minus pivot times size delta, and offsetMax is offsetMin plus
// the size delta: (5, 5) and (5 - 20, 5 - 10) = (-15, -5).
TEST_F(RectTransformTest, OffsetsMoveOneCornerAndKeepTheOther)
{
    Ref<RectTransform> child = AddChild(parentNode_);
    child->anchorMin({0, 0});
    child->anchorMax({1, 1});
    child->pivot({0, 0});
    child->sizeDelta({-20, -10});
    child->anchoredPosition({5, 5});
    EXPECT_TRUE(child->offsetMin().Equals({5, 5}));
    EXPECT_TRUE(child->offsetMax().Equals({-15, -5}));

    child->offsetMin({0, 0});
    EXPECT_TRUE(child->offsetMax().Equals({-15, -5}));
    // With offsetMin at 0 the size delta becomes (-15, -5), so the rect is 200 - 15 = 185 by 100 -
    // 5 = 95.
    ExpectRect(child->rect(), {0, 0, 185, 95});
    child->offsetMax({0, 0});
    EXPECT_TRUE(child->offsetMin().Equals({0, 0}));
    ExpectRect(child->rect(), {0, 0, 200, 100});
}

TEST_F(RectTransformTest, SetSizeWithCurrentAnchorsSolvesForTheSizeDelta)
{
    Ref<RectTransform> child = AddChild(parentNode_);
    child->anchorMin({0, 0.5f});
    child->anchorMax({1, 0.5f});
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 30);
    // The size delta is the wanted size minus the span between the anchors: 150 - 200 = -50
    // across, and 30 - 0 = 30 upwards, where the anchors coincide.
    EXPECT_TRUE(child->sizeDelta().Equals({-50, 30}));
    EXPECT_FLOAT_EQ(child->rect().width, 150);
    EXPECT_FLOAT_EQ(child->rect().height, 30);
}

TEST_F(RectTransformTest, WorldCornersRunClockwiseFromBottomLeftThroughThePlacement)
{
    parent_->LocalPosition({10, 20, 0});
    Ref<RectTransform> child = AddChild(parentNode_);
    child->sizeDelta({40, 20});
    child->LocalScale({2, 2, 1});
    const std::array<Vector3, 4> corners = child->GetWorldCorners();
    // The 40 x 20 rect doubled reaches 40 and 20 units from its centre at (10, 20), so x runs from
    // -30 to 50 and y from 0 to 40. Index 2 is the top right corner; the local corners leave out
    // the scale, hence (20, 10).
    EXPECT_TRUE(corners[0].Equals({-30, 0, 0}));
    EXPECT_TRUE(corners[1].Equals({-30, 40, 0}));
    EXPECT_TRUE(corners[2].Equals({50, 40, 0}));
    EXPECT_TRUE(corners[3].Equals({50, 0, 0}));
    EXPECT_TRUE(child->GetLocalCorners()[2].Equals({20, 10, 0}));
}

TEST_F(RectTransformTest, DimensionChangesReachTheNodeAndTheDescendantsWhoseRectChanged)
{
    CallbackRecorder& onParent = *parentNode_->AddComponent<CallbackRecorder>();
    Ref<RectTransform> stretched = AddChild(parentNode_, "Stretched");
    stretched->anchorMin({0, 0});
    stretched->anchorMax({1, 1});
    Ref<RectTransform> fixed = AddChild(parentNode_, "Fixed");
    CallbackRecorder& onStretched = *stretched->Node()->AddComponent<CallbackRecorder>();
    CallbackRecorder& onFixed = *fixed->Node()->AddComponent<CallbackRecorder>();
    (void)stretched->rect();
    (void)fixed->rect();
    // The anchors were changed before the recorder was added, so the reads above may already have
    // raised a callback; the test compares with this count instead of assuming zero.
    const int stretchedBefore = onStretched.rectChanges;

    // The stretched child grows with its parent from 200 to 300 wide, while the fixed one takes
    // its size from its size delta and must hear nothing.
    parent_->sizeDelta({300, 100});
    EXPECT_EQ(onParent.rectChanges, 1);
    EXPECT_EQ(onStretched.rectChanges, stretchedBefore + 1);
    EXPECT_EQ(onFixed.rectChanges, 0);
    parent_->sizeDelta({300, 100});  // no change, no callback
    parent_->anchoredPosition({5, 5});  // a move is no dimension change
    EXPECT_EQ(onParent.rectChanges, 1);

    // Disabled components hear nothing.
    onParent.Enabled(false);
    parent_->sizeDelta({10, 10});
    EXPECT_EQ(onParent.rectChanges, 1);
}

TEST_F(RectTransformTest, AReparentTakesUpTheNewParentRectAtTheNextRead)
{
    Ref<SceneNode> otherNode = SceneNode::Create("Other", TypeOf<RectTransform>());
    Rect(otherNode)->sizeDelta({400, 300});
    Ref<RectTransform> child = AddChild(parentNode_);
    child->anchorMin({0, 0});
    child->anchorMax({1, 1});
    child->sizeDelta({0, 0});
    Ref<RectTransform> grandchild = AddChild(child->Node(), "Grandchild");
    grandchild->anchorMin({0, 0});
    grandchild->anchorMax({0, 0});
    grandchild->anchoredPosition({10, 10});
    CallbackRecorder& onChild = *child->Node()->AddComponent<CallbackRecorder>();
    // This read settles the child at its old width, so the one callback expected below is the
    // change from 200 to 400.
    EXPECT_FLOAT_EQ(child->rect().width, 200);

    // Passing false keeps the local layout values instead of the world placement, so the stretched
    // child fills the new parent.
    child->SetParent(otherNode->GetTransform(), false);
    EXPECT_FLOAT_EQ(child->rect().width, 400);
    EXPECT_EQ(onChild.rectChanges, 1);
    // The grandchild keeps its anchored position against the grown rect.
    EXPECT_TRUE(grandchild->anchoredPosition().Equals({10, 10}));
    // The child's rect now starts at (-200, -150), and adding (10, 10) gives (-190, -140).
    EXPECT_TRUE(grandchild->LocalPosition().Equals({-190, -140, 0}));
}

// NaN is unequal to itself, so an ordinary comparison of the old and new rect would report a
// change after each assignment; the count proves that an unchanged NaN is recognised.
TEST_F(RectTransformTest, NaNSizesAreStoredAndReportedOnce)
{
    Ref<RectTransform> child = AddChild(parentNode_);
    CallbackRecorder& recorder = *child->Node()->AddComponent<CallbackRecorder>();
    (void)child->rect();
    child->sizeDelta({std::nanf(""), 10});
    EXPECT_TRUE(std::isnan(child->rect().width));
    EXPECT_EQ(recorder.rectChanges, 1);
    child->sizeDelta({std::nanf(""), 10});  // NaN always stores, but the rect is the same NaN
    (void)child->rect();
    EXPECT_EQ(recorder.rectChanges, 1);
}

TEST_F(RectTransformTest, TheTrackerMarksAndReleasesDrivenProperties)
{
    Ref<RectTransform> first = AddChild(parentNode_, "First");
    Ref<RectTransform> second = AddChild(parentNode_, "Second");
    DrivenRectTransformTracker tracker;
    tracker.Add(parentNode_, first, DrivenTransformProperties::SizeDeltaX);
    // A second Add for the same rect joins its flags to those already set instead of replacing
    // them.
    tracker.Add(parentNode_, first, DrivenTransformProperties::Pivot);
    tracker.Add(parentNode_, second, DrivenTransformProperties::All);
    // A null rect is accepted and leaves nothing to release.
    tracker.Add(parentNode_, Ref<RectTransform>(), DrivenTransformProperties::All);
    EXPECT_EQ(first->drivenProperties(), DrivenTransformProperties::SizeDeltaX | DrivenTransformProperties::Pivot);
    EXPECT_EQ(first->drivenByObject(), parentNode_);
    // Destroyed while still tracked: Clear must cope with the dead entry and still release the
    // first rect.
    DestroyImmediate(second->Node());
    tracker.Clear();
    EXPECT_EQ(first->drivenProperties(), DrivenTransformProperties::None);
    EXPECT_FALSE(first->drivenByObject());
}

}  // namespace
}  // namespace Engine::UI
