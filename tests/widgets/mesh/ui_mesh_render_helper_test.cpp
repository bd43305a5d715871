/*
 * Steps UIMeshRenderHelper through player frames and reads back what it hands to its canvas
 * renderer: the rebuilt mesh, the material and the log entries made on the way. A test typically
 * builds a node through the fixture, changes the source mesh, the canvas or the renderer, steps a
 * frame and compares. Output is rebuilt during a step, so a source mesh edited in place needs
 * SetVerticesDirty first. The fixture remembers just the latest node and renderer, which is why
 * the loops destroy one node before they add the next.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "tests/support/allocation_counter/allocation_counter.h"
#include "tests/widgets/mesh/animated_material.h"
#include "widgets/mesh/ui_mesh_render_helper.h"

namespace {

using Engine::Color;
using Engine::Color32;
using Engine::Material;
using Engine::Mesh;
using Engine::Ref;
using Engine::SceneNode;
using Engine::ShaderPropertyType;
using Engine::Vector3;
using Engine::Vector4;
using Engine::UI::Canvas;
using NativeScripts::UI::UIMeshRenderHelper;
using WidgetsMeshTesting::AnimatedMaterial;

// Three vertices: one off the plane by less than 0.0001 and one by more.
Ref<Mesh> TriangleMesh()
{
    Ref<Mesh> mesh = Engine::NewObject<Mesh>();
    mesh->Name("Tri");
    // The threshold applies to z before scaling. At 100 units, 0.00005 would scale to 0.005, well
    // above 0.0001, yet it ends as 0, while 0.0002 ends as 0.02.
    mesh->SetVertices({{0.5f, -0.25f, 0}, {0, 0, 0.00005f}, {1, 1, 0.0002f}});
    mesh->SetUVs(0, {{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0.25f, 0, 0}});
    mesh->SetTriangles({0, 1, 2}, 0);
    return mesh;
}

// Keeps the node and renderer of the latest Add, so a test can still write property blocks or
// destroy the node once it holds the helper. The renderer gets hero_ at the time of Add, so a test
// that wants another material, or none, has to change hero_ before that.
class UIMeshRenderHelperTest : public Engine::UI::Testing::UITest {
protected:
    // A node under the canvas with a filter holding `mesh`, a renderer with
    // the material "Hero" (when hero) and the helper, added last.
    Ref<UIMeshRenderHelper> Add(const Ref<Mesh>& mesh, bool share = true,
                                std::vector<NativeScripts::UI::VAnimatableProperty> properties = {})
    {
        node_ = AddRectNode(canvasNode_, "MeshNode");
        // The node stays inactive while it is put together, so the mesh, the material and the
        // helper's two fields are all set before activation, which must remain the last step.
        node_->SetActive(false);
        node_->AddComponent<Engine::MeshFilter>()->sharedMesh(mesh);
        renderer_ = node_->AddComponent<Engine::MeshRenderer>();
        renderer_->sharedMaterial(hero_);
        Ref<UIMeshRenderHelper> helper = node_->AddComponent<UIMeshRenderHelper>();
        helper->m_IsShareMaterial = share;
        helper->m_AnimatableProperties = std::move(properties);
        node_->SetActive(true);
        return helper;
    }

    // Reads the material from the canvas renderer rather than from the helper, so a choice that
    // was made but not passed on would show up as a difference from helper.material().
    Ref<Material> Rendered(const UIMeshRenderHelper& helper) const { return helper.canvasRenderer()->GetMaterial(0); }

    Ref<Material> hero_ = AnimatedMaterial("Hero");
    Ref<SceneNode> node_;
    Ref<Engine::MeshRenderer> renderer_;
};

TEST_F(UIMeshRenderHelperTest, TheMeshIsDrawnInCanvasUnits)
{
    Ref<Mesh> mesh = TriangleMesh();
    Ref<UIMeshRenderHelper> helper = Add(mesh);
    helper->color({1, 0.5f, 0, 1});
    helper->texture(Engine::NewObject<Engine::Texture2D>(64, 32));
    player_.StepFrame();

    const std::vector<Vector3> positions = Positions(*helper);
    ASSERT_EQ(positions.size(), 3u);
    // Mesh units are multiplied by the canvas's reference scale, here 100: (0.5, -0.25) becomes
    // (50, -25).
    EXPECT_TRUE(positions[0].Equals({50, -25, 0}));
    EXPECT_TRUE(positions[1].Equals({0, 0, 0})) << "z below 0.0001 is flattened";
    EXPECT_NEAR(positions[2].z, 0.02f, 1e-6f) << "z above it is scaled like x and y";
    const Ref<Mesh> drawn = helper->canvasRenderer()->GetMesh();
    EXPECT_EQ(drawn->GetTriangles(0), (std::vector<int32_t>{0, 1, 2}));
    // The mesh has no vertex colours, so the helper's colour is used directly; 0.5 * 255 is 127.5
    // and rounds to 128.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(drawn->colors32()[i], Color32(255, 128, 0, 255)) << i;
    EXPECT_TRUE(drawn->GetUVs(0)[1].Equals({0.5f, 1, 0, 0})) << "the texture rectangle is not applied";

    // A finer reference scale, vertex colours and a second sub-mesh.
    canvas_->referencePixelsPerUnit(10.0f);
    mesh->SetColors(std::vector<Color>{{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}});
    mesh->subMeshCount(2);
    mesh->SetTriangles({2, 1, 0}, 1);
    // The mesh object is the same one as before and was only edited, so the helper is told
    // explicitly to rebuild its vertices.
    helper->SetVerticesDirty();
    player_.StepFrame();
    const Ref<Mesh> again = helper->canvasRenderer()->GetMesh();
    EXPECT_TRUE(again->vertices()[0].Equals({5, -2.5f, 0}));
    // Vertex colour and helper colour are multiplied per channel: (0.5, 0.5, 0.5, 0.5) times (1,
    // 0.5, 0, 1) gives (0.5, 0.25, 0, 0.5), which is 128, 64, 0, 128 in bytes.
    EXPECT_EQ(again->colors32()[1], Color32(128, 64, 0, 128));
    EXPECT_EQ(again->colors32()[2], Color32(0, 0, 0, 255));
    // The sub-meshes end up in one triangle list, in sub-mesh order, so the reversed second
    // triangle follows the first.
    EXPECT_EQ(again->GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 2, 1, 0}));
}

TEST_F(UIMeshRenderHelperTest, MissingChannelsAndZeroSizeTexturesStayFinite)
{
    Ref<Mesh> mesh = Engine::NewObject<Mesh>();
    mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    mesh->SetTriangles({0, 1, 2}, 0);
    Ref<UIMeshRenderHelper> helper = Add(mesh);
    helper->texture(Engine::NewObject<Engine::Texture2D>(0, 0));
    player_.StepFrame();
    const Ref<Mesh> drawn = helper->canvasRenderer()->GetMesh();
    ASSERT_EQ(drawn->vertexCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(drawn->colors32()[i], Color32(255, 255, 255, 255)) << "no vertex colours: the graphic's colour";
        EXPECT_TRUE(drawn->GetUVs(0)[i].Equals({0, 0, 0, 0})) << "missing uvs read as (0, 0)";
    }

    // Non-zero uvs are needed to show how an empty axis is treated: a uv of 0 stays 0 under any
    // finite factor, while 0.5 stays 0.5 only if the size counts as 1.
    mesh->SetUVs(0, {{1, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}});
    helper->SetVerticesDirty();
    player_.StepFrame();
    EXPECT_TRUE(helper->canvasRenderer()->GetMesh()->GetUVs(0)[1].Equals({0.5f, 0.5f, 0, 0}))
        << "an axis of size 0 counts as 1";
}

TEST_F(UIMeshRenderHelperTest, WithoutAMeshOrCanvasTheRawImageQuadIsDrawn)
{
    // Each arrange adds one node with a helper; a null warning means that the log has to stay
    // empty.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* warning;
    };
    const Case cases[] = {
        {"no mesh in the filter", [this] { Add(nullptr); }, nullptr},
        {"no filter",
         [this] { AddRectNode(canvasNode_, "Plain")->AddComponent<UIMeshRenderHelper>(); },
         nullptr},
        {"an unreadable mesh",
         [this] {
             Ref<Mesh> mesh = TriangleMesh();
             // Passing true gives up the mesh's readable copy, so the helper finds a mesh but
             // cannot read its vertices.
             mesh->UploadMeshData(true);
             Add(mesh);
         },
         "Mesh: Tri  must be readable!"},
    };
    for (const Case& c : cases) {
        // The capture opens before arrange, so entries logged while the components are added count
        // as well as those of the frame.
        Engine::LogCapture log;
        c.arrange();
        player_.StepFrame();
        // One case adds its node without the fixture's Add and arrange returns nothing, so the
        // helper is looked up under the canvas. The destroy at the end of each round keeps an
        // earlier helper from being found instead.
        Ref<UIMeshRenderHelper> helper = canvasNode_->GetComponentsInChildren<UIMeshRenderHelper>().back();
        const std::vector<Vector3> positions = Positions(*helper);
        ASSERT_EQ(positions.size(), 4u) << c.name;
        // Corners 0 and 2 are opposite, so these two checks fix the whole quad: 100 by 100 units,
        // centred on the origin.
        EXPECT_TRUE(positions[0].Equals({-50, -50, 0})) << c.name;
        EXPECT_TRUE(positions[2].Equals({50, 50, 0})) << c.name;
        const std::vector<Engine::LogEntry> entries = log.Entries();
        if (c.warning) {
            ASSERT_EQ(entries.size(), 1u) << c.name;
            EXPECT_EQ(entries[0].message, c.warning);
        } else {
            EXPECT_TRUE(entries.empty()) << c.name;
        }
        Engine::DestroyImmediate(helper->Node());
    }

    // Without a canvas above it, the helper draws its quad too.
    Ref<SceneNode> loose = SceneNode::Create("Loose", Engine::TypeOf<Engine::UI::RectTransform>());
    loose->AddComponent<Engine::MeshFilter>()->sharedMesh(TriangleMesh());
    Ref<UIMeshRenderHelper> free = loose->AddComponent<UIMeshRenderHelper>();
    player_.StepFrame();
    // The filter holds a readable triangle of three vertices, so a count of four shows that the
    // quad was drawn in its place.
    EXPECT_EQ(Positions(*free).size(), 4u);
}

TEST_F(UIMeshRenderHelperTest, BadMeshesDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The scale is part of the case because positions can be bad in the source mesh or become bad
    // only when they are multiplied.
    struct Case {
        const char* name;
        std::function<Ref<Mesh>()> mesh;
        float pixelsPerUnit;
        Engine::LogLevel level;
    };
    const Case cases[] = {
        {"a NaN position",
         [&] {
             Ref<Mesh> mesh = TriangleMesh();
             mesh->SetVertices({{nan, 0, 0}, {0, 0, 0}, {1, 1, 0}});
             return mesh;
         },
         100.0f, Engine::LogLevel::Warning},
        {"an infinite reference scale", TriangleMesh, std::numeric_limits<float>::infinity(),
         Engine::LogLevel::Warning},
        {"65000 vertices",
         [] {
             Ref<Mesh> mesh = Engine::NewObject<Mesh>();
             // Only the count matters here, so the vertices are all zero and there are no
             // triangles.
             mesh->SetVertices(std::vector<Vector3>(65000));
             return mesh;
         },
         100.0f, Engine::LogLevel::Error},
    };
    for (const Case& c : cases) {
        // Set in every round, since the canvas outlives the node and would keep the previous
        // case's scale. With an infinite scale the valid triangle turns bad: 0.5 becomes infinity,
        // and 0 times infinity is NaN.
        canvas_->referencePixelsPerUnit(c.pixelsPerUnit);
        Engine::LogCapture log;
        Ref<UIMeshRenderHelper> helper = Add(c.mesh());
        player_.StepFrame();
        EXPECT_TRUE(Positions(*helper).empty()) << c.name;
        const std::vector<Engine::LogEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].level, c.level) << c.name;
        if (c.level == Engine::LogLevel::Error) {
            EXPECT_NE(entries[0].message.find("Mesh can not have more than 65000 vertices"), std::string::npos);
        }
        Engine::DestroyImmediate(node_);
    }

    // 64999 vertices are drawn.
    canvas_->referencePixelsPerUnit(100.0f);
    Ref<Mesh> largest = Engine::NewObject<Mesh>();
    // With the 65000 case above, this pins the limit as exclusive: a mesh must have fewer than
    // 65000 vertices.
    largest->SetVertices(std::vector<Vector3>(64999));
    Ref<UIMeshRenderHelper> helper = Add(largest);
    player_.StepFrame();
    EXPECT_EQ(Positions(*helper).size(), 64999u);
}

TEST_F(UIMeshRenderHelperTest, TheMaterialComesFromTheRendererOrACopyOfIt)
{
    struct Case {
        const char* name;
        bool share;
        bool animated;
        const char* materialName;  // null: the renderer's material itself
    };
    // The renderer's material is used directly only when it is shared and nothing is animated.
    // Animated values have to be written somewhere, so sharing then goes through a copy, and the
    // private mode makes a copy either way.
    const Case cases[] = {
        {"shared", true, false, nullptr},
        {"shared and animated", true, true, "Hero (Shared For Anim)"},
        {"private", false, false, "Hero(UI-Follow)"},
        {"private and animated", false, true, "Hero(UI-Follow)"},
    };
    for (const Case& c : cases) {
        std::vector<NativeScripts::UI::VAnimatableProperty> properties;
        // Listing a property is enough to count as animated; no property block is set in this
        // test.
        if (c.animated) properties.emplace_back("_Tint", ShaderPropertyType::Color);
        Ref<UIMeshRenderHelper> helper = Add(TriangleMesh(), c.share, properties);
        player_.StepFrame();
        EXPECT_FALSE(renderer_->Enabled()) << c.name;
        EXPECT_EQ(helper->meshRenderer(), renderer_) << c.name;
        // A Ref does not keep its object alive and tests false once the object is destroyed.
        // Holding this one across the rebind is how the end of the old copy is seen.
        const Ref<Material> used = helper->material();
        if (c.materialName) {
            EXPECT_NE(used, hero_) << c.name;
            EXPECT_EQ(used->Name(), c.materialName) << c.name;
        } else {
            EXPECT_EQ(used, hero_) << c.name;
        }
        EXPECT_EQ(Rendered(*helper), used) << c.name;
        EXPECT_EQ(renderer_->sharedMaterial(), hero_) << c.name;

        // A rebind replaces the copy and destroys the old one.
        helper->ReBindMaterial();
        player_.StepFrame();
        if (c.materialName) {
            EXPECT_FALSE(used) << c.name;
            EXPECT_EQ(helper->material()->Name(), c.materialName) << c.name;
        }
        const Ref<Material> last = helper->material();
        // Only the component goes, not the node, so the check after the step shows that the helper
        // takes its own copy with it. The renderer's material is left out of that check because
        // the helper does not own it.
        Engine::Destroy(helper);
        player_.StepFrame();
        if (c.materialName) {
            EXPECT_FALSE(last) << c.name << ": destroyed with the component";
        }
        Engine::DestroyImmediate(node_);
    }
    // The entry is filed under the source material's name, not the copy's, and it outlasts the
    // copy: the key is still there, but locking it yields nothing.
    const auto& cache = UIMeshRenderHelper::AnimatableSharedMaterialCache();
    ASSERT_EQ(cache.count("Hero"), 1u);
    EXPECT_FALSE(cache.at("Hero").Lock()) << "the cache keeps no copy alive";
}

TEST_F(UIMeshRenderHelperTest, ASharedMaterialNamedLikeAPrivateCopyIsNeverDestroyed)
{
    // The name ends like that of a private copy, so a helper that recognised its copies by name
    // would destroy a material it does not own.
    hero_->Name("Villain(UI-Follow)");
    Ref<UIMeshRenderHelper> helper = Add(TriangleMesh());
    helper->ReBindMaterial();
    player_.StepFrame();
    EXPECT_TRUE(hero_);
    EXPECT_EQ(helper->material(), hero_);
}

TEST_F(UIMeshRenderHelperTest, WithoutARendererMaterialTheDefaultIsUsedAndNeverWritten)
{
    // Has to come before Add, which passes hero_ on to the renderer.
    hero_ = nullptr;
    const Ref<Material> defaults = Canvas::GetDefaultCanvasMaterial();
    const Color defaultColor = defaults->color();
    for (bool share : {true, false}) {
        // Counted anew in each round before the helper exists, so a single extra copy would make
        // the later comparison fail.
        const int64_t materials = Engine::Object::LiveCount(Engine::TypeOf<Material>());
        Ref<UIMeshRenderHelper> helper = Add(TriangleMesh(), share, {{"_Color", ShaderPropertyType::Color}});
        Engine::MaterialPropertyBlock block;
        // An animated red for a listed property is what would be written to a copy. Without a copy
        // the only target is the default material that others use too, so the value has to be
        // dropped.
        block.SetColor("_Color", {1, 0, 0, 1});
        renderer_->SetPropertyBlock(block);
        player_.StepFrames(2);
        EXPECT_EQ(Rendered(*helper), defaults) << share;
        EXPECT_EQ(defaults->color(), defaultColor) << "the shared default material is left alone";
        EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<Material>()), materials) << "no copy is made";
        Engine::DestroyImmediate(node_);
    }
    // No renderer at all counts the same.
    Ref<SceneNode> bare = AddRectNode(canvasNode_, "Bare");
    Ref<UIMeshRenderHelper> helper = bare->AddComponent<UIMeshRenderHelper>();
    EXPECT_EQ(helper->ReBindMaterial(), defaults);

    // Opened only now, so that the single expected entry is the one from the null material; its
    // text carries the node's name.
    Engine::LogCapture log;
    EXPECT_EQ(helper->GetCustomMaterialName(nullptr), "");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "[UIMeshRenderHelper] Bare GetCustomMaterialName Error, material is null");
}

TEST_F(UIMeshRenderHelperTest, NeverCatchesPointerEvents)
{
    Ref<UIMeshRenderHelper> helper = Add(TriangleMesh());
    // Asking for true and reading back false shows that the setting cannot be switched on, not
    // merely that it starts off.
    helper->raycastTarget(true);
    EXPECT_FALSE(helper->raycastTarget());
}

TEST_F(UIMeshRenderHelperTest, AnimatedValuesReachTheCopyEveryFrameWithoutAllocating)
{
    Ref<UIMeshRenderHelper> helper =
        Add(TriangleMesh(), true, {{"_Tint", ShaderPropertyType::Color}, {"_Glow", ShaderPropertyType::Float}});
    Engine::MaterialPropertyBlock block;
    block.SetColor("_Tint", {0, 1, 0, 1});
    block.SetFloat("_Glow", 3.0f);
    renderer_->SetPropertyBlock(block);
    player_.StepFrame();
    // Held through the whole test: the last check reads 100 through this same Ref, which also
    // shows that the copy was updated in place and not replaced.
    const Ref<Material> copy = Rendered(*helper);
    EXPECT_EQ(copy->GetColor("_Tint"), Color(0, 1, 0, 1));
    EXPECT_EQ(copy->GetFloat("_Glow"), 3.0f);
    EXPECT_EQ(hero_->GetFloat("_Glow"), 0.0f) << "the renderer's material is not written";

    // A few frames run first so that one-time allocations fall outside the count.
    player_.StepFrames(3);
    const int32_t dirty = helper->materialDirtyCount();
    Testing::AllocationCountScope counting;
    for (int i = 0; i < 100; ++i) {
        // The value differs in every frame, from 1 up to 1 + 99 = 100, so no frame can pass by
        // reusing the previous one.
        block.SetFloat("_Glow", 1.0f + static_cast<float>(i));
        renderer_->SetPropertyBlock(block);
        player_.StepFrame();
    }
    EXPECT_EQ(counting.Count(), 0);
    EXPECT_EQ(helper->materialDirtyCount() - dirty, 100) << "rebuilt every frame";
    EXPECT_EQ(copy->GetFloat("_Glow"), 100.0f);
}

}  // namespace
