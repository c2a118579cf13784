// The parts of face matting: colour votes and histograms, shapes, labelling, region filters,
// morphology, band trimaps and the video cut.
#include <gtest/gtest.h>

#include <vector>

#include "matting/face_matting.h"
#include "matting/pixels.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Owns one single-channel image. The depth decides the accessor: at() for 8 bits, word() for 32.
struct Plain {
  Plain(int w, int h, int depth = 8) : image(qfvideomskd_CreateImg(nullptr, w, h, depth, 1)) {}
  ~Plain() { qfvideomskd_ReleaseImg(nullptr, &image); }
  uint8_t& at(int x, int y) { return byte_at(*image, x, y); }
  int32_t& word(int x, int y) { return word_at(*image, x, y); }
  PlainImage* image;
};

TEST(MattingParts, TrilinearVotesSplitTheirWeight) {
  struct Case {
    int c0, c1, c2;
    std::vector<std::pair<int, int>> cells;  // Cell and value.
  };
  // Sixteen cells per channel are 16 wide, with centres at 8, 24 and so on up to 248. The cell
  // index is 256 * i0 + 16 * i1 + i2, so one step in the first channel moves by 256.
  const int32_t dims[3] = {16, 16, 16};
  for (const Case& c : {
           // 8 is the centre of cell 0 and gives it the full 255. 16 lies midway between the
           // centres 8 and 24, so each gets 255 * 8 / 16 = 127. 255 is 7 past the centre 248,
           // which leaves 255 * 9 / 16 = 143.
           Case{8, 8, 8, {{0, 255}}}, Case{16, 8, 8, {{0, 127}, {256, 127}}},  // Split 8 : 8.
           Case{0, 8, 8, {{0, 127}}},           // The lower centre is lost.
           Case{255, 8, 8, {{15 * 256, 143}}},  // Weight 9 of 16.
       }) {
    std::vector<int32_t> cells(4096, 0);
    const uint32_t colour = c.c0 << 16 | c.c1 << 8 | c.c2;
    const int32_t largest = qfvideomskd_HistVoteTriLinear(colour, cells.data(), 255, dims);
    int64_t total = 0;
    for (int32_t v : cells) total += v;
    int64_t expected = 0;
    for (auto [cell, value] : c.cells) {
      EXPECT_EQ(cells[cell], value) << c.c0;
      expected += value;
      EXPECT_GE(largest, value);
    }
    // The sum catches a vote that landed in a cell the case does not list.
    EXPECT_EQ(total, expected) << c.c0;
  }
  std::vector<int32_t> cells(27, 0);
  const int32_t thirds[3] = {3, 3, 3};  // Widths of 85: no power of two, no vote.
  EXPECT_EQ(qfvideomskd_HistVoteTriLinear(0x808080, cells.data(), 255, thirds), 0);
  // 128 / 85 = 1 in each channel, so a vote would have gone to cell 9 + 3 + 1 = 13.
  EXPECT_EQ(cells[13], 0);
}

