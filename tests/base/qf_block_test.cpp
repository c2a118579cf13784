#include "base/containers/qf_block.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/test_pool.h"

namespace quarnel {
namespace {

TEST(QfBlock, OwnsZeroedElementsUntilItGoes) {
  TestPool pool(1 << 16);
  {
    auto block = QfBlock<int32_t>::zeroed(pool.handle(), 100);
    ASSERT_TRUE(block);
    for (int k = 0; k < 100; ++k) EXPECT_EQ(block[k], 0) << k;
    block[99] = 7;
    QfBlock<int32_t> moved = std::move(block);
    EXPECT_EQ(moved[99], 7);
    EXPECT_FALSE(pool.is_all_free());
    moved = {};
    EXPECT_TRUE(pool.is_all_free());
    // The moved-from owner is empty and takes a new block, freed with it.
    block = QfBlock<int32_t>::zeroed(pool.handle(), 5);
    EXPECT_TRUE(block);
  }
  EXPECT_TRUE(pool.is_all_free());
}

TEST(QfBlock, RefusesEmptyOversizedAndUnservedCounts) {
  TestPool pool(1 << 12);
  EXPECT_FALSE(QfBlock<int32_t>::zeroed(pool.handle(), 0));
  EXPECT_FALSE(QfBlock<int32_t>::zeroed(pool.handle(), -3));
  EXPECT_FALSE(QfBlock<int64_t>::zeroed(pool.handle(), 0x7fffffff));
  EXPECT_FALSE(QfBlock<int32_t>::zeroed(pool.handle(), 1 << 12));
  EXPECT_TRUE(pool.is_all_free());
}

}  // namespace
}  // namespace quarnel
