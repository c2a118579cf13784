#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "base/memory/memory_names.h"
#include "base/plane.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

TEST(Pool, AlignsItsBufferAndNeedsRoomForOneBlock) {
  alignas(4) uint8_t buffer[64];
  EXPECT_EQ(MMemMgrCreate(nullptr, 64), nullptr);
  EXPECT_EQ(MMemMgrCreate(buffer + 1, 22), nullptr);
  MemHandle pool = MMemMgrCreate(buffer + 1, 23);
  EXPECT_EQ(pool, buffer + 4);
  EXPECT_EQ(GetMaxAllocMemSize(pool), 4);
}

TEST(Pool, SplitsOnlyWhenThirtyTwoBytesRemain) {
  for (const auto& [spare, left_free] : {std::pair{40, 32}, {36, 0}}) {
    TestPool pool(16 + 100 + spare);
    ASSERT_NE(MMemAlloc(pool.handle(), 97), nullptr);
    EXPECT_EQ(pool.largest_free(), left_free);
  }
}

TEST(Pool, MergesFreedNeighboursAndIgnoresStrangers) {
  TestPool pool(1024);
  void* blocks[3];
  for (void*& block : blocks) block = MMemAlloc(pool.handle(), 100);
  int stranger = 0;
  MMemFree(pool.handle(), &stranger);
  for (int index : {1, 0, 2}) {
    EXPECT_FALSE(pool.is_all_free());
    MMemFree(pool.handle(), blocks[index]);
  }
  EXPECT_TRUE(pool.is_all_free());
}

TEST(Pool, ResizesInPlaceWhereItCanAndKeepsTheData) {
  TestPool pool(1024);
  MemHandle handle = pool.handle();
  auto* block = static_cast<char*>(MMemRealloc(handle, nullptr, 64));
  std::strcpy(block, "kept");
  const int free_at_64 = pool.largest_free();
  EXPECT_EQ(MMemRealloc(handle, block, 24), block);
  EXPECT_EQ(pool.largest_free(), free_at_64);
  EXPECT_EQ(MMemRealloc(handle, block, 20), block);
  EXPECT_EQ(pool.largest_free(), free_at_64 + 44);
  EXPECT_EQ(MMemRealloc(handle, block, 200), block);

  void* neighbour = MMemAlloc(handle, 8);
  EXPECT_EQ(MMemRealloc(handle, block, 2000), nullptr);
  EXPECT_EQ(MMemRealloc(nullptr, block, 300), nullptr);
  auto* moved = static_cast<char*>(MMemRealloc(handle, block, 300));
  EXPECT_NE(moved, block);
  EXPECT_STREQ(moved, "kept");
  MMemFree(handle, moved);
  MMemFree(handle, neighbour);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(Pool, RefusesSizesThatAreNotSizes) {
  TestPool pool(600 << 10);
  for (int size : {0, -1, INT_MIN, INT_MAX}) EXPECT_EQ(MMemAlloc(pool.handle(), size), nullptr);
  EXPECT_EQ(MMemAlloc(nullptr, -1), nullptr);
  EXPECT_EQ(PL31JGetMaxAllocMemSize(pool.handle()), 512 << 10);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(Owners, AlignInAPoolCheckTheirSizesAndGiveEverythingBack) {
  TestPool pool(1024);
  {
    const auto first = Buffer<double>::zeroed(pool.handle(), 3);
    const auto spacer = Buffer<uint8_t>::allocate(pool.handle(), 4);
    auto second = Owned<double>::create(pool.handle(), 2.5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.data()) % alignof(double), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second.get()) % alignof(double), 0u);
    EXPECT_EQ(first[2] + *second, 2.5);
    second = Owned<double>::create(pool.handle());
  }
  EXPECT_TRUE(pool.is_all_free());
  EXPECT_FALSE(Buffer<int32_t>::allocate(nullptr, int64_t{1} << 30));
  EXPECT_FALSE(Plane<uint8_t>::allocate(nullptr, 65536, 65536));
  EXPECT_FALSE(Plane<uint8_t>::allocate(nullptr, -8, -8));
}

}  // namespace
}  // namespace quarnel
