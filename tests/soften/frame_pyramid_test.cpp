// The reductions against their formulas, and detail followed by synthesis returning the input.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "skin/soften/frame_kernels.h"

namespace quarnel {
namespace {

struct GrayPlane {
  std::vector<uint8_t> data;
  Offscreen view{};
  GrayPlane(int width, int height, int pitch) : data(static_cast<size_t>(pitch) * height) {
    view.width = width;
    view.height = height;
    view.ppu8Plane[0] = data.data();
    view.pi32Pitch[0] = pitch;
  }
  uint8_t& at(int x, int y) { return data[static_cast<size_t>(y) * view.pi32Pitch[0] + x]; }
};

GrayPlane smooth_plane(int width, int height, int pitch, uint32_t seed) {
  GrayPlane plane(width, height, pitch);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-20, 20);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < pitch; ++x) {
      plane.at(x, y) =
          static_cast<uint8_t>(128 + 60 * std::sin(x * 0.05 + y * 0.03) + noise(random));
    }
  }
  return plane;
}

TEST(FramePyramid, ReductionsFollowTheirFormulas) {
  GrayPlane source = smooth_plane(24, 16, 28, 1);
  GrayPlane half(12, 8, 12);
  GrayPlane quarter(6, 4, 8);
  ASSERT_EQ(Reduce2DGray(nullptr, source.data.data(), half.data.data(), 24, 16, 28, 12), 0);
  ASSERT_EQ(Reduce2DGray2Times(nullptr, source.data.data(), quarter.data.data(), 24, 16, 28, 8), 0);
  auto s = [&](int x, int y) { return static_cast<int>(source.at(x, y)); };
  auto h2 = [&](int y, int x) {
    return x == 0 ? 3 * s(0, y) + s(1, y) : s(2 * x - 1, y) + 2 * s(2 * x, y) + s(2 * x + 1, y);
  };
  auto h4 = [&](int y, int x) {
    return x == 0 ? 3 * s(0, y) + s(1, y) : s(4 * x - 1, y) + 2 * s(4 * x, y) + s(4 * x + 1, y);
  };
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const int expected = y == 0 ? (3 * h2(0, x) + h2(1, x)) >> 4
                                  : (h2(2 * y - 1, x) + 2 * h2(2 * y, x) + h2(2 * y + 1, x)) >> 4;
      ASSERT_EQ(half.at(x, y), expected) << x << "," << y;
    }
  }
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      const int expected = y == 0   ? (3 * h4(0, x) + h4(1, x)) >> 4
                           : y == 3 ? h4(12, x) >> 2
                                    : (h4(4 * y - 1, x) + 2 * h4(4 * y, x) + h4(4 * y + 1, x)) >> 4;
      ASSERT_EQ(quarter.at(x, y), expected) << x << "," << y;
    }
  }
  GrayPlane big(6, 4, 8);
  ASSERT_EQ(Reduce2DGray5x5(nullptr, source.data.data(), big.data.data(), 24, 16, 28, 8), 0);
  // An odd size is refused before anything is written.
  std::fill(half.data.begin(), half.data.end(), 7);
  EXPECT_EQ(Reduce2DGray(nullptr, source.data.data(), half.data.data(), 23, 16, 28, 12), 2);
  EXPECT_EQ(Reduce2DGray2Times(nullptr, source.data.data(), half.data.data(), 24, 15, 28, 12), 2);
  EXPECT_EQ(Reduce2DGray(nullptr, nullptr, half.data.data(), 24, 16, 28, 12), 2);
  EXPECT_EQ(half.data, std::vector<uint8_t>(half.data.size(), 7));
}

// Layer 0 against layer 2, layer 2 against layer 3, then both rebuilt from the unfiltered coarse
// layers: the input comes back wherever the detail was not clipped, and a flat layer gives detail
// 0.
TEST(FramePyramid, DetailAndSynthesisRoundTrip) {
  for (int flat : {0, 1}) {
    GrayPlane l0 = smooth_plane(64, 48, 72, 3);
    if (flat) std::fill(l0.data.begin(), l0.data.end(), 90);
    const std::vector<uint8_t> original = l0.data;
    GrayPlane l2(16, 12, 18);
    GrayPlane l3(8, 6, 10);
    // Layer 3 gets a margin of one pixel right and below.
    ASSERT_EQ(Reduce2DGray2Times(nullptr, l0.data.data(), l2.data.data(), 64, 48, 72, 18), 0);
    for (int y = 0; y < 12; ++y) l2.at(16, y) = l2.at(17, y) = l2.at(15, y);
    ASSERT_EQ(Reduce2DGray(nullptr, l2.data.data(), l3.data.data(), 16, 12, 18, 10), 0);
    for (int y = 0; y < 6; ++y) l3.at(8, y) = l3.at(7, y);
    GrayPlane l3m(8, 6, 10);
    l3m.data = l3.data;
    l3m.data.resize(10 * 7);
    std::copy_n(&l3.data[50], 10, &l3m.data[60]);
    l3m.view.ppu8Plane[0] = l3m.data.data();
    Offscreen layers[4] = {l0.view, {}, l2.view, l3m.view};
    const std::vector<uint8_t> coarse2 = l2.data;
    detail_layers(layers, 4, true);
    if (flat) {
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(l0.at(x, y), 0);
      }
    }
    ASSERT_EQ(Synthesis(nullptr, &layers[3], &layers[2]), 0);
    ASSERT_EQ(SynthesisSkipFirstLayer(nullptr, &layers[2], &layers[0]), 0);
    int differing = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) differing += l0.at(x, y) != original[y * 72 + x];
    }
    // Only the last coarse column and row, where detail used the margin and synthesis repeats.
    EXPECT_LE(differing, 2 * 64 + 2 * 48);
    EXPECT_EQ(Synthesis(nullptr, nullptr, &layers[2]), 2);
  }
}

