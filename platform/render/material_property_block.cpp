/*
 * Empties the four value stores, and logs the warning that Store in the header raises instead of
 * adding an entry for an unknown id.
 */
#include "platform/render/material_property_block.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace Engine {

void MaterialPropertyBlock::Clear()
{
    floats_.clear();
    ints_.clear();
    vectors_.clear();
    textures_.clear();
}

void MaterialPropertyBlock::WarnUnknownID(int32_t id)
{
    Log::Warning(fmt::format("Shader property id {} was never handed out by Shader::PropertyToID; the value is not stored",
                             id));
}

}  // namespace Engine
