#pragma once
// Shared scaffolding of the view tests: a launcher test player (app version
// "1.2.0") with helpers for canvases, sprites of a given pixel size and the
// update information's tips.

#include <gtest/gtest.h>

#include <string>

#include "launcher/update_info_config.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/rect_transform.h"
#include "tests/launcher/launcher_test_support.h"

namespace ViewsTesting {

using Engine::Ref;
using Engine::SceneNode;

class ViewsTest : public LauncherTesting::LauncherTest {
protected:
    // A root overlay canvas with a constant-pixel-size scaler of `scaleFactor`.
    static Ref<SceneNode> MakeCanvasRoot(float scaleFactor = 1.0f)
    {
        Ref<SceneNode> root = SceneNode::Create("canvas", Engine::TypeOf<Engine::UI::RectTransform>());
        root->AddComponent<Engine::UI::Canvas>();
        Ref<Engine::UI::CanvasScaler> scaler = root->AddComponent<Engine::UI::CanvasScaler>();
        scaler->scaleFactor(scaleFactor);
        return root;
    }

    static Ref<SceneNode> UiChild(const Ref<SceneNode>& parent, const std::string& name)
    {
        return SceneNode::CreateChild(parent, name, Engine::TypeOf<Engine::UI::RectTransform>());
    }

    // A sprite whose rect is width x height pixels, its few visible pixels
    // packed into a tiny atlas (the size is all the views read).
    static Ref<Engine::Sprite> SpriteOfSize(float width, float height)
    {
        Ref<Engine::Texture2D> atlas = Engine::NewObject<Engine::Texture2D>(4, 4);
        return Engine::Sprite::CreatePacked(atlas, Engine::Rect(0.0f, 0.0f, width, height),
                                            Engine::Rect(0.0f, 0.0f, 4.0f, 4.0f), Engine::Vector2(0.0f, 0.0f),
                                            Engine::Vector2(0.5f, 0.5f));
    }

    static void SetScreen(int32_t width, int32_t height)
    {
        Engine::Screen::Width(width);
        Engine::Screen::Height(height);
    }

    // Update information whose sdk object is `sdkJson`.
    static void LoadSdk(const std::string& sdkJson)
    {
        UpdateInfoConfig::LoadUpdateInfoConfig(R"({"patch_version":"1.0.3","sdk":)" + sdkJson + "}");
    }
};

}  // namespace ViewsTesting
