#pragma once
// Host -> engine messages: the host app sends (object name, method name,
// text) from any thread; the frame loop delivers them on the main thread at
// the start of a later frame (a message queued during frame N, or between
// frames N-1 and N, is delivered at the start of frame N+1 or N
// respectively), in the order they were sent.
//
// Delivery goes to the first node active in hierarchy with that name (see
// scene.h for the search order), to every component with a named-message
// handler for the method (component_messages.h), with the text as argument.
// No such node, or no handler: the message is dropped with a warning.
//
// Threading: Send from any thread; the rest on the main thread.

#include <string>
#include <vector>

namespace Engine {

class HostMessages {
public:
    static void Send(std::string objectName, std::string methodName, std::string text);

    // Frame loop only: delivers every message queued before this call.
    static void DeliverQueued();
    // Test-only: drops queued messages.
    static void ResetForTests();
};

}  // namespace Engine
