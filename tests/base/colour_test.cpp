/*
 * Checks the colour converters from single words up to whole images. Hand-computed words fix the
 * formulas, then a pixel-by-pixel reference model checks the image dispatcher for each YUV layout.
 * The dispatcher's output in turn serves as the expected result for the separately named
 * converters, so a fault in the formulas should show in the earlier tests first. Widths and
 * heights that do not divide evenly show which trailing pixels are left unwritten. The last tests
 * cover hue, HSL and HSV.
 */
#include "base/colour/colour.h"

#include <gtest/gtest.h>

#include <random>

#include "base/image/image.h"
#include "common/frame.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

// Packs the first argument into bits 16 to 23 and the last into the low byte. Nothing is masked,
// so each value must be 0 to 255; a blue of 256 would spill into green.
constexpr uint32_t rgb(int red, int green, int blue) {
  return static_cast<uint32_t>(red) << 16 | green << 8 | blue;
}
// The same packing with Y on top, U in the middle and V in the low byte.
constexpr uint32_t yuv(int y, int u, int v) { return rgb(y, u, v); }

// The third column is what the inverse returns, which need not be the original. Red has V = 128 +
// 128 = 256, clamped to 255, and the lost step brings red back as 254.
TEST(Colour, WordsOfTheHandCheckedColours) {
  const struct {
    uint32_t rgb, yuv, back;
  } cases[] = {
      {rgb(0, 0, 0), yuv(0, 128, 128), rgb(0, 0, 0)},
      {rgb(255, 255, 255), yuv(255, 128, 128), rgb(255, 255, 255)},
      {rgb(128, 128, 128), yuv(128, 128, 128), rgb(128, 128, 128)},
      {rgb(255, 0, 0), yuv(76, 85, 255), rgb(254, 0, 0)},  // V clamped from above 255.
      {rgb(0, 0, 255), yuv(29, 255, 107), rgb(0, 0, 254)},
  };
  for (const auto& [colour, expected, back] : cases) {
    SCOPED_TRACE(colour);
    uint32_t word = 0, returned = 0;
    PL31RGB2YUV(colour, &word);
    EXPECT_EQ(word, expected);
    EXPECT_EQ(qfmRGB2YUV(colour), expected);
    // The BGR variant expects the outer bytes exchanged, so the swapped word must give the same
    // result as the RGB one.
    EXPECT_EQ(qfmBGR2YUV((colour & 0xFF) << 16 | (colour & 0xFF00) | colour >> 16), expected);
    qfvideomskd_YUV2RGB(word, &returned);
    EXPECT_EQ(returned, back);
    EXPECT_EQ(qfmYUV2RGB(word), back);
    uint8_t luma = 0;
    PL31RGB2Y(colour >> 16, colour >> 8 & 255, colour & 255, &luma);
    EXPECT_EQ(luma, expected >> 16);
    EXPECT_EQ(qfmRGB2Y(colour >> 16, colour >> 8 & 255, colour & 255), luma);
  }
  uint32_t back = 0;
  // With both chroma values at 0, the green sum is 12811008, and >> 15 gives 390, which clamps to
  // 255. Red and blue stay in range at 76 and 28.
  PL31YUV2RGB(yuv(255, 0, 0), &back);
  EXPECT_EQ(back, rgb(76, 255, 28));  // Green clamped from 390.
}

TEST(Colour, PairsStoreTheMeanOfTheirChroma) {
  // A red pixel, then a blue one, in B, G, R order. Each pixel's chroma is rounded to a byte first
  // and the mean then rounds half up: (85 + 255 + 1) >> 1 = 170.
  const uint8_t red_blue[] = {0, 0, 255, 255, 0, 0};
  uint8_t yuyv[4] = {};
  PL31BGRIMG2YUYV(red_blue, 6, yuyv, 4, 2, 1);
  EXPECT_EQ(yuyv[1], (85 + 255 + 1) >> 1);
  EXPECT_EQ(yuyv[3], (255 + 107 + 1) >> 1);

  // The pixels' U, 77 and 44, average to 61; the differences summed and rounded once give 60.
  uint8_t pair[24];
  for (int x = 0; x < 8; x += 2) {
    // The two routes part here. The unrounded U differences, -1685228 and -2738839, sum to
    // -4424067; adding 32768 and shifting by 16 gives -68, and so 60 instead of 61.
    const uint8_t two[] = {107, 194, 241, 14, 249, 48};
    std::copy_n(two, 6, pair + 3 * x);
  }
  uint8_t luma[8], chroma[8], y8u4v4[16];
  uint8_t* planes[] = {luma, chroma};
  const int32_t pitches[] = {8, 8};
  PL31BGRIMG2YUV422LP(pair, 24, planes, pitches, 2, 1);
  EXPECT_EQ(chroma[0], 61);
  qfvideomskd_BGRIMG2YUV422LP(pair, 24, planes, pitches, 2, 1);
  EXPECT_EQ(chroma[0], 61);
  qfmBGRIMG2YUV422LP(pair, 24, planes, pitches, 2, 1);
  EXPECT_EQ(chroma[0], 60);
  EXPECT_EQ(chroma[1], 103);
  // This layout stores eight luma bytes, four U and four V, so it needs a full group of eight
  // pixels. Bytes 8 and 11 are the first and last U.
  qfmBGRIMG2Y8U4V4(pair, 24, y8u4v4, 16, 8, 1);
  EXPECT_EQ(y8u4v4[8], 60);
  EXPECT_EQ(y8u4v4[11], 60);
}

