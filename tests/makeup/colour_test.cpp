/*
 * Checks the kernels that blend a colour into a frame through an area mask, across packed, planar
 * and semi-planar YUV layouts. Each test paints a small frame in place through a record of its
 * interior, then compares it with an untouched copy or with a result recomputed in the same
 * integer arithmetic. Pixels are read back as packed YUV whatever the layout, so one set of checks
 * serves them all. The tests cover multiply, add, shade, dodge and the lip modes, and also the
 * rules on even columns, shared chroma and kernels given a foreign layout.
 */
#include <gtest/gtest.h>

#include "base/colour/colour.h"
#include "makeup/colour_kernels.h"
#include "makeup_fixture.h"

namespace quarnel {
namespace {

// A flat frame of one studio-swing colour.
Frame flat(Layout layout, int width, int height, uint32_t argb) {
  return Frame(Photo(width, height, argb), layout);
}

// Luma comes back in bits 16 and up, U in the middle byte and V in the lowest, which is why the
// tests shift by 16 for brightness and mask with 0xFF for redness.
uint32_t pixel(const Frame& frame, int x, int y) {
  const Offscreen image = frame.interior();
  return qfmImgGetPixel(&image, x, y);
}

constexpr uint32_t kSkin = 0xFFC89678;
constexpr uint32_t kPink = 0x8080F0;  // 0x00BBGGRR.

TEST(ColourByMask, MultiplyFollowsItsWeightAndSkipsPairsOfLowMask) {
  for (const Layout layout : {Layout::kYuyv, Layout::kY1vy0u, Layout::kNv21, Layout::kNv12,
                              Layout::kI420, Layout::kI422, Layout::kNv16, Layout::kI444}) {
    SCOPED_TRACE(static_cast<int>(layout));
    const Frame original = flat(layout, 8, 4, kSkin);
    OwnedMask mask({0, 0, 8, 4}, 255);
    mask.at(2, 0) = 1;  // A pair of 1 and 0 is left alone.
    mask.at(3, 0) = 0;
    // The copies are made before painting because the records below point into them; original
    // stays as the reference.
    Frame unweighted = original, full = original;
    const Offscreen a = unweighted.interior(), b = full.interior();
    qfmImgColorByMask(&a, &mask.mask, kPink, 0, kBlendMultiply);
    // A weight of 0 must leave every byte alone, even under a mask of 255.
    EXPECT_EQ(unweighted, original);
    qfmImgColorByMask(&b, &mask.mask, kPink, 256, kBlendMultiply);
    const uint32_t before = pixel(original, 0, 1), after = pixel(full, 0, 1);
    EXPECT_LT(after >> 16, before >> 16);    // Darker,
    EXPECT_GT(after & 0xFF, before & 0xFF);  // redder,
    if (layout != Layout::kI444) {           // The per-pixel path skips no pair.
      EXPECT_EQ(pixel(full, 2, 0) >> 16, before >> 16);
    }
    const int y = static_cast<int>(before >> 16);
    // The pixel is turned to RGB and multiplied by the colour in one sum: the luma factors are
    // scaled by 32768 and the colour by 256, hence the shift by 23. The mask then mixes 255 parts
    // of the product with 1 part of the old luma. For a neutral pixel of luma 160 the sum is 160 *
    // 5291312, which shifts down to 100, and (25500 + 160) >> 8 is 100.
    const int expected =
        (255 * ((y * (9797 * 0xF0 + 19234 * 0x80 + 3735 * 0x80) +
                 (static_cast<int>(before & 0xFF) - 128) * (11169 * 0xF0 - 11175 * 0x80) +
                 (static_cast<int>((before >> 8) & 0xFF) - 128) * (7590 * 0x80 - 7578 * 0x80)) >>
                23) +
         y) >>
        8;
    // The per-pixel path is held only to being darker and redder, not to this exact value.
    if (layout != Layout::kI444) {
      EXPECT_EQ(static_cast<int>(after >> 16), expected);
    }
  }
}

TEST(ColourByMask, TheRegionStartsOnEvenColumnsWithTheImagesOwnMaskPositions) {
  const Frame original = flat(Layout::kYuyv, 12, 2, kSkin);
  Frame frame = original;
  // Mask positions are given in image coordinates, so column 3 is the first one stored. The odd
  // left edge is rounded up to 4, and column 3 stays unpainted despite its 255.
  OwnedMask mask({3, 0, 12, 2}, 0);
  mask.at(3, 0) = 255;  // Outside the even region.
  mask.at(4, 0) = 255;
  const Offscreen image = frame.interior();
  qfmImgColorByMask(&image, &mask.mask, kPink, 256, kBlendMultiply);
  EXPECT_EQ(pixel(frame, 3, 0), pixel(original, 3, 0));
  EXPECT_NE(pixel(frame, 4, 0) >> 16, pixel(original, 4, 0) >> 16);
  // Only luma is compared, because pixels 4 and 5 share their chroma. A kernel that started at
  // column 4 but read the mask from its first stored entry would paint pixel 5 with the value
  // meant for 4 and fail here.
  EXPECT_EQ(pixel(frame, 5, 0) >> 16, pixel(original, 5, 0) >> 16);
}

TEST(ColourByMask, AddBrightensPackedPairsAndLeavesNv21) {
  const Frame yuyv = flat(Layout::kYuyv, 8, 2, kSkin), nv21 = flat(Layout::kNv21, 8, 2, kSkin);
  Frame a = yuyv, b = nv21;
  OwnedMask mask({0, 0, 8, 2}, 200);
  const Offscreen ia = a.interior(), ib = b.interior();
  qfmImgColorByMask(&ia, &mask.mask, 0xFFFFFF, 179, kBlendAdd);
  qfmImgColorByMask(&ib, &mask.mask, 0xFFFFFF, 179, kBlendAdd);
  EXPECT_GT(pixel(a, 1, 1) >> 16, pixel(yuyv, 1, 1) >> 16);
  // Add has no effect on NV21, so the whole frame must come back equal.
  EXPECT_EQ(b, nv21);
}

TEST(ColourByMask, FourTwoZeroChromaComesFromTheSecondRow) {
  const Frame original = flat(Layout::kNv21, 4, 2, kSkin);
  Frame frame = original;
  OwnedMask mask({0, 0, 4, 2}, 0);
  // Only the upper row is masked. Both rows share one line of chroma samples, and these follow the
  // mask of the lower row, which is 0. So the upper row changes in luma alone, and the lower row,
  // shared chroma included, does not change.
  for (int x = 0; x < 4; ++x) mask.at(x, 0) = 255;
  const Offscreen image = frame.interior();
  qfmImgColorByMask(&image, &mask.mask, kPink, 256, kBlendMultiply);
  EXPECT_NE(pixel(frame, 0, 0) >> 16, pixel(original, 0, 0) >> 16);
  EXPECT_EQ(pixel(frame, 0, 0) & 0xFFFF, pixel(original, 0, 0) & 0xFFFF);
  EXPECT_EQ(pixel(frame, 0, 1), pixel(original, 0, 1));
}

TEST(ColourByMask, LipModesBlendTowardsTheColour) {
  for (const Layout layout : {Layout::kYuyv, Layout::kNv21, Layout::kI444}) {
    Frame frame = flat(layout, 8, 4, kSkin);
    OwnedMask mask({0, 0, 8, 4}, 255);
    const Offscreen image = frame.interior();
    // Plain blend (mode 0), white, full weight: the luma reaches 255 - 1 at most by rounding.
    qfmImgColorByMask(&image, &mask.mask, 0xFFFFFF, 256, 0);
    EXPECT_GE(pixel(frame, 3, 3) >> 16, 254u);
    EXPECT_NEAR(static_cast<int>((pixel(frame, 3, 3) >> 8) & 0xFF), 128, 1);
  }
  // The adaptive weight of a mean of 100 against a colour of luma 150 at 128 is 64.
  Frame frame = flat(Layout::kYuyv, 8, 2, 0xFF646464);
  OwnedMask mask({0, 0, 8, 2}, 255);
  const Offscreen image = frame.interior();
  const uint32_t before = pixel(frame, 0, 0);
  const uint32_t colour = 0x969696;  // Luma 150.
  qfmImgColorByMask(&image, &mask.mask, colour, 128, kLipModeAdaptive | kLipModeShift);
  const int shift = static_cast<int>(pixel(frame, 0, 0) >> 16) - static_cast<int>(before >> 16);
  // The frame is flat, so any pixel's luma is the mean. It is read back instead of taken as 100,
  // since the conversion to YUV can shift it.
  const int mean = static_cast<int>(before >> 16);
  // For a mean of 100 this is 164 * 8192 / (82 * 256) = 64. The mask cuts that to 64 * 255 / 256 =
  // 63, and the expected shift is 50 * 63 / 256 = 12.
  const int weight = ((mean + 64) * 128 * 64) / ((150 - mean + 32) * 256);
  const int expected = (150 - mean) * (weight * 255 / 256) / 256;
  EXPECT_NEAR(shift, expected, 1);
}

TEST(ColourByMask, AColourTemplateThatIsAllWhiteChangesNothing) {
  const Frame original = flat(Layout::kNv21, 8, 4, kSkin);
  Frame frame = original;
  std::vector<uint8_t> white(24 * 4, 255);
  // The pitch is 24 bytes, 8 pixels of three bytes each.
  const Offscreen templ = {kInteriorBgr, 8, 4, {white.data()}, {24}};
  const Offscreen image = frame.interior();
  qfmImgColorByMaskEx(&image, &templ, 0, 0, 256, 0, kBlendMultiply);
  EXPECT_EQ(frame, original);
  // The record points at this buffer, so changing one byte of the first pixel is enough for the
  // next call to see it. The frame still equals the original at this point, so any difference
  // comes from that byte.
  white[0] = 128;
  qfmImgColorByMaskEx(&image, &templ, 0, 0, 256, 0, kBlendMultiply);
  EXPECT_NE(frame, original);
}

TEST(ColourByMask, EachLipMemberServesItsOwnLayoutOnly) {
  using Member = void (*)(const Offscreen*, const AreaMask*, uint32_t, int32_t, int32_t);
  const struct {
    Layout layout;
    Member member;
  } members[] = {{Layout::kYuyv, qfmImgColorByMask_YUYV_Arm},
                 {Layout::kY1vy0u, qfmImgColorByMask_Y1VY0U_Arm},
                 {Layout::kI422, qfmImgColorByMask_YUV422_Arm},
                 {Layout::kNv16, qfmImgColorByMask_YUV422LP_Arm},
                 {Layout::kI420, qfmImgColorByMask_YUV420_Arm},
                 {Layout::kNv12, qfmImgColorByMask_YUV420LP_Arm},
                 {Layout::kNv21, qfmImgColorByMask_YUV420_VUVU_Arm}};
  OwnedMask mask({0, 0, 8, 4}, 255);
  // The members take the colour already converted to YUV, unlike qfmImgColorByMask, which is given
  // it as BGR.
  const uint32_t white = qfmBGR2YUV(0xFFFFFF);
  for (const auto& own : members) {
    SCOPED_TRACE(static_cast<int>(own.layout));
    // Every member meets every layout in the table: its own must be painted, and the other six
    // must come back unchanged, with no error to report the mismatch.
    for (const auto& other : members) {
      const Frame original = flat(other.layout, 8, 4, kSkin);
      Frame frame = original;
      const Offscreen image = frame.interior();
      // A weight of 0 changes nothing even in the member's own layout, so the same frame can be
      // used for the call at full weight.
      own.member(&image, &mask.mask, white, 0, 0);
      EXPECT_EQ(frame, original);
      own.member(&image, &mask.mask, white, 256, 0);
      if (other.layout != own.layout) {
        EXPECT_EQ(frame, original);
        continue;
      }
      // The plain blend at full weight takes every pixel to the colour, chroma included.
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
          EXPECT_GE(pixel(frame, x, y) >> 16, 254u) << x << "," << y;
          EXPECT_NEAR(static_cast<int>(pixel(frame, x, y) & 0xFF), 128, 1) << x << "," << y;
        }
      }
    }
  }
}

