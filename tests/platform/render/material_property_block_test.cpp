/*
 * Checks a block of shader property values that can be addressed by name or by numeric id, both
 * reaching the same entry. The tests cover typed storage, rejected ids, copying, destroyed
 * textures and memory reuse. Ids come from Shader::PropertyToID, and a setter given any other id
 * leaves the block empty and logs a warning.
 */
#include "platform/render/material_property_block.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/texture_2d.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace Engine {
namespace {

class MaterialPropertyBlockTest : public ::testing::Test {
protected:
    // Declared first, so the player exists before the texture is created and is destroyed after
    // the texture reference.
    TestPlayer player_;
    MaterialPropertyBlock block_;
    Ref<Texture2D> texture_ = NewObject<Texture2D>(2, 2);
};

TEST_F(MaterialPropertyBlockTest, ValuesReadBackByIdAndNameAndUnsetOnesReadZero)
{
    const int32_t glow = Shader::PropertyToID("_Glow");
    EXPECT_TRUE(block_.isEmpty());
    // Reading an unset property is not an error: numbers and vectors come back as zero and
    // textures as none.
    EXPECT_EQ(block_.GetFloat(glow), 0.0f);
    EXPECT_EQ(block_.GetInt("_Glow"), 0);
    EXPECT_TRUE(block_.GetVector(glow).Equals(Vector4()));
    EXPECT_FALSE(block_.GetTexture("_Glow"));
    EXPECT_FALSE(block_.HasProperty(glow));

    block_.SetFloat(glow, 0.5f);
    block_.SetInt("_Steps", 7);
    block_.SetColor("_Tint", Color(0.1f, 0.2f, 0.3f, 0.4f));
    block_.SetVector(Shader::PropertyToID("_Offset"), Vector4(1, 2, 3, 4));
    block_.SetTexture("_MainTex", texture_);
    block_.SetFloat("_Glow", 0.75f);  // overwrites, by name this time

    EXPECT_FALSE(block_.isEmpty());
    EXPECT_EQ(block_.GetFloat("_Glow"), 0.75f);
    EXPECT_EQ(block_.GetInt(Shader::PropertyToID("_Steps")), 7);
    EXPECT_TRUE(block_.GetColor("_Tint").Equals(Color(0.1f, 0.2f, 0.3f, 0.4f)));
    EXPECT_TRUE(block_.GetVector("_Tint").Equals(Vector4(0.1f, 0.2f, 0.3f, 0.4f))) << "colours are vectors";
    EXPECT_TRUE(block_.GetColor("_Offset").Equals(Color(1, 2, 3, 4)));
    EXPECT_EQ(block_.GetTexture(Shader::PropertyToID("_MainTex")), texture_);

    // Each type is its own store, apart from colours and vectors.
    struct Has {
        // Each row lists which typed queries should succeed for one name. For "_Tint", set as a
        // colour, HasVector and HasColor both answer true while the float, int and texture queries
        // answer false.
        const char* name;
        bool isFloat, isInt, isVector, isTexture;
    };
    for (const Has& has : {Has{"_Glow", true, false, false, false}, Has{"_Steps", false, true, false, false},
                           Has{"_Tint", false, false, true, false}, Has{"_MainTex", false, false, false, true},
                           Has{"_Never", false, false, false, false}}) {
        EXPECT_EQ(block_.HasFloat(has.name), has.isFloat) << has.name;
        EXPECT_EQ(block_.HasInt(has.name), has.isInt) << has.name;
        EXPECT_EQ(block_.HasVector(has.name), has.isVector) << has.name;
        EXPECT_EQ(block_.HasColor(Shader::PropertyToID(has.name)), has.isVector) << has.name;
        EXPECT_EQ(block_.HasTexture(has.name), has.isTexture) << has.name;
        // HasProperty is the union of the typed queries, so "_Never" must fail here too.
        EXPECT_EQ(block_.HasProperty(has.name), has.isFloat || has.isInt || has.isVector || has.isTexture);
    }
    EXPECT_EQ(block_.GetFloat("_Steps"), 0.0f) << "an int is not a float";

    block_.Clear();
    EXPECT_TRUE(block_.isEmpty());
    EXPECT_EQ(block_.GetFloat("_Glow"), 0.0f);
    EXPECT_FALSE(block_.GetTexture("_MainTex"));
}

TEST_F(MaterialPropertyBlockTest, IdsNeverHandedOutStoreNothingAndSayWhich)
{
    LogCapture log;
    // Moves far past an id that was really handed out, giving a positive number that no name owns.
    // With 0 and -3 this covers the zero, negative and too-large cases.
    const int32_t unknown = Shader::PropertyToID("_Known") + 100000;
    for (int32_t id : {0, -3, unknown}) {
        block_.SetFloat(id, 1.0f);
        block_.SetInt(id, 1);
        block_.SetVector(id, Vector4(1, 1, 1, 1));
        block_.SetTexture(id, texture_);
        EXPECT_EQ(block_.GetFloat(id), 0.0f);
        EXPECT_FALSE(block_.HasProperty(id));
    }
    EXPECT_TRUE(block_.isEmpty());
    // Four setters run per id, each logging one warning, which makes 4. The reads that follow must
    // not add to that count.
    EXPECT_EQ(log.Count(LogLevel::Warning, "id 0 "), 4);
    EXPECT_EQ(log.Count(LogLevel::Warning, "id " + std::to_string(unknown) + " "), 4);
}

TEST_F(MaterialPropertyBlockTest, CopiesAreIndependentAndTexturesReadNoneOnceDestroyed)
{
    block_.SetFloat("_Glow", 1.0f);
    block_.SetTexture("_MainTex", texture_);
    // The copy owns its values but refers to the same texture object, which is why destroying that
    // texture below shows in both blocks.
    MaterialPropertyBlock copy = block_;
    copy.SetFloat("_Glow", 2.0f);
    EXPECT_EQ(block_.GetFloat("_Glow"), 1.0f);
    EXPECT_EQ(copy.GetFloat("_Glow"), 2.0f);

    DestroyImmediate(texture_);
    EXPECT_FALSE(block_.GetTexture("_MainTex"));
    EXPECT_FALSE(copy.GetTexture("_MainTex"));
    // HasTexture asks whether the slot was set, while GetTexture asks whether a live texture is in
    // it. After the destroy the two answers differ.
    EXPECT_TRUE(copy.HasTexture("_MainTex")) << "the slot stays, holding none";
}

TEST_F(MaterialPropertyBlockTest, RefillingAfterClearAndCopyingIntoAGrownBlockAllocateNothing)
{
    // Ids are looked up before the counted section, so the loop measures the block alone and not
    // name lookups.
    const int32_t glow = Shader::PropertyToID("_Glow");
    const int32_t tint = Shader::PropertyToID("_Tint");
    const int32_t mainTex = Shader::PropertyToID("_MainTex");
    auto fill = [&](MaterialPropertyBlock& block, float value) {
        block.SetFloat(glow, value);
        block.SetColor(tint, Color(value, value, value, 1));
        block.SetTexture(mainTex, texture_);
        // Uses the same id as the float above. The stores are separate per type, so neither value
        // replaces the other.
        block.SetInt(glow, 1);
    };
    MaterialPropertyBlock target;
    // Warm-up: both blocks reach their full size before counting starts. Clear must keep that
    // storage, or the first refill in the loop would allocate.
    fill(block_, 0.0f);
    target = block_;
    target.Clear();

    // Counting starts here, so the growth above is left out and the 100 rounds must add 0.
    Testing::AllocationCountScope scope;
    for (int frame = 0; frame < 100; ++frame) {
        block_.Clear();
        fill(block_, static_cast<float>(frame));
        target = block_;
    }
    EXPECT_EQ(scope.Count(), 0);
    // Shows that the loop really copied values: the last frame is 99, and its float must have
    // reached the target.
    EXPECT_EQ(target.GetFloat(glow), 99.0f);
}

}  // namespace
}  // namespace Engine
