/*
 * Tests a mesh renderer together with the mesh filter and transform on the same node. The filter
 * supplies the mesh, the transform places its bounds, and the renderer holds material slots,
 * material instances and a property block. Shared accessors work on the assigned materials,
 * whereas the material() and materials() getters swap in copies that the renderer owns and
 * destroys with itself. Bounds follow mesh and transform until a fixed box is set.
 */
#include "platform/render/mesh_renderer.h"

#include <gtest/gtest.h>

#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/transform.h"
#include "platform/render/mesh_filter.h"

namespace Engine {
namespace {

class RendererTest : public ::testing::Test {
protected:
    RendererTest()
    {
        // Both components are added here because the node is created by its member initialiser,
        // which has already run.
        filter_ = node_->AddComponent<MeshFilter>();
        renderer_ = node_->AddComponent<MeshRenderer>();
        hero_->Name("Hero");
        hero_->SetFloat("_Glow", 0.5f);
    }

    static Ref<Mesh> BoxMesh(const Vector3& low, const Vector3& high)
    {
        Ref<Mesh> mesh = NewObject<Mesh>();
        // Two opposite corners are enough: the bounds come from the positions, so no triangles are
        // needed.
        mesh->SetVertices({low, high});
        mesh->RecalculateBounds();
        return mesh;
    }

