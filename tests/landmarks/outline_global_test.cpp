// The global model, built from tables of the trained shapes with flat scores.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "landmarks/outline/global_model.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Owns the arrays behind tables, which holds bare pointers into them, so the object must stay in
// place while tables is used. The 7400 classifiers are 50 for each of the 95 + 39 + 14 = 148
// lists, with five configuration bytes and two range floats apiece.
struct FlatTables {
  std::vector<uint8_t> configs = std::vector<uint8_t>(5 * 7400);
  std::vector<float> ranges = std::vector<float>(2 * 7400);
  std::vector<float> mean = std::vector<float>(190);
  std::vector<float> eigenvalues = std::vector<float>(30, 4.0f);
  // 190 coordinates for each of 30 modes, all zero, so the modes add nothing to the mean shape.
  std::vector<float> vectors = std::vector<float>(190 * 30);
  std::vector<uint8_t> table = std::vector<uint8_t>(kGvsClassifierTableBytes);
  PointModelTables tables{};
  FlatTables() {
    for (int i = 0; i < 7400; ++i) {
      const uint8_t c[5] = {static_cast<uint8_t>(1 + i % 4), 0, 0, 8, 8};
      std::memcpy(&configs[5 * i], c, 5);
      ranges[2 * i] = -1;
      ranges[2 * i + 1] = 1;
    }
    for (int j = 0; j < 95; ++j) {
      // Stretches the map by 100 and shifts it by 50: a map value of 0.5 lands at 100.
      mean[2 * j] = 50.0f + map_x[j] * 100.0f;
      mean[2 * j + 1] = 50.0f + map_y[j] * 100.0f;
    }
    tables = PointModelTables{configs.data(), ranges.data(),      nullptr,
                              mean.data(),    eigenvalues.data(), vectors.data()};
  }
};

TEST(OutlineGlobal, BuildsItsListsAndShapesAndReleases) {
  FlatTables t;
  EXPECT_EQ(int{kGvsGlobalLists}, 95 + 39 + 14);
  int active[3] = {};
  for (int l = 0; l < 3; ++l)
    for (int j = 0; j < 95; ++j) active[l] += kGvsGlobalMasks.level[l][j];
  EXPECT_EQ(active[1], 39);
  EXPECT_EQ(active[2], 14);
  GvsGlobalModel* model = create_global_model(nullptr, t.table.data(), t.tables);
  ASSERT_NE(model, nullptr);
  gvs_release_global(&model, nullptr);
  EXPECT_EQ(model, nullptr);
  // Releasing a model that is already null must be harmless; the pool test below relies on it
  // after each failed creation.
  gvs_release_global(&model, nullptr);
  EXPECT_EQ(create_global_model(nullptr, nullptr, t.tables), nullptr);
}

// Pools too small for the model give nothing and keep nothing; the first that fits gives it back.
TEST(OutlineGlobal, CreationThatRunsOutOfMemoryLeavesNothing) {
  FlatTables t;
  bool built = false;
  // Each pool is half as large again as the last, from 1 KiB up to at most 64 MiB, so creation
  // runs out at different stages before it first succeeds.
  for (int32_t bytes = 1024; !built && bytes <= (1 << 26); bytes += bytes / 2) {
    SCOPED_TRACE(bytes);
    TestPool pool(bytes);
    GvsGlobalModel* model = create_global_model(pool.handle(), t.table.data(), t.tables);
    built = model != nullptr;
    gvs_release_global(&model, pool.handle());
    EXPECT_TRUE(pool.is_all_free());
  }
  // Without this, a loop in which no pool was ever large enough would pass unnoticed.
  EXPECT_TRUE(built);
}

TEST(OutlineGlobal, RefusesNullsAndUnreadableImagesAndPassesTheDetectorsAnswer) {
  FlatTables t;
  GvsGlobalModel* model = create_global_model(nullptr, t.table.data(), t.tables);
  ASSERT_NE(model, nullptr);
  std::vector<uint8_t> pixels(2 * 400 * 400, 128);
  GvsImage image{kFormatYuyv, pixels.data(), 400, 400, 800};
  Point outline[95];
  // A marker outside the image, to recognise points that were not written.
  for (auto& p : outline) p = Point{-7, -7};
  EXPECT_EQ(gvs_search_global(nullptr, nullptr, &image, 100, 100, 200, 200, outline, nullptr, 0,
                              nullptr, 1),
            kGvsNullArgument);
  EXPECT_EQ(gvs_search_global(model, nullptr, &image, 100, 100, 200, 200, nullptr, nullptr, 0,
                              nullptr, 1),
            kGvsNullArgument);
  GvsImage odd{0x601, pixels.data(), 400, 400, 800};
  EXPECT_EQ(
      gvs_search_global(model, nullptr, &odd, 100, 100, 200, 200, outline, nullptr, 0, nullptr, 1),
      kGvsUnreadableFormat);
  Point keys[16];
  // Whether the detector finds a face in a flat image is not assumed. It is asked directly with
  // the same image and box, and the search must return the same code.
  const int32_t detector = GetFacialFeatures(nullptr, &image, GvsRect{100, 100, 200, 200}, keys);
  const int32_t result = gvs_search_global(model, nullptr, &image, 100, 100, 200, 200, outline,
                                           nullptr, 0, nullptr, 1);
  EXPECT_EQ(result, detector);
  // Only a refusal promises an untouched outline; after a 0 the points are not checked.
  if (detector != 0) {
    EXPECT_EQ(outline[0].x, -7);  // Untouched.
  }
  gvs_release_global(&model, nullptr);
}

}  // namespace
}  // namespace quarnel
