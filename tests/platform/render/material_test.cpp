/*
 * Tests materials, which combine a shader reference with their own property values, keywords, tag
 * overrides and pass switches. Whether a property exists is answered by the shader, while values
 * are stored under any name, declared or not. The copy tests change one side after copying and
 * read the other, to show that the two share no state.
 */
#include "platform/render/material.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/texture_2d.h"

namespace Engine {
namespace {

class MaterialTest : public ::testing::Test {
protected:
    TestPlayer player_;
};

TEST_F(MaterialTest, HasPropertyAnswersFromTheShaderWhileValuesAreKeptForAnyName)
{
    Ref<Material> material = NewObject<Material>(Shader::Find("UI/Default"));
    EXPECT_TRUE(material->HasProperty("_MainTex"));
    EXPECT_TRUE(material->HasProperty(Shader::PropertyToID("_Color")));
    // The UI/Default shader does not declare "_Width", yet reading it is allowed and gives zero.
    EXPECT_FALSE(material->HasProperty("_Width"));
    EXPECT_EQ(material->GetFloat("_Width"), 0.0f);
    EXPECT_FALSE(material->mainTexture());

    material->SetFloat("_Width", 2.5f);
    material->SetInt(Shader::PropertyToID("_Mode"), 3);
    // The color and mainTexture accessors are shortcuts for the "_Color" and "_MainTex"
    // properties, as the reads by name and id below show.
    material->color(Color::Red);
    material->SetVector("_Offset", Vector4(1, 2, 3, 4));
    Ref<Texture2D> texture = NewObject<Texture2D>(2, 2);
    material->mainTexture(texture);
    EXPECT_FALSE(material->HasProperty("_Width")) << "a value does not declare a property";
    EXPECT_EQ(material->GetFloat(Shader::PropertyToID("_Width")), 2.5f);
    EXPECT_EQ(material->GetInt("_Mode"), 3);
    // Red is (1, 0, 0, 1), read back through the vector getter from the entry the colour setter
    // wrote.
    EXPECT_TRUE(material->GetVector("_Color").Equals(Vector4(1, 0, 0, 1)));  // colours are vectors
    EXPECT_TRUE(material->GetColor("_Offset").Equals(Color(1, 2, 3, 4)));
    EXPECT_EQ(material->GetTexture(Shader::PropertyToID("_MainTex")), texture);

    // A material may exist without a shader. It stores values, but with nothing to declare them
    // HasProperty stays false until a shader is assigned.
    Ref<Material> shaderless = NewObject<Material>();
    shaderless->SetFloat("_Width", 1.0f);
    EXPECT_FALSE(shaderless->HasProperty("_Width"));
    shaderless->shader(Shader::Find("UI/Distance Field"));
    // The answer follows the shader assigned now, not the one present at construction.
    EXPECT_TRUE(shaderless->HasProperty("_FaceDilate"));
}

TEST_F(MaterialTest, ACopyTakesEverythingAndThenGoesItsOwnWay)
{
    Ref<Material> source = NewObject<Material>(Shader::Find("UI/Default"));
    source->Name("Hero");
    source->SetFloat("_Width", 1.0f);
    source->EnableKeyword("OUTLINE_ON");
    // The argument's type picks the constructor: a Ref<Material> copies, a Ref<Shader> starts a
    // fresh material.
    Ref<Material> copy = NewObject<Material>(source);
    EXPECT_EQ(copy->Name(), "Hero");
    EXPECT_EQ(copy->shader(), source->shader());
    EXPECT_EQ(copy->GetFloat("_Width"), 1.0f);
    EXPECT_TRUE(copy->IsKeywordEnabled("OUTLINE_ON"));
    // Changes the value and the keyword on the copy only, so a shared container would show up in
    // the source reads below.
    copy->SetFloat("_Width", 4.0f);
    copy->DisableKeyword("OUTLINE_ON");
    EXPECT_EQ(source->GetFloat("_Width"), 1.0f);
    EXPECT_TRUE(source->IsKeywordEnabled("OUTLINE_ON"));
    // The empty reference is typed as a material so that the copying constructor is the one that
    // must reject it.
    EXPECT_THROW(NewObject<Material>(Ref<Material>()), ArgumentNullException);
}

TEST_F(MaterialTest, KeywordsAreASetInEnableOrder)
{
    Ref<Material> material = NewObject<Material>();
    material->EnableKeyword("B");
    material->EnableKeyword("A");
    // Enabling "B" again neither adds a duplicate nor moves it behind "A".
    material->EnableKeyword("B");
    EXPECT_EQ(material->shaderKeywords(), (std::vector<std::string>{"B", "A"}));
    material->DisableKeyword("B");
    EXPECT_EQ(material->shaderKeywords(), (std::vector<std::string>{"A"}));
}

TEST_F(MaterialTest, AKeywordListReplacesTheEnabledKeywords)
{
    Ref<Material> material = NewObject<Material>();
    material->EnableKeyword("OLD");
    // The list goes through the same set rule: the second "OUTLINE_ON" is dropped and the first
    // position counts. "OLD" goes because the list replaces and does not add.
    material->shaderKeywords({"OUTLINE_ON", "UNDERLAY_ON", "OUTLINE_ON"});
    EXPECT_EQ(material->shaderKeywords(), (std::vector<std::string>{"OUTLINE_ON", "UNDERLAY_ON"}));
    EXPECT_FALSE(material->IsKeywordEnabled("OLD"));
    material->shaderKeywords({});
    EXPECT_TRUE(material->shaderKeywords().empty());
}

TEST_F(MaterialTest, OverrideTagsAndPassSwitchesAreKeptAndCopied)
{
    Ref<Material> material = NewObject<Material>(Shader::Find("FrameAnimation/Atlas Skeleton"));
    // A tag without an override yields the caller's default, which is an empty string when none is
    // passed.
    EXPECT_EQ(material->GetTag("RenderType", false), "");
    EXPECT_EQ(material->GetTag("RenderType", true, "Opaque"), "Opaque");
    // Passes count as enabled until they are switched off, including names the material has never
    // been told about.
    EXPECT_TRUE(material->GetShaderPassEnabled("DepthOnly"));

    material->SetOverrideTag("RenderType", "Transparent");
    material->SetOverrideTag("Queue", "Overlay");
    // The second override for "RenderType" replaces the first, so one value remains per tag.
    material->SetOverrideTag("RenderType", "TransparentCutout");
    material->SetShaderPassEnabled("DepthOnly", false);
    material->SetShaderPassEnabled("ShadowCaster", false);
    // Switching off and on again must end in the enabled state, leaving "DepthOnly" as the one
    // disabled pass.
    material->SetShaderPassEnabled("ShadowCaster", true);
    EXPECT_EQ(material->GetTag("RenderType", false, "Opaque"), "TransparentCutout");
    EXPECT_EQ(material->GetTag("Queue", true), "Overlay");
    EXPECT_FALSE(material->GetShaderPassEnabled("DepthOnly"));
    EXPECT_TRUE(material->GetShaderPassEnabled("depthonly")) << "pass names are compared exactly";
    EXPECT_TRUE(material->GetShaderPassEnabled("ShadowCaster"));

    // Taken before the edits below, so the copy must keep "Overlay" and the disabled "DepthOnly"
    // while the source loses both.
    Ref<Material> copy = NewObject<Material>(material);
    material->SetOverrideTag("Queue", "");  // removes the override
    material->SetShaderPassEnabled("DepthOnly", true);
    // With the override gone the caller's default "Geometry" is returned, not the empty string
    // that was set.
    EXPECT_EQ(material->GetTag("Queue", false, "Geometry"), "Geometry");
    EXPECT_TRUE(material->GetShaderPassEnabled("DepthOnly"));
    EXPECT_EQ(copy->GetTag("Queue", false), "Overlay");
    EXPECT_EQ(copy->GetTag("RenderType", false), "TransparentCutout");
    EXPECT_FALSE(copy->GetShaderPassEnabled("DepthOnly"));
}

}  // namespace
}  // namespace Engine
