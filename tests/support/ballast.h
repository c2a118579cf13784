#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "quarnel/memory.h"
#include "support/test_pool.h"

namespace quarnel {

// Takes all of a pool but `room` bytes while it lives, so that the allocations after it run short
// at a chosen point. Made when the pool is all free.
class Ballast {
 public:
  Ballast(const TestPool& pool, int32_t room)
      : memory_(pool.handle()), block_(MMemAlloc(memory_, pool.largest_free() - room)) {}
  Ballast(const Ballast&) = delete;
  Ballast& operator=(const Ballast&) = delete;
  ~Ballast() { drop(); }

  explicit operator bool() const { return block_ != nullptr; }
  void drop() {
    if (block_) MMemFree(memory_, block_);
    block_ = nullptr;
  }

 private:
  MemHandle memory_;
  void* block_;
};

// The answers of a creation made with ever more room.
struct Shortfalls {
  int32_t out_of_memory = 0;
  int32_t failed = 0;
  bool created = false;
};

// Calls `create()` with room for it growing by `step` (odd, so that each falls at another point of
// its road) until it answers kOk. Every answer before must be kResultOutOfMemory or kResultFailed,
// and leave the pool as it was; then the ballast goes and `use()` runs on what was made.
template <typename Create, typename Use>
Shortfalls run_short(const TestPool& pool, int32_t step, Create&& create, Use&& use) {
  Shortfalls answers;
  for (int32_t room = 0; room < pool.largest_free(); room += step) {
    SCOPED_TRACE(testing::Message() << room << " bytes of room");
    Ballast ballast(pool, room);
    if (!ballast) break;
    const int32_t left = pool.largest_free();
    const int32_t status = create();
    if (status == kOk) {
      answers.created = true;
      ballast.drop();
      use();
      break;
    }
    EXPECT_TRUE(status == kResultOutOfMemory || status == kResultFailed) << status;
    ++(status == kResultFailed ? answers.failed : answers.out_of_memory);
    EXPECT_EQ(pool.largest_free(), left);
    if (testing::Test::HasFailure()) break;
  }
  return answers;
}

}  // namespace quarnel
