/*
 * Answers both URL requests through one helper, so they cannot differ; without a remote root the
 * result is "/" plus the file name.
 */
#include "launcher/remote_services.h"

#include "launcher/game_utils.h"

namespace NativeScripts {

namespace {

std::string FileUrl(const std::string& fileName)
{
    return GameUtils::GetRemoteRootUrl().value_or("") + "/" + fileName;
}

}  // namespace

std::string RemoteServices::GetRemoteMainURL(const std::string& fileName) { return FileUrl(fileName); }

std::string RemoteServices::GetRemoteFallbackURL(const std::string& fileName) { return FileUrl(fileName); }

}  // namespace NativeScripts
