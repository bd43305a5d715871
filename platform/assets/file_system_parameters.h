#pragma once
// Parameters of a package's initialisation: which file systems serve it
// (by play mode) and the public key that every manifest of the package must
// be signed with.
//
//   Offline: one Builtin file system.
//   Host:    a Builtin and a Cache file system (the cache fetches through
//            its remote services).
//   Web:     one WebRemote file system (fetches through its remote
//            services; no WebServer part).
//
// Folders: a Builtin root defaults to "<built-in resources>/packages", a
// Cache root to "<cache path>/packages/<package name>" (created with mode
// 0700). A manifest public key is the 32-byte Ed25519 public key as 64 hex
// digits, as the content-build tool writes it; it comes from the app's
// built-in settings, never from downloaded data.
// Threading: plain values.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_enums.h"
#include "platform/assets/remote_services.h"
#include "platform/core/enum_name.h"

namespace Engine::Assets {

enum class EFileSystemKind : int32_t {
    Builtin = 0,    // the app's read-only built-in folder
    Cache = 1,      // the verified download cache
    WebRemote = 2,  // the content server, no local copy kept beyond the cache's rules
    WebServer = 3,  // files served next to a web build; not available in the app
};

struct FileSystemParameters {
    EFileSystemKind kind = EFileSystemKind::Builtin;
    // "" means the kind's default folder.
    std::string rootDirectory;
    // Required for Cache and WebRemote.
    std::shared_ptr<IRemoteServices> remoteServices;
    // Encrypted bundles are not supported: always false.
    bool decryption = false;
    // WebRemote: keep downloaded bundles in the verified cache folder.
    bool webCacheEnabled = true;

    static FileSystemParameters Builtin(std::string rootDirectory = {});
    static FileSystemParameters Cache(std::shared_ptr<IRemoteServices> remoteServices, std::string rootDirectory = {});
    static FileSystemParameters WebRemote(std::shared_ptr<IRemoteServices> remoteServices, bool webCacheEnabled = true);
};

struct InitializeParameters {
    EPlayMode playMode = EPlayMode::Offline;
    std::vector<FileSystemParameters> fileSystems;
    // Hex of the Ed25519 public key; required.
    std::string manifestPublicKey;

    static InitializeParameters Offline(std::string manifestPublicKey, FileSystemParameters builtin = FileSystemParameters::Builtin());
    static InitializeParameters Host(std::string manifestPublicKey, FileSystemParameters builtin, FileSystemParameters cache);
    static InitializeParameters Web(std::string manifestPublicKey, FileSystemParameters webRemote);
};

}  // namespace Engine::Assets

ENGINE_ENUM_NAMES(Engine::Assets::EFileSystemKind, {Engine::Assets::EFileSystemKind::Builtin, "Builtin"},
                  {Engine::Assets::EFileSystemKind::Cache, "Cache"},
                  {Engine::Assets::EFileSystemKind::WebRemote, "WebRemote"},
                  {Engine::Assets::EFileSystemKind::WebServer, "WebServer"})
