#pragma once
// IRemoteServices: where the content server holds a package's files. The
// manager asks for the main URL of a file first and falls back to the
// fallback URL (which may be the same) when a transfer from it fails.
//
// `fileName` is a checked package file name (version file, manifest or
// bundle: letters, digits, '.', '_' and '-') and arrives percent-encoded,
// ready to be appended to a URL. The manager appends its own query (a
// time stamp) where it needs one.
// Threading: called on the main thread only.

#include <string>

namespace Engine::Assets {

class IRemoteServices {
public:
    virtual ~IRemoteServices() = default;
    virtual std::string GetRemoteMainURL(const std::string& fileName) = 0;
    virtual std::string GetRemoteFallbackURL(const std::string& fileName) = 0;
};

}  // namespace Engine::Assets
