/*
 * Tests a queue of closures that several threads may post to and one thread drains. Post only
 * stores work; Drain runs what was queued when it began and returns how many items it took, so the
 * tests compare that count with what the closures recorded. The current context is a separate
 * per-thread pointer set through SetCurrent, and the queue tests work without it.
 */
#include "platform/core/dispatch_context.h"

#include "platform/core/exceptions.h"
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Engine {
namespace {

TEST(DispatchContext, DrainRunsQueuedWorkInPostOrder)
{
    DispatchContext context;
    std::string trace;
    context.Post([&] { trace += "a"; });
    // The argument travels as std::any, whose cast needs the exact stored type. A bare literal
    // would be stored as a const char* and the cast to std::string would throw.
    context.Post([&](std::any argument) { trace += std::any_cast<std::string>(argument); }, std::string("b"));
    context.Post([&] { trace += "c"; });
    EXPECT_EQ(trace, "") << "posting never runs work inline";
    EXPECT_EQ(context.Drain(), 3);
    EXPECT_EQ(trace, "abc");
    EXPECT_EQ(context.Drain(), 0);
}

TEST(DispatchContext, WorkPostedWhileDrainingWaitsForTheNextDrain)
{
    DispatchContext context;
    std::string trace;
    context.Post([&] {
        trace += "1";
        // This lands behind "2" in the queue but outside the running drain, which therefore
        // returns 2 and not 3. A closure that reposts itself thus cannot keep one drain going
        // forever.
        context.Post([&] { trace += "3"; });
    });
    context.Post([&] { trace += "2"; });
    EXPECT_EQ(context.Drain(), 2);
    EXPECT_EQ(trace, "12");
    EXPECT_EQ(context.Drain(), 1);
    EXPECT_EQ(trace, "123");
}

TEST(DispatchContext, ThrowingWorkIsLoggedAndTheDrainGoesOn)
{
    LogCapture capture;
    DispatchContext context;
    bool lastRan = false;
    context.Post([] { throw std::runtime_error("work boom"); });
    context.Post([&] { context.Drain(); });  // nested drain is refused
    context.Post([&] { lastRan = true; });
    // The count covers items taken, not items that succeeded: the throwing closure and the one
    // with the refused nested call both count.
    EXPECT_EQ(context.Drain(), 3);
    EXPECT_TRUE(lastRan);
    EXPECT_EQ(capture.Count(LogLevel::Error, "std::runtime_error: work boom"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "Drain called from a closure it is running"), 1);
}

TEST(DispatchContext, UnsetWorkIsRejectedWhenPosted)
{
    DispatchContext context;
    // Rejecting at Post raises the error in the caller that made the mistake instead of in a later
    // drain. Nothing is queued, so the drain below returns 0.
    EXPECT_THROW(context.Post(std::function<void()>()), ArgumentNullException);
    EXPECT_THROW(context.Post(std::function<void(std::any)>(), 1), ArgumentNullException);
    EXPECT_EQ(context.Drain(), 0);
}

TEST(DispatchContext, CurrentIsPerThreadAndRequiredWhereItIsMissing)
{
    ASSERT_EQ(DispatchContext::Current(), nullptr);
    try {
        DispatchContext::RequireCurrent();
        FAIL() << "no exception";
    } catch (const InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "no dispatch context on this thread");
    }
    {
        DispatchContext context;
        DispatchContext::SetCurrent(&context);
        EXPECT_EQ(&DispatchContext::RequireCurrent(), &context);
        // Starts as non-null so that a null afterwards proves the other thread wrote it. The join
        // comes before the read, so the two threads do not race on it.
        DispatchContext* seenByOtherThread = &context;
        std::thread([&] { seenByOtherThread = DispatchContext::Current(); }).join();
        EXPECT_EQ(seenByOtherThread, nullptr);
    }
    EXPECT_EQ(DispatchContext::Current(), nullptr) << "a destroyed context is no longer current";
}

TEST(DispatchContext, ManyProducersKeepTheirOrderAndLoseNothing)
{
    constexpr int kProducers = 4;
    constexpr int kItemsEach = 2000;
    DispatchContext context;
    std::vector<std::vector<int>> received(kProducers);  // touched by the draining thread only

    std::vector<std::thread> producers;
    for (int producer = 0; producer < kProducers; ++producer) {
        producers.emplace_back([&, producer] {
            for (int item = 0; item < kItemsEach; ++item) {
                // producer and item are captured by value because the loop moves on before the
                // closure runs.
                context.Post([&received, producer, item] { received[producer].push_back(item); });
            }
        });
    }
    // Counts items over many partial drains; the loop ends at 4 * 2000 = 8000.
    int drained = 0;
    // Drain while the producers are still posting, then until all arrived.
    while (drained < kProducers * kItemsEach) {
        drained += context.Drain();
        std::this_thread::yield();
    }
    // A std::thread destroyed while still joinable terminates the program, so each one is joined
    // before the assertions that can leave the test early.
    for (std::thread& producer : producers) producer.join();

    EXPECT_EQ(context.Drain(), 0);
    for (int producer = 0; producer < kProducers; ++producer) {
        ASSERT_EQ(received[producer].size(), static_cast<size_t>(kItemsEach));
        // Order is promised per producer only; how the producers interleave is left open.
        for (int item = 0; item < kItemsEach; ++item) ASSERT_EQ(received[producer][item], item);
    }
}

}  // namespace
}  // namespace Engine
