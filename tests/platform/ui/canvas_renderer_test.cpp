/*
 * Checks what a CanvasRenderer stores when it is given a mesh, materials and textures. The fixture
 * places one renderer on a node below the test canvas, and the tests read its state back through
 * getters and set counters. Material slots have to be created with materialCount before
 * SetMaterial can fill them.
 */
#include "platform/ui/canvas_renderer.h"

#include "platform/core/log.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

class CanvasRendererTest : public UITest {
protected:
    CanvasRendererTest() : renderer_(AddRectNode(canvasNode_, "Renderer")->AddComponent<CanvasRenderer>()) {}

    Ref<CanvasRenderer> renderer_;
};

TEST_F(CanvasRendererTest, ItKeepsItsOwnCopyOfTheMesh)
{
    EXPECT_FALSE(renderer_->GetMesh());
    Ref<Mesh> source = NewObject<Mesh>();
    source->SetVertices({{1, 2, 3}});
    renderer_->SetMesh(*source);
    // If the renderer shared the source mesh, it would now show two vertices.
    source->SetVertices({{4, 5, 6}, {7, 8, 9}});
    ASSERT_EQ(renderer_->GetMesh()->vertexCount(), 1);
    EXPECT_TRUE(renderer_->GetMesh()->vertices()[0].Equals({1, 2, 3}));
    EXPECT_EQ(renderer_->meshSetCount(), 1);
}

TEST_F(CanvasRendererTest, MaterialSlotsMustExistBeforeTheyAreSet)
{
    LogCapture log;
    Ref<Material> material = NewObject<Material>();
    // There are no slots yet, so index 0 is already out of range: an error is logged and the set
    // is not counted.
    renderer_->SetMaterial(material, 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "material index 0"), 1);
    EXPECT_EQ(renderer_->materialSetCount(), 0);
    renderer_->materialCount(2);
    renderer_->SetMaterial(material, 1);
    // Slot 0 exists but was never filled, and index 2 lies past the end; both read as none.
    EXPECT_FALSE(renderer_->GetMaterial(0));
    EXPECT_EQ(renderer_->GetMaterial(1), material);
    EXPECT_FALSE(renderer_->GetMaterial(2));
}

TEST_F(CanvasRendererTest, ClearDropsEverythingItWasGiven)
{
    Ref<Mesh> source = NewObject<Mesh>();
    source->SetVertices({{1, 2, 3}});
    renderer_->SetMesh(*source);
    renderer_->materialCount(1);
    renderer_->SetMaterial(NewObject<Material>(), 0);
    renderer_->SetTexture(NewObject<Texture2D>(2, 2));
    renderer_->SetAlphaTexture(NewObject<Texture2D>(2, 2));
    renderer_->Clear();
    // The mesh is emptied but still there, unlike before the first SetMesh, when GetMesh gives
    // none.
    EXPECT_EQ(renderer_->GetMesh()->vertexCount(), 0);
    EXPECT_EQ(renderer_->materialCount(), 0);
    EXPECT_FALSE(renderer_->texture());
    EXPECT_FALSE(renderer_->alphaTexture());
}

}  // namespace
}  // namespace Engine::UI
