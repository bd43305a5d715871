#pragma once
// ClickRateConf: the settings asset "ClickRateConf" of named click-rate
// tags, each with a minimum interval between clicks in seconds. Data for
// the game code, which applies the throttling; nothing in the system reads
// it. Without the asset: construction defaults, one tag "Default" with an
// interval of 0.1 s.
// Threading: main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "common/settings_asset_singleton.h"

namespace Common::ClickRate {

// Edit-time marker of text fields that hold a click tag's name; nothing
// reads it at run time.
struct ClickTagAttribute {};

class ClickRateConf final : public Common::SettingsAssetSingleton<ClickRateConf> {
    ENGINE_TYPE(ClickRateConf, "Common.ClickRate.ClickRateConf", Engine::SettingsAsset)

public:
    struct ClickTag {
        std::string name;
        float interval = 0.0f;  // seconds

        void Serialize(Engine::Archive& archive);
    };

    static constexpr std::string_view sDefaultTag = "Default";
    static constexpr std::string_view sCustomTag = "None";

    ClickRateConf() = default;

    std::vector<ClickTag> tags{ClickTag{std::string(sDefaultTag), 0.1f}};

    void Serialize(Engine::Archive& archive) override;
};

}  // namespace Common::ClickRate
