/*
 * Moves operations through their statuses and passes their completion callbacks to the main
 * OperationSystem. Queueing is triggered by whichever comes last, the finishing status or the
 * added callback, so neither order loses one.
 */
#include "platform/assets/async_operation.h"

#include "platform/assets/operation_system.h"
#include "platform/core/exceptions.h"

namespace Engine::Assets {

namespace {

std::shared_ptr<AsyncOperationBase> RequireShared(AsyncOperationBase& operation)
{
    // The lock gives null for an operation on the stack, or one still in its constructor.
    std::shared_ptr<AsyncOperationBase> self = operation.weak_from_this().lock();
    if (!self) {
        throw InvalidOperationException("Asset operations must be owned by a std::shared_ptr");
    }
    return self;
}

}  // namespace

void AsyncOperationBase::AddCompleted(CompletedCallback callback)
{
    if (!callback) return;
    completed_.push_back(std::move(callback));
    if (IsDone()) QueueCompletion();
}

void AsyncOperationBase::SetStatus(EOperationStatus status)
{
    const bool wasDone = IsDone();
    status_ = status;
    // Only the step from not done to done queues, so changing Succeed to Failed later does not
    // queue again.
    if (!wasDone && IsDone()) QueueCompletion();
}

void AsyncOperationBase::Fail(std::string error)
{
    SetError(std::move(error));
    SetStatus(EOperationStatus::Failed);
}

void AsyncOperationBase::QueueCompletion()
{
    if (completed_.empty()) return;
    // The exchange leaves the list empty, so a callback added later travels in a batch of its own.
    OperationSystem::Main().Queue(RequireShared(*this), std::exchange(completed_, {}));
}

void GameAsyncOperation::StartOperation()
{
    SetStatus(EOperationStatus::Processing);
    OnStart();
}

void GameAsyncOperation::UpdateOperation()
{
    if (Status() == EOperationStatus::Processing) OnUpdate();
}

void GameAsyncOperation::AbortOperation()
{
    if (Status() != EOperationStatus::Processing) return;
    // Set before OnAbort, which therefore already sees a done operation.
    SetStatus(EOperationStatus::Failed);
    OnAbort();
}

}  // namespace Engine::Assets
