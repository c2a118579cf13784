#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "detect/engine.h"
#include "detect/integral.h"

namespace quarnel {
namespace {

QfImage header(int width, int height, uint32_t depth, int step, void* data) {
  return {28, width, height, depth, 1, step, static_cast<uint8_t*>(data)};
}

// A plain 32-bit integral of an 8-bit image, (w + 1) x (h + 1).
std::vector<uint32_t> integral_of(const std::vector<uint8_t>& pixels, int width, int height) {
  std::vector<uint32_t> sums((width + 1) * (height + 1), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      sums[(y + 1) * (width + 1) + x + 1] = pixels[y * width + x] + sums[y * (width + 1) + x + 1] +
                                            sums[(y + 1) * (width + 1) + x] -
                                            sums[y * (width + 1) + x];
  return sums;
}

TEST(EdgeSumMap, DarkLinesRespondInTheirOwnDirectionOnly) {
  // A 24 x 24 grey image with dark columns 8, 9 and dark rows 14, 15.
  const int side = 24;
  std::vector<uint8_t> pixels(side * side, 100);
  for (int i = 0; i < side; ++i) {
    pixels[i * side + 8] = pixels[i * side + 9] = 20;
    pixels[14 * side + i] = pixels[15 * side + i] = 20;
  }
  std::vector<uint32_t> sums = integral_of(pixels, side, side);
  QfImage integral = header(side + 1, side + 1, kDepth32s, 4 * (side + 1), sums.data());
  const int map_side = 8;
  std::vector<uint8_t> vertical(map_side * map_side, 7), horizontal(map_side * map_side, 7);
  std::vector<int32_t> vertical_sums((map_side + 1) * (map_side + 1)),
      horizontal_sums((map_side + 1) * (map_side + 1));
  QfImage vertical_map = header(map_side, map_side, kDepth8u, map_side, vertical.data());
  QfImage horizontal_map = header(map_side, map_side, kDepth8u, map_side, horizontal.data());
  QfImage vertical_integral =
      header(map_side + 1, map_side + 1, kDepth32s, 4 * (map_side + 1), vertical_sums.data());
  QfImage horizontal_integral =
      header(map_side + 1, map_side + 1, kDepth32s, 4 * (map_side + 1), horizontal_sums.data());
  QfEdgeSumMaps maps{&integral, &vertical_map, &vertical_integral, &horizontal_map,
                     &horizontal_integral};
  EXPECT_EQ(fpqf_GetHaarEdgeSumMap(&maps, 2), 0);
  // Columns 6..11 with the centre pair 8, 9: 2 rows x (4 x 100 - 2 x 2 x 20) = 640, / 16 = 40.
  EXPECT_EQ(vertical[0 * map_side + 2], 40);
  // Boxes beside the line are flat (0), boxes with the line off centre negative (0), and boxes
  // that would reach past the image are cleared.
  EXPECT_EQ(vertical[0 * map_side + 0], 0);
  EXPECT_EQ(vertical[0 * map_side + 3], 0);
  EXPECT_EQ(vertical[0 * map_side + 7], 0);
  // Along the dark rows (all dark there) nothing stands out.
  EXPECT_EQ(vertical[7 * map_side + 2], 0);
  EXPECT_EQ(vertical_sums[1 * (map_side + 1) + map_side], 40);
  EXPECT_EQ(horizontal[0], 7);  // Mode 2 leaves the other map alone.

  EXPECT_EQ(fpqf_GetHaarEdgeSumMap(&maps, 1), 0);
  // Rows 12..17 with the centre pair 14, 15 over four columns: 4 x 320 = 1280, / 16 = 80.
  EXPECT_EQ(horizontal[4 * map_side + 0], 80);
  EXPECT_EQ(horizontal[3 * map_side + 0], 0);
}

TEST(AreaResize, MeansOfWholeAndFractionalCells) {
  // 6 x 2 source: columns 0, 30, 60, 90, 120, 150 in both rows.
  const int width = 6, height = 2;
  std::vector<uint8_t> pixels(width * height);
  for (int i = 0; i < width * height; ++i) pixels[i] = static_cast<uint8_t>(30 * (i % width));
  std::vector<uint32_t> sums = integral_of(pixels, width, height);
  const int sum_step = 4 * (width + 1);
  uint8_t out[8] = {};
  // Halving: means of pairs of columns.
  ASSERT_EQ(qfResize_area(pixels.data(), width, width, height, sums.data(), sum_step, out, 3, 3, 1),
            0);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[1], 75);
  EXPECT_EQ(out[2], 135);
  // Six columns into four: cells 1.5 wide, the middle ones weighting a pixel by half.
  ASSERT_EQ(qfResize_area(pixels.data(), width, width, height, sums.data(), sum_step, out, 4, 4, 1),
            0);
  EXPECT_EQ(out[0], 10);  // (0 + 30 + 15) / 1.5.
  EXPECT_EQ(out[1], 50);  // (15 + 60) / 1.5.
  EXPECT_EQ(out[3], 140);
  // A region of the source, and a zoom of 1 that copies rows.
  ASSERT_EQ(qfResize_area_rect(pixels.data(), width, width, height, sums.data(), sum_step,
                               {2, 0, 6, 2}, out, 2, 2, 1),
            0);
  EXPECT_EQ(out[0], 75);
  EXPECT_EQ(out[1], 135);
  ASSERT_EQ(qfResize_area_rect(pixels.data(), width, width, height, sums.data(), sum_step,
                               {1, 0, 4, 2}, out, 4, 3, 2),
            0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7),
            (std::vector<uint8_t>{30, 60, 90, 140, 30, 60, 90}));  // 140 is left from before.
  // Regions outside the source and missing buffers are refused.
  EXPECT_EQ(qfResize_area_rect(pixels.data(), width, width, height, sums.data(), sum_step,
                               {2, 0, 7, 2}, out, 2, 2, 1),
            2);
  EXPECT_EQ(qfResize_area(pixels.data(), width, width, height, nullptr, sum_step, out, 3, 3, 1), 2);
}

TEST(PackedZoom, LumaEveryPixelChromaEveryOtherRowAndColumn) {
  // 4 x 2 packed Y0 U Y1 V, zoomed by one (step 1024) and by two (step 2048).
  const uint8_t source[2][8] = {{10, 100, 11, 200, 12, 101, 13, 201},
                                {20, 102, 21, 202, 22, 103, 23, 203}};
  uint8_t y[8] = {}, u[4] = {}, v[4] = {};
  ZoomFDYUV_YUV422(y, u, v, 8, 1024, 4, &source[0][0], 4, 2);
  EXPECT_EQ(std::vector<uint8_t>(y, y + 8), (std::vector<uint8_t>{10, 11, 12, 13, 20, 21, 22, 23}));
  EXPECT_EQ(u[0], 100);
  EXPECT_EQ(u[1], 101);
  EXPECT_EQ(v[0], 200);
  EXPECT_EQ(v[1], 201);
  EXPECT_EQ(u[2], 0);  // The second row gives no chroma.
  // By two: columns (512 + 2048 j) >> 10 = 0, 2, and the chroma of the group holding each.
  uint8_t small_y[2] = {}, small_u[1] = {}, small_v[1] = {};
  ZoomFDYUV_YUV422(small_y, small_u, small_v, 8, 2048, 2, &source[0][0], 2, 1);
  EXPECT_EQ(small_y[0], 10);
  EXPECT_EQ(small_y[1], 12);
  EXPECT_EQ(small_u[0], 100);
  EXPECT_EQ(small_v[0], 200);
}

TEST(Association, PairsMergeAtOnceAndPurifyDropsThePaired) {
  QfMemStorage* storage = fpqf_qfCreateMemStorage(0, nullptr);
  auto seq = [&] {
    return fpqf_qfCreateSeq(0, sizeof(QfSeq), sizeof(Candidate), storage, nullptr);
  };
  DetectorEngine engine{};
  engine.orientation = 1;
  engine.pair_counter = 1;
  engine.face_maximum = engine.output_cap = 4;
  engine.working_width = engine.working_height = 100;
  engine.found = seq();
  engine.zoom = 1;
  Rect rects[4] = {};
  int32_t kept[4] = {}, verified[4] = {}, level[4] = {}, score[4] = {}, neighbours[4] = {};
  CandidateList list{0, rects, kept, verified, level, score, neighbours};
  QfSeq* hits = seq();
  QfSeq* orientation = seq();
  QfSeq* spare = seq();
  auto arrive = [&](const Candidate& c) {
    push_candidate(hits, c, nullptr);
    return FDGroupSeqEleandDataAssociation(nullptr, hits, orientation, spare, &engine, &list,
                                           nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(arrive({80, 16, 10, 10, 20, 0, 1}), 0);
  EXPECT_EQ(arrive({90, 16, 40, 40, 20, 0, 1}), 0);  // Another face.
  EXPECT_EQ(arrive({70, 16, 12, 12, 22, 0, 1}), 1);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(level[0], 15);  // A frontal pair.
  EXPECT_EQ(neighbours[0], 2);
  EXPECT_EQ(score[0], 80);
  EXPECT_EQ(rects[0], (Rect{11, 11, 31, 31}));
  EXPECT_EQ(verified[0], 0);  // A pair still meets the verification.

  QfSeq* temporary = seq();
  FDPurifyFaceSeqEle(nullptr, hits, temporary);
  ASSERT_EQ(hits->total, 1);
  EXPECT_EQ(candidate_at(hits, 0)->x, 40);
  EXPECT_EQ(candidate_at(hits, 0)->height, 20);
  EXPECT_EQ(temporary->total, 1);
  fpqf_qfReleaseMemStorage(&storage, nullptr);
}

TEST(Association, WorkingPixelsToLevelPixels) {
  DetectorEngine engine{};
  engine.zoom = 1.44f;  // 1024 / 1.44 + 0.5 gives 711.
  int32_t x = 0, y = 0, size = 0;
  TransformImageCoordinatestoDetectionCoordinatesFD(144, 100, 29, &engine, &x, &y, &size);
  EXPECT_EQ(x, (711 * 144 + 512) >> 10);
  EXPECT_EQ(y, (711 * 100 + 512) >> 10);
  EXPECT_EQ(size, 20);
}

}  // namespace
}  // namespace quarnel
