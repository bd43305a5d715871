#pragma once
// SettingsAssetSingleton<T>: a settings asset of type T loaded once from the
// built-in resources under T's short class name ("ClickRateConf"), or made
// with its construction defaults when the resources hold none (silently;
// the made instance is not saved anywhere). T derives from
// SettingsAssetSingleton<T> and names itself with ENGINE_TYPE.
//
// The stored reference (`_sInstance`) sits in the engine's singleton table
// under T's full name, shared with game code modules.
// Threading: main thread only.

#include <string_view>

#include "platform/engine/singleton_table.h"
#include "platform/engine/type.h"
#include "platform/resources/resources.h"

namespace Common {

template <class T>
class SettingsAssetSingleton : public Engine::SettingsAsset {
public:
    static Engine::Ref<T> sInstance()
    {
        Engine::Ref<Engine::Object>& stored = _sInstance();
        if (!stored) {
            Engine::Ref<T> loaded = Engine::Resources::Load<T>(Engine::TypeOf<T>().Name());
            stored = loaded ? loaded : Engine::NewObject<T>();
        }
        return Engine::RefCast<T>(stored);
    }

    // For subclasses and tools; loading does not consult it.
    virtual std::string_view folder() const { return {}; }

private:
    static Engine::Ref<Engine::Object>& _sInstance()
    {
        return Engine::SingletonTable::Slot(Engine::TypeOf<T>().FullName());
    }
};

}  // namespace Common