// Unpacking fills the low bits with zeros and does not repeat the high ones, so white comes back
// as 248, 252, 248.
TEST(Colour, Rgb565TakesAndGivesTheTopBits) {
  const uint8_t white[] = {255, 255, 255}, odd[] = {1, 2, 3};
  uint8_t packed[2] = {}, bgr[3] = {};
  PL31BGRIMG2RGB565(white, 3, packed, 2, 1, 1);
  EXPECT_EQ(load<uint16_t>(packed), 0xFFFF);
  qfvideomskd_RGB565IMG2BGR(packed, 2, bgr, 3, 1, 1);
  EXPECT_EQ(bgr[0], 248);
  EXPECT_EQ(bgr[1], 252);
  EXPECT_EQ(bgr[2], 248);
  // Each value leaves one recognisable field: 31 << 11, 1 << 5 and 1, together 0xF821. A swap of
  // red and blue would change the word.
  const uint8_t red_first[] = {0xF8, 0x04, 0x08};  // R, G, B.
  PL31RGBIMG2RGB565(red_first, 3, packed, 2, 1, 1);
  EXPECT_EQ(load<uint16_t>(packed), 0xF821);
  PL31BGRIMG2RGB(odd, 3, bgr, 3, 1, 1);
  EXPECT_EQ(bgr[0], 3);
  EXPECT_EQ(bgr[2], 1);
}

// The layouts with chroma samples. Gray, RGB and RGB565 have none and are tested apart.
constexpr Layout kYuvLayouts[] = {Layout::kYuv,    Layout::kYuyv,   Layout::kUyvy, Layout::kYyuv,
                                  Layout::kY1vy0u, Layout::kY8u4v4, Layout::kI444, Layout::kI422,
                                  Layout::kNv16,   Layout::kI420,   Layout::kNv12, Layout::kNv21};

// The pixels whose samples a converter reads or writes: whole pairs, groups and row pairs.
Rect extent(Layout layout, int width, int height) {
  const LayoutInfo info = describe(layout);
  // The run is the width of the smallest unit written whole, as a power of two. With a total shift
  // of 3, a width of 13 shrinks to 8; with 1, to 12. A vertical shift of 1 turns 5 rows into 4.
  const int run = info.chroma_shift_x + (info.has_chroma() ? info.u.run_shift : 0);
  return {0, 0, (width >> run) << run, (height >> info.chroma_shift_y) << info.chroma_shift_y};
}

// The bytes that a conversion writes are those that come out the same whatever the destination
// held before.
int written_bytes(const Frame& source, Frame& destination) {
  const SkinImage from = source.skin(), to = destination.skin();
  std::ranges::fill(destination.bytes(), 0);
  EXPECT_EQ(PL31ImgFmtTrans(&from, &to), kOk);
  const std::vector<uint8_t> zeros(destination.bytes().begin(), destination.bytes().end());
  // The second pass starts from the opposite fill. An untouched byte reads 0 after the first pass
  // and 0xFF after this one, so it is not counted, while a converted byte matches whatever its
  // value.
  std::ranges::fill(destination.bytes(), 0xFF);
  PL31ImgFmtTrans(&from, &to);
  int same = 0;
  for (size_t at = 0; at < zeros.size(); ++at) same += zeros[at] == destination.bytes()[at];
  // The destination is left with the converted pixels, and 0xFF in the bytes the conversion skips.
  // Callers go on to read those pixels.
  return same;
}

