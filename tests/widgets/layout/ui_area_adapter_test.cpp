// Common::UIAreaAdapter against scripted screens, safe areas and canvas
// scales: the safe-area shift, nested adapters (adapting, ignoring, filling
// the gap), restoring the designed anchors, and bad input.

#include "widgets/layout/ui_area_adapter.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/engine/screen.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace {

using namespace Engine;
using namespace Engine::UI;
using Common::UIAreaAdapter;
using Engine::UI::Testing::UITest;

class UIAreaAdapterTest : public UITest {
protected:
    // A screen of that size with that safe area; the canvas follows in the
    // next frame.
    void SetScreen(int32_t width, int32_t height, Rect safeArea, float scale = 1.0f)
    {
        Screen::Width(width);
        Screen::Height(height);
        Screen::SafeArea(safeArea);
        canvas_->scaleFactor(scale);
        player_.StepFrame();
    }

    // A rect stretched over its parent (anchors as given), with an adapter.
    Ref<UIAreaAdapter> AddAdapter(const Ref<SceneNode>& parent, const std::string& name, Vector2 anchorMin = {0, 0},
                                  Vector2 anchorMax = {1, 1}, bool enabled = true)
    {
        Ref<SceneNode> node = AddRectNode(parent, name);
        Ref<RectTransform> rect = RectOf(node);
        rect->anchorMin(anchorMin);
        rect->anchorMax(anchorMax);
        rect->sizeDelta({0, 0});
        rect->anchoredPosition({0, 0});
        if (!enabled) node->SetActive(false);
        Ref<UIAreaAdapter> adapter = node->AddComponent<UIAreaAdapter>();
        return adapter;
    }

    static Ref<RectTransform> RectOf(const Ref<UIAreaAdapter>& adapter)
    {
        return RefCast<RectTransform>(adapter->GetTransform());
    }
    using UITest::RectOf;

