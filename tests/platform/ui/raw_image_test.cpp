/*
 * Tests a graphic that shows a texture, or a part of it, as one quad over its rect. Some tests
 * step a frame and inspect the mesh and texture handed to the canvas renderer; the others call the
 * image directly and check the texture it picks, its dirty counters, its native size or the
 * material it returns.
 */
#include "platform/ui/raw_image.h"

#include <cmath>

#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

class RawImageTest : public UITest {
protected:
    RawImageTest() : image_(AddGraphic<RawImage>(canvasNode_, "Image", {40, 20})) {}

    Ref<RawImage> image_;
};

TEST_F(RawImageTest, TheQuadSpansTheRectWithTheUVRectsCorners)
{
    image_->texture(NewObject<Texture2D>(64, 32));
    image_->uvRect({0.25f, 0.5f, 0.5f, 0.5f});
    image_->color({0, 0, 1, 1});
    player_.StepFrame();
    Ref<Mesh> mesh = image_->canvasRenderer()->GetMesh();
    ASSERT_EQ(mesh->vertexCount(), 4);
    // Corners of the 40 x 20 rect around its centre, clockwise from bottom-left; the UVs below
    // must keep the same order.
    const Vector3 positions[] = {{-20, -10, 0}, {-20, 10, 0}, {20, 10, 0}, {20, -10, 0}};
    // The UV rect holds a corner and a size, so x runs from 0.25 to 0.25 + 0.5 = 0.75 and y from
    // 0.5 to 1.
    const Vector4 uvs[] = {{0.25f, 0.5f}, {0.25f, 1.0f}, {0.75f, 1.0f}, {0.75f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(mesh->vertices()[static_cast<size_t>(i)].Equals(positions[i])) << i;
        EXPECT_TRUE(mesh->GetUVs(0)[static_cast<size_t>(i)].Equals(uvs[i])) << i;
        EXPECT_EQ(mesh->colors32()[static_cast<size_t>(i)], Color32(0, 0, 255, 255));
    }
    // Both triangles share the diagonal from vertex 0 to vertex 2, which is why four vertices are
    // enough.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(image_->canvasRenderer()->texture(), image_->texture());
}

TEST_F(RawImageTest, TheMainTextureFallsBackToTheMaterialsThenWhite)
{
    EXPECT_EQ(image_->mainTexture(), Texture2D::whiteTexture());
    Ref<Material> material = NewObject<Material>();
    Ref<Texture2D> onMaterial = NewObject<Texture2D>(8, 8);
    material->mainTexture(onMaterial);
    image_->material(material);
    EXPECT_EQ(image_->mainTexture(), onMaterial);
    Ref<Texture2D> own = NewObject<Texture2D>(8, 8);
    image_->texture(own);
    EXPECT_EQ(image_->mainTexture(), own);
    DestroyImmediate(own);  // a destroyed texture counts as none
    EXPECT_EQ(image_->mainTexture(), onMaterial);
}

TEST_F(RawImageTest, SettersMarkOnlyOnARealChange)
{
    Ref<Texture2D> texture = NewObject<Texture2D>(8, 8);
    // The expected values below add up from these two baselines, so a step put in between shifts
    // the later sums.
    const int32_t vertices = image_->verticesDirtyCount();
    const int32_t materials = image_->materialDirtyCount();
    image_->texture(texture);
    image_->texture(texture);
    EXPECT_EQ(image_->verticesDirtyCount(), vertices + 1);
    EXPECT_EQ(image_->materialDirtyCount(), materials + 1);
    image_->uvRect({0, 0, 1, 1});  // the default
    EXPECT_EQ(image_->verticesDirtyCount(), vertices + 1);
    image_->uvRect({std::nanf(""), 0, 1, 1});
    image_->uvRect({std::nanf(""), 0, 1, 1});  // NaN is never equal: both store
    EXPECT_EQ(image_->verticesDirtyCount(), vertices + 3);
    // Maskable is already true, so only the switch to false adds a material mark: one from the
    // texture and one from here.
    image_->maskable(true);
    image_->maskable(false);
    EXPECT_EQ(image_->materialDirtyCount(), materials + 2);
}

TEST_F(RawImageTest, NativeSizeIsTheTexturePartShownWithTheAnchorsTogether)
{
    Ref<RectTransform> rect = RectOf(image_->Node());
    // Stretched anchors would add the parent's size to the rect. SetNativeSize pulls anchorMax
    // onto anchorMin, so the size no longer depends on the parent.
    rect->anchorMin({0, 0});
    rect->anchorMax({1, 1});
    image_->texture(NewObject<Texture2D>(64, 32));
    // Half of the 64 texels across and all 32 upwards give a native size of 32 x 32.
    image_->uvRect({0, 0, 0.5f, 1});
    image_->SetNativeSize();
    EXPECT_TRUE(rect->anchorMax().Equals({0, 0}));
    EXPECT_FLOAT_EQ(rect->rect().width, 32);
    EXPECT_FLOAT_EQ(rect->rect().height, 32);
}

TEST_F(RawImageTest, ATextureWithoutPixelsGivesFiniteUVs)
{
    // With a width and height of zero, a plain 1 / width would be infinite and spread into the
    // UVs.
    image_->texture(NewObject<Texture2D>(0, 0));
    player_.StepFrame();
    for (const Vector4& uv : image_->canvasRenderer()->GetMesh()->GetUVs(0)) {
        EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
    }
}

TEST_F(RawImageTest, ItsOwnMaskingModificationHandsTheMaterialBack)
{
    Ref<Material> material = NewObject<Material>();
    image_->material(material);
    EXPECT_EQ(image_->GetModifiedMaterial(material), material);
    EXPECT_EQ(image_->materialForRendering(), material);
}

}  // namespace
}  // namespace Engine::UI
