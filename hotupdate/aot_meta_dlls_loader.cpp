/*
 * Loads a bundle of metadata modules and registers them with the code runtime. StartLoadAssets
 * begins the load, and LoadDlls must wait until it is complete, since it walks the loaded handle's
 * assets and hands the bytes of each to the runtime.
 */
#include "hotupdate/aot_meta_dlls_loader.h"

#include "platform/code/metadata.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/engine/object.h"
#include "platform/resources/text_asset.h"

namespace Zuvo::Runtime {

AOTMetaDllsLoader::AOTMetaDllsLoader(const std::string& packageName) : DllsLoader(packageName) {}

std::shared_ptr<Engine::Assets::AssetHandle> AOTMetaDllsLoader::StartLoadAssets()
{
    return StartLoadAssets(kCoreLibLocation);
}

std::shared_ptr<Engine::Assets::AssetHandle> AOTMetaDllsLoader::StartLoadAssets(std::string_view location)
{
    return StartLoadBundle(location);
}

Outcome AOTMetaDllsLoader::LoadDlls()
{
    Engine::Log::Info("AOTMetaDllsLoader LoadDlls");
    // A value here is the outcome to return as it stands; an empty optional means loading is done
    // and handle() can be walked.
    if (std::optional<Outcome> notLoaded = CheckLoaded("AOTMetaDlls 资源未加载完毕")) return *notLoaded;

    for (const Engine::Ref<Engine::Object>& object : handle()->AllAssetObjects()) {
        const Engine::Ref<Engine::TextAsset> asset = AsRawAsset(object);
        if (!asset) continue;
        const Engine::Code::MetadataStatus status =
            Engine::Code::RegisterMetadata(asset->Bytes(), Engine::Code::MetadataMode::SuperSet);
        if (status != Engine::Code::MetadataStatus::Ok) {
            const std::string statusName = Engine::Code::Name(status);
            // Modules registered before the refused one are not rolled back here.
            return Outcome::Failed(Engine::Format("RegisterAotMetadata 失败: {0} {1}", asset->Name(), statusName));
        }
        Engine::Log::Info(
            Engine::Format("RegisterAotMetadata 成功: {0} ({1} bytes)", asset->Name(), asset->Bytes().size()));
    }
    return Outcome::Succeeded();
}

}  // namespace Zuvo::Runtime
