#include "base/resize/resize.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/guarded_plane.h"
#include "common/frame.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

using GrayResizer = decltype(&GrayResize);

void resize(GrayResizer resizer, const GuardedPlane& from, const GuardedPlane& to, int mode) {
  resizer(from.view.data, from.view.pitch, from.view.width, from.view.height, to.view.data,
          to.view.pitch, to.view.width, to.view.height, mode);
}

TEST(Resize, GrayResizesOfBothFamilies) {
  const GuardedPlane wide(4, 1, {10, 20, 30, 40});
  const GuardedPlane square(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 99});
  const GuardedPlane corners(2, 2, {0, 100, 200, 50});
  const GuardedPlane pair(2, 1, {10, 20});
  const struct {
    GrayResizer resizer;
    const GuardedPlane* source;
    int width, height, mode;
    std::vector<uint8_t> expected;
  } cases[] = {
      {GrayResize, &wide, 2, 1, 0, {10, 30}},  // Accumulators 128 and 640.
      {qfmGrayResize, &wide, 2, 1, 0, {10, 30}},
      {GrayResize, &pair, 5, 1, 0, {10, 10, 20, 20, 20}},  // Clamped at the row's end.
      {GrayResize,
       &corners,
       4,
       4,
       1,
       {0, 50, 100, 100, 100, 87, 100, 100, 200, 200, 50, 50, 200, 200, 50, 50}},
      {GrayResize, &wide, 3, 1, 1, {10, 23, 36}},  // sx = 341.33 l truncated.
      {GrayResize, &square, 1, 1, 2, {(99 + 11) >> 1}},
      {qnvGrayResize, &square, 1, 1, 1, {(99 + 11) >> 1}},
      {qfmGrayResize, &square, 2, 2, 3, {3, 5, 11, 34}},  // (sum * 2^21) >> 23.
      {qfmGrayResize, &square, 3, 3, 3, {1, 2, 3, 5, 6, 7, 9, 10, 11}},
      {qnvGrayResize, &pair, 4, 1, 0, {10, 10, 20, 20}},
  };
  for (const auto& [resizer, source, width, height, mode, expected] : cases) {
    SCOPED_TRACE(testing::Message() << width << "x" << height << " mode " << mode);
    const GuardedPlane to(width, height, 3);
    resize(resizer, *source, to, mode);
    EXPECT_EQ(to.rows(), expected);
  }
}