TEST(ColourByMask, LipMeanCountsFromAnOddLeftColumnWhereTheBlendStartsEven) {
  for (const Layout layout : {Layout::kYuyv, Layout::kY1vy0u, Layout::kI422, Layout::kNv16,
                              Layout::kI420, Layout::kNv12, Layout::kNv21}) {
    SCOPED_TRACE(static_cast<int>(layout));
    Photo photo(8, 2);
    for (int y = 0; y < 2; ++y) {
      // Column 3 is made much darker than its neighbours so that leaving it out of the mean would
      // show. In grey levels, columns 3 to 7 are 20, 130, 150, 170 and 190 with a mean of 132;
      // without column 3 it would be 160.
      for (int x = 0; x < 8; ++x)
        photo.at(x, y) =
            x == 3 ? argb_of(20, 20, 20) : argb_of(50 + 20 * x, 50 + 20 * x, 50 + 20 * x);
    }
    const Frame original(photo, layout);
    Frame frame = original;
    OwnedMask mask({3, 0, 8, 2}, 255);
    const uint32_t colour = qfmBGR2YUV(0xC8C8C8);
    const Offscreen image = frame.interior();
    qfmImgColorByMask(&image, &mask.mask, 0xC8C8C8, 256, kLipModeShift);
    int64_t mask_sum = 0, weighted = 0;
    for (int y = 0; y < 2; ++y) {
      for (int x = 3; x < 8; ++x) {
        mask_sum += 255;
        weighted += 255 * int64_t{pixel(original, x, y) >> 16};
      }
    }
    // Adding half the divisor rounds the mean to the nearest value.
    const int64_t mean = (weighted + mask_sum / 2) / mask_sum;
    for (int y = 0; y < 2; ++y) {
      // Column 3 counts towards the mean but is not painted, since the blend starts at column 4.
      EXPECT_EQ(pixel(frame, 3, y) >> 16, pixel(original, 3, y) >> 16);
      for (int x = 4; x < 8; ++x) {
        // The shift mode moves each luma by the gap between colour and mean, scaled by 255 / 256.
        // With luma 120, mean 130 and colour 200, d is 30720 + 17850 = 48570, which rounds to 190.
        // There is no clamp here, so the greys must be chosen to stay within 255 after the shift.
        const int64_t d = 256 * int64_t{pixel(original, x, y) >> 16} +
                          (static_cast<int64_t>(colour >> 16) - mean) * 255;
        EXPECT_EQ(static_cast<int64_t>(pixel(frame, x, y) >> 16), (d + 128) / 256) << x << "," << y;
      }
    }
  }
}

