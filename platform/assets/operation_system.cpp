/*
 * Keeps two lists that the manager drains once per frame: started game operations, and callbacks
 * waiting for operations that are done. Hooks and callbacks may call back into this class, so each
 * loop runs over a list that such calls do not touch. Exceptions are caught for each hook or
 * callback, so one failure does not keep the others from running.
 */
#include "platform/assets/operation_system.h"

#include <algorithm>

#include "platform/core/exception_text.h"
#include "platform/core/log.h"
#include "platform/engine/test_reset.h"

namespace Engine::Assets {

OperationSystem& OperationSystem::Main()
{
    // Leaked on purpose: no exit-time destructor may run queued callbacks.
    static OperationSystem* system = [] {
        auto* created = new OperationSystem();
        RegisterTestReset("asset operation system", [created] {
            created->gameOperations_.clear();
            created->completions_.clear();
        });
        return created;
    }();
    return *system;
}

// The operation is listed before its hook runs, so one that finishes at once stays counted until
// the next UpdateGameOperations drops it.
void OperationSystem::Start(std::shared_ptr<GameAsyncOperation> operation)
{
    if (!operation) {
        Log::Error("[Assets] StartOperation: the operation is none");
        return;
    }
    if (operation->Status() != EOperationStatus::None) {
        Log::Error("[Assets] StartOperation: the operation was already started");
        return;
    }
    gameOperations_.push_back(operation);
    RunHook(*operation, &GameAsyncOperation::StartOperation);
}

// The snapshot also holds a reference to each operation, keeping it alive through its hook. An
// operation started during the pass gets its first update in the next one.
void OperationSystem::UpdateGameOperations()
{
    // A snapshot: OnUpdate may start further operations.
    std::vector<std::shared_ptr<GameAsyncOperation>> snapshot = gameOperations_;
    for (const std::shared_ptr<GameAsyncOperation>& operation : snapshot) {
        RunHook(*operation, &GameAsyncOperation::UpdateOperation);
    }
    std::erase_if(gameOperations_, [](const auto& operation) { return operation->IsDone(); });
}

void OperationSystem::RunCompletions()
{
    // running_ is empty between calls, so the swap leaves completions_ empty to collect what the
    // callbacks queue.
    running_.swap(completions_);
    for (PendingCompletion& pending : running_) {
        for (AsyncOperationBase::CompletedCallback& callback : pending.callbacks) {
            try {
                callback(*pending.operation);
            } catch (...) {
                Log::CurrentException();
            }
        }
    }
    running_.clear();
}

void OperationSystem::AbortAll()
{
    std::vector<std::shared_ptr<GameAsyncOperation>> aborted = std::exchange(gameOperations_, {});
    for (const std::shared_ptr<GameAsyncOperation>& operation : aborted) {
        try {
            operation->AbortOperation();
        } catch (...) {
            Log::CurrentException();
        }
    }
    // Cleared last, so that completions queued while aborting are dropped too.
    completions_.clear();
}

void OperationSystem::RunHook(GameAsyncOperation& operation, void (GameAsyncOperation::*hook)())
{
    try {
        (operation.*hook)();
    } catch (...) {
        Log::CurrentException();
        // An operation that finished before its hook threw keeps its result; the exception is then
        // only logged.
        if (!operation.IsDone()) operation.Fail(DescribeCurrentException());
    }
}

void OperationSystem::Queue(std::shared_ptr<AsyncOperationBase> operation,
                            std::vector<AsyncOperationBase::CompletedCallback> callbacks)
{
    completions_.push_back({std::move(operation), std::move(callbacks)});
}

}  // namespace Engine::Assets
