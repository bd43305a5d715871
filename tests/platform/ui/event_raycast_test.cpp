/*
 * Checks which nodes a pointer raycast reports and in what order. Each test places graphics in
 * pixels on the fixture's canvas or on further canvases, then sends a point through the event
 * system's RaycastAll and compares the results, topmost first. A graphic has to pass its own
 * state, the rectangle, and the filters and groups on its node and ancestors before it counts as a
 * hit. The order among hits then comes from the canvas kind, the sorting order and the draw order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_raycast_filter.h"
#include "tests/platform/ui/event_test_scene.h"

namespace Engine::UI::Testing {
namespace {

// A raycast filter that accepts, refuses or throws, and counts its calls.
class TestFilter : public Component, public ICanvasRaycastFilter {
    ENGINE_TYPE(TestFilter, "Tests.UI.TestFilter", Component)

public:
    TestFilter() = default;
    bool accept = true;
    bool throws = false;
    int calls = 0;
    // Runs inside the filter's call (game code the filter reaches).
    std::function<void()> onCall;

    bool IsRaycastLocationValid(const Vector2& /*screenPoint*/, const Ref<Camera>& /*eventCamera*/) override
    {
        // Counted before the hook runs, so that the hook already sees 1 during the first call. A
        // throwing filter is counted too.
        ++calls;
        if (onCall) onCall();
        if (throws) throw std::runtime_error("filter failed");
        return accept;
    }
};

// Adds two ways to raycast at a screen point: node names for checks of hits and order, and full
// results for depth, distance, module and sorting order. Both build fresh event data per call, so
// a filter may call them in the middle of another raycast.
class RaycastTest : public EventTest {
protected:
    // Nodes hit at the point, topmost first.
    std::vector<std::string> HitsAt(float x, float y)
    {
        PointerEventData data(eventSystem_);
        data.position = {x, y};
        std::vector<RaycastResult> results;
        eventSystem_->RaycastAll(data, results);
        std::vector<std::string> names;
        for (const RaycastResult& result : results) names.push_back(result.node->Name());
        return names;
    }

    std::vector<RaycastResult> ResultsAt(float x, float y)
    {
        PointerEventData data(eventSystem_);
        data.position = {x, y};
        std::vector<RaycastResult> results;
        eventSystem_->RaycastAll(data, results);
        return results;
    }
};

