/*
 * Checks the outline effect at two levels. The static vertex pass is fed a hand-made glyph quad
 * and its output compared with computed corners; the component is then run on canvas graphics,
 * where it widens the rebuilt mesh, assigns materials, asks the canvas for extra channels and
 * refreshes after font atlas rebuilds. GlyphStream and ExpectWidened describe the same six
 * vertices in the same order, and AddQuad builds a graphic with that very quad, so one check
 * serves both levels. Mesh changes and deferred destroys show up after a stepped frame, which is
 * why steps sit between a change and its check.
 */
#include <cmath>
#include <vector>

#include "platform/render/font.h"
#include "platform/ui/text.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "widgets/text/outline_ex.h"
#include "widgets/text/outline_ex_font_fixer.h"

namespace {

using Engine::Color;
using Engine::Font;
using Engine::Material;
using Engine::NewObject;
using Engine::Ref;
using Engine::SceneNode;
using Engine::Vector3;
using Engine::Vector4;
using Engine::UI::AdditionalCanvasShaderChannels;
using Engine::UI::Canvas;
using Engine::UI::Text;
using Engine::UI::UIVertex;
using Engine::UI::Testing::PlainGraphic;

// The glyph quad (0, 0)-(10, 20) with uvs (0, 0)-(1, 1), as the layer
// expands it: triangles (LL, UL, UR), (UR, LR, LL).
std::vector<UIVertex> GlyphStream()
{
    const Vector3 ll{0, 0, 0}, ul{0, 20, 0}, ur{10, 20, 0}, lr{10, 0, 0};
    const Vector4 tll{0, 0, 0, 0}, tul{0, 1, 0, 0}, tur{1, 1, 0, 0}, tlr{1, 0, 0, 0};
    std::vector<UIVertex> stream;
    for (auto [p, t] : {std::pair{ll, tll}, {ul, tul}, {ur, tur}, {ur, tur}, {lr, tlr}, {ll, tll}}) {
        UIVertex v;
        v.position = p;
        v.uv0 = t;
        // Marker values: uv3 is no output of the vertex pass, so these sevens must come through
        // unchanged.
        v.uv3 = {7, 7, 7, 7};
        v.color = {10, 20, 30, 40};
        stream.push_back(v);
    }
    return stream;
}

// Where each vertex of GlyphStream goes with a width in use of w: every
// side moves out by w, and the uvs by w/10 of the u extent and w/20 of the
// v extent.
void ExpectWidened(const std::vector<UIVertex>& stream, float w, float gray, const Color& color)
{
    // ASSERT leaves this helper but not the calling test; it keeps the loop below from indexing
    // past a short stream.
    ASSERT_GE(stream.size(), 6u);
    // The uvs span 1 over 10 units across and 20 units up, so moving a side by w shifts them by
    // w/10 and w/20. With w = 2 the lower left corner goes to (-2, -2) with uv (-0.2, -0.1), and
    // the upper right to (12, 22) with uv (1.2, 1.1).
    const float du = w / 10.0f;
    const float dv = w / 20.0f;
    struct Expected {
        Vector3 position;
        float u, v;
    };
    const Expected lowerLeft{{-w, -w, 0}, -du, -dv};
    const Expected upperLeft{{-w, 20 + w, 0}, -du, 1 + dv};
    const Expected upperRight{{10 + w, 20 + w, 0}, 1 + du, 1 + dv};
    const Expected lowerRight{{10 + w, -w, 0}, 1 + du, -dv};
    const Expected order[] = {lowerLeft, upperLeft, upperRight, upperRight, lowerRight, lowerLeft};
    for (size_t i = 0; i < 6; ++i) {
        const UIVertex& vertex = stream[i];
        EXPECT_TRUE(vertex.position.Equals(order[i].position)) << i;
        EXPECT_NEAR(vertex.uv0.x, order[i].u, 1e-6f) << i;
        EXPECT_NEAR(vertex.uv0.y, order[i].v, 1e-6f) << i;
        // The outline's parameters travel in the vertices: uv0.z holds the width, uv0.w the gray
        // flag, uv1 the uv bounds from before the widening, and uv2 the outline colour. The vertex
        // colour stays the glyph's own.
        EXPECT_EQ(vertex.uv0.z, w) << i;
        EXPECT_EQ(vertex.uv0.w, gray) << i;
        EXPECT_TRUE(vertex.uv1.Equals({0, 0, 1, 1})) << i;
        EXPECT_TRUE(vertex.uv2.Equals({color.r, color.g, color.b, color.a})) << i;
        EXPECT_EQ(vertex.color, Engine::Color32(10, 20, 30, 40)) << i;
    }
}

TEST(OutlineExProcessTest, GlyphQuadsGrowByTheWidthAndKeepTheirTextureScale)
{
    for (float w : {2.0f, 3.0f}) {
        std::vector<UIVertex> stream = GlyphStream();
        OutlineEx::_ProcessVertices(stream, w, 1.0f, {0.5f, 0.25f, 1, 0.75f});
        ExpectWidened(stream, w, 1.0f, {0.5f, 0.25f, 1, 0.75f});
        EXPECT_TRUE(stream[0].uv3.Equals({7, 7, 7, 7}));
    }
}

TEST(OutlineExProcessTest, TrailingVerticesAndZeroEdgesAreHandled)
{
    // Seven vertices: the first six are processed, the seventh is kept.
    std::vector<UIVertex> stream = GlyphStream();
    // The 9s sit where the pass writes width and gray, so a write to this leftover vertex would
    // show.
    UIVertex extra;
    extra.position = {3, 4, 5};
    extra.uv0 = {0.5f, 0.5f, 9, 9};
    stream.push_back(extra);
    OutlineEx::_ProcessVertices(stream, 2.0f, 0.0f, Color::Black);
    ExpectWidened(stream, 2.0f, 0.0f, Color::Black);
    EXPECT_TRUE(stream[6].position.Equals({3, 4, 5}));
    EXPECT_TRUE(stream[6].uv0.Equals({0.5f, 0.5f, 9, 9}));

    // A quad of zero width: positions still grow, uvs take no shift along
    // the zero-length edge and stay finite.
    std::vector<UIVertex> flat = GlyphStream();
    // With every x at 0 the horizontal edge has length zero, and dividing the uv extent by it
    // would give NaN or infinity.
    for (UIVertex& v : flat) v.position.x = 0;
    OutlineEx::_ProcessVertices(flat, 2.0f, 0.0f, Color::Black);
    for (const UIVertex& v : flat) {
        EXPECT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y));
        // The absolute value accepts a move to either side, since a quad without width has no left
        // or right corner to tell apart.
        EXPECT_EQ(std::fabs(v.position.x), 2.0f);
    }
    std::vector<UIVertex> none;
    OutlineEx::_ProcessVertices(none, 2.0f, 0.0f, Color::Black);
    EXPECT_TRUE(none.empty());
}