TEST(Resize, ModesThatACaseDoesNotListWriteNothing) {
  const GuardedPlane square(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const GuardedPlane larger(5, 5), smaller(2, 2), copy(4, 4, 5);
  resize(qfmGrayResize, square, larger, 3);
  resize(qfmGrayResize, square, smaller, 2);
  resize(GrayResize, square, smaller, 3);
  resize(GrayResize, smaller, larger, 2);
  EXPECT_EQ(larger.rows(), std::vector<uint8_t>(25));
  EXPECT_EQ(smaller.rows(), std::vector<uint8_t>(4));
  resize(GrayResize, square, copy, 7);  // Equal sizes copy whatever the mode.
  EXPECT_EQ(copy.rows(), square.rows());
}

TEST(Resize, ImageResizes) {
  // YUYV reduced from 8 to 5 pixels: two pairs, the fifth pixel left.
  const Frame yuyv(Layout::kYuyv, 8, 2, 2), reduced(Layout::kYuyv, 5, 1, 2);
  for (int x = 0; x < 16; ++x) yuyv.view().plane[0][x] = static_cast<uint8_t>(x + 1);
  const Offscreen from = yuyv.interior(), to = reduced.interior();
  qfmImgResize(&from, &to, 0);
  // x0 = 0, 3; x1 = 1, 4 (hstep 1.6): U and V of the pairs holding x1.
  EXPECT_EQ(std::vector<uint8_t>(reduced.bytes().begin(), reduced.bytes().begin() + 12),
            (std::vector<uint8_t>{1, 2, 3, 4, 7, 10, 9, 12, 0, 0, 0, 0}));

  // A BGR template reduced in mode 3 takes box means of each byte.
  const Frame bgr(Layout::kBgr, 4, 2), half(Layout::kBgr, 2, 1);
  const Offscreen large = bgr.interior(), small = half.interior();
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 2; ++y) qfmImgSetPixel(&large, x, y, 0x10203 * (x + 4 * y + 1));
  }
  qfmImgResize(&large, &small, 3);
  // The first cell holds 1, 2, 5 and 6 times the word: bytes 14, 28 and 42 over 4, truncated.
  EXPECT_EQ(qfmImgGetPixel(&small, 0, 0), 0x03070Au);
  EXPECT_EQ(qfmImgGetPixel(&small, 1, 0), 0x050B10u);

  // Enlarging interpolates within each source cell; the last column copies.
  const Frame pair(Layout::kBgr, 2, 1), wide(Layout::kBgr, 4, 1, 1);
  const Offscreen narrow = pair.interior(), wider = wide.interior();
  qnvImgSetPixel(&narrow, 0, 0, 0x102030);
  qnvImgSetPixel(&narrow, 1, 0, 0x305011);
  qnvImgResize(&narrow, &wider, 1);
  EXPECT_EQ(qnvImgGetPixel(&wider, 0, 0), 0x102030u);
  EXPECT_EQ(qnvImgGetPixel(&wider, 1, 0), 0x203820u);
  EXPECT_EQ(qnvImgGetPixel(&wider, 2, 0), 0x305011u);
  EXPECT_EQ(qnvImgGetPixel(&wider, 3, 0), 0x305011u);

  // Other reductions take the nearest pixel word, across layouts.
  const Frame nv21(Layout::kNv21, 4, 4), yuv(Layout::kYuv, 2, 2);
  const Offscreen source = nv21.interior(), target = yuv.interior();
  qnvImgSetPixel(&source, 2, 2, 0x405060);
  qnvImgResize(&source, &target, 0);
  EXPECT_EQ(qnvImgGetPixel(&target, 1, 1), 0x405060u);
  // Mode 3 averages BGR alone: packed YUV into packed YUV samples too.
  const Frame packed(Layout::kYuv, 4, 2), packed_half(Layout::kYuv, 2, 1);
  const Offscreen wide_yuv = packed.interior(), narrow_yuv = packed_half.interior();
  qfmImgSetPixel(&wide_yuv, 2, 0, 0x406080);
  qfmImgResize(&wide_yuv, &narrow_yuv, 3);
  EXPECT_EQ(qfmImgGetPixel(&narrow_yuv, 0, 0), 0u);
  EXPECT_EQ(qfmImgGetPixel(&narrow_yuv, 1, 0), 0x406080u);
}

TEST(Resize, IntegralImages) {
  const GuardedPlane plane(3, 2, {1, 2, 3, 4, 5, 6});
  std::vector<uint32_t> sums(4 * 3, 77), squares(4 * 3, 77);
  PL31Integral_UINT32(plane.view.data, 3, kBlockU8, sums.data(), squares.data(), 4, 3, 2);
  EXPECT_EQ(sums, (std::vector<uint32_t>{0, 0, 0, 0, 0, 1, 3, 6, 0, 5, 12, 21}));
  EXPECT_EQ(squares, (std::vector<uint32_t>{0, 0, 0, 0, 0, 1, 5, 14, 0, 17, 46, 91}));
  const GuardedPlane negative(2, 1, {0xFF, 0xFE});  // -1 and -2.
  std::vector<uint16_t> signed_sums(3 * 2, 77);
  qfmIntegral(negative.view.data, 2, kBlockI8, signed_sums.data(), nullptr, 3, 2, 1);
  EXPECT_EQ(signed_sums, (std::vector<uint16_t>{0, 0, 0, 0, 0xFFFF, 0xFFFD}));
  std::vector<uint16_t> untouched(3 * 2, 77);
  PL31Integral(negative.view.data, 2, 0x13, untouched.data(), nullptr, 3, 2, 1);
  EXPECT_EQ(untouched, std::vector<uint16_t>(6, 77));

  // 300 samples of 255 wrap the 16-bit sums; a window of 257 still sums exactly.
  const GuardedPlane row(300, 1);
  std::fill_n(row.view.data, 300, 255);
  std::vector<uint16_t> wrapped(2 * 301);
  PL31Integral(row.view.data, 300, kBlockU8, wrapped.data(), nullptr, 301, 300, 1);
  EXPECT_NE(wrapped[301 + 300], 300 * 255);
  EXPECT_EQ(static_cast<uint16_t>(wrapped[301 + 280] - wrapped[301 + 23]), 257 * 255);
}

