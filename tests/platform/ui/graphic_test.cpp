/*
 * Checks how a graphic turns marks into renderer output. A mark queues the graphic, the next
 * player frame runs layout and then rebuilds what was marked, and the canvas renderer's set
 * counters show how often that happened. Three helper components hook into the places where a
 * graphic calls out: its vertex buffer, its material chain and its own population. Tests have to
 * step a frame before they read a new mesh or material. The layout marker is global state, so a
 * test that installs one also removes it.
 */
#include "platform/ui/graphic.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/graphic_registry.h"
#include "platform/ui/material_modifier.h"
#include "platform/ui/mesh_modifier.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::PlainGraphic;
using Testing::TraceElement;
using Testing::UITest;

// Moves every vertex by `shift` in x, or scales x by `scale`.
class XEffect : public Component, public IMeshModifier {
    ENGINE_TYPE(XEffect, "Tests.UI.XEffect", Component)

public:
    XEffect() = default;
    // The defaults change nothing, so a test can give each instance a single operation and see the
    // order they ran in.
    float shift = 0.0f;
    float scale = 1.0f;

    // Reads each vertex, changes only x and writes it back, so colours, uvs and the vertex count
    // stay as they were.
    void ModifyMesh(VertexHelper& buffer) override
    {
        UIVertex vertex;
        for (int32_t i = 0; i < buffer.currentVertCount(); ++i) {
            buffer.PopulateUIVertex(vertex, i);
            vertex.position.x = (vertex.position.x + shift) * scale;
            buffer.SetUIVertex(vertex, i);
        }
    }
};

// Replaces the material with its own, recording each call.
class SwapModifier : public Component, public IMaterialModifier {
    ENGINE_TYPE(SwapModifier, "Tests.UI.SwapModifier", Component)

public:
    SwapModifier() = default;
    Ref<Material> replacement;
    // The materials passed in, oldest first, which shows what the previous modifier in the chain
    // returned.
    std::vector<Ref<Material>> received;

    // Does not look at its own enabled state, so a call made while it is disabled is recorded and
    // answered like any other.
    Ref<Material> GetModifiedMaterial(const Ref<Material>& baseMaterial) override
    {
        received.push_back(baseMaterial);
        return replacement;
    }
};

// Runs a hook inside its own population.
class HookedGraphic : public Graphic {
    ENGINE_TYPE(HookedGraphic, "Tests.UI.HookedGraphic", Graphic)

public:
    HookedGraphic() = default;
    // Runs once: the next population takes it out, and later ones draw normally until a test sets
    // it again.
    std::function<void()> duringPopulate;

protected:
    void OnPopulateMesh(VertexHelper& buffer) override
    {
        Graphic::OnPopulateMesh(buffer);
        // The exchange empties the member before the call, so a hook that leads to another
        // population cannot run itself again. The base has already filled the buffer by now.
        if (auto hook = std::exchange(duringPopulate, nullptr)) hook();
    }
};

// The base class sets up the player and canvas first, so the initializer can already add the
// graphic to the canvas node. Its default rect is 100 x 50 around the centre, which is where the
// -50 and -25 in these tests come from.
class GraphicTest : public UITest {
protected:
    GraphicTest() : graphic_(AddGraphic<PlainGraphic>(canvasNode_, "Graphic")) {}

    Ref<PlainGraphic> graphic_;
};

