// The Text graphic on the built-in test font (size 20: narrow glyphs
// advance 10 with the box x 2..8, y 0..16; wide ones advance 20 with the
// box x 2..18; ascent 16, descent 4, line height 20). Its node is 200 x 100
// around its pivot, so its rect is (-100, -50) .. (100, 50).

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/ui/layout_utility.h"
#include "platform/ui/text.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

// The base fixture builds the engine and canvas before this class adds anything. Setters only mark
// a text as dirty, and its mesh is rebuilt inside player_.StepFrame(), so a test that reads
// geometry sets its properties, steps a frame and then looks at the mesh.
class TextTest : public UITest {
protected:
    TextTest() : font_(Font::CreateBuiltinTestFont()) {}

    // Only the font, size and content are set here. The tests rely on the remaining defaults:
    // upper-left alignment, wrapping, truncation and a line spacing of 1.
    Ref<Text> MakeText(const std::string& content, Vector2 size = {200.0f, 100.0f})
    {
        Ref<Text> text = AddGraphic<Text>(canvasNode_, "Text", size);
        text->font(font_);
        text->fontSize(20);
        text->text(content);
        return text;
    }

    // The mesh pointer is dereferenced without a check, so step a frame first to let the text hand
    // a mesh to its renderer.
    static const Mesh& MeshOf(const Text& text) { return *text.canvasRenderer()->GetMesh(); }

    // The lower-left and upper-right corners of each drawn quad.
    static std::vector<std::pair<Vector2, Vector2>> Boxes(const Text& text)
    {
        const std::vector<Vector3>& vertices = MeshOf(text).vertices();
        std::vector<std::pair<Vector2, Vector2>> boxes;
        // Each quad is four vertices in the order lower-left, upper-left, upper-right,
        // lower-right, so i and i + 2 are opposite corners. The bound adds to i because size() - 3
        // would wrap around on an empty mesh.
        for (size_t i = 0; i + 3 < vertices.size(); i += 4) {
            boxes.push_back({{vertices[i].x, vertices[i].y}, {vertices[i + 2].x, vertices[i + 2].y}});
        }
        return boxes;
    }

    // The size must be the pixel size the glyph was made at, which is the font size times the
    // canvas scale. A failed lookup fails the test but still returns, so the comparisons that
    // follow may report errors as well.
    CharacterInfo Glyph(char32_t codePoint, int32_t size = 20) const
    {
        CharacterInfo info;
        EXPECT_TRUE(font_->GetCharacterInfo(codePoint, info, size));
        return info;
    }

    // Shared by every text from MakeText, so an atlas rebuild that one text causes concerns the
    // others too.
    Ref<Font> font_;
};

using Box = std::pair<Vector2, Vector2>;

TEST_F(TextTest, EachGlyphIsOneQuadAtItsPenWithItsAtlasCorners)
{
    Ref<Text> text = MakeText("AB");
    text->color(Color(1.0f, 0.5f, 0.0f, 1.0f));
    player_.StepFrame();

    const Mesh& mesh = MeshOf(*text);
    // Baseline at the top minus the ascent: 50 - 16 = 34.
    const std::vector<Vector3> expected = {
        {-98, 34, 0}, {-98, 50, 0}, {-92, 50, 0}, {-92, 34, 0},  // A: pen 0, box 2..8
        {-88, 34, 0}, {-88, 50, 0}, {-82, 50, 0}, {-82, 34, 0},  // B: pen 10
    };
    EXPECT_EQ(mesh.vertices(), expected);
    // The second quad repeats the index pattern of the first, shifted by its four vertices.
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    const std::vector<Vector4>& uvs = mesh.GetUVs(0);
    ASSERT_EQ(uvs.size(), 8u);
    for (size_t quad = 0; quad < 2; ++quad) {
        const CharacterInfo info = Glyph(quad == 0 ? U'A' : U'B');
        // The texture corners follow the same order as the positions. A mismatch here would draw
        // the glyph flipped or rotated even though its box is right.
        EXPECT_EQ(uvs[quad * 4 + 0], Vector4(info.uvBottomLeft));
        EXPECT_EQ(uvs[quad * 4 + 1], Vector4(info.uvTopLeft));
        EXPECT_EQ(uvs[quad * 4 + 2], Vector4(info.uvTopRight));
        EXPECT_EQ(uvs[quad * 4 + 3], Vector4(info.uvBottomRight));
    }
    // The 0.5 green channel is 127.5 in bytes and is expected to round up to 128.
    for (const Color32& color : mesh.colors32()) EXPECT_EQ(color, Color32(255, 128, 0, 255));
    EXPECT_EQ(text->canvasRenderer()->texture(), Ref<Texture>(font_->atlasTexture()));
}