TEST(Colour, EveryLayoutRoundTripsWithinItsRounding) {
  // A fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 random(7);
  const auto sample = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (Layout layout : kYuvLayouts) {
    for (const auto& [width, height] : {std::pair{16, 6}, {13, 5}}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(layout) << " " << width << "x" << height);
      // Chroma that keeps every channel off its limits, so that nothing clamps on the way.
      Frame original(layout, width, height, 3), back(layout, width, height, 1);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Chroma stays within 28 of neutral. Blue moves most, by about 1.772 * 28 = 50, so luma
          // from 60 to 190 keeps it between about 10 and 240.
          set_pixel(original.view(), x, y,
                    yuv(sample(60, 190), sample(100, 156), sample(100, 156)));
        }
      }
      Frame bgr(Layout::kBgr, width, height, 5);
      const SkinImage from = original.skin(), hub = bgr.skin(), to = back.skin();
      ASSERT_EQ(PL31ImgFmtTrans(&from, &hub), kOk);
      ASSERT_EQ(PL31ImgFmtTrans(&hub, &to), kOk);
      // Pixels outside this extent are never written by the converters, so comparing them would
      // test only the initial contents.
      const Rect converted = extent(layout, width, height);
      int worst = 0;
      for (int y = 0; y < converted.bottom; ++y) {
        for (int x = 0; x < converted.right; ++x) {
          const uint32_t a = get_pixel(original.view(), x, y), b = get_pixel(back.view(), x, y);
          for (int shift : {0, 8, 16}) {
            worst = std::max(worst, std::abs(static_cast<int>(a >> shift & 255) -
                                             static_cast<int>(b >> shift & 255)));
          }
        }
      }
      EXPECT_LE(worst, 1);

      // Exactly the whole pairs, groups and row pairs are written, each way.
      const LayoutInfo info = describe(layout);
      const int pixels = converted.width() * converted.height();
      // For a 13x5 image with chroma halved both ways, 12x4 = 48 pixels carry 96 >> 2 = 24 chroma
      // bytes, 72 in all. Without horizontal halving each pixel keeps its own U and V.
      const int chroma = info.chroma_shift_x
                             ? 2 * pixels >> (info.chroma_shift_x + info.chroma_shift_y)
                             : 2 * pixels;
      // This call must come first: it refills the BGR frame with converted pixels, which the next
      // call reads as its source.
      EXPECT_EQ(written_bytes(original, bgr), 3 * pixels);
      EXPECT_EQ(written_bytes(bgr, back), pixels + chroma);
    }
  }
}

// The formulas pixel by pixel, as the oracle of the converters' row loops.
struct Reference {
  // Luma is already rounded to a byte. The differences are still scaled by 32768, without the
  // offset of 128 and unclamped, so that mean_of can average them before or after rounding.
  int y, u, v;  // Luma and the Q15 chroma differences.
};

Reference reference(int red, int green, int blue) {
  // The weights are scaled by 32768. Shifting luma by 8 leaves a scale of 128, which matches 128 *
  // blue. For pure blue luma is 952680, so Y is 29; V is (23372 * -3721) >> 7 = -679432, which
  // rounds to -21 and is stored as 107.
  const int luma = 9798 * red + 19235 * green + 3736 * blue;
  return {(luma + 16384) >> 15, (18492 * (128 * blue - (luma >> 8))) >> 7,
          (23372 * (128 * red - (luma >> 8))) >> 7};
}

int clamped(int value) { return std::clamp(value, 0, 255); }

// Averages one, two or four differences in either of the two ways the converters use. The order
// matters because rounding and clamping each pixel first can shift the result by a step.
int mean_of(const std::vector<int>& differences, ChromaMean mean) {
  const int shift = differences.size() == 4 ? 2 : differences.size() == 2 ? 1 : 0;
  int sum = 0;
  for (int difference : differences) {
    sum +=
        mean == ChromaMean::kOfClamped ? clamped(((difference + 16384) >> 15) + 128) : difference;
  }
  // The rounding term is half the count: 0 for one sample, 1 for two and 2 for four.
  if (mean == ChromaMean::kOfClamped) return (sum + (1 << shift >> 1)) >> shift;
  // One rounding for the whole sum: 16384 << shift is half of the divisor that the combined shift
  // stands for.
  return clamped(((sum + (16384 << shift)) >> (15 + shift)) + 128);
}