TEST_F(GraphicTest, TheDefaultMeshIsItsRectInItsColour)
{
    graphic_->color({1.0f, 0.0f, 0.0f, 0.5f});
    player_.StepFrame();
    // The stream follows the triangle indices, so the quad's four vertices come out as six.
    const std::vector<UIVertex> stream = Stream(*graphic_);
    ASSERT_EQ(stream.size(), 6u);
    // Triangles (0, 1, 2), (2, 3, 0) over lower-left, upper-left, upper-right, lower-right.
    const Vector3 positions[] = {{-50, -25, 0}, {-50, 25, 0}, {50, 25, 0}, {50, 25, 0}, {50, -25, 0}, {-50, -25, 0}};
    const Vector4 uvs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (size_t i = 0; i < stream.size(); ++i) {
        EXPECT_TRUE(stream[i].position.Equals(positions[i])) << i;
        EXPECT_TRUE(stream[i].uv0.Equals(uvs[i])) << i;
        EXPECT_EQ(stream[i].color, Color32(255, 0, 0, 128)) << i;  // 127.5 rounds to even
        EXPECT_TRUE(stream[i].normal.Equals({0, 0, -1}));
    }
    Ref<CanvasRenderer> renderer = graphic_->canvasRenderer();
    EXPECT_EQ(renderer->GetMaterial(), Canvas::GetDefaultCanvasMaterial());
    EXPECT_EQ(renderer->texture(), Texture2D::whiteTexture());
}

TEST_F(GraphicTest, ItRebuildsOnlyWhenMarkedAndOnlyWhatIsMarked)
{
    player_.StepFrame();
    Ref<CanvasRenderer> renderer = graphic_->canvasRenderer();
    // Enabling the graphic marked everything, so the first frame sets the mesh and the material
    // once each.
    EXPECT_EQ(renderer->meshSetCount(), 1);
    EXPECT_EQ(renderer->materialSetCount(), 1);
    player_.StepFrames(3);
    graphic_->color(Color::White);  // the colour it has: no mark
    player_.StepFrame();
    EXPECT_EQ(renderer->meshSetCount(), 1);

    // Two changes before one frame cost a single rebuild, which uses the last colour. Colour lives
    // in the vertices, so the material is not set again.
    graphic_->color(Color::Blue);
    graphic_->color(Color::Green);
    EXPECT_TRUE(graphic_->verticesDirty());
    player_.StepFrame();
    EXPECT_FALSE(graphic_->verticesDirty());
    EXPECT_EQ(renderer->meshSetCount(), 2);
    EXPECT_EQ(renderer->materialSetCount(), 1);
    EXPECT_EQ(Stream(*graphic_)[0].color, Color32(0, 255, 0, 255));
}

TEST_F(GraphicTest, MarksActOnlyWhileActiveAndAreCounted)
{
    // Adding the graphic has already made marks, so the test compares against these starting
    // counts rather than zero.
    const int32_t vertices = graphic_->verticesDirtyCount();
    const int32_t materials = graphic_->materialDirtyCount();
    const int32_t layouts = graphic_->layoutDirtyCount();
    graphic_->SetAllDirty();
    EXPECT_EQ(graphic_->verticesDirtyCount(), vertices + 1);
    EXPECT_EQ(graphic_->materialDirtyCount(), materials + 1);
    EXPECT_EQ(graphic_->layoutDirtyCount(), layouts + 1);

    graphic_->Enabled(false);
    graphic_->SetAllDirty();
    graphic_->color(Color::Blue);  // stored while inactive, no mark
    EXPECT_EQ(graphic_->verticesDirtyCount(), vertices + 1);
    EXPECT_TRUE(graphic_->color().Equals(Color::Blue));

    graphic_->Enabled(true);  // enabling marks all
    player_.StepFrame();
    // One mark from SetAllDirty while active and one from enabling; the two attempts while
    // disabled added none.
    EXPECT_EQ(graphic_->verticesDirtyCount(), vertices + 2);
    EXPECT_EQ(Stream(*graphic_)[0].color, Color32(0, 0, 255, 255));
}

TEST_F(GraphicTest, DisablingClearsTheRendererAndUnqueuesTheGraphic)
{
    player_.StepFrame();
    graphic_->SetVerticesDirty();
    graphic_->Enabled(false);
    Ref<CanvasRenderer> renderer = graphic_->canvasRenderer();
    // Disabling empties the mesh but leaves it in place. That does not count as setting it, so the
    // set count below is still 1.
    EXPECT_EQ(renderer->GetMesh()->vertexCount(), 0);
    EXPECT_EQ(renderer->materialCount(), 0);
    player_.StepFrame();
    EXPECT_EQ(renderer->meshSetCount(), 1);
}