// Runs the component on a real canvas. The base fixture supplies the canvas, the player that steps
// frames, and the helpers that add graphics and read back their vertex streams.
class OutlineExTest : public Engine::UI::Testing::UITest {
protected:
    // A plain graphic whose rect is (0, 0)-(10, 20), so its quad is the glyph quad.
    Ref<PlainGraphic> AddQuad(const Ref<SceneNode>& parent, const char* name)
    {
        Ref<PlainGraphic> graphic = AddGraphic<PlainGraphic>(parent, name, {10, 20});
        // A pivot at the lower left makes local coordinates run from (0, 0) to (10, 20); a centred
        // one would give -5 to 5 across and break the match with GlyphStream.
        RectOf(graphic->Node())->pivot({0, 0});
        RectOf(graphic->Node())->anchoredPosition({0, 0});
        return graphic;
    }

    Ref<Text> AddText(const char* name, const Ref<Font>& font)
    {
        Ref<Text> text = AddGraphic<Text>(canvasNode_, name, {200, 40});
        text->font(font);
        // Eight characters, which the atlas test below counts as eight quads of six vertices.
        text->text("Outlined");
        return text;
    }
};

TEST_F(OutlineExTest, TheRebuiltStreamIsWidenedByTheScaledWidth)
{
    // The test sets no width, so the component's default of 2 applies; it is multiplied by the
    // canvas scale factor, giving 2 at scale 1 and 3 at scale 1.5.
    for (float scale : {1.0f, 1.5f}) {
        canvas_->scaleFactor(scale);
        Ref<PlainGraphic> quad = AddQuad(canvasNode_, "Quad");
        // These fractions convert to the byte colour (10, 20, 30, 40) that ExpectWidened demands.
        quad->color(Color(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f));
        Ref<OutlineEx> outline = quad->Node()->AddComponent<OutlineEx>();
        outline->color = {1, 0, 0, 0.5f};
        player_.StepFrame();
        std::vector<UIVertex> stream = Stream(*quad);
        ASSERT_EQ(stream.size(), 6u) << "one pass, no extra vertices";
        // The plain graphic's uv3 is zero; compare the rest by hand.
        ExpectWidened(stream, 2.0f * scale, 0.0f, {1, 0, 0, 0.5f});

        // SetGray has to trigger a rebuild by itself, as nothing else marks the graphic before the
        // next frame.
        outline->SetGray(true);
        player_.StepFrame();
        for (const UIVertex& v : Stream(*quad)) EXPECT_EQ(v.uv0.w, 1.0f);
        outline->SetGray(false);
        player_.StepFrame();
        for (const UIVertex& v : Stream(*quad)) EXPECT_EQ(v.uv0.w, 0.0f);

        // A disabled outline leaves the stream alone, also when called directly.
        outline->Enabled(false);
        player_.StepFrame();
        EXPECT_TRUE(Stream(*quad)[0].position.Equals({0, 0, 0}));
        // Calls the mesh hook by hand, without the canvas, so the enabled check must sit inside
        // ModifyMesh and not just in its caller.
        Engine::UI::VertexHelper helper;
        helper.AddUIVertexTriangleStream(GlyphStream());
        outline->ModifyMesh(helper);
        std::vector<UIVertex> untouched;
        helper.GetUIVertexStream(untouched);
        EXPECT_TRUE(untouched[0].position.Equals({0, 0, 0}));
        Engine::DestroyImmediate(quad->Node());
    }
}