TEST(Colour, RowLoopsGiveWhatTheFormulasGive) {
  for (Layout layout : kYuvLayouts) {
    // 37x7 leaves a remainder for pairs, for groups of eight and for row pairs; 8x2 divides
    // evenly.
    for (const auto& [width, height] : {std::pair{37, 7}, {8, 2}}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(layout) << " " << width << "x" << height);
      Frame bgr(Layout::kBgr, width, height, 1), yuv_frame(layout, width, height, 2);
      fill_with_noise(bgr.bytes(), width);
      const SkinImage from = bgr.skin(), to = yuv_frame.skin();
      ASSERT_EQ(PL31ImgFmtTrans(&from, &to), kOk);
      const LayoutInfo info = describe(layout);
      // A cell is the block of pixels that shares one U and one V: 1x1, 2x1 or 2x2.
      const int columns = 1 << info.chroma_shift_x, rows = 1 << info.chroma_shift_y;
      const Rect converted = extent(layout, width, height);
      for (int top = 0; top < converted.bottom; top += rows) {
        for (int left = 0; left < converted.right; left += columns) {
          std::vector<int> u, v;
          for (int y = top; y < top + rows; ++y) {
            for (int x = left; x < left + columns; ++x) {
              const uint32_t pixel = get_pixel(bgr.view(), x, y);  // B << 16 | G << 8 | R.
              // Red sits in the low byte of a BGR frame's word, so the bytes are handed over in
              // the reverse order.
              const Reference expected = reference(pixel & 255, pixel >> 8 & 255, pixel >> 16);
              ASSERT_EQ(static_cast<int>(get_pixel(yuv_frame.view(), x, y) >> 16), expected.y);
              u.push_back(expected.u);
              v.push_back(expected.v);
            }
          }
          const uint32_t sample = get_pixel(yuv_frame.view(), left, top);
          // Which mean applies depends on the layout, so the model asks usual_mean instead of
          // assuming one.
          ASSERT_EQ(static_cast<int>(sample >> 8 & 255), mean_of(u, usual_mean(layout))) << left;
          ASSERT_EQ(static_cast<int>(sample & 255), mean_of(v, usual_mean(layout))) << left;
        }
      }

      // And back: every pixel of a cell takes the cell's chroma with its own luma.
      Frame back(Layout::kBgr, width, height, 3);
      const SkinImage to_back = back.skin();
      ASSERT_EQ(PL31ImgFmtTrans(&to, &to_back), kOk);
      for (int y = 0; y < converted.bottom; ++y) {
        for (int x = 0; x < converted.right; ++x) {
          const uint32_t word = get_pixel(yuv_frame.view(), x, y);
          // Luma is scaled up once and carries the rounding half for all three channels.
          const int luma = static_cast<int>(word >> 16) * 32768 + 16384;
          const int u = static_cast<int>(word >> 8 & 255) - 128,
                    v = static_cast<int>(word & 255) - 128;
          // For Y 76, U 85, V 255 the red sum gives 254, while green and blue sum to 19736 and
          // 9957, both 0 after the shift. The word is built with blue on top to match get_pixel on
          // a BGR frame.
          const uint32_t expected = static_cast<uint32_t>(clamped((luma + 58065 * u) >> 15)) << 16 |
                                    clamped((luma - 11277 * u - 23401 * v) >> 15) << 8 |
                                    clamped((luma + 45941 * v) >> 15);
          ASSERT_EQ(get_pixel(back.view(), x, y), expected) << x << "," << y;
        }
      }
    }
  }
}

// These layouts share no samples between pixels, so the odd seventh column is converted too: 21
// bytes of gray and 63 of RGB.
TEST(Colour, GrayAndRgbConvertEveryPixel) {
  Frame bgr(Layout::kBgr, 7, 3, 2), gray(Layout::kGray, 7, 3, 1), rgb_frame(Layout::kRgb, 7, 3);
  fill_with_noise(bgr.bytes());
  EXPECT_EQ(written_bytes(bgr, gray), 21);
  EXPECT_EQ(written_bytes(bgr, rgb_frame), 63);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      const uint32_t pixel = get_pixel(bgr.view(), x, y);
      uint32_t expected = 0;
      PL31RGB2YUV(rgb(pixel & 255, pixel >> 8 & 255, pixel >> 16), &expected);
      // Reads the pixels that written_bytes left in the gray frame, so the conversion is not run
      // again here.
      EXPECT_EQ(gray.view().plane_row(0, y)[x], expected >> 16);
    }
  }
}

