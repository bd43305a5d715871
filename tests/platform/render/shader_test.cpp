/*
 * Tests the shader registry in two parts: the mapping from property names to integer ids, and the
 * lookup of shaders by name with their declared properties. Ids outlive an engine reset, while
 * shaders added through Shader::Create do not and built-in ones are found again. A failed creation
 * must leave the registry unchanged.
 */
#include "platform/render/shader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/exceptions.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/testing/test_player.h"

namespace Engine {
namespace {

TEST(ShaderPropertyID, OneIdPerNameNeverZeroAndStableAcrossResets)
{
    TestPlayer player;
    const int32_t color = Shader::PropertyToID("_Color");
    const int32_t mainTex = Shader::PropertyToID("_MainTex");
    EXPECT_NE(color, 0);
    EXPECT_NE(mainTex, 0);
    EXPECT_NE(color, mainTex);
    // Builds the name at run time, so the match has to be on the characters and not on the address
    // of a literal.
    EXPECT_EQ(Shader::PropertyToID(std::string("_Co") + "lor"), color);
    EXPECT_NE(Shader::PropertyToID("_color"), color) << "names are case-sensitive";
    // The empty name gets an ordinary id too, since 0 is kept for "no property".
    EXPECT_NE(Shader::PropertyToID(""), 0);

    ResetEngineForTests();
    // Code may store ids in long-lived variables, so a reset that renumbered them would make those
    // point at other properties.
    EXPECT_EQ(Shader::PropertyToID("_Color"), color);
    EXPECT_EQ(Shader::PropertyToID("_MainTex"), mainTex);
}

TEST(ShaderPropertyID, OnlyHandedOutIdsCount)
{
    const int32_t id = Shader::PropertyToID("_OnlyHandedOut");
    EXPECT_TRUE(Shader::IsPropertyID(id));
    // Covers zero, negatives, a positive id beyond those handed out, and both ends of the integer
    // range, where a careless index calculation could overflow.
    for (int32_t bad : {0, -1, id + 100000, INT32_MIN, INT32_MAX}) EXPECT_FALSE(Shader::IsPropertyID(bad)) << bad;
}

TEST(Shader, BuiltinShadersDeclareWhatTheirUsersRead)
{
    TestPlayer player;
    struct Case {
        // One row says that a shader must declare a property with a given type. Rows may share a
        // shader, as the rows need not list everything it declares.
        const char* shader;
        const char* property;
        ShaderPropertyType type;
    };
    const Case cases[] = {
        {"UI/Default", "_MainTex", ShaderPropertyType::Texture},
        {"UI/Default", "_Color", ShaderPropertyType::Color},
        {"UI/DefaultETC1", "_AlphaTex", ShaderPropertyType::Texture},
        {"UI/Default Font", "_MainTex", ShaderPropertyType::Texture},
        {"UI/Distance Field", "_OutlineWidth", ShaderPropertyType::Range},
        {"UI/Distance Field", "_UnderlayColor", ShaderPropertyType::Color},
        {"Particles/Tinted", "_TintColor", ShaderPropertyType::Color},
        {"FrameAnimation/Atlas Skeleton", "_FrameIndex", ShaderPropertyType::Int},
        {"FrameAnimation/Atlas Skeleton", "_FrameInfoMap", ShaderPropertyType::Texture},
        {"FrameAnimation/Atlas Skeleton", "_DstBlendAlpha", ShaderPropertyType::Float},
    };
    for (const Case& c : cases) {
        Ref<Shader> shader = Shader::Find(c.shader);
        // ASSERT stops the test here, since the lines below use the shader. The index check
        // further down guards the calls that take the index in the same way.
        ASSERT_TRUE(shader) << c.shader;
        EXPECT_EQ(shader->Name(), c.shader);
        const int32_t index = shader->FindPropertyIndex(c.property);
        ASSERT_GE(index, 0) << c.shader << " " << c.property;
        EXPECT_EQ(shader->GetPropertyName(index), c.property);
        EXPECT_EQ(shader->GetPropertyType(index), c.type) << c.shader << " " << c.property;
        // The id stored in the declaration must equal the global one, or values set by id would
        // miss the property.
        EXPECT_EQ(shader->GetPropertyNameId(index), Shader::PropertyToID(c.property));
    }
    EXPECT_EQ(Shader::Find("UI/Default"), Shader::Find("UI/Default")) << "one object per name";
    // A property declared by a different shader is reported as -1, not as an exception.
    EXPECT_EQ(Shader::Find("UI/Default")->FindPropertyIndex("_TintColor"), -1);
}

TEST(Shader, UndeclaredNamesFindNoneAndCreateDeclares)
{
    TestPlayer player;
    EXPECT_FALSE(Shader::Find(""));
    EXPECT_FALSE(Shader::Find("Game/Water"));

    Ref<Shader> water = Shader::Create("Game/Water", {{"_Depth", ShaderPropertyType::Float}});
    EXPECT_EQ(Shader::Find("Game/Water"), water);
    EXPECT_EQ(water->GetPropertyCount(), 1);
    // With one property, 0 is the only valid index, so 1 is just past the end and -1 just before
    // the start.
    EXPECT_THROW(water->GetPropertyName(1), ArgumentOutOfRangeException);
    EXPECT_THROW(water->GetPropertyType(-1), ArgumentOutOfRangeException);

    // Creating under a name in use redirects later lookups to the new object. The old one is not
    // edited, so holders of "water" still see "_Depth".
    Ref<Shader> again = Shader::Create("Game/Water", {{"_Waves", ShaderPropertyType::Vector}});
    EXPECT_EQ(Shader::Find("Game/Water"), again);
    EXPECT_GE(water->FindPropertyIndex("_Depth"), 0) << "the old declaration is left as it was";
    EXPECT_EQ(again->FindPropertyIndex("_Depth"), -1);

    EXPECT_THROW(Shader::Create("", {}), ArgumentException);
    // The same property name twice is refused even though the types differ.
    EXPECT_THROW(Shader::Create("Game/Twice",
                                {{"_A", ShaderPropertyType::Float}, {"_A", ShaderPropertyType::Int}}),
                 ArgumentException);
    // The exception must come before registration, or a half-made shader would be found here.
    EXPECT_FALSE(Shader::Find("Game/Twice"));

    // The reset drops "Game/Water" from lookup, yet the built-in shader must still be found
    // straight afterwards.
    ResetEngineForTests();
    EXPECT_FALSE(Shader::Find("Game/Water")) << "a reset forgets declared shaders";
    EXPECT_TRUE(Shader::Find("UI/Default"));
}

}  // namespace
}  // namespace Engine
