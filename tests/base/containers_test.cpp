#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/containers/compact.h"
#include "base/containers/qf_storage.h"
#include "base/numeric.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

TEST(QfAlloc, AlignsRefusesHugeAndIgnoresStrangers) {
  void* block = fpqf_qfAlloc(0, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
  EXPECT_EQ(fpqf_qfAlloc((1u << 30) + 1, nullptr), nullptr);
  EXPECT_EQ(fpqf_qfAlloc(static_cast<uint32_t>(-5), nullptr), nullptr);
  fpqf_qfFree(&block, nullptr);
  EXPECT_EQ(block, nullptr);
  // Not ours: neither freed nor cleared, aligned or not.
  alignas(64) uint8_t local[96] = {};
  void* odd = local + 3;
  fpqf_qfFree(&odd, nullptr);
  EXPECT_EQ(odd, local + 3);
  void* aligned = local + 32;
  fpqf_qfFree(&aligned, nullptr);
  EXPECT_EQ(aligned, local + 32);
}

TEST(QfMemManager, BumpsThenFallsBackAndFreesFallbacksWithItself) {
  TestPool pool(4096);
  QfMemManager* manager = fpqf_qfCreateMemManager(16, pool.handle());
  ASSERT_NE(manager, nullptr);
  const int32_t step = static_cast<int32_t>(alignof(void*));  // 4 on 32-bit targets.
  EXPECT_GE(manager->base, reinterpret_cast<uint8_t*>(manager) + sizeof(QfMemManager));
  EXPECT_EQ(fpqf_qfAllocMem(1, manager), manager->base);
  EXPECT_EQ(manager->used, step);
  EXPECT_EQ(fpqf_qfAllocMem(16 - step, manager), manager->base + step);  // Exactly fills it.
  void* fallback = fpqf_qfAllocMem(1, manager);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fallback) % 32, 0u);
  void* freed_alone = fpqf_qfAllocMem(100, manager);
  fpqf_qfFree(&freed_alone, pool.handle());
  fpqf_qfDestroyMemManager(&manager);
  EXPECT_EQ(manager, nullptr);
  EXPECT_TRUE(pool.is_all_free());
  EXPECT_EQ(fpqf_qfCreateMemManager(0, nullptr), nullptr);
}

TEST(QfImage, RowsRoundUpToFourBytesAndMatricesSeeThem) {
  struct Case {
    int32_t width;
    uint32_t depth;
    int32_t step;
  };
  for (const Case& c : {Case{41, kDepth8u, 44}, {512, kDepth32s, 2048}, {42, kDepth16s, 84}})
    EXPECT_EQ(image_width_step(c.width, c.depth, 1), c.step);
  QfMemManager* manager = fpqf_qfCreateMemManager(4096, nullptr);
  QfImage* row = fpqf_qfCreateImage(41, 1, kDepth8u, 1, manager);
  QfImage* two = fpqf_qfCreateImage(41, 2, kDepth8u, 1, manager);
  ASSERT_TRUE(row && two);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(row) + round_up(sizeof(QfImage), 4), row->imageData);
  QfMat matrix{};
  ASSERT_EQ(fpqf_qfGetMat(row, &matrix, nullptr), &matrix);
  EXPECT_EQ(matrix.step, 0);
  EXPECT_TRUE(matrix.type & kMatContinuous);
  fpqf_qfGetMat(two, &matrix, nullptr);
  EXPECT_EQ(matrix.step, 44);
  EXPECT_FALSE(matrix.type & kMatContinuous);
  EXPECT_EQ(mat_element_type(matrix.type), kElement8u);
  fpqf_qfDestroyMemManager(&manager);
}

TEST(QfStorage, BlockSizesAndOversizedRequests) {
  QfMemStorage* fallback = fpqf_qfCreateMemStorage(0, nullptr);
  QfMemStorage* small = fpqf_qfCreateMemStorage(100, nullptr);
  EXPECT_EQ(fallback->block_size, 8064);
  EXPECT_EQ(small->block_size, 104);
  // Larger than a block can ever hold: no sequence header, and no block was taken.
  EXPECT_EQ(fpqf_qfCreateSeq(0, 104, 4, small, nullptr), nullptr);
  EXPECT_EQ(small->bottom, nullptr);
  fpqf_qfReleaseMemStorage(&fallback, nullptr);
  fpqf_qfReleaseMemStorage(&small, nullptr);
  EXPECT_EQ(small, nullptr);
}

std::vector<int32_t> values_of(const QfSeq* seq) {
  std::vector<int32_t> values;
  values.reserve(static_cast<size_t>(seq->total));
  for (int32_t i = 0; i < seq->total; ++i)
    values.push_back(*static_cast<int32_t*>(fpqf_qfGetSeqElem(seq, i, nullptr)));
  return values;
}