TEST_F(RaycastTest, HitRules)
{
    struct Case {
        const char* name;
        std::function<void(const Ref<SceneNode>& panel, const Ref<PlainGraphic>& target)> setUp;
        Vector2 point;
        bool hit;
    };
    // The target spans x 100 to 300 and y 100 to 200. The lower bounds belong to it and the upper
    // ones do not, so graphics placed edge to edge do not both claim a shared edge.
    const Case cases[] = {
        {"plain", nullptr, {150, 120}, true},
        {"left and bottom edges are in", nullptr, {100, 100}, true},
        {"right edge is out", nullptr, {300, 120}, false},
        {"top edge is out", nullptr, {150, 200}, false},
        {"outside", nullptr, {50, 50}, false},
        {"node inactive", [](const Ref<SceneNode>&, const Ref<PlainGraphic>& target) { target->Node()->SetActive(false); }, {150, 120}, false},
        {"graphic disabled", [](const Ref<SceneNode>&, const Ref<PlainGraphic>& target) { target->Enabled(false); }, {150, 120}, false},
        {"raycast target off", [](const Ref<SceneNode>&, const Ref<PlainGraphic>& target) { target->raycastTarget(false); }, {150, 120}, false},
        {"filter on the node refuses",
         [](const Ref<SceneNode>&, const Ref<PlainGraphic>& target) { target->Node()->AddComponent<TestFilter>()->accept = false; }, {150, 120}, false},
        {"filter on an ancestor refuses",
         [](const Ref<SceneNode>& panel, const Ref<PlainGraphic>&) { panel->AddComponent<TestFilter>()->accept = false; }, {150, 120}, false},
        {"filter on an ancestor accepts", [](const Ref<SceneNode>& panel, const Ref<PlainGraphic>&) { panel->AddComponent<TestFilter>(); }, {150, 120},
         true},
        {"disabled filter is not asked",
         [](const Ref<SceneNode>& panel, const Ref<PlainGraphic>&) {
             Ref<TestFilter> filter = panel->AddComponent<TestFilter>();
             filter->accept = false;
             filter->Enabled(false);
         },
         {150, 120}, true},
        {"group above does not block raycasts",
         [](const Ref<SceneNode>& panel, const Ref<PlainGraphic>&) { panel->AddComponent<CanvasGroup>()->blocksRaycasts(false); }, {150, 120}, false},
        {"group ignoring its parents shields from the one above",
         [](const Ref<SceneNode>& panel, const Ref<PlainGraphic>& target) {
             // The panel's group alone would refuse the hit, as in the case before. The target's
             // own group ends the walk up the parents, so the panel's setting does not reach it.
             panel->AddComponent<CanvasGroup>()->blocksRaycasts(false);
             target->Node()->AddComponent<CanvasGroup>()->ignoreParentGroups(true);
         },
         {150, 120}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<SceneNode> panel = AddRectNode(canvasNode_, "Panel");
        Place(panel, 0, 0, 800, 600);
        Ref<PlainGraphic> target = AddTarget(panel, "Target", 100, 100, 200, 100);
        // Cases without a change hold a null function, and calling an empty std::function would
        // throw.
        if (c.setUp) c.setUp(panel, target);
        const std::vector<std::string> hits = HitsAt(c.point.x, c.point.y);
        EXPECT_EQ(hits.size(), c.hit ? 1u : 0u);
        // The targets of all cases share one spot, so a panel left behind would add its hit to the
        // next case's count.
        DestroyImmediate(panel);
    }
}

TEST_F(RaycastTest, AThrowingFilterIsLoggedAndRefuses)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 100, 100, 200, 100);
    target->Node()->AddComponent<TestFilter>()->throws = true;
    LogCapture capture;
    // The exception must not leave RaycastAll; the filter counts as refusing, so the graphic is
    // dropped.
    EXPECT_TRUE(HitsAt(150, 120).empty());
    EXPECT_EQ(capture.Count(LogLevel::Error, "filter failed"), 1);
}

TEST_F(RaycastTest, AFilterMayRaycastAgainWhileTheOuterRaycastGoesOn)
{
    // The asking graphic sits in the middle of 41, so the outer raycast has graphics on both sides
    // of it when the inner one starts. Working state shared between the two would lose or mix up
    // hits.
    for (int i = 0; i < 20; ++i) AddTarget(canvasNode_, "Under" + std::to_string(i), 100, 100, 200, 100);
    Ref<PlainGraphic> asking = AddTarget(canvasNode_, "Asking", 100, 100, 200, 100);
    for (int i = 0; i < 20; ++i) AddTarget(canvasNode_, "Over" + std::to_string(i), 100, 100, 200, 100);
    AddTarget(canvasNode_, "Elsewhere", 500, 400, 50, 50);
    std::vector<std::string> inner;
    Ref<TestFilter> filter = asking->Node()->AddComponent<TestFilter>();
    // The lambda captures by reference, so it does not keep the filter alive, and it may run only
    // while this test's locals exist. The count check limits the inner raycast to the first call.
    filter->onCall = [&] {
        if (filter->calls == 1) inner = HitsAt(510, 410);
    };

    const std::vector<std::string> outer = HitsAt(150, 120);
    EXPECT_EQ(inner, std::vector<std::string>{"Elsewhere"});
    // Asserted first because outer[20] is read below. Over19 to Over0 fill places 0 to 19, which
    // puts Asking at 20.
    ASSERT_EQ(outer.size(), 41u);
    EXPECT_EQ(outer.front(), "Over19");
    EXPECT_EQ(outer[20], "Asking");
    EXPECT_EQ(outer.back(), "Under0");
}

TEST_F(RaycastTest, FiltersAreAskedOnlyForGraphicsUnderThePoint)
{
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 100, 100, 200, 100);
    Ref<TestFilter> filter = target->Node()->AddComponent<TestFilter>();
    // The point misses the rectangle, and that alone must settle it: filters can run game code, so
    // they are not asked about graphics elsewhere.
    HitsAt(50, 50);
    EXPECT_EQ(filter->calls, 0);
    HitsAt(150, 120);
    EXPECT_EQ(filter->calls, 1);
}

