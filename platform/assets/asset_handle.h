#pragma once
// AssetHandle: the result of loading assets from a package's bundle: every
// asset of the bundle that holds a location (LoadAllAssetsAsync), or the one
// asset at a location (LoadAssetAsync).
//
// The load verifies the bundle first: a bundle is read only from a file
// whose size and SHA-256 match the package's signed manifest (downloaded
// first when it is neither cached-valid nor built in), so the objects always
// come from verified bytes. Assets are engine objects: raw text assets
// (Engine::TextAsset) named after the last component of their path without
// its last extension ("Code/Game.dll.bytes" gives "Game.dll").
//
// The handle is an operation (awaitable, with completion callbacks).
// GetDownloadStatus may be polled each frame: its total is 0 when
// everything was cached. Release is idempotent: it stops a load in progress
// (the handle fails with "released") and drops the handle's references to
// the objects; objects the caller still references stay valid.
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/async_operation.h"
#include "platform/engine/ref.h"

namespace Engine {
class Object;
}

namespace Engine::Assets {

struct DownloadStatus {
    bool isDone = false;
    int64_t downloadedBytes = 0;
    int64_t totalBytes = 0;
};

class AssetHandle : public AsyncOperationBase {
public:
    // The error text of a handle released while loading.
    static constexpr const char* kReleasedError = "released";

    // The error text of the load ("" when there is none).
    const std::string& LastError() const { return Error(); }

    // The loaded objects in bundle order; empty until the load succeeded
    // and after Release.
    const std::vector<Ref<Object>>& AllAssetObjects() const { return objects_; }
    // The object at the requested location; none until loaded.
    Ref<Object> AssetObject() const;

    virtual DownloadStatus GetDownloadStatus() const = 0;

    void Release();
    bool IsReleased() const { return released_; }

protected:
    AssetHandle() = default;

    // Stores the loaded objects and the index of the one at the location.
    void SetAssetObjects(std::vector<Ref<Object>> objects, size_t locatedIndex);
    // Stops the subclass's load in progress.
    virtual void OnRelease() = 0;

private:
    std::vector<Ref<Object>> objects_;
    size_t locatedIndex_ = 0;
    bool released_ = false;
};

}  // namespace Engine::Assets
