// The test program is a built-in code module, so metadata can be registered
// for it.

#include "platform/code/module_abi.h"

ENGINE_CODE_MODULE("LauncherDriverTests.Host")