TEST_F(GraphicTest, MaterialsCompareByIdentityAndFoldThroughTheModifiersInOrder)
{
    Ref<Material> own = NewObject<Material>();
    const int32_t marks = graphic_->materialDirtyCount();
    graphic_->material(own);
    // Assigning the same object again is no change and makes no mark.
    graphic_->material(own);
    EXPECT_EQ(graphic_->materialDirtyCount(), marks + 1);
    graphic_->material(Ref<Material>());
    EXPECT_EQ(graphic_->material(), Canvas::GetDefaultCanvasMaterial());
    Ref<Material> doomed = NewObject<Material>();
    DestroyImmediate(doomed);
    graphic_->material(doomed);  // a destroyed material is none, as stored
    // Two marks so far: to `own`, and back to none. The destroyed material equals the stored none,
    // so assigning it adds no third.
    EXPECT_EQ(graphic_->materialDirtyCount(), marks + 2);

    graphic_->material(own);
    Ref<SwapModifier> first = graphic_->Node()->AddComponent<SwapModifier>();
    Ref<SwapModifier> second = graphic_->Node()->AddComponent<SwapModifier>();
    first->replacement = NewObject<Material>();
    second->replacement = NewObject<Material>();
    second->Enabled(false);  // disabled modifiers are asked too
    // Reading folds the chain at once, without a frame: `own` goes to the first modifier, and its
    // replacement goes on to the second.
    EXPECT_EQ(graphic_->materialForRendering(), second->replacement);
    EXPECT_EQ(first->received.back(), own);
    EXPECT_EQ(second->received.back(), first->replacement);

    // Nothing told the graphic that the replacements changed, so it needs a mark before the
    // renderer is given the new result.
    graphic_->SetMaterialDirty();
    player_.StepFrame();
    EXPECT_EQ(graphic_->canvasRenderer()->GetMaterial(), second->replacement);
}

TEST_F(GraphicTest, EnabledMeshModifiersRunInComponentOrder)
{
    Ref<XEffect> shift = graphic_->Node()->AddComponent<XEffect>();
    Ref<XEffect> scale = graphic_->Node()->AddComponent<XEffect>();
    shift->shift = 10.0f;
    scale->scale = 2.0f;
    // The effects' fields are plain data and mark nothing when set, so the graphic has to be
    // marked by hand.
    graphic_->SetVerticesDirty();
    player_.StepFrame();
    // Shifting first gives (-50 + 10) x 2 = -80; the other order would give -90.
    EXPECT_FLOAT_EQ(Positions(*graphic_)[0].x, (-50 + 10) * 2);

    // Unlike material modifiers, a disabled mesh modifier is skipped, which leaves -50 x 2 = -100.
    shift->Enabled(false);
    graphic_->SetVerticesDirty();
    player_.StepFrame();
    EXPECT_FLOAT_EQ(Positions(*graphic_)[0].x, -50 * 2);
}

TEST_F(GraphicTest, MarksRaisedDuringTheGraphicPhaseWaitForTheNextFrame)
{
    Ref<HookedGraphic> hooked = AddGraphic<HookedGraphic>(canvasNode_, "Hooked");
    Ref<PlainGraphic> rebuiltEarlier = graphic_;
    player_.StepFrame();
    hooked->SetVerticesDirty();
    // Makes two marks in the middle of the phase: one on the graphic being rebuilt, one on a
    // graphic that is not queued in this frame.
    hooked->duringPopulate = [&] {
        hooked->SetVerticesDirty();
        rebuiltEarlier->color(Color::Red);
    };
    player_.StepFrame();
    // The mark made during its own population outlives the end of that rebuild, so the graphic is
    // built again in the next frame. The hook is gone by then and the marks settle.
    EXPECT_TRUE(hooked->verticesDirty());
    EXPECT_EQ(hooked->canvasRenderer()->meshSetCount(), 2);
    EXPECT_EQ(rebuiltEarlier->canvasRenderer()->meshSetCount(), 1);
    player_.StepFrame();
    EXPECT_FALSE(hooked->verticesDirty());
    EXPECT_EQ(hooked->canvasRenderer()->meshSetCount(), 3);
    EXPECT_EQ(Stream(*rebuiltEarlier)[0].color, Color32(255, 0, 0, 255));
}

