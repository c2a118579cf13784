// Failures on demand for the programs that link fail_points.cpp with the linker's --wrap of
// MMemAlloc, MMemFree, the no-throw operator new and pthread_create: the library's own calls then
// pass through here, and a test can make the Nth of them fail and count what is still held. Every
// fresh heap block is filled with garbage, as a reused one would be.
#pragma once

#include <cstdint>

namespace quarnel::fail_points {

// Allocations (memory layer and no-throw new) and thread starts since the last reset().
int64_t allocations();
int64_t thread_starts();

// Clears both counters and every planned failure.
void reset();

// The allocation that allocations() will then count as `number` gives null; 0 plans none.
void fail_allocation(int64_t number);

// The thread starts counted as `first` to `first + count - 1` are refused with EAGAIN.
void refuse_threads(int64_t first, int64_t count);

// Heap blocks of the memory layer handed out and not yet freed, over the whole run.
int64_t heap_blocks();

}  // namespace quarnel::fail_points
