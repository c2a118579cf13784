#include "base/draw/draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/frame.h"

namespace quarnel {
namespace {

constexpr uint32_t kWhite = 0xFF8080;

std::vector<Point> painted(const Frame& frame) {
  std::vector<Point> points;
  const ByteView luma = frame.luma();
  for (int y = 0; y < luma.height; ++y) {
    for (int x = 0; x < luma.width; ++x) {
      if (luma.at(x, y) != 0) points.push_back({x, y});
    }
  }
  return points;
}

TEST(Draw, RectangleBandsAreCentredOnTheLastRowsAndColumnsInside) {
  const Frame thin(Layout::kGray, 30, 20, 3), thick(Layout::kGray, 30, 20, 3);
  const Offscreen thin_image = thin.interior(), thick_image = thick.interior();
  const Rect rect{10, 10, 20, 15};
  qfmDrawRectInImage(&thin_image, &rect, kWhite, 0);
  qnvDrawRectInImage(&thick_image, &rect, kWhite, 1);
  std::vector<Point> expected;
  for (int y = 10; y < 15; ++y) {
    for (int x = 10; x < 20; ++x) {
      if (y == 10 || y == 14 || x == 10 || x == 19) expected.push_back({x, y});
    }
  }
  EXPECT_EQ(painted(thin), expected);
  const ByteView luma = thick.luma();
  EXPECT_EQ(luma.at(10, 9), 255);
  EXPECT_EQ(luma.at(19, 15), 255);
  EXPECT_EQ(luma.at(9, 10), 255);
  EXPECT_EQ(luma.at(12, 12), 0);
  EXPECT_EQ(luma.at(9, 9), 0) << "corner squares stay unpainted";
  EXPECT_EQ(luma.at(20, 15), 0);
  EXPECT_EQ(painted(thick).size(), 2u * 30 + 2 * 15 - 4 * 4);
}

TEST(Draw, MarksAreClippedToTheImage) {
  const Frame frame(Layout::kYuyv, 7, 5, 1);  // The frame ends at a guard page.
  const Offscreen image = frame.interior();
  const Rect reaching{-5, -5, 50, 50}, outside{40, 40, 60, 60};
  qfmDrawRectInImage(&image, &reaching, 0x102030, 3);
  qnvDrawRectInImage(&image, &outside, 0x405060, 3);
  qnvDrawPointInImage(&image, {6, 4}, 0x102030, 5);
  qnvDrawEllipseInImage(&image, std::data({Ellipse{6, 4, 9, 3, 30}}), 0x102030);
  qfmDrawEllipseInImage(&image, std::data({Ellipse{0, 0, 9, 3, 30}}), 0x102030);
  EXPECT_EQ(qnvImgGetPixel(&image, 2, 4), 0x102030u);
  EXPECT_EQ(qnvImgGetPixel(&image, 6, 4), 0x102030u);
}

TEST(Draw, DiscsTakeThePixelsStrictlyInsideTheRadius) {
  for (const auto& [radius, count] : {std::pair{0, 0u}, {1, 1u}, {2, 9u}, {3, 25u}}) {
    const Frame frame(Layout::kGray, 11, 11);
    const Offscreen image = frame.interior();
    qfmDrawPointInImage(&image, {5, 5}, kWhite, radius);
    EXPECT_EQ(painted(frame).size(), count) << radius;
  }
}

TEST(Draw, LinesStepAlongTheirMajorAxis) {
  const struct {
    Point end;
    int thickness;
    std::vector<Point> pixels;
  } cases[] = {
      {{3, 1}, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
      {{1, 3}, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
      {{2, 2}, 0, {{0, 0}, {1, 1}, {2, 2}}},
      {{0, 2}, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}},
  };
  for (const auto& [end, thickness, pixels] : cases) {
    const Frame frame(Layout::kGray, 5, 4, 2);
    const Offscreen image = frame.interior();
    EXPECT_EQ(qfmDrawLineInImage(&image, {0, 0}, end, kWhite, thickness), kOk);
    EXPECT_EQ(painted(frame), pixels);
  }
  const Frame frame(Layout::kNv21, 6, 4);
  const Offscreen image = frame.interior();
  EXPECT_EQ(qnvDrawLineInImage(&image, {5, 3}, {0, 0}, 0x405060, 0), kOk);
  EXPECT_EQ(qnvImgGetPixel(&image, 3, 1), 0x405060u);
  EXPECT_EQ(qnvDrawLineInImage(&image, {1, 1}, {1, 1}, kWhite, 0), kOk);
  EXPECT_EQ(qnvImgGetPixel(&image, 1, 1) >> 16, 0u) << "equal end points draw nothing";
  const Frame untouched(Layout::kNv21, 6, 4);
  EXPECT_EQ(qnvDrawLineInImage(&image, {0, 0}, {6, 0}, kWhite, 0), kErrLineOutsideImage);
  EXPECT_EQ(qfmDrawLineInImage(&image, {-1, 0}, {2, 0}, kWhite, 0), kErrLineOutsideImage);
}

TEST(Draw, ACircleIsTheRingOfItsRadius) {
  for (auto draw : {qnvDrawEllipseInImage, qfmDrawEllipseInImage}) {
    const Frame frame(Layout::kGray, 31, 31);
    const Offscreen image = frame.interior();
    const Ellipse circle{15, 15, 10, 10, 0};
    draw(&image, &circle, kWhite);
    std::vector<Point> ring;
    for (int y = 0; y < 31; ++y) {
      for (int x = 0; x < 31; ++x) {
        const int64_t distance = squared_distance({x, y}, {15, 15});
        // q = d^2 / 100 in single precision: 0.9f and 1.1f fall outside [0.9, 1.1].
        if (distance > 90 && distance < 110) ring.push_back({x, y});
      }
    }
    EXPECT_EQ(painted(frame), ring);
  }
  // Turned by 90 degrees, the long axis stands upright; the copies agree within a pixel.
  const Frame library(Layout::kGray, 41, 41), tables(Layout::kGray, 41, 41);
  const Offscreen first = library.interior(), second = tables.interior();
  const Ellipse upright{20, 20, 16, 5, 90};
  qnvDrawEllipseInImage(&first, &upright, kWhite);
  qfmDrawEllipseInImage(&second, &upright, kWhite);
  EXPECT_EQ(library.luma().at(20, 4), 255);
  EXPECT_EQ(library.luma().at(4, 20), 0);
  EXPECT_EQ(tables.luma().at(20, 36), 255);
}

TEST(Draw, ValidRectBoundsWhatDiffersFromTheBackground) {
  constexpr uint32_t kBackground = 0x00112233;  // B, G, R
  const Frame frame(Layout::kBgr, 10, 8, 2);
  const Offscreen image = frame.interior();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) qfmImgSetPixel(&image, x, y, kBackground);
  }
  Rect rect{};
  EXPECT_EQ(qfmImgGetValidRect(&rect, &image, kBackground), &rect);
  EXPECT_EQ(rect, (Rect{10, 8, 1, 8}));
  qfmImgSetPixel(&image, 3, 2, 0);
  qfmImgSetPixel(&image, 6, 5, 0);
  EXPECT_EQ(*qnvImgGetValidRect(&rect, &image, kBackground), (Rect{3, 2, 7, 6}));
  qfmImgSetPixel(&image, 0, 7, 0);
  qfmImgSetPixel(&image, 9, 4, 0);
  EXPECT_EQ(*qnvImgGetValidRect(&rect, &image, kBackground), (Rect{0, 2, 10, 8}));
  const Frame gray(Layout::kGray, 4, 4);
  const Offscreen other = gray.interior();
  EXPECT_EQ(*qnvImgGetValidRect(&rect, &other, kBackground), (Rect{0, 0, 0, 0}));
}

}  // namespace
}  // namespace quarnel
