// The deblemish stages and blob filters by their rules: template, correlation, soft threshold,
// dilation, blob shapes and the drawing primitives.
#include <gtest/gtest.h>

#include <vector>

#include "base/image/formats.h"
#include "base/image/image.h"
#include "common/frame.h"
#include "skin/retouch/deblemish.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

struct Map {
  int w, h;
  std::vector<uint8_t> data;
  Map(int width, int height, uint8_t value) : w(width), h(height), data(width * height, value) {}
  uint8_t& at(int x, int y) { return data[y * w + x]; }
};

TEST(BlemishStages, TemplateRingsAndAPerfectMatch) {
  uint8_t templ[21 * 21] = {};
  PL31FSpecial(templ, 9, 9);  // An unknown side reads the rings of side 7, then 0.
  EXPECT_EQ(templ[4 * 9 + 4], 0);
  EXPECT_EQ(templ[4 * 9 + 5], 45);
  EXPECT_EQ(templ[4 * 9 + 7], 56);
  EXPECT_EQ(templ[0], 0);
  // A window that is the 11-pixel template itself, scaled and offset, correlates fully.
  PL31FSpecial(templ, 11, 11);
  Map image(40, 40, 130);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 11; ++x)
      image.at(14 + x, 14 + y) = static_cast<uint8_t>(100 + 3 * templ[y * 11 + x]);
  }
  Map candidates(40, 40, 255);
  candidates.at(19, 19) = 0;
  Map response(40, 40, 7);
  ASSERT_EQ(PL31MoleMatch(nullptr, image.data.data(), 40, 40, 40, candidates.data.data(), 40,
                          response.data.data(), 40, 18, 20, 8),
            0);
  // 128 + 128 rho^2, less what the truncated window mean (S / n, then squared) takes off.
  EXPECT_GE(response.at(19, 19), 240);
  EXPECT_EQ(response.at(5, 5), 0);
  // A bright spot anticorrelates: its centre stops being a candidate.
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 11; ++x)
      image.at(14 + x, 14 + y) = static_cast<uint8_t>(200 - 3 * templ[y * 11 + x]);
  }
  ASSERT_EQ(PL31MoleMatch(nullptr, image.data.data(), 40, 40, 40, candidates.data.data(), 40,
                          response.data.data(), 40, 18, 20, 8),
            0);
  EXPECT_EQ(response.at(19, 19), 0);
  EXPECT_EQ(candidates.at(19, 19), 255);
}

// The correlation's denominator: a window variance of exactly 65,536 beside the 11-pixel template's
// small variance is skipped, leaving the centre a candidate; one above it is scored.
TEST(BlemishStages, CorrelationSkipsAWindowVarianceOfExactly65536) {
  uint8_t templ[11 * 11] = {};
  PL31FSpecial(templ, 11, 11);
  for (const auto& [variance, kept] : {std::pair{65536u, true}, std::pair{65537u, false}}) {
    std::vector<uint16_t> sums(16 * 13, 0);
    std::vector<uint32_t> squares(16 * 13, 0);
    squares[11 * 16 + 11] = variance;  // The one window: S = 0, SS = variance.
    uint8_t candidate = 0;
    uint8_t response = 0;
    PL31FastNCC(sums.data(), squares.data(), 16, 12, 12, templ, 11, 11, &candidate, 1, &response,
                1);
    EXPECT_EQ(candidate, kept ? 0 : 255) << variance;
    EXPECT_EQ(response, 0);
  }
}

TEST(BlemishStages, SoftThresholdGrowsFromItsPeaks) {
  Map map(20, 20, 140);
  for (int y = 5; y < 10; ++y) {
    for (int x = 5; x < 10; ++x) map.at(x, y) = 190;  // Within 71 % of 255.
  }
  map.at(7, 7) = 255;
  map.at(15, 15) = 100;  // Weak and below low: background.
  std::vector<BlobPoint> stack(256);
  ASSERT_EQ(PL31SoftThres(nullptr, map.data.data(), 20, 20, 20, stack.data(), 256, 148, 133, 80, 0),
            0);
  EXPECT_EQ(map.at(5, 5), 0);
  EXPECT_EQ(map.at(7, 7), 0);
  EXPECT_EQ(map.at(4, 5), 140);  // At or below high and not below low: kept.
  EXPECT_EQ(map.at(15, 15), 128);
  EXPECT_EQ(map.at(0, 3), 128);  // The border.
}

TEST(BlemishStages, DilationsByWindowAndLabel) {
  Map map(9, 9, 255);
  map.at(4, 4) = 0;
  map.at(6, 4) = 7;
  ASSERT_EQ(PL31Dilate_KeepOthers(nullptr, map.data.data(), 9, 9, 9, 3, 3, 0), 0);
  EXPECT_EQ(map.at(3, 3), 0);
  EXPECT_EQ(map.at(5, 5), 0);
  EXPECT_EQ(map.at(6, 4), 7);  // Another label is never overwritten.
  ASSERT_EQ(PL31Dilate(nullptr, map.data.data(), 9, 9, 9, 3, 3, 0), 0);
  EXPECT_EQ(map.at(6, 4), 0);  // Two-valued: the label is gone, the key grows over it.
  ASSERT_EQ(PL31Dilate(nullptr, map.data.data(), 9, 9, 9, 7, 7, 0), 0);
  EXPECT_EQ(std::count(map.data.begin(), map.data.end(), 255), 81);
}