TEST_F(GraphicTest, LayoutRunsFirstAndItsChangesAreDrawnInTheSameFrame)
{
    player_.StepFrame();
    std::vector<Ref<RectTransform>> marked;
    CanvasUpdateRegistry::SetLayoutRebuildMarker([&](const Ref<RectTransform>& rect) { marked.push_back(rect); });
    Ref<TraceElement> layout = canvasNode_->AddComponent<TraceElement>();
    // Shrinks the graphic to 20 x 20 during layout. With a centred pivot its left edge moves to
    // -10, which the graphic phase of the same frame already draws.
    layout->onRebuild = [&](CanvasUpdate update) {
        if (update == CanvasUpdate::Layout) RectOf(graphic_->Node())->sizeDelta({20, 20});
    };
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*layout);
    player_.StepFrame();
    // The marker captures `marked` by reference and would outlive this test, so it has to be
    // removed.
    CanvasUpdateRegistry::SetLayoutRebuildMarker(nullptr);
    EXPECT_FLOAT_EQ(Positions(*graphic_)[0].x, -10);
    // Inside the layout phase a resize marks only the vertices.
    EXPECT_TRUE(marked.empty());
    graphic_->SetLayoutDirty();
    EXPECT_TRUE(marked.empty());  // the marker was removed
}

TEST_F(GraphicTest, TheLayoutMarkerHearsLayoutMarksAndDisabling)
{
    std::vector<Ref<RectTransform>> marked;
    CanvasUpdateRegistry::SetLayoutRebuildMarker([&](const Ref<RectTransform>& rect) { marked.push_back(rect); });
    graphic_->SetLayoutDirty();
    RectOf(graphic_->Node())->sizeDelta({10, 10});
    graphic_->Enabled(false);
    CanvasUpdateRegistry::SetLayoutRebuildMarker(nullptr);
    // One mark each from the explicit call, the resize and the disabling. Outside the layout phase
    // a resize marks layout as well as vertices.
    ASSERT_EQ(marked.size(), 3u);
    for (const Ref<RectTransform>& rect : marked) EXPECT_EQ(rect, graphic_->rectTransform());
}

TEST_F(GraphicTest, DirtyCallbacksFollowEachMarkThatActs)
{
    int layouts = 0;
    int vertices = 0;
    int materials = 0;
    // Kept in a named delegate because unregistering needs the same one that was registered.
    Delegate<void()> onLayout([&] { ++layouts; });
    graphic_->RegisterDirtyLayoutCallback(onLayout);
    graphic_->RegisterDirtyVerticesCallback([&] { ++vertices; });
    graphic_->RegisterDirtyMaterialCallback([&] { ++materials; });
    graphic_->SetAllDirty();
    graphic_->UnregisterDirtyLayoutCallback(onLayout);
    graphic_->SetLayoutDirty();
    graphic_->Enabled(false);
    graphic_->SetVerticesDirty();
    // The second layout mark came after unregistering and the last vertex mark while disabled, so
    // each callback has run once.
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(vertices, 1);
    EXPECT_EQ(materials, 1);
}

