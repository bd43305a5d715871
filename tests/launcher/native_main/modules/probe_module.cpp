// A test code module whose name, probe class and optional second probe come
// from the build (see CMakeLists.txt): several modules define the same full
// type names, so the launcher's type search order decides which one it finds.

#include "platform/code/module_abi.h"
#include "platform/engine/component.h"

ENGINE_CODE_MODULE(PROBE_MODULE_NAME)

namespace NativeMainTests {

class PROBE_CLASS : public Engine::Component {
    ENGINE_TYPE(PROBE_CLASS, "NativeMainTests.Probe", Engine::Component)
};

#ifdef SECOND_PROBE_CLASS
class SECOND_PROBE_CLASS : public Engine::Component {
    ENGINE_TYPE(SECOND_PROBE_CLASS, "NativeMainTests.SecondProbe", Engine::Component)
};
#endif

}  // namespace NativeMainTests