// The expansions and syntheses that the engine's path does not take.
TEST(FramePyramid, PlainExpansions) {
  const uint8_t source[] = {10, 20, 30, 0, 50, 60, 70, 0};
  uint8_t row[6];
  Expand1DGray(source, row, 6);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{10, 15, 20, 25, 30, 30}));
  Expand1DGray(source, row, 5);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 5), (std::vector<uint8_t>{10, 15, 20, 25, 30}));
  std::vector<uint8_t> plane(6 * 4), twice(6 * 4);
  ASSERT_EQ(Expand2DGray(source, plane.data(), 6, 4, 4, 6), 0);
  ASSERT_EQ(Expand2DGray2Times(source, twice.data(), 6, 4, 4, 6), 0);
  EXPECT_EQ(plane, twice);
  EXPECT_EQ(plane[6 + 2], (20 + 60) >> 1);  // Odd row: the mean of its neighbours.
  EXPECT_EQ(std::vector<uint8_t>(&plane[18], &plane[24]),
            std::vector<uint8_t>(&plane[12], &plane[18]));
  // Bit 1 of (height - 1) set: the last row copies the one above; else it is its source row's.
  const uint8_t tall[] = {10, 20, 30, 0, 50, 60, 70, 0, 90, 100, 110, 0, 130, 140, 150, 0};
  for (int height : {5, 7}) {
    std::vector<uint8_t> out(6 * height);
    ASSERT_EQ(Expand2DGray(tall, out.data(), 6, height, 4, 6), 0);
    const uint8_t* last = &out[6 * (height - 1)];
    EXPECT_EQ(last[0], height == 7 ? (90 + 130) >> 1 : 90) << height;
  }

  GrayPlane coarse(3, 3, 3);
  for (int i = 0; i < 9; ++i) coarse.data[i] = static_cast<uint8_t>(40 + 10 * i);
  GrayPlane fine(12, 12, 12);
  GrayPlane small(11, 12, 12);
  EXPECT_EQ(PyrUpSampleTwoLayer(&coarse.view, &small.view), 2);
  ASSERT_EQ(PyrUpSampleTwoLayer(&coarse.view, &fine.view), 0);
  EXPECT_EQ(fine.at(0, 0), 40);
  EXPECT_EQ(fine.at(4, 0), 50);
  EXPECT_EQ(fine.at(2, 2), (40 + 50 + 70 + 80) >> 2);
  EXPECT_EQ(fine.at(11, 3), fine.at(7, 3));  // Each band continues with its edge.
  for (int x = 0; x < 12; ++x) EXPECT_EQ(fine.at(x, 11), fine.at(x, 7));

  // Zero detail takes the expansion; an even fine width's last column is the last coarse pixel.
  for (int width : {5, 6}) {
    GrayPlane detail(width, 5, 8);
    std::fill(detail.data.begin(), detail.data.end(), 0);
    ASSERT_EQ(upSampleAdd(nullptr, &coarse.view, &detail.view), 0);
    EXPECT_EQ(detail.at(1, 0), 45);
    EXPECT_EQ(detail.at(width - 1, 0), 60);
    EXPECT_EQ(detail.at(4, 4), 120);
  }
  GrayPlane even_rows(6, 6, 6);
  std::fill(even_rows.data.begin(), even_rows.data.end(), 0);
  ASSERT_EQ(upSampleAdd(nullptr, &coarse.view, &even_rows.view), 0);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(even_rows.at(x, 5), even_rows.at(x, 4));

  GrayPlane l0(16, 16, 16), l1(8, 8, 8), l2(4, 4, 4);
  std::fill(l0.data.begin(), l0.data.end(), 77);
  Offscreen layers[3] = {l0.view, l1.view, l2.view};
  EXPECT_EQ(PyrUpDown(nullptr, nullptr, layers, 3), 2);
  ASSERT_EQ(PyrUpDown(nullptr, layers, layers, 3), 0);
  EXPECT_EQ(l0.data, std::vector<uint8_t>(l0.data.size(), 0));
}

}  // namespace
}  // namespace quarnel
