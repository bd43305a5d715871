/*
 * Holds what the code loaders share: finding the package, starting the bundle load, checking its
 * result and cleaning up. A derived loader starts the load through StartLoadBundle, and its
 * LoadDlls asks CheckLoaded before it touches any asset.
 */
#include "hotupdate/dlls_loader.h"

#include "hotupdate/package_destruction.h"
#include "platform/assets/asset_manager.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"

namespace Zuvo::Runtime {

DllsLoader::DllsLoader(const std::string& packageName)
    : package_(Engine::Assets::AssetManager().TryGetPackage(packageName))
{
    // Throwing here means no loader exists without a package, so the other methods use package_
    // unchecked.
    if (!package_) throw Engine::ArgumentException("未找到 '" + packageName + "' ResPack 包", "packageName");
}

void DllsLoader::Dispose()
{
    if (disposed_) return;
    disposed_ = true;
    // The handle is released first, so this loader no longer holds a load when the package's
    // destroy starts.
    if (handle_) handle_->Release();
    if (package_->IsValid()) DestroyAndUnregister(package_, "Destroy package ");
}

std::shared_ptr<Engine::Assets::AssetHandle> DllsLoader::StartLoadBundle(std::string_view location)
{
    handle_ = package_->LoadAllAssetsAsync(location, Engine::TypeOf<Engine::TextAsset>(), 0);
    return handle_;
}

std::optional<Outcome> DllsLoader::CheckLoaded(const std::string& notLoadedError) const
{
    if (!handle_ || !handle_->IsDone()) return Outcome::Failed(notLoadedError);
    if (handle_->Status() != Engine::Assets::EOperationStatus::Succeed) return Outcome::Failed(handle_->LastError());
    // None means "carry on"; a caller returns any Outcome it gets as its own result.
    return std::nullopt;
}

Engine::Ref<Engine::TextAsset> DllsLoader::AsRawAsset(const Engine::Ref<Engine::Object>& object)
{
    Engine::Ref<Engine::TextAsset> asset = Engine::RefCast<Engine::TextAsset>(object);
    // The object itself must not be null, as the warning reads its name and type.
    if (!asset) {
        Engine::Log::Warning(
            Engine::Format("不是 RawAsset 资源类型: {0} {1}", object->Name(), object->GetType().Name()));
    }
    return asset;
}

}  // namespace Zuvo::Runtime
