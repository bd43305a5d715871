#pragma once
// Counting of heap allocations for the tests and benchmarks that promise a
// steady state allocates nothing. Linking the `allocation_counter` library
// replaces the program's global operator new and delete with versions
// backed by malloc and free that count, on the calling thread, while an
// AllocationCountScope is open there.
//
//   Testing::AllocationCountScope scope;
//   player.StepFrames(100);
//   EXPECT_EQ(scope.Count(), 0);
//
// Threading: each thread counts its own allocations; a scope belongs to the
// thread that opened it. Scopes do not nest.

#include <cstdint>

namespace Testing {

class AllocationCountScope {
public:
    // Starts counting at 0 on this thread.
    AllocationCountScope();
    ~AllocationCountScope();
    AllocationCountScope(const AllocationCountScope&) = delete;
    AllocationCountScope& operator=(const AllocationCountScope&) = delete;

    // Allocations on this thread since the scope opened (or was reset).
    int64_t Count() const;
    void Reset();
};

// Allocations made on this thread by `work()`.
template <class Work>
int64_t CountAllocations(Work&& work)
{
    AllocationCountScope scope;
    work();
    return scope.Count();
}

}  // namespace Testing