// The box mean as the words define it: the window from x - d/2, and either clipped, with the
// interior of a power-of-two size truncated and all else rounded, or zero-padded and truncated.
uint8_t reference_mean(ConstByteView plane, int x, int y, int d, BoxBorder border) {
  uint32_t sum = 0, count = 0;
  for (int wy = y - d / 2; wy < y - d / 2 + d; ++wy) {
    for (int wx = x - d / 2; wx < x - d / 2 + d; ++wx) {
      if (wx < 0 || wy < 0 || wx >= plane.width || wy >= plane.height) continue;
      sum += plane.at(wx, wy), ++count;
    }
  }
  const uint32_t area = d * d;
  const bool power = (d & (d - 1)) == 0;
  if (border == BoxBorder::kZeroPadded) {
    return static_cast<uint8_t>(power ? sum / area : (uint64_t{sum} * ((1u << 23) / area)) >> 23);
  }
  const auto interior = [&](int at, int size) { return at >= d / 2 && at < size - d + d / 2; };
  if (power && interior(x, plane.width) && interior(y, plane.height)) return sum / area;
  return static_cast<uint8_t>((sum + count / 2) / count);
}

TEST(Resize, BoxSmoothingMatchesItsDefinition) {
  using Smoother = decltype(&PL31SmoothBlock);
  const struct {
    Smoother smooth;
    BoxBorder border;
  } families[] = {{PL31SmoothBlock, BoxBorder::kClipped}, {qfmSmoothBlock, BoxBorder::kZeroPadded}};
  for (const auto& [smooth, border] : families) {
    for (const auto& [width, height, d] :
         {std::tuple{8, 8, 4}, {13, 7, 3}, {9, 11, 6}, {21, 9, 8}}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << " d " << d);
      const GuardedPlane source(width, height, 3), destination(width, height, 1);
      fill_with_noise(source.buffer.span(), width + d);
      ASSERT_EQ(smooth(nullptr, source.view.data, source.view.pitch, kBlockU8,
                       destination.view.data, destination.view.pitch, kBlockU8, width, height, d),
                kOk);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(destination.view.at(x, y), reference_mean(source.view, x, y, d, border))
              << x << "," << y;
        }
      }
      // In place gives the same.
      ASSERT_EQ(smooth(nullptr, source.view.data, source.view.pitch, kBlockU8, source.view.data,
                       source.view.pitch, kBlockU8, width, height, d),
                kOk);
      EXPECT_EQ(source.rows(), destination.rows());
    }
  }
}