struct AlignmentCase {
    TextAnchor anchor;
    Vector2 firstCorner;  // lower-left of "A" in "AB" (a line 20 wide, a block 20 high)
};

TEST_F(TextTest, AlignmentPlacesTheLineAndTheBlockInTheRect)
{
    // The line leaves 200 - 20 = 180 free across and the block 100 - 20 = 80 free down. Centring
    // moves the corner by half of that, from -98 to -8 and from 34 to -6; right and lower
    // alignment move it by all of it, to 82 and -46.
    const AlignmentCase cases[] = {
        {TextAnchor::UpperLeft, {-98, 34}},   {TextAnchor::UpperCenter, {-8, 34}},   {TextAnchor::UpperRight, {82, 34}},
        {TextAnchor::MiddleLeft, {-98, -6}},  {TextAnchor::MiddleCenter, {-8, -6}},  {TextAnchor::MiddleRight, {82, -6}},
        {TextAnchor::LowerLeft, {-98, -46}},  {TextAnchor::LowerCenter, {-8, -46}},  {TextAnchor::LowerRight, {82, -46}},
    };
    Ref<Text> text = MakeText("AB");
    for (const AlignmentCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        text->alignment(c.anchor);
        player_.StepFrame();
        const std::vector<Box> boxes = Boxes(*text);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].first, c.firstCorner);
        EXPECT_EQ(boxes[1].first, c.firstCorner + Vector2(10, 0));
    }
}

TEST_F(TextTest, WrappedLinesStackByThePitchAndTruncateToTheRect)
{
    // 55 wide: "hello" (50) fits, " world" wraps; line 2 sits 20 lower.
    Ref<Text> text = MakeText("hello world", {55.0f, 100.0f});
    player_.StepFrame();
    std::vector<Box> boxes = Boxes(*text);
    ASSERT_EQ(boxes.size(), 10u);
    // The rect is 55 wide around its pivot, so its left edge is -27.5, and the glyph box starts 2
    // further in.
    EXPECT_EQ(boxes[0].first, Vector2(-25.5f, 34));
    // The space draws no quad, so "hello" takes boxes 0 to 4 and 'w' is box 5.
    EXPECT_EQ(boxes[5].first, Vector2(-25.5f, 14)) << "'w' starts line 2";

    text->lineSpacing(1.5f);
    player_.StepFrame();
    // The spacing scales the line height, 1.5 x 20 = 30, and the second baseline drops from 34 to
    // 34 - 30 = 4. The first line does not move.
    EXPECT_EQ(Boxes(*text)[5].first, Vector2(-25.5f, 4)) << "pitch 30";

    // 45 high holds one line block of 20 and a second one (20 + 30 > 45 does not).
    RectOf(text->Node())->sizeDelta({55.0f, 45.0f});
    player_.StepFrame();
    EXPECT_EQ(Boxes(*text).size(), 5u);
    // The rect is still too low for two lines. Only the overflow mode changes, so the return of
    // the second line comes from it alone.
    text->verticalOverflow(VerticalWrapMode::Overflow);
    player_.StepFrame();
    EXPECT_EQ(Boxes(*text).size(), 10u);
}

TEST_F(TextTest, NothingToDrawGivesAnEmptyMesh)
{
    // Each change is applied to a fresh "AB" that would otherwise draw two quads, so an empty mesh
    // can only come from that one change.
    const std::function<void(Text&)> cases[] = {
        [](Text& text) { text.text(""); },
        [](Text& text) { text.fontSize(0); },
        [](Text& text) { text.fontSize(-5); },
        [](Text& text) { text.font(Ref<Font>()); },
        [](Text& text) { text.text(" \u3000\n "); },                // whitespace only
        [](Text& text) { text.text("\uE000\uE001"); },               // only missing characters
        [](Text& text) { RectOf(text.Node())->sizeDelta({200.0f, 19.0f}); },  // no whole line fits
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Ref<Text> text = MakeText("AB");
        cases[i](*text);
        player_.StepFrame();
        // The mesh must still exist here, since MeshOf dereferences it: nothing to draw means zero
        // vertices, not a missing mesh.
        EXPECT_EQ(MeshOf(*text).vertexCount(), 0);
        DestroyImmediate(text->Node());
    }
}

