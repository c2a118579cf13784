// The toolkit outside the extractor's road: clustering, Otsu splits, rotations, colour and
// position filters, and the prior helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "matting/face_matting.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// Owns one image with interleaved channels. at() addresses bytes, so on a 32-bit image it reaches
// single bytes, not words.
struct Plain {
  Plain(int w, int h, int depth = 8, int channels = 1)
      : image(qfvideomskd_CreateImg(nullptr, w, h, depth, channels)) {}
  ~Plain() { qfvideomskd_ReleaseImg(nullptr, &image); }
  uint8_t& at(int x, int y, int c = 0) { return image->rows[y][x * image->channels + c]; }
  // Sets every byte of the buffer, so on a 32-bit image fill(7) does not store the number 7 in
  // each word.
  void fill(uint8_t v) { std::memset(image->data, v, image->size); }
  PlainImage* image;
};

TEST(MattingToolkit, OtsuSplitsTwoLevelsAtTheFirstBestThreshold) {
  Plain grey(10, 10), region(10, 10), out(10, 10);
  region.fill(255);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) grey.at(x, y) = x < 5 ? 40 : 200;
  int32_t score = 0;
  // Every threshold from 41 to 200 splits the two levels alike, and the lowest wins. A pixel equal
  // to the threshold belongs to the upper side.
  EXPECT_EQ(qfvideomskd_Otsu_Local(nullptr, grey.image, region.image, out.image, &score), 41);
  EXPECT_EQ(out.at(7, 3), 255);
  EXPECT_EQ(out.at(2, 3), 0);
  // A later split whose score lies between the best so far and its integer part does not win.
  const std::pair<int, int> levels[] = {{235, 5}, {72, 4}, {137, 2}, {133, 5}};
  int at = 0;
  for (const auto& [level, count] : levels)
    for (int k = 0; k < count; ++k, ++at) grey.at(at % 10, at / 10) = static_cast<uint8_t>(level);
  // The mask covers just the 16 pixels written above; what is left of the old picture must not
  // count. A threshold of 235 sets the five brightest apart from the other eleven.
  Plain few(10, 10);
  for (int k = 0; k < at; ++k) few.at(k % 10, k / 10) = 255;
  EXPECT_EQ(qfvideomskd_Otsu_Local(nullptr, grey.image, few.image, out.image, &score), 235);
  grey.fill(90);
  // One level cannot be split, which gives -1. The code -2 below means something else: it answers
  // a rectangle that starts on the image's edge and an empty region.
  EXPECT_EQ(qfvideomskd_Otsu_Local(nullptr, grey.image, region.image, out.image, &score), -1);
  const Rect touching = {0, 0, 9, 5};
  EXPECT_EQ(qfvideomskd_Otsu_Local_Rect(nullptr, grey.image, region.image, &touching, 0, out.image,
                                        &score),
            -2);
  region.fill(0);
  EXPECT_EQ(qfvideomskd_Otsu_Local(nullptr, grey.image, region.image, out.image, &score), -2);
}

TEST(MattingToolkit, KMeansSeparatesTwoColoursAndRefusesWhatItCannotSeed) {
  Plain colour(12, 12, 8, 3), labels(12, 12), region(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      for (int c = 0; c < 3; ++c) colour.at(x, y, c) = x >= 4 && x < 8 ? 200 : 20;
  ASSERT_EQ(qfvideomskd_Kmeans(colour.image, labels.image), kOk);
  EXPECT_EQ(labels.at(5, 0), 255);  // The bright column is the central colour.
  EXPECT_EQ(labels.at(0, 5), 0);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) region.at(x, y) = 255;
  // The region lies wholly within the bright columns, so it holds a single colour.
  EXPECT_EQ(qfvideomskd_Kmeans_local(colour.image, region.image, labels.image), -2);
  EXPECT_EQ(qfvideomskd_KmeansNew(nullptr, colour.image, 1, labels.image), kSkinExtractInvalid);
  ASSERT_EQ(qfvideomskd_KmeansNew(nullptr, colour.image, 2, labels.image), kOk);
  // Only the difference is checked, because which cluster gets which label is not part of what
  // this test fixes.
  EXPECT_NE(labels.at(5, 0), labels.at(0, 0));
  ASSERT_EQ(qfvideomskd_Kmeans3(colour.image, labels.image), kOk);
}

