#pragma once
// Test scaffolding for the UI layer: a playing engine with an 800 x 600
// screen, a root overlay canvas, helpers to add rect nodes and graphics,
// and small recording components.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/engine/testing/test_player.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_renderer.h"
#include "platform/ui/canvas_update_registry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/vertex_helper.h"

namespace Engine::UI::Testing {

// The base graphic as it stands: its rect in its colour.
class PlainGraphic : public Graphic {
    ENGINE_TYPE(PlainGraphic, "Tests.UI.PlainGraphic", Graphic)

public:
    PlainGraphic() = default;
};

// Counts the notifications the UI layer raises on a node.
class CallbackRecorder : public Component {
    ENGINE_TYPE(CallbackRecorder, "Tests.UI.CallbackRecorder", Component)

public:
    CallbackRecorder() = default;
    int rectChanges = 0;
    int hierarchyChanges = 0;

protected:
    void OnRectDimensionsChanged() override { ++rectChanges; }
    void OnCanvasHierarchyChanged() override { ++hierarchyChanges; }
};

// An element of the rebuild queues that writes "<node>:<step>" into a
// trace for every step it gets, then runs onRebuild (if set).
class TraceElement : public Component, public ICanvasElement {
    ENGINE_TYPE(TraceElement, "Tests.UI.TraceElement", Component)

public:
    TraceElement() = default;

    std::vector<std::string>* trace = nullptr;
    std::function<void(CanvasUpdate)> onRebuild;

    void Rebuild(CanvasUpdate update) override
    {
        static const char* const kSteps[] = {"prelayout", "layout", "postlayout", "prerender", "lateprerender"};
        Record(kSteps[static_cast<int>(update)]);
        if (onRebuild) onRebuild(update);
    }
    Ref<Transform> transform() const override { return GetTransform(); }
    void LayoutComplete() override { Record("layout done"); }
    void GraphicUpdateComplete() override { Record("graphic done"); }

private:
    void Record(const char* step)
    {
        if (trace) trace->push_back(Name() + ":" + step);
    }
};

class UITest : public ::testing::Test {
protected:
    UITest()
    {
        Screen::Width(800);
        Screen::Height(600);
        canvasNode_ = SceneNode::Create("Canvas", TypeOf<RectTransform>());
        canvas_ = canvasNode_->AddComponent<Canvas>();
    }

    static Ref<SceneNode> AddRectNode(const Ref<SceneNode>& parent, std::string name)
    {
        return SceneNode::CreateChild(parent, std::move(name), TypeOf<RectTransform>());
    }

    static Ref<RectTransform> RectOf(const Ref<SceneNode>& node)
    {
        return RefCast<RectTransform>(node->GetTransform());
    }

    // A T on a new rect node under parent, sized `size` around its pivot.
    template <class T>
    static Ref<T> AddGraphic(const Ref<SceneNode>& parent, std::string name, Vector2 size = {100.0f, 50.0f})
    {
        Ref<SceneNode> node = AddRectNode(parent, std::move(name));
        RectOf(node)->sizeDelta(size);
        return node->AddComponent<T>();
    }

    // The renderer's mesh as an expanded triangle stream.
    static std::vector<UIVertex> Stream(const Graphic& graphic)
    {
        std::vector<UIVertex> stream;
        Ref<CanvasRenderer> renderer = graphic.canvasRenderer();
        if (renderer && renderer->GetMesh()) VertexHelper(*renderer->GetMesh()).GetUIVertexStream(stream);
        return stream;
    }

    static std::vector<Vector3> Positions(const Graphic& graphic)
    {
        Ref<CanvasRenderer> renderer = graphic.canvasRenderer();
        return renderer && renderer->GetMesh() ? renderer->GetMesh()->vertices() : std::vector<Vector3>();
    }

    // Declared first: the engine outlives the test's refs.
    TestPlayer player_;
    Ref<SceneNode> canvasNode_;
    Ref<Canvas> canvas_;
};

}  // namespace Engine::UI::Testing
