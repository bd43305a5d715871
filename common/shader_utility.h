#pragma once
// ShaderUtility: the settings asset "ShaderUtility" naming the shaders that
// draw interface elements in gray: the regular shaders of distance-field
// text and of UI graphics and their gray counterparts. Stored by shader
// name; every reference is none by default and nothing in the system applies
// them (the game code does). Missing asset: an empty instance.
// Threading: main thread only.

#include "common/settings_asset_singleton.h"
#include "platform/render/shader.h"

namespace Common::ShaderUtilities {

class ShaderUtility final : public Common::SettingsAssetSingleton<ShaderUtility> {
    ENGINE_TYPE(ShaderUtility, "Common.ShaderUtilities.ShaderUtility", Engine::SettingsAsset)

public:
    Engine::Ref<Engine::Shader> originalSdfTextShader;
    Engine::Ref<Engine::Shader> originalUIShader;
    Engine::Ref<Engine::Shader> grayForGraphic;
    Engine::Ref<Engine::Shader> grayForSdfText;

    void Serialize(Engine::Archive& archive) override;
};

}  // namespace Common::ShaderUtilities
