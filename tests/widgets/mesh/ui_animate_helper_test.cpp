/*
 * Follows animated values on their way to a graphic's material. An animation writes into the
 * property block of a hidden renderer; once a frame the helper reads its listed properties from
 * that block, compares them with the values it saw before and, on a difference, copies them into a
 * private copy of the graphic's material. Value comparison and the copying of single properties
 * are tested alone first, then the helper on a raw image, and at the end a real clip with an
 * animator. Counters on the image and its canvas renderer tell in which frames the material was
 * touched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_2d.h"
#include "platform/resources/json_archive.h"
#include "platform/ui/raw_image.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "tests/support/allocation_counter/allocation_counter.h"
#include "tests/widgets/mesh/animated_material.h"
#include "widgets/mesh/ui_animate_helper.h"
#include "widgets/mesh/v_animatable_property.h"
#include "widgets/mesh/v_material_value.h"

namespace {

using Engine::Color;
using Engine::Material;
using Engine::MaterialPropertyBlock;
using Engine::Ref;
using Engine::SceneNode;
using Engine::ShaderPropertyType;
using Engine::Vector4;
using Engine::UI::RawImage;
using NativeScripts::UI::UIAnimateHelper;
using NativeScripts::UI::VAnimatableProperty;
using NativeScripts::UI::VMaterialValue;
using WidgetsMeshTesting::AnimatedMaterial;

TEST(VMaterialValueTest, EqualityFollowsTheType)
{
    Engine::TestPlayer player;
    const Ref<Engine::Texture2D> mask = Engine::NewObject<Engine::Texture2D>(2, 2);
    const Ref<Engine::Texture2D> other = Engine::NewObject<Engine::Texture2D>(2, 2);
    // Fills a value by hand, with no material or block to read from; the texture stays null unless
    // one is passed.
    const auto value = [](ShaderPropertyType type, Vector4 v, float f, Ref<Engine::Texture> t = nullptr) {
        VMaterialValue m;
        m.m_Type = type;
        m.m_Vec4Val = v;
        m.m_FloatVal = f;
        m.m_Texture = std::move(t);
        return m;
    };
    struct Case {
        const char* name;
        VMaterialValue a, b;
        bool equal;
    };
    // Colours and vectors are compared by squared distance, with the limit between 2.5e-11 and
    // 2e-10; floats must match exactly. The type takes part as well, so a Float and a Range of
    // 0.25 differ. Since an int equals nothing, a listed int property counts as changed in each
    // frame.
    const Case cases[] = {
        {"a colour moved by a squared distance of 2.5e-11", value(ShaderPropertyType::Color, {0.5f, 0, 0, 1}, 0),
         value(ShaderPropertyType::Color, {0.500005f, 0, 0, 1}, 0), true},
        {"two components moved by 1e-5 (2e-10)", value(ShaderPropertyType::Vector, {0, 0, 0, 0}, 0),
         value(ShaderPropertyType::Vector, {0.00001f, 0.00001f, 0, 0}, 0), false},
        {"floats exactly", value(ShaderPropertyType::Float, {}, 0.25f), value(ShaderPropertyType::Range, {}, 0.25f),
         false},
        {"equal floats", value(ShaderPropertyType::Range, {}, 0.25f), value(ShaderPropertyType::Range, {}, 0.25f),
         true},
        {"a float off by one step", value(ShaderPropertyType::Float, {}, 0.25f),
         value(ShaderPropertyType::Float, {}, std::nextafter(0.25f, 1.0f)), false},
        {"the same texture", value(ShaderPropertyType::Texture, {}, 0, mask),
         value(ShaderPropertyType::Texture, {}, 0, mask), true},
        {"another texture", value(ShaderPropertyType::Texture, {}, 0, mask),
         value(ShaderPropertyType::Texture, {}, 0, other), false},
        {"both textures none", value(ShaderPropertyType::Texture, {}, 0), value(ShaderPropertyType::Texture, {}, 0),
         true},
        {"an int never, not even with itself", value(ShaderPropertyType::Int, {}, 0),
         value(ShaderPropertyType::Int, {}, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

TEST(VMaterialValueTest, ReadsMaterialsOnlyForDeclaredPropertiesAndBlocksAlways)
{
    Engine::TestPlayer player;
    Ref<Material> material = AnimatedMaterial("M");
    material->SetColor("_Tint", {1, 0.5f, 0, 1});
    material->SetFloat("_Absent", 3.0f);
    material->SetInt("_Steps", 4);
    const int32_t tint = Engine::Shader::PropertyToID("_Tint");
    const int32_t absent = Engine::Shader::PropertyToID("_Absent");
    EXPECT_TRUE(VMaterialValue(*material, ShaderPropertyType::Color, tint).m_Vec4Val.Equals({1, 0.5f, 0, 1}));
    // The material was given 3 under this name, but its shader does not declare the property, so
    // the value reads as 0.
    EXPECT_EQ(VMaterialValue(*material, ShaderPropertyType::Float, absent).m_FloatVal, 0.0f);
    // Ints are not read: the 4 set above does not appear in the float slot.
    EXPECT_EQ(VMaterialValue(*material, ShaderPropertyType::Int, Engine::Shader::PropertyToID("_Steps")).m_FloatVal, 0.0f);

    MaterialPropertyBlock block;
    // A block has no shader to ask, so whatever was set in it is read, even under a name the
    // shader lacks.
    block.SetFloat(absent, 3.0f);
    const VMaterialValue fromBlock(block, ShaderPropertyType::Range, absent);
    EXPECT_EQ(fromBlock.m_FloatVal, 3.0f);
    EXPECT_EQ(fromBlock.m_Id, absent);
}

TEST(VAnimatablePropertyTest, TheIdFollowsTheNameAfterDeserialization)
{
    VAnimatableProperty property;
    EXPECT_EQ(property.type(), ShaderPropertyType::Vector);
    // The stored id is deliberately a wrong one, so that the test can see when it is replaced. In
    // stored data type 0 is Color.
    Engine::JsonReadArchive archive(R"({"p": {"m_Name": "_Color", "m_Type": 0, "id": 12345}})", "test");
    Engine::Field(archive, "p", property);
    EXPECT_EQ(property.id(), 12345) << "the stored id is read as it stands";
    // Property ids are handed out at run time and may differ between runs, so the name is what
    // counts and the id has to be looked up again after loading.
    property.OnAfterDeserialize();
    EXPECT_EQ(property.id(), Engine::Shader::PropertyToID("_Color"));
    EXPECT_EQ(property.type(), ShaderPropertyType::Color);

    Engine::JsonWriteArchive out;
    Engine::Field(out, "p", property);
    EXPECT_NE(out.Text().find(R"("m_Name":"_Color")"), std::string::npos) << out.Text();
}

TEST(VAnimatablePropertyTest, CopiesOnlyValuesThatAreNotEmpty)
{
    Engine::TestPlayer player;
    const Ref<Engine::Texture2D> mask = Engine::NewObject<Engine::Texture2D>(2, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        VAnimatableProperty property;
        std::function<void(MaterialPropertyBlock&)> animate;
        // Null when the material must keep every value it had.
        std::function<bool(const Material&)> copied;
    };
    // A block returns 0 for a property that was never set, so a zero cannot be told from a missing
    // value and is not copied. Vectors count as zero by squared length: 4e-10 is copied, 2.5e-11
    // is not. Values that are not finite are held back too.
    const Case cases[] = {
        {"a colour", {"_Tint", ShaderPropertyType::Color}, [](auto& b) { b.SetColor("_Tint", {0, 0, 1, 1}); },
         [](const Material& m) { return m.GetColor("_Tint") == Color(0, 0, 1, 1); }},
        {"a vector of squared length 4e-10", {"_Offset", ShaderPropertyType::Vector},
         [](auto& b) { b.SetVector("_Offset", {0.00002f, 0, 0, 0}); },
         [](const Material& m) { return m.GetVector("_Offset").x == 0.00002f; }},
        {"a vector of squared length 2.5e-11", {"_Offset", ShaderPropertyType::Vector},
         [](auto& b) { b.SetVector("_Offset", {0.000005f, 0, 0, 0}); }, nullptr},
        {"a float", {"_Glow", ShaderPropertyType::Float}, [](auto& b) { b.SetFloat("_Glow", 2.0f); },
         [](const Material& m) { return m.GetFloat("_Glow") == 2.0f; }},
        {"a texture", {"_Mask", ShaderPropertyType::Texture}, [&](auto& b) { b.SetTexture("_Mask", mask); },
         [&](const Material& m) { return m.GetTexture("_Mask") == mask; }},
        {"a colour animated to (0, 0, 0, 0)", {"_Tint", ShaderPropertyType::Color},
         [](auto& b) { b.SetColor("_Tint", {0, 0, 0, 0}); }, nullptr},
        {"a float animated to 0", {"_Cut", ShaderPropertyType::Range}, [](auto& b) { b.SetFloat("_Cut", 0.0f); },
         nullptr},
        {"an int", {"_Steps", ShaderPropertyType::Int}, [](auto& b) { b.SetInt("_Steps", 3); }, nullptr},
        {"a property the shader lacks", {"_Absent", ShaderPropertyType::Float},
         [](auto& b) { b.SetFloat("_Absent", 5.0f); }, nullptr},
        {"a NaN colour", {"_Tint", ShaderPropertyType::Color}, [&](auto& b) { b.SetColor("_Tint", {nan, 0, 0, 1}); },
         nullptr},
        {"an infinite vector", {"_Offset", ShaderPropertyType::Vector},
         [&](auto& b) { b.SetVector("_Offset", {inf, 0, 0, 0}); }, nullptr},
        {"a NaN float", {"_Glow", ShaderPropertyType::Float}, [&](auto& b) { b.SetFloat("_Glow", nan); }, nullptr},
    };
    for (const Case& c : cases) {
        // A new material for each case, so that a value copied in one cannot pass for a result in
        // the next.
        Ref<Material> material = AnimatedMaterial("M");
        material->SetColor("_Tint", {1, 1, 1, 1});
        material->SetVector("_Offset", {1, 2, 3, 4});
        material->SetFloat("_Glow", 0.5f);
        // The starting values are all different from 0, so a zero copied by mistake would show.
        material->SetFloat("_Cut", 0.25f);
        MaterialPropertyBlock block;
        c.animate(block);
        c.property.UpdateMaterialProperties(*material, block);
        if (c.copied) {
            EXPECT_TRUE(c.copied(*material)) << c.name;
            continue;
        }
        // All properties are checked, not just the one in the case, so a write to the wrong
        // property is caught as well.
        EXPECT_EQ(material->GetColor("_Tint"), Color(1, 1, 1, 1)) << c.name;
        EXPECT_TRUE(material->GetVector("_Offset").Equals({1, 2, 3, 4})) << c.name;
        EXPECT_EQ(material->GetFloat("_Glow"), 0.5f) << c.name;
        EXPECT_EQ(material->GetFloat("_Cut"), 0.25f) << c.name;
        EXPECT_EQ(material->GetFloat("_Absent"), 0.0f) << c.name;
        EXPECT_EQ(material->GetInt("_Steps"), 0) << c.name;
    }
}

class UIAnimateHelperTest : public Engine::UI::Testing::UITest {
protected:
    UIAnimateHelperTest()
    {
        panel_ = AnimatedMaterial("Panel");
        // Known values on the original let later tests see whether it was written to.
        panel_->SetColor("_Tint", {1, 1, 1, 1});
        panel_->SetFloat("_Glow", 0.5f);
        image_ = AddGraphic<RawImage>(canvasNode_, "Image");
        image_->material(panel_);
    }

    Ref<UIAnimateHelper> AddHelper(std::vector<VAnimatableProperty> properties)
    {
        // Listed before the first enabling, as the editor would have them.
        image_->Node()->SetActive(false);
        Ref<UIAnimateHelper> helper = image_->Node()->AddComponent<UIAnimateHelper>();
        helper->m_AnimatableProperties = std::move(properties);
        // Activation runs the binding, so when this function returns the hidden renderer and the
        // private copy already exist, without a frame step.
        image_->Node()->SetActive(true);
        return helper;
    }

    // What an animation clip does: writes values into the hidden renderer's block.
    void Animate(const std::function<void(MaterialPropertyBlock&)>& write)
    {
        // The renderer is added by the helper, so AddHelper must have been called before;
        // otherwise there is nothing to dereference here.
        Ref<Engine::MeshRenderer> renderer = image_->GetComponent<Engine::MeshRenderer>();
        MaterialPropertyBlock block;
        // Setting a block replaces the old one whole. Reading it first keeps what earlier calls
        // wrote, so a later write to "_Glow" leaves "_Tint" as it was.
        renderer->GetPropertyBlock(block);
        write(block);
        renderer->SetPropertyBlock(block);
    }

    // The material the canvas renderer draws with. It follows the image's own material only once a
    // frame has been stepped.
    Ref<Material> Rendered() const { return image_->canvasRenderer()->GetMaterial(0); }

    Ref<Material> panel_;
    Ref<RawImage> image_;
};

TEST_F(UIAnimateHelperTest, BindingGivesTheGraphicAPrivateCopyThatDisablingGivesBack)
{
    Ref<UIAnimateHelper> helper = AddHelper({{"_Tint", ShaderPropertyType::Color}});
    Ref<Engine::MeshRenderer> renderer = image_->GetComponent<Engine::MeshRenderer>();
    ASSERT_TRUE(renderer);
    // The renderer is there to receive animated values; being disabled, it draws nothing.
    EXPECT_FALSE(renderer->Enabled());
    const Ref<Material> copy = image_->material();
    EXPECT_NE(copy, panel_);
    EXPECT_EQ(copy->Name(), "Panel (UI Follow)");
    EXPECT_TRUE(Engine::HasFlag(copy->Flags(), Engine::HideFlags::DontSave));
    EXPECT_EQ(renderer->sharedMaterial(), copy);
    EXPECT_EQ(helper->originMaterial(), panel_);
    EXPECT_TRUE(helper->inited());
    player_.StepFrame();
    EXPECT_EQ(Rendered(), copy);

    helper->Enabled(false);
    EXPECT_FALSE(helper->inited());
    // The original comes back at once, while the copy lives until the end of the frame.
    EXPECT_EQ(image_->material(), panel_);
    EXPECT_EQ(renderer->sharedMaterial(), nullptr);
    EXPECT_TRUE(copy) << "destroyed at the end of the frame";
    player_.StepFrame();
    EXPECT_FALSE(copy);
    EXPECT_TRUE(image_->GetComponent<Engine::MeshRenderer>()) << "the hidden renderer stays on the node";

    helper->Enabled(true);
    EXPECT_NE(image_->material(), copy);
    EXPECT_EQ(image_->material()->Name(), "Panel (UI Follow)");
    // Enabling again takes up the renderer left on the node. Adding another each time would pile
    // them up.
    EXPECT_EQ(image_->GetComponents<Engine::MeshRenderer>().size(), 1u);
}

TEST_F(UIAnimateHelperTest, TheMaterialIsRebuiltOnlyInFramesWhereAValueChanged)
{
    AddHelper({{"_Tint", ShaderPropertyType::Color}, {"_Glow", ShaderPropertyType::Float}});
    // The first value differs from what the helper read while binding, so the next frame copies
    // it.
    Animate([](auto& b) { b.SetColor("_Tint", {0.5f, 0, 0, 1}); });
    player_.StepFrame();
    EXPECT_EQ(Rendered()->GetColor("_Tint"), Color(0.5f, 0, 0, 1));
    EXPECT_EQ(Rendered()->GetFloat("_Glow"), 0.5f) << "a float the block never set reads 0 and is not copied";

    struct Step {
        const char* name;
        std::function<void(MaterialPropertyBlock&)> write;
        bool rebuilt;
        Color tint;
    };
    // The steps build on one another, since the block and the material keep their state. In the
    // last one the zero differs from the value seen before, so the material is marked, but an
    // empty value is not copied and the old tint stays.
    const Step steps[] = {
        {"nothing changed", [](auto&) {}, false, {0.5f, 0, 0, 1}},
        {"a colour moved by 2.5e-11", [](auto& b) { b.SetColor("_Tint", {0.500005f, 0, 0, 1}); }, false,
         {0.5f, 0, 0, 1}},
        {"a colour moved by 2e-10", [](auto& b) { b.SetColor("_Tint", {0.50001f, 0.00001f, 0, 1}); }, true,
         {0.50001f, 0.00001f, 0, 1}},
        {"a float changed", [](auto& b) { b.SetFloat("_Glow", 2.0f); }, true, {0.50001f, 0.00001f, 0, 1}},
        {"a colour animated to zero changes, but is not copied", [](auto& b) { b.SetColor("_Tint", {0, 0, 0, 0}); },
         true, {0.50001f, 0.00001f, 0, 1}},
    };
    for (const Step& step : steps) {
        // Two counters are watched: the marking of the image and the actual handing over to the
        // canvas renderer. Each must move exactly once in a frame with a change and not at all
        // otherwise.
        const int32_t before = image_->materialDirtyCount();
        const int32_t materialsSet = image_->canvasRenderer()->materialSetCount();
        Animate(step.write);
        player_.StepFrame();
        EXPECT_EQ(image_->materialDirtyCount() - before, step.rebuilt ? 1 : 0) << step.name;
        EXPECT_EQ(image_->canvasRenderer()->materialSetCount() - materialsSet, step.rebuilt ? 1 : 0) << step.name;
        EXPECT_TRUE(Vector4(Rendered()->GetColor("_Tint")).Equals(step.tint)) << step.name;
    }
    EXPECT_EQ(Rendered()->GetFloat("_Glow"), 2.0f);
    EXPECT_EQ(panel_->GetColor("_Tint"), Color(1, 1, 1, 1)) << "the original material is never written";
}

TEST_F(UIAnimateHelperTest, AnIntPropertyCountsAsAChangeEveryFrame)
{
    AddHelper({{"_Steps", ShaderPropertyType::Int}});
    Animate([](auto& b) { b.SetInt("_Steps", 3); });
    player_.StepFrame();
    // Taken after the first frame, so that the first reading is not counted. From here the block
    // is left alone, yet three frames give three marks, because an int never equals its earlier
    // value.
    const int32_t before = image_->materialDirtyCount();
    player_.StepFrames(3);
    EXPECT_EQ(image_->materialDirtyCount() - before, 3);
    EXPECT_EQ(Rendered()->GetInt("_Steps"), 0) << "never copied";
}

TEST_F(UIAnimateHelperTest, SteadyFramesWithoutChangesAllocateNothing)
{
    // One property of each type that can compare equal. An int would mark the material in each
    // frame and spoil the measurement.
    AddHelper({{"_Tint", ShaderPropertyType::Color},
               {"_Offset", ShaderPropertyType::Vector},
               {"_Glow", ShaderPropertyType::Float},
               {"_Mask", ShaderPropertyType::Texture}});
    const Ref<Engine::Texture2D> mask = Engine::NewObject<Engine::Texture2D>(2, 2);
    Animate([&](auto& b) {
        b.SetColor("_Tint", {0.5f, 0, 0, 1});
        b.SetTexture("_Mask", mask);
    });
    // These frames take the first change and let buffers that grow on first use reach their size
    // before counting starts.
    player_.StepFrames(3);
    const int32_t before = image_->materialDirtyCount();
    Testing::AllocationCountScope counting;
    player_.StepFrames(100);
    EXPECT_EQ(counting.Count(), 0);
    // Confirms that the frames measured were really ones without a change.
    EXPECT_EQ(image_->materialDirtyCount(), before);
}

TEST_F(UIAnimateHelperTest, ANodeWithoutAGraphicStaysIdle)
{
    Ref<SceneNode> node = AddRectNode(canvasNode_, "Bare");
    node->SetActive(false);
    Ref<UIAnimateHelper> helper = node->AddComponent<UIAnimateHelper>();
    helper->m_AnimatableProperties = {{"_Tint", ShaderPropertyType::Color}};
    node->SetActive(true);
    EXPECT_FALSE(helper->inited());
    EXPECT_EQ(helper->originMaterial(), nullptr);
    Ref<Engine::MeshRenderer> renderer = node->GetComponent<Engine::MeshRenderer>();
    // The hidden renderer is added even without a graphic, but it gets no material because there
    // is none to copy.
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->sharedMaterial(), nullptr);
    // Frames and a round of disabling and enabling must pass with nothing bound.
    player_.StepFrames(2);
    helper->Enabled(false);
    helper->Enabled(true);
    EXPECT_FALSE(helper->inited());
}

TEST_F(UIAnimateHelperTest, ADestroyedRendererOrGraphicIsSurvived)
{
    Ref<UIAnimateHelper> helper = AddHelper({{"_Tint", ShaderPropertyType::Color}});
    const Ref<Material> firstCopy = image_->material();
    // The image still carries the first copy when the helper binds again. Taking that as the
    // origin would later hand the image a material that has been destroyed.
    Engine::DestroyImmediate(image_->GetComponent<Engine::MeshRenderer>());
    player_.StepFrame();  // the frame's check binds a new renderer and a new copy
    Ref<Engine::MeshRenderer> renderer = image_->GetComponent<Engine::MeshRenderer>();
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(firstCopy) << "the first copy is released";
    EXPECT_EQ(helper->originMaterial(), panel_) << "the origin is the graphic's own material, not the old copy";
    EXPECT_EQ(renderer->sharedMaterial(), image_->material());
    EXPECT_TRUE(helper->inited());

    // The node and its renderer stay; only the image is gone, so disabling must still clear the
    // renderer.
    Engine::DestroyImmediate(image_);
    player_.StepFrame();
    helper->Enabled(false);  // gives back to no graphic
    EXPECT_EQ(renderer->sharedMaterial(), nullptr);
}

TEST_F(UIAnimateHelperTest, DeserializationResolvesTheListedIds)
{
    Ref<UIAnimateHelper> helper = AddHelper({});
    // Built empty and named through its field, so nothing has looked up the id yet.
    VAnimatableProperty property;
    property.m_Name = "_Color";
    property.m_Type = ShaderPropertyType::Color;
    helper->m_AnimatableProperties = {property};
    // The callback runs on the helper, which has to pass it on to each listed property.
    Engine::ComponentCallbacks::AfterDeserialize(*helper);
    EXPECT_EQ(helper->m_AnimatableProperties[0].id(), Engine::Shader::PropertyToID("_Color"));
}

TEST_F(UIAnimateHelperTest, AClipDrivesTheGraphicsMaterialInTheFrameItChanges)
{
    // The tint's red holds 0.2 until 0.5 s, rises linearly to 0.8 at 1 s and
    // then holds (the clip does not loop); green, blue and alpha stay 1.
    Ref<Engine::AnimationClip> clip = Engine::NewObject<Engine::AnimationClip>();
    clip->length(1.5f);
    // A curve with a single key has the same value at all times.
    const Engine::AnimationCurve one{Engine::Keyframe(0.0f, 1.0f)};
    // The slope between the last two keys is (0.8 - 0.2) / (1.0 - 0.5) = 1.2. With that tangent at
    // both ends the piece is a straight line, so values between the keys can be worked out by
    // hand.
    clip->SetColorCurve("_Tint",
                        Engine::AnimationCurve{Engine::Keyframe(0.0f, 0.2f, 0.0f, 0.0f),
                                               Engine::Keyframe(0.5f, 0.2f, 0.0f, 1.2f),
                                               Engine::Keyframe(1.0f, 0.8f, 1.2f, 0.0f)},
                        one, one, one);
    Ref<Engine::AnimatorController> controller = Engine::NewObject<Engine::AnimatorController>();
    controller->AddState("Pulse", clip);
    // Added before the animator, so the hidden renderer that takes the curve's values exists when
    // the controller is set.
    AddHelper({{"_Tint", ShaderPropertyType::Color}});
    const Ref<Material> copy = image_->material();
    image_->Node()->AddComponent<Engine::Animator>()->runtimeAnimatorController(controller);
    player_.StepFrame(0.0f);  // the entry state starts at 0 and writes 0.2: a first value is a change
    EXPECT_NEAR(copy->GetColor("_Tint").r, 0.2f, 1e-6f);

    struct Frame {
        float red;
        bool changed;
    };
    // Frames of 0.25 s: clip times 0.25, 0.5, 0.75, 1.0, 1.25, 1.5.
    const Frame frames[] = {{0.2f, false}, {0.2f, false}, {0.5f, true}, {0.8f, true}, {0.8f, false}, {0.8f, false}};
    for (size_t i = 0; i < std::size(frames); ++i) {
        const int32_t dirty = image_->materialDirtyCount();
        player_.StepFrame(0.25f);
        EXPECT_EQ(image_->materialDirtyCount() - dirty, frames[i].changed ? 1 : 0) << "frame " << i;
        // Read right after the same step, so the helper has to look at the block after the
        // animator has written it. The other way round the material would lag a frame and still
        // show 0.2 at 0.75 s.
        EXPECT_NEAR(copy->GetColor("_Tint").r, frames[i].red, 1e-5f) << "frame " << i;
        // New values are written into the same copy; a change does not create another material.
        EXPECT_EQ(Rendered(), copy) << "frame " << i;
    }
    EXPECT_EQ(panel_->GetColor("_Tint"), Color(1, 1, 1, 1));
}

}  // namespace