TEST_F(GraphicTest, NonFiniteOrNegativeSizesDrawNothing)
{
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        Vector2 sizeDelta;
        Vector2 pivot;
    };
    const Case cases[] = {
        {"NaN width", {nan, 10}, {0.5f, 0.5f}},
        {"infinite width", {INFINITY, 10}, {0.5f, 0.5f}},
        {"infinite height, zero pivot", {10, INFINITY}, {0.0f, 0.0f}},  // 0 x inf would be NaN
        {"minus infinite height", {10, -INFINITY}, {0.5f, 0.5f}},
        {"negative width", {-5, 10}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<RectTransform> rect = RectOf(graphic_->Node());
        rect->sizeDelta(c.sizeDelta);
        rect->pivot(c.pivot);
        player_.StepFrame();
        EXPECT_EQ(graphic_->canvasRenderer()->GetMesh()->vertexCount(), 0);
    }
    // Zero is the boundary: only negative or non-finite sizes are refused.
    RectOf(graphic_->Node())->sizeDelta({0, 0});  // an empty rect still draws its (empty) quad
    player_.StepFrame();
    EXPECT_EQ(graphic_->canvasRenderer()->GetMesh()->vertexCount(), 4);
}

TEST_F(GraphicTest, AVertexRebuildInsideAnotherIsRefused)
{
    Ref<HookedGraphic> outer = AddGraphic<HookedGraphic>(canvasNode_, "Outer");
    player_.StepFrame();
    LogCapture log;
    outer->SetVerticesDirty();
    graphic_->SetVerticesDirty();
    // Rebuilds the marked inner graphic while the outer one is still filling the vertex buffer
    // that both use.
    outer->duringPopulate = [&] { graphic_->Rebuild(CanvasUpdate::PreRender); };
    const int32_t outerMeshes = outer->canvasRenderer()->meshSetCount();
    const int32_t innerMeshes = graphic_->canvasRenderer()->meshSetCount();
    player_.StepFrame();
    EXPECT_EQ(log.Count(LogLevel::Error, "the shared vertex buffer is in use"), 1);
    // The refusal also abandons the outer population, so its half-finished mesh never reaches the
    // renderer.
    EXPECT_EQ(outer->canvasRenderer()->meshSetCount(), outerMeshes);
    EXPECT_TRUE(outer->verticesDirty());  // the failed rebuild is still owed
    // The refused graphic still gets its own turn in the phase.
    EXPECT_EQ(graphic_->canvasRenderer()->meshSetCount(), innerMeshes + 1);
    // The buffer is free again afterwards.
    outer->SetVerticesDirty();
    // The hook emptied itself before it ran, so this population goes through undisturbed.
    player_.StepFrame();
    EXPECT_EQ(outer->canvasRenderer()->meshSetCount(), outerMeshes + 1);
}

TEST_F(GraphicTest, GraphicsAreRegisteredWithTheCanvasTheyDrawOn)
{
    EXPECT_EQ(graphic_->canvas(), canvas_);
    const auto& onRoot = GraphicRegistry::GetGraphicsForCanvas(canvas_);
    ASSERT_EQ(onRoot.size(), 1u);
    EXPECT_EQ(onRoot[0], graphic_);

    // A canvas on the graphic's own node is closer than the root one, so the registration moves
    // over at once, without a frame.
    Ref<Canvas> own = graphic_->Node()->AddComponent<Canvas>();
    EXPECT_EQ(graphic_->canvas(), own);
    EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(canvas_).empty());
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(own).size(), 1u);
    graphic_->Enabled(false);
    EXPECT_TRUE(GraphicRegistry::GetGraphicsForCanvas(own).empty());
}

TEST_F(GraphicTest, ANodeWithAPlainTransformDrawsNothing)
{
    Ref<SceneNode> plainNode = SceneNode::CreateChild(canvasNode_, "Plain");
    Ref<PlainGraphic> plain = plainNode->AddComponent<PlainGraphic>();
    EXPECT_FALSE(plain->rectTransform());
    // The renderer exists even without a RectTransform, so the frame below does rebuild the
    // graphic, and with no rect it ends up with an empty mesh.
    ASSERT_TRUE(plain->canvasRenderer());
    player_.StepFrame();
    EXPECT_EQ(plain->canvasRenderer()->GetMesh()->vertexCount(), 0);
}

}  // namespace
}  // namespace Engine::UI
