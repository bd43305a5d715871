/*
 * Checks how a Canvas sizes its rect, relates to canvases above and below it, and drives each
 * frame's events. Settings made on a canvas act on its RectTransform at once, while a change of
 * screen size waits for the next stepped frame. A nested canvas answers some questions with its
 * root's values but keeps its own for the time when it becomes a root. The frame test fixes the
 * order in which canvas events, layout rebuilds and graphic rebuilds follow each other.
 */
#include "platform/ui/canvas.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/transform.h"
#include "platform/ui/canvas_update_registry.h"
#include "platform/ui/graphic_raycaster.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::CallbackRecorder;
using Testing::UITest;

class CanvasTest : public UITest {};

// Compares within a thousandth, because corners derived from a camera's view angle are not exact
// in float.
void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

TEST_F(CanvasTest, ARootOverlayCanvasCoversTheScreenInCanvasUnits)
{
    Ref<RectTransform> rect = RectOf(canvasNode_);
    canvas_->scaleFactor(2.0f);
    // 800 / 2 and 600 / 2: a larger factor leaves fewer units. The local scale of 2 brings the
    // world corners back to full pixels, from corner 0 at the bottom left to corner 2 at the top
    // right.
    EXPECT_FLOAT_EQ(rect->rect().width, 400);
    EXPECT_FLOAT_EQ(rect->rect().height, 300);
    EXPECT_TRUE(rect->LocalScale().Equals({2, 2, 2}));
    const std::array<Vector3, 4> corners = rect->GetWorldCorners();
    EXPECT_TRUE(corners[0].Equals({0, 0, 0}));
    EXPECT_TRUE(corners[2].Equals({800, 600, 0}));

    // A screen change is taken up in the next frame's pre-will-render phase.
    Screen::Width(1000);
    EXPECT_FLOAT_EQ(rect->rect().width, 400);
    player_.StepFrame();
    // 1000 / 2, now that the frame has taken up the new width.
    EXPECT_FLOAT_EQ(rect->rect().width, 500);
}

TEST_F(CanvasTest, ACameraCanvasFacesItsCameraAndFillsTheView)
{
    Ref<SceneNode> cameraNode = SceneNode::Create("Camera");
    // With a plane distance of 10 this puts the canvas at z = 0.
    cameraNode->GetTransform()->Position({0, 0, -10});
    Ref<Camera> camera = cameraNode->AddComponent<Camera>();
    camera->fieldOfView(90.0f);
    canvas_->planeDistance(10.0f);
    canvas_->worldCamera(camera);
    canvas_->renderMode(RenderMode::ScreenSpaceCamera);
    Ref<RectTransform> rect = RectOf(canvasNode_);
    // The rect still measures 600 units although the view is only 20 world units high at that
    // distance; the canvas's scale bridges the two.
    EXPECT_FLOAT_EQ(rect->rect().height, 600);
    const std::array<Vector3, 4> corners = rect->GetWorldCorners();
    // Half the height is 10 * tan(45 degrees) = 10, half the width 10 * 800 / 600 = 40 / 3.
    ExpectNear(corners[0], {-40.0f / 3.0f, -10, 0});  // half view height 10, aspect 4:3
    ExpectNear(corners[2], {40.0f / 3.0f, 10, 0});
    // Screen corners land on the canvas corners.
    ExpectNear(camera->WorldToScreenPoint(corners[2]), {800, 600, 10});
}

TEST_F(CanvasTest, NestedCanvasesAnswerTheirRootsSettingsUntilTheyAreRoots)
{
    Ref<SceneNode> nestedNode = AddRectNode(canvasNode_, "Nested");
    Ref<Canvas> nested = nestedNode->AddComponent<Canvas>();
    canvas_->scaleFactor(1.5f);
    canvas_->referencePixelsPerUnit(50.0f);
    // Stored but not answered while nested: the getter gives the root's 1.5 until the root is
    // disabled below. The sorting order, by contrast, is answered from the nested canvas itself.
    nested->scaleFactor(3.0f);
    nested->sortingOrder(7);
    canvas_->sortingOrder(1);
    nested->additionalShaderChannels(AdditionalCanvasShaderChannels::TexCoord1 |
                                     AdditionalCanvasShaderChannels::TexCoord2);
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), canvas_);
    EXPECT_FLOAT_EQ(nested->scaleFactor(), 1.5f);
    EXPECT_FLOAT_EQ(nested->referencePixelsPerUnit(), 50.0f);
    EXPECT_EQ(nested->sortingOrder(), 7);
    EXPECT_TRUE(HasFlag(nested->additionalShaderChannels(), AdditionalCanvasShaderChannels::TexCoord2));
    // Channels asked for by a nested canvas do not spread up to its root.
    EXPECT_FALSE(HasFlag(canvas_->additionalShaderChannels(), AdditionalCanvasShaderChannels::TexCoord1));

    canvas_->Enabled(false);
    EXPECT_TRUE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), nested);
    EXPECT_FLOAT_EQ(nested->scaleFactor(), 3.0f);
    // Never set on the nested canvas, so its own default of 100 appears instead of the root's 50.
    EXPECT_FLOAT_EQ(nested->referencePixelsPerUnit(), 100.0f);
}

TEST_F(CanvasTest, TheNearestActiveAndEnabledCanvasServesANode)
{
    Ref<SceneNode> nestedNode = AddRectNode(canvasNode_, "Nested");
    Ref<Canvas> nested = nestedNode->AddComponent<Canvas>();
    Ref<SceneNode> leaf = AddRectNode(nestedNode, "Leaf");
    EXPECT_EQ(Canvas::NearestActiveCanvas(leaf), nested);
    EXPECT_EQ(Canvas::NearestActiveCanvas(nestedNode), nested);  // on the node itself
    // A disabled canvas is passed over and the search goes on upwards, until no enabled canvas is
    // left and the answer is none.
    nested->Enabled(false);
    EXPECT_EQ(Canvas::NearestActiveCanvas(leaf), canvas_);
    canvas_->Enabled(false);
    EXPECT_FALSE(Canvas::NearestActiveCanvas(leaf));
    EXPECT_FALSE(Canvas::NearestActiveCanvas(Ref<SceneNode>()));
}

