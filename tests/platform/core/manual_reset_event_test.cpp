#include "platform/core/manual_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Engine {
namespace {

TEST(ManualResetEvent, StaysSignalledUntilReset)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());

    event.Set();
    EXPECT_TRUE(event.IsSet());
    event.WaitOne();
    event.WaitOne();  // still signalled: a manual-reset event lets every wait pass
    EXPECT_TRUE(event.IsSet());

    event.Reset();
    EXPECT_FALSE(event.IsSet());

    ManualResetEvent signalled(true);
    EXPECT_TRUE(signalled.IsSet());
    signalled.WaitOne();
}

// Waiters blocked before the signal all wake; the handshake through the
// second event makes sure they were waiting (or about to) before Set.
TEST(ManualResetEvent, SetWakesEveryWaiter)
{
    constexpr int kWaiters = 3;
    ManualResetEvent go;
    std::atomic<int> started{0};
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            ++started;
            go.WaitOne();
            ++woken;
        });
    }
    while (started.load() < kWaiters) std::this_thread::yield();
    EXPECT_EQ(woken.load(), 0);

    go.Set();
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(woken.load(), kWaiters);
}

// The send-thread pattern: reset, look for work, wait. A Set that lands
// between the look and the wait must not be lost.
TEST(ManualResetEvent, SignalBetweenResetAndWaitIsNotLost)
{
    constexpr int kRounds = 10000;
    ManualResetEvent pending;
    std::atomic<int> produced{0};
    std::thread producer([&] {
        for (int i = 0; i < kRounds; ++i) {
            ++produced;
            pending.Set();
        }
    });

    int seen = 0;
    while (seen < kRounds) {
        pending.Reset();
        seen = produced.load();
        if (seen < kRounds) pending.WaitOne();
    }
    producer.join();
    EXPECT_EQ(seen, kRounds);
}

}  // namespace
}  // namespace Engine