TEST_F(RaycastTest, LaterSiblingsAndChildrenLieOnTop)
{
    Ref<PlainGraphic> back = AddTarget(canvasNode_, "Back", 0, 0, 400, 400);
    AddTarget(back->Node(), "BackChild", 10, 10, 100, 100);
    AddTarget(canvasNode_, "Front", 0, 0, 400, 400);
    EXPECT_EQ(HitsAt(50, 50), (std::vector<std::string>{"Front", "BackChild", "Back"}));

    // Moving the node takes its child along, so both now lie above Front while the child stays
    // above its parent.
    back->GetTransform()->SetAsLastSibling();
    EXPECT_EQ(HitsAt(50, 50), (std::vector<std::string>{"BackChild", "Back", "Front"}));

    const std::vector<RaycastResult> results = ResultsAt(50, 50);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_GT(results[0].depth, results[1].depth);
    EXPECT_GT(results[1].depth, results[2].depth);
    EXPECT_TRUE(results[0].module == raycaster_);
    EXPECT_EQ(results[0].screenPosition, Vector2(50, 50));
    EXPECT_EQ(results[0].distance, 0.0f);
}

TEST_F(RaycastTest, HigherSortingOrderWinsOverDrawOrder)
{
    AddTarget(canvasNode_, "Low", 0, 0, 400, 400);
    Ref<SceneNode> otherNode = SceneNode::Create("Other", TypeOf<RectTransform>());
    Ref<Canvas> other = otherNode->AddComponent<Canvas>();
    otherNode->AddComponent<GraphicRaycaster>();
    AddTarget(otherNode, "High", 0, 0, 400, 400);

    // The first canvas keeps its order throughout; 5 and -5 put the other one on either side of
    // it.
    other->sortingOrder(5);
    EXPECT_EQ(HitsAt(50, 50), (std::vector<std::string>{"High", "Low"}));
    other->sortingOrder(-5);
    EXPECT_EQ(HitsAt(50, 50), (std::vector<std::string>{"Low", "High"}));
}

TEST_F(RaycastTest, NestedCanvasesSortByOverrideOrElseByTheirParent)
{
    Ref<SceneNode> nestedNode = AddRectNode(canvasNode_, "Nested");
    Place(nestedNode, 0, 0, 800, 600);
    Ref<Canvas> nested = nestedNode->AddComponent<Canvas>();
    nestedNode->AddComponent<GraphicRaycaster>();
    AddTarget(nestedNode, "Inner", 0, 0, 400, 400);
    AddTarget(canvasNode_, "Outer", 0, 0, 400, 400);  // drawn after the nested canvas
    canvas_->sortingOrder(2);
    nested->sortingOrder(9);

    // Without override the nested canvas draws in its root's order.
    EXPECT_EQ(HitsAt(50, 50), (std::vector<std::string>{"Outer", "Inner"}));
    const std::vector<RaycastResult> results = ResultsAt(50, 50);
    ASSERT_EQ(results.size(), 2u);
    // The result carries the root's order, 2, and not the 9 set on the nested canvas, which has no
    // effect until it overrides sorting.
    EXPECT_EQ(results[1].sortingOrder, 2);

    nested->overrideSorting(true);
    EXPECT_EQ(HitsAt(50, 50), (std::vector<std::string>{"Inner", "Outer"}));
}