TEST(MattingParts, HistogramPairsCountLabelledPixels) {
  // One Y0 U Y1 V pair (200, 128, 40, 128) under labels 255 and 0, an odd third pixel.
  std::vector<uint8_t> bytes = {200, 128, 40, 128, 90, 90, 90, 90};
  Offscreen image = {kMattingYuyv, 3, 1, {bytes.data()}, {8}};
  Plain mask(3, 1);
  mask.at(0, 0) = 255;
  // The third pixel has no partner to complete its chroma pair. It carries the foreground label,
  // yet the foreground count stays at 1.
  mask.at(2, 0) = 255;
  HistogramPair pair = {32, 0, 0, nullptr, nullptr};
  ASSERT_EQ(qfvideomskd_GetHistgram(nullptr, &image, mask.image, 255, 0, &pair), kOk);
  EXPECT_EQ(pair.foreground_count, 1);
  EXPECT_EQ(pair.background_count, 1);
  // With 32 cells per channel each is 8 wide: 200 / 8 = 25, 128 / 8 = 16 and, for the background
  // pixel, 40 / 8 = 5.
  EXPECT_EQ(pair.foreground[25 * 1024 + 16 * 32 + 16], 1);
  EXPECT_EQ(pair.background[5 * 1024 + 16 * 32 + 16], 1);
  free_records(nullptr, pair.foreground);
  free_records(nullptr, pair.background);
  image.format = kMattingNv21;
  EXPECT_EQ(qfvideomskd_GetHistgram(nullptr, &image, mask.image, 255, 0, &pair),
            kSkinExtractUnsupportedFormat);
  // The hard counts of another packed format build nothing.
  image.format = kMattingYuv;
  // The total of 7 is a marker: it must survive both the creation and the call that counts
  // nothing.
  ColourHistogram fg = {2, 2, 2, 7, nullptr}, bg = fg;
  ASSERT_EQ(qfvideomskd_HistCreate(nullptr, &fg), kOk);
  ASSERT_EQ(qfvideomskd_HistCreate(nullptr, &bg), kOk);
  EXPECT_EQ(qfvideomskd_CalcHistogram(&image, mask.image, 255, 0, &fg, &bg), kOk);
  EXPECT_EQ(fg.total, 7);
  qfvideomskd_HistRelease(nullptr, &fg);
  qfvideomskd_HistRelease(nullptr, &bg);
  // One dimension of zero means no cells: creation succeeds, and there is nothing to release.
  ColourHistogram empty = {0, 4, 4, 0, nullptr};
  EXPECT_EQ(qfvideomskd_HistCreate(nullptr, &empty), kOk);
  EXPECT_EQ(empty.cells, nullptr);
}

TEST(MattingParts, GaussiansCountEachSelectedPixelWithItsPairsChroma) {
  std::vector<uint8_t> bytes = {10, 100, 30, 200, 50, 60, 70, 80};
  const Offscreen image = {kMattingYuyv, 4, 1, {bytes.data()}, {8}};
  Plain left(4, 1), both(4, 1);
  // Pixels 0 and 2 come from different pairs, so the mean luma is (10 + 50) / 2 = 30.
  left.at(0, 0) = left.at(2, 0) = 255;
  for (int x = 0; x < 4; ++x) both.at(x, 0) = 255;
  ColourGaussian a{}, b{};
  ASSERT_EQ(qfvideomskd_Regn_Gauss(&image, left.image, &a), kOk);
  ASSERT_EQ(qfvideomskd_Regn_Gauss(&image, both.image, &b), kOk);
  // `both` takes each chroma pair twice and `left` once. Mean and variance agree because the sums
  // and the count double together.
  EXPECT_EQ(a.mean[1], b.mean[1]);
  EXPECT_EQ(a.variance[2], b.variance[2]);
  EXPECT_EQ(a.mean[0], 30);
  Plain none(4, 1);
  // `a` still holds the earlier result, so the zero shows that an empty selection overwrites it.
  ASSERT_EQ(qfvideomskd_Regn_Gauss(&image, none.image, &a), kOk);
  EXPECT_EQ(a.mean[0], 0);
}

TEST(MattingParts, LabellingJoinsAU_AndSkipsTheFirstRowAndColumn) {
  Plain input(8, 6, 32), output(8, 6, 32);
  // A U whose arms meet only at the bottom, and a pixel in the first row.
  for (int y = 1; y <= 4; ++y) input.word(2, y) = input.word(5, y) = 1;
  // The arms begin as two separate regions in a raster scan and are joined only in row 4. The area
  // is 4 + 4 + 2 = 10 pixels, and the box's maxima are inclusive.
  for (int x = 2; x <= 5; ++x) input.word(x, 4) = 1;
  // This pixel touches the arm's top at (2, 1) diagonally. Were it not skipped, the box would
  // start at row 0 and the area would be 11.
  input.word(3, 0) = 1;
  MattingRegion* regions = nullptr;
  ASSERT_EQ(qfvideomskd_Connectivity_labeling2(nullptr, input.image, 0, output.image, &regions), 1);
  EXPECT_EQ(std::vector<int32_t>({regions[0].min_x, regions[0].min_y, regions[0].max_x,
                                  regions[0].max_y, regions[0].area}),
            std::vector<int32_t>({2, 1, 5, 4, 10}));
  EXPECT_EQ(output.word(3, 0), 0);
  EXPECT_EQ(input.word(3, 0), 1);  // Put back.
  free_records(nullptr, regions);
  // A single row is the skipped first row, so no region can be found whatever it holds.
  Plain row(8, 1, 32), row_out(8, 1, 32);
  row.word(4, 0) = 1;
  EXPECT_EQ(qfvideomskd_Connectivity_labeling2(nullptr, row.image, 0, row_out.image, &regions), 0);
  EXPECT_EQ(regions, nullptr);
}

