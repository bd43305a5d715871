/*
 * Returns one fixed platform name, building a new string on each call.
 */
#include "hotupdate/platform_helper.h"

namespace Zuvo::Runtime {

std::string PlatformHelper::GetPlatformName() { return "Android"; }

}  // namespace Zuvo::Runtime
