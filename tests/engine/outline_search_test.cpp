// The 95-point outline search with the built-in tables, through the key-sheet calls.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "common/frame.h"
#include "common/portraits.h"
#include "engine/context.h"
#include "engine/faces_fixture.h"
#include "quarnel/engine.h"
#include "quarnel/outline.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

using Outline = std::array<Point, kLandmarkCount>;

// The portrait's outline from its labelled box at the given roll, with an all-zero sheet.
Outline outline_of(const Portrait& portrait, int32_t roll, MemHandle memory = nullptr) {
  Outline found{};
  EngineHandle engine = nullptr;
  EXPECT_EQ(QNV_Create(memory, nullptr, &engine), kOk);
  const Frame frame(portrait.photo, Layout::kNv21);
  const Offscreen image = frame.host();
  CallerFaces faces;
  faces.add(portrait.face.box(), roll);
  EXPECT_EQ(
      QNV_ResetFaceInImage(engine, &image, &faces.faces, nullptr, nullptr, nullptr, kModeHostStill),
      kOk);
  EXPECT_NE(QNV_KeySheetToServer(engine, 0), nullptr);
  Point sheet[kLandmarkCount] = {};
  OutlineEntry entry{};
  EXPECT_EQ(QNV_OutlineByKeySheet(engine, sheet, &entry), kOk);
  if (entry.points != nullptr) std::copy_n(entry.points, kLandmarkCount, found.begin());
  EXPECT_EQ(entry.count, kLandmarkCount);
  QNV_Release(engine);
  return found;
}

// Mean distance over [first, end), in outer-eye-corner distances of the label.
double error_of(const Outline& found, const FaceLabel& face, int first, int end) {
  double sum = 0;
  for (int i = first; i < end; ++i)
    sum += std::hypot(found[i].x - face.landmarks[i].x, found[i].y - face.landmarks[i].y);
  return sum / (end - first) / face.eye_span();
}

// The points of the upright search change only with the search's arithmetic and the stages it runs
// (face, eyes, each eye, mouth).
TEST(OutlineSearch, TheUprightPortraitKeepsItsChecksum) {
  uint64_t hash = 1469598103934665603ull;
  for (const Point& point : outline_of(astronaut(), 0)) {
    for (const int32_t value : {point.x, point.y})
      hash = (hash ^ static_cast<uint32_t>(value)) * 1099511628211ull;
  }
  EXPECT_EQ(hash, 0x70abe44782d1355eu) << std::hex << hash;
}

TEST(OutlineSearch, BuiltInModelsAreWholeAndFreeEverything) {
  TestPool pool(16 << 20);
  const uint8_t* table = nullptr;
  {
    EngineHandle engine = nullptr;
    ASSERT_EQ(QNV_Create(pool.handle(), nullptr, &engine), kOk);
    table = context_of(engine)->init.outline_table;
    QNV_Release(engine);
  }
  ASSERT_NE(table, nullptr);
  GvsGlobalModel* global = gvs_create_global(pool.handle(), table);
  GvsEyeModel* eyes = gvs_create_eye(pool.handle(), table);
  GvsSingleEyeModel* left = gvs_create_lefteye(pool.handle(), table);
  GvsSingleEyeModel* right = gvs_create_righteye(pool.handle(), table);
  GvsMouthModel* mouth = gvs_create_mouth(pool.handle(), table);
  EXPECT_TRUE(global && eyes && left && right && mouth);
  gvs_release_global(&global, pool.handle());
  gvs_release_eye(&eyes, pool.handle());
  gvs_release_lefteye(&left, pool.handle());
  gvs_release_righteye(&right, pool.handle());
  gvs_release_mouth(&mouth, pool.handle());
  EXPECT_TRUE(pool.is_all_free());
}

// The portraits' labels are an average face laid over the eyes, so only their eyes are exact:
// the eye corners must be found closely, the rest of the face within a looser bound. At every
// quarter turn the search must find the same face.
TEST(OutlineSearch, FindsThePortraitAtEveryQuarterTurn) {
  const Portrait& upright = astronaut();
  const Outline first = outline_of(upright, 0);
  EXPECT_EQ(outline_of(upright, 0), first);  // Nothing is kept from one search to the next.
  const double corners = (std::hypot(first[39].x - upright.face.landmarks[39].x,
                                     first[39].y - upright.face.landmarks[39].y) +
                          std::hypot(first[57].x - upright.face.landmarks[57].x,
                                     first[57].y - upright.face.landmarks[57].y)) /
                         2 / upright.face.eye_span();
  EXPECT_LT(corners, 0.06);
  EXPECT_LT(error_of(first, upright.face, 19, 95), 0.10);
  EXPECT_LT(error_of(first, upright.face, 0, 19), 0.15);
  constexpr int32_t kRolls[4] = {0, 90, 180, 270};
  for (int quarters = 1; quarters < 4; ++quarters) {
    const Portrait turned_portrait = turned(upright, quarters);
    const Outline found = outline_of(turned_portrait, kRolls[quarters]);
    // Compared with the upright search, carried into the turned photo.
    FaceLabel carried = upright.face;
    for (int i = 0; i < kLandmarkCount; ++i)
      carried.landmarks[i] = {static_cast<float>(first[i].x), static_cast<float>(first[i].y)};
    carried = carried.mapped(turn_mapping(upright.photo, quarters));
    EXPECT_LT(error_of(found, carried, 19, 95), 0.04) << quarters;
  }
}

}  // namespace
}  // namespace quarnel
