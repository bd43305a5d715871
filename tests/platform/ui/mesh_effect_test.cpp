/*
 * Tests the mesh effects that draw shifted, tinted copies of a graphic's quad beneath it. The
 * fixture puts one plain graphic on the scene's canvas; a test adds an effect to its node, steps a
 * frame so the mesh is rebuilt, and reads the vertex stream back for ExpectCopy to check six
 * vertices at a time. The last test counts dirty marks instead, to tell real changes from repeated
 * values.
 */
#include <vector>

#include "platform/ui/outline.h"
#include "platform/ui/shadow.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::PlainGraphic;
using Testing::UITest;

class MeshEffectTest : public UITest {
protected:
    MeshEffectTest() : graphic_(AddGraphic<PlainGraphic>(canvasNode_, "Graphic", {20, 10})) {}

    // The stream's vertex i moved back by `offset` equals the plain quad's vertex i.
    static void ExpectCopy(const std::vector<UIVertex>& stream, size_t first, Vector2 offset, Color32 color)
    {
        // The 20 x 10 graphic around its centre, as two triangles without an index list, so the
        // bottom-left and top-right corners appear twice.
        const Vector3 plain[] = {{-10, -5, 0}, {-10, 5, 0}, {10, 5, 0}, {10, 5, 0}, {10, -5, 0}, {-10, -5, 0}};
        for (size_t i = 0; i < 6; ++i) {
            const UIVertex& vertex = stream[first + i];
            EXPECT_TRUE(vertex.position.Equals(plain[i] + Vector3(offset))) << first + i;
            EXPECT_EQ(vertex.color, color) << first + i;
        }
    }

    Ref<PlainGraphic> graphic_;
};

TEST_F(MeshEffectTest, AShadowDrawsAMovedCopyUnderTheOriginal)
{
    graphic_->color({1, 1, 1, 0.5f});  // vertex alpha 128
    Ref<Shadow> shadow = graphic_->Node()->AddComponent<Shadow>();
    shadow->effectColor({1, 0, 0, 1});
    shadow->effectDistance({3, -2});
    player_.StepFrame();
    const std::vector<UIVertex> stream = Stream(*graphic_);
    // Six vertices for the shadow, then six for the graphic: the copy comes first so that the
    // original is drawn over it.
    ASSERT_EQ(stream.size(), 12u);
    ExpectCopy(stream, 0, {3, -2}, Color32(255, 0, 0, 128));  // 255 x 128 / 255
    ExpectCopy(stream, 6, {0, 0}, Color32(255, 255, 255, 128));

    shadow->effectColor({0, 0, 0, 0.5f});  // 128 x 128 / 255 = 64, in integers
    player_.StepFrame();
    EXPECT_EQ(Stream(*graphic_)[0].color, Color32(0, 0, 0, 64));
    // Without the graphic's alpha, the effect's own 128 is used as it is and not multiplied down
    // to 64.
    shadow->useGraphicAlpha(false);
    player_.StepFrame();
    EXPECT_EQ(Stream(*graphic_)[0].color, Color32(0, 0, 0, 128));
}

TEST_F(MeshEffectTest, AnOutlineDrawsFourCopiesInAFixedOrderThenTheOriginal)
{
    Ref<Outline> outline = graphic_->Node()->AddComponent<Outline>();
    outline->effectColor({0, 0, 0, 1});
    outline->effectDistance({2, 1});
    player_.StepFrame();
    const std::vector<UIVertex> stream = Stream(*graphic_);
    ASSERT_EQ(stream.size(), 30u);
    const Color32 black(0, 0, 0, 255);
    ExpectCopy(stream, 0, {2, 1}, black);
    ExpectCopy(stream, 6, {2, -1}, black);
    ExpectCopy(stream, 12, {-2, 1}, black);
    ExpectCopy(stream, 18, {-2, -1}, black);
    ExpectCopy(stream, 24, {0, 0}, Color32(255, 255, 255, 255));
}

TEST_F(MeshEffectTest, SettersAndSwitchingAnEffectMarkTheGraphicsVertices)
{
    Ref<Shadow> shadow = graphic_->Node()->AddComponent<Shadow>();
    // Read after AddComponent, so marks made by adding the shadow stay out of the counts.
    int32_t marks = graphic_->verticesDirtyCount();
    shadow->effectColor(shadow->effectColor());
    shadow->effectDistance(shadow->effectDistance());
    shadow->useGraphicAlpha(true);
    EXPECT_EQ(graphic_->verticesDirtyCount(), marks);
    shadow->effectColor(Color::Red);
    // Each component is limited to a size of 600 and keeps its sign.
    shadow->effectDistance({1000, -1000});
    shadow->useGraphicAlpha(false);
    EXPECT_EQ(graphic_->verticesDirtyCount(), marks + 3);
    EXPECT_TRUE(shadow->effectDistance().Equals({600, -600}));

    // The three further marks come from switching off, switching on and destroying the enabled
    // shadow.
    marks = graphic_->verticesDirtyCount();
    shadow->Enabled(false);
    player_.StepFrame();
    EXPECT_EQ(Stream(*graphic_).size(), 6u);  // a disabled effect does not run
    shadow->Enabled(true);
    DestroyImmediate(shadow);
    EXPECT_EQ(graphic_->verticesDirtyCount(), marks + 3);
}

}  // namespace
}  // namespace Engine::UI