TEST_F(RaycastTest, OverlayCanvasesLieAboveCameraCanvases)
{
    Ref<SceneNode> cameraNode = SceneNode::Create("Camera");
    Ref<Camera> camera = cameraNode->AddComponent<Camera>();
    Ref<SceneNode> worldNode = SceneNode::Create("CameraCanvas", TypeOf<RectTransform>());
    Ref<Canvas> cameraCanvas = worldNode->AddComponent<Canvas>();
    cameraCanvas->worldCamera(camera);
    cameraCanvas->renderMode(RenderMode::ScreenSpaceCamera);
    // A high order on purpose: the overlay canvas must still win, so the kind of canvas is
    // compared before the sorting order.
    cameraCanvas->sortingOrder(100);
    worldNode->AddComponent<GraphicRaycaster>();
    AddTarget(worldNode, "InCamera", 0, 0, 800, 600);
    AddTarget(canvasNode_, "InOverlay", 0, 0, 800, 600);

    EXPECT_EQ(HitsAt(400, 300), (std::vector<std::string>{"InOverlay", "InCamera"}));
    const std::vector<RaycastResult> results = ResultsAt(400, 300);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NEAR(results[1].distance, 100.0f, 1e-3f);  // the plane distance, on the axis
    EXPECT_TRUE(results[1].module->eventCamera() == camera);
    PointerEventData data(eventSystem_);
    // The event data finds its cameras through these raycast results. The camera canvas yields its
    // camera for enter, and the overlay canvas yields none for press.
    data.pointerCurrentRaycast = results[1];
    data.pointerPressRaycast = results[0];
    EXPECT_TRUE(data.enterEventCamera() == camera);
    EXPECT_FALSE(data.pressEventCamera());
}

TEST_F(RaycastTest, CameraCanvasesCheckViewportFacingAndFarPlane)
{
    Ref<SceneNode> cameraNode = SceneNode::Create("Camera");
    Ref<Camera> camera = cameraNode->AddComponent<Camera>();
    canvas_->worldCamera(camera);
    canvas_->renderMode(RenderMode::ScreenSpaceCamera);
    Ref<PlainGraphic> target = AddTarget(canvasNode_, "Target", 0, 0, 800, 600);
    // Centred on its pivot, so a half turn keeps it over the screen.
    RectOf(target->Node())->pivot({0.5f, 0.5f});
    // With the pivot in the middle, this position puts the 800 x 600 rectangle back over the
    // screen: 400 - 0.5 * 800 = 0 and 300 - 0.5 * 600 = 0.
    RectOf(target->Node())->anchoredPosition({400.0f, 300.0f});
    EXPECT_EQ(HitsAt(400, 300).size(), 1u);

    // The viewport now starts at x = 0.5 * 800 = 400, so the point at 100 is outside it although
    // the graphic's rectangle still covers it.
    camera->rect({0.5f, 0.0f, 0.5f, 1.0f});  // right half of the screen
    EXPECT_TRUE(HitsAt(100, 300).empty());
    camera->rect({0.0f, 0.0f, 1.0f, 1.0f});

    // After a half turn about y the graphic covers the same pixels but shows its back, which is
    // refused until ignoreReversedGraphics is switched off.
    target->GetTransform()->LocalRotation(Quaternion::Euler(0, 180, 0));
    EXPECT_TRUE(HitsAt(400, 300).empty());
    raycaster_->ignoreReversedGraphics(false);
    EXPECT_EQ(HitsAt(400, 300).size(), 1u);
    target->GetTransform()->LocalRotation(Quaternion::Identity);

    // The graphic faces the camera again, so only distance can refuse it. The previous test
    // measures 100 to such a canvas, beyond a far plane at 50.
    camera->farClipPlane(50.0f);
    EXPECT_TRUE(HitsAt(400, 300).empty());
}

TEST_F(RaycastTest, ANestedCanvasNeedsItsOwnRaycaster)
{
    Ref<SceneNode> nestedNode = AddRectNode(canvasNode_, "Nested");
    Place(nestedNode, 0, 0, 800, 600);
    nestedNode->AddComponent<Canvas>();
    AddTarget(nestedNode, "Inner", 0, 0, 400, 400);
    // The root's raycaster does not report graphics that belong to the nested canvas, even though
    // they are its descendants.
    EXPECT_TRUE(HitsAt(50, 50).empty());
    // With the root's raycaster off, the hit below can come only from the nested canvas's own.
    raycaster_->Enabled(false);
    nestedNode->AddComponent<GraphicRaycaster>();
    EXPECT_EQ(HitsAt(50, 50), (std::vector<std::string>{"Inner"}));
}

}  // namespace
}  // namespace Engine::UI::Testing