TEST_F(TextTest, MissingCharactersDrawNothingAndTakeNoRoom)
{
    Ref<Text> text = MakeText("A\uE000B");
    player_.StepFrame();
    const std::vector<Box> boxes = Boxes(*text);
    ASSERT_EQ(boxes.size(), 2u);
    // 'A' advances the pen by 10 and the missing character by nothing, so 'B' has its box at -100
    // + 10 + 2 = -88.
    EXPECT_EQ(boxes[1].first.x, -88.0f) << "B right after A";
}

TEST_F(TextTest, MultiByteTextCountsCodePoints)
{
    // Six UTF-8 bytes, two characters, two wide quads; then a malformed byte
    // drawn as U+FFFD (wide in the test font).
    Ref<Text> text = MakeText("中文");
    player_.StepFrame();
    std::vector<Box> boxes = Boxes(*text);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], Box({-98, 34}, {-82, 50}));
    // The first wide glyph advances 20, so the second box runs from -100 + 20 + 2 = -78 to -62.
    // Counting bytes instead of code points would give six quads.
    EXPECT_EQ(boxes[1], Box({-78, 34}, {-62, 50}));
    EXPECT_EQ(MeshOf(*text).GetUVs(0)[4], Vector4(Glyph(U'文').uvBottomLeft));

    // The byte 0xFF never occurs in valid UTF-8. Its replacement is placed at pen 10, after the
    // narrow 'A', and is 16 wide: -88 to -72.
    text->text("A\xFF");
    player_.StepFrame();
    boxes = Boxes(*text);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], Box({-88, 34}, {-72, 50}));
}

TEST_F(TextTest, RichTextMarkupIsDrawnAsTyped)
{
    Ref<Text> text = MakeText("<b>A</b>");
    ASSERT_TRUE(text->supportRichText());
    player_.StepFrame();
    // The string has eight characters, and each tag character gets its own quad although rich text
    // support is on.
    EXPECT_EQ(Boxes(*text).size(), 8u);
}

struct SetterCase {
    const char* name;
    std::function<void(Text&)> setSame;
    std::function<void(Text&)> setOther;
    // Layout marks expected from setOther. It is 0 for alignment and vertical overflow, which move
    // or cut lines inside the rect without changing the preferred size; a vertex mark is expected
    // in every case.
    int layoutMarks;
};

TEST_F(TextTest, SettersMarkOnlyOnAChange)
{
    Ref<Font> otherFont = Font::CreateBuiltinTestFont();
    // All rows run on one text and leave their changed value behind. That works because each row
    // touches a different property, so setSame still matches the value MakeText or the default
    // gave it.
    const SetterCase cases[] = {
        {"text", [](Text& t) { t.text("AB"); }, [](Text& t) { t.text("ABC"); }, 1},
        {"font", [this](Text& t) { t.font(font_); }, [&](Text& t) { t.font(otherFont); }, 1},
        {"fontSize", [](Text& t) { t.fontSize(20); }, [](Text& t) { t.fontSize(21); }, 1},
        {"lineSpacing", [](Text& t) { t.lineSpacing(1.0f); }, [](Text& t) { t.lineSpacing(1.5f); }, 1},
        {"alignment", [](Text& t) { t.alignment(TextAnchor::UpperLeft); },
         [](Text& t) { t.alignment(TextAnchor::MiddleCenter); }, 0},
        {"horizontalOverflow", [](Text& t) { t.horizontalOverflow(HorizontalWrapMode::Wrap); },
         [](Text& t) { t.horizontalOverflow(HorizontalWrapMode::Overflow); }, 1},
        {"verticalOverflow", [](Text& t) { t.verticalOverflow(VerticalWrapMode::Truncate); },
         [](Text& t) { t.verticalOverflow(VerticalWrapMode::Overflow); }, 0},
        {"supportRichText", [](Text& t) { t.supportRichText(true); }, [](Text& t) { t.supportRichText(false); }, 1},
    };
    Ref<Text> text = MakeText("AB");
    // Clears the marks left by creation; otherwise the check that setSame leaves the vertices
    // clean would fail on the first row.
    player_.StepFrame();
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters only grow, so each row compares against its own starting values.
        const int vertices = text->verticesDirtyCount();
        const int layout = text->layoutDirtyCount();
        c.setSame(*text);
        EXPECT_EQ(text->verticesDirtyCount(), vertices);
        EXPECT_EQ(text->layoutDirtyCount(), layout);
        EXPECT_FALSE(text->verticesDirty());

        c.setOther(*text);
        EXPECT_EQ(text->verticesDirtyCount(), vertices + 1);
        EXPECT_EQ(text->layoutDirtyCount(), layout + c.layoutMarks);
        player_.StepFrame();
    }
}

