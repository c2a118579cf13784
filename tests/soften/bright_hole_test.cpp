// The bright-hole fill of shine removal against the body it had before base's stack fill took
// its region walk, over random labelled masks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/buffer.h"
#include "skin/soften/antishine.h"

namespace quarnel {
namespace {

uint8_t* at(const Mask& mask, int32_t x, int32_t y) {
  return mask.data + ptrdiff_t{y} * mask.pitch + x;
}

int32_t luma_at(const LumaPlane& luma, int32_t x, int32_t y) {
  return luma.data[ptrdiff_t{y} * luma.step * luma.pitch + ptrdiff_t{x} * luma.step];
}

int32_t plain_fill_bright_hole(MemHandle memory, Mask* mask, const LumaPlane* luma, int32_t label,
                               int32_t threshold) {
  const Rect r = mask->valid;
  const int32_t w = r.width(), h = r.height();
  if (w <= 0 || h <= 0) return kOk;
  const int64_t area = int64_t{w} * h;
  Buffer<int32_t> seen = Buffer<int32_t>::zeroed(memory, area);
  Buffer<int32_t> stack = Buffer<int32_t>::allocate(memory, area);
  Buffer<int32_t> piece = Buffer<int32_t>::allocate(memory, area);
  if (!seen || !stack || !piece) return kErrOutOfMemory;
  for (int64_t start = 0; start < area; ++start) {
    const int32_t sx = r.left + static_cast<int32_t>(start % w);
    const int32_t sy = r.top + static_cast<int32_t>(start / w);
    if (seen[start] != 0 || *at(*mask, sx, sy) == label) continue;
    int64_t depth = 0, count = 0;
    bool touches_edge = false;
    stack[depth++] = static_cast<int32_t>(start);
    seen[start] = 1;
    while (depth > 0) {
      const int32_t index = stack[--depth];
      piece[count++] = index;
      const int32_t x = index % w, y = index / w;
      touches_edge = touches_edge || x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const int32_t nx[4] = {x - 1, x + 1, x, x};
      const int32_t ny[4] = {y, y, y - 1, y + 1};
      for (int32_t k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
        const int32_t next = ny[k] * w + nx[k];
        if (seen[next] != 0 || *at(*mask, r.left + nx[k], r.top + ny[k]) == label) continue;
        seen[next] = 1;
        stack[depth++] = next;
      }
    }
    if (touches_edge || count * 16 > area) continue;
    for (int64_t i = 0; i < count; ++i) {
      const int32_t x = r.left + piece[i] % w, y = r.top + piece[i] / w;
      uint8_t& value = *at(*mask, x, y);
      if (luma_at(*luma, x, y) > threshold && (value == 0 || value > 63)) {
        value = static_cast<uint8_t>(label);
      }
    }
  }
  return kOk;
}

TEST(SkinShineMasks, BrightHoleFillMatchesItsPlainBody) {
  constexpr int32_t kLabel = 200;
  std::mt19937 random(21);
  int64_t filled = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int32_t width = 2 + static_cast<int32_t>(random() % 30);
    const int32_t height = 2 + static_cast<int32_t>(random() % 30);
    const int32_t pitch = width + 3;
    // Mostly the label, with holes of other values: 0, small ones and large ones.
    std::vector<uint8_t> cells(static_cast<size_t>(pitch) * height);
    const uint32_t open = 20 + random() % 100;
    for (uint8_t& cell : cells) {
      const uint32_t pick = random() % 256;
      cell = pick >= open ? kLabel
                          : static_cast<uint8_t>(pick % 3 == 0   ? 0
                                                 : pick % 3 == 1 ? 40
                                                                 : 90);
    }
    std::vector<uint8_t> luma(static_cast<size_t>(pitch) * height * 2);
    for (uint8_t& value : luma) value = static_cast<uint8_t>(random() % 256);
    const LumaPlane plane = {luma.data(), pitch, 1 + static_cast<int32_t>(trial % 2)};
    const Rect valid = trial % 3 ? Rect{0, 0, width, height} : Rect{1, 1, width, height - 1};
    const std::vector<uint8_t> before = cells;
    std::vector<uint8_t> expected = cells;
    Mask mask = {cells.data(), pitch, width, height, valid};
    Mask plain = {expected.data(), pitch, width, height, valid};
    ASSERT_EQ(plain_fill_bright_hole(nullptr, &plain, &plane, kLabel, 128), kOk);
    ASSERT_EQ(PL31FillBrightHole(nullptr, &mask, &plane, kLabel, 128), kOk);
    ASSERT_EQ(cells, expected) << trial;
    for (size_t i = 0; i < cells.size(); ++i) filled += cells[i] != before[i];
  }
  // Enough holes are small and bright for the fill to matter.
  EXPECT_GT(filled, 2000) << filled;
}

}  // namespace
}  // namespace quarnel
