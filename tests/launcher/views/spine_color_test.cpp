/*
 * Tests how the colour modifier affects a graphic's material. Adding or disabling it marks the
 * material dirty, so that the graphic asks for it again. A material is replaced by a black copy
 * when state is set and its shader has no name; otherwise it passes through.
 */
#include "launcher/spine_color.h"

#include <gtest/gtest.h>

#include "platform/render/shader.h"
#include "platform/ui/image.h"
#include "tests/launcher/views/views_test_support.h"

namespace {

using Engine::Ref;

class SpineColorTest : public ViewsTesting::ViewsTest {
protected:
    SpineColorTest()
    {
        image_ = UiChild(MakeCanvasRoot(), "graphic")->AddComponent<Engine::UI::Image>();
        player_.StepFrame();
    }

    Ref<Engine::UI::Image> image_;
};

TEST_F(SpineColorTest, EnableAndDisableMarkTheGraphicMaterial)
{
    // A baseline taken after the fixture's frame, so the test depends on the increase and not on
    // how often the image marked itself before.
    const int32_t before = image_->materialDirtyCount();
    Ref<NativeScripts::SpineColor> modifier = image_->Node()->AddComponent<NativeScripts::SpineColor>();
    EXPECT_EQ(image_->materialDirtyCount(), before + 1);
    modifier->Enabled(false);
    EXPECT_EQ(image_->materialDirtyCount(), before + 2);
}

TEST_F(SpineColorTest, NamedShadersPassThrough)
{
    Ref<NativeScripts::SpineColor> modifier = image_->Node()->AddComponent<NativeScripts::SpineColor>();
    // Set so that the shader's name is what lets the material through, not an idle modifier.
    modifier->state = true;
    Ref<Engine::Material> named = Engine::NewObject<Engine::Material>(Engine::Shader::Find("UI/Default"));
    EXPECT_EQ(modifier->GetModifiedMaterial(named), named);
    EXPECT_EQ(image_->materialForRendering(), image_->material());
    // A null material gives null back, even with state set.
    EXPECT_FALSE(modifier->GetModifiedMaterial(nullptr));
}

// Only reachable with a shader object that has no name.
TEST_F(SpineColorTest, UnnamedShaderGetsOneBlackCopyWhileStateIsSet)
{
    Ref<NativeScripts::SpineColor> modifier = image_->Node()->AddComponent<NativeScripts::SpineColor>();
    Ref<Engine::Material> base = Engine::NewObject<Engine::Material>(Engine::NewObject<Engine::Shader>());
    base->SetFloat("_Glow", 0.5f);
    // State has not been set yet, so even an unnamed shader leaves the material as it is.
    EXPECT_EQ(modifier->GetModifiedMaterial(base), base);

    modifier->state = true;
    Ref<Engine::Material> replaced = modifier->GetModifiedMaterial(base);
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, base);
    // The value set on the base reappears, so the replacement is a copy and not a blank material.
    EXPECT_EQ(replaced->GetFloat("_Glow"), 0.5f);
    EXPECT_EQ(replaced->GetColor(""), Engine::Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(replaced->Flags(), Engine::HideFlags::HideAndDontSave);
    // The second call must return the same copy; making one per call would pile up materials.
    EXPECT_EQ(modifier->GetModifiedMaterial(base), replaced);
}

}  // namespace
