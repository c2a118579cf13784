// The skin mask's region fill against the plain body it had before it took base's stack fill,
// over random masks, from single pixels up, and random seeds.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/skin_masks.h"

namespace quarnel {
namespace {

// Walks the region depth first on an explicit stack, and `work` doubles as the visited map: a
// nonzero pixel there is closed. The seed has to lie inside the mask, because it is read before a
// range test. False comes back only when the stack cannot be allocated.
bool plain_fill_region(MemHandle memory, const MaskView& source, const MaskView& work, Point seed) {
  const int64_t capacity = int64_t{source.width} * source.height;
  Buffer<Point> stack = Buffer<Point>::allocate(memory, capacity);
  if (!stack) return false;
  auto open = [&](int32_t x, int32_t y) { return !work.at(x, y) && source.at(x, y); };
  int64_t size = 0;
  stack[size++] = seed;
  while (size > 0) {
    const Point p = stack[size - 1];
    // Several neighbours can push the same pixel before it is filled, so each entry is tested
    // again on reaching the top. A seed on a zero pixel ends here too, with `work` untouched.
    if (work.at(p.x, p.y) || !source.at(p.x, p.y)) {
      --size;
      continue;
    }
    work.at(p.x, p.y) = source.at(p.x, p.y);
    // Up to three pushes follow, so three slots must be free. With 3 pixels, 1 >= 3 - 2 holds at
    // once and only the seed is filled.
    if (size >= capacity - 2) {
      --size;
      continue;
    }
    if (p.x > 0 && open(p.x - 1, p.y)) {
      stack[size - 1] = {p.x - 1, p.y};
    } else {
      --size;
    }
    if (p.x + 1 < source.width && open(p.x + 1, p.y)) stack[size++] = {p.x + 1, p.y};
    if (p.y > 0 && open(p.x, p.y - 1)) stack[size++] = {p.x, p.y - 1};
    if (p.y + 1 < source.height && open(p.x, p.y + 1)) stack[size++] = {p.x, p.y + 1};
  }
  return true;
}

TEST(SkinMaskRegion, FillMatchesThePlainBody) {
  std::mt19937 random(18);
  for (int trial = 0; trial < 600; ++trial) {
    // Small masks as well, where the stack runs full.
    const int width = 1 + static_cast<int>(random() % (trial % 2 ? 6 : 60));
    const int height = 1 + static_cast<int>(random() % (trial % 2 ? 6 : 40));
    const int pitch = width + static_cast<int>(random() % 4);
    // A percentage: 0 gives an empty mask, 100 a full one, since the remainder compared with it
    // stops at 99.
    const int open = static_cast<int>(random() % 101);
    std::vector<uint8_t> source(static_cast<size_t>(pitch) * height);
    for (uint8_t& byte : source) {
      byte = static_cast<int>(random() % 100) < open ? static_cast<uint8_t>(1 + random() % 255) : 0;
    }
    std::vector<uint8_t> now(source.size(), 0), before = now;
    const MaskView mask{source.data(), width, height, pitch};
    const Point seed{static_cast<int32_t>(random() % width),
                     static_cast<int32_t>(random() % height)};
    ASSERT_TRUE(fill_region(nullptr, mask, {now.data(), width, height, pitch}, seed));
    ASSERT_TRUE(plain_fill_region(nullptr, mask, {before.data(), width, height, pitch}, seed));
    // Whole buffers are compared, so a stray write into the row padding shows as well.
    ASSERT_EQ(now, before) << trial;
  }
}

}  // namespace
}  // namespace quarnel
