#include <gtest/gtest.h>

#include <vector>

#include "features/upright_copy.h"

namespace quarnel {
namespace {

constexpr int32_t kOne = 1 << 16;

TEST(UprightCopy, GrayAtUnitStepCopiesAndTurns) {
  std::vector<uint8_t> pixels(8 * 6);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 5);
  const FeatureImage image = {8, 6, kFormatGray, 8, pixels.data()};
  const Rect region = {2, 1, 5, 2};  // 4 x 2.
  const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * 8 + size_t(x)]; };
  std::vector<uint8_t> copy(8 * 4);
  MakeUprightScaledCopy(image, region, kOrientUpright, 4, 2, kOne, copy.data(), 8);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(copy[size_t(y) * 8 + size_t(x)], at(2 + x, 1 + y));
  // Gray is copied upright whatever the code.
  std::vector<uint8_t> turned(8 * 4);
  MakeUprightScaledCopy(image, region, kOrient90, 4, 2, kOne, turned.data(), 8);
  EXPECT_EQ(turned, copy);
}

TEST(UprightCopy, PackedPairsTurnAndExchangeChroma) {
  // Y U Y V pairs: luma 10 x column + row, U 100 + row, V 200 + row.
  std::vector<uint8_t> pixels(8 * 2 * 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      uint8_t* p = &pixels[size_t(y) * 16 + size_t(x) * 2];
      p[0] = uint8_t(10 * x + y);
      p[1] = uint8_t((x & 1) ? 200 + y : 100 + y);
    }
  const FeatureImage image = {8, 4, kFormatYuyv, 16, pixels.data()};
  const Rect region = {0, 0, 3, 1};  // 4 x 2.
  std::vector<uint8_t> copy(4 * 4);
  // Turned 90 degrees: copy (0, 0) from (left, bottom), (1, 0) from (left, bottom - 1).
  MakeUprightScaledCopy(image, region, kOrient90, 2, 4, kOne, copy.data(), 4);
  EXPECT_EQ(copy[0], 10 * 0 + 1);
  EXPECT_EQ(copy[2], 10 * 0 + 0);
  // Upside down: (0, 0) from (right, bottom).
  MakeUprightScaledCopy(image, region, kOrient180, 2, 4, kOne, copy.data(), 4);
  EXPECT_EQ(copy[0], 10 * 3 + 1);
  const FeatureImage swapped = {8, 4, kFormatYvyu, 16, pixels.data()};
  MakeUprightScaledCopy(swapped, region, kOrientUpright, 2, 2, kOne, copy.data(), 4);
  EXPECT_EQ(copy[1], 200);  // Source byte 3 into copy byte 1,
  EXPECT_EQ(copy[3], 100);  // and byte 1 into byte 3.
}

TEST(UprightCopy, SemiPlanarChromaRowsAreShared) {
  std::vector<uint8_t> pixels(4 * 4 + 4 * 2);
  for (size_t i = 0; i < 16; ++i) pixels[i] = uint8_t(i);
  for (int32_t row = 0; row < 2; ++row)
    for (int32_t x = 0; x < 4; ++x)
      pixels[16 + size_t(row) * 4 + size_t(x)] = uint8_t(50 * row + x);
  const FeatureImage image = {4, 4, kFormatNv12, 4, pixels.data()};
  const Rect odd_row = {0, 3, 3, 3};
  std::vector<uint8_t> copy(8);
  MakeUprightScaledCopy(image, odd_row, kOrientUpright, 2, 1, kOne, copy.data(), 8);
  EXPECT_EQ(copy[0], 12);
  EXPECT_EQ(copy[1], 50);  // U of chroma row 3 >> 1.
  EXPECT_EQ(copy[3], 51);  // V.
}

}  // namespace
}  // namespace quarnel
