// The window prefilter on hand-made images: the label gate, the eye-band and symmetry tests in
// every orientation, a wrapping integral and the position cap.
#include <gtest/gtest.h>

#include <vector>

#include "track/candidates.h"

namespace quarnel {
namespace {

constexpr int kRows = 64;  // Rows of the 256-wide integral.

// A gray image with a 256-wide 16-bit integral (element (r, c) sums rows < r and columns < c,
// modulo 65536) and a label mask of ones at half resolution.
struct Scene {
  Scene() : pixels(256 * kRows, 250), sums(256 * (kRows + 1)), labels(128 * 32, 1) {
    integral.width = 256;
    integral.height = kRows + 1;
    integral.widthStep = 512;
    integral.imageData = reinterpret_cast<uint8_t*>(sums.data());
    label_image.width = 128;
    label_image.height = 32;
    label_image.widthStep = 128;
    label_image.imageData = labels.data();
    engine.labelMask = &label_image;
    engine.scanStepQ10 = 1024;
    engine.bordered = 1;
    engine.positionCap = 1000;
  }
  void fill(int row, int col, int rows, int cols, uint8_t value) {
    for (int r = row; r < row + rows; ++r) {
      for (int c = col; c < col + cols; ++c) pixels[256 * r + c] = value;
    }
  }
  // The positions that pass for a single window at (row, col).
  int32_t collect_at(int row, int col, int32_t orientation, int32_t skip_symmetry = 0) {
    build();
    const uint16_t* corners[12];
    BuildPrefilterCorners(corners, &integral, orientation);
    SparsePosition found[4];
    int32_t count = -1;
    CollectScanPositions(&engine, found, &count, corners, row << 10, (row << 10) + 1, 1024,
                         col << 10, (col << 10) + 1, skip_symmetry);
    if (count == 1) {
      EXPECT_EQ(found[0].code, 256 * row + col);
    }
    return count;
  }
  void build() {
    for (int r = 0; r < kRows; ++r) {
      uint16_t run = 0;
      for (int c = 0; c < 255; ++c) {
        run = static_cast<uint16_t>(run + pixels[256 * r + c]);
        sums[256 * (r + 1) + c + 1] = static_cast<uint16_t>(sums[256 * r + c + 1] + run);
      }
    }
  }
  std::vector<uint8_t> pixels;
  std::vector<uint16_t> sums;
  std::vector<uint8_t> labels;
  QfImage integral{};
  QfImage label_image{};
  TrackerEngine engine{};
};

TEST(Prefilter, UniformWindowPassesAndTheSumsWrap) {
  Scene scene;
  // Bright enough that the integral wraps many times before the window.
  EXPECT_EQ(scene.collect_at(30, 100, kOrientUpright), 1);
  scene.fill(34, 104, 4, 4, 255);  // A bright outer eye cell.
  EXPECT_EQ(scene.collect_at(30, 100, kOrientUpright), 0);
}

TEST(Prefilter, EyeBandOfEachOrientation) {
  // The two outer eye cells of each orientation, as (row, column) of their top-left in the window.
  const struct {
    int32_t orientation;
    int eye[2][2];
    int below[2][2];
  } cases[] = {
      {kOrientUpright, {{4, 4}, {4, 12}}, {{8, 4}, {8, 12}}},
      {kOrient90, {{4, 4}, {12, 4}}, {{4, 8}, {12, 8}}},
      {kOrient270, {{12, 12}, {4, 12}}, {{12, 8}, {4, 8}}},
      {kOrient180, {{12, 12}, {12, 4}}, {{8, 12}, {8, 4}}},
      {7, {{12, 12}, {12, 4}}, {{8, 12}, {8, 4}}},  // Any other orientation reads as 180.
  };
  for (const auto& c : cases) {
    Scene bright_eyes;
    Scene bright_below;
    for (int k = 0; k < 2; ++k) {
      bright_eyes.fill(20 + c.eye[k][0], 40 + c.eye[k][1], 4, 4, 255);
      bright_below.fill(20 + c.below[k][0], 40 + c.below[k][1], 4, 4, 255);
    }
    EXPECT_EQ(bright_eyes.collect_at(20, 40, c.orientation), 0) << c.orientation;
    EXPECT_EQ(bright_below.collect_at(20, 40, c.orientation, 1), 1) << c.orientation;
  }
}

TEST(Prefilter, SymmetryWantsABrightMiddle) {
  Scene scene;
  scene.fill(24, 48, 8, 4, 200);  // The middle column of the upright grid, darker.
  EXPECT_EQ(scene.collect_at(20, 40, kOrientUpright), 0);
  EXPECT_EQ(scene.collect_at(20, 40, kOrientUpright, 1), 1);
  Scene bright_middle;
  bright_middle.fill(24, 48, 8, 4, 255);
  EXPECT_EQ(bright_middle.collect_at(20, 40, kOrientUpright), 1);
}

TEST(Prefilter, LabelAtTheWindowCentre) {
  // Bordered: the label pixel is (row >> 1, column >> 1) of the origin; not bordered it is 10
  // pixels further on, at the window's centre.
  for (const int32_t label : {0, 2}) {
    Scene scene;
    scene.labels[128 * 10 + 20] = static_cast<uint8_t>(label);
    EXPECT_EQ(scene.collect_at(20, 40, kOrientUpright), 0) << label;
    EXPECT_EQ(scene.collect_at(22, 40, kOrientUpright), 1) << label;
    scene.engine.bordered = 0;
    EXPECT_EQ(scene.collect_at(10, 30, kOrientUpright), 0) << label;
    EXPECT_EQ(scene.collect_at(20, 40, kOrientUpright), 1) << label;
  }
  // At a scan step of 2, scan pixel 10 is detection pixel 20, label 10.
  Scene scene;
  scene.labels[128 * 10 + 10] = 0;
  scene.engine.scanStepQ10 = 2048;
  EXPECT_EQ(scene.collect_at(10, 10, kOrientUpright), 0);
}

TEST(Prefilter, GridStepsAndCap) {
  Scene scene;
  scene.build();
  const uint16_t* corners[12];
  BuildPrefilterCorners(corners, &scene.integral, kOrientUpright);
  SparsePosition found[8];
  int32_t count = 0;
  // Q10 rows 0, 1.5, 3 round to pixels 0, 2, 3; columns 0, 1.5 to 0, 2. Ends are excluded.
  CollectScanPositions(&scene.engine, found, &count, corners, 0, 4 << 10, 1536, 0, 3 << 10, 0);
  ASSERT_EQ(count, 6);
  const int32_t codes[6] = {0, 2, 512, 514, 768, 770};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(found[k].code, codes[k]) << k;
  scene.engine.positionCap = 4;
  CollectScanPositions(&scene.engine, found, &count, corners, 0, 4 << 10, 1536, 0, 3 << 10, 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(found[3].code, 514);
}

}  // namespace
}  // namespace quarnel