TEST(BlobFilters, SpotsBySizeAndShape) {
  // Key 0 blobs: two pixels (erased), a 3 x 1 bar (kept), a 10-wide bar (erased).
  Map map(40, 20, 255);
  map.at(2, 2) = map.at(3, 2) = 0;
  map.at(10, 2) = map.at(11, 2) = map.at(12, 2) = 0;
  for (int x = 20; x < 30; ++x) map.at(x, 15) = 0;
  std::vector<BlobPoint> stack(256);
  PL31FilterBlob(map.data.data(), 40, 40, 20, stack.data(), 256, 0, 90, 400, 50, kOrientUpright);
  EXPECT_EQ(map.at(2, 2), 255);
  EXPECT_EQ(map.at(11, 2), 90);
  EXPECT_EQ(map.at(25, 15), 255);
  // Edge pieces: a 15-long line keeps its mark, a compact 3 x 3 square is erased.
  Map edges(40, 20, 255);
  for (int x = 2; x < 17; ++x) edges.at(x, 3) = 2;
  for (int y = 10; y < 13; ++y) {
    for (int x = 30; x < 33; ++x) edges.at(x, y) = 2;
  }
  PL31FilterBlob8Con(edges.data.data(), 40, 40, 20, stack.data(), 256, 2, 1, 5, 50, kOrientUpright);
  EXPECT_EQ(edges.at(9, 3), 1);
  EXPECT_EQ(edges.at(31, 11), 255);
}

// A 3-pixel bar within a size limit of 5 survives outside the core rectangle and is erased
// inside it, where the limit is halved; the core turns with the face.
TEST(BlobFilters, CoreRectangleFollowsTheOrientation) {
  struct Case {
    decltype(PL31BlobCoreRect_Lower)* core;
    int32_t orientation;
    Rect expected;
  };
  const Case cases[] = {{PL31BlobCoreRect_Lower, kOrientUpright, {10, 20, 30, 30}},
                        {PL31BlobCoreRect_Lower, 7, {10, 20, 30, 30}},
                        {PL31BlobCoreRect_Right, kOrient90, {20, 10, 30, 30}},
                        {PL31BlobCoreRect_Left, kOrient270, {10, 10, 20, 30}},
                        {PL31BlobCoreRect_Upper, kOrient180, {10, 10, 30, 20}}};
  std::vector<BlobPoint> stack(256);
  for (const Case& c : cases) {
    Rect core{};
    EXPECT_EQ(*c.core(&core, 40, 40), c.expected) << c.orientation;
    Map map(40, 40, 255);
    const int cx = (core.left + core.right) / 2;
    const int cy = (core.top + core.bottom) / 2;
    for (int x = 0; x < 3; ++x) map.at(cx + x, cy) = map.at(2 + x, 2) = 0;
    PL31FilterBlob(map.data.data(), 40, 40, 40, stack.data(), 256, 0, 90, 5, 50, c.orientation);
    EXPECT_EQ(map.at(cx, cy), 255) << c.orientation;
    EXPECT_EQ(map.at(2, 2), 90) << c.orientation;
  }
}

TEST(BlobFilters, AStackTooSmallCutsABlobShort) {
  Map map(30, 1, 0);
  std::vector<BlobPoint> stack(12);
  int32_t count = 0;
  PL31ExtractBlob_4Con(map.data.data(), 30, 30, 1, stack.data(), 12, &count, 0, 90, nullptr,
                       {0, 0});
  EXPECT_LT(count, 30);
  EXPECT_EQ(std::count(map.data.begin(), map.data.end(), 90), count);
  EXPECT_EQ(std::count(map.data.begin(), map.data.end(), 0), 30 - count);
}

