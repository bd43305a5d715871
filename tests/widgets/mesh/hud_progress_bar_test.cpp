/*
 * Checks a progress bar that draws a sprite cut to a fill amount. Setters store values and, where
 * the picture depends on them, mark the bar dirty; the next frame of the test player rebuilds the
 * mesh, so the tests set, step and then read. A change of the fill amount also starts a blink,
 * whose strength travels in the w of the second uv channel and follows game time. Removing the
 * sprite is different: it clears the mesh and rebinds the texture at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_2d.h"
#include "widgets/mesh/hud_progress_bar.h"

namespace {

using Common::HudProgressBar;
using Engine::Color;
using Engine::Color32;
using Engine::Ref;
using Engine::SceneNode;
using Engine::Vector3;
using Engine::Vector4;
using FillMethod = HudProgressBar::FillMethod;

// A bar on a node with a filter and a renderer, showing a 400 x 100 pixel
// sprite at 100 pixels per unit pivoted at its lower-left corner: drawing
// rectangle (0, 0)-(4, 1), texture rectangle (0, 0)-(1, 1).
class HudProgressBarTest : public ::testing::Test {
protected:
    HudProgressBarTest()
    {
        node_ = SceneNode::Create("Bar");
        filter_ = node_->AddComponent<Engine::MeshFilter>();
        renderer_ = node_->AddComponent<Engine::MeshRenderer>();
        texture_ = Engine::NewObject<Engine::Texture2D>(400, 100);
        sprite_ = Engine::Sprite::Create(texture_, {0, 0, 400, 100}, {0, 0}, 100.0f);
        bar_ = node_->AddComponent<HudProgressBar>();
        bar_->sprite(sprite_);
    }

    const Engine::Mesh& Mesh() { return *bar_->mesh(); }

    // The corners of quad q of the mesh (positions and uv0) as (min, max).
    void ExpectQuad(int q, Vector4 xy, Vector4 uv)
    {
        // Corners run lower left, upper left, upper right, lower right; x and y of each argument
        // hold the minimum, z and w the maximum. Uvs are compared at two opposite corners only.
        const auto& positions = Mesh().vertices();
        const auto& uvs = Mesh().GetUVs(0);
        // On failure this leaves only the helper, before the indexing below could run past the
        // end; the calling test goes on.
        ASSERT_GE(positions.size(), static_cast<size_t>(4 * q + 4));
        const size_t first = static_cast<size_t>(4 * q);
        EXPECT_TRUE(positions[first].Equals({xy.x, xy.y, 0})) << q;
        EXPECT_TRUE(positions[first + 1].Equals({xy.x, xy.w, 0})) << q;
        EXPECT_TRUE(positions[first + 2].Equals({xy.z, xy.w, 0})) << q;
        EXPECT_TRUE(positions[first + 3].Equals({xy.z, xy.y, 0})) << q;
        EXPECT_TRUE(uvs[first].Equals({uv.x, uv.y, 0, 0})) << q;
        EXPECT_TRUE(uvs[first + 2].Equals({uv.z, uv.w, 0, 0})) << q;
    }

    // Declared first, so the player is built before the engine objects and destroyed after them.
    Engine::TestPlayer player_;
    Ref<SceneNode> node_;
    Ref<Engine::MeshFilter> filter_;
    Ref<Engine::MeshRenderer> renderer_;
    Ref<Engine::Texture2D> texture_;
    Ref<Engine::Sprite> sprite_;
    Ref<HudProgressBar> bar_;
};

TEST_F(HudProgressBarTest, TheMeshCarriesTheVertexLayoutAndIsShownByTheFilter)
{
    bar_->color({1.0f, 0.5f, 0.0f, 1.0f});
    bar_->blinkColor({0.25f, 0.5f, 0.75f, 0.0f});
    player_.StepFrame();

    const Engine::Mesh& mesh = Mesh();
    EXPECT_EQ(filter_->sharedMesh(), bar_->mesh());
    EXPECT_TRUE(mesh.isDynamic());
    EXPECT_EQ(mesh.Flags(), Engine::HideFlags::HideAndDontSave);
    ExpectQuad(0, {0, 0, 4, 1}, {0, 0, 1, 1});
    ASSERT_EQ(mesh.vertexCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // 0.5 * 255 is 127.5 and rounds to 128.
        EXPECT_EQ(mesh.colors32()[i], Color32(255, 128, 0, 255)) << i;
        // The blink colour travels as plain floats, so values such as 0.25 arrive without rounding
        // to bytes.
        EXPECT_TRUE(mesh.GetUVs(1)[i].Equals({0.25f, 0.5f, 0.75f, 0.0f})) << i;
        EXPECT_TRUE(mesh.normals()[i].Equals({0, 0, -1})) << i;
        EXPECT_TRUE(mesh.tangents()[i].Equals({1, 0, 0, -1})) << i;
    }
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    // The bar leaves the material alone and passes the sprite's texture through the property
    // block.
    EXPECT_EQ(renderer_->sharedMaterial(), nullptr);
    Engine::MaterialPropertyBlock block;
    renderer_->GetPropertyBlock(block);
    EXPECT_EQ(block.GetTexture("_MainTex"), texture_);
}

TEST_F(HudProgressBarTest, FillsCutTheSpriteQuad)
{
    struct Case {
        const char* name;
        FillMethod method;
        int32_t origin;
        bool clockwise;
        float amount;
        std::vector<std::pair<Vector4, Vector4>> quads;  // (xy min-max, uv min-max)
    };
    // The sprite is 4 units wide and 1 high, so a horizontal amount of 0.25 covers 1 unit and a
    // quarter of u; from the right it begins at x = 3 and u = 0.75. Amounts above 1 are not
    // clamped: 1.5 reaches x = 6 and u = 1.5. The full circle is built from four quarter quads of
    // 2 by 0.5, and untouched quarters add no vertices.
    const std::vector<Case> cases = {
        {"horizontal from the left", FillMethod::Horizontal, 0, true, 0.25f, {{{0, 0, 1, 1}, {0, 0, 0.25f, 1}}}},
        {"horizontal from the right", FillMethod::Horizontal, 1, true, 0.25f, {{{3, 0, 4, 1}, {0.75f, 0, 1, 1}}}},
        {"vertical from the top", FillMethod::Vertical, 1, true, 0.25f, {{{0, 0.75f, 4, 1}, {0, 0.75f, 1, 1}}}},
        {"above one stretches", FillMethod::Horizontal, 0, true, 1.5f, {{{0, 0, 6, 1}, {0, 0, 1.5f, 1}}}},
        {"the smallest amount is a sliver", FillMethod::Horizontal, 0, true, 0.001f,
         {{{0, 0, 0.004f, 1}, {0, 0, 0.001f, 1}}}},
        {"below it nothing", FillMethod::Horizontal, 0, true, 0.0009f, {}},
        {"half a clockwise circle keeps the left quarters", FillMethod::Radial360, 0, true, 0.5f,
         {{{0, 0, 2, 0.5f}, {0, 0, 0.5f, 0.5f}}, {{0, 0.5f, 2, 1}, {0, 0.5f, 0.5f, 1}}}},
        {"a nearly full quarter turn is whole", FillMethod::Radial90, 0, false, 0.9995f,
         {{{0, 0, 4, 1}, {0, 0, 1, 1}}}},
        {"an unknown method draws nothing below 1", static_cast<FillMethod>(7), 0, true, 0.5f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The method goes first because setting it puts the origin back to 0. In the other order
        // the step from horizontal to vertical would lose origin 1 and fill from the bottom.
        bar_->fillMethod(c.method);
        bar_->fillOrigin(c.origin);
        bar_->fillClockwise(c.clockwise);
        bar_->fillAmount(c.amount);
        player_.StepFrame();
        ASSERT_EQ(Mesh().vertexCount(), static_cast<int32_t>(4 * c.quads.size()));
        for (size_t q = 0; q < c.quads.size(); ++q) ExpectQuad(static_cast<int>(q), c.quads[q].first, c.quads[q].second);
        EXPECT_EQ(Mesh().GetTriangles(0).size(), 6 * c.quads.size());
    }
}

TEST_F(HudProgressBarTest, ARadialCutMovesTheCornersOfTheQuad)
{
    // Radial90 around the lower-left corner, counter-clockwise, a third of
    // a quarter turn (30 degrees): cos > sin, so the upper corners drop to
    // tan 30 of the height and both move to the right edge, leaving the
    // triangle (0, 0), (4, 0.577), (4, 0) in the sprite's units.
    bar_->fillMethod(FillMethod::Radial90);
    bar_->fillClockwise(false);
    bar_->fillAmount(1.0f / 3.0f);
    player_.StepFrame();
    const auto& positions = Mesh().vertices();
    const auto& uvs = Mesh().GetUVs(0);
    ASSERT_EQ(positions.size(), 4u);
    const float tan30 = 0.57735f;
    // The second and third corners coincide, so the triangle 0, 1, 2 has no area and 2, 3, 0 is
    // the part that shows.
    const Vector3 expected[] = {{0, 0, 0}, {4, tan30, 0}, {4, tan30, 0}, {4, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(positions[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(positions[i].y, expected[i].y, 1e-5f) << i;
        // Uvs are cut together with the positions, so the picture is cropped and not squeezed: u
        // is x / 4 and v equals y.
        EXPECT_NEAR(uvs[i].x, expected[i].x / 4, 1e-5f) << i;
        EXPECT_NEAR(uvs[i].y, expected[i].y, 1e-5f) << i;
    }
}

TEST_F(HudProgressBarTest, AFillChangeBlinksTheSecondChannelAndEnds)
{
    bar_->blinkTime(0.4f);
    bar_->blinkColor({1, 0, 0, 0});
    bar_->fillAmount(0.5f);
    player_.StepFrame(0.4f);  // the blink of this change runs out
    player_.StepFrame();
    // A start time of 0 stands for no blink, so the checks below begin from an idle bar.
    ASSERT_EQ(bar_->blinkStartTime(), 0.0f);

    bar_->fillAmount(0.50005f);  // less than 1e-4: no change
    EXPECT_FALSE(bar_->isDirty());
    EXPECT_EQ(bar_->blinkStartTime(), 0.0f);
    EXPECT_EQ(bar_->fillAmount(), 0.5f);

    // Measured from the stored 0.5, because the smaller change above was dropped: 2e-4 is over the
    // limit of 1e-4.
    bar_->fillAmount(0.5002f);
    EXPECT_TRUE(bar_->isDirty());
    EXPECT_EQ(bar_->blinkStartTime(), Engine::Time::GameTime());
    struct Step {
        float seconds;
        float alpha;
        bool running;
    };
    // With a blink time of 0.4 s the frames end at a quarter, a half and the whole of it. The
    // strengths 0.75, 1 and 0 are what 4t(1 - t) gives at those points.
    for (const Step& step : {Step{0.1f, 0.75f, true}, Step{0.1f, 1.0f, true}, Step{0.2f, 0.0f, false}}) {
        player_.StepFrame(step.seconds);
        ASSERT_EQ(Mesh().vertexCount(), 4);
        EXPECT_NEAR(Mesh().GetUVs(1)[0].w, step.alpha, 1e-4f);
        EXPECT_EQ(Mesh().GetUVs(1)[0].x, 1.0f);
        EXPECT_EQ(bar_->blinkStartTime() != 0.0f, step.running);
    }
    // Ended: the bar is idle again and keeps its last mesh.
    const int32_t before = Mesh().vertexCount();
    // Emptying the mesh by hand makes a rebuild visible: it would bring the 4 vertices back.
    bar_->mesh()->Clear();
    player_.StepFrame();
    EXPECT_EQ(Mesh().vertexCount(), 0) << "an idle bar does not rebuild; it had " << before;
}

TEST_F(HudProgressBarTest, ABlinkTimeOfZeroOrLessEndsARunningBlink)
{
    for (float blinkTime : {0.0f, -1.0f}) {
        bar_->blinkTime(0.4f);
        // The amount has to change in both passes to start a blink: 1 goes to 0.25, then 0.25 to
        // 0.75. A fixed value would be no change the second time.
        bar_->fillAmount(bar_->fillAmount() > 0.5f ? 0.25f : 0.75f);
        bar_->blinkTime(blinkTime);
        player_.StepFrame(0.0f);  // no time passed: 0 / 0 would be NaN
        EXPECT_EQ(bar_->blinkStartTime(), 0.0f) << blinkTime;
        EXPECT_EQ(Mesh().GetUVs(1)[0].w, 0.0f) << blinkTime;
    }
}

TEST_F(HudProgressBarTest, SettersMarkTheBarAndTheMethodResetsTheOrigin)
{
    // A new bar is dirty, so one frame clears the flag before the setters are watched.
    player_.StepFrame();
    bar_->fillOrigin(3);
    EXPECT_TRUE(bar_->isDirty());
    player_.StepFrame();
    EXPECT_FALSE(bar_->isDirty());
    bar_->fillMethod(FillMethod::Radial180);
    EXPECT_EQ(bar_->fillOrigin(), 0);
    EXPECT_TRUE(bar_->isDirty());
    player_.StepFrame();
    bar_->blinkTime(1.0f);
    bar_->blinkColor({0, 1, 0, 1});
    EXPECT_FALSE(bar_->isDirty()) << "blink settings are only stored";
}

TEST_F(HudProgressBarTest, WithoutASpriteTheRendererGetsWhiteAndNothingIsDrawn)
{
    player_.StepFrame();
    ASSERT_EQ(Mesh().vertexCount(), 4);
    Engine::MaterialPropertyBlock block;
    // A value the bar knows nothing about is planted, to show that the bar edits the renderer's
    // block and does not replace it.
    block.SetFloat("_Other", 2.0f);
    renderer_->SetPropertyBlock(block);

    bar_->blinkTime(0.5f);
    bar_->sprite(nullptr);
    bar_->fillAmount(0.3f);  // starts a blink that cannot draw
    // No frame has passed since the sprite was removed, so the setter itself emptied the mesh.
    EXPECT_EQ(Mesh().vertexCount(), 0);
    renderer_->GetPropertyBlock(block);
    EXPECT_EQ(block.GetTexture("_MainTex"), Engine::Texture2D::whiteTexture());
    EXPECT_EQ(block.GetFloat("_Other"), 2.0f) << "the block's other values survive";
    player_.StepFrame();
    EXPECT_EQ(bar_->blinkStartTime(), 0.0f) << "no sprite ends the blink";
    EXPECT_EQ(Mesh().vertexCount(), 0);

    // A destroyed sprite counts as none: the next rebuild clears the mesh.
    bar_->sprite(sprite_);
    player_.StepFrame();
    ASSERT_EQ(Mesh().vertexCount(), 4);
    Engine::DestroyImmediate(sprite_);
    // Destroying the sprite calls no setter, so the bar has to be marked by hand before a rebuild
    // can notice the loss.
    bar_->SetDirty();
    player_.StepFrame();
    EXPECT_EQ(Mesh().vertexCount(), 0);
}

TEST(HudProgressBarNodeTest, WorksWithoutRendererOrFilter)
{
    Engine::TestPlayer player;
    Ref<SceneNode> node = SceneNode::Create("Bare");
    Ref<HudProgressBar> bar = node->AddComponent<HudProgressBar>();
    bar->sprite(Engine::Sprite::Create(Engine::NewObject<Engine::Texture2D>(10, 10), {0, 0, 10, 10}, {0, 0}, 10.0f));
    player.StepFrame();
    EXPECT_EQ(bar->mesh()->vertexCount(), 4) << "the mesh is built though nothing shows it";
    // 10 pixels at 10 pixels per unit make a quad of 1 by 1, whose upper right corner is (1, 1).
    EXPECT_TRUE(bar->mesh()->vertices()[2].Equals({1, 1, 0}));
}

TEST_F(HudProgressBarTest, BadValuesAreRefusedOrDrawnFinite)
{
    // Clears the dirty flag, so that the check after the refused values means something.
    player_.StepFrame();
    Engine::LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    bar_->fillAmount(nan);
    bar_->fillAmount(inf);
    bar_->blinkTime(nan);
    bar_->blinkColor({nan, 0, 0, 1});
    // One entry for each refused call; the stored values keep their defaults.
    EXPECT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(bar_->fillAmount(), 1.0f);
    EXPECT_EQ(bar_->blinkTime(), 0.0f);
    EXPECT_EQ(bar_->blinkColor(), Color(0, 0, 0, 0));
    EXPECT_FALSE(bar_->isDirty());

    // Unlike the setters above, this one takes the values. They are made finite when drawn: NaN
    // and negative infinity become 0, positive infinity 255 and 0.5 becomes 128.
    bar_->color({nan, inf, -inf, 0.5f});
    player_.StepFrame();
    ASSERT_EQ(Mesh().vertexCount(), 4);
    EXPECT_EQ(Mesh().colors32()[0], Color32(0, 255, 0, 128));
}

TEST(HudProgressBarGeometryTest, DrawingDimensionsAndHelpers)
{
    Engine::TestPlayer player;
    Ref<HudProgressBar> bar = SceneNode::Create("Bar")->AddComponent<HudProgressBar>();
    // Without a sprite the rectangle is inside out, minimum at the largest float and maximum at
    // the lowest, as before any point has been taken in.
    const Vector4 none = bar->GetDrawingDimensions();
    EXPECT_EQ(none.x, std::numeric_limits<float>::max());
    EXPECT_EQ(none.z, std::numeric_limits<float>::lowest());

    // A centred sprite: its own mesh spans -1..1 by -0.5..0.5.
    bar->sprite(Engine::Sprite::Create(Engine::NewObject<Engine::Texture2D>(200, 100), {0, 0, 200, 100},
                                       {0.5f, 0.5f}, 100.0f));
    EXPECT_TRUE(bar->GetDrawingDimensions().Equals({-1, -0.5f, 1, 0.5f}));

    Engine::UI::VertexHelper helper;
    HudProgressBar::AddQuad(helper, {1, 2, 0}, {3, 4, 0}, Color32(1, 2, 3, 4), {0, 0, 0, 1}, {0, 0, 0}, {1, 1, 0});
    Engine::UI::UIVertex v;
    // Vertex 1 is the upper left corner, so it mixes the minimum x, 1, with the maximum y, 4, and
    // likewise in uv.
    helper.PopulateUIVertex(v, 1);
    EXPECT_TRUE(v.position.Equals({1, 4, 0}));
    EXPECT_TRUE(v.uv0.Equals({0, 1, 0, 0}));
    EXPECT_EQ(helper.currentIndexCount(), 6);

    struct Case {
        float x, expected;
    };
    // Inputs outside 0 to 1 are clamped. Inside, the result is x * x * (3 - 2x): for 0.25 that is
    // 0.0625 * 2.5 = 0.15625.
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 0.5f}, Case{0.25f, 0.15625f}, Case{2, 1}}) {
        EXPECT_FLOAT_EQ(HudProgressBar::Smoothstep(0, 1, c.x), c.expected) << c.x;
    }
}

}  // namespace