TEST(MattingToolkit, RotationsAndTheWayBack) {
  Plain source(4, 3);
  // Each value is 10 * y + x, so a pixel tells where it came from: 3 is (3, 0) and 11 is (1, 1).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) source.at(x, y) = static_cast<uint8_t>(10 * y + x);
  PlainImage* turned = nullptr;
  PlainImage* map = nullptr;
  ASSERT_EQ(qfvideomskd_RotateImg(nullptr, source.image, -90, &turned, &map, 1), kOk);
  ASSERT_EQ(turned->width, 3);
  EXPECT_EQ(byte_at(*turned, 0, 0), 3);  // Anticlockwise: the top right corner comes first.
  // The quarter turn with a last argument of 1 makes no map; the call below with 0 makes the one
  // that the way back needs.
  EXPECT_EQ(map, nullptr);
  ASSERT_EQ(qfvideomskd_RotateImg(nullptr, source.image, 0, &turned, &map, 0), kOk);
  ASSERT_EQ(turned->width, 3);  // One pixel narrower and shorter.
  // The value 11 shows that the result starts at (1, 1): the first row and column are gone.
  EXPECT_EQ(byte_at(*turned, 0, 0), 11);
  PlainImage* back = nullptr;
  ASSERT_EQ(qfvideomskd_ReRotateImg(nullptr, map, turned, &back), kOk);
  // The way back restores the width of the source, not that of the narrower turned image.
  EXPECT_EQ(back->width, 4);
  qfvideomskd_ReleaseImg(nullptr, &turned);
  qfvideomskd_ReleaseImg(nullptr, &map);
  qfvideomskd_ReleaseImg(nullptr, &back);
}

TEST(MattingToolkit, ColourAndPositionFilters) {
  Plain colour(20, 20, 8, 3), mask(20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      for (int c = 0; c < 3; ++c) colour.at(x, y, c) = static_cast<uint8_t>(100 + (x % 3));
      mask.at(x, y) = x > 5 && x < 15 ? 255 : 0;
    }
  std::vector<uint8_t> before(mask.image->data, mask.image->data + mask.image->size);
  ASSERT_EQ(qfvideomskd_RemoveRegion_ByHistgram(nullptr, colour.image, mask.image, 5), kOk);
  // The colours differ by at most 2 per channel, and the histogram filter leaves the mask byte for
  // byte as it was.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), mask.image->data));
  ASSERT_EQ(qfvideomskd_RemoveReg_byGauss_YUV(colour.image, mask.image, 4), kOk);
  EXPECT_EQ(mask.at(10, 10), 0);
  // The filter above has emptied the mask, so no pixel has the value 255. The centre is then
  // reported as -1, while the radius must keep its marker of -7.
  int32_t centre[2], radius = -7;
  ASSERT_EQ(qfvideomskd_CalcuCentrScale(mask.image, centre, &radius, 255), kOk);
  EXPECT_EQ(centre[0], -1);
  EXPECT_EQ(radius, -7);

  // Every row of the same span: nothing is cut, only the short runs near the top.
  Plain square(30, 30), out(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 5; x < 25; ++x) square.at(x, y) = 255;
  // A single pixel in the top row, parted from the wide run by three empty columns.
  square.at(1, 0) = 255;
  const Rect face = {5, 10, 25, 28};
  ASSERT_EQ(qfvideomskd_Shape_filter(square.image, &face, out.image), kOk);
  EXPECT_EQ(out.at(10, 0), 255);
  EXPECT_EQ(out.at(1, 0), 0);

  // A small blob high above the face goes; the same blob beside its middle stays.
  Plain heads(60, 60), kept(60, 60);
  for (int y = 30; y < 58; ++y)
    for (int x = 20; x < 40; ++x) heads.at(x, y) = 255;
  // This blob ends 24 rows above the block below it, so the two are separate regions.
  for (int y = 3; y < 6; ++y)
    for (int x = 25; x < 33; ++x) heads.at(x, y) = 255;
  // Columns 40 and 41 stay empty, so this blob is a region of its own and is judged by its
  // position.
  for (int y = 40; y < 43; ++y)
    for (int x = 42; x < 50; ++x) heads.at(x, y) = 255;
  const Rect head_face = {20, 30, 45, 58};
  int32_t left = 0, right = 0;
  ASSERT_EQ(
      qfvideomskd_Head_Region_Filter(nullptr, heads.image, &head_face, kept.image, &left, &right),
      kOk);
  EXPECT_EQ(kept.at(28, 4), 0);
  EXPECT_EQ(kept.at(45, 41), 255);
  // These are the first and last columns of the large block, both inclusive. The blob that was
  // kept reaches column 49 but does not widen them.
  EXPECT_EQ(std::vector<int32_t>({left, right}), std::vector<int32_t>({20, 39}));
}