TEST(Resize, BoxSmoothingByHand) {
  const GuardedPlane uniform(5, 5), out(5, 5);
  std::fill_n(uniform.view.data, 25, 200);
  ASSERT_EQ(
      qfmSmoothBlock(nullptr, uniform.view.data, 5, kBlockU8, out.view.data, 5, kBlockU8, 5, 5, 3),
      kOk);
  EXPECT_EQ(out.view.at(2, 2), 199);  // 1800 * 932067 >> 23.
  EXPECT_EQ(out.view.at(0, 0), 88);   // 800 of a padded window.
  EXPECT_EQ(out.view.at(4, 4), 88);
  // Windows that do not fit, the zero window and other destinations write nothing.
  const GuardedPlane untouched(8, 8);
  for (int d : {0, 8, 9}) {
    EXPECT_EQ(PL31SmoothBlock(nullptr, uniform.view.data, 5, kBlockU8, untouched.view.data, 8,
                              kBlockU8, 8, 8, d),
              kOk);
  }
  for (int d : {0, 9}) {
    EXPECT_EQ(qfmSmoothBlock(nullptr, untouched.view.data, 8, kBlockU8, untouched.view.data, 8,
                             kBlockU8, 8, 8, d),
              kOk);
  }
  EXPECT_EQ(qfmSmoothBlock(nullptr, uniform.view.data, 5, kBlockU8, untouched.view.data, 8,
                           kBlockI8, 5, 5, 3),
            kOk);
  EXPECT_EQ(untouched.rows(), std::vector<uint8_t>(64));
  uint8_t tiny[64];
  EXPECT_EQ(PL31SmoothBlock(MMemMgrCreate(tiny, sizeof tiny), uniform.view.data, 5, kBlockU8,
                            out.view.data, 5, kBlockU8, 5, 5, 3),
            kErrOutOfMemory);
  // A signed source's border windows divide signed: four samples of -100 give -99 (0x9D).
  const GuardedPlane negative(5, 5), signed_mean(5, 5);
  std::fill_n(negative.view.data, 25, 0x9C);
  ASSERT_EQ(PL31SmoothBlock(nullptr, negative.view.data, 5, kBlockI8, signed_mean.view.data, 5,
                            kBlockU8, 5, 5, 3),
            kOk);
  EXPECT_EQ(signed_mean.view.at(0, 0), 0x9D);
  // Sums above 16 bits: a 17 x 17 window of 255.
  const GuardedPlane bright(20, 20), mean(20, 20);
  std::fill_n(bright.view.data, 400, 255);
  ASSERT_EQ(qfmSmoothBlock(nullptr, bright.view.data, 20, kBlockU8, mean.view.data, 20, kBlockU8,
                           20, 20, 17),
            kOk);
  EXPECT_EQ(mean.view.at(10, 10), 254);
}

TEST(Resize, SmoothingByMask) {
  const Frame gray(Layout::kGray, 3, 1);
  gray.view().plane[0][1] = 90;
  uint8_t weights[4] = {255, 255, 255, 0};
  const AreaMask everywhere{weights, 4, {0, 0, 3, 1}};
  const Offscreen image = gray.interior();
  ASSERT_EQ(qfmImgSmoothByMask(nullptr, &image, &everywhere, 1, 413), kOk);  // w = 256.
  // Raster order in place: (0 + 90) / 2, (45 + 90 + 0) / 3, (45 + 0) / 2, rounded.
  EXPECT_EQ(std::vector<uint8_t>(gray.bytes().begin(), gray.bytes().end()),
            (std::vector<uint8_t>{45, 45, 23}));

  // Extrapolating strengths clamp each byte instead of carrying into the next.
  const Frame bgr(Layout::kBgr, 2, 1);
  const Offscreen colour = bgr.interior();
  qfmImgSetPixel(&colour, 0, 0, 0x000000);
  qfmImgSetPixel(&colour, 1, 0, 0x10FF10);
  const AreaMask both{weights, 4, {0, 0, 2, 1}};
  ASSERT_EQ(qfmImgSmoothByMask(nullptr, &colour, &both, 1, 900), kOk);
  // Means 8, 128, 8 with w = 558: the middle byte, 279, would carry into the first.
  EXPECT_EQ(qfmImgGetPixel(&colour, 0, 0), 0x11FF11u);

  const Frame yuyv(Layout::kYuyv, 2, 1);
  const Offscreen packed = yuyv.interior();
  const AreaMask outside{weights, 4, {0, 0, 3, 1}};
  EXPECT_EQ(qfmImgSmoothByMask(nullptr, &packed, &outside, 1, 413), kErrMaskOutsideImage);
  EXPECT_EQ(qfmImgSmoothByMask_YUYV_Arm(nullptr, &packed, &outside, 1, 413), kErrMaskOutsideImage);
  EXPECT_EQ(qfmImgSmoothByMask_YUYV_Arm(nullptr, &image, &everywhere, 1, 413),
            kErrUnsupportedFormat);
  EXPECT_EQ(qfmImgSmoothByMask_YUYV_Arm(nullptr, &image, &everywhere, 0, 413), kOk);
  yuyv.view().plane[0][0] = 100;  // Y0 U Y1 V = 100, 0, 0, 0.
  ASSERT_EQ(qfmImgSmoothByMask(nullptr, &packed, &both, 1, 413), kOk);
  EXPECT_EQ(yuyv.view().plane[0][0], 50);
  EXPECT_EQ(yuyv.view().plane[0][2], 25);  // (50 + 0) / 2, rounded.
}

}  // namespace
}  // namespace quarnel