// Two YUV layouts do not convert into each other, and gray does not expand to BGR. RGB to RGB565
// and a copy between equal layouts are served.
TEST(Colour, TheDispatcherServesOnlyPairsThatMeetAtTheHub) {
  Frame yuyv(Layout::kYuyv, 4, 2), nv12(Layout::kNv12, 4, 2), gray(Layout::kGray, 4, 2),
      bgr(Layout::kBgr, 4, 2), rgb_frame(Layout::kRgb, 4, 2), rgb565(Layout::kRgb565, 4, 2);
  fill_with_noise(yuyv.bytes());
  fill_with_noise(rgb_frame.bytes(), 2);
  const SkinImage from_yuyv = yuyv.skin(), to_nv12 = nv12.skin(), from_gray = gray.skin(),
                  to_bgr = bgr.skin(), from_rgb = rgb_frame.skin(), to_565 = rgb565.skin();
  EXPECT_EQ(PL31ImgFmtTrans(&from_yuyv, &to_nv12), kErrUnsupportedFormat);
  EXPECT_EQ(PL31ImgFmtTrans(&from_gray, &to_bgr), kErrUnsupportedFormat);
  // A refused conversion leaves the destination as it was.
  EXPECT_TRUE(std::ranges::all_of(nv12.bytes(), [](uint8_t byte) { return byte == 0; }));
  EXPECT_EQ(PL31ImgFmtTrans(&from_rgb, &to_565), kOk);
  const uint8_t* first = rgb_frame.bytes().data();
  EXPECT_EQ(load<uint16_t>(rgb565.bytes().data()),
            (first[0] >> 3) << 11 | (first[1] >> 2) << 5 | first[2] >> 3);
  Frame copy(Layout::kYuyv, 4, 2);
  const SkinImage to_copy = copy.skin();
  EXPECT_EQ(PL31ImgFmtTrans(&from_yuyv, &to_copy), kOk);
  EXPECT_TRUE(copy == yuyv);
  // The alias shares the BGR pixels and differs in its format code alone, so the refusal can come
  // only from the code.
  SkinImage alias = to_bgr;
  alias.format = 0x00200013;  // Stored as packed Y, U, V, but not a format the converters know.
  EXPECT_EQ(PL31ImgFmtTrans(&to_bgr, &alias), kErrUnsupportedFormat);
}

TEST(Colour, SingleBufferImagesAreSpreadForTheCall) {
  SkinImage i420{}, bgr{};
  ASSERT_EQ(PL31ImgCreate(nullptr, &i420, kSkinI420, 6, 4), kOk);
  ASSERT_EQ(PL31ImgCreate(nullptr, &bgr, kSkinBgr, 6, 4), kOk);
  for (int y = 0; y < 4; ++y) {
    // The top byte of a BGR image's word is blue, so this sets blue to 40 * x, green to 60 * y and
    // red to 90. The largest values, 200 and 180, still fit a byte.
    for (int x = 0; x < 6; ++x) PL31ImgSetPixel(&bgr, x, y, rgb(40 * x, 60 * y, 90));
  }
  ASSERT_EQ(PL31ImgFmtTrans(&bgr, &i420), kOk);
  // The descriptor still has no separate chroma pointer after the call, so the split into planes
  // did not leak into the caller's image.
  EXPECT_EQ(i420.plane[1], nullptr);
  uint32_t expected = 0;
  PL31RGB2YUV(rgb(90, 60 * 3, 40 * 5), &expected);
  EXPECT_EQ(PL31ImgGetPixel(&i420, 5, 3) >> 16, expected >> 16);
  PL31ImgRelease(nullptr, &i420);
  PL31ImgRelease(nullptr, &bgr);
}

