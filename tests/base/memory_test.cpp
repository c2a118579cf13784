#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/memory/memory_names.h"
#include "base/memory/pool.h"
#include "base/numeric.h"
#include "base/plane.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Block sizes step by the pool's alignment with the 8-byte header counted in: on 32-bit targets
// every multiple of 4, elsewhere 8, 24, 40 and so on.
constexpr int32_t kHeader = 8;
constexpr int32_t size_at_or_below(int32_t bytes) {
  return (bytes + kHeader) / kPoolAlignment * kPoolAlignment - kHeader;
}
constexpr int32_t size_above(int32_t bytes) { return size_at_or_below(bytes) + kPoolAlignment; }
constexpr int32_t block_for(int32_t request) { return size_above(request - 1); }

// A pool over `buffer` whose one free block has `bytes` of data.
MemHandle pool_of(uint8_t* buffer, int32_t bytes) {
  const auto address = reinterpret_cast<uintptr_t>(buffer);
  const auto skipped = round_up<uintptr_t>(address + kHeader, kPoolAlignment) - kHeader - address;
  return MMemMgrCreate(buffer, static_cast<int32_t>(skipped) + 2 * kHeader + bytes);
}

// On 32-bit targets: 3 bytes lost to the alignment, then 20 usable give one block of 4.
TEST(Pool, AlignsItsBufferAndNeedsRoomForOneBlock) {
  alignas(16) uint8_t buffer[64];
  EXPECT_EQ(MMemMgrCreate(nullptr, 64), nullptr);
  const auto skipped = static_cast<int32_t>(
      round_up<uintptr_t>(reinterpret_cast<uintptr_t>(buffer + 1) + kHeader, kPoolAlignment) -
      kHeader - reinterpret_cast<uintptr_t>(buffer + 1));
  const int32_t least = skipped + 2 * kHeader + block_for(1);
  EXPECT_EQ(MMemMgrCreate(buffer + 1, least - 1), nullptr);
  MemHandle pool = MMemMgrCreate(buffer + 1, least);
  EXPECT_EQ(pool, buffer + 1 + skipped);
  EXPECT_EQ(GetMaxAllocMemSize(pool), block_for(1));
  if constexpr (sizeof(void*) == 4) {
    EXPECT_EQ(least, 23);
  }
}

// Every block is aligned for any type on 64-bit targets and to a word on 32-bit ones, wherever the
// buffer starts and whatever was asked for before.
TEST(Pool, AlignsEveryBlock) {
  constexpr uintptr_t kNeeded = sizeof(void*) == 4 ? 4 : alignof(std::max_align_t);
  std::vector<uint8_t> buffer(4096 + 16);
  for (int offset = 0; offset < 16; ++offset) {
    MemHandle pool = MMemMgrCreate(buffer.data() + offset, 4096);
    ASSERT_NE(pool, nullptr);
    void* blocks[12];
    for (int i = 0; i < 12; ++i) {
      blocks[i] = MMemAlloc(pool, 1 + 13 * i);
      ASSERT_NE(blocks[i], nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % kNeeded, 0u) << offset << " " << i;
    }
    for (int i = 0; i < 12; i += 3) MMemFree(pool, blocks[i]);
    void* grown = MMemRealloc(pool, blocks[4], 301);
    void* again = MMemAlloc(pool, 5);
    for (void* block : {grown, again}) {
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kNeeded, 0u) << offset;
    }
  }
}

// A remainder of 32 bytes or more becomes a free block of its own (32 and 28 on 32-bit targets).
TEST(Pool, SplitsOnlyWhenThirtyTwoBytesRemain) {
  alignas(16) uint8_t buffer[256];
  const int32_t taken = block_for(97);
  for (const auto& [rest, left_free] :
       {std::pair{size_above(31), size_above(31)}, {size_at_or_below(31), 0}}) {
    MemHandle pool = pool_of(buffer, taken + kHeader + rest);
    ASSERT_NE(MMemAlloc(pool, 97), nullptr);
    EXPECT_EQ(GetMaxAllocMemSize(pool), left_free);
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
  // A shrink leaves a spare of 32 bytes or less in place (from 64 to 24 and 20 on 32-bit targets).
  const int32_t kept_whole = block_for(64) - kHeader - size_at_or_below(32);
  const int32_t split = kept_whole - kPoolAlignment;
  EXPECT_EQ(MMemRealloc(handle, block, kept_whole), block);
  EXPECT_EQ(pool.largest_free(), free_at_64);
  EXPECT_EQ(MMemRealloc(handle, block, split), block);
  EXPECT_EQ(pool.largest_free(), free_at_64 + block_for(64) - split);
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