TEST(MattingParts, TheFirstLabellingSumsItsCentroidsInSinglePrecision) {
  // A run of 29 pixels from column 1: its mean column is 15, but 29 float shares of x / 29 add
  // up to just under 15.
  Plain input(32, 3, 32), output(32, 3, 32);
  for (int x = 1; x <= 29; ++x) input.word(x, 1) = 1;
  MattingRegion* regions = nullptr;
  ASSERT_EQ(qfvideomskd_Connectivity_labeling2(nullptr, input.image, 0, output.image, &regions), 1);
  EXPECT_EQ(regions[0].centre_x, 15);
  free_records(nullptr, regions);
  ASSERT_EQ(qfvideomskd_Connectivity_labeling(nullptr, input.image, 0, output.image, &regions), 1);
  // The sum just under 15 is cut to 14, where the other labeller gives 15 for the same run.
  EXPECT_EQ(regions[0].centre_x, 14);
  EXPECT_EQ(regions[0].centre_y, 1);
  free_records(nullptr, regions);
}

TEST(MattingParts, HoleFillingFillsEveryInnerHoleWhateverItsNumber) {
  // 300 single-pixel holes in a field of 255: hole 255 must not pass for background.
  Plain field(64, 64, 32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) field.word(x, y) = 255;
  int holes = 0;
  // Steps of 3 keep the holes from touching. A row takes 19 of them, so the count reaches 300
  // before the rows run out.
  for (int y = 3; y < 60 && holes < 300; y += 3)
    for (int x = 3; x < 60 && holes < 300; x += 3, ++holes) field.word(x, y) = 0;
  field.word(1, 30) = 0;  // Touches column 1: stays.
  ASSERT_EQ(qfvideomskd_Region_Filling(nullptr, field.image, 0), kOk);
  int left = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) left += field.word(x, y) == 0;
  // Exactly one zero is left; the next check shows that it is the one in column 1.
  EXPECT_EQ(left, 1);
  EXPECT_EQ(field.word(1, 30), 0);
}

TEST(MattingParts, LineEraseKeepsProtectedRuns) {
  Plain mask(12, 8);
  const auto run = [&](int y, int x0, int length) {
    for (int x = x0; x < x0 + length; ++x) mask.at(x, y) = 255;
  };
  // Runs of 3 are shorter than the limit of 4, so only the rectangle can save them.
  run(4, 3, 3);  // Inside the rectangle: stays, two rows high.
  run(5, 3, 3);
  run(1, 3, 3);  // Above its top: cleared.
  // This one lies inside the rectangle too, which does not save a run of one pixel.
  run(6, 8, 1);  // A single pixel: cleared anywhere.
  for (int y = 3; y <= 6; ++y) mask.at(10, y) = 255;
  const Rect protect = {2, 2, 9, 7};
  ASSERT_EQ(qfvideomskd_Line_Erase(mask.image, &protect, 4), kOk);
  EXPECT_EQ(mask.at(4, 4), 255);
  EXPECT_EQ(mask.at(4, 1), 0);
  EXPECT_EQ(mask.at(8, 6), 0);
}

