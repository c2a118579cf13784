// Mask sizes, the per-face cut, the cumulative histograms, channel moves and the loop walker.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/image/formats.h"
#include "skin/blocks.h"
#include "skin/context.h"
#include "skin/masks.h"
#include "skin/nl_filter.h"

namespace quarnel {
namespace {

// Checks masks, blocks and pyramids on small synthetic images whose results can be derived by hand
// or by a plain reference loop. The detection tests take the full engine path from QPL_Init
// through reset and detect to QPL_UnInit. The others call the inner functions directly with a Mask
// or PL31CB laid over a test vector, which needs no release, while whatever PL31CB_Init_Ex,
// PL31CL_Create or PL31IPB_Create sets up is given back with its matching release call.
TEST(SkinMaskDetect, ScaleKeepsTheMaskWithin32768Pixels) {
  struct Case {
    int width, height, mask_width, mask_height, scale;
  };
  // 640 x 480 at scale 2 would have 76800 pixels, so it takes 4. 362 x 362 is just within the
  // limit at scale 2 with 181 * 181 = 32761. 4000 x 3000 still has 250 * 187 = 46750 at 16 and so
  // takes 32, where 3000 / 32 is cut down to 93.
  for (const Case c :
       {Case{640, 480, 160, 120, 4}, Case{362, 362, 181, 181, 2}, Case{4000, 3000, 125, 93, 32}}) {
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * 3 / 2, 128);
    const SkinImage image = {c.width,
                             c.height,
                             kSkinFormatNv21,
                             {c.width, c.width},
                             {pixels.data(), pixels.data() + c.width * c.height}};
    SkinEngine* engine = nullptr;
    ASSERT_EQ(QPL_Init(nullptr, 0x100010, &engine), kOk);
    // Flags 0x100010 search the whole image, which is why an empty face list is acceptable here.
    const SkinFaces none{};
    ASSERT_EQ(QPL_ResetFacesInImage(engine, &image, &none), kOk);
    SkinMask mask{};
    ASSERT_EQ(QPL_SkinMaskDetect(engine, nullptr, nullptr, &mask), kOk);
    EXPECT_EQ(mask.width, c.mask_width);
    EXPECT_EQ(mask.height, c.mask_height);
    EXPECT_EQ(engine->mask_scale, c.scale);
    QPL_UnInit(engine);
  }
}

TEST(SkinMaskDetect, AFailedBuildKeepsNoMask) {
  // Without faces the refinement refuses the missing face mask.
  std::vector<uint8_t> pixels(64 * 64 * 3, 128);
  const SkinImage image = {64, 64, kSkinFormatYuv, {192}, {pixels.data()}};
  SkinEngine* engine = nullptr;
  ASSERT_EQ(QPL_Init(nullptr, 0x10, &engine), kOk);
  const SkinFaces none{};
  ASSERT_EQ(QPL_ResetFacesInImage(engine, &image, &none), kOk);
  SkinMask mask{};
  EXPECT_EQ(QPL_SkinMaskDetect(engine, nullptr, nullptr, &mask), kErrInvalidParam);
  EXPECT_EQ(mask.data, nullptr);
  // The second call must fail the same way: a failed build may not leave something behind that a
  // later call takes for a finished mask.
  EXPECT_EQ(QPL_SkinMaskDetect(engine, nullptr, nullptr, &mask), kErrInvalidParam);
  // The whole-image path refuses planar 4:2:0 and keeps nothing either.
  const SkinImage planar = {64, 64, kSkinFormatI420, {64}, {pixels.data()}};
  SkinEngine* other = nullptr;
  ASSERT_EQ(QPL_Init(nullptr, 0x100010, &other), kOk);
  ASSERT_EQ(QPL_ResetFacesInImage(other, &planar, &none), kOk);
  EXPECT_EQ(QPL_SkinMaskDetect(other, nullptr, nullptr, &mask), kErrUnsupportedFormat);
  EXPECT_EQ(other->mask.data, nullptr);
  QPL_UnInit(other);
  QPL_UnInit(engine);
}

struct TestMask {
  // The vector has to be declared before the mask, because members are initialised in that order
  // and the mask takes its pointer from pixels.data(). A copy of the struct would keep pointing at
  // the source's pixels.
  std::vector<uint8_t> pixels;
  Mask mask;
  TestMask(int w, int h) : pixels(static_cast<size_t>(w) * h), mask{pixels.data(), w, w, h, {}} {}
  uint8_t& at(int x, int y) { return pixels[y * mask.pitch + x]; }
};

TEST(FaceMasks, EachFaceKeepsWhatItsCentreReaches) {
  TestMask skin(40, 20), face(40, 20);
  for (int y = 4; y < 16; ++y) {
    for (int x = 2; x < 38; ++x) skin.at(x, y) = 200;  // Two faces joined by a bridge of skin.
  }
  // The values straddle the threshold: 14 is cleared in the result and 15 is kept. The pixel with
  // 14 is also the centre of the face rectangle, so a weak centre pixel must not stop the rest
  // from being found.
  skin.at(10, 10) = 14;
  skin.at(11, 10) = 15;
  const Rect left = {4, 4, 16, 16};
  ASSERT_EQ(PL31MoveFaceMask(nullptr, &skin.mask, &face.mask, &left), kOk);
  EXPECT_EQ(face.at(10, 10), 0);
  EXPECT_EQ(face.at(11, 10), 15);
  EXPECT_EQ(face.at(5, 5), 200);
  EXPECT_EQ(face.at(36, 10), 0);  // Beyond the left face's circle.
  // TestMask starts with an all-zero valid rectangle, so these bounds check the one the call fills
  // in: it must stay within the skin on the left and within the mask on the right.
  EXPECT_GE(face.mask.valid.left, 2);
  EXPECT_LE(face.mask.valid.right, 40);
  // A rectangle of 3 x 3 mask pixels is still accepted, whereas the 8 x 4 one over a blank mask is
  // reported as too coarse.
  const Rect tiny = {20, 8, 23, 11};
  EXPECT_EQ(PL31MoveFaceMask(nullptr, &skin.mask, &face.mask, &tiny), kOk);
  const Rect empty = {0, 0, 8, 4};
  TestMask blank(40, 20);
  EXPECT_EQ(PL31MoveFaceMask(nullptr, &blank.mask, &face.mask, &empty), kSkinMaskTooCoarse);
  // Source and destination masks must have the same size; 20 x 20 against 40 x 20 is refused.
  TestMask other_size(20, 20);
  EXPECT_EQ(PL31MoveFaceMask(nullptr, &skin.mask, &other_size.mask, &left), kErrSizeMismatch);
}

// Faces and landmarks anywhere a caller may put them are judged without overflow: one beyond the
// photo is skipped, and one far larger than the photo either finds skin or reports none.
TEST(FaceMasks, FarRectanglesAndLandmarksAreJudgedWithoutOverflow) {
  constexpr int kSide = 64;
  std::vector<uint8_t> pixels(kSide * kSide * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = 150;  // A skin colour everywhere.
    pixels[i + 1] = 110;
    pixels[i + 2] = 160;
  }
  const SkinImage image = {kSide, kSide, kSkinYuv, {3 * kSide}, {pixels.data()}};
  // The value itself fits 32 bits, but the width from -kFar to kFar is 4000000000 and does not, so
  // any extent or centre computed in plain int32_t would overflow.
  constexpr int32_t kFar = 2'000'000'000;
  OutlineRecord far_outline = {};
  std::fill_n(far_outline.points, kLandmarkCount, Point{-kFar, kFar});
  far_outline.count = kLandmarkCount;
  const struct {
    Rect rect;
    int32_t roll;
    bool may_find_none;
  } cases[] = {
      {{-kFar, -kFar, kFar, kFar}, 0, true},
      {{kFar, kFar, kFar + 100, kFar + 100}, 90, false},
      {{-kFar, 8, 40, 40}, 270, true},
      {{8, 8, 56, 56}, 0, false},
  };
  for (const auto& c : cases) {
    TestMask mask(kSide / 4, kSide / 4);
    // Scales of 4 turn the 64-pixel photo into the 16 x 16 mask allocated above.
    const int32_t result = PL31FaceMaskFromFaceRectEx(nullptr, nullptr, &image, &c.rect, 1, &c.roll,
                                                      &far_outline, 4, 4, &mask.mask, nullptr, 0);
    // Only the two rectangles that reach far beyond the photo may report no skin; the one wholly
    // outside it and the ordinary one must both return kOk.
    EXPECT_TRUE(result == kOk || (c.may_find_none && result == kSkinNoSkin))
        << result << " at " << c.rect.left << ", " << c.rect.top;
  }
}

TEST(FaceMasks, CumulativeHistogramOfTheCentralHalf) {
  // Packed Y, U, V with neutral chroma: R = G = B = Y.
  std::vector<uint8_t> pixels(8 * 4 * 3);
  for (int i = 0; i < 8 * 4; ++i) {
    // Luma rises by 10 per column, so a column can be recognised by its bin: column 3 is 30 and
    // column 4 is 40.
    pixels[3 * i] = static_cast<uint8_t>(10 * (i % 8));
    pixels[3 * i + 1] = pixels[3 * i + 2] = 128;
  }
  const SkinImage image = {8, 4, kSkinYuv, {24}, {pixels.data()}};
  std::vector<int32_t> histogram(3 * 256);
  const Rect face = {2, 0, 6, 4};  // Middle columns 3 and 4, rows 1 and 2.
  ASSERT_EQ(PL31GetCumulativeHisto(nullptr, &image, &face, histogram.data()), kOk);
  for (int c = 0; c < 3; ++c) {
    // The counts accumulate over the bins: nothing up to 29, two pixels from column 3 at 30, and
    // all four at 255. Neutral chroma makes the three channels identical.
    EXPECT_EQ(histogram[c * 256 + 255], 4);
    EXPECT_EQ(histogram[c * 256 + 29], 0);
    EXPECT_EQ(histogram[c * 256 + 30], 2);
  }
}

TEST(ChannelAccess, PackedTilesAndColourLuma) {
  // Y8U4V4 moves whole groups of 8 pixels: of a 12-pixel row only the first 8.
  std::vector<uint8_t> row(24);
  for (int i = 0; i < 24; ++i) row[i] = static_cast<uint8_t>(i);
  uint8_t y[12] = {}, u[6] = {}, v[6] = {};
  // A group is 8 Y, then 4 U, then 4 V bytes, so U starts at byte 8 and V ends at byte 15. The
  // remaining 4 pixels do not fill a group, and y[8] keeps its zero.
  PL31AccessChannel_Y8C44(row.data(), 24, y, 12, u, 6, v, 6, 12, 1, 1);
  EXPECT_EQ(y[7], 7);
  EXPECT_EQ(y[8], 0);
  EXPECT_EQ(u[0], 8);
  EXPECT_EQ(v[3], 15);
  // A luma store into R, G, B leaves a pixel whose luma already matches and clamps the others.
  uint8_t rgb[6] = {253, 250, 250, 10, 10, 10};
  // This comes to 251, so storing 255 shifts each channel by 4: 253 becomes 257 and is clamped to
  // 255, while 250 becomes 254. The second pixel's luma is already 10, and it stays as it is.
  const int first_luma = (9798 * 253 + 19235 * 250 + 3736 * 250 + 0x4000) >> 15;
  uint8_t luma[2] = {255,
                     static_cast<uint8_t>((9798 * 10 + 19235 * 10 + 3736 * 10 + 0x4000) >> 15)};
  PL31AccessLuminChannel_RGB888(rgb, 6, luma, 2, 2, 1, 0);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 250 + 255 - first_luma);
  EXPECT_EQ(rgb[3], 10);
  // A 16-bit block from three-sample pixels reads every third element.
  uint16_t wide[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  uint16_t block[3] = {};
  // Starting at element 1 with a step of 3 picks elements 1, 4 and 7, which hold 2, 5 and 8.
  ASSERT_EQ(PL31AccessChannel(reinterpret_cast<uint8_t*>(wide), 9,
                              reinterpret_cast<uint8_t*>(block), 3, 3, 1, 3, 1, 0x20, 1),
            kOk);
  EXPECT_EQ(block[2], 8);
  // Element type 0x30 is not supported, and the call reports that as an error.
  EXPECT_EQ(PL31AccessChannel(rgb, 6, luma, 2, 2, 1, 3, 0, 0x30, 1), kErrElementSize);
}

TEST(LoopWalker, EveryTileLoadsItsWindowOfTheImage) {
  constexpr int kW = 50, kH = 37;
  std::vector<uint8_t> image(kW * kH);
  // Neighbouring pixels and rows differ, so a tile loaded from a shifted position would not match.
  for (int i = 0; i < kW * kH; ++i) image[i] = static_cast<uint8_t>(i * 7 + i / kW);
  PL31CL loop{};
  const int32_t step[2] = {16, 16};
  const MarginRect inner = {4, 4, 4, 4};
  const MarginRect outer = {4, 4, 4, 4};
  ASSERT_EQ(PL31CL_Create(nullptr, &loop, step, nullptr, &inner, &outer, kBlockU8, kW, kH), kOk);
  int tiles = 0;
  // Creation already places the walker on the first tile, so the body runs once before the first
  // step; PL31CL_LoopNext returns 0 when no tile is left.
  do {
    PL31CL_UpdateBlock(&loop, 1, image.data(), kW, kBlockU8, 1, 0);
    ++tiles;
    for (int by = 0; by < loop.height; ++by) {
      for (int bx = 0; bx < loop.width; ++bx) {
        // Block coordinates count from the margin's corner: a tile at x = 16 with a left margin of
        // 4 starts at image column 12.
        const int x = loop.x - loop.left + bx;
        const int y = loop.y - loop.top + by;
        // Margin samples outside the image are not compared here; only the pixels that exist must
        // match.
        if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
        ASSERT_EQ(loop.data[by * loop.pitch + bx], image[y * kW + x])
            << "tile " << tiles << " at " << x << "," << y;
      }
    }
  } while (PL31CL_LoopNext(&loop) != 0);
  // 50 columns in steps of 16 need 4 tiles and 37 rows need 3, the last ones partly filled.
  EXPECT_EQ(tiles, 4 * 3);
  PL31CL_Release(nullptr, &loop);
}

TEST(StrengthPasses, StepZeroReturnsAndWhiteBrightens) {
  std::vector<uint8_t> bytes(16 * 16, 100);
  PL31CB block{};
  block.data = bytes.data();
  block.format = kBlockU8;
  block.width = block.height = block.pitch = 16;
  block.image_width = block.image_height = 16;
  std::vector<uint8_t> strength(4 * 4, 255);
  const Mask map = {strength.data(), 4, 4, 4, {0, 0, 4, 4}};
  // A step of 0 returns kOk without changing a sample.
  EXPECT_EQ(PL31Flt_Block_White(nullptr, &block, &map, 0, 256, &block), kOk);
  EXPECT_EQ(bytes[0], 100);
  ASSERT_EQ(PL31Flt_Block_White(nullptr, &block, &map, 4, 256, &block), kOk);
  EXPECT_GT(bytes[5 * 16 + 5], 100);
  // The white pass has raised the samples, so they are reset before the black pass is judged
  // against 128.
  std::fill(bytes.begin(), bytes.end(), 128);
  ASSERT_EQ(PL31Flt_Block_Black(nullptr, &block, &map, 4, 256, &block), kOk);
  EXPECT_LT(bytes[5 * 16 + 5], 128);
}

// A strip's map reaches beyond its valid rectangle: the block's last samples interpolate towards
// the map's next column and row, and only the map's own last ones have no further sample.
TEST(StrengthPasses, WhiteInterpolatesTowardsTheMapBeyondTheStrip) {
  constexpr int kStep = 4, kSide = 8, kMapSide = 4, kStrength = 256;
  std::vector<uint8_t> strength(kMapSide * kMapSide);
  // The multiplier is odd, so the 16 map values all differ modulo 256 and a wrong neighbour would
  // change the result.
  for (size_t i = 0; i < strength.size(); ++i) strength[i] = static_cast<uint8_t>(37 + 61 * i);
  // The first strip ends at map column 2, which exists and has to be used for interpolation; the
  // second ends at the map's edge, where column 3 is repeated.
  for (const Rect valid : {Rect{0, 0, 2, 2}, Rect{2, 2, 4, 4}}) {
    std::vector<uint8_t> bytes(kSide * kSide, 100);
    PL31CB block{};
    block.data = bytes.data();
    block.format = kBlockU8;
    block.width = block.height = block.pitch = kSide;
    block.image_width = block.image_height = kSide;
    const Mask map = {strength.data(), kMapSide, kMapSide, kMapSide, valid};
    ASSERT_EQ(PL31Flt_Block_White(nullptr, &block, &map, kStep, kStrength, &block), kOk);
    auto value = [&](int column, int row) {
      return int{strength[std::min(row, kMapSide - 1) * kMapSide + std::min(column, kMapSide - 1)]};
    };
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // The block's first sample corresponds to the corner of the valid rectangle, so strip
        // positions are offset by it.
        const int column = valid.left + x / kStep, row = valid.top + y / kStep;
        const int i = x % kStep, j = y % kStep;
        const int64_t mixed =
            (kStep - j) * ((kStep - i) * value(column, row) + i * value(column + 1, row)) +
            j * ((kStep - i) * value(column, row + 1) + i * value(column + 1, row + 1));
        // The bilinear weights sum to 16, so a uniform map of 255 gives mixed = 4080 and f = 255.
        // A sample of 100 then has t = 99 and becomes (100 * 157 + 256 * 99) >> 8 = 160.
        const int64_t f = (kStrength * (4096 / (kStep * kStep)) * mixed) >> 20;
        const int64_t t = (100 * f) >> 8;
        ASSERT_EQ(bytes[y * kSide + x], (100 * (256 - t) + 256 * t) >> 8)
            << "at " << x << "," << y << " of the strip at " << valid.left;
      }
    }
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(PyramidKernels, MaskBlendedExpandLeavesCopiesOrBlends) {
  const uint8_t coarse[4 * 4] = {100, 100, 100, 100, 100, 100, 100, 100,
                                 100, 100, 100, 100, 100, 100, 100, 100};
  // One entry covers two fine columns: 5 or less leaves them, 250 or more replaces them with the
  // expansion, and values between blend.
  const uint8_t mask[4] = {5, 250, 128, 0};
  for (const auto expand : {PL31ExpandBlockByMask, PL31ExpandBlockByMask_U8}) {
    std::vector<uint8_t> fine(8 * 4, 200);
    ASSERT_EQ(expand(fine.data(), 8, 0, 8, 0, 2, coarse, 4, 4, 4, mask, 4, 2, 2), kOk);
    EXPECT_EQ(fine[0], 200);  // 5: untouched.
    EXPECT_EQ(fine[2], 100);  // 250: the expansion.
    // The fine value lies 100 above the expansion, and weight 128 keeps half of that, giving 150.
    EXPECT_EQ(fine[4], (100 * 256 + 128 * 100 + 128) >> 8);
    EXPECT_EQ(fine[6], 200);
  }
}

TEST(PyramidKernels, PackedLumaReduceMatchesThePlanarOne) {
  constexpr int kW = 12, kH = 8;
  std::vector<uint8_t> yuyv(kW * 2 * kH), gray(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint8_t luma = static_cast<uint8_t>(x * 13 + y * 29);
      // The sum wraps beyond 255, which is harmless because both buffers get the same byte.
      gray[y * kW + x] = luma;
      yuyv[y * 2 * kW + 2 * x] = luma;
      yuyv[y * 2 * kW + 2 * x + 1] = 128;
    }
  }
  const SkinImage packed = {kW, kH, kSkinYuyv, {2 * kW}, {yuyv.data()}};
  PL31CB block{};
  const int32_t size[2] = {kW / 2, kH / 2};
  ASSERT_EQ(PL31CB_Init_Ex(nullptr, &block, kBlockU8, nullptr, size, kW / 2, kH / 2), kOk);
  ASSERT_EQ(PL31ReduceYBlock(nullptr, &block, &packed), kOk);
  // Away from the first row and column both use the full [1 2 1] taps.
  for (int j = 1; j < kH / 2; ++j) {
    for (int i = 1; i < kW / 2; ++i) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = std::min(2 * i + dx, kW - 1), y = std::min(2 * j + dy, kH - 1);
          sum += (dy == 0 ? 2 : 1) * (dx == 0 ? 2 : 1) * gray[y * kW + x];
        }
      }
      EXPECT_EQ(block.data[j * block.pitch + i], (sum + 8) >> 4) << i << "," << j;
    }
  }
  // RGB has no luma samples to pick out, so the reduce refuses it and does not convert.
  const SkinImage rgb = {kW, kH, kSkinRgb, {3 * kW}, {yuyv.data()}};
  EXPECT_EQ(PL31ReduceYBlock(nullptr, &block, &rgb), kErrUnsupportedFormat);
  PL31CB_Release(nullptr, &block);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(ChannelAccess, LoadAtTheImageEdgeMirrorsWhatLiesOutside) {
  std::vector<uint8_t> plane(20 * 10);
  // Each byte equals its own index, so a loaded value tells which image pixel it came from.
  for (int i = 0; i < 200; ++i) plane[i] = static_cast<uint8_t>(i);
  PL31CB block{};
  const MarginRect margins = {4, 4, 4, 4};
  const int32_t size[2] = {8, 4};
  ASSERT_EQ(PL31CB_Init_Ex(nullptr, &block, kBlockU8, &margins, size, 20, 10), kOk);
  block.x = 2;  // The window starts at image column -2 and row -4.
  PL31CB_UpdateBlockEx(&block, nullptr, 1, plane.data(), 20, kSkinGray, 1, 0);
  auto at = [&](int x, int y) { return int{block.data[y * block.pitch + x]}; };
  // The window starts at -2, so block columns 0 and 1 are image columns -2 and -1. They mirror
  // about column 0 without repeating it: -1 takes column 1 and -2 takes column 2. Row -1 takes row
  // 1 in the same way.
  EXPECT_EQ(at(2, 4), plane[0]);  // Image column 0 at block column left - x.
  EXPECT_EQ(at(1, 4), at(3, 4));
  EXPECT_EQ(at(0, 4), at(4, 4));
  EXPECT_EQ(at(5, 3), at(5, 5));
  // A block whose valid area starts past the image is neither loaded nor stored.
  PL31CB outside = block;
  // The valid area now starts at column 20 of a 20-pixel row. This copy shares its data pointer
  // with the original block, so only the original is released.
  outside.x = 20;
  std::vector<uint8_t> before = plane;
  EXPECT_EQ(PL31CB_UpdateValid(&outside, 0, plane.data(), 20, kSkinGray, 1, 0), kOk);
  EXPECT_EQ(plane, before);
  PL31CB_Release(nullptr, &block);
}