    TestPlayer player_;
    Ref<SceneNode> node_ = SceneNode::Create("Unit", TypeOf<Transform>());
    Ref<MeshFilter> filter_;
    Ref<MeshRenderer> renderer_;
    Ref<Material> hero_ = NewObject<Material>(Shader::Find("UI/Default"));
    Ref<Material> rim_ = NewObject<Material>(Shader::Find("UI/Default"));
};

TEST_F(RendererTest, MeshFilterHoldsItsMeshUntilTheMeshIsDestroyed)
{
    EXPECT_FALSE(filter_->sharedMesh());
    Ref<Mesh> mesh = NewObject<Mesh>();
    filter_->sharedMesh(mesh);
    EXPECT_EQ(filter_->sharedMesh(), mesh);
    // The filter does not keep a destroyed mesh visible: the reference it holds then reads as
    // none.
    DestroyImmediate(mesh);
    EXPECT_FALSE(filter_->sharedMesh());
    EXPECT_EQ(node_->GetComponent<Renderer>(), renderer_) << "a mesh renderer is a renderer";
}

TEST_F(RendererTest, SharedMaterialIsSlotZeroOfTheSlots)
{
    EXPECT_FALSE(renderer_->sharedMaterial());
    EXPECT_TRUE(renderer_->sharedMaterials().empty());
    // Assigning to a renderer without slots creates slot 0.
    renderer_->sharedMaterial(hero_);
    EXPECT_EQ(renderer_->sharedMaterials(), (std::vector<Ref<Material>>{hero_}));

    renderer_->sharedMaterials({hero_, rim_});
    renderer_->sharedMaterial(rim_);
    EXPECT_EQ(renderer_->sharedMaterials(), (std::vector<Ref<Material>>{rim_, rim_})) << "only slot 0 changes";
    // The setter and getter of the same name differ: this one stores the given material, while the
    // getter would replace it with an instance.
    renderer_->material(hero_);
    EXPECT_EQ(renderer_->sharedMaterial(), hero_) << "the material setter sets the slot, making no copy";
    EXPECT_EQ(hero_->Name(), "Hero");
}

TEST_F(RendererTest, MaterialInstancesAreMadeOnceOwnedAndDestroyedWithTheRenderer)
{
    // The third slot is deliberately empty, to check that making instances neither fails on it nor
    // drops it.
    renderer_->sharedMaterials({hero_, rim_, Ref<Material>()});
    Ref<Material> instance = renderer_->material();
    ASSERT_TRUE(instance);
    EXPECT_NE(instance, hero_);
    EXPECT_EQ(instance->Name(), "Hero (Instance)");
    EXPECT_EQ(instance->GetFloat("_Glow"), 0.5f);
    EXPECT_EQ(instance->shader(), hero_->shader());
    // The getter also changes the slot, so the shared accessor now returns the instance and no
    // longer hero_.
    EXPECT_EQ(renderer_->sharedMaterial(), instance);
    EXPECT_EQ(renderer_->material(), instance) << "a second access returns the same instance";
    // Writing to the instance must leave the original at 0.5.
    instance->SetFloat("_Glow", 2.0f);
    EXPECT_EQ(hero_->GetFloat("_Glow"), 0.5f);

    // Named before materials() is called, because the instance takes its name from the source when
    // it is made.
    rim_->Name("Rim");
    const std::vector<Ref<Material>>& all = renderer_->materials();
    ASSERT_EQ(all.size(), 3u);
    // Slot 0 already holds an instance, which is reused and not instanced a second time.
    EXPECT_EQ(all[0], instance);
    EXPECT_EQ(all[1]->Name(), "Rim (Instance)");
    EXPECT_FALSE(all[2]) << "an empty slot stays empty";
    // Held separately because the slots change below, and the test must still be able to ask
    // whether this instance is alive.
    Ref<Material> rimInstance = all[1];

    renderer_->sharedMaterial(hero_);  // the first instance leaves its slot but stays owned
    // The renderer has to destroy both instances, including the one no longer in a slot, but not
    // hero_ and rim_, which it was merely given.
    Destroy(renderer_);
    EXPECT_TRUE(instance) << "destroys are deferred while playing";
    // Completes the frame in which the deferred destroy is carried out.
    player_.StepFrame();
    EXPECT_FALSE(instance);
    EXPECT_FALSE(rimInstance);
    EXPECT_TRUE(hero_);
    EXPECT_TRUE(rim_);
}

TEST_F(RendererTest, NoInstanceWithoutAMaterial)
{
    EXPECT_FALSE(renderer_->material());
    EXPECT_TRUE(renderer_->materials().empty());
    renderer_->sharedMaterial(hero_);
    // The slot still exists but its material is gone, so the getter must return none and not copy
    // a dead object.
    DestroyImmediate(hero_);
    EXPECT_FALSE(renderer_->material()) << "a destroyed material counts as none";
}

TEST_F(RendererTest, AutomaticBoundsFollowTheMeshAndTheTransform)
{
    Ref<Transform> transform = node_->GetTransform();
    transform->LocalPosition(Vector3(5, 0, 0));
    // Without a mesh the box has zero size but still follows the node's position.
    EXPECT_TRUE(renderer_->bounds() == Bounds(Vector3(5, 0, 0), Vector3::Zero)) << "no mesh: a point at the node";

    filter_->sharedMesh(BoxMesh(Vector3(-1, -2, -3), Vector3(1, 2, 3)));
    struct Case {
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
        Vector3 center;
        Vector3 size;
    };
    // The mesh box measures 2 x 4 x 6 around the origin. Scaling by (2, 0.5, 1) gives 4 x 2 x 6,
    // and a quarter turn about z also gives 4 x 2 x 6. The -1 scale must not produce a negative
    // size.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {2, 4, 6}},
        {{5, 1, 0}, {0, 0, 0}, {2, 0.5f, 1}, {5, 1, 0}, {4, 2, 6}},
        {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, {4, 2, 6}},  // x and y swap
        {{0, 0, 0}, {0, 0, 0}, {-1, 1, 1}, {0, 0, 0}, {2, 4, 6}},  // a mirror keeps the box
    };
    for (const Case& c : cases) {
        // Position, rotation and scale are set for every case, so nothing carries over from the
        // one before.
        transform->LocalPosition(c.position);
        transform->LocalEulerAngles(c.euler);
        transform->LocalScale(c.scale);
        const Bounds bounds = renderer_->bounds();
        EXPECT_TRUE(bounds.center == c.center) << bounds.center.x << " " << bounds.center.y;
        EXPECT_TRUE(bounds.size() == c.size) << bounds.size().x << " " << bounds.size().y << " " << bounds.size().z;
    }
}

TEST_F(RendererTest, FixedBoundsHoldUntilReset)
{
    filter_->sharedMesh(BoxMesh(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    const Bounds fixed(Vector3(10, 10, 10), Vector3(1, 1, 1));
    renderer_->bounds(fixed);
    node_->GetTransform()->LocalPosition(Vector3(-4, 0, 0));
    EXPECT_TRUE(renderer_->bounds() == fixed) << "fixed bounds are world bounds and ignore the transform";
    renderer_->ResetBounds();
    // After the reset the box is computed from the current state: the 2 x 2 x 2 mesh at the
    // position set while the fixed box was active.
    EXPECT_TRUE(renderer_->bounds() == Bounds(Vector3(-4, 0, 0), Vector3(2, 2, 2)));
}

TEST_F(RendererTest, PropertyBlocksAreCopiedInAndOut)
{
    EXPECT_FALSE(renderer_->HasPropertyBlock());
    MaterialPropertyBlock block;
    block.SetFloat("_Glow", 1.0f);
    renderer_->SetPropertyBlock(block);
    EXPECT_TRUE(renderer_->HasPropertyBlock());
    block.SetFloat("_Glow", 9.0f);  // the renderer keeps its own copy

    MaterialPropertyBlock read;
    // Gives the output block an entry the renderer does not have, to tell replacing from merging.
    read.SetInt("_Stale", 3);
    renderer_->GetPropertyBlock(read);
    EXPECT_EQ(read.GetFloat("_Glow"), 1.0f);
    EXPECT_FALSE(read.HasInt("_Stale")) << "reading replaces the block's contents";

    // Setting an empty block is how the override is removed. Reading afterwards empties the
    // caller's block, which still held "_Glow".
    renderer_->SetPropertyBlock(MaterialPropertyBlock());
    EXPECT_FALSE(renderer_->HasPropertyBlock());
    renderer_->GetPropertyBlock(read);
    EXPECT_TRUE(read.isEmpty());
}

}  // namespace
}  // namespace Engine
