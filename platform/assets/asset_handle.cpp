/*
 * Keeps a load's objects with the index of the requested one, and on release stops the load and
 * drops them.
 */
#include "platform/assets/asset_handle.h"

#include "platform/engine/object.h"

namespace Engine::Assets {

Ref<Object> AssetHandle::AssetObject() const
{
    // An empty list fails this check for every index, so an unloaded or released handle gives an
    // empty reference.
    return locatedIndex_ < objects_.size() ? objects_[locatedIndex_] : Ref<Object>();
}

void AssetHandle::Release()
{
    if (released_) return;
    released_ = true;
    OnRelease();
    objects_.clear();
    // A load that had already finished keeps its status.
    if (!IsDone()) Fail(kReleasedError);
}

void AssetHandle::SetAssetObjects(std::vector<Ref<Object>> objects, size_t locatedIndex)
{
    objects_ = std::move(objects);
    locatedIndex_ = locatedIndex;
}

}  // namespace Engine::Assets
