/*
 * Replaces the global operator new and delete with versions on malloc and free, and counts
 * allocations on a thread while a scope is open there. The new operators go through one function,
 * which reads two thread-local variables that the scope sets, so threads need no lock between
 * them. Frees are not counted.
 */
#include "tests/support/allocation_counter/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local int64_t allocations = 0;

void* CountedAllocate(std::size_t size) noexcept
{
    // Counted before malloc is called, so an attempt that fails counts as well.
    if (counting) ++allocations;
    // malloc may return null for a size of 0, which the throwing operators would take for a lack
    // of memory.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace Testing {

AllocationCountScope::AllocationCountScope()
{
    allocations = 0;
    counting = true;
}

// Only stops the counting; the next scope sets the number back to 0.
AllocationCountScope::~AllocationCountScope() { counting = false; }

int64_t AllocationCountScope::Count() const { return allocations; }

void AllocationCountScope::Reset() { allocations = 0; }

}  // namespace Testing

void* operator new(std::size_t size)
{
    if (void* memory = CountedAllocate(size)) return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* memory = CountedAllocate(size)) return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }

// GCC cannot see that the replaced operator new above allocates with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