TEST_F(TextTest, AnAtlasRebuildOfItsFontRebuildsTheTextWhileActive)
{
    Ref<Text> text = MakeText("AB");
    Ref<Text> otherFontText = MakeText("AB");
    otherFontText->font(Font::CreateBuiltinTestFont());
    Ref<Text> disabled = MakeText("AB");
    player_.StepFrame();
    // Disabled after the frame has cleaned it, so a dirty flag seen later could only come from the
    // font's notification.
    disabled->Enabled(false);

    // Raises the notification directly, without changing the atlas, to test who listens apart from
    // what a real rebuild does.
    Font::RaiseTextureRebuilt(font_);
    EXPECT_TRUE(text->verticesDirty());
    EXPECT_TRUE(text->materialDirty());
    EXPECT_FALSE(otherFontText->verticesDirty());
    EXPECT_FALSE(disabled->verticesDirty());

    // A text no longer tracks the font it left.
    text->font(otherFontText->font());
    // Consumes the marks made by the font change, so the last check sees only the effect of the
    // second notification.
    player_.StepFrame();
    Font::RaiseTextureRebuilt(font_);
    EXPECT_FALSE(text->verticesDirty());
}

TEST_F(TextTest, AGrowingAtlasReachesEveryTextOfTheFont)
{
    Ref<Text> small = MakeText("A");
    Ref<Text> large = MakeText("A", {2000.0f, 100.0f});
    large->fontSize(64);
    player_.StepFrame();
    // Holding a reference keeps the old atlas alive, so it can be told apart from its replacement.
    const Ref<Texture2D> firstAtlas = font_->atlasTexture();

    // 26 glyphs of size 64 overflow the first atlas while `large` rebuilds
    // its vertices (its material is clean).
    large->text("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    player_.StepFrame();
    // The checks below mean nothing unless the atlas was really replaced, so the test stops here
    // if it was not.
    ASSERT_NE(font_->atlasTexture(), firstAtlas);
    EXPECT_EQ(large->canvasRenderer()->texture(), Ref<Texture>(font_->atlasTexture()))
        << "the text that caused the rebuild takes the new atlas in the same rebuild";
    EXPECT_EQ(small->canvasRenderer()->texture(), Ref<Texture>(firstAtlas));
    // The other text still shows the old atlas after this frame. It has only been marked, and
    // catches up in the next frame, with new texture coordinates as well as the new texture.
    EXPECT_TRUE(small->verticesDirty());

    player_.StepFrame();
    EXPECT_EQ(small->canvasRenderer()->texture(), Ref<Texture>(font_->atlasTexture()));
    EXPECT_EQ(MeshOf(*small).GetUVs(0)[0], Vector4(Glyph(U'A').uvBottomLeft));
}

TEST_F(TextTest, GlyphsAreMadeAtTheCanvasScaleAndPlacedInLocalUnits)
{
    canvas_->scaleFactor(2.0f);
    Ref<Text> text = MakeText("AB");
    player_.StepFrame();
    // Size-40 glyphs halved give the size-20 geometry.
    const std::vector<Box> boxes = Boxes(*text);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], Box({-98, 34}, {-92, 50}));
    EXPECT_EQ(boxes[1], Box({-88, 34}, {-82, 50}));
    // Font size 20 at scale 2 asks for 40-pixel glyphs, so the texture coordinates belong to the
    // size-40 entry even though the positions match size 20.
    EXPECT_EQ(MeshOf(*text).GetUVs(0)[0], Vector4(Glyph(U'A', 40).uvBottomLeft));
    EXPECT_EQ(text->pixelsPerUnit(), 2.0f);
}