TEST(MattingParts, SmoothingClosingAndBands) {
  Plain flat(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) flat.at(x, y) = 255;
  ASSERT_EQ(qfvideomskd_AverageFilter_Fast(nullptr, flat.image, 2), kOk);
  // 65536 / 25 gives 2621, and 25 * 255 * 2621 >> 16 is 254, not 255.
  EXPECT_EQ(flat.at(4, 4), 254);  // 65536 / 25 truncated.
  // The corner has no full 5 x 5 window and keeps its value.
  EXPECT_EQ(flat.at(0, 0), 255);

  Plain gap(9, 9);
  // The gap is one pixel wide, which a closing of radius 1 bridges.
  for (int x = 1; x < 8; ++x) gap.at(x, 4) = x == 4 ? 0 : 255;
  ASSERT_EQ(qfvideomskd_CloseOperation3(nullptr, gap.image, 1), kOk);
  EXPECT_EQ(gap.at(4, 4), 255);

  Plain small(4, 4);
  EXPECT_EQ(qfvideomskd__BandWidth3(nullptr, small.image), kSkinExtractInvalid);
  Plain line(12, 12);
  for (int x = 2; x < 10; ++x) line.at(x, 6) = 255;
  ASSERT_EQ(qfvideomskd__BandWidth3(nullptr, line.image), kOk);
  // The line is one pixel thick, so no sure foreground survives and all of it becomes band.
  for (int x = 2; x < 10; ++x) EXPECT_EQ(line.at(x, 6), 128);
  // Row 2 is 4 above the line and still within the arm; row 1 is 5 above and out of reach.
  EXPECT_EQ(line.at(5, 2), 128);  // The arm of a cross.
  EXPECT_EQ(line.at(5, 1), 0);
}

TEST(MattingParts, BandRegionsRefuseArmsThatDoNotFit) {
  // The 7s are a marker: a refused call must leave every one of them in place.
  std::vector<uint8_t> source(8 * 8, 0), destination(8 * 8, 7);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) source[y * 8 + x] = 255;
  MattingMask from = {source.data(), 8, 8, 8}, to = {destination.data(), 8, 8, 8};
  const Rect everywhere = {0, 0, 8, 8};
  for (int32_t arm : {0, -1, 4}) {  // 2 * 4 + 1 is not below 8.
    EXPECT_EQ(qfvideomskd_MskBandRegion(&from, &to, arm, 255, 128), kSkinExtractInvalid) << arm;
    EXPECT_EQ(qfvideomskd_MskBandRegion_loc(&from, &to, &everywhere, arm, 255, 128),
              kSkinExtractInvalid)
        << arm;
  }
  EXPECT_EQ(destination, std::vector<uint8_t>(8 * 8, 7));
  ASSERT_EQ(qfvideomskd_MskBandRegion(&from, &to, 1, 255, 128), kOk);
  EXPECT_EQ(destination[2 * 8 + 1], 128);  // The arm of the cross at (2, 2).
  EXPECT_EQ(destination[3 * 8 + 3], 128);  // (3, 3) lies on the arms of (3, 2) and (2, 3).
  // The accepted call also writes the pixels far from the band, turning this 7 into 0.
  EXPECT_EQ(destination[0], 0);
}

TEST(MattingParts, EllipseEndsTruncateTheWholeSum) {
  // A tilted face: the ends that lie towards smaller coordinates take the floor of the sum,
  // not the origin less the truncated offset.
  Point p[16] = {};
  p[12] = {50, 90};
  p[13] = {150, 110};
  p[3] = {80, 70};
  p[4] = {120, 74};
  p[15] = {101, 100};
  p[14] = {95, 170};
  ThreePointEllipse e{};
  ASSERT_EQ(qfvideomskd_GetFaceEllipse(p, &e, 0.2f, 0.2f), kOk);
  // A - B is (121, 24). The way from p[12] to p[13] is (100, 20), and 1.2 times that is (120, 24);
  // the extra 1 comes from truncating each end by itself.
  EXPECT_EQ(e.a, (Point{162, 93}));
  EXPECT_EQ(e.b, (Point{41, 69}));
  EXPECT_EQ(e.c, (Point{80, 186}));
  // Eyes (40, 60) and (80, 60), mouth centre (59, 101): C = M + 1.2 D = (57.8, 150.2).
  const Point four[4] = {{40, 60}, {80, 60}, {44, 101}, {75, 101}};
  // The eyes' midpoint is (60, 60), and (44 + 75) / 2 is cut to 59. So D = (-1, 41), and C = (59 -
  // 1.2, 101 + 49.2) before truncation.
  EXPECT_EQ(four_point_ellipse(four).c, (Point{57, 150}));
}

