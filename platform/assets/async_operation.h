#pragma once
// AsyncOperationBase: an asynchronous operation of the asset-package manager
// (initialising a package, requesting its version, a download, a bundle
// load, a hot-update run). It has a status (None, Processing, Succeed,
// Failed; done means Succeed or Failed), an error text, a progress and
// completion callbacks.
//
// Completion: callbacks added with AddCompleted run once, at the manager's
// next update after the operation is done (OperationSystem::RunCompletions),
// never inside the call that finished it. One added after the operation is
// done runs at the next update too.
//
// Waiting: an operation is an Engine Operation (bool IsDone() const), so a
// routine or task can `co_await *operation`: one already done continues at
// once, otherwise the wait ends in a later frame.
//
// GameAsyncOperation: an operation whose work is written by its subclass
// (the hot-update run). The manager's StartOperation sets it Processing and
// calls OnStart; every update while it is Processing calls OnUpdate; an
// abort by the operation system (the manager's Shutdown) sets it Failed and
// calls OnAbort. Subclasses finish it with SetStatus.
//
// Lifetime: operations are owned by std::shared_ptr (the completion queue
// keeps a done operation alive until its callbacks ran); AddCompleted and
// SetStatus on an operation not owned by a shared_ptr throw
// InvalidOperationException.
// Threading: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_enums.h"

namespace Engine::Assets {

class OperationSystem;

class AsyncOperationBase : public std::enable_shared_from_this<AsyncOperationBase> {
public:
    using CompletedCallback = std::function<void(AsyncOperationBase& operation)>;

    virtual ~AsyncOperationBase() = default;
    AsyncOperationBase(const AsyncOperationBase&) = delete;
    AsyncOperationBase& operator=(const AsyncOperationBase&) = delete;

    EOperationStatus Status() const { return status_; }
    // "" while there is no error.
    const std::string& Error() const { return error_; }
    bool IsDone() const { return IsDoneStatus(status_); }
    // 0 to 1; 1 once done.
    float Progress() const { return IsDone() ? 1.0f : progress_; }

    // Runs `callback` once, at the manager's update after the operation is
    // done. An unset callback is ignored.
    void AddCompleted(CompletedCallback callback);

protected:
    AsyncOperationBase() = default;

    // Moving into Succeed or Failed queues the completion callbacks.
    void SetStatus(EOperationStatus status);
    void SetError(std::string error) { error_ = std::move(error); }
    void SetProgress(float progress) { progress_ = progress; }

    // SetError, then SetStatus(Failed).
    void Fail(std::string error);

private:
    friend class OperationSystem;

    // Hands the callbacks over to the completion queue.
    void QueueCompletion();

    EOperationStatus status_ = EOperationStatus::None;
    std::string error_;
    float progress_ = 0.0f;
    std::vector<CompletedCallback> completed_;
};

class GameAsyncOperation : public AsyncOperationBase {
protected:
    GameAsyncOperation() = default;

    // After the status became Processing.
    virtual void OnStart() = 0;
    // Once per manager update while the status is Processing.
    virtual void OnUpdate() = 0;
    // After the operation system set the status to Failed.
    virtual void OnAbort() = 0;

private:
    friend class OperationSystem;

    void StartOperation();
    void UpdateOperation();
    void AbortOperation();
};

}  // namespace Engine::Assets
