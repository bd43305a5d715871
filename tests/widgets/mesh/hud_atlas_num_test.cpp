/*
 * Exercises two layers: a helper that gathers vertices and triangles and fills a mesh with them,
 * and a label that lays out text as one quad for each character of a picture font. The fixture
 * puts a filter, a renderer and a label on one node and hands the label its font before
 * activation. Tests then call the label's setters, or write its colour field and step a frame, and
 * read the resulting mesh back. Several tests first paint or clear the mesh by hand, so that a
 * skipped write can be told from a repeated one.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/picture_font.h"
#include "platform/render/texture_2d.h"
#include "tests/support/allocation_counter/allocation_counter.h"
#include "widgets/mesh/hud_atlas_num.h"
#include "widgets/mesh/simple_vertex_helper.h"

namespace {

using Engine::CharacterInfo;
using Engine::Color;
using Engine::Color32;
using Engine::Mesh;
using Engine::Ref;
using Engine::SceneNode;
using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;

// A picture of width w and height h at u0..u1 of the atlas.
CharacterInfo Picture(char32_t codePoint, int32_t w, int32_t h, float u0, float u1)
{
    CharacterInfo info;
    info.index = codePoint;
    info.glyphWidth = w;
    info.glyphHeight = h;
    info.advance = w + 3;  // not used by the label
    info.bearing = 2;      // not used either
    // The picture takes the full height of the atlas, v from 0 to 1, so only u tells the pictures
    // apart.
    info.uvBottomLeft = {u0, 0.0f};
    info.uvTopLeft = {u0, 1.0f};
    info.uvTopRight = {u1, 1.0f};
    info.uvBottomRight = {u1, 0.0f};
    return info;
}

TEST(SimpleVertexHelperTest, BuildsAndFillsAMesh)
{
    Engine::TestPlayer player;
    SimpleVertexHelper helper;
    EXPECT_EQ(helper.currentVertCount(), 0);
    // The three corners differ in every component that is checked later, so a swapped or shifted
    // entry shows.
    helper.AddVert({0, 0, 0}, Color32(1, 2, 3, 4), {0, 0});
    helper.AddVert({0, 2, 0}, Color32(5, 6, 7, 8), {0, 1});
    helper.AddVert({3, 2, 1}, Color32(9, 9, 9, 9), {1, 1});
    helper.AddTriangle(0, 1, 2);
    EXPECT_EQ(helper.currentIndexCount(), 3);

    Ref<Mesh> mesh = Engine::NewObject<Mesh>();
    // A stale vertex and a stale normal are planted. The helper is given no normals, so only a
    // real clear can remove the old one.
    mesh->SetVertices({{9, 9, 9}});
    mesh->SetNormals({{0, 0, 1}});
    helper.FillMesh(*mesh);
    ASSERT_EQ(mesh->vertexCount(), 3);
    EXPECT_TRUE(mesh->normals().empty()) << "the mesh is cleared first";
    EXPECT_EQ(mesh->colors32()[1], Color32(5, 6, 7, 8));
    // Uvs go in with two components and come back with four, the last two being 0.
    EXPECT_TRUE(mesh->GetUVs(0)[2].Equals({1, 1, 0, 0}));
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(mesh->bounds().max().Equals({3, 2, 1}));

    // Read back: the same lists; a mesh without colours or uvs pads them.
    SimpleVertexHelper copy(*mesh);
    EXPECT_EQ(copy.currentVertCount(), 3);
    EXPECT_EQ(copy.currentIndexCount(), 3);
    Ref<Mesh> bare = Engine::NewObject<Mesh>();
    bare->SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    bare->SetTriangles({0, 1, 2}, 0);
    SimpleVertexHelper padded(*bare);
    Ref<Mesh> refilled = Engine::NewObject<Mesh>();
    padded.FillMesh(*refilled);
    ASSERT_EQ(refilled->colors32().size(), 3u);
    EXPECT_EQ(refilled->colors32()[2], Color32(255, 255, 255, 255));
    EXPECT_TRUE(refilled->GetUVs(0)[2].Equals({0, 0, 0, 0}));

    // The helper stays usable after Dispose: the count reads 0, and the next vertex starts a new
    // list, giving 1 and not 4.
    helper.Dispose();
    EXPECT_EQ(helper.currentVertCount(), 0);
    helper.AddVert({1, 1, 1}, Color32(), {0, 0});  // lists made again
    EXPECT_EQ(helper.currentVertCount(), 1);
}

TEST(SimpleVertexHelperTest, RefusesAMeshOf65000Vertices)
{
    Engine::TestPlayer player;
    SimpleVertexHelper helper;
    // One vertex below the limit is still accepted. The vertex added after the first fill makes
    // exactly 65000, which is refused.
    for (int i = 0; i < 64999; ++i) helper.AddVert({static_cast<float>(i), 0, 0}, Color32(), {0, 0});
    Ref<Mesh> mesh = Engine::NewObject<Mesh>();
    helper.FillMesh(*mesh);
    EXPECT_EQ(mesh->vertexCount(), 64999);
    helper.AddVert({0, 0, 0}, Color32(), {0, 0});
    try {
        helper.FillMesh(*mesh);
        // FAIL returns from the test and does not throw, so the handler below sees only what
        // FillMesh throws.
        FAIL() << "no error";
    } catch (const Engine::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Mesh can not have more than 65000 vertices");
    }
    // Clearing comes before the size check, so a refused fill also loses the 64999 vertices that
    // were there.
    EXPECT_EQ(mesh->vertexCount(), 0) << "the mesh stays cleared";
}

class HudAtlasNumTest : public ::testing::Test {
protected:
    HudAtlasNumTest()
    {
        // Binding to the renderer happens while the label is activated, so the atlas, the font,
        // the filter and the renderer are all in place before AddLabel runs.
        material_->mainTexture(atlas_);
        font_ = Engine::PictureFont::Create(material_, {Picture(U'1', 10, 16, 0.0f, 0.25f),
                                                        Picture(U'2', 12, 14, 0.25f, 0.5f),
                                                        Picture(U'\u00B7', 4, 4, 0.5f, 0.6f)});
        node_ = SceneNode::Create("Label");
        filter_ = node_->AddComponent<Engine::MeshFilter>();
        renderer_ = node_->AddComponent<Engine::MeshRenderer>();
        label_ = AddLabel(node_);
    }

    // A label whose font is set before its creation callback, as stored data would be.
    Ref<HudAtlasNum> AddLabel(const Ref<SceneNode>& node)
    {
        // On an active node the creation callback would run inside AddComponent, before the font
        // is assigned. Deactivating the node holds it back until SetActive(true).
        node->SetActive(false);
        Ref<HudAtlasNum> label = node->AddComponent<HudAtlasNum>();
        label->font = font_;
        node->SetActive(true);
        return label;
    }

    const Mesh& LabelMesh() { return *label_->Mesh(); }

    // Members are built in this order and destroyed in reverse, so the player exists before the
    // engine objects and outlives them. The atlas and the material are ready before the
    // constructor body uses them.
    Engine::TestPlayer player_;
    Ref<Engine::Texture2D> atlas_ = Engine::NewObject<Engine::Texture2D>(64, 16);
    Ref<Engine::Material> material_ = Engine::NewObject<Engine::Material>(Engine::Shader::Find("UI/Default Font"));
    Ref<Engine::Font> font_;
    Ref<SceneNode> node_;
    Ref<Engine::MeshFilter> filter_;
    Ref<Engine::MeshRenderer> renderer_;
    Ref<HudAtlasNum> label_;
};

TEST_F(HudAtlasNumTest, TheTextIsCentredOnTheOrigin)
{
    label_->SetText("12", 2, Color(1, 0.5f, 0, 1));
    EXPECT_EQ(label_->StartX(), -12.0f);  // sum = 10 + 2 + 12 + 2 = 26; (2 - 26) / 2
    const Mesh& mesh = LabelMesh();
    ASSERT_EQ(mesh.vertexCount(), 8);
    // Each quad begins where the last one ended plus the padding: '1' runs from -12 to -2, the
    // padding of 2 leads to 0, and '2' runs to 12. All stand on y = 0 and are as tall as their
    // pictures, 16 and 14.
    const std::vector<Vector3> expected = {{-12, 0, 0}, {-12, 16, 0}, {-2, 16, 0}, {-2, 0, 0},
                                           {0, 0, 0},   {0, 14, 0},   {12, 14, 0}, {12, 0, 0}};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(mesh.vertices()[i].Equals(expected[i])) << i;
    EXPECT_TRUE(mesh.GetUVs(0)[1].Equals({0, 1, 0, 0}));
    EXPECT_TRUE(mesh.GetUVs(0)[6].Equals({0.5f, 1, 0, 0}));
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(mesh.colors32()[5], Color32(255, 128, 0, 255));
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    // The filter holds the same mesh object as the label, so later rebuilds show without assigning
    // it again.
    EXPECT_EQ(filter_->sharedMesh(), label_->Mesh());
    EXPECT_EQ(mesh.Name(), "HudAtlasNum");
    EXPECT_TRUE(mesh.isDynamic());
    EXPECT_EQ(mesh.Flags(), Engine::HideFlags::HideAndDontSave);

    struct Case {
        const char* name;
        std::string text;
        int32_t padding;
        float startX;
        int32_t vertices;
    };
    // The start is (padding - sum) / 2, where sum adds width + padding for each character. Empty
    // text gives (3 - 0) / 2 = 1.5; "1\xFF" with padding 1 gives (1 - (11 + 1)) / 2 = -5.5, the
    // missing character having width 0.
    const Case cases[] = {
        {"empty text", "", 3, 1.5f, 0},
        {"a character the font lacks is a zero-size quad", "1x", 0, -5.0f, 8},
        {"a two-byte character", "\xC2\xB7", 0, -2.0f, 4},
        {"a malformed byte reads as U+FFFD, which the font lacks", "1\xFF", 1, -5.5f, 8},
    };
    for (const Case& c : cases) {
        label_->SetText(c.text, c.padding, Color::White);
        EXPECT_EQ(label_->StartX(), c.startX) << c.name;
        EXPECT_EQ(LabelMesh().vertexCount(), c.vertices) << c.name;
    }
    // These checks rely on the last case still being in the mesh: -5.5 + 10 + 1 = 5.5. Opposite
    // corners coincide, so the quad has no area.
    EXPECT_TRUE(LabelMesh().vertices()[4].Equals({5.5f, 0, 0})) << "the missing character sits after the padding";
    EXPECT_TRUE(LabelMesh().vertices()[6].Equals({5.5f, 0, 0}));
}

TEST_F(HudAtlasNumTest, ColourChangesRewriteOnlyTheColours)
{
    label_->SetText("12");
    // Copied by value, so that the comparison below is with the state before the colour change.
    const std::vector<Vector3> positions = LabelMesh().vertices();
    const std::vector<Vector4> uvs = LabelMesh().GetUVs(0);

    label_->Color({0.25f, 0.5f, 1.0f, 1.0f});
    ASSERT_EQ(LabelMesh().colors().size(), 8u);
    EXPECT_EQ(LabelMesh().colors()[7], Color(0.25f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(LabelMesh().vertices(), positions);
    EXPECT_EQ(LabelMesh().GetUVs(0), uvs);

    // Within 1e-10 squared distance nothing is written.
    label_->Mesh()->SetColors(std::vector<Color>(8, Color::Black));
    // Red moves by 5e-6, a squared distance of 2.5e-11, so the black marker stays. The refused
    // value is not stored either. Below, two components move by 1e-5 each, 2e-10 together, and the
    // colour is written.
    label_->Color({0.250005f, 0.5f, 1.0f, 1.0f});
    EXPECT_EQ(LabelMesh().colors()[0], Color::Black);
    EXPECT_EQ(label_->Color(), Color(0.25f, 0.5f, 1.0f, 1.0f));
    label_->Color({0.25001f, 0.50001f, 1.0f, 1.0f});
    EXPECT_EQ(LabelMesh().colors()[0], Color(0.25001f, 0.50001f, 1.0f, 1.0f));
}

TEST_F(HudAtlasNumTest, TransparentBlackOnAFreshLabelIsApplied)
{
    // The colour last applied starts at (0, 0, 0, 0) while the colour is white.
    label_->SetText("1");
    // The request has to be compared with the current colour, white. Compared with the last
    // applied one it would look like no change and be dropped.
    label_->Color({0, 0, 0, 0});
    EXPECT_EQ(label_->Color(), Color(0, 0, 0, 0));
    EXPECT_EQ(LabelMesh().colors()[0], Color(0, 0, 0, 0));
}

TEST_F(HudAtlasNumTest, ADirectlyWrittenColourIsAppliedAfterTheAnimationStep)
{
    label_->SetText("12");
    player_.StepFrame();  // the first step applies the starting colour
    // Writing the field goes round the setter, so the mesh keeps its white until the next frame
    // finds that the field differs from the colour last applied.
    label_->m_Color = {1, 0, 0, 1};
    EXPECT_EQ(LabelMesh().colors32()[0], Color32(255, 255, 255, 255));
    player_.StepFrame();
    EXPECT_EQ(LabelMesh().colors()[0], Color(1, 0, 0, 1));

    label_->Mesh()->SetColors(std::vector<Color>(8, Color::Black));
    player_.StepFrame();
    EXPECT_EQ(LabelMesh().colors()[0], Color::Black) << "no change, no rewrite";
}

TEST_F(HudAtlasNumTest, PaddingAlwaysRebuilds)
{
    label_->SetText("1");
    // The mesh is emptied by hand, so the 4 vertices can only come from a rebuild, though the
    // padding keeps its value.
    label_->Mesh()->Clear();
    label_->Padding(label_->Padding());
    EXPECT_EQ(LabelMesh().vertexCount(), 4);

    // A label whose text was never set builds the empty text.
    Ref<HudAtlasNum> fresh = AddLabel(SceneNode::Create("Fresh"));
    fresh->Padding(5);
    EXPECT_EQ(fresh->StartX(), 2.5f);
    EXPECT_EQ(fresh->Mesh()->vertexCount(), 0);
}

TEST_F(HudAtlasNumTest, TheRendererDrawsWithTheFontMaterialAndAtlas)
{
    // Neither a text nor a frame step came before this, so activation alone must have bound both.
    EXPECT_EQ(renderer_->sharedMaterial(), material_);
    Engine::MaterialPropertyBlock block;
    renderer_->GetPropertyBlock(block);
    EXPECT_EQ(block.GetTexture("_MainTex"), atlas_);
}

TEST_F(HudAtlasNumTest, AMeshAlreadyInTheFilterIsCopied)
{
    Ref<SceneNode> node = SceneNode::Create("Prefilled");
    Ref<Mesh> original = Engine::NewObject<Mesh>();
    original->Name("Original");
    original->SetVertices({{1, 2, 3}});
    node->AddComponent<Engine::MeshFilter>()->sharedMesh(original);
    Ref<HudAtlasNum> label = AddLabel(node);
    const Ref<Mesh> mesh = label->Mesh();
    EXPECT_NE(mesh, original);
    EXPECT_EQ(mesh->Name(), "HudAtlasNum");
    EXPECT_TRUE(mesh->vertices()[0].Equals({1, 2, 3}));
    EXPECT_EQ(node->GetComponent<Engine::MeshFilter>()->sharedMesh(), mesh);
    label->SetText("2");
    // The mesh reference was taken before SetText, so this also shows that a build refills the
    // same object and does not replace it.
    EXPECT_EQ(mesh->vertexCount(), 4) << "the first build overwrites it";
    EXPECT_EQ(original->vertexCount(), 1);
}

TEST_F(HudAtlasNumTest, MissingPartsAndBadValues)
{
    // No font (or a destroyed one): building and binding do nothing.
    Ref<HudAtlasNum> noFont = SceneNode::Create("NoFont")->AddComponent<HudAtlasNum>();
    noFont->SetText("12");
    noFont->UpdateMaterial();
    // The start keeps its initial 0, a sign that no layout ran.
    EXPECT_EQ(noFont->StartX(), 0.0f);

    // No filter or renderer: the mesh is built, nothing shows it.
    Ref<HudAtlasNum> bare = AddLabel(SceneNode::Create("Bare"));
    bare->SetText("1");
    EXPECT_EQ(bare->Mesh()->vertexCount(), 4);

    Engine::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    label_->SetText("1");
    label_->Color({nan, 0, 0, 1});
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(label_->Color(), Color::White);
    // The setter's check is passed by here, so the frame step has to stop the NaN itself.
    label_->m_Color = {0, nan, 0, 1};
    player_.StepFrame();
    EXPECT_EQ(LabelMesh().colors32()[0], Color32(255, 255, 255, 255)) << "a NaN written directly is not applied";

    // Too many characters: the error goes to the caller, the mesh stays empty.
    EXPECT_THROW(label_->SetText(std::string(16250, '1')), Engine::ArgumentException);
    // Four vertices a character: 16250 characters make exactly 65000 and are refused, while 16249
    // make 64996 and fit.
    EXPECT_EQ(LabelMesh().vertexCount(), 0);
    label_->SetText(std::string(16249, '2'));
    EXPECT_EQ(LabelMesh().vertexCount(), 64996);

    // The mesh keeps its 64996 vertices from the build above; building "1" would have left 4.
    Engine::DestroyImmediate(font_);
    label_->SetText("1");
    EXPECT_EQ(LabelMesh().vertexCount(), 64996) << "a destroyed font builds nothing";
}

TEST_F(HudAtlasNumTest, ARebuildAllocatesNothing)
{
    // Both texts have eight characters, so the buffers keep their size, but the order differs and
    // each rebuild writes other positions.
    const std::string texts[] = {"12121212", "21212121"};
    for (int i = 0; i < 2; ++i) {  // the shared lists and the mesh's channels grow once
        label_->SetText(texts[i]);
        label_->Color({0.5f, 0.5f, 0.5f, static_cast<float>(i)});
    }
    // Counting starts after the warm-up. The warm-up ended on index 1 and the loop starts on 0, so
    // each colour differs from the one before and none is skipped as unchanged.
    Testing::AllocationCountScope counting;
    for (int i = 0; i < 50; ++i) {
        label_->SetText(texts[i % 2]);
        label_->Color({0.5f, 0.5f, 0.5f, static_cast<float>(i % 2)});
    }
    EXPECT_EQ(counting.Count(), 0);
}

}  // namespace
