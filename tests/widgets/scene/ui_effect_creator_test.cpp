// UIEffectCreator: the copies (count, angles, the one returned), their
// sorting order against the canvas, the fade-in tint through the renderers'
// material instances, the timed removal and bad input.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/animation/animation_curve.h"
#include "platform/core/log.h"
#include "platform/engine/object_template.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/transform.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "widgets/scene/ui_effect_creator.h"

namespace {

using Engine::Color;
using Engine::Material;
using Engine::MeshRenderer;
using Engine::Ref;
using Engine::SceneNode;

// A quarter second is exact in binary, so four frames add up to exactly 1.0 and the fade and
// removal limits are met on a predictable frame.
constexpr float kFrame = 0.25f;

// Registers one effect template and a canvas of sorting order 10. Tests obtain a creator through
// AddCreator, inspect the copies it spawned under itself, and step frames of kFrame to drive
// sorting, fading and removal.
class UIEffectCreatorTest : public ::testing::Test {
protected:
    UIEffectCreatorTest()
    {
        // The tint is declared as a shader property here, which is what separates these materials
        // from the plain one: the fade changes only materials whose shader has it.
        Ref<Engine::Shader> tinted =
            Engine::Shader::Create("Tests/Tinted", {{"_TintColor", Engine::ShaderPropertyType::Color}});
        glow_ = Engine::NewObject<Material>(tinted);
        glow_->SetColor("_TintColor", {1.0f, 0.5f, 0.25f, 0.8f});
        spark_ = Engine::NewObject<Material>(tinted);
        spark_->SetColor("_TintColor", {0.0f, 1.0f, 0.0f, 0.5f});
        // This material is given a tint value although its shader does not declare one, so its
        // alpha of 0.3 must survive the fade.
        plain_ = Engine::NewObject<Material>(Engine::Shader::Find("UI/Default"));
        plain_->SetColor("_TintColor", {1.0f, 1.0f, 1.0f, 0.3f});
        // An effect: a glow with a tinted and a plain material, and an
        // inactive spark that shares the glow's node name.
        effect_ = Engine::ObjectTemplates::Register("effect", [this](SceneNode& root) {
            // The glow is added before the hidden branch, and tests rely on that order when they
            // take the first renderer of a copy.
            Ref<SceneNode> glow = SceneNode::CreateChild(Ref<SceneNode>(&root), "Glow");
            glow->AddComponent<MeshRenderer>()->sharedMaterials({glow_, plain_});
            Ref<SceneNode> hidden = SceneNode::CreateChild(Ref<SceneNode>(&root), "Hidden");
            hidden->SetActive(false);
            // The second "Glow" sits under an inactive parent, so it shows whether sorting and
            // tinting also reach inactive children.
            SceneNode::CreateChild(hidden, "Glow")->AddComponent<MeshRenderer>()->sharedMaterial(spark_);
        });
        canvasNode_ = SceneNode::Create("Canvas", Engine::TypeOf<Engine::UI::RectTransform>());
        canvasNode_->AddComponent<Engine::UI::Canvas>()->sortingOrder(10);
    }

    // A creator under the canvas, its fields set by `configure` before it
    // is created.
    template <class Configure>
    Ref<UIEffectCreator> AddCreator(Configure&& configure)
    {
        Ref<SceneNode> node = SceneNode::CreateChild(canvasNode_, "Creator");
        // While the node is inactive, adding the component does not start it. Activating it after
        // configure lets the creator read the finished fields, and the copies exist when this
        // method returns.
        node->SetActive(false);
        Ref<UIEffectCreator> creator = node->AddComponent<UIEffectCreator>();
        creator->effectAsset = effect_;
        configure(*creator);
        node->SetActive(true);
        return creator;
    }

    // Passing true includes inactive children; without it the spark under "Hidden" would be
    // missed.
    static std::vector<Ref<MeshRenderer>> Renderers(const Ref<SceneNode>& copy)
    {
        return copy->GetComponentsInChildren<MeshRenderer>(true);
    }
    static float TintAlpha(const Ref<Material>& material) { return material->GetColor("_TintColor").a; }

