#pragma once
// OperationSystem: the one place that runs asset-manager operations over
// frames: the game operations handed to StartOperation, and the queue of
// completion callbacks of operations that became done.
//
// An asset manager's Update calls UpdateGameOperations first and
// RunCompletions last, with its own I/O and internal operations between
// them; a scripted manager for tests does the same around its script.
// Shutdown calls AbortAll.
//
// Process-wide, one per main thread (Main()); registered as a test reset.
// Threading: main thread only.

#include <memory>
#include <vector>

#include "platform/assets/async_operation.h"

namespace Engine::Assets {

class OperationSystem {
public:
    static OperationSystem& Main();

    // Sets the operation Processing and runs its OnStart. An operation that
    // already started is refused with an error log. An exception from OnStart
    // is logged and fails the operation with its description.
    void Start(std::shared_ptr<GameAsyncOperation> operation);

    // OnUpdate of every started game operation that is still Processing, in
    // start order; drops the done ones. An exception from OnUpdate is logged
    // and fails the operation.
    void UpdateGameOperations();

    // Runs the completion callbacks of the operations that became done (or
    // got a callback while done) before this call; callbacks queued while it
    // runs wait for the next call. Each callback is an exception boundary.
    void RunCompletions();

    // Aborts every game operation that is still Processing (Failed, then
    // OnAbort), in start order, and drops every queued completion: nothing
    // runs after the manager shut down.
    void AbortAll();

    // Number of started game operations not yet dropped.
    size_t GameOperationCount() const { return gameOperations_.size(); }

private:
    friend class AsyncOperationBase;

    struct PendingCompletion {
        std::shared_ptr<AsyncOperationBase> operation;
        std::vector<AsyncOperationBase::CompletedCallback> callbacks;
    };

    // Runs a hook as an exception boundary: logs and fails the operation.
    static void RunHook(GameAsyncOperation& operation, void (GameAsyncOperation::*hook)());
    void Queue(std::shared_ptr<AsyncOperationBase> operation, std::vector<AsyncOperationBase::CompletedCallback> callbacks);

    std::vector<std::shared_ptr<GameAsyncOperation>> gameOperations_;
    std::vector<PendingCompletion> completions_;
    std::vector<PendingCompletion> running_;  // swapped with completions_ while they run
};

}  // namespace Engine::Assets