TEST(BlemishShapes, PerpendicularPointsPolygonsAndEllipses) {
  Point a{}, b{};
  PL31vPerpendPoint(0, 10, 8, 10, &a, &b, 8);
  EXPECT_EQ(a, (Point{4, 6}));
  EXPECT_EQ(b, (Point{4, 14}));
  Map map(20, 20, 255);
  const Point left_of_map[3] = {{-9, 2}, {-3, 8}, {-6, 15}};
  PL31vFillMultiPolygon(map.data.data(), 20, 20, 20, left_of_map, 3, 0);
  EXPECT_EQ(std::count(map.data.begin(), map.data.end(), 0), 0);
  // Even one ending a column short of the map, beside pixels that already hold the value.
  Map edge(6, 6, 5);
  for (int y = 0; y < 6; ++y) edge.at(0, y) = 0;
  const Point just_left[3] = {{-4, 1}, {-1, 2}, {-3, 4}};
  PL31vFillMultiPolygon(edge.data.data(), 6, 6, 6, just_left, 3, 0);
  EXPECT_EQ(std::count(edge.data.begin(), edge.data.end(), 0), 6);
  const Point square[4] = {{5, 5}, {10, 5}, {10, 10}, {5, 10}};
  PL31vFillMultiPolygon(map.data.data(), 20, 20, 20, square, 4, 0);
  EXPECT_EQ(map.at(7, 7), 0);
  EXPECT_EQ(map.at(12, 7), 255);
  Map ellipse(20, 20, 255);
  PL31vFillEllipse(ellipse.data.data(), 20, 20, 20, {5, 10}, {10, 8}, {5, 10}, {10, 12}, 0);
  EXPECT_EQ(std::count(ellipse.data.begin(), ellipse.data.end(), 0), 0);  // P0 = P2.
  PL31vFillEllipse(ellipse.data.data(), 20, 20, 20, {4, 10}, {10, 7}, {16, 10}, {10, 13}, 0);
  EXPECT_EQ(ellipse.at(10, 10), 0);
  EXPECT_EQ(ellipse.at(4, 10), 0);
  EXPECT_EQ(ellipse.at(10, 5), 255);
  EXPECT_EQ(PL31vDistance1L(1, 2, 4, -2), 7);
}

TEST(BlemishStages, SmoothingKeepsItsFrameAndProjectionCutsTheSides) {
  Map source(6, 5, 0);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) source.at(x, y) = static_cast<uint8_t>(40 * x + 8 * y);
  }
  Map smoothed(6, 5, 99);
  ASSERT_EQ(PL31GaussSmooth(nullptr, source.data.data(), 6, 6, 5, smoothed.data.data(), 6), 0);
  EXPECT_EQ(smoothed.at(3, 0), source.at(3, 0));  // First and last rows are copied.
  EXPECT_EQ(smoothed.at(2, 2), source.at(2, 2));  // A plane is its own smoothing.
  EXPECT_EQ(smoothed.at(0, 2), source.at(0, 2));  // The end columns are never unwritten.
  // Two empty gaps cut a wide band of 255 into its middle.
  Map map(40, 10, 255);
  for (int y = 0; y < 10; ++y) {
    for (int x : {4, 5, 6, 33, 34, 35}) map.at(x, y) = 0;
  }
  ASSERT_EQ(PL31VertProject(nullptr, map.data.data(), 40, 40, 10), 0);
  EXPECT_EQ(map.at(2, 4), 0);
  EXPECT_EQ(map.at(20, 4), 255);
  EXPECT_EQ(map.at(36, 4), 0);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// The luma sampling takes the YUV layouts whose luma is one byte a pixel, and refuses the rest.
TEST(BlemishStages, LumaSamplingReadsEachLayoutsLumaAndRefusesTheOthers) {
  constexpr int kWidth = 20, kHeight = 12, kOutWidth = 7, kOutHeight = 5;
  const struct {
    Layout layout;
    bool read;
  } cases[] = {
      {Layout::kI444, true},  {Layout::kI422, true},    {Layout::kI420, true},
      {Layout::kNv16, true},  {Layout::kNv12, true},    {Layout::kNv21, true},
      {Layout::kYuyv, true},  {Layout::kUyvy, true},    {Layout::kY1vy0u, true},
      {Layout::kGray, false}, {Layout::kYuv, false},    {Layout::kRgb, false},
      {Layout::kBgr, false},  {Layout::kY8u4v4, false}, {Layout::kYyuv, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    Frame frame(c.layout, kWidth, kHeight);
    fill_with_noise(frame.bytes(), static_cast<uint32_t>(c.layout));
    const SkinImage image = frame.skin();
    std::vector<uint8_t> out(kOutWidth * kOutHeight, 0);
    const int32_t result = PL31ReduceImg2YCh(&image, out.data(), kOutWidth, kOutWidth, kOutHeight);
    ASSERT_EQ(result, c.read ? kOk : kErrUnsupportedFormat);
    if (!c.read) continue;
    for (int y = 0; y < kOutHeight; ++y) {
      for (int x = 0; x < kOutWidth; ++x) {
        const uint32_t word =
            get_pixel(frame.view(), x * kWidth / kOutWidth, y * kHeight / kOutHeight);
        EXPECT_EQ(out[y * kOutWidth + x], word >> 16) << x << "," << y;
      }
    }
  }
  // Three planes of another colour space, stored as I444 is.
  const Frame planes(Layout::kI444, kWidth, kHeight);
  SkinImage other = planes.skin();
  other.format = 0x10200013;
  std::vector<uint8_t> out(kOutWidth * kOutHeight);
  EXPECT_EQ(PL31ReduceImg2YCh(&other, out.data(), kOutWidth, kOutWidth, kOutHeight),
            kErrUnsupportedFormat);
}

}  // namespace
}  // namespace quarnel
