// The mouth model from tables whose classifiers all score zero: the box check's thresholds pick
// the route, and every mode ends in the photo's coordinates.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "landmarks/outline/mouth_model.h"

namespace quarnel {
namespace {

// Runs the mouth search on made-up tables and a patterned picture, and checks where the outline's
// points end up. The struct owns the table data in vectors and hands create_mouth_model plain
// pointers into them, so it must not be copied and its vectors must not be resized. Its one
// argument fills the box thresholds and so picks the route through the search. Each test makes a
// model, keeps a copy of the outline, since the search overwrites it in place, and compares the
// two afterwards. The model is released before the tables go out of scope.
struct ZeroMouth {
  std::vector<uint8_t> configs = std::vector<uint8_t>(5 * 3000);
  std::vector<float> ranges = std::vector<float>(2 * 3000);
  std::vector<float> set_thresholds = std::vector<float>(3 * 20 * 3);
  std::vector<float> box_thresholds = std::vector<float>(6);
  std::vector<float> means = std::vector<float>(2 * 72);
  std::vector<float> values = std::vector<float>(71, 1.0f);
  std::vector<float> vectors = std::vector<float>(2224);
  std::vector<uint8_t> table = std::vector<uint8_t>(kGvsClassifierTableBytes);
  MouthTables tables{};
  explicit ZeroMouth(float box_threshold) {
    for (int i = 0; i < 3000; ++i) {
      const uint8_t c[5] = {2, 0, 0, 8, 8};
      std::memcpy(&configs[5 * i], c, 5);
      ranges[2 * i] = -1;
      ranges[2 * i + 1] = 1;
    }
    // The 37 shares no factor with 80, so the 72 x values all differ: points 0, 1 and 2 lie at
    // (60, 90), (97, 101) and (134, 112).
    for (int i = 0; i < 72; ++i) {  // Scattered means, so that no fit is degenerate.
      means[2 * i] = 60.0f + static_cast<float>((i * 37) % 80);
      means[2 * i + 1] = 90.0f + static_cast<float>((i * 11) % 30);
    }
    std::fill(box_thresholds.begin(), box_thresholds.end(), box_threshold);
    std::fill(set_thresholds.begin(), set_thresholds.end(), 1.0f);
    for (int s = 0; s < 3; ++s) {
      tables.set_configs[s] = configs.data();
      tables.set_ranges[s] = ranges.data();
      tables.set_thresholds[s] = set_thresholds.data();
    }
    tables.box_configs = tables.refine_configs = configs.data();
    tables.box_ranges = tables.refine_ranges = ranges.data();
    tables.box_thresholds = box_thresholds.data();
    tables.means = means.data();
    tables.eigenvalues = values.data();
    tables.eigenvectors = vectors.data();
  }
};

// The image record points into pixels, so pixels is declared first, and a copied Scene would still
// read the first one's bytes. Points 75 to 94 are written twice, and the second loop moves them to
// y 260 to 263, well below the others.
struct Scene {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(2 * 400 * 400);
  GvsImage image{kFormatYuyv, pixels.data(), 400, 400, 800};
  Point outline[95];
  Scene() {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 13) >> 4);
    for (int i = 0; i < 95; ++i) outline[i] = Point{100 + 2 * i, 120 + (i % 9)};
    for (int i = 75; i < 95; ++i) outline[i] = Point{150 + 5 * (i - 75), 260 + (i % 4)};
  }
};

TEST(OutlineMouth, EveryModeMapsTheOutlineIntoThePhoto) {
  ZeroMouth t(0.0f);
  GvsMouthModel* model = create_mouth_model(nullptr, t.table.data(), t.tables);
  ASSERT_NE(model, nullptr);
  Scene s;
  const GvsRotation upright{{1, 0, 200}, {0, 1, 200}};
  const GvsCrop crop{30, 40, 800, 400};
  Point before[95];
  std::memcpy(before, s.outline, sizeof before);
  EXPECT_EQ(gvs_search_mouth(model, nullptr, &s.image, 0, 0, 0, 0, s.outline, nullptr, 1, 0,
                             &upright, &crop),
            0);
  // Upright, the turn changes nothing, and 800 / 400 doubles both coordinates before the crop's
  // corner is added: point 0 goes from (100, 120) to (230, 280).
  for (int i = 0; i < 95; ++i) {
    EXPECT_EQ(s.outline[i].x, before[i].x * 2 + 30);
    EXPECT_EQ(s.outline[i].y, before[i].y * 2 + 40);
  }
  // Turned by 180 degrees about (200, 200), then zoomed.
  std::memcpy(s.outline, before, sizeof before);
  const GvsRotation half_turn{{-1, 0, 200}, {0, -1, 200}};
  EXPECT_EQ(gvs_search_mouth(model, nullptr, &s.image, 0, 0, 0, 0, s.outline, nullptr, 1, 0,
                             &half_turn, &crop),
            0);
  // The turn comes first and the zoom second: x 100 becomes 400 - 100 = 300, then 300 * 2 + 30 =
  // 630.
  EXPECT_EQ(s.outline[0].x, (400 - before[0].x) * 2 + 30);
  EXPECT_EQ(gvs_search_mouth(model, nullptr, &s.image, 0, 0, 0, 0, s.outline, nullptr, 1, 0,
                             nullptr, &crop),
            kGvsNullArgument);
  const GvsCrop flat{0, 0, 800, 0};
  EXPECT_EQ(gvs_search_mouth(model, nullptr, &s.image, 0, 0, 0, 0, s.outline, nullptr, 1, 0,
                             &upright, &flat),
            kGvsNullArgument);
  gvs_release_mouth(&model, nullptr);
  EXPECT_EQ(model, nullptr);
  gvs_release_mouth(&model, nullptr);
}

TEST(OutlineMouth, BothRoutesMoveOnlyTheMouth) {
  for (const float box : {0.0f, 1.0f}) {  // 0: the box passes, refinement; 1: the point stage.
    ZeroMouth t(box);
    GvsMouthModel* model = create_mouth_model(nullptr, t.table.data(), t.tables);
    ASSERT_NE(model, nullptr);
    Scene s;
    Point before[95];
    std::memcpy(before, s.outline, sizeof before);
    const GvsRotation upright{{1, 0, 200}, {0, 1, 200}};
    // With a ratio of 1, no offset and no turn, the mapping into the photo changes nothing, so a
    // difference from the copy comes from the search itself.
    const GvsCrop same{0, 0, 400, 400};
    ASSERT_EQ(gvs_search_mouth(model, nullptr, &s.image, 0, 0, 0, 0, s.outline, nullptr, 1, 1,
                               &upright, &same),
              0);
    bool moved = false;
    for (int i = 0; i < 95; ++i) {
      if (i < 75) {
        EXPECT_EQ(s.outline[i].x, before[i].x) << box << " " << i;
      } else {
        // One changed coordinate is enough, as the test does not require every mouth point to
        // move.
        moved = moved || s.outline[i].x != before[i].x || s.outline[i].y != before[i].y;
      }
    }
    EXPECT_TRUE(moved) << box;
    gvs_release_mouth(&model, nullptr);
  }
}

}  // namespace
}  // namespace quarnel
