// Test game code module "HotUpdateTests.Downloaded": packaged by the
// content-build tool and brought in through the content server.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE("HotUpdateTests.Downloaded")

namespace HotUpdateTests {

class DownloadedComponent : public Engine::Component {
    ENGINE_TYPE(DownloadedComponent, "HotUpdateTests.DownloadedComponent", Engine::Component)
};

}  // namespace HotUpdateTests
