// RendererBoundsFixer: the box fixed from anchors and factors, the refresh
// cadence, and what disabling and a missing renderer do.

#include <gtest/gtest.h>


#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "widgets/scene/renderer_bounds_fixer.h"

namespace {

using Engine::Bounds;
using Engine::MeshRenderer;
using Engine::Ref;
using Engine::SceneNode;
using Engine::Vector3;

class RendererBoundsFixerTest : public ::testing::Test {
protected:
    RendererBoundsFixerTest()
    {
        node_ = SceneNode::Create("Mesh");
        node_->GetTransform()->Position({10.0f, 20.0f, 30.0f});
        // A box from (-1, -2, -3) to (1, 2, 3) around the node.
        mesh_ = Engine::NewObject<Engine::Mesh>();
        mesh_->SetVertices({{-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f}});
        mesh_->RecalculateBounds();
        node_->AddComponent<Engine::MeshFilter>()->sharedMesh(mesh_);
        renderer_ = node_->AddComponent<MeshRenderer>();
        fixer_ = node_->AddComponent<RendererBoundsFixer>();
    }

    static void ExpectBox(const Bounds& box, Vector3 center, Vector3 extents)
    {
        EXPECT_EQ(box.center, center);
        EXPECT_EQ(box.extents, extents);
    }

    Engine::TestPlayer player_;
    Ref<SceneNode> node_;
    Ref<Engine::Mesh> mesh_;
    Ref<MeshRenderer> renderer_;
    Ref<RendererBoundsFixer> fixer_;
};

TEST_F(RendererBoundsFixerTest, TheBoxIsAnchoredInsideAndScaledFromTheAutomaticBounds)
{
    struct Case {
        Vector3 anchor, factor;
        Vector3 center, extents;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {1, 1, 1}, {10, 20, 30}, {1, 2, 3}},
        // The bottom face, twice as high: one automatic height below to one above.
        {{0.5f, 0.0f, 0.5f}, {1, 2, 1}, {10, 18, 30}, {1, 4, 3}},
        {{0.0f, 1.0f, 0.25f}, {0.5f, 0, 3}, {9, 22, 28.5f}, {0.5f, 0, 9}},
        // Anchors are clamped to 0..1.
        {{-1.0f, 2.0f, 7.0f}, {1, 1, 1}, {9, 22, 33}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anchor.x << ", " << c.anchor.y << ", " << c.anchor.z);
        fixer_->centerAnchor = c.anchor;
        fixer_->extentsFactor = c.factor;
        player_.StepFrame();
        ExpectBox(renderer_->bounds(), c.center, c.extents);
    }
    // Disabling gives the automatic bounds back.
    fixer_->Enabled(false);
    ExpectBox(renderer_->bounds(), {10, 20, 30}, {1, 2, 3});
}

TEST_F(RendererBoundsFixerTest, TheRefreshFollowsTheFrameCount)
{
    fixer_->extentsFactor = {2, 2, 2};
    // Moving the node each frame shows which frames refreshed: the fixed box
    // stays where the last refresh put it.
    const auto refreshedFrames = [&](int32_t rate) {
        fixer_->refreshFrameRate = rate;
        std::vector<int32_t> frames;
        for (int i = 0; i < 7; ++i) {
            node_->GetTransform()->Position({static_cast<float>(i), 0.0f, 0.0f});
            player_.StepFrame();
            if (renderer_->bounds().center.x == static_cast<float>(i) && renderer_->bounds().extents.x == 2.0f)
                frames.push_back(Engine::Time::FrameCount() % 6);
        }
        renderer_->ResetBounds();
        return frames;
    };
    // Frames 1 to 7, then 8 to 14, ... (modulo 6 to keep the table stable).
    EXPECT_EQ(refreshedFrames(1).size(), 7u);
    player_.StepFrames(6 - Engine::Time::FrameCount() % 6);
    EXPECT_EQ(refreshedFrames(3), (std::vector<int32_t>{3, 0}));
    player_.StepFrames(6 - Engine::Time::FrameCount() % 6);
    EXPECT_EQ(refreshedFrames(-2), (std::vector<int32_t>{2, 4, 0}));
    EXPECT_TRUE(refreshedFrames(0).empty());
}

TEST_F(RendererBoundsFixerTest, WithoutAMeshRendererNothingHappens)
{
    Ref<RendererBoundsFixer> lone = SceneNode::Create("Lone")->AddComponent<RendererBoundsFixer>();
    lone->Refresh();
    player_.StepFrame();
    lone->Enabled(false);
    // The renderer destroyed under an enabled fixer.
    Engine::DestroyImmediate(renderer_);
    player_.StepFrame();
    fixer_->Enabled(false);
    SUCCEED();
}

}  // namespace