TEST(QfSeq, IndexesFromEitherEndAndReusesClearedBlocks) {
  TestPool pool(1 << 16);
  QfMemStorage* storage = fpqf_qfCreateMemStorage(0, pool.handle());
  QfSeq* seq = fpqf_qfCreateSeq(0, sizeof(QfSeq), sizeof(int32_t), storage, pool.handle());
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(fpqf_qfGetSeqElem(seq, 0, nullptr), nullptr);
  for (int32_t i = 0; i < 700; ++i) ASSERT_NE(fpqf_qfSeqPush(seq, &i, pool.handle()), nullptr);
  auto at = [&](int32_t index) {
    const void* element = fpqf_qfGetSeqElem(seq, index, nullptr);
    return element ? *static_cast<const int32_t*>(element) : -1000;
  };
  EXPECT_EQ(at(-1), 699);
  EXPECT_EQ(at(700), 0);
  EXPECT_EQ(at(1399), 699);
  EXPECT_EQ(at(1400), -1000);
  EXPECT_EQ(at(-701), -1000);
  EXPECT_EQ(at(300), 300);
  const int32_t free_space = storage->free_space;
  QfMemBlock* top = storage->top;
  fpqf_qfClearSeq(seq);
  EXPECT_EQ(seq->total, 0);
  for (int32_t i = 0; i < 700; ++i) fpqf_qfSeqPush(seq, &i, pool.handle());
  EXPECT_EQ(storage->free_space, free_space);
  EXPECT_EQ(storage->top, top);
  EXPECT_EQ(values_of(seq)[699], 699);
  fpqf_qfReleaseMemStorage(&storage, pool.handle());
  EXPECT_TRUE(pool.is_all_free());
}

int32_t linked(const void* a, const void* b, void*) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return (x == 10 && y == 11) || (x == 11 && y == 10) || (x == 11 && y == 12) ||
         (x == 12 && y == 11) || x == y;
}

TEST(QfPartition, JoinsChainsAndNumbersClassesByFirstAppearance) {
  TestPool pool(1 << 16);
  QfMemStorage* storage = fpqf_qfCreateMemStorage(0, pool.handle());
  QfSeq* seq = fpqf_qfCreateSeq(0, sizeof(QfSeq), sizeof(int32_t), storage, pool.handle());
  QfSeq* labels = nullptr;
  EXPECT_EQ(fpqf_qfPartitionSeq(pool.handle(), seq, nullptr, &labels, linked, nullptr, 0), 0);
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(labels->total, 0);
  for (int32_t value : {5, 10, 7, 12, 5, 11}) fpqf_qfSeqPush(seq, &value, pool.handle());
  EXPECT_EQ(fpqf_qfPartitionSeq(pool.handle(), seq, nullptr, &labels, linked, nullptr, 0), 3);
  EXPECT_EQ(values_of(labels), (std::vector<int32_t>{0, 1, 2, 1, 0, 1}));
  // The child storage gave its blocks back: the storage alone holds them.
  fpqf_qfReleaseMemStorage(&storage, pool.handle());
  EXPECT_TRUE(pool.is_all_free());
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(QfFamilies, ZeroedBlocksAndStoragePositions) {
  for (int round = 0; round < 2; ++round) {
    auto* bytes = static_cast<uint8_t*>(qf_alloc_zeroed(5000, nullptr));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::count(bytes, bytes + 5000, 0), 5000);
    std::memset(bytes, 0xEE, 5000);
    void* block = bytes;
    qf_free(&block, nullptr);
  }
  QfMemStorage* storage = fpqf_qfCreateMemStorage(0, nullptr);
  QfSeq* seq = fpqf_qfCreateSeq(0, sizeof(QfSeq), 12, storage, nullptr);
  EXPECT_EQ(seq->delta_elems, 85);
  qf_set_seq_block_size(seq, 10000);
  EXPECT_EQ(seq->delta_elems,
            (8064 - static_cast<int32_t>(sizeof(QfMemBlock) + sizeof(QfSeqBlock))) / 8 * 8 / 12);
  QfStoragePosition position{};
  qf_save_storage_position(storage, &position);
  fpqf_qfSeqPush(seq, nullptr, nullptr);
  EXPECT_LT(storage->free_space, position.free_space);
  qf_restore_storage_position(storage, &position);
  EXPECT_EQ(storage->free_space, position.free_space);
  fpqf_qfReleaseMemStorage(&storage, nullptr);
}

// The last kept slot fills the first free one, and so on inward; a slot left free stays free.
TEST(CompactSlots, LaterEntriesFillTheGapsInOrder) {
  const struct {
    std::vector<int> slots;  // 0 is a free slot.
    std::vector<int> after;
  } cases[] = {{{1, 0, 2, 0, 3}, {1, 3, 2, 0, 0}},
               {{0, 0, 1, 2}, {2, 1, 0, 0}},
               {{1, 2, 0}, {1, 2, 0}},
               {{0, 0}, {0, 0}},
               {{}, {}}};
  for (const auto& c : cases) {
    std::vector<int> slots = c.slots;
    const int32_t count = compact_slots(
        static_cast<int32_t>(slots.size()), [&](int32_t i) { return slots[i] != 0; },
        [&](int32_t from, int32_t to) { slots[to] = std::exchange(slots[from], 0); });
    EXPECT_EQ(slots, c.after);
    EXPECT_EQ(count, std::count_if(c.slots.begin(), c.slots.end(), [](int v) { return v != 0; }));
  }
}

}  // namespace
}  // namespace quarnel
