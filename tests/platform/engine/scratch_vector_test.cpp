// Scratch lists: a nested borrower never shares a list, every borrow starts
// empty and drops its elements when it ends, and warm borrowing allocates
// nothing.

#include "platform/engine/scratch_vector.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/allocation_counter/allocation_counter.h"

namespace EngineTests {
namespace {

using Engine::ScratchVector;
using Held = std::shared_ptr<int>;

// Borrows a list at each level down to `depth`, fills it, and checks at
// every level that the deeper ones left it alone.
void BorrowNested(int depth, const Held& item)
{
    ScratchVector<Held> list;
    EXPECT_TRUE(list->empty());
    list->assign(static_cast<size_t>(depth) + 1, item);
    if (depth > 0) BorrowNested(depth - 1, item);
    EXPECT_EQ(list->size(), static_cast<size_t>(depth) + 1);
}

TEST(ScratchVectorTest, NestedBorrowsEachGetTheirOwnListAndGiveItBackEmpty)
{
    const Held item = std::make_shared<int>(7);
    BorrowNested(4, item);
    EXPECT_EQ(item.use_count(), 1);  // nothing kept past its scope

    // Warm: the same nesting again, and side by side, allocates nothing.
    EXPECT_EQ(Testing::CountAllocations([&] {
                  BorrowNested(4, item);
                  ScratchVector<Held> first;
                  ScratchVector<Held> second;
                  first->push_back(item);
                  second->push_back(item);
                  EXPECT_NE(&*first, &*second);
              }),
              0);
    EXPECT_EQ(item.use_count(), 1);
}

}  // namespace
}  // namespace EngineTests
