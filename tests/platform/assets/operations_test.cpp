// The operation system (completion timing, game operation hooks, shutdown)
// and the manager's package registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/asset_manager.h"
#include "platform/assets/host_asset_manager.h"
#include "platform/assets/operation_system.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/routine.h"
#include "platform/engine/testing/test_player.h"

namespace Engine::Assets {
namespace {

// A game operation that records its hooks and finishes when told.
class RecordingOperation final : public GameAsyncOperation {
public:
    // Points at the fixture's vector, so the hooks of several operations land in one list in call
    // order. It must be set before the operation starts, because OnStart uses it without a check.
    std::vector<std::string>* events = nullptr;
    // While this is false the operation stays in Processing however many frames pass; once it is
    // true, the next update finishes it.
    bool succeedOnUpdate = false;

    // Sets the status from outside the hooks, so a test can look at what has happened between the
    // finishing call and the next update.
    void Finish() { SetStatus(EOperationStatus::Succeed); }

protected:
    void OnStart() override { events->push_back("start"); }
    void OnUpdate() override
    {
        events->push_back("update");
        // The event is recorded first, so the update that finishes the operation still shows up in
        // the list.
        if (succeedOnUpdate) SetStatus(EOperationStatus::Succeed);
    }
    // Writing the status into the event shows that it was already set when the hook ran.
    void OnAbort() override { events->push_back("abort:" + EnumName(Status())); }
};

// Runs against the process-wide manager. SetUp comes after the members are built, so the player
// exists before the manager is initialised. Frames pass only when a test steps them.
class Operations : public ::testing::Test {
protected:
    void SetUp() override { AssetManager().Initialize(); }

    // Returns an operation wired to the shared list but not yet started, so each test chooses when
    // StartOperation happens and what is attached around it.
    std::shared_ptr<RecordingOperation> Make()
    {
        auto operation = std::make_shared<RecordingOperation>();
        operation->events = &events;
        return operation;
    }

    TestPlayer player;
    std::vector<std::string> events;
};

// Four frames give three updates: two while succeedOnUpdate is false, a third that finishes the
// operation, and a fourth that no longer reaches it.
TEST_F(Operations, StartRunsOnStartAtOnceAndOnUpdateEveryFrameWhileProcessing)
{
    auto operation = Make();
    AssetManager().StartOperation(operation);
    EXPECT_EQ(operation->Status(), EOperationStatus::Processing);
    // No frame has been stepped yet, so this event can only come from inside StartOperation.
    EXPECT_EQ(events, (std::vector<std::string>{"start"}));
    player.StepFrames(2);
    operation->succeedOnUpdate = true;
    player.StepFrames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "update", "update", "update"}));
    // The finished operation has left the system's count, in line with the missing fourth update.
    EXPECT_EQ(OperationSystem::Main().GameOperationCount(), 0u);
}

TEST_F(Operations, CompletionRunsAtTheNextUpdateNeverInsideTheFinishingCall)
{
    auto operation = Make();
    AssetManager().StartOperation(operation);
    operation->AddCompleted([&](AsyncOperationBase& done) { events.push_back("completed:" + EnumName(done.Status())); });
    operation->Finish();
    // Finish has returned with the status set, yet the callback has not run: it waits for the
    // update.
    EXPECT_EQ(events.back(), "start");
    player.StepFrame();
    EXPECT_EQ(events.back(), "completed:Succeed");
    player.StepFrame();
    // Counts the entries because back() would look the same whether the callback ran once or
    // twice.
    EXPECT_EQ(std::count(events.begin(), events.end(), "completed:Succeed"), 1);
}

TEST_F(Operations, ACallbackAddedAfterDoneRunsAtTheNextUpdate)
{
    auto operation = Make();
    AssetManager().StartOperation(operation);
    operation->Finish();
    // This frame takes the operation past its own completion, so the callback below is added to
    // one that is long done.
    player.StepFrame();
    operation->AddCompleted([&](AsyncOperationBase&) { events.push_back("late"); });
    EXPECT_NE(events.back(), "late");
    player.StepFrame();
    EXPECT_EQ(events.back(), "late");
}

TEST_F(Operations, AnOperationIsAwaitableByRoutines)
{
    auto operation = Make();
    AssetManager().StartOperation(operation);
    int resumed = 0;
    // The routine takes what it needs as parameters, which are kept in its frame. The shared
    // pointer keeps the operation alive while it waits; the counter is a reference and must
    // outlive the routine.
    auto wait = [](std::shared_ptr<RecordingOperation> waited, int& count) -> Routine {
        co_await *waited;
        ++count;
    };
    RoutineScheduler::Main().Start(this, wait(operation, resumed));
    player.StepFrames(2);
    EXPECT_EQ(resumed, 0);
    operation->Finish();
    // Two frames are stepped, so the test does not fix which of them resumes the routine.
    player.StepFrames(2);
    EXPECT_EQ(resumed, 1);
    // Already done: continues at once.
    RoutineScheduler::Main().Start(this, wait(operation, resumed));
    // No frame lies between Start and this check, so the second routine went through its co_await
    // without waiting, taking the count from 1 to 2.
    EXPECT_EQ(resumed, 2);
}