TEST_F(OutlineExTest, BatchedOutlinesShareTheMaterialAndOthersOwnACopy)
{
    // A Ref does not keep its object alive: it tests false once the object is destroyed. The
    // checks below use this to follow the lifetime of each copy.
    Ref<Material> material = NewObject<Material>();
    Ref<PlainGraphic> a = AddQuad(canvasNode_, "A");
    Ref<PlainGraphic> b = AddQuad(canvasNode_, "B");
    Ref<OutlineEx> outlineA = a->Node()->AddComponent<OutlineEx>();
    Ref<OutlineEx> outlineB = b->Node()->AddComponent<OutlineEx>();
    outlineA->SetMaterial(material);
    outlineB->SetMaterial(material);
    EXPECT_TRUE(a->material() == material);
    EXPECT_TRUE(b->material() == material);

    outlineA->isBatch = false;
    outlineB->isBatch = false;
    // The mode is applied by SetMaterial, so the call is repeated after isBatch changes.
    outlineA->SetMaterial(material);
    outlineB->SetMaterial(material);
    const Ref<Material> copyA = a->material();
    EXPECT_FALSE(copyA == material);
    EXPECT_FALSE(copyA == b->material());

    // Each call replaces the copy and destroys the old one; none sets none;
    // the last copy goes with the outline.
    outlineA->SetMaterial(material);
    const Ref<Material> copyA2 = a->material();
    // The replaced copy is destroyed with a delay, so a frame must pass before its Ref reads as
    // empty.
    player_.StepFrame();
    EXPECT_FALSE(copyA);
    EXPECT_TRUE(copyA2);
    outlineA->SetMaterial(nullptr);
    player_.StepFrame();
    EXPECT_FALSE(copyA2);
    EXPECT_TRUE(a->material() == a->defaultMaterial());
    const Ref<Material> copyB = b->material();
    Engine::Destroy(outlineB);
    player_.StepFrame();
    EXPECT_FALSE(copyB);
    // The material passed in belongs to the caller and outlives both outlines; just the copies are
    // theirs to destroy.
    EXPECT_TRUE(material);
}

TEST_F(OutlineExTest, CanvasesGetTheTwoExtraChannels)
{
    // Starting with Normal shows that the outline adds its channels to those already set and does
    // not overwrite them.
    canvas_->additionalShaderChannels(AdditionalCanvasShaderChannels::Normal);
    Ref<PlainGraphic> quad = AddQuad(canvasNode_, "Quad");
    quad->Node()->AddComponent<OutlineEx>();
    EXPECT_EQ(canvas_->additionalShaderChannels(), AdditionalCanvasShaderChannels::Normal |
                                                       AdditionalCanvasShaderChannels::TexCoord1 |
                                                       AdditionalCanvasShaderChannels::TexCoord2);

    // Moved under a canvas without them.
    Ref<SceneNode> otherNode = SceneNode::Create("Other", Engine::TypeOf<Engine::UI::RectTransform>());
    Ref<Canvas> other = otherNode->AddComponent<Canvas>();
    // The parent change alone has to bring the channels to the new canvas; no frame is stepped
    // before the check.
    quad->GetTransform()->SetParent(otherNode->GetTransform());
    EXPECT_EQ(other->additionalShaderChannels(),
              AdditionalCanvasShaderChannels::TexCoord1 | AdditionalCanvasShaderChannels::TexCoord2);
}

