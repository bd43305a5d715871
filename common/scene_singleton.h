#pragma once
// SceneSingleton<T>: a scene component of type T that is found or created on
// first use and kept across scene loads. T derives from SceneSingleton<T>
// and names itself with ENGINE_TYPE (its full name also names the node a
// created singleton lives on).
//
//   class TimerRunner : public Common::SceneSingleton<TimerRunner>,
//                       public Common::IKeepSceneSingletonManagedReference {
//       ENGINE_TYPE(TimerRunner, "Common.GameTimer+TimerRunner", Engine::Component)
//       ...
//   };
//
// The stored reference (`_instance`) sits in the engine's singleton table,
// keyed by T's full name, so game code modules share it with the app.
// A class that also derives from IKeepSceneSingletonManagedReference keeps
// its stored reference after its object was destroyed: Instance() goes on
// returning the destroyed component until ResetInstanceIf or DestroySelf
// clears it.
//
// Threading: main thread only.

#include "platform/engine/application.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/singleton_table.h"
#include "platform/engine/type.h"

namespace Common {

// Marker: keep the stored singleton reference after its object is destroyed.
class IKeepSceneSingletonManagedReference {
public:
    virtual ~IKeepSceneSingletonManagedReference() = default;
};

template <class T>
class SceneSingleton : public Engine::Component {
public:
    // The stored singleton; else the first loaded, active T in the open
    // scenes; else a T on a new node named after T's full name (kept across
    // scene loads while playing).
    static Engine::Ref<T> Instance()
    {
        Engine::Ref<Engine::Object>& instance = _instance();
        if (instance.HasReference() && (KeepsManagedReference(instance) || instance)) {
            return Engine::RefCast<T>(instance);
        }
        instance = Engine::FindFirstObjectOfType<T>();
        if (!instance) {
            Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create(Engine::TypeOf<T>().FullName());
            if (Engine::Application::IsPlaying()) Engine::SceneManager::DontDestroyOnLoad(node);
            instance = node->AddComponent<T>();
        }
        return Engine::RefCast<T>(instance);
    }

    // Clears the stored reference when it equals `refInstance` by engine
    // equality (so also when both are none or destroyed).
    void ResetInstanceIf(const Engine::Ref<T>& refInstance)
    {
        Engine::Ref<Engine::Object>& instance = _instance();
        if (instance == refInstance) instance.Reset();
    }

    // Whether a reference is stored, even one whose object is destroyed.
    static bool HasManagedInstance() { return _instance().HasReference(); }

    // Destroys the node of the first active T at once (not the stored
    // reference's), then clears the stored reference.
    static void DestroySelf()
    {
        Engine::Ref<Engine::Object>& instance = _instance();
        Engine::Ref<T> live = Engine::FindFirstObjectOfType<T>();
        instance = live;
        if (live) Engine::DestroyImmediate(live->Node());
        instance.Reset();
    }

private:
    static Engine::Ref<Engine::Object>& _instance()
    {
        return Engine::SingletonTable::Slot(Engine::TypeOf<T>().FullName());
    }

    static bool KeepsManagedReference(const Engine::Ref<Engine::Object>& instance)
    {
        return dynamic_cast<const IKeepSceneSingletonManagedReference*>(instance.Get()) != nullptr;
    }
};

}  // namespace Common