TEST(MattingParts, VideoCutWithoutBandKeepsTheSureFace) {
  std::vector<uint8_t> bytes(8 * 4 * 2, 100);
  const Offscreen image = {kMattingYuyv, 8, 4, {bytes.data()}, {16}};
  Plain trimap(8, 4), output(8, 4);
  // The trimap holds only 0 and 255, no 128, so there is no undecided pixel for the cut to settle
  // and empty histograms do.
  trimap.at(3, 2) = 255;
  std::vector<int32_t> fg(32768, 0), bg(32768, 0);
  const HistogramPair pair = {32, 0, 0, fg.data(), bg.data()};
  ASSERT_EQ(qfvideomskd_Grabcuts_video(nullptr, &image, trimap.image, &pair, output.image), kOk);
  EXPECT_EQ(output.at(3, 2), 255);
  EXPECT_EQ(output.at(4, 2), 0);
  const HistogramPair empty = {32, 0, 0, nullptr, nullptr};
  EXPECT_EQ(qfvideomskd_Grabcuts_video(nullptr, &image, trimap.image, &empty, output.image),
            kSkinExtractNull);
}

TEST(MattingParts, LandmarksAndDistances) {
  Point points95[kLandmarkCount] = {};
  points95[67] = {101, 200};
  points95[70] = {120, 203};
  points95[39] = {-5, 10};
  points95[19] = {130, 10};
  Point sixteen[16];
  ASSERT_EQ(qfvideomskd_Trans95ptsTo16pts(points95, sixteen, 100, 300), kOk);
  // The midpoint of points 67 and 70 is (110, 201) after truncation. x is then limited to 99, the
  // last column of an image 100 wide; y fits below 300.
  EXPECT_EQ(sixteen[15], (Point{99, 201}));
  // -5 is raised to 0, and 130 below is lowered to 99.
  EXPECT_EQ(sixteen[0].x, 0);
  EXPECT_EQ(sixteen[1].x, 99);

  Plain region(7, 7), distance(7, 7, 32);
  region.at(3, 3) = 1;
  ASSERT_EQ(qfvideomskd_CalcSignedDistance(region.image, distance.image, 1), kOk);
  EXPECT_EQ(distance.word(3, 3), 0);
  // Distances are counted in horizontal and vertical steps: 3 + 3 = 6 to the corner, where a
  // straight line would give about 4.2.
  EXPECT_EQ(distance.word(0, 0), 6);
  EXPECT_EQ(distance.word(5, 3), 2);

  Plain disc(9, 9);
  // The points are listed in the order A, C, B, so the first and third are the two ends that
  // coincide.
  const ThreePointEllipse flat_ellipse = {{4, 4}, {4, 7}, {4, 4}};
  ASSERT_EQ(qfvideomskd_FillEllipse(disc.image, &flat_ellipse, 9), kOk);
  EXPECT_EQ(disc.at(4, 4), 0);  // A = B: nothing.
  // A half circle of radius 3 about (4, 4), on the side of C: (4, 6) is filled, while (4, 2) is
  // just as near but on the other side of AB.
  const ThreePointEllipse round = {{1, 4}, {4, 7}, {7, 4}};
  ASSERT_EQ(qfvideomskd_FillEllipseHalf(disc.image, &round, 9), kOk);
  EXPECT_EQ(disc.at(4, 6), 9);
  EXPECT_EQ(disc.at(4, 4), 0);  // The line AB is not drawn.
  EXPECT_EQ(disc.at(4, 2), 0);  // Nor the other side.
}

}  // namespace
}  // namespace quarnel
