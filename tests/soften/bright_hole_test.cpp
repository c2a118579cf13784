// The bright-hole fill of shine removal over base's stack fill against the same fill over a plain
// stack loop, over random labelled masks.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "skin/soften/antishine.h"
#include "skin/soften/bright_holes.h"

namespace quarnel {
namespace {

// The plain form of the hole fill's walk: a stack of indices taken from the top, each taken
// point pushing its left, right, upper and lower neighbours where `wanted` takes them.
void plain_fill(int32_t* stack, int64_t, int32_t width, int32_t x, int32_t y,
                const std::function<bool(int32_t, int32_t)>& visit,
                const std::function<bool(int32_t, int32_t)>& wanted) {
  int64_t depth = 0;
  stack[depth++] = y * width + x;
  while (depth > 0) {
    const int32_t index = stack[--depth];
    const int32_t px = index % width, py = index / width;
    visit(px, py);
    const int32_t nx[4] = {px - 1, px + 1, px, px};
    const int32_t ny[4] = {py, py, py - 1, py + 1};
    for (int32_t k = 0; k < 4; ++k) {
      if (wanted(nx[k], ny[k])) stack[depth++] = ny[k] * width + nx[k];
    }
  }
}

TEST(SkinShineMasks, BrightHoleFillMatchesAPlainFill) {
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
    ASSERT_EQ(fill_bright_holes(nullptr, &plain, &plane, kLabel, 128, plain_fill), kOk);
    ASSERT_EQ(PL31FillBrightHole(nullptr, &mask, &plane, kLabel, 128), kOk);
    ASSERT_EQ(cells, expected) << trial;
    for (size_t i = 0; i < cells.size(); ++i) filled += cells[i] != before[i];
  }
  // Enough holes are small and bright for the fill to matter.
  EXPECT_GT(filled, 2000) << filled;
}

}  // namespace
}  // namespace quarnel
