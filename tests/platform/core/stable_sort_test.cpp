// StableSort: the order std::stable_sort gives, at every size around the
// switch from insertion to merging; no element lost under a comparator
// that is no order at all; and no allocation once the scratch has grown.

#include "platform/core/stable_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

struct Item {
    int key = 0;
    int order = 0;  // place before sorting
    bool operator==(const Item&) const = default;
};

bool ByKey(const Item& a, const Item& b) { return a.key < b.key; }

std::vector<Item> RandomItems(size_t count, int distinctKeys, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Item> items(count);
    for (size_t i = 0; i < count; ++i) {
        items[i] = {static_cast<int>(random() % static_cast<unsigned>(distinctKeys)), static_cast<int>(i)};
    }
    return items;
}

TEST(StableSortTest, SortsLikeTheStandardStableSort)
{
    for (size_t count : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 100u, 1000u}) {
        for (int distinctKeys : {1, 3, 1000}) {
            SCOPED_TRACE(testing::Message() << count << " items, " << distinctKeys << " keys");
            std::vector<Item> items = RandomItems(count, distinctKeys, static_cast<unsigned>(count) + 1);
            std::vector<Item> expected = items;
            std::stable_sort(expected.begin(), expected.end(), ByKey);
            std::vector<Item> scratch;
            Engine::StableSort(items, scratch, ByKey);
            EXPECT_EQ(items, expected);
            EXPECT_TRUE(scratch.empty());
        }
    }
}

TEST(StableSortTest, AComparatorThatIsNoOrderLosesNoElement)
{
    std::mt19937 random(5);
    for (size_t count : {10u, 200u}) {
        std::vector<Item> items = RandomItems(count, 50, 9);
        const std::vector<Item> before = items;
        std::vector<Item> scratch;
        Engine::StableSort(items, scratch, [&](const Item&, const Item&) { return random() % 2 == 0; });
        Engine::StableSort(items, scratch, [](const Item&, const Item&) { return true; });
        auto byOrder = [](const Item& a, const Item& b) { return a.order < b.order; };
        std::sort(items.begin(), items.end(), byOrder);
        EXPECT_EQ(items, before);
    }
}

TEST(StableSortTest, AllocatesNothingOnceTheScratchHasGrown)
{
    std::vector<Item> items = RandomItems(500, 20, 3);
    std::vector<Item> scratch;
    Engine::StableSort(items, scratch, ByKey);
    std::vector<Item> again = RandomItems(500, 20, 4);
    EXPECT_EQ(Testing::CountAllocations([&] {
                  items.swap(again);
                  Engine::StableSort(items, scratch, ByKey);
              }),
              0);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), ByKey));
}

}  // namespace