TEST(MattingToolkit, LocalDeviationsOfTheInteriorOnly) {
  Plain window(5, 5, 8, 3), centre(5, 5, 8, 3), mask(5, 5), out(5, 5, 32, 3);
  window.fill(10);
  centre.fill(10);
  // Only the first channel of one pixel differs, by 100 - 10 = 90. It lies in the 3 x 3 window of
  // each interior pixel.
  window.at(2, 2) = 100;
  mask.at(1, 1) = 255;
  const auto word = [&](int x, int y) {
    // Three words per pixel, of which this reads the first channel.
    return reinterpret_cast<int32_t*>(out.image->rows[y])[3 * x];
  };
  ASSERT_EQ(qfvideomskd_Get_variance(window.image, centre.image, out.image, 1), kOk);
  EXPECT_EQ(word(1, 1), 9);  // 90 * (65536 / 9) >> 16.
  EXPECT_EQ(word(0, 0), 0);  // The border is left alone.
  // The call before wrote to (3, 3) as well. Without clearing, the check that it stays 0 outside
  // the mask would see that old value.
  out.fill(0);
  ASSERT_EQ(qfvideomskd_Get_local_variance(window.image, centre.image, mask.image, out.image, 1),
            kOk);
  // Here the difference comes out whole, not as a ninth.
  EXPECT_EQ(word(1, 1), 90);
  EXPECT_EQ(word(3, 3), 0);  // Outside the mask.
  // A negative radius has no interior: nothing is read or written.
  out.fill(7);
  EXPECT_EQ(qfvideomskd_Get_variance(window.image, centre.image, out.image, -1), kOk);
  EXPECT_EQ(qfvideomskd_Get_local_variance(window.image, centre.image, mask.image, out.image, -2),
            kOk);
  EXPECT_EQ(out.at(0, 0), 7);
}

TEST(MattingToolkit, BandsRunsAndCentres) {
  Plain mask(12, 12);
  for (int y = 3; y < 9; ++y)
    for (int x = 3; x < 9; ++x) mask.at(x, y) = 255;
  // A width of 12 cannot fit in a mask 12 across and is refused, so the square is still intact for
  // the next call.
  EXPECT_EQ(qfvideomskd__BandWidth2(nullptr, mask.image, 12), kSkinExtractInvalid);
  ASSERT_EQ(qfvideomskd__BandWidth(nullptr, mask.image, 1), kOk);
  EXPECT_EQ(mask.at(5, 5), 255);
  // The square's outermost column turns into band, its inside stays 255, and a pixel three columns
  // away stays 0.
  EXPECT_EQ(mask.at(3, 5), 128);
  EXPECT_EQ(mask.at(0, 5), 0);
  Plain runs(10, 2);
  for (int x = 0; x < 3; ++x) runs.at(x, 0) = 255;
  // This run is exactly as long as the limit of 4 and stays; the run of 3 goes.
  for (int x = 5; x < 9; ++x) runs.at(x, 0) = 255;
  // The short run covers (0, 0), which lies in this rectangle, and is erased all the same.
  const Rect any = {0, 0, 1, 1};
  ASSERT_EQ(qfvideomskd_Line_Erase_X(runs.image, &any, 4), kOk);
  EXPECT_EQ(runs.at(1, 0), 0);
  EXPECT_EQ(runs.at(6, 0), 255);
  int32_t cx = 0, cy = 0;
  // No pixel has the value 77. The call still succeeds and reports the missing centre as -1.
  ASSERT_EQ(qfvideomskd_GetMaskCenter(runs.image, 77, &cx, &cy), kOk);
  EXPECT_EQ(cx, -1);
}

}  // namespace
}  // namespace quarnel
