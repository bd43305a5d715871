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
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/render/picture_font.h"
#include "widgets/mesh/hud_atlas_num.h"
#include "widgets/mesh/hud_progress_bar.h"
#include "widgets/mesh/ui_animate_helper.h"
#include "widgets/mesh/ui_mesh_render_helper.h"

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

// Adds T with its fields set before its first enabling, as stored data would.
template <class T, class Set>
Ref<T> AddConfigured(const Ref<SceneNode>& node, Set&& set)
{
    node->SetActive(false);
    Ref<T> component = node->AddComponent<T>();
    set(*component);
    node->SetActive(true);
    return component;
}

Ref<Engine::Material> NamedMaterial(const char* name)
{
    Ref<Engine::Material> material = Engine::NewObject<Engine::Material>();
    material->Name(name);
    return material;
}

// A node with a mesh in its filter and a material on its renderer.
void MeshNode(const Ref<SceneNode>& node)
{
    Ref<Engine::Mesh> mesh = Engine::NewObject<Engine::Mesh>();
    mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    node->AddComponent<Engine::MeshFilter>()->sharedMesh(mesh);
    node->AddComponent<Engine::MeshRenderer>()->sharedMaterial(NamedMaterial("Hero"));
}

std::vector<Cycle> Cycles()
{
    using NativeScripts::UI::UIAnimateHelper;
    using NativeScripts::UI::UIMeshRenderHelper;
    using NativeScripts::UI::VAnimatableProperty;
    const VAnimatableProperty tint{"_Color", Engine::ShaderPropertyType::Color};
    return {
        {"HudAtlasNum",
         [](const Ref<SceneNode>& node) {
             node->AddComponent<Engine::MeshFilter>();
             node->AddComponent<Engine::MeshRenderer>();
         },
         [](const Ref<SceneNode>& node) {
             Engine::CharacterInfo one;
             one.index = U'1';
             one.glyphWidth = 4;
             one.glyphHeight = 8;
             const Ref<Engine::Font> font = Engine::PictureFont::Create(NamedMaterial("Digits"), {one});
             Ref<HudAtlasNum> label = AddConfigured<HudAtlasNum>(node, [&](HudAtlasNum& l) { l.font = font; });
             label->SetText("11");
             return label;
         }},
        {"UIAnimateHelper",
         [](const Ref<SceneNode>& node) { node->AddComponent<Engine::UI::RawImage>()->material(NamedMaterial("Panel")); },
         [tint](const Ref<SceneNode>& node) {
             return AddConfigured<UIAnimateHelper>(node, [&](UIAnimateHelper& h) { h.m_AnimatableProperties = {tint}; });
         }},
        {"UIMeshRenderHelper, private copy", MeshNode,
         [](const Ref<SceneNode>& node) {
             return AddConfigured<UIMeshRenderHelper>(node, [](UIMeshRenderHelper& h) { h.m_IsShareMaterial = false; });
         }},
        {"UIMeshRenderHelper, animation copy", MeshNode,
         [tint](const Ref<SceneNode>& node) {
             return AddConfigured<UIMeshRenderHelper>(node,
                                                     [&](UIMeshRenderHelper& h) { h.m_AnimatableProperties = {tint}; });
         }},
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
        Ref<SceneNode> canvas = SceneNode::Create("Canvas", Engine::TypeOf<Engine::UI::RectTransform>());
        canvas->AddComponent<Engine::UI::Canvas>();
        Ref<SceneNode> node = SceneNode::CreateChild(canvas, cycle.name, Engine::TypeOf<Engine::UI::RectTransform>());
        cycle.prepare(node);
        const auto runCycle = [&] {
            Ref<Engine::Component> component = cycle.create(node);
            player.StepFrame();
            component->Enabled(false);
            player.StepFrame();
            component->Enabled(true);
            player.StepFrame();
            Engine::Destroy(component);
            player.StepFrame();
        };
        runCycle();  // makes the objects every component of a kind shares (the UI's work mesh, ...)
        const int64_t materials = Engine::Object::LiveCount(Engine::TypeOf<Engine::Material>());
        const int64_t meshes = Engine::Object::LiveCount(Engine::TypeOf<Engine::Mesh>());
        for (int i = 0; i < 100; ++i) runCycle();
        EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<Engine::Material>()), materials);
        EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<Engine::Mesh>()), meshes);
    }
}

}  // namespace