TEST(BlockPyramid, ChromaPlanesOfAnOddWidthImage) {
  PL31IPB pyramid{};
  const int32_t size[2] = {64, 32};
  ASSERT_EQ(PL31IPB_Create(nullptr, &pyramid, kSkinNv21, 641, 480, size, nullptr, nullptr, 3, 2, 1),
            kOk);
  // NV21 stores two planes, but the pyramid separates U and V and so works with three.
  ASSERT_EQ(pyramid.planes, 3);
  EXPECT_EQ(pyramid.plane[0].gauss[0].image_width, 641);
  // The odd width is halved downwards, 641 / 2 = 320, so the last luma column has no chroma column
  // of its own.
  EXPECT_EQ(pyramid.plane[1].gauss[0].image_width, 320);
  EXPECT_EQ(pyramid.plane[2].gauss[0].image_height, 240);
  ASSERT_EQ(PL31IPB_SetPosEx(&pyramid, 64, 32, 64, 32, 641, 480), 1);
  // Positions are given in luma pixels and halved for chroma, (64, 32) to (32, 16); the next
  // coarser luma level halves them as well.
  EXPECT_EQ(pyramid.plane[1].gauss[0].x, 32);
  EXPECT_EQ(pyramid.plane[1].gauss[0].y, 16);
  EXPECT_EQ(pyramid.plane[0].gauss[1].x, 32);
  PL31IPB_Release(nullptr, &pyramid);
}

}  // namespace
}  // namespace quarnel