TEST_F(CanvasTest, EnablingOrDisablingACanvasAboveRaisesTheHierarchyChange)
{
    Ref<SceneNode> panel = AddRectNode(canvasNode_, "Panel");
    Ref<SceneNode> leaf = AddRectNode(panel, "Leaf");
    CallbackRecorder& below = *leaf->AddComponent<CallbackRecorder>();
    Ref<SceneNode> sibling = AddRectNode(canvasNode_, "Sibling");
    // Sits outside the panel, so canvas changes there must not reach it.
    CallbackRecorder& aside = *sibling->AddComponent<CallbackRecorder>();

    Ref<Canvas> nested = panel->AddComponent<Canvas>();  // added: 1
    nested->Enabled(false);                              // disabled: 2
    nested->Enabled(true);                               // enabled: 3
    // Removing an enabled canvas counts once, not once for the disabling and again for the
    // removal.
    DestroyImmediate(nested);                            // removed: 4
    EXPECT_EQ(below.hierarchyChanges, 4);
    EXPECT_EQ(aside.hierarchyChanges, 0);

    leaf->GetTransform()->SetParent(sibling->GetTransform());  // the engine raises it on re-parents
    EXPECT_EQ(below.hierarchyChanges, 5);
}

TEST_F(CanvasTest, CanvasEventsComeOncePerFrameBeforeTheLayoutAndGraphicRebuilds)
{
    std::vector<std::string> trace;
    Canvas::preWillRenderCanvases().AddListener([&] { trace.push_back("pre"); });
    Canvas::willRenderCanvases().AddListener([&] { trace.push_back("will"); });

    Ref<Testing::TraceElement> element = canvasNode_->AddComponent<Testing::TraceElement>();
    element->trace = &trace;
    // Elements have to be queued anew for the second frame, since a rebuild empties the queues.
    // Two frames show that the events fire once in each.
    for (int frame = 0; frame < 2; ++frame) {
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*element);
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*element);
        player_.StepFrame();
    }
    // Both canvas events come first, so whatever their listeners queue can still be rebuilt in the
    // same frame. Layout then runs through all its steps and its completion before the graphic
    // steps start.
    const std::vector<std::string> frame = {"pre",
                                            "will",
                                            "Canvas:prelayout",
                                            "Canvas:layout",
                                            "Canvas:postlayout",
                                            "Canvas:layout done",
                                            "Canvas:prerender",
                                            "Canvas:lateprerender",
                                            "Canvas:graphic done"};
    std::vector<std::string> twice = frame;
    twice.insert(twice.end(), frame.begin(), frame.end());
    EXPECT_EQ(trace, twice);
}

TEST_F(CanvasTest, ScaleFactorsThatAreNotFiniteAndPositiveAreRefused)
{
    LogCapture log;
    // NaN fails every ordered comparison, so a plain test for "<= 0" would let it through;
    // infinity needs its own refusal too. Each of the four values logs one warning and leaves the
    // factor at 1.
    for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY}) canvas_->scaleFactor(bad);
    EXPECT_FLOAT_EQ(canvas_->scaleFactor(), 1.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "scale factor"), 4);
}

TEST_F(CanvasTest, TheRenderingDisplayIsTheTargetDisplayWhenItExists)
{
    Screen::Displays({{800, 600}, {1920, 1080}});
    EXPECT_TRUE(canvas_->renderingDisplaySize().Equals({800, 600}));
    canvas_->targetDisplay(1);
    EXPECT_TRUE(canvas_->renderingDisplaySize().Equals({1920, 1080}));
    // Choosing the display resizes the canvas at once; at factor 1 its width is the display's 1920
    // pixels.
    EXPECT_FLOAT_EQ(RectOf(canvasNode_)->rect().width, 1920);
    // There are only two displays, so index 5 falls back to the first.
    canvas_->targetDisplay(5);
    EXPECT_TRUE(canvas_->renderingDisplaySize().Equals({800, 600}));
}

TEST_F(CanvasTest, TheDefaultMaterialsAreSharedAndNamedByShader)
{
    Ref<Material> material = Canvas::GetDefaultCanvasMaterial();
    // Repeated calls return the same material object, so a change made to it would show wherever
    // it is used.
    EXPECT_EQ(material, Canvas::GetDefaultCanvasMaterial());
    EXPECT_EQ(material->shader()->Name(), "UI/Default");
    EXPECT_EQ(Canvas::GetETC1SupportedCanvasMaterial()->shader()->Name(), "UI/DefaultETC1");
    EXPECT_NE(material, Canvas::GetETC1SupportedCanvasMaterial());
}

TEST_F(CanvasTest, AGraphicRaycasterAddsNoCanvas)
{
    Ref<SceneNode> bare = SceneNode::Create("Bare", TypeOf<RectTransform>());
    Ref<GraphicRaycaster> raycaster = bare->AddComponent<GraphicRaycaster>();
    ASSERT_TRUE(raycaster);
    EXPECT_EQ(bare->GetComponent<GraphicRaycaster>(), raycaster);
    // The raycaster must not bring a canvas along, and disabling it must work without one on its
    // node.
    EXPECT_FALSE(bare->GetComponent<Canvas>());
    raycaster->Enabled(false);
    EXPECT_FALSE(raycaster->Enabled());
}

}  // namespace
}  // namespace Engine::UI
