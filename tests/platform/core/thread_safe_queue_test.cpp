/*
 * Checks the order of items and the handling of an empty queue, first on one thread, then with
 * several producers feeding the test thread as the sole consumer. In the concurrent test each item
 * carries its producer's number and a running index, so order can be checked without assuming how
 * the producers interleave.
 */
#include "platform/core/thread_safe_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Engine {
namespace {

TEST(ThreadSafeQueue, ItemsLeaveInAppendOrderAndEmptyLeavesTheTargetAlone)
{
    // unique_ptr cannot be copied, so this compiles only if the queue moves its items in and out.
    ThreadSafeQueue<std::unique_ptr<std::string>> queue;
    queue.Enqueue(std::make_unique<std::string>("a"));
    queue.Enqueue(std::make_unique<std::string>("b"));
    EXPECT_EQ(queue.Count(), 2u);

    std::unique_ptr<std::string> item;
    ASSERT_TRUE(queue.TryDequeue(item));
    EXPECT_EQ(*item, "a");
    ASSERT_TRUE(queue.TryDequeue(item));
    EXPECT_EQ(*item, "b");

    EXPECT_FALSE(queue.TryDequeue(item));
    ASSERT_NE(item, nullptr) << "a failed take must not touch the target";
    EXPECT_EQ(*item, "b");
    EXPECT_EQ(queue.Count(), 0u);
}

// Producers and a consumer at once: nothing is lost or duplicated, and each
// producer's items arrive in that producer's order.
TEST(ThreadSafeQueue, ConcurrentProducersKeepTheirOwnOrder)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 20000;
    ThreadSafeQueue<std::pair<int, int>> queue;

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // p is captured by value, because the loop goes on changing it while the thread runs.
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kPerProducer; ++i) queue.Enqueue({p, i});
        });
    }

    std::vector<int> nextExpected(kProducers, 0);
    int taken = 0;
    // An empty queue does not mean the end, since producers may still be adding; the number of
    // items taken decides.
    while (taken < kProducers * kPerProducer) {
        std::pair<int, int> item;
        if (!queue.TryDequeue(item)) {
            std::this_thread::yield();
            continue;
        }
        // A lost item would show as an index that is too high, a repeated one as an index that is
        // too low.
        ASSERT_EQ(item.second, nextExpected[item.first]) << "producer " << item.first;
        ++nextExpected[item.first];
        ++taken;
    }
    for (std::thread& producer : producers) producer.join();
    EXPECT_EQ(queue.Count(), 0u);
}

}  // namespace
}  // namespace Engine