TEST(ColourByMask, NamedShadeAndDodgeAreTheBlendsOfTheirLayouts) {
  using Kernel = void (*)(const Offscreen*, const AreaMask*, uint32_t, int32_t);
  const struct {
    Layout layout;
    int32_t mode;
    Kernel kernel;
  } kernels[] = {{Layout::kYuyv, kBlendDodge, ImgDodgeByMask_YUYV},
                 {Layout::kNv16, kBlendShade, ImgShadeByMask_YUV422LP},
                 {Layout::kI420, kBlendShade, ImgShadeByMask_YUV420},
                 {Layout::kNv12, kBlendShade, ImgShadeByMask_YUV420LP},
                 {Layout::kNv21, kBlendShade, ImgShadeByMask_YUV420_VUVU},
                 {Layout::kI444, kBlendShade, ImgShadeByMask}};
  constexpr uint32_t kBrown = 0x203060;
  for (const auto& k : kernels) {
    SCOPED_TRACE(static_cast<int>(k.layout));
    const Frame original = flat(k.layout, 8, 4, kSkin);
    OwnedMask mask({0, 0, 8, 4}, 200);
    Frame named = original, picked = original;
    const Offscreen a = named.interior(), b = picked.interior();
    k.kernel(&a, &mask.mask, kBrown, 200);
    qfmImgColorByMask(&b, &mask.mask, kBrown, 200, k.mode);
    // Without this check two kernels that both did nothing would pass as equal.
    EXPECT_NE(named, original);
    EXPECT_EQ(named, picked);
    if (k.mode == kBlendShade) {
      EXPECT_LT(pixel(named, 3, 3) >> 16, pixel(original, 3, 3) >> 16);
    }
    // ImgShadeByMask is left out of the foreign-layout check, so anything added below this line
    // will not run for it. The layout used there is in no row of the table, which makes it foreign
    // to each of the others.
    if (k.kernel == ImgShadeByMask) continue;
    Frame wrong = flat(Layout::kY1vy0u, 8, 4, kSkin);
    const Frame kept = wrong;
    const Offscreen c = wrong.interior();
    k.kernel(&c, &mask.mask, kBrown, 200);
    EXPECT_EQ(wrong, kept);
  }
}

}  // namespace
}  // namespace quarnel
