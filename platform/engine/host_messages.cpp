/*
 * Hands texts sent from any thread to named nodes on the main thread. Send appends to a
 * mutex-guarded list; DeliverQueued swaps that list out once per frame and passes each entry to
 * Deliver. The node is looked up only then, so it may appear after its message was sent.
 */
#include "platform/engine/host_messages.h"

#include <fmt/format.h>

#include <mutex>

#include "platform/core/log.h"
#include "platform/engine/scene_node.h"

namespace Engine {

namespace {

struct HostMessage {
    std::string objectName;
    std::string methodName;
    std::string text;
};

struct HostMessageQueue {
    std::mutex mutex;
    std::vector<HostMessage> queued;
    std::vector<HostMessage> delivering;  // main thread only; reused every frame
};

HostMessageQueue& Queue()
{
    static HostMessageQueue* queue = new HostMessageQueue();  // never destroyed
    return *queue;
}

void Deliver(const HostMessage& message)
{
    // The Ref keeps the node alive should a handler destroy it.
    Ref<SceneNode> node = SceneNode::Find(message.objectName);
    if (!node) {
        Log::Warning(fmt::format("host message {}.{} dropped: no active node named \"{}\"", message.objectName,
                                 message.methodName, message.objectName));
        return;
    }
    if (node->SendMessage(message.methodName, message.text) == 0) {
        Log::Warning(fmt::format("host message {}.{} dropped: no component of \"{}\" handles {}", message.objectName,
                                 message.methodName, message.objectName, message.methodName));
    }
}

}  // namespace

void HostMessages::Send(std::string objectName, std::string methodName, std::string text)
{
    HostMessageQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    queue.queued.push_back({std::move(objectName), std::move(methodName), std::move(text)});
}

void HostMessages::DeliverQueued()
{
    HostMessageQueue& queue = Queue();
    {
        std::lock_guard lock(queue.mutex);
        // The swap keeps the lock short. It needs `delivering` empty, or old messages would return
        // to `queued`.
        queue.delivering.swap(queue.queued);
    }
    // Handlers run unlocked: they may send host messages themselves (those
    // wait for the next frame).
    for (const HostMessage& message : queue.delivering) Deliver(message);
    // Keeps the capacity, which the next swap hands to `queued`.
    queue.delivering.clear();
}

void HostMessages::ResetForTests()
{
    HostMessageQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    // `delivering` needs no reset: it is empty except while DeliverQueued runs.
    queue.queued.clear();
}

}  // namespace Engine