// Each name of a converter, against the dispatcher's result for its layout.
TEST(Colour, EveryCopyOfAConverterGivesTheSameBytes) {
  using Packed = PackedConverter*;
  // Each row lists the forward converters and their inverses under three name prefixes. Where the
  // third name is not used, the first is repeated to fill the slot. Gray has no inverse, so its
  // pointers are null and must be tested before a call.
  const struct {
    Layout layout;
    Packed forward[3], inverse[3];
  } packed[] = {
      {Layout::kYuv,
       {PL31BGRIMG2YUV, qfvideomskd_BGRIMG2YUV, qfmBGRIMG2YUV},
       {PL31YUVIMG2BGR, qfvideomskd_YUVIMG2BGR, qfmYUVIMG2BGR}},
      {Layout::kYuyv,
       {PL31BGRIMG2YUYV, qfvideomskd_BGRIMG2YUYV, qfmBGRIMG2YUYV},
       {PL31YUYVIMG2BGR, qfvideomskd_YUYVIMG2BGR, qfmYUYVIMG2BGR}},
      {Layout::kUyvy,
       {PL31BGRIMG2UYVY, qfvideomskd_BGRIMG2UYVY, qfmBGRIMG2UYVY},
       {PL31UYVYIMG2BGR, qfvideomskd_UYVYIMG2BGR, qfmUYVYIMG2BGR}},
      {Layout::kYyuv,
       {PL31BGRIMG2YYUV, qfvideomskd_BGRIMG2YYUV, qfmBGRIMG2YYUV},
       {PL31YYUVIMG2BGR, qfvideomskd_YYUVIMG2BGR, qfmYYUVIMG2BGR}},
      {Layout::kY1vy0u,
       {PL31BGRIMG2Y1VY0U, qfvideomskd_BGRIMG2Y1VY0U, qfmBGRIMG2Y1VY0U},
       {PL31Y1VY0UIMG2BGR, qfvideomskd_Y1VY0UIMG2BGR, qfmY1VY0UIMG2BGR}},
      {Layout::kY8u4v4,
       {PL31BGRIMG2Y8U4V4, qfvideomskd_BGRIMG2Y8U4V4, qfmBGRIMG2Y8U4V4},
       {PL31Y8U4V4IMG2BGR, qfvideomskd_Y8U4V4IMG2BGR, qfmY8U4V4IMG2BGR}},
      {Layout::kRgb,
       {PL31BGRIMG2RGB, qfvideomskd_BGRIMG2RGB, qfmBGRIMG2RGB},
       {PL31RGBIMG2BGR, qfvideomskd_RGBIMG2BGR, qfmRGBIMG2BGR}},
      {Layout::kRgb565,
       {PL31BGRIMG2RGB565, qfvideomskd_BGRIMG2RGB565, PL31BGRIMG2RGB565},
       {PL31RGB565IMG2BGR, qfvideomskd_RGB565IMG2BGR, PL31RGB565IMG2BGR}},
      {Layout::kGray, {PL31BGRIMG2Y, qfvideomskd_BGRIMG2Y, qfmBGRIMG2Y}, {}},
  };
  // 17 pixels and 3 rows leave one column and one row over in the layouts that work in pairs.
  Frame bgr(Layout::kBgr, 17, 3, 2);
  fill_with_noise(bgr.bytes());
  const uint8_t* hub = bgr.view().plane[0];
  const int hub_pitch = bgr.view().pitch[0];
  for (const auto& [layout, forward, inverse] : packed) {
    SCOPED_TRACE(static_cast<int>(layout));
    Frame expected(layout, 17, 3, 1), named(layout, 17, 3, 1);
    Frame expected_bgr(Layout::kBgr, 17, 3, 2), named_bgr(Layout::kBgr, 17, 3, 2);
    const SkinImage from = bgr.skin(), to = expected.skin(), back = expected_bgr.skin();
    ASSERT_EQ(PL31ImgFmtTrans(&from, &to), kOk);
    if (inverse[0]) {
      ASSERT_EQ(PL31ImgFmtTrans(&to, &back), kOk);
    }
    for (int copy = 0; copy < 3; ++copy) {
      forward[copy](hub, hub_pitch, named.view().plane[0], named.view().pitch[0], 17, 3);
      EXPECT_TRUE(named == expected) << copy;
      if (!inverse[copy]) continue;
      // The source is what this copy's forward converter has just written, so the pair is tested
      // together.
      inverse[copy](named.view().plane[0], named.view().pitch[0], named_bgr.view().plane[0],
                    named_bgr.view().pitch[0], 17, 3);
      EXPECT_TRUE(named_bgr == expected_bgr) << copy;
    }
  }

  // The planar converters take arrays of planes and pitches. The semi-planar 4:2:2 row repeats the
  // PL31 name in its forward slot because the qfm one averages its chroma differently, 60 against
  // 61 in the pair test above.
  const struct {
    Layout layout;
    ToPlanesConverter* forward[3];
    FromPlanesConverter* inverse[3];
  } planar[] = {
      {Layout::kI444,
       {PL31BGRIMG2YUV444Planar, qfvideomskd_BGRIMG2YUV444Planar, qfmBGRIMG2YUV444Planar},
       {PL31YUV444PlanarIMG2BGR, qfvideomskd_YUV444PlanarIMG2BGR, qfmYUV444PlanarIMG2BGR}},
      {Layout::kI422,
       {PL31BGRIMG2YUV422Planar, qfvideomskd_BGRIMG2YUV422Planar, qfmBGRIMG2YUV422Planar},
       {PL31YUV422PlanarIMG2BGR, qfvideomskd_YUV422PlanarIMG2BGR, qfmYUV422PlanarIMG2BGR}},
      {Layout::kNv16,
       {PL31BGRIMG2YUV422LP, qfvideomskd_BGRIMG2YUV422LP, PL31BGRIMG2YUV422LP},
       {PL31YUV422LPIMG2BGR, qfvideomskd_YUV422LPIMG2BGR, qfmYUV422LPIMG2BGR}},
      {Layout::kI420,
       {PL31BGRIMG2YUV420Planar, qfvideomskd_BGRIMG2YUV420Planar, qfmBGRIMG2YUV420Planar},
       {PL31YUV420PlanarIMG2BGR, qfvideomskd_YUV420PlanarIMG2BGR, qfmYUV420PlanarIMG2BGR}},
      {Layout::kNv12,
       {PL31BGRIMG2YUV420LP, qfvideomskd_BGRIMG2YUV420LP, qfmBGRIMG2YUV420LP},
       {PL31YUV420LPIMG2BGR, qfvideomskd_YUV420LPIMG2BGR, qfmYUV420LPIMG2BGR}},
      {Layout::kNv21,
       {PL31BGRIMG2YUV420VU, qfvideomskd_BGRIMG2YUV420VU, qfmBGRIMG2YUV420VU},
       {PL31YUV420VUIMG2BGR, qfvideomskd_YUV420VUIMG2BGR, qfmYUV420VUIMG2BGR}},
  };
  for (const auto& [layout, forward, inverse] : planar) {
    SCOPED_TRACE(static_cast<int>(layout));
    Frame expected(layout, 17, 3, 1), named(layout, 17, 3, 1);
    Frame expected_bgr(Layout::kBgr, 17, 3, 2), named_bgr(Layout::kBgr, 17, 3, 2);
    const SkinImage from = bgr.skin(), to = expected.skin(), back = expected_bgr.skin();
    ASSERT_EQ(PL31ImgFmtTrans(&from, &to), kOk);
    ASSERT_EQ(PL31ImgFmtTrans(&to, &back), kOk);
    for (int copy = 0; copy < 3; ++copy) {
      forward[copy](hub, hub_pitch, named.view().plane, named.view().pitch, 17, 3);
      EXPECT_TRUE(named == expected) << copy;
      inverse[copy](named.view().plane, named.view().pitch, named_bgr.view().plane[0],
                    named_bgr.view().pitch[0], 17, 3);
      EXPECT_TRUE(named_bgr == expected_bgr) << copy;
    }
  }
}

