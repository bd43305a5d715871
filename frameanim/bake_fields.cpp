/*
 * Checks that a path stays inside the resources folder, and applies that check while an archive is
 * read.
 */
#include "frameanim/bake_fields.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace SpineToFrameAnimation {

bool IsResourcePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    for (char c : path) {
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    // Tests the parts between slashes one by one: "a/../b" fails at its second part, and "a//b" at
    // the empty one.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

void ResourcePathField(Engine::Archive& archive, std::string_view name, std::string& path, std::string_view asset)
{
    Engine::Field(archive, name, path);
    // An empty path means no reference, so it passes without the error that IsResourcePath alone
    // would cause.
    if (archive.IsReading() && !path.empty() && !IsResourcePath(path)) {
        Engine::Log::Error(fmt::format("{}: \"{}\" names no resource inside the resources folder", asset, path));
        path.clear();
    }
}

}  // namespace SpineToFrameAnimation
