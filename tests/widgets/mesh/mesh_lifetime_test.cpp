// The mesh components release what they derive: after many cycles of
// create, enable, disable and destroy, the live count of every kind of
// derived object (materials, meshes) is back where it started.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_2d.h"
#include "widgets/mesh/hud_progress_bar.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;

struct Cycle {
    const char* name;
    // Gives the node what the component works with (once).
    std::function<void(const Ref<SceneNode>&)> prepare;
    // Adds the component to the node.
    std::function<Ref<Engine::Component>(const Ref<SceneNode>&)> create;
};

std::vector<Cycle> Cycles()
{
    return {
        {"HudProgressBar",
         [](const Ref<SceneNode>& node) {
             node->AddComponent<Engine::MeshFilter>();
             node->AddComponent<Engine::MeshRenderer>();
         },
         [](const Ref<SceneNode>& node) {
             Ref<Common::HudProgressBar> bar = node->AddComponent<Common::HudProgressBar>();
             bar->sprite(Engine::Sprite::Create(Engine::NewObject<Engine::Texture2D>(8, 8), {0, 0, 8, 8}, {0, 0}));
             return bar;
         }},
    };
}

// The node and what is on it outlive the components, so whatever still
// refers to a derived object (a filter's mesh, a renderer's material) would
// keep it alive unless the component destroyed it.
TEST(MeshLifetimeTest, DerivedObjectsAreReleasedAfterEveryCycle)
{
    for (const Cycle& cycle : Cycles()) {
        SCOPED_TRACE(cycle.name);
        Engine::TestPlayer player;
        Ref<SceneNode> node = SceneNode::Create(cycle.name);
        cycle.prepare(node);
        player.StepFrame();
        const int64_t materials = Engine::Object::LiveCount(Engine::TypeOf<Engine::Material>());
        const int64_t meshes = Engine::Object::LiveCount(Engine::TypeOf<Engine::Mesh>());
        for (int i = 0; i < 100; ++i) {
            Ref<Engine::Component> component = cycle.create(node);
            player.StepFrame();
            component->Enabled(false);
            player.StepFrame();
            component->Enabled(true);
            player.StepFrame();
            Engine::Destroy(component);
            player.StepFrame();
        }
        EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<Engine::Material>()), materials);
        EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<Engine::Mesh>()), meshes);
    }
}

}  // namespace