    // World-space lower-left and upper-right corners (the overlay canvas's
    // world x, y are screen pixels).
    static Rect ScreenRect(const Ref<RectTransform>& rect)
    {
        const auto corners = rect->GetWorldCorners();
        return Rect::MinMaxRect(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
    }

    static void ExpectAnchors(const Ref<RectTransform>& rect, Vector2 min, Vector2 max, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(rect->anchorMin().x, min.x, tolerance);
        EXPECT_NEAR(rect->anchorMin().y, min.y, tolerance);
        EXPECT_NEAR(rect->anchorMax().x, max.x, tolerance);
        EXPECT_NEAR(rect->anchorMax().y, max.y, tolerance);
    }

    static void ExpectScreenRect(const Ref<RectTransform>& rect, Rect expected)
    {
        const Rect actual = ScreenRect(rect);
        EXPECT_NEAR(actual.x, expected.x, 0.01f);
        EXPECT_NEAR(actual.y, expected.y, 0.01f);
        EXPECT_NEAR(actual.width, expected.width, 0.01f);
        EXPECT_NEAR(actual.height, expected.height, 0.01f);
    }
};

TEST_F(UIAreaAdapterTest, ARectDirectlyOnTheCanvasIsShiftedIntoTheSafeArea)
{
    const struct {
        const char* name;
        int32_t width;
        int32_t height;
        Rect safe;
        float scale;
        Vector2 anchorMin;
        Vector2 anchorMax;
        Vector2 expectedMin;
        Vector2 expectedMax;
    } cases[] = {
        {"portrait, top notch", 1080, 2400, {0, 0, 1080, 2280}, 1, {0, 0}, {1, 1}, {0, 0}, {1, 0.95f}},
        {"portrait, notch and home bar at 2x", 1080, 2400, {0, 48, 1080, 2232}, 2, {0, 0}, {1, 1},
         {0, 0.02f}, {1, 0.95f}},
        {"landscape, notches both sides", 2400, 1080, {100, 0, 2200, 1080}, 1, {0, 0}, {1, 1},
         {100.0f / 2400, 0}, {2300.0f / 2400, 1}},
        {"landscape, notch on the left", 2400, 1080, {132, 0, 2268, 1080}, 1.5f, {0, 0}, {1, 1},
         {132.0f / 2400, 0}, {1, 1}},
        {"landscape, notch on the right", 2400, 1080, {0, 0, 2268, 1080}, 1, {0, 0}, {1, 1},
         {0, 0}, {2268.0f / 2400, 1}},
        // A bar anchored at the top edge moves down by the top inset only.
        {"portrait, top bar", 1080, 2400, {0, 0, 1080, 2280}, 1, {0, 1}, {1, 1}, {0, 0.95f}, {1, 0.95f}},
        // An anchor u moves by (1 - u) x l + u x r, l = 0.1, r = -0.1.
        {"landscape, centred box", 2400, 1080, {240, 0, 1920, 1080}, 1, {0.5f, 0.5f}, {0.75f, 0.5f},
         {0.5f, 0.5f}, {0.7f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetScreen(c.width, c.height, c.safe, c.scale);
        Ref<UIAreaAdapter> adapter = AddAdapter(canvasNode_, "Adapter", c.anchorMin, c.anchorMax);
        ExpectAnchors(RectOf(adapter), c.expectedMin, c.expectedMax);
        DestroyImmediate(adapter->Node());
    }
}

TEST_F(UIAreaAdapterTest, AStretchedRectCoversExactlyTheSafeAreaOnScreen)
{
    SetScreen(2400, 1080, {100, 30, 2150, 1000}, 2);
    Ref<UIAreaAdapter> adapter = AddAdapter(canvasNode_, "Adapter");
    ExpectScreenRect(RectOf(adapter), {100, 30, 2150, 1000});
}

TEST_F(UIAreaAdapterTest, NestedAdaptersShiftOnceIgnoreAndReapply)
{
    SetScreen(2400, 1080, {100, 0, 2200, 1080});
    Ref<UIAreaAdapter> outer = AddAdapter(canvasNode_, "Outer");
    Ref<UIAreaAdapter> inner = AddAdapter(outer->Node(), "Inner");
    // Below an adapting adapter nothing more is applied.
    ExpectAnchors(RectOf(inner), {0, 0}, {1, 1}, 0);
    ExpectScreenRect(RectOf(inner), {100, 0, 2200, 1080});

    // Ignoring reverts the outer shift (l = 100/2400, r = -100/2400): the
    // rect covers the whole screen again.
    inner->ignoreAdapter(true);
    ExpectAnchors(RectOf(inner), {-100.0f / 2200, 0}, {1 + 100.0f / 2200, 1});
    ExpectScreenRect(RectOf(inner), {0, 0, 2400, 1080});

    // An adapting adapter below the ignoring one re-applies the shift.
    Ref<UIAreaAdapter> content = AddAdapter(inner->Node(), "Content");
    ExpectScreenRect(RectOf(content), {100, 0, 2200, 1080});
    // And one below that applies nothing again.
    Ref<UIAreaAdapter> leaf = AddAdapter(content->Node(), "Leaf");
    ExpectAnchors(RectOf(leaf), {0, 0}, {1, 1}, 0);

    // Taking the ignore back re-adapts the whole chain below.
    inner->ignoreAdapter(false);
    ExpectAnchors(RectOf(inner), {0, 0}, {1, 1}, 0);
    ExpectAnchors(RectOf(content), {0, 0}, {1, 1}, 0);
    ExpectScreenRect(RectOf(content), {100, 0, 2200, 1080});
}

TEST_F(UIAreaAdapterTest, FillingTheGapStretchesAnEdgeBarInsteadOfMovingIt)
{
    SetScreen(1080, 2400, {0, 0, 1080, 2280});
    Ref<UIAreaAdapter> page = AddAdapter(canvasNode_, "Page");
    // A 100 high bar along the page's top edge.
    Ref<UIAreaAdapter> bar = AddAdapter(page->Node(), "Bar", {0, 1}, {1, 1}, false);
    RectOf(bar)->sizeDelta({0, 100});
    RectOf(bar)->pivot({0.5f, 1});
    bar->Node()->SetActive(true);
    bar->fiilGap(true);
    bar->ignoreAdapter(true);
    // k = 2400 / 2280, top change t = -0.05: anchorMax y = 1 + k x 0.05.
    ExpectAnchors(RectOf(bar), {0, 1}, {1, 1 + 0.05f * 2400 / 2280});
    // From 100 below the safe area's top up to the screen's top.
    ExpectScreenRect(RectOf(bar), {0, 2180, 1080, 220});

    bar->fiilGap(false);
    ExpectAnchors(RectOf(bar), {0, 1 + 0.05f * 2400 / 2280}, {1, 1 + 0.05f * 2400 / 2280});
    // Moved up by the gap instead.
    ExpectScreenRect(RectOf(bar), {0, 2300, 1080, 100});
}

TEST_F(UIAreaAdapterTest, DisablingRestoresTheDesignedAnchorsExactly)
{
    SetScreen(2400, 1080, {123, 17, 2111, 1031}, 1.25f);
    Ref<UIAreaAdapter> adapter = AddAdapter(canvasNode_, "Adapter", {0.1f, 0.3f}, {0.7f, 0.9f});
    const Vector2 firstMin = RectOf(adapter)->anchorMin();
    const Vector2 firstMax = RectOf(adapter)->anchorMax();
    EXPECT_FALSE(firstMin.Equals({0.1f, 0.3f}));
    for (int i = 0; i < 3; ++i) {
        adapter->Enabled(false);
        EXPECT_TRUE(RectOf(adapter)->anchorMin().Equals({0.1f, 0.3f}));
        EXPECT_TRUE(RectOf(adapter)->anchorMax().Equals({0.7f, 0.9f}));
        adapter->Enabled(true);
        EXPECT_TRUE(RectOf(adapter)->anchorMin().Equals(firstMin));
        EXPECT_TRUE(RectOf(adapter)->anchorMax().Equals(firstMax));
    }
    // Adapting again never accumulates; a full-screen safe area gives the
    // designed anchors back.
    adapter->Adapt(false);
    adapter->Adapt(false);
    EXPECT_TRUE(RectOf(adapter)->anchorMin().Equals(firstMin));
    Screen::SafeArea({0, 0, 2400, 1080});
    adapter->Adapt(false);
    EXPECT_TRUE(RectOf(adapter)->anchorMin().Equals({0.1f, 0.3f}));
    EXPECT_TRUE(RectOf(adapter)->anchorMax().Equals({0.7f, 0.9f}));
}

TEST_F(UIAreaAdapterTest, EnablingAndDisablingHandsTheShiftBetweenOuterAndInner)
{
    SetScreen(1080, 2400, {0, 0, 1080, 2280});
    Ref<UIAreaAdapter> outer = AddAdapter(canvasNode_, "Outer");
    Ref<UIAreaAdapter> inner = AddAdapter(outer->Node(), "Inner");
    outer->Enabled(false);
    // The inner one now has no adapter above and shifts itself.
    ExpectAnchors(RectOf(outer), {0, 0}, {1, 1}, 0);
    ExpectAnchors(RectOf(inner), {0, 0}, {1, 0.95f});
    outer->Enabled(true);
    ExpectAnchors(RectOf(outer), {0, 0}, {1, 0.95f});
    ExpectAnchors(RectOf(inner), {0, 0}, {1, 1}, 0);
    // Deactivating the whole tree restores both.
    outer->Node()->SetActive(false);
    ExpectAnchors(RectOf(outer), {0, 0}, {1, 1}, 0);
    ExpectAnchors(RectOf(inner), {0, 0}, {1, 1}, 0);
    outer->Node()->SetActive(true);
    ExpectAnchors(RectOf(outer), {0, 0}, {1, 0.95f});
    ExpectAnchors(RectOf(inner), {0, 0}, {1, 1}, 0);
}

TEST_F(UIAreaAdapterTest, PropertiesReadaptOnlyWhenTheyChange)
{
    SetScreen(1080, 2400, {0, 0, 1080, 2280});
    Ref<UIAreaAdapter> adapter = AddAdapter(canvasNode_, "Adapter");
    int calls = 0;
    const UIAreaAdapter::OffsetFunc custom([&calls](const Ref<RectTransform>&) {
        ++calls;
        return Vector4(0.1f, 0, -0.1f, 0);
    });
    adapter->customOffsetFunc(custom);
    EXPECT_EQ(calls, 1);
    ExpectAnchors(RectOf(adapter), {0.1f, 0}, {0.9f, 1});
    adapter->customOffsetFunc(custom);  // the same delegate
    adapter->ignoreAdapter(false);
    adapter->fiilGap(false);
    EXPECT_EQ(calls, 1);
    adapter->fiilGap(true);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(adapter->fiilGap());
    // Clearing the function returns to the safe-area shift.
    adapter->customOffsetFunc(nullptr);
    ExpectAnchors(RectOf(adapter), {0, 0}, {1, 0.95f});
}

TEST_F(UIAreaAdapterTest, OnARootCanvasNodeItChangesNothingAndSaysSo)
{
    SetScreen(1080, 2400, {0, 0, 1080, 2280});
    LogCapture log;
    const Vector2 canvasMax = RectOf(canvasNode_)->anchorMax();
    Ref<UIAreaAdapter> adapter = canvasNode_->AddComponent<UIAreaAdapter>();
    EXPECT_EQ(log.Count(LogLevel::Error, "Don't allow 'UIAreaAdapter' to be added to the Root Canvas SceneNode"), 1);
    adapter->Adapt(false);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(RectOf(canvasNode_)->anchorMax().Equals(canvasMax));
}

TEST_F(UIAreaAdapterTest, BadSizesAndSafeAreasLeaveFiniteAnchors)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Rect safe;
        Vector2 parentSize;  // of the adapter's parent, anchored at the centre
        Vector2 expectedMin;
        Vector2 expectedMax;
    } cases[] = {
        {"zero-width parent", {0, 0, 1080, 2280}, {0, 2400}, {0, 0}, {1, 1}},
        {"negative parent", {0, 0, 1080, 2280}, {-1080, 2400}, {0, 0}, {1, 1}},
        {"NaN parent", {0, 0, 1080, 2280}, {nan, 2400}, {0, 0}, {1, 1}},
        {"inverted safe area", {0, 2280, 1080, -2280}, {1080, 2400}, {0, 0}, {1, 1}},
        {"NaN safe area", {nan, 0, 1080, 2280}, {1080, 2400}, {0, 0}, {1, 1}},
        {"safe area off the screen", {2000, 3000, 500, 500}, {1080, 2400}, {0, 0}, {1, 1}},
        // Clipped to the screen: the part above 2400 is not there.
        {"safe area beyond the top", {0, 120, 1080, 2400}, {1080, 2400}, {0, 0.05f}, {1, 1}},
    };
    SetScreen(1080, 2400, {0, 0, 1080, 2400});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SafeArea(c.safe);
        Ref<SceneNode> parent = AddRectNode(canvasNode_, "Parent");
        RectOf(parent)->sizeDelta(c.parentSize);
        Ref<UIAreaAdapter> adapter = AddAdapter(parent, "Adapter");
        ExpectAnchors(RectOf(adapter), c.expectedMin, c.expectedMax);
        DestroyImmediate(parent);
    }
}

TEST_F(UIAreaAdapterTest, ARevertAcrossAZeroSizeParentLeavesTheDesignedAnchors)
{
    SetScreen(1080, 2400, {0, 0, 1080, 2280});
    Ref<UIAreaAdapter> outer = AddAdapter(canvasNode_, "Outer");
    // The ignoring rect's parent has no height: k would divide by zero.
    Ref<SceneNode> flat = AddRectNode(outer->Node(), "Flat");
    RectOf(flat)->anchorMin({0, 0.5f});
    RectOf(flat)->anchorMax({1, 0.5f});
    RectOf(flat)->sizeDelta({0, 0});
    Ref<UIAreaAdapter> ignoring = AddAdapter(flat, "Ignoring");
    ignoring->ignoreAdapter(true);
    ExpectAnchors(RectOf(ignoring), {0, 0}, {1, 1}, 0);
    // Not adapted, so an adapter below it waits for it when enabled.
    Ref<UIAreaAdapter> below = AddAdapter(ignoring->Node(), "Below", {0, 0}, {1, 1}, false);
    below->Node()->SetActive(true);
    ExpectAnchors(RectOf(below), {0, 0}, {1, 1}, 0);
}

}  // namespace
