/*
 * Builds the parameter values for each kind of file system and each play mode. The functions only
 * fill in fields and check nothing, so a missing service or key has to be noticed by whoever uses
 * the result.
 */
#include "platform/assets/file_system_parameters.h"

namespace Engine::Assets {

FileSystemParameters FileSystemParameters::Builtin(std::string rootDirectory)
{
    // Fields not set here keep the defaults of the struct, so remoteServices stays null for this
    // kind.
    FileSystemParameters parameters;
    parameters.kind = EFileSystemKind::Builtin;
    parameters.rootDirectory = std::move(rootDirectory);
    return parameters;
}

FileSystemParameters FileSystemParameters::Cache(std::shared_ptr<IRemoteServices> remoteServices,
                                                 std::string rootDirectory)
{
    FileSystemParameters parameters;
    parameters.kind = EFileSystemKind::Cache;
    parameters.rootDirectory = std::move(rootDirectory);
    parameters.remoteServices = std::move(remoteServices);
    return parameters;
}

FileSystemParameters FileSystemParameters::WebRemote(std::shared_ptr<IRemoteServices> remoteServices,
                                                     bool webCacheEnabled)
{
    FileSystemParameters parameters;
    parameters.kind = EFileSystemKind::WebRemote;
    // rootDirectory stays empty, which selects the default folder.
    parameters.remoteServices = std::move(remoteServices);
    parameters.webCacheEnabled = webCacheEnabled;
    return parameters;
}

InitializeParameters InitializeParameters::Offline(std::string manifestPublicKey, FileSystemParameters builtin)
{
    // The braces fill the fields in the order they are declared, so reordering
    // InitializeParameters would break these three functions.
    return {EPlayMode::Offline, {std::move(builtin)}, std::move(manifestPublicKey)};
}

InitializeParameters InitializeParameters::Host(std::string manifestPublicKey, FileSystemParameters builtin,
                                                FileSystemParameters cache)
{
    // The built-in file system comes first in the list and the cache second.
    return {EPlayMode::Host, {std::move(builtin), std::move(cache)}, std::move(manifestPublicKey)};
}

InitializeParameters InitializeParameters::Web(std::string manifestPublicKey, FileSystemParameters webRemote)
{
    return {EPlayMode::Web, {std::move(webRemote)}, std::move(manifestPublicKey)};
}

}  // namespace Engine::Assets
