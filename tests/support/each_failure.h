// One effect run whole, then with each of its allocations failing in turn, for the programs that
// link fail_points.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "quarnel/types.h"
#include "support/fail_points.h"

namespace quarnel::fail_points {

// `run(image)` on a fresh `make()` answers 0 and changes the picture; with any one of its
// allocations failing it answers out of memory, or 0 with the very picture of the whole run (as
// `pixels(image)` gives it), and gives back every heap block it took.
template <typename Make, typename Run, typename Pixels>
void expect_each_failure_clean(Make&& make, Run&& run, Pixels&& pixels) {
  auto whole = make();
  const std::vector<uint8_t> before = pixels(whole);
  reset();
  ASSERT_EQ(run(whole), kOk);
  const int64_t count = allocations();
  const int64_t held = heap_blocks();
  const std::vector<uint8_t> after = pixels(whole);
  ASSERT_NE(after, before);
  for (int64_t failing = 1; failing <= count; ++failing) {
    SCOPED_TRACE(testing::Message() << "allocation " << failing << " of " << count);
    auto image = make();
    reset();
    fail_allocation(failing);
    const int32_t result = run(image);
    reset();
    if (result == kOk) {
      EXPECT_TRUE(pixels(image) == after);
    } else {
      EXPECT_EQ(result, kErrOutOfMemory);
    }
    EXPECT_EQ(heap_blocks(), held);
  }
  reset();
}

}  // namespace quarnel::fail_points
