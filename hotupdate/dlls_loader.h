#pragma once
// IDllsLoader: brings the code modules of one content package into the app
// after a hot update, in two steps: StartLoadAssets starts loading the
// package's module assets (raw text assets holding a module's bytes), and
// once that load is done LoadDlls registers or loads the modules. Dispose
// releases the load and destroys and unregisters the package; the modules
// stay in the app.
//
// DllsLoader is the common base of the two loaders (AOTMetaDllsLoader,
// HotUpdateDllsLoader): the package, the handle and Dispose.
//
// Only bytes the asset manager verified against the package's signed
// manifest reach the loaders: the handles load verified bundles only.
// Threading: main thread only. Lifetime: shared_ptr (DllsLoadManager keeps
// them); Dispose is idempotent. Virtual slots in order: package, handle,
// StartLoadAssets, LoadDlls, Dispose.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hotupdate/outcome.h"
#include "platform/assets/asset_handle.h"
#include "platform/assets/asset_package.h"
#include "platform/resources/text_asset.h"

namespace Zuvo::Runtime {

class IDllsLoader {
public:
    virtual ~IDllsLoader() = default;

    // The package this loader serves.
    virtual const std::shared_ptr<Engine::Assets::IAssetPackage>& package() const = 0;
    // The handle of the asset load; none until StartLoadAssets started one.
    virtual const std::shared_ptr<Engine::Assets::AssetHandle>& handle() const = 0;
    // Starts loading every module asset of the package; gives the handle, or
    // none when there is nothing to load.
    virtual std::shared_ptr<Engine::Assets::AssetHandle> StartLoadAssets() = 0;
    // Registers or loads the loaded modules.
    virtual Outcome LoadDlls() = 0;
    // Releases the handle and destroys and unregisters a valid package.
    virtual void Dispose() = 0;
};

class DllsLoader : public IDllsLoader {
public:
    const std::shared_ptr<Engine::Assets::IAssetPackage>& package() const override { return package_; }
    const std::shared_ptr<Engine::Assets::AssetHandle>& handle() const override { return handle_; }
    // Once: releases the handle, then destroys a valid package and removes it
    // from the manager when that succeeded ("Destroy package <name> failed:
    // <error>" is logged otherwise).
    void Dispose() override;

protected:
    // Takes the registered package of that name. Throws
    // Engine::ArgumentException("未找到 '<name>' ResPack 包") when there is none.
    explicit DllsLoader(const std::string& packageName);

    // Starts loading every asset of the bundle that holds `location`, as raw
    // text assets at priority 0, and keeps the handle.
    std::shared_ptr<Engine::Assets::AssetHandle> StartLoadBundle(std::string_view location);
    // (false, `notLoadedError`) while the load is missing or not done, (false,
    // its error) when it failed; none when it succeeded.
    std::optional<Outcome> CheckLoaded(const std::string& notLoadedError) const;
    // The loaded object as a raw text asset; none, with a warning naming it,
    // when it is something else.
    static Engine::Ref<Engine::TextAsset> AsRawAsset(const Engine::Ref<Engine::Object>& object);

private:
    std::shared_ptr<Engine::Assets::IAssetPackage> package_;
    std::shared_ptr<Engine::Assets::AssetHandle> handle_;
    bool disposed_ = false;
};

}  // namespace Zuvo::Runtime
