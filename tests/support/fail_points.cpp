#include "support/fail_points.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

#include "quarnel/memory.h"

// The real functions, which the linker gives these names under --wrap.
extern "C" {
void* __real_MMemAlloc(quarnel::MemHandle memory, int32_t size);
void __real_MMemFree(quarnel::MemHandle memory, void* block);
int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*function)(void*), void* argument);
}

#if SIZE_MAX == UINT32_MAX
#define QUARNEL_NOTHROW_NEW _ZnwjRKSt9nothrow_t
#else
#define QUARNEL_NOTHROW_NEW _ZnwmRKSt9nothrow_t
#endif
#define QUARNEL_JOIN(a, b) a##b
#define QUARNEL_WRAPPED(name) QUARNEL_JOIN(__wrap_, name)
#define QUARNEL_REAL(name) QUARNEL_JOIN(__real_, name)

extern "C" void* QUARNEL_REAL(QUARNEL_NOTHROW_NEW)(size_t size, const std::nothrow_t&);

namespace quarnel::fail_points {
namespace {

// Workers start threads of their own only through the pool, so the counters may be read and
// written from several threads.
std::atomic<int64_t> g_allocations{0}, g_failing_allocation{0};
std::atomic<int64_t> g_thread_starts{0}, g_first_refused{0}, g_refused_count{0};
std::atomic<int64_t> g_heap_blocks{0};

bool next_allocation_fails() {
  const int64_t number = ++g_allocations;
  return number == g_failing_allocation.load();
}

}  // namespace

int64_t allocations() { return g_allocations; }
int64_t thread_starts() { return g_thread_starts; }
int64_t heap_blocks() { return g_heap_blocks; }

void reset() {
  g_allocations = 0;
  g_failing_allocation = 0;
  g_thread_starts = 0;
  g_first_refused = 0;
  g_refused_count = 0;
}

void fail_allocation(int64_t number) { g_failing_allocation = number; }

void refuse_threads(int64_t first, int64_t count) {
  g_first_refused = first;
  g_refused_count = count;
}

}  // namespace quarnel::fail_points

using namespace quarnel;

extern "C" {

void* __wrap_MMemAlloc(MemHandle memory, int32_t size) {
  if (fail_points::next_allocation_fails()) return nullptr;
  void* block = __real_MMemAlloc(memory, size);
  if (block && !memory) {
    ++fail_points::g_heap_blocks;
    // A fresh block reads as garbage, so that a field left unset shows: every word is an aligned
    // address that cannot be dereferenced.
    if (size > 0) std::memset(block, 0xF0, static_cast<size_t>(size));
  }
  return block;
}

void __wrap_MMemFree(MemHandle memory, void* block) {
  if (block && !memory) --fail_points::g_heap_blocks;
  __real_MMemFree(memory, block);
}

void* QUARNEL_WRAPPED(QUARNEL_NOTHROW_NEW)(size_t size, const std::nothrow_t& tag) {
  if (fail_points::next_allocation_fails()) return nullptr;
  return QUARNEL_REAL(QUARNEL_NOTHROW_NEW)(size, tag);
}

int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*function)(void*), void* argument) {
  const int64_t number = ++fail_points::g_thread_starts;
  const int64_t first = fail_points::g_first_refused;
  if (first > 0 && number >= first && number < first + fail_points::g_refused_count) return EAGAIN;
  return __real_pthread_create(thread, attributes, function, argument);
}

}  // extern "C"
