// The distance-field text label: its properties store only changes, and its
// shared material is the graphic's material, so setting the same one again
// marks nothing.

#include "platform/render/material.h"
#include "platform/render/shader.h"
#include "platform/ui/sdf_text.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

// One label on the fixture's canvas, brought through its first frame before each test body runs.
class SdfTextTest : public UITest {
protected:
    SdfTextTest() : text_(AddGraphic<SdfText>(canvasNode_, "SdfText"))
    {
        // Consumes the marks raised by enabling. The dirty counters are running totals and keep
        // them, so tests either add to that history or take a baseline first.
        player_.StepFrame();
    }

    Ref<SdfText> text_;
};

TEST_F(SdfTextTest, SharedMaterialIsTheGraphicMaterialAndTheSameOneIsANoOp)
{
    EXPECT_EQ(text_->sharedMaterial(), Graphic::defaultGraphicMaterial());
    Ref<Material> styled = NewObject<Material>(Shader::Find("UI/Distance Field"));

    text_->sharedMaterial(styled);
    EXPECT_EQ(text_->sharedMaterial(), styled);
    EXPECT_EQ(text_->material(), styled);
    EXPECT_EQ(text_->materialDirtyCount(), 2) << "enable, then the change";
    player_.StepFrame();
    EXPECT_EQ(text_->canvasRenderer()->GetMaterial(), styled);

    // The frame above cleared the earlier mark, so a wrongly raised one would show both in the
    // total and in the flag.
    text_->sharedMaterial(styled);
    EXPECT_EQ(text_->materialDirtyCount(), 2);
    EXPECT_FALSE(text_->materialDirty());

    // Clearing and setting again refreshes, as the styling component does.
    text_->sharedMaterial(Ref<Material>());
    // Null and the styled material each differ from the value held before them, so each call marks
    // once: 2 + 2 = 4.
    text_->sharedMaterial(styled);
    EXPECT_EQ(text_->materialDirtyCount(), 4);
}

TEST_F(SdfTextTest, TextAndFontSizeStoreOnlyChanges)
{
    EXPECT_EQ(text_->fontSize(), 36.0f);
    const int vertices = text_->verticesDirtyCount();
    const int layout = text_->layoutDirtyCount();

    text_->text("");
    text_->fontSize(36.0f);
    EXPECT_EQ(text_->verticesDirtyCount(), vertices);
    EXPECT_EQ(text_->layoutDirtyCount(), layout);

    text_->text("12345");
    text_->fontSize(26.0f);
    EXPECT_EQ(text_->text(), "12345");
    EXPECT_EQ(text_->fontSize(), 26.0f);
    // No frame runs between the two setters, so this counts marks, not rebuilds: one for the text
    // and one for the size.
    EXPECT_EQ(text_->verticesDirtyCount(), vertices + 2);
    EXPECT_EQ(text_->layoutDirtyCount(), layout + 2);
}

TEST_F(SdfTextTest, ItDrawsNoGeometryOfItsOwnYet)
{
    text_->text("12345");
    text_->color(Color(1.0f, 0.0f, 0.0f, 1.0f));
    player_.StepFrame();
    // The mesh exists but stays empty, where a plain graphic would draw its rect.
    EXPECT_EQ(text_->canvasRenderer()->GetMesh()->vertexCount(), 0);
    EXPECT_EQ(text_->color(), Color(1.0f, 0.0f, 0.0f, 1.0f));
}

}  // namespace
}  // namespace Engine::UI