// The result is longer than its source: a pair grows from 4 bytes to 6. A plain left-to-right loop
// would write bytes 0 to 5 for the first pair and destroy the first two bytes of the second before
// reading them.
TEST(Colour, PackedInversesMayWorkInPlace) {
  Frame bgr(Layout::kBgr, 9, 3), expected(Layout::kBgr, 9, 3);
  fill_with_noise(bgr.bytes());
  for (Layout layout : {Layout::kYuyv, Layout::kUyvy, Layout::kYyuv, Layout::kY1vy0u}) {
    Frame packed(layout, 9, 3);
    const SkinImage hub = bgr.skin(), to = packed.skin(), back = expected.skin();
    ASSERT_EQ(PL31ImgFmtTrans(&hub, &to), kOk);
    ASSERT_EQ(PL31ImgFmtTrans(&to, &back), kOk);
    // The packed rows, at the hub's pitch, in a buffer that the result fills.
    Frame shared(Layout::kBgr, 9, 3);
    for (int y = 0; y < 3; ++y) {
      // Nine pixels hold four whole pairs, so 16 packed bytes go in and 24 BGR bytes come out. The
      // ninth pixel is not converted and not compared.
      std::copy_n(packed.view().plane_row(0, y), 16, shared.view().plane_row(0, y));
    }
    // Both descriptors must use the same pitch, so that each packed row starts at the address
    // where its result goes.
    const SkinImage in_place_from = {
        9, 3, skin_code(layout), {shared.view().pitch[0]}, {shared.view().plane[0]}};
    const SkinImage in_place_to = shared.skin();
    ASSERT_EQ(PL31ImgFmtTrans(&in_place_from, &in_place_to), kOk);
    for (int y = 0; y < 3; ++y) {
      EXPECT_TRUE(std::equal(shared.view().plane_row(0, y), shared.view().plane_row(0, y) + 24,
                             expected.view().plane_row(0, y)))
          << static_cast<int>(layout);
    }
  }
}

// Green equal to red gives 255, and so does a red of 0, which would otherwise divide by zero. Pure
// red has no green and gives 0.
TEST(Hue, IsTheRatioOfGreenToRed) {
  const struct {
    uint32_t yuv;
    int hue;
  } cases[] = {
      {yuv(76, 85, 255), 0},     // Red.
      {yuv(90, 128, 128), 255},  // Gray.
      {yuv(10, 128, 0), 255},    // Red clamps to 0.
  };
  for (const auto& [word, expected] : cases) {
    uint8_t hue = 0;
    PL31YUV2Hue(word >> 16, word >> 8 & 255, word & 255, &hue);
    EXPECT_EQ(hue, expected) << word;
    EXPECT_EQ(qfmYUV2Hue(word >> 16, word >> 8 & 255, word & 255), expected);
  }
  // The table's reciprocal agrees with the division wherever the image calls use it.
  const int width = 86 * 86;
  std::vector<uint8_t> pixels(3 * width), table(width);
  for (int y = 0; y < 256; ++y) {
    for (int index = 0; index < width; ++index) {
      pixels[3 * index] = static_cast<uint8_t>(y);
      pixels[3 * index + 1] = static_cast<uint8_t>(3 * (index % 86));
      pixels[3 * index + 2] = static_cast<uint8_t>(3 * (index / 86));
    }
    // With a single row the pitches are never needed to reach another, so 0 will do.
    PL31YUVIMG2Hue(pixels.data(), 0, table.data(), 0, width, 1);
    for (int index = 0; index < width; ++index) {
      ASSERT_EQ(table[index], qfmYUV2Hue(y, 3 * (index % 86), 3 * (index / 86)))
          << y << " " << index;
    }
  }
  EXPECT_EQ(hue_of(255, 128, 128), 255);
}

