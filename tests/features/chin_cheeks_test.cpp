#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "features/chin_cheeks.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

constexpr int32_t kSide = 200;

// A face whose left jaw runs as a parabola from the chin at (100, 190) up to the cheek at
// (kCheek, 123), and then straight up; a dark strand of hair crosses the left cheek further in.
constexpr int32_t kCheek = 35, kStrand = 50;

struct Drawn {
  std::vector<uint8_t> bgr, gray;
};

Drawn drawn() {
  Drawn d;
  d.bgr.resize(size_t(kSide) * kSide * 3);
  d.gray.resize(size_t(kSide) * kSide);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const double dx = std::abs(x - 100) / double(100 - kCheek);
      const double jaw = 190 - 67 * dx * dx;
      const bool face = std::abs(x - 100) <= 100 - kCheek ? y <= jaw : false;
      int32_t r = 40, g = 60, b = 90;  // A blue-grey ground.
      if (face) r = 205, g = 150, b = 120;
      if (face && x >= kStrand && x < kStrand + 4 && y > 95 && y < 150) r = 30, g = 25, b = 25;
      uint8_t* p = &d.bgr[(size_t(y) * kSide + size_t(x)) * 3];
      p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
      d.gray[size_t(y) * kSide + size_t(x)] = uint8_t((29 * b + 150 * g + 77 * r) >> 8);
    }
  return d;
}

std::vector<int32_t> feature_points() {
  std::vector<int32_t> points(38, 0);
  const int32_t set[][3] = {{0, 50, 60},  {2, 72, 45},  {3, 70, 60},  {4, 130, 60},
                            {6, 128, 45}, {7, 150, 60}, {8, 80, 130}, {10, 120, 130}};
  for (const auto& [i, x, y] : set) points[2 * size_t(i)] = x, points[2 * size_t(i) + 1] = y;
  return points;
}

TEST(ChinCheeks, RgbInputFollowsTheJawWhereYuvTakesTheNearestEdge) {
  const Drawn d = drawn();
  const Rect whole = {0, 0, kSide - 1, kSide - 1};
  std::vector<int32_t> colour = feature_points(), gray = feature_points();
  ASSERT_EQ(LocateChinAndCheeks(nullptr, d.bgr.data(), kSide, kSide, 24, kFormatBgr, &whole,
                                colour.data(), nullptr, nullptr, 85),
            kOk);
  ASSERT_EQ(LocateChinAndCheeks(nullptr, d.gray.data(), kSide, kSide, 8, kFormatGray, &whole,
                                gray.data(), nullptr, nullptr, 85),
            kOk);
  // The same chin; the gray layout takes the strand, the nearer edge, for the left cheek, while
  // the colour curve from the chin finds the jaw.
  EXPECT_EQ(colour[28], gray[28]);
  EXPECT_EQ(colour[29], gray[29]);
  EXPECT_NEAR(gray[24], kStrand, 6);
  EXPECT_NEAR(colour[24], kCheek, 6);
  EXPECT_EQ(colour[25], gray[25]);
}

}  // namespace
}  // namespace quarnel
