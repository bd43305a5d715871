#pragma once
// Archive helpers for the value pairs that baked frame-animation assets
// store as small records: {"x": .., "y": ..}. A missing record keeps the
// field's default; a missing component keeps that component.
// Threading: main thread only (as the archive).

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

}  // namespace SpineToFrameAnimation