// Searches for a colour with green one step below red, the closest ratio that is not yet gray. By
// the inverse formula the first match is U 125, V 129.
TEST(Hue, NearlyGrayRedGivesTheLargestRatio) {
  // Red 255 and green 254 from the inverse formula.
  for (int v = 128; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const uint32_t colour = qfmYUV2RGB(yuv(254, u, v));
      if (colour >> 16 == 255 && (colour >> 8 & 255) == 254) {
        EXPECT_EQ(qfmYUV2Hue(254, u, v), 254);
        // The first match ends the test, so the failure below is reached only when the search
        // finds nothing.
        return;
      }
    }
  }
  ADD_FAILURE() << "no such colour";
}

TEST(Hue, ImagesOfPairsConvertWholePairs) {
  // Y0, U, Y1, V of a red and a gray pixel sharing red chroma, then a lone fifth pixel.
  const uint8_t yuyv[] = {76, 85, 200, 255, 76, 85, 76, 255, 90, 128};
  const uint8_t y1vy0u[] = {200, 255, 76, 85, 76, 255, 76, 85, 90, 128};
  uint8_t hue[2][6];
  // 7 marks bytes that were not written; no expected hue in this test equals it.
  std::ranges::fill(hue[0], 7);
  std::ranges::fill(hue[1], 7);
  PL31YUYVIMG2Hue(yuyv, 10, hue[0], 6, 5, 1);
  qfmY1VY0UIMG2Hue(y1vy0u, 10, hue[1], 6, 5, 1);
  for (const auto& row : hue) {
    // Both orders must put the hue of the first pixel first, although the second buffer stores
    // that pixel's luma after its neighbour's.
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], qfmYUV2Hue(200, 85, 255));
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[4], 7);  // Not written.
  }
}

// The words hold hue, saturation and then lightness or value, from the top down. For red at 254
// the value is 254 and the lightness is half of it, 127.
TEST(Hue, HslAndHsvWords) {
  uint32_t word = 0;
  PL31YUV2HSL(yuv(128, 128, 128), &word);
  EXPECT_EQ(word, 128u);
  PL31YUV2HSV(yuv(76, 85, 255), &word);  // Red comes back as 254, 0, 0.
  EXPECT_EQ(word, 0u << 16 | 255 << 8 | 254);
  PL31YUV2HSL(yuv(76, 85, 255), &word);
  EXPECT_EQ(word, 0u << 16 | 255 << 8 | 127);
  PL31YUV2HSV(qfmRGB2YUV(rgb(0, 0, 200)), &word);
  // The hue is in degrees, with blue at 240. It does not fit a byte, so it takes the bits from 16
  // up.
  EXPECT_EQ(word >> 16, 240u);

  // A hue of 360 is not wrapped to 0: it gives black, so callers must keep it below 360.
  PL31HSV2YUV(360u << 16 | 255 << 8 | 255, &word);
  EXPECT_EQ(word, yuv(0, 128, 128));
  PL31HSV2YUV(0u << 16 | 255 << 8 | 255, &word);
  EXPECT_EQ(word, qfmRGB2YUV(rgb(255, 0, 0)));
  // With no saturation the hue is ignored, and the value becomes a gray of 90.
  PL31HSV2YUV(120u << 16 | 0 << 8 | 90, &word);
  EXPECT_EQ(word, qfmRGB2YUV(rgb(90, 90, 90)));
  // Hue 0 of the byte scale, full saturation, lightness 128: red 255 and the others 1.
  PL31HSL2YUV(0x00FF80, &word);
  EXPECT_EQ(word, qfmRGB2YUV(rgb(255, 1, 1)));
  // Here too the hue, 0x40, has no effect at saturation 0; the lightness of 64 becomes the gray
  // level.
  PL31HSL2YUV(0x400040, &word);
  EXPECT_EQ(word, qfmRGB2YUV(rgb(64, 64, 64)));
}

}  // namespace
}  // namespace quarnel
