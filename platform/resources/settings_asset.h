#pragma once
// SettingsAsset: a serialized data object that is not placed in a scene
// (click-rate tags, shader lists, hot-update limits, ...). A subclass names
// its stored fields once in Serialize; fields missing from the stored form
// keep their construction defaults.
//
//   class ClickRateConf : public Engine::SettingsAsset {
//       ENGINE_TYPE(ClickRateConf, "Common.ClickRate.ClickRateConf", Engine::SettingsAsset)
//   public:
//       std::vector<Tag> tags;
//       void Serialize(Engine::Archive& archive) override { Engine::Field(archive, "tags", tags); }
//   };
//
// Assets are engine objects: made with NewObject<T>() (in memory) or loaded
// with Resources::Load<T>(path), destroyable, none once destroyed.
// Threading: main thread only.

#include "platform/engine/type.h"
#include "platform/resources/archive.h"

namespace Engine {

class SettingsAsset : public Object {
    ENGINE_TYPE(SettingsAsset, "Engine.SettingsAsset", Object)

public:
    // Stores or restores the asset's fields; the default has none.
    virtual void Serialize(Archive& /*archive*/) {}

    // Run by the serializer just before storing and just after restoring.
    virtual void OnBeforeSerialize() {}
    virtual void OnAfterDeserialize() {}
};

}  // namespace Engine