TEST_F(TextTest, PreferredSizesComeFromTheLaidOutText)
{
    Ref<Text> text = MakeText("AB CD", {30.0f, 10.0f});
    // No frame has been stepped: the getters lay out the text when asked. Five characters of 10
    // make 50, the space included.
    EXPECT_EQ(text->preferredWidth(), 50.0f) << "one line, never wrapped";
    EXPECT_EQ(text->preferredHeight(), 40.0f) << "two wrapped lines at width 30, not truncated";
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(RectOf(text->Node())), 50.0f);
    text->horizontalOverflow(HorizontalWrapMode::Overflow);
    EXPECT_EQ(text->preferredHeight(), 20.0f);
    EXPECT_EQ(text->minWidth(), 0.0f);
    EXPECT_EQ(text->flexibleWidth(), -1.0f);

    // Empty text has no lines at all, so its height is 0 rather than one line of 20.
    text->text("");
    EXPECT_EQ(text->preferredWidth(), 0.0f);
    EXPECT_EQ(text->preferredHeight(), 0.0f);
}

struct BadBoxCase {
    Vector2 size;
    HorizontalWrapMode horizontal;
    VerticalWrapMode vertical;
    float lineSpacing;
    size_t quads;
};

TEST_F(TextTest, DegenerateRectsAndSpacingsKeepTheVerticesFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero width with wrapping still leaves one glyph on each line, so "AB" becomes two lines, 40
    // high. That fits a height of 100 but not a height of 0, where truncation leaves no quads.
    const BadBoxCase cases[] = {
        {{0, 0}, HorizontalWrapMode::Wrap, VerticalWrapMode::Truncate, 1.0f, 0},
        {{0, 0}, HorizontalWrapMode::Wrap, VerticalWrapMode::Overflow, 1.0f, 2},  // a glyph per line
        {{0, 100}, HorizontalWrapMode::Wrap, VerticalWrapMode::Truncate, 1.0f, 2},
        {{200, 0}, HorizontalWrapMode::Overflow, VerticalWrapMode::Overflow, 1.0f, 2},
        {{200, 100}, HorizontalWrapMode::Wrap, VerticalWrapMode::Overflow, nan, 2},
        {{0, 100}, HorizontalWrapMode::Wrap, VerticalWrapMode::Overflow, inf, 2},
        {{0, 100}, HorizontalWrapMode::Wrap, VerticalWrapMode::Overflow, -1.0f, 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const BadBoxCase& c = cases[i];
        Ref<Text> text = MakeText("AB", c.size);
        // Centring on both axes makes each coordinate depend on the rect and on the measured text,
        // so a bad width, height or spacing would show up in the vertices.
        text->alignment(TextAnchor::MiddleCenter);
        text->horizontalOverflow(c.horizontal);
        text->verticalOverflow(c.vertical);
        text->lineSpacing(c.lineSpacing);
        player_.StepFrame();
        EXPECT_EQ(Boxes(*text).size(), c.quads);
        for (const Vector3& vertex : MeshOf(*text).vertices()) {
            EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y)) << vertex.x << ", " << vertex.y;
        }
        EXPECT_TRUE(std::isfinite(text->preferredWidth()));
        EXPECT_TRUE(std::isfinite(text->preferredHeight()));
        DestroyImmediate(text->Node());
    }
}

TEST_F(TextTest, ATextLongerThanOneMeshDrawsWhatFitsAndWarns)
{
    // Must exist before the frame is stepped, because the warning is logged during the rebuild.
    LogCapture log;
    Ref<Text> text = MakeText(std::string(20000, 'A'));
    // With the default modes the rect would hold 20 glyphs on each of 5 lines, and truncation
    // would leave 100, far below the mesh limit.
    text->horizontalOverflow(HorizontalWrapMode::Overflow);
    player_.StepFrame();
    // A mesh takes at most 64999 vertices. 16249 quads need 64996, and one more would make 65000,
    // which FillMesh refuses.
    EXPECT_EQ(MeshOf(*text).vertexCount(), 4 * 16249);
    EXPECT_EQ(log.Count(LogLevel::Warning, "has 20000 glyphs, more than one mesh holds"), 1);
}

}  // namespace
}  // namespace Engine::UI
