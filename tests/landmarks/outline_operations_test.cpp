// The outline search's building blocks: the zoomers, gray and integral images, classifiers and
// sampling, the numeric toolkit, the initial shape, the turns and the resampler.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "landmarks/outline/operations.h"

namespace quarnel {
namespace {

// Checks the building blocks of the outline search one by one against values worked out by hand.
// Gray and Integral wrap the makers that lay an image out in a buffer the caller supplies: header,
// row pointers and pixels share one block, so the vector must outlive the image pointer and must
// not be resized. The block is declared first because the image is built inside it. IntegImage
// fills the integral images from a gray one, and the feature, deviation and classifier tests then
// read windows from them. Later tests use plain arrays or the Work picture.
struct Gray {
  std::vector<uint8_t> block;
  ImageChar* image;
  Gray(int w, int h)
      : block(sizeof(ImageChar) + sizeof(uint8_t*) * h + static_cast<size_t>(w) * h + 8),
        image(makeImageChar_buff(block.data(), w, h)) {}
};

// Takes the picture's size and adds one row and one column, which IntegImage fills with zeros. A
// box sum can then subtract the entries above and to the left of a window even when it starts at
// 0.
struct Integral {
  std::vector<uint8_t> block;
  ImageInt* image;
  Integral(int w, int h)
      : block(sizeof(ImageInt) + sizeof(int32_t*) * (h + 1) + 4 * (w + 1) * (h + 1) + 8),
        image(makeImageInt_buff(block.data(), w + 1, h + 1)) {}
};

// Steps are in 1/1024 of a pixel and sampling starts at 512, so output c reads source (512 + c *
// step) >> 10. Step 1024 copies; step 2048 reads 0, 2, 4, 6, so output (1, 1) holds source byte
// 18.
TEST(OutlineZoom, StepsSampleFromHalfAUnitIn) {
  uint8_t src[8 * 8];
  for (int i = 0; i < 64; ++i) src[i] = static_cast<uint8_t>(i);
  uint8_t same[64], half[16];
  ZoomYUV422HY_gvs(same, 8, 1024, 8, src, 8, 8);
  EXPECT_EQ(0, std::memcmp(same, src, 64));
  ZoomLPYIUV420Y_gvs(half, 8, 2048, 4, src, 4, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(half[r * 4 + c], src[2 * r * 8 + 2 * c]);
}

TEST(OutlineZoom, PackedSplitAndInterleaveRoundTrip) {
  // 8 x 2 packed Y0 U Y1 V, at step 1024.
  uint8_t packed[2 * 16], swapped[2 * 16];
  for (int i = 0; i < 32; ++i) packed[i] = static_cast<uint8_t>(i * 7 + 1);
  for (int g = 0; g < 8; ++g) {  // Y1 V Y0 U from Y0 U Y1 V.
    swapped[4 * g] = packed[4 * g + 2];
    swapped[4 * g + 1] = packed[4 * g + 3];
    swapped[4 * g + 2] = packed[4 * g];
    swapped[4 * g + 3] = packed[4 * g + 1];
  }
  for (const bool alt : {false, true}) {
    uint8_t y[16], u[8], v[8], back[32];
    if (alt)
      ZoomYVYU2_YUV_gvs(y, u, v, 16, 1024, 8, swapped, 8, 2);
    else
      ZoomYUV_YUV422_gvs(y, u, v, 16, 1024, 8, packed, 8, 2);
    YUV2YUYV422_gvs(y, u, v, 8, 2, back);
    EXPECT_EQ(0, std::memcmp(back, packed, 32)) << alt;
  }
  // Three pixels contain a full Y0 U Y1 V set, yet nothing is written, so the group meant here is
  // wider than that. The first packed byte is 1, so a write would replace the 9.
  uint8_t y[4] = {9, 9, 9, 9}, u[2] = {9, 9}, v[2] = {9, 9};
  ZoomYUV_YUV422_gvs(y, u, v, 16, 1024, 4, packed, 3, 1);  // No whole group: nothing written.
  EXPECT_EQ(y[0], 9);
  EXPECT_EQ(u[0], 9);
}

TEST(OutlineZoom, InterleavedChromaSplitsByLayout) {
  const uint8_t row[8] = {10, 20, 11, 21, 12, 22, 13, 23};
  uint8_t a[4], b[4];
  // The step counts bytes, two to a pair, so 2048 takes each pair in turn: the first output gets
  // 10, 11, 12, 13 and the second 20, 21, 22, 23.
  ZoomLPYIUV420UV_gvs(a, b, 2048, 4, row, 4, 1, 8);
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(b[3], 23);
}

TEST(OutlineZoom, YuvToBgrClampsAndLeavesAnOddPixel) {
  uint8_t grey[4] = {128, 128, 128, 128}, out[7] = {};
  out[6] = 77;
  QRC_YUV4222RGB(grey, out, 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 128);
  uint8_t bright[4] = {255, 128, 255, 255}, hot[6];
  QRC_YUV4222RGB(bright, hot, 2);
  EXPECT_EQ(hot[0], 255);
  EXPECT_EQ(hot[1], 255);
  EXPECT_EQ(hot[2], 255);
  uint8_t three[9];
  std::memset(three, 5, 9);
  QRC_YUV4222RGB(grey, three, 3);
  EXPECT_EQ(three[6], 5);  // The unpaired third pixel is not converted.
}

TEST(OutlineImages, GrayFromEachFormat) {
  Gray gray(2, 2);
  const uint8_t yuyv[8] = {1, 50, 2, 60, 3, 50, 4, 60};  // Rows (2*2+3)&~3 = 4 bytes apart.
  EXPECT_EQ(Buff2Img(yuyv, kFormatYuyv, 2, 2, 0, gray.image), 0);
  EXPECT_EQ(gray.image->rows[1][1], 4);
  const uint8_t bgr[2 * 6] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 10, 10, 10};
  // Blue comes first in a pixel, so the first one is pure red and gives 306 * 255 >> 10 = 76, and
  // the second is pure green and gives 149. The grey pixel keeps its 10, so the weights add up to
  // at least 1024.
  EXPECT_EQ(Buff2Img(bgr, kFormatBgr, 2, 2, 6, gray.image), 0);
  EXPECT_EQ(gray.image->rows[0][0], (306 * 255) >> 10);
  EXPECT_EQ(gray.image->rows[0][1], (601 * 255) >> 10);
  EXPECT_EQ(gray.image->rows[1][1], 10);
  EXPECT_EQ(Buff2Img(bgr, 0x601, 2, 2, 6, gray.image), 1);
  EXPECT_EQ(gray.image->rows[1][1], 10);
}

TEST(OutlineImages, IntegralImagesAndBoxFeatures) {
  Gray one(1, 1);
  one.image->rows[0][0] = 7;
  Integral ii(1, 1), sq(1, 1);
  IntegImage(one.image, ii.image, sq.image);
  EXPECT_EQ(ii.image->rows[0][0], 0);
  EXPECT_EQ(ii.image->rows[0][1], 0);
  EXPECT_EQ(ii.image->rows[1][0], 0);
  EXPECT_EQ(ii.image->rows[1][1], 7);
  EXPECT_EQ(sq.image->rows[1][1], 49);

  // Columns 0..8 hold their own index: kind 3 on 9 columns splits at 2 and 5.
  Gray ramp(9, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 9; ++c) ramp.image->rows[r][c] = static_cast<uint8_t>(c);
  Integral rii(9, 2);
  IntegImage(ramp.image, rii.image, nullptr);
  HaarFeature f{};
  f.width = 9;
  f.height = 2;
  configHaarFeatureBlocks(&f, 3);
  EXPECT_EQ(f.blocksX, 3);
  EXPECT_EQ(HaarFeatureExtractor(rii.image, &f, 0, 0),
            2 * ((0 + 1) - (2 + 3 + 4) + (5 + 6 + 7 + 8)));
  configHaarFeatureBlocks(&f, 1);
  // Kind 1 splits at 9 / 2 = 4, so the odd column goes to the right half: 2 * (6 - 30) = -48.
  EXPECT_EQ(HaarFeatureExtractor(rii.image, &f, 0, 0), 2 * ((0 + 1 + 2 + 3) - (4 + 5 + 6 + 7 + 8)));
  // Kind 6 is not taken: the kind is reset to 0, and the extractor returns 0 for such a feature
  // even on a ramp.
  configHaarFeatureBlocks(&f, 6);
  EXPECT_EQ(f.kind, 0);
  EXPECT_EQ(HaarFeatureExtractor(rii.image, &f, 0, 0), 0);
}

TEST(OutlineImages, FlatWindowsHaveNoDeviation) {
  Gray flat(12, 12);
  for (int r = 0; r < 12; ++r) std::memset(flat.image->rows[r], 200, 12);
  Integral ii(12, 12), sq(12, 12);
  IntegImage(flat.image, ii.image, sq.image);
  // A window without variation gives 0 instead of an infinite reciprocal, so a feature value
  // multiplied by it becomes 0.
  EXPECT_EQ(InvDev_II_II2(ii.image, sq.image, 0, 0, 8, 8), 0.0f);
  // 144's approximate reciprocal is not exact: the residue is a small variance, or none.
  const float g = InvDev_II_II2(ii.image, sq.image, 0, 0, 12, 12);
  EXPECT_TRUE(g == 0.0f || std::isfinite(g));
  // A checker of 0 and 100 has deviation 50.
  Gray check(8, 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) check.image->rows[r][c] = ((r + c) & 1) ? 100 : 0;
  Integral cii(8, 8), csq(8, 8);
  IntegImage(check.image, cii.image, csq.image);
  // Half the pixels are 0 and half 100: the mean is 50, the mean square 5000 and the variance 5000
  // - 2500 = 2500.
  EXPECT_NEAR(InvDev_II_II2(cii.image, csq.image, 0, 0, 8, 8), 1.0 / 50, 1e-4);
}

TEST(OutlineClassifiers, BinsAtTheRangeEndsAndSum) {
  std::vector<uint8_t> block(4096);
  LutListRT* list = makeLutListRT_buff(block.data(), 2, 32, 8, 8);
  ASSERT_EQ(list->count, 2);
  for (int i = 0; i < 2; ++i) {
    WeakLUT* w = list->items[i];
    for (int b = 0; b < 32; ++b) w->lut[b] = static_cast<int16_t>(b * (i + 1));
    w->feature->kind = 1;
    w->feature->width = 8;
    w->feature->height = 8;
    const float lo = -1.0f, hi = 1.0f;
    w->lo = static_cast<int32_t>(lo * 65536.0f);
    w->hi = static_cast<int32_t>(hi * 65536.0f);
    // lo and hi are 16.16 fixed point and scale is 32768 / 2 = 16384, so (v - lo) * scale covers
    // 2^31 over the range and one of the 32 bins takes 2^26. A v of 0 gives 65536 * 16384 = 2^30,
    // the start of bin 16.
    w->scale = static_cast<int32_t>(32768.0f / (hi - lo));
  }
  // Left half 0, right half 100: the feature is strongly negative.
  Gray g(8, 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) g.image->rows[r][c] = c < 4 ? 0 : 100;
  Integral ii(8, 8), sq(8, 8);
  IntegImage(g.image, ii.image, sq.image);
  EXPECT_EQ(RunLutListRT(list, ii.image, sq.image, 0, 0, 8, 8), 0);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) g.image->rows[r][c] = c < 4 ? 100 : 0;
  IntegImage(g.image, ii.image, sq.image);
  EXPECT_EQ(RunLutListRT(list, ii.image, sq.image, 0, 0, 8, 8), 31 + 62);
  // A tiny deviation makes a huge product: it saturates to the top bin instead of wrapping.
  EXPECT_EQ(weakLUTRT(list->items[0], 32, ii.image, INT32_MAX, 0, 0), 31);
  // v exactly at lo is bin 0, at hi bin 31, and zero the middle bin.
  WeakLUT* w = list->items[0];
  Gray flat(8, 8);
  for (int r = 0; r < 8; ++r) std::memset(flat.image->rows[r], 9, 8);
  IntegImage(flat.image, ii.image, sq.image);
  EXPECT_EQ(weakLUTRT(w, 32, ii.image, 0, 0, 0), 16);
  w->lo = 0;
  EXPECT_EQ(weakLUTRT(w, 32, ii.image, 0, 0, 0), 0);
  w->lo = -65536;
  // Only hi differs from the call that gave bin 16, and scale is unchanged, so the top bin comes
  // from comparing v with hi and not from the product.
  w->hi = 0;
  EXPECT_EQ(weakLUTRT(w, 32, ii.image, 0, 0, 0), 31);
}

TEST(OutlineSampling, ReversedRowWeightsAndTheLastColumn) {
  Gray g(3, 3);
  const uint8_t rows[3][3] = {{0, 0, 0}, {100, 100, 100}, {200, 200, 200}};
  for (int r = 0; r < 3; ++r) std::memcpy(g.image->rows[r], rows[r], 3);
  EXPECT_EQ(Inter(g.image, 0, 0, 0, 0), 100);  // With wy 0 the lower row takes all the weight.
  EXPECT_EQ(Inter(g.image, 0, 0, 0, 65535), 0);
  EXPECT_EQ(Inter(g.image, 2 * 65536, 0, 0, 0), 0);  // The last column cannot be interpolated.
  EXPECT_EQ(Inter(g.image, -1, 0, 0, 0), 0);
  // The affine sampler at identity, whole steps: every pixel reads its lower neighbour row.
  Gray out(2, 2);
  ImageAffine(g.image, out.image, 65536, 0, 0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(out.image->rows[0][0], 100);
  EXPECT_EQ(out.image->rows[1][1], 200);
  // Masked pixels whose byte is 0 keep their value.
  Gray mask(2, 2);
  std::memset(mask.image->rows[0], 0, 2);
  std::memset(mask.image->rows[1], 1, 2);
  out.image->rows[0][0] = 42;
  ImageAffine(g.image, out.image, 65536, 0, 0, 0, 0, 0, 0, 0, mask.image);
  EXPECT_EQ(out.image->rows[0][0], 42);
  // The weights have 13 bits each, so 8192 * 8192 = 2^26 cancels the shift and the full weight
  // gives back 200.
  EXPECT_EQ(out.image->rows[1][0], (8192LL * 200 * 8192 >> 26));
}

TEST(OutlineMaths, FastRootsAndReciprocal) {
  EXPECT_NEAR(FastSqrt(4.0f), 2.0f, 2e-4);
  EXPECT_EQ(FastSqrt(0.0f), 0.0f);
  EXPECT_NEAR(FastSqrtInver(4.0f), 0.5f, 0.5f * 2e-3);
  EXPECT_NEAR(InvFloat(64.0f), 1.0f / 64, 1e-9);
  EXPECT_NEAR(InvFloat(144.0f) * 144.0f, 1.0f, 5e-3);
  // A vertical line gives 0 and not 90: with equal x values there is no slope to take an angle
  // from.
  EXPECT_EQ(AngLine2X({3, 1}, {3, 7}), 0.0f);
  EXPECT_NEAR(AngLine2X({0, 0}, {1, 1}), 45.0f, 1e-3);
  EXPECT_NEAR(dist_pnt2line({0, 5}, {-3, 0}, {4, 0}), 5.0f, 1e-2);
  EXPECT_NEAR(PntDist({0, 0}, {3, 4}), 5.0f, 1e-3);
  EXPECT_EQ(CutScale(5, 0, 2), 1.0f);
  EXPECT_EQ(CutScale(-5, 0, 2), 0.0f);
  float zeros[3] = {0, 0, 0}, v[2] = {1, 3};
  fNormalize(zeros, 3);
  EXPECT_EQ(zeros[1], 0.0f);
  fNormalize(v, 2);
  // The values are divided by their sum, 3 / 4 = 0.75, and not by their length, which would give
  // about 0.95.
  EXPECT_FLOAT_EQ(v[1], 0.75f);
  // The result is negative zero, which compares equal to 0, so the sign bit has to be looked at.
  EXPECT_TRUE(std::signbit(AbsVal(0.0f)));
  const int32_t on[4] = {0, 3, 0, -1};
  EXPECT_EQ(GetTurnOns(on, 4), 2);
  EXPECT_EQ(GetTurnOns(on, 0), 0);
  int32_t sort[5] = {5, -1, 3, 3, 0};
  BubbleSortInt(sort, 5);
  EXPECT_EQ(sort[0], -1);
  EXPECT_EQ(sort[4], 5);
}

TEST(OutlineMaths, RandomCarryIsSigned) {
  RandState s{0xFFFFFFFFu, -1};
  // The carry of -1 is subtracted; read as unsigned it would add 4294967295. With a = 1554115554
  // the sum is a * 2^32 - a - 1, so the result is 2740851741 and the new carry is a - 1 =
  // 1554115553.
  const uint64_t t = uint64_t{0xFFFFFFFFu} * 1554115554u - 1;
  EXPECT_EQ(RandInt(&s), static_cast<uint32_t>(t));
  EXPECT_EQ(static_cast<uint32_t>(s.c), static_cast<uint32_t>(t >> 32));
}

TEST(OutlineMaths, RankedListKeepsTheTenBest) {
  RankedRect entries[kRankedListCapacity];
  RankedList list{0, entries};
  for (int r = 100; r > 0; r -= 10) InsertSortRankedRects(&list, r, r, 0, 1, 1);
  ASSERT_EQ(list.count, 10);
  InsertSortRankedRects(&list, 5, 999, 0, 1, 1);  // Below all: dropped.
  EXPECT_EQ(entries[9].rank, 10);
  InsertSortRankedRects(&list, 10, 777, 0, 1, 1);  // Equal to the tenth: replaces it.
  EXPECT_EQ(entries[9].x, 777);
  InsertSortRankedRects(&list, 50, 555, 0, 1, 1);  // Equal to an earlier one: goes in front.
  // Ranks 100 to 60 fill places 0 to 4, so the new entry takes place 5, the old 50 moves to 6 and
  // the last entry falls off the end.
  EXPECT_EQ(entries[5].x, 555);
  EXPECT_EQ(entries[6].x, 50);
  RankedRect mixed[3] = {{1, 0, 0, 0, 0}, {3, 1, 0, 0, 0}, {3, 2, 0, 0, 0}};
  RankedList m{3, mixed};
  BubbleSortRects(&m);
  EXPECT_EQ(mixed[0].x, 1);  // Stable among equal ranks.
  EXPECT_EQ(mixed[1].x, 2);
  EXPECT_EQ(mixed[2].rank, 1);
}

TEST(OutlineMaths, KMeansSplitsTwoGroupsAndNeverLeavesOneEmpty) {
  float samples[20];
  for (int i = 0; i < 10; ++i) {
    samples[2 * i] = i < 6 ? 0.0f + i * 0.1f : 50.0f + i * 0.1f;
    samples[2 * i + 1] = i < 6 ? 0.0f : 40.0f;
  }
  int32_t labels[10];
  EXPECT_EQ(KMeansCluster(nullptr, samples, 10, 2, 2, labels, 10, 1.0), 0);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(labels[i], labels[0]);
  for (int i = 7; i < 10; ++i) EXPECT_EQ(labels[i], labels[6]);
  EXPECT_NE(labels[0], labels[6]);
  float same[20] = {};
  EXPECT_EQ(KMeansCluster(nullptr, same, 10, 2, 2, labels, 10, 1.0), 0);
  int count1 = 0;
  for (int i = 0; i < 10; ++i) count1 += labels[i];
  // With identical samples the distances cannot separate the clusters. Labels are 0 or 1, so a sum
  // from 1 to 9 means that both clusters have a member.
  EXPECT_GT(count1, 0);
  EXPECT_LT(count1, 10);
  int32_t single = 7;
  EXPECT_EQ(KMeansCluster(nullptr, samples, 1, 2, 2, &single, 10, 1.0), 0);
  EXPECT_EQ(single, 0);
  EXPECT_EQ(KMeansCluster(nullptr, samples, 0, 2, 2, labels, 10, 1.0), 0);
}

TEST(OutlineInitial, RectangleGuessAndKeyPointRefinement) {
  GvsRect rect{100, 100, 200, 200};
  Point guess[95];
  Rect2Guess(&rect, guess, map_x, map_y);
  EXPECT_EQ(guess[9].x, 202);
  EXPECT_EQ(guess[9].y, 307);
  EXPECT_EQ(guess[39].x, 147);
  EXPECT_EQ(guess[39].y, 162);

  Point keys[16];
  for (int k = 0; k < 16; ++k)
    keys[k] =
        guess[std::array<int, 16>{39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9, 67}[k]];
  keys[0] = {100, 100};
  keys[3] = {150, 100};
  Point out[95];
  GuessPnt(out, rect, keys);
  // Keys 0 and 3 belong to points 39 and 45 and are 50 apart. Both points land 10 to the right of
  // their keys, and point 42 lands at the keys' middle plus the same 10, 125 + 10 = 135.
  EXPECT_EQ(out[39].x, 110);
  EXPECT_EQ(out[39].y, 90);
  EXPECT_EQ(out[45].x, 160);
  EXPECT_EQ(out[42].x, 135);
  EXPECT_EQ(out[42].y, 78);
  EXPECT_EQ(out[48].y, 102);
}

TEST(OutlineInitial, SheetIsDividedAndTakenOrIgnored) {
  GvsRect rect{100, 100, 200, 200};
  Point guess[95], keys[16], out[95], sheet[95];
  Rect2Guess(&rect, guess, map_x, map_y);
  for (int k = 0; k < 16; ++k) keys[k] = guess[39];
  for (int i = 0; i < 95; ++i) sheet[i] = Point{i + 1, 2 * i + 1};
  InitialPnt(out, rect, keys, sheet);
  for (int i = 0; i < 95; ++i) {
    EXPECT_EQ(out[i].x, i + 1);
    EXPECT_EQ(out[i].y, 2 * i + 1);
  }
  // A sheet of zeros, or one whose first point is the guess, starts from the key points.
  Point zeros[95] = {};
  InitialPnt(out, rect, keys, zeros);
  // All keys coincide here, so the distance between keys 0 and 3 is 0, and the shift of 10 that a
  // distance of 50 gives disappears.
  EXPECT_EQ(out[39].x, guess[39].x);
  EXPECT_EQ(out[39].y, guess[39].y);
  std::memcpy(sheet, guess, sizeof sheet);
  sheet[50] = Point{1, 1};
  InitialPnt(out, rect, keys, sheet);
  EXPECT_EQ(out[50].x, keys[0].x);  // Refined from the key points, not the sheet.
}

// A zeroed YUYV picture with rows of 2 * width bytes. Luma sits at every second byte, hence the 2
// * x in y(). The image record points into pixels, so pixels is declared first.
struct Work {
  std::vector<uint8_t> pixels;
  GvsImage image;
  Work(int w, int h)
      : pixels(static_cast<size_t>(2) * w * h), image{kFormatYuyv, pixels.data(), w, h, 2 * w} {}
  uint8_t& y(int x, int r) { return pixels[static_cast<size_t>(r) * 2 * image.width + 2 * x]; }
};

TEST(OutlineTurns, RightAnglesAboutTheFaceAndBack) {
  Work src(8, 8), dst(8, 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) src.y(c, r) = static_cast<uint8_t>(1 + r * 8 + c);
  GvsRotation rot{};
  // Centre (4, 4): the 180 turn maps (i, j) to (8 - i, 8 - j); row and column 0 stay zero.
  EXPECT_EQ(RotateImg_180_YUV422(&src.image, &dst.image, 0, 0, 8, 8, &rot), 0);
  // Column 0 would read source column 8 - 0 = 8, one past the last, so it is not written. The
  // source holds 1 to 64, so a 0 can only be an untouched pixel.
  EXPECT_EQ(dst.y(0, 3), 0);
  EXPECT_EQ(dst.y(3, 0), 0);
  EXPECT_EQ(dst.y(1, 1), src.y(7, 7));
  EXPECT_EQ(rot.row0[0], -1);
  EXPECT_EQ(RotateImg_90_YUV422(&src.image, &dst.image, 0, 0, 8, 8, &rot), 0);
  // The turn reads source (cx - cy + j, cx + cy - i) for output (i, j): output (2, 3) shows source
  // (3, 6), which holds 1 + 48 + 3 = 52.
  EXPECT_EQ(dst.y(2, 3), src.y(4 - 4 + 3, 4 + 4 - 2));
  EXPECT_EQ(rot.row0[1], 1);
  // A point turned by the record and turned back comes home.
  Point pts[95], back[95];
  for (int i = 0; i < 95; ++i) pts[i] = Point{i % 7, i % 5};
  for (auto* turn : {RotateImg_90_YUV422, RotateImg_270_YUV422, RotateImg_180_YUV422}) {
    ASSERT_EQ(turn(&src.image, &dst.image, 1, 1, 5, 5, &rot), 0);
    // Destination (x, y) shows the source pixel PntsRotateBack gives for it.
    for (int i = 0; i < 95; ++i) {
      // This ties the turn of the pixels to the turn of the points: both must use the same centre
      // and directions, or an outline would be mapped back to other pixels than those it was found
      // on.
      PntsRotateBack(pts, back, &rot);
      if (back[i].x > 0 && back[i].x < 8 && back[i].y > 0 && back[i].y < 8) {
        EXPECT_EQ(dst.y(pts[i].x, pts[i].y), src.y(back[i].x, back[i].y)) << i;
      }
    }
  }
  EXPECT_EQ(RotateImg_90_YUV422(&src.image, &dst.image, 0, 0, 8, 8, nullptr), 1);
  EXPECT_EQ(0, std::memcmp(src.pixels.data(), dst.pixels.data(), src.pixels.size()));
  Work small(4, 4);
  EXPECT_EQ(RotateImg_90_YUV422(&src.image, &small.image, 0, 0, 8, 8, &rot), -2);
  GvsImage none{kFormatYuyv, nullptr, 8, 8, 16};
  EXPECT_EQ(RotateImg_90_YUV422(&none, &dst.image, 0, 0, 8, 8, &rot), -1);
}

TEST(OutlineResample, BlocksAreasAndBilinear) {
  std::vector<uint8_t> src(200 * 200), dst(40 * 40);
  for (int i = 0; i < 200 * 200; ++i) src[i] = static_cast<uint8_t>((i % 200) / 5 * 3 + i / 1000);
  ASSERT_EQ(ResampleImage(nullptr, 200, 200, 200, 40, 40, 40, src.data(), dst.data(), 1, 1), 0);
  // 200 / 40 is exactly 5, so an output pixel is the mean of a 5 x 5 block, rounded down. Output
  // column 2 of row 1 covers source columns 10 to 14 and rows 5 to 9.
  int sum = 0;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) sum += src[(5 + r) * 200 + 10 + c];
  EXPECT_EQ(dst[40 + 2], sum / 25);
  // Area averaging of a flat image stays flat.
  std::vector<uint8_t> flat(10 * 10, 90), three(3 * 3);
  ASSERT_EQ(ResampleImage(nullptr, 10, 10, 10, 3, 3, 3, flat.data(), three.data(), 1, 1), 0);
  for (uint8_t v : three) EXPECT_NEAR(v, 90, 1);
  // Enlarging 2 x 2 to 4 x 4: the first column repeats source column 0.
  const uint8_t tiny[4] = {0, 100, 0, 100};
  uint8_t big[16];
  ASSERT_EQ(ResampleImage(nullptr, 2, 2, 2, 4, 4, 4, tiny, big, 1, 1), 0);
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(big[3], 100);
  // Output 1 has its centre at 1.5 / 2 - 0.5 = 0.25 between the two columns and gets 25. Output 0
  // falls at -0.25 and output 3 at 1.25, and both are held at the nearest column.
  EXPECT_EQ(big[1], 25);
  EXPECT_EQ(ResampleImage(nullptr, 2, 2, 2, 0, 4, 4, tiny, big, 1, 1), -1);
  EXPECT_EQ(ResampleImage(nullptr, 2, 2, 2, 4, 4, 4, tiny, big, 1, 2), 0);
  EXPECT_EQ(ResampleImage(nullptr, 2, 2, 2, 4, 4, 4, nullptr, big, 1, 1), -1);
}

}  // namespace
}  // namespace quarnel
