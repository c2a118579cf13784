// The eye models, built from tables whose classifiers all score zero: the search then only fits
// and constrains, so the eye points keep a shape of the model and the other slots stay.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "landmarks/outline/eye_models.h"

namespace quarnel {
namespace {

// Owns the arrays that tables points into, so they must not be resized after construction and must
// outlive each use of tables.
struct ZeroTables {
  std::vector<uint8_t> configs;
  std::vector<float> ranges;
  std::vector<uint8_t> luts;
  std::vector<float> mean, eigenvalues, vectors;
  PointModelTables tables{};
  ZeroTables(int points, int modes, bool own_luts) {
    // Fifty classifiers for each active pair, over levels that use all points, half of them and a
    // third rounded up. For 24 points that is 24 + 12 + 8 = 44 pairs, or 2200 classifiers, and 12
    // points give 22 pairs.
    const int weak = 50 * (points + points / 2 + (points + 2) / 3);
    configs.assign(5 * weak, 0);
    ranges.assign(2 * weak, 0);
    for (int i = 0; i < weak; ++i) {
      const uint8_t c[5] = {1, 0, 0, 10, 10};
      std::memcpy(&configs[5 * i], c, 5);
      ranges[2 * i] = -1;
      ranges[2 * i + 1] = 1;
    }
    if (own_luts) luts.assign(64 * weak, 0);
    mean.resize(2 * points);
    for (int j = 0; j < points; ++j) {  // A grid of six columns in the frame.
      const int column = j % 6, row = j / 6;
      // Coordinates are interleaved, x then y. The two hundreds in x cancel, so x runs from 0 to
      // 200 in steps of 40 and y starts at 100.
      mean[2 * j] = 100 + 40 * static_cast<float>(column) - 100;
      mean[2 * j + 1] = 100 + 10 * static_cast<float>(row);
    }
    eigenvalues.assign(modes, 1);
    // With zero vectors no mode can change the shape, so the fit can only place the mean.
    vectors.assign(2 * points * modes, 0);
    tables = PointModelTables{configs.data(), ranges.data(),      own_luts ? luts.data() : nullptr,
                              mean.data(),    eigenvalues.data(), vectors.data()};
  }
};

TEST(OutlineEyes, MasksCountTheirActivePairs) {
  int eye[3] = {}, single[3] = {};
  for (int l = 0; l < 3; ++l) {
    for (int j = 0; j < kGvsEyePoints; ++j) eye[l] += kGvsEyeMasks.level[l][j];
    for (int j = 0; j < kGvsSingleEyePoints; ++j) single[l] += kGvsSingleEyeMasks.level[l][j];
  }
  // ZeroTables sizes its arrays by these same counts, so a change to the masks has to be matched
  // there.
  EXPECT_EQ(eye[0] + eye[1] + eye[2], 44);
  EXPECT_EQ(eye[2], 8);
  EXPECT_EQ(single[0] + single[1] + single[2], 22);
}

TEST(OutlineEyes, SearchesOnlyTheirSlotsAndOnlyInModeOne) {
  ZeroTables two(kGvsEyePoints, kGvsEyeModes, true);
  ZeroTables one(kGvsSingleEyePoints, kGvsSingleEyeModes, false);
  std::vector<uint8_t> table(kGvsClassifierTableBytes, 0);
  GvsEyeModel* eyes = create_eye_model(nullptr, two.tables);
  GvsSingleEyeModel* left =
      create_single_eye_model(nullptr, table.data(), EyeSide::kLeft, one.tables);
  GvsSingleEyeModel* right =
      create_single_eye_model(nullptr, table.data(), EyeSide::kRight, one.tables);
  ASSERT_NE(eyes, nullptr);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  std::vector<uint8_t> pixels(2 * 400 * 400, 100);
  GvsImage image{kFormatYuyv, pixels.data(), 400, 400, 800};
  Point outline[95];
  // A shallow band of points, far from the six-column grid of the model, so that fitting has to
  // move some of them.
  for (int i = 0; i < 95; ++i) outline[i] = Point{100 + i, 150 + (i % 7)};
  Point before[95];
  std::memcpy(before, outline, sizeof outline);
  // The last argument is the mode. Mode 0 succeeds without touching the outline, which the byte
  // comparison confirms before the real searches run.
  EXPECT_EQ(gvs_search_eye(eyes, nullptr, &image, 0, 0, 0, 0, outline, nullptr, 1, 0), 0);
  EXPECT_EQ(0, std::memcmp(before, outline, sizeof outline));
  EXPECT_EQ(gvs_search_eye(eyes, nullptr, &image, 0, 0, 0, 0, outline, nullptr, 1, 1), 0);
  EXPECT_EQ(gvs_search_lefteye(left, nullptr, &image, 0, 0, 0, 0, outline, nullptr, 1, 1), 0);
  EXPECT_EQ(gvs_search_righteye(right, nullptr, &image, 0, 0, 0, 0, outline, nullptr, 1, 1), 0);
  // Slots 39 to 62 are the 24 eye points. The three searches share one outline, so this covers
  // what all of them leave alone.
  for (int i = 0; i < 95; ++i) {
    if (i >= 39 && i <= 62) continue;
    EXPECT_EQ(outline[i].x, before[i].x) << i;
    EXPECT_EQ(outline[i].y, before[i].y) << i;
  }
  bool moved = false;
  // One changed x is enough, whichever of the three searches changed it.
  for (int i = 39; i <= 62; ++i) moved = moved || outline[i].x != before[i].x;
  EXPECT_TRUE(moved);  // Pulled onto the model's shape.
  EXPECT_EQ(gvs_search_lefteye(left, nullptr, &image, 0, 0, 0, 0, nullptr, nullptr, 1, 1),
            kGvsNullArgument);
  GvsImage odd{0x601, pixels.data(), 400, 400, 800};
  EXPECT_EQ(gvs_search_righteye(right, nullptr, &odd, 0, 0, 0, 0, outline, nullptr, 1, 1),
            kGvsUnreadableFormat);
  gvs_release_eye(&eyes, nullptr);
  gvs_release_lefteye(&left, nullptr);
  gvs_release_righteye(&right, nullptr);
  EXPECT_EQ(eyes, nullptr);
  EXPECT_EQ(left, nullptr);
  // right is already null after the first release, so a second one must do nothing.
  gvs_release_righteye(&right, nullptr);
}

}  // namespace
}  // namespace quarnel
