// Test module that takes the name of the test program's built-in module.

#include "platform/code/module_abi.h"

ENGINE_CODE_MODULE("CodeTests.Host")