TEST_F(Operations, ShutdownAbortsThroughTheAbortHookAndRunsNoCallbacks)
{
    auto first = Make();
    auto second = Make();
    AssetManager().StartOperation(first);
    AssetManager().StartOperation(second);
    first->AddCompleted([&](AsyncOperationBase&) { events.push_back("completed"); });
    AssetManager().Shutdown();
    // Checked before any frame is stepped: the status has changed by the time Shutdown returns.
    EXPECT_EQ(first->Status(), EOperationStatus::Failed);
    player.StepFrames(2);
    // The two frames after the shutdown add neither an update nor "completed", although the first
    // operation had a callback waiting.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "start", "abort:Failed", "abort:Failed"}));
    EXPECT_FALSE(AssetManager().IsInitialized());
}

TEST_F(Operations, StartingTwiceOrAfterShutdownIsRefused)
{
    auto operation = Make();
    AssetManager().StartOperation(operation);
    // Capturing begins after the first start, so the single entry belongs to the second one.
    LogCapture log;
    AssetManager().StartOperation(operation);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "[Assets] StartOperation: the operation was already started");
    AssetManager().Shutdown();
    // Uses a fresh operation, so the exception comes from the shutdown and not from an earlier
    // start.
    EXPECT_THROW(AssetManager().StartOperation(Make()), InvalidOperationException);
}

TEST_F(Operations, AThrowingHookFailsItsOperation)
{
    class Throwing final : public GameAsyncOperation {
    protected:
        // The exception is thrown within StartOperation, which still returns normally; the failure
        // shows only in the operation's status and error text.
        void OnStart() override { throw std::runtime_error("boom"); }
        void OnUpdate() override {}
        void OnAbort() override {}
    };
    auto operation = std::make_shared<Throwing>();
    LogCapture log;
    AssetManager().StartOperation(operation);
    EXPECT_EQ(operation->Status(), EOperationStatus::Failed);
    // The text is the exception's type name, a colon and its message.
    EXPECT_EQ(operation->Error(), "std::runtime_error: boom");
}

// Each test gets a manager of its own and calls Initialize itself, which lets the first test try
// it uninitialised.
class Registry : public ::testing::Test {
protected:
    TestPlayer player;
    HostAssetManager manager;
};

TEST_F(Registry, CreatePackageRefusesBadNamesDuplicatesAndUninitialisedUse)
{
    // The same name is accepted further down, so only the missing Initialize causes this refusal.
    EXPECT_THROW(manager.CreatePackage("game"), InvalidOperationException);
    manager.Initialize();
    EXPECT_THROW(manager.CreatePackage(""), ArgumentException);
    EXPECT_THROW(manager.CreatePackage("../game"), ArgumentException);
    auto package = manager.CreatePackage("game");
    EXPECT_EQ(package->Name(), "game");
    // Creating a package registers it but does not yet make it valid.
    EXPECT_FALSE(package->IsValid());
    EXPECT_THROW(manager.CreatePackage("game"), InvalidOperationException);
    EXPECT_TRUE(manager.ContainsPackage("game"));
    EXPECT_EQ(manager.GetPackage("game"), package);
}

TEST_F(Registry, GetPackageLogsWhenMissingTryGetPackageIsSilent)
{
    manager.Initialize();
    LogCapture log;
    EXPECT_EQ(manager.TryGetPackage("none"), nullptr);
    // Checked before GetPackage is called, so the one entry counted later is from GetPackage.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(manager.GetPackage("none"), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "[Assets] Package not found: none");
}

TEST_F(Registry, RemovePackageOnlyAfterItsDestroyCompleted)
{
    manager.Initialize();
    auto package = manager.CreatePackage("game");
    LogCapture log;
    // Refused because no destroy has been started; the next refusal is for one started but not
    // finished.
    EXPECT_FALSE(manager.RemovePackage("game"));
    auto destroy = package->DestroyAsync();
    EXPECT_FALSE(manager.RemovePackage("game"));  // still pending
    player.StepFrame();
    EXPECT_EQ(destroy->Status(), EOperationStatus::Succeed);
    EXPECT_TRUE(manager.RemovePackage("game"));
    EXPECT_FALSE(manager.ContainsPackage("game"));
    // The removed object stays valid; its calls fail at once.
    auto late = package->RequestVersionAsync(true, 60);
    EXPECT_EQ(late->Status(), EOperationStatus::Failed);
    EXPECT_EQ(late->Error(), "Package game: the package was removed from the asset manager");
}

TEST_F(Registry, DefaultPackageRefusesNone)
{
    manager.Initialize();
    auto package = manager.CreatePackage("game");
    manager.SetDefaultPackage(package);
    LogCapture log;
    manager.SetDefaultPackage(nullptr);
    // The refused null leaves the earlier default in place and logs an error instead of throwing.
    EXPECT_EQ(manager.GetDefaultPackage(), package);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
}

TEST_F(Registry, AQueuedStepRunsInTheNextUpdateNotInTheCall)
{
    manager.Initialize();
    auto package = manager.CreatePackage("game");
    auto destroy = package->DestroyAsync();
    EXPECT_EQ(destroy->Status(), EOperationStatus::Processing);
    player.StepFrame();
    EXPECT_EQ(destroy->Status(), EOperationStatus::Succeed);
}

}  // namespace
}  // namespace Engine::Assets
