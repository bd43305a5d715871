/*
 * Tests the helpers that property setters use to store a value and report whether it changed.
 * Plain values are compared exactly, and objects by identity. The returned flag is what a setter
 * can rely on to skip work for a repeated value.
 */
#include "platform/ui/set_property_utility.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/testing/test_player.h"
#include "platform/math/vector2.h"
#include "platform/render/material.h"

namespace Engine::UI {
namespace {

TEST(SetPropertyUtilityTest, StructsCompareExactlyAndNaNAlwaysStores)
{
    float number = 1.0f;
    EXPECT_FALSE(SetPropertyUtility::SetStruct(number, 1.0f));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(number, std::nanf("")));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(number, std::nanf("")));
    // Leaving NaN is a change as well, since NaN is unequal to 0.
    EXPECT_TRUE(SetPropertyUtility::SetStruct(number, 0.0f));

    // Vectors compare exactly, not by the engine's approximate ==.
    Vector2 vector{1.0f, 1.0f};
    EXPECT_TRUE(SetPropertyUtility::SetStruct(vector, Vector2(1.0f, 1.000001f)));
    // The same value again is refused, which proves that the small difference was stored the first
    // time.
    EXPECT_FALSE(SetPropertyUtility::SetStruct(vector, Vector2(1.0f, 1.000001f)));

    Color color = Color::White;
    EXPECT_FALSE(SetPropertyUtility::SetColor(color, Color(1, 1, 1, 1)));
    EXPECT_TRUE(SetPropertyUtility::SetColor(color, Color(1, 1, 1, 0.999999f)));
}

TEST(SetPropertyUtilityTest, ObjectsCompareByIdentityWithEveryNoneAlike)
{
    // Declared before the references, so it outlives them.
    TestPlayer player;
    Ref<Material> first = NewObject<Material>();
    Ref<Material> second = NewObject<Material>(first);  // an equal copy is another object
    Ref<Material> current;
    // None over none is no change.
    EXPECT_FALSE(SetPropertyUtility::SetClass(current, Ref<Material>()));
    EXPECT_TRUE(SetPropertyUtility::SetClass(current, first));
    EXPECT_FALSE(SetPropertyUtility::SetClass(current, first));
    EXPECT_TRUE(SetPropertyUtility::SetClass(current, second));
    DestroyImmediate(second);
    // The variable still refers to the destroyed object, yet setting it to none reports no change.
    EXPECT_FALSE(SetPropertyUtility::SetClass(current, Ref<Material>()));  // destroyed is none
}

}  // namespace
}  // namespace Engine::UI
