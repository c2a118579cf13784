/*
 * Checks the scaled copy that turns an image region upright, for gray, BGR, 565, packed and
 * semi-planar sources. Small images with computed contents pin single bytes: position, blending,
 * chroma order and the sharing of chroma rows. A second copy, written out format by format, then
 * serves as the reference, and a sweep over formats, turns and two steps requires both to fill
 * equal buffers. The reference takes its pixel walk and bilinear helpers from the upright
 * namespace, so the sweep cannot reveal an error in those; the pinned bytes have to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "features/upright_copy.h"
#include "features/upright_sampling.h"

namespace quarnel {
namespace {

// Steps are 16.16 fixed point: kOne moves one source pixel per copy pixel, and kOne / 2 = 32768
// moves half of one.
constexpr int32_t kOne = 1 << 16;

TEST(UprightCopy, GrayAtUnitStepCopiesAndTurns) {
  std::vector<uint8_t> pixels(8 * 6);
  // The largest value, 47 * 5 = 235, still fits a byte, so no two pixels are equal and a wrong row
  // or column cannot pass by chance.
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

TEST(UprightCopy, HalfStepBlendsNeighboursAndHoldsTheLastSample) {
  std::vector<uint8_t> pixels(8 * 6);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 5);
  const FeatureImage image = {8, 6, kFormatGray, 8, pixels.data()};
  const Rect region = {2, 1, 5, 2};
  const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * 8 + size_t(x)]; };
  std::vector<uint8_t> copy(8 * 4);
  // Size and step change together: the 4 x 2 region becomes 8 x 4 at half the step, and copy
  // column 7 samples 2 + 3.5 = 5.5, beyond the region's last column 5.
  MakeUprightScaledCopy(image, region, kOrientUpright, 8, 4, kOne / 2, copy.data(), 8);
  EXPECT_EQ(copy[0], at(2, 1));
  // Half way across (2.5, truncated) and half way down (20).
  EXPECT_EQ(copy[8 + 1], at(2, 1) + 22);
  // Past the region's last column and row, the far tap is the last sample itself.
  EXPECT_EQ(copy[3 * 8 + 7], at(5, 2));
}

TEST(UprightCopy, PackedPairsTurnAndExchangeChroma) {
  // Y U Y V pairs: luma 10 x column + row, U 100 + row, V 200 + row.
  std::vector<uint8_t> pixels(8 * 2 * 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      // The position can be read back from the luma: 31 is column 3, row 1. Even columns carry the
      // pair's U, odd columns its V.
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
  // The same bytes under the other chroma order: byte 3 of a pair now counts as U, and the copy
  // must still come out as Y U Y V.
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
  // Only row 3, whose luma starts at 3 * 4 = 12; its chroma is row 1 of the second plane, which
  // starts at 50.
  const Rect odd_row = {0, 3, 3, 3};
  std::vector<uint8_t> copy(8);
  MakeUprightScaledCopy(image, odd_row, kOrientUpright, 2, 1, kOne, copy.data(), 8);
  EXPECT_EQ(copy[0], 12);
  EXPECT_EQ(copy[1], 50);  // U of chroma row 3 >> 1.
  EXPECT_EQ(copy[3], 51);  // V.
}

// The copy as it was written per format before its layouts came from one description, on the
// copy's own sampling.
using upright::bilinear;
using upright::bilinear_565;
using upright::for_each_copy_pixel;
using upright::Taps;
using upright::Walk;

void plain_copy(const FeatureImage& image, const Rect& region, int32_t orientation, int32_t sw,
                int32_t sh, int32_t step, uint8_t* copy, int32_t pitch) {
  const uint32_t format = image.format;
  // These three layouts ignore the orientation, so a quarter turn still reads their region
  // upright.
  const bool turned_layout =
      format != kFormatRgb565 && format != kFormatBgr && format != kFormatGray;
  const Walk walk{region, turned_layout ? orientation : kOrientUpright, step};
  const uint8_t* data = image.data;
  const ptrdiff_t row_bytes = image.pitch;
  const auto byte_at = [&](int32_t x, int32_t y, int32_t offset, int32_t bytes) {
    return int32_t{data[y * row_bytes + ptrdiff_t{x} * bytes + offset]};
  };
  for_each_copy_pixel(
      walk, region, sw, sh, copy, pitch,
      [&](uint8_t* out, int32_t bx, const Taps& x, const Taps& y) {
        switch (format) {
          case kFormatGray:
            out[bx] = bilinear(x, y, [&](int32_t px, int32_t py) { return byte_at(px, py, 0, 1); });
            break;
          case kFormatBgr:
            for (int32_t c = 0; c < 3; ++c)
              out[3 * bx + c] =
                  bilinear(x, y, [&](int32_t px, int32_t py) { return byte_at(px, py, c, 3); });
            break;
          case kFormatRgb565: {
            // The low byte comes first. The blend gets the whole word because green crosses the
            // byte border, and blending the two bytes apart would corrupt it.
            const int32_t word = bilinear_565(x, y, [&](int32_t px, int32_t py) {
              return byte_at(px, py, 0, 2) | byte_at(px, py, 1, 2) << 8;
            });
            out[2 * bx] = static_cast<uint8_t>(word);
            out[2 * bx + 1] = static_cast<uint8_t>(word >> 8);
            break;
          }
          case kFormatYuyv:
          case kFormatYvyu:
          case kFormatUyvy:
          case kFormatUyvyAlt: {
            // Luma in bytes 0 and 2 (Y first) or 1 and 3; the pair's chroma from the pair of the
            // pixel, exchanged for Y V Y U.
            const bool luma_first = format == kFormatYuyv || format == kFormatYvyu;
            const int32_t luma = luma_first ? 0 : 1;
            const auto y_at = [&](int32_t px, int32_t py) {
              return byte_at(px & ~1, py, (px & 1) * 2 + luma, 2);
            };
            // The parity of the copy's column, not of the source's, chooses between U and V, so a
            // turned copy still alternates them from its first column.
            const int32_t chroma_byte = (bx & 1) ? (luma_first ? 3 : 2) : (luma_first ? 1 : 0);
            int32_t source_chroma = chroma_byte;
            if (format == kFormatYvyu) source_chroma = chroma_byte == 1 ? 3 : 1;
            out[2 * bx + luma] = bilinear(x, y, y_at);
            // Both columns of a pair read one chroma byte: taps at columns 4 and 5 give the same
            // value, while 5 and 6 blend two pairs.
            out[2 * bx + 1 - luma] = bilinear(x, y, [&](int32_t px, int32_t py) {
              return byte_at(px & ~1, py, source_chroma, 2);
            });
            break;
          }
          case kFormatNv12:
          case kFormatNv21: {
            out[2 * bx] =
                bilinear(x, y, [&](int32_t px, int32_t py) { return byte_at(px, py, 0, 1); });
            // U in byte 1, V in byte 3, from the chroma plane's pair covering the position.
            const bool u_wanted = (bx & 1) == 0;
            // For kFormatNv21 the order flips: wanting V compares false with false and gives
            // offset 0, wanting U gives 1.
            const int32_t offset = (format == kFormatNv12) == u_wanted ? 0 : 1;
            const uint8_t* chroma = data + row_bytes * image.height;
            const auto c_at = [&](int32_t px, int32_t py) {
              return int32_t{chroma[(py >> 1) * row_bytes + (px & ~1) + offset]};
            };
            // Two taps instead of four: near on both axes, then far on both, weighted by the
            // vertical fraction alone.
            const int32_t c0 = c_at(x.near, y.near), c1 = c_at(x.far, y.far);
            // With c0 = 100, c1 = 50 and a fraction of 32768 this gives 75. The shift rounds down,
            // so half of a difference of -5 counts as -3.
            out[2 * bx + 1] = static_cast<uint8_t>((c0 + ((y.fraction * (c1 - c0)) >> 16)) & 0xFF);
            break;
          }
          // Writes nothing, so the buffer keeps its fill; the sweep relies on this for the last
          // three formats in its list.
          default:
            return;
        }
      });
}

TEST(UprightCopy, EveryFormatTurnAndStepMatchesThePlainCopy) {
  static constexpr uint32_t kFormats[] = {kFormatGray, kFormatBgr,  kFormatRgb565,  kFormatYuyv,
                                          kFormatYvyu, kFormatUyvy, kFormatUyvyAlt, kFormatNv12,
                                          kFormatNv21, kFormatRgb,  kFormatYuv,     kFormatI420};
  const int32_t width = 23, height = 17;
  for (const uint32_t format : kFormats) {
    const int32_t bytes = format == kFormatBgr || format == kFormatRgb ? 3
                          : (format >> 8) <= 5                         ? 2
                                                                       : 1;
    const int32_t pitch = width * bytes + 3;
    // Twice the luma rows, which leaves room for the half-height chroma plane behind them.
    std::vector<uint8_t> pixels(size_t(pitch) * size_t(height) * 2);
    uint32_t state = format;
    for (uint8_t& byte : pixels) byte = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    const FeatureImage image = {width, height, format, pitch, pixels.data()};
    const Rect region = {2, 1, 21, 16};
    for (const int32_t orientation : {kOrientUpright, kOrient90, kOrient180, kOrient270})
      for (const int32_t step : {kOne, kOne * 5 / 4 + 77}) {
        SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << " orientation "
                                        << orientation << " step " << step);
        const bool turned = orientation == kOrient90 || orientation == kOrient270;
        // The sizes round down: at the second step, 81997, 20 pixels become 15 and 16 become 12. A
        // quarter turn exchanges the two.
        const int32_t sw = (turned ? 16 : 20) * kOne / step, sh = (turned ? 20 : 16) * kOne / step;
        const int32_t copy_pitch = 3 * sw + 5;
        // Both buffers start as 7s and are compared whole, so writes into the row padding can show
        // up as well.
        std::vector<uint8_t> copy(size_t(copy_pitch) * size_t(sh), 7), plain = copy;
        MakeUprightScaledCopy(image, region, orientation, sw, sh, step, copy.data(), copy_pitch);
        plain_copy(image, region, orientation, sw, sh, step, plain.data(), copy_pitch);
        EXPECT_EQ(copy, plain);
      }
  }
  // Bytes per copy pixel: the semi-planar sources become pairs; the others have no copy.
  EXPECT_EQ(upright_copy_bytes(kFormatNv21), 2);
  EXPECT_EQ(upright_copy_bytes(kFormatBgr), 3);
  EXPECT_EQ(upright_copy_bytes(kFormatGray), 1);
  EXPECT_EQ(upright_copy_bytes(kFormatYuv), 0);
  EXPECT_EQ(upright_copy_bytes(kFormatRgb), 0);
}

}  // namespace
}  // namespace quarnel
