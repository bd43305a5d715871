#pragma once
// Archive helpers of the baked frame-animation assets: value pairs stored as
// small records ({"x": .., "y": ..}; a missing record or component keeps
// its default), and references to other built-in resources by path.
// Baked assets arrive by hot update, so a referenced path is outside input:
// it must stay inside the resources folder.
// Threading: main thread only (as the archive).

#include <string>
#include <string_view>

#include "platform/math/vector2.h"
#include "platform/math/vector2_int.h"
#include "platform/resources/archive.h"

namespace SpineToFrameAnimation {

template <class Pair>
void PairField(Engine::Archive& archive, std::string_view name, Pair& value)
{
    archive.Record(name, [&value](Engine::Archive& inner) {
        Engine::Field(inner, "x", value.x);
        Engine::Field(inner, "y", value.y);
    });
}

// Whether `path` names a resource inside the resources folder: not empty,
// relative, "/"-separated, without "." or ".." parts, backslashes, drive
// colons or control characters.
bool IsResourcePath(std::string_view path);

// Reads a resource path field; a path that is not a resource path logs an
// error naming `asset` and reads as "" (no reference).
void ResourcePathField(Engine::Archive& archive, std::string_view name, std::string& path, std::string_view asset);

}  // namespace SpineToFrameAnimation