TEST_F(OutlineExTest, AnAtlasRebuildRefreshesTheOutlinesOfThatFontOnce)
{
    Ref<Font> fontA = Font::CreateBuiltinTestFont();
    // Both fonts have the same content, so the refresh can tell them apart by identity alone.
    Ref<Font> fontB = Font::CreateBuiltinTestFont();
    Ref<Text> a = AddText("A", fontA);
    Ref<Text> b = AddText("B", fontB);
    Ref<OutlineEx> outlineA = a->Node()->AddComponent<OutlineEx>();
    Ref<OutlineEx> outlineB = b->Node()->AddComponent<OutlineEx>();
    EXPECT_TRUE(outlineA->font() == fontA);
    player_.StepFrame();
    // Other code may listen to this event too, so the test compares against a baseline and not
    // against zero.
    const int32_t preRenderListeners = Canvas::preWillRenderCanvases().ListenerCount();

    // Only the outline refresh marks the layout (the text's own atlas
    // handling marks vertices and material).
    const int32_t layoutA = a->layoutDirtyCount();
    const int32_t layoutB = b->layoutDirtyCount();
    Font::RaiseTextureRebuilt(fontA);
    // A second rebuild of the same font in one frame must not add a second dirty entry, listener
    // or refresh.
    Font::RaiseTextureRebuilt(fontA);
    EXPECT_EQ(OutlineExFontFixer::DirtyFontCount(), 1u);
    EXPECT_EQ(Canvas::preWillRenderCanvases().ListenerCount(), preRenderListeners + 1);
    player_.StepFrame();
    EXPECT_EQ(a->layoutDirtyCount(), layoutA + 1);
    EXPECT_EQ(b->layoutDirtyCount(), layoutB);
    EXPECT_EQ(Stream(*a).size(), 6u * 8u);
    // After the refresh the dirty set is empty and the listener is gone, so idle frames cost
    // nothing and the next step marks no layout.
    EXPECT_EQ(OutlineExFontFixer::DirtyFontCount(), 0u);
    EXPECT_EQ(Canvas::preWillRenderCanvases().ListenerCount(), preRenderListeners);
    player_.StepFrame();
    EXPECT_EQ(a->layoutDirtyCount(), layoutA + 1);

    // Destroyed outlines are dropped and never called.
    EXPECT_EQ(OutlineExFontFixer::TrackedCount(), 2u);
    // Destroying the outline takes it off the tracked list at once, before any frame, so the
    // rebuild of fontB below finds nothing to refresh.
    Engine::DestroyImmediate(outlineB);
    EXPECT_EQ(OutlineExFontFixer::TrackedCount(), 1u);
    Font::RaiseTextureRebuilt(fontB);
    player_.StepFrame();
    EXPECT_EQ(b->layoutDirtyCount(), layoutB);
}

TEST_F(OutlineExTest, ARebuildRaisedDuringTheRefreshIsKeptForTheNextFrame)
{
    Ref<Font> fontA = Font::CreateBuiltinTestFont();
    Ref<Font> fontB = Font::CreateBuiltinTestFont();
    Ref<Text> a = AddText("A", fontA);
    Ref<Text> b = AddText("B", fontB);
    a->Node()->AddComponent<OutlineEx>();
    b->Node()->AddComponent<OutlineEx>();
    player_.StepFrame();
    bool raised = false;
    // Registered after the first frame, so the initial build cannot fire it. The flag limits it to
    // one raise, made while A is being refreshed.
    a->RegisterDirtyLayoutCallback([&] {
        if (raised) return;
        raised = true;
        Font::RaiseTextureRebuilt(fontB);
    });
    const int32_t layoutB = b->layoutDirtyCount();
    Font::RaiseTextureRebuilt(fontA);
    player_.StepFrame();
    ASSERT_TRUE(raised);
    EXPECT_EQ(b->layoutDirtyCount(), layoutB);
    // The remaining entry is fontB: a font marked during the refresh is neither handled in the
    // running pass nor lost when that pass clears its work.
    EXPECT_EQ(OutlineExFontFixer::DirtyFontCount(), 1u);
    player_.StepFrame();
    EXPECT_EQ(b->layoutDirtyCount(), layoutB + 1);
}

}  // namespace