    Engine::TestPlayer player_;
    Ref<Material> glow_;
    Ref<Material> spark_;
    Ref<Material> plain_;
    Engine::ObjectTemplate effect_;
    Ref<SceneNode> canvasNode_;
};

TEST_F(UIEffectCreatorTest, CopiesAreSpreadAroundZAndSortedAgainstTheCanvas)
{
    struct Case {
        int32_t count;
        bool below;
        std::vector<float> angles;
        int32_t order;
    };
    // Copy i is turned by (i + 1) * 360 / count, so three copies stand at 120, 240 and 360 and a
    // single one at 360. The order is the canvas's 10 plus the difference of 3, or minus it when
    // below: 13 or 7.
    const Case cases[] = {
        {4, false, {90, 180, 270, 360}, 13},
        {3, true, {120, 240, 360}, 7},
        {1, false, {360}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Ref<UIEffectCreator> creator = AddCreator([&](UIEffectCreator& e) {
            e.count = c.count;
            e.isBelow = c.below;
            e.sortOrderDiff = 3;
        });
        const std::vector<Ref<SceneNode>> copies = creator->GetEffectSceneNodes();
        ASSERT_EQ(copies.size(), c.angles.size());
        EXPECT_EQ(creator->GetEffectSceneNode(), copies.front());
        for (size_t i = 0; i < copies.size(); ++i) {
            EXPECT_EQ(copies[i]->GetTransform()->Parent(), creator->GetTransform());
            EXPECT_TRUE(copies[i]->GetTransform()->LocalRotation() == Engine::Quaternion::Euler(0, 0, c.angles[i]))
                << "copy " << i;
            // Spawning on activation leaves the renderers at order 0 until a frame runs.
            for (const Ref<MeshRenderer>& renderer : Renderers(copies[i])) EXPECT_EQ(renderer->sortingOrder(), 0);
        }
        player_.StepFrame(kFrame);  // the sorting order is applied before the first frame
        for (const Ref<SceneNode>& copy : copies) {
            for (const Ref<MeshRenderer>& renderer : Renderers(copy)) EXPECT_EQ(renderer->sortingOrder(), c.order);
        }
        // The copies are children of the creator's node and go with it, so the next case starts
        // with an empty canvas.
        Engine::DestroyImmediate(creator->Node());
    }
}

TEST_F(UIEffectCreatorTest, ALaterSpawnSortsAtOnceAndSpawnsOnlyOnce)
{
    Ref<UIEffectCreator> creator = AddCreator([](UIEffectCreator& e) {
        e.awakeInit = false;
        e.isBelow = true;
        // Subtracting the smallest int from 10 gives 2147483658, just past the largest int
        // 2147483647, so the result has to be clamped instead of wrapping round.
        e.sortOrderDiff = std::numeric_limits<int32_t>::min();
    });
    EXPECT_FALSE(creator->GetEffectSceneNode());
    player_.StepFrame(kFrame);
    EXPECT_FALSE(creator->Enabled()) << "nothing to fade or time";

    // No frame is stepped after this call: once the first frame has passed, spawning has to apply
    // the sorting order itself.
    creator->InitEffectAsset();
    const Ref<SceneNode> copy = creator->GetEffectSceneNode();
    ASSERT_TRUE(copy);
    for (const Ref<MeshRenderer>& renderer : Renderers(copy)) {
        EXPECT_EQ(renderer->sortingOrder(), std::numeric_limits<int32_t>::max()) << "10 - INT32_MIN, saturated";
    }
    // Copies from the first call are still alive, so this one must add none.
    creator->InitEffectAsset();
    EXPECT_EQ(creator->GetEffectSceneNodes().size(), 1u);
    EXPECT_EQ(creator->GetEffectSceneNode(), copy);
}

TEST_F(UIEffectCreatorTest, TheFadeInTintsTheMaterialInstancesAlongTheCurve)
{
    Ref<UIEffectCreator> creator = AddCreator([](UIEffectCreator& e) {
        e.count = 2;
        e.fadeIn = true;
        // The curve runs straight from 0 to 1 over one second, so its value equals the seconds
        // faded.
        e.showCurve = Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        e._fadeEndTime = 1.0f;
    });
    const Ref<SceneNode> first = creator->GetEffectSceneNodes()[0];
    const Ref<MeshRenderer> glow = first->GetTransform()->Find("Glow")->Node()->GetComponent<MeshRenderer>();
    const Ref<MeshRenderer> spark =
        first->GetTransform()->Find("Hidden/Glow")->Node()->GetComponent<MeshRenderer>();
    // The factor is the curve at the seconds faded before the frame; the
    // alpha first seen under the node name "Glow" (0.8) is shared by the
    // spark, whose own alpha was 0.5.
    for (float factor : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(factor);
        player_.StepFrame(kFrame);
        const Color tint = glow->materials()[0]->GetColor("_TintColor");
        EXPECT_FLOAT_EQ(tint.a, 0.8f * factor);
        // Alpha is forced to 1 on both sides so that only red, green and blue are compared; the
        // fade must leave them alone.
        EXPECT_TRUE(Color(tint.r, tint.g, tint.b, 1.0f).Equals({1.0f, 0.5f, 0.25f, 1.0f}));
        EXPECT_FLOAT_EQ(TintAlpha(spark->materials()[0]), 0.8f * factor);
        EXPECT_FLOAT_EQ(TintAlpha(glow->materials()[1]), 0.3f) << "no _TintColor in its shader";
    }
    // With the fade over and no removal requested, the creator has no work left per frame and
    // switches itself off.
    EXPECT_FALSE(creator->fadeIn) << "past the fade's end";
    EXPECT_FALSE(creator->Enabled());
    EXPECT_EQ(glow->materials()[0]->Name(), glow_->Name() + " (Instance)");
    EXPECT_FLOAT_EQ(TintAlpha(glow_), 0.8f) << "the shared material is untouched";
    EXPECT_FLOAT_EQ(TintAlpha(spark_), 0.5f);
    // The second copy has its own instances, so it must reach full alpha as well.
    const Ref<MeshRenderer> secondGlow =
        creator->GetEffectSceneNodes()[1]->GetTransform()->Find("Glow")->Node()->GetComponent<MeshRenderer>();
    EXPECT_FLOAT_EQ(TintAlpha(secondGlow->materials()[0]), 0.8f);

    // The renderer owns its instances: destroying the copies takes them.
    const Ref<Material> instance = glow->materials()[0];
    Engine::DestroyImmediate(creator->Node());
    player_.StepFrame(kFrame);
    EXPECT_FALSE(instance);
    EXPECT_TRUE(glow_);
}

TEST_F(UIEffectCreatorTest, AFadeWithoutACurveKeepsTheAlpha)
{
    for (float end : {2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Ref<UIEffectCreator> creator = AddCreator([&](UIEffectCreator& e) {
            e.fadeIn = true;
            e._fadeEndTime = end;
        });
        const Ref<MeshRenderer> glow = Renderers(creator->GetEffectSceneNode())[0];
        // Two frames make 0.5 s, short of the end at 2.0, so that creator is still fading and
        // enabled.
        player_.StepFrames(2, kFrame);
        EXPECT_FLOAT_EQ(TintAlpha(glow->materials()[0]), 0.8f);
        EXPECT_EQ(creator->Enabled(), end == 2.0f) << "a NaN end ends the fade after its first frame";
        Engine::DestroyImmediate(creator->Node());
    }
}

TEST_F(UIEffectCreatorTest, AutoRemovalDestroysTheCopiesAfterTheirLifetime)
{
    struct Case {
        float removeTime;
        int framesAlive;  // 0.25 s frames
    };
    // Removal counts the current frame, unlike the fade: 0.5 s is reached in the second frame, and
    // 0 already in the first. Negative and NaN times fall back to a default lifetime that ends in
    // the fourth frame, at 1 s.
    for (const Case& c : {Case{-1.0f, 3}, Case{0.5f, 1}, Case{0.0f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 3}}) {
        SCOPED_TRACE(c.removeTime);
        Ref<UIEffectCreator> creator = AddCreator([&](UIEffectCreator& e) {
            e.count = 2;
            e.isAutoRemove = true;
            e.removeTime = c.removeTime;
        });
        const std::vector<Ref<SceneNode>> copies = creator->GetEffectSceneNodes();
        player_.StepFrames(c.framesAlive, kFrame);
        // This frame is the last one the copies live through; the single step after it must remove
        // them all.
        EXPECT_TRUE(copies[0] && copies[1]);
        player_.StepFrame(kFrame);
        EXPECT_FALSE(copies[0] || copies[1]);
        EXPECT_FALSE(creator->GetEffectSceneNode());
        EXPECT_FALSE(creator->Enabled());
        // Removed copies may be spawned again.
        creator->InitEffectAsset();
        EXPECT_EQ(creator->GetEffectSceneNodes().size(), 2u);
        EXPECT_TRUE(creator->Enabled());
        Engine::DestroyImmediate(creator->Node());
    }
}

TEST_F(UIEffectCreatorTest, WithoutATemplateOrCopiesNothingIsSpawned)
{
    // The capture has to exist before the component is added, because the message is logged during
    // that call.
    Engine::LogCapture logs;
    // This node is active and gets no template, so the creator starts as soon as it is added and
    // finds nothing to copy. The message names the node and its parent.
    Ref<SceneNode> node = SceneNode::CreateChild(canvasNode_, "Creator");
    Ref<UIEffectCreator> creator = node->AddComponent<UIEffectCreator>();
    EXPECT_EQ(logs.Messages(Engine::LogLevel::Info),
              std::vector<std::string>{"Effect is missing, target object is Creator - Canvas"});
    EXPECT_FALSE(creator->Enabled());
    EXPECT_FALSE(creator->GetEffectSceneNode());

    // The smallest int is included because negating it or subtracting from it would overflow.
    for (int32_t count : {0, -3, std::numeric_limits<int32_t>::min()}) {
        Ref<UIEffectCreator> none = AddCreator([&](UIEffectCreator& e) {
            e.count = count;
            e.fadeIn = true;
            e.isAutoRemove = true;
        });
        EXPECT_TRUE(none->GetEffectSceneNodes().empty());
        // Eight frames are 2 s, twice the default lifetime. Fade and removal are both requested,
        // yet without copies the creator must end up disabled.
        player_.StepFrames(8, kFrame);
        EXPECT_FALSE(none->Enabled());
    }
}

}  // namespace
