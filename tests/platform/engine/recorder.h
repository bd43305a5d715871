#pragma once
// Test components that record the callbacks they receive into one shared
// log, as "<label>:<Callback>", and can run an action inside any callback.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"

namespace EngineTests {

inline std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

class Recorder : public Engine::Component {
    ENGINE_TYPE(Recorder, "EngineTests.Recorder", Engine::Component)

public:
    Recorder() : label(TakePendingLabel()) {}

    std::string label;
    // Run after recording the callback of that name ("OnUpdate", ...).
    std::map<std::string, std::function<void(Recorder&)>> actions;
    // What IsActiveAndEnabled() answered inside OnEnable / OnDisable.
    std::vector<bool> activeAndEnabledSeen;

    // Sets the label the next constructed Recorder takes (the constructor runs
    // inside AddComponent, before OnCreate).
    static void NextLabel(std::string next) { PendingLabel() = std::move(next); }

    static Engine::Ref<Recorder> AddTo(const Engine::Ref<Engine::SceneNode>& node, std::string label)
    {
        NextLabel(std::move(label));
        return node->AddComponent<Recorder>();
    }

    // A named message (host messages, animation events).
    void Ping(const std::string& text) { Record("Ping(" + text + ")"); }

    static void DeclareMessages(Engine::MessageTable<Recorder>& messages) { messages.Add("Ping", &Recorder::Ping); }

protected:
    void OnCreate() override { Record("OnCreate"); }
    void OnEnable() override
    {
        activeAndEnabledSeen.push_back(IsActiveAndEnabled());
        Record("OnEnable");
    }
    void OnStart() override { Record("OnStart"); }
    void OnUpdate() override { Record("OnUpdate"); }
    void OnAfterAnimation() override { Record("OnAfterAnimation"); }
    void OnLateUpdate() override { Record("OnLateUpdate"); }
    void OnDisable() override
    {
        activeAndEnabledSeen.push_back(IsActiveAndEnabled());
        Record("OnDisable");
    }
    void OnDestroy() override { Record("OnDestroy"); }
    void OnCanvasHierarchyChanged() override { Record("OnCanvasHierarchyChanged"); }
    void OnRectDimensionsChanged() override { Record("OnRectDimensionsChanged"); }
    void OnCollisionEnter2D(const Engine::Collision2D&) override { Record("OnCollisionEnter2D"); }

private:
    static std::string& PendingLabel()
    {
        static std::string pending;
        return pending;
    }
    static std::string TakePendingLabel()
    {
        std::string taken = PendingLabel().empty() ? "?" : PendingLabel();
        PendingLabel().clear();
        return taken;
    }

    void Record(const std::string& callback)
    {
        CallLog().push_back(label + ":" + callback);
        auto action = actions.find(callback);
        if (action != actions.end()) {
            auto run = action->second;  // the action may replace itself
            run(*this);
        }
    }
};

// Throws from OnUpdate, every frame.
class ThrowingComponent : public Engine::Component {
    ENGINE_TYPE(ThrowingComponent, "EngineTests.ThrowingComponent", Engine::Component)

protected:
    void OnUpdate() override { throw std::runtime_error("update failed"); }
    void OnLateUpdate() override { throw 42; }
};

// A playing engine with a manual clock, an empty call log and a log capture.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() { CallLog().clear(); }

    Engine::TestPlayer player;
    Engine::LogCapture logs;
};

}  // namespace EngineTests
