/*
 * Passes the tag list and each tag's two values to an archive under fixed field names.
 */
#include "common/click_rate_conf.h"

namespace Common::ClickRate {

void ClickRateConf::ClickTag::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "name", name);
    Engine::Field(archive, "interval", interval);
}

void ClickRateConf::Serialize(Engine::Archive& archive) { Engine::Field(archive, "tags", tags); }

}  // namespace Common::ClickRate
