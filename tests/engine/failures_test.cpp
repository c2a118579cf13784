// Every allocation of the engine failed in turn, from creation through the style, the reset of a
// face (its landmarks given, or searched in each landmark kind) and the pipeline with every
// feature, to release. Each call answers 0 or one of its codes, and the heap is as before.
#include <gtest/gtest.h>

#include "common/photo.h"
#include "engine/faces_fixture.h"
#include "support/fail_points.h"

namespace quarnel {
namespace {

struct Road {
  uint32_t mode;
  bool caller_landmarks;
};

// The engine's codes, and the small positive ones of the searches it passes on.
bool is_code(int32_t result) { return result <= kResultCancelled; }

// One whole road; the image after it.
std::vector<uint8_t> engine_road(const Road& road, const std::vector<uint8_t>& style,
                                 const Portrait& portrait) {
  EngineHandle engine = nullptr;
  const int32_t created = QNV_Create(nullptr, nullptr, &engine);
  EXPECT_TRUE(created == kOk || created == kErrOutOfMemory) << created;
  Frame frame(portrait.photo);
  // A context that could not be built whole is only for release.
  if (created == kOk) {
    ParamBlock block{};
    EXPECT_TRUE(is_code(
        QNV_LoadParamFromConfig(engine, &block, style.data(), static_cast<int32_t>(style.size()))));
    CallerFaces faces;
    faces.add(portrait.face);
    const Offscreen image = frame.host();
    ParamBlock reset_block{};
    FaceListEx info{};
    EXPECT_TRUE(is_code(QNV_ResetFaceInImage(engine, &image, &faces.faces,
                                             road.caller_landmarks ? faces.table : nullptr,
                                             &reset_block, &info, road.mode)));
    EXPECT_TRUE(is_code(QNV_Process(engine, &image, &block, nullptr, &image, nullptr, nullptr)));
    AreaMask mask{};
    EXPECT_TRUE(is_code(QNV_GetSkinMask(engine, -1, &mask)));
  }
  EXPECT_EQ(QNV_Release(engine), nullptr);
  return {frame.bytes().begin(), frame.bytes().end()};
}

class EngineFailures : public testing::TestWithParam<Road> {
 protected:
  void TearDown() override { fail_points::reset(); }
};

TEST_P(EngineFailures, SlowEachAllocationFailsInTurn) {
  const std::vector<uint8_t> style = read_file(project_path("example/styles/full.cng"));
  const Portrait portrait = framed_portrait(128, 128);
  fail_points::reset();
  const std::vector<uint8_t> retouched = engine_road(GetParam(), style, portrait);
  const int64_t count = fail_points::allocations();
  const int64_t held = fail_points::heap_blocks();
  const Frame untouched(portrait.photo);
  ASSERT_FALSE(std::ranges::equal(retouched, untouched.bytes()));
  for (int64_t failing = 1; failing <= count; ++failing) {
    SCOPED_TRACE(testing::Message() << "allocation " << failing << " of " << count);
    fail_points::reset();
    fail_points::fail_allocation(failing);
    engine_road(GetParam(), style, portrait);
    ASSERT_EQ(fail_points::heap_blocks(), held);
    ASSERT_FALSE(HasFailure());
  }
  fail_points::reset();
  EXPECT_EQ(engine_road(GetParam(), style, portrait), retouched);
}

// The host's modes with the face's 95 landmarks given; 16 and 4 points from the feature detector;
// the video mode's descent tracking.
INSTANTIATE_TEST_SUITE_P(Roads, EngineFailures,
                         testing::Values(Road{kModeHostStill, true},
                                         Road{(kModeHostStill & ~0xFu) | 1, false},
                                         Road{(kModeHostStill & ~0xFu) | 3, false},
                                         Road{kModeHostStill, false},
                                         Road{kModeHostVideo & ~0xFu, false}));

// The key-sheet outline searches only a work image that its preparation filled: with any of the
// preparation's allocations failing, the search that follows refuses instead of answering 0.
TEST(KeySheetFailures, TheOutlineSearchNeedsAWholePreparation) {
  const Portrait portrait = framed_portrait(128, 128);
  EngineHandle engine = nullptr;
  ASSERT_EQ(QNV_Create(nullptr, nullptr, &engine), kOk);
  const Frame frame(portrait.photo, Layout::kNv21);
  const Offscreen image = frame.host();
  CallerFaces faces;
  faces.add(portrait.face);
  ASSERT_EQ(
      QNV_ResetFaceInImage(engine, &image, &faces.faces, nullptr, nullptr, nullptr, kModeHostStill),
      kOk);
  Point sheet[kLandmarkCount] = {};
  fail_points::reset();
  ASSERT_NE(QNV_KeySheetToServer(engine, 0), nullptr);
  const int64_t count = fail_points::allocations();
  ASSERT_EQ(QNV_OutlineByKeySheet(engine, sheet, nullptr), kOk);
  for (int64_t failing = 1; failing <= count; ++failing) {
    SCOPED_TRACE(testing::Message() << "allocation " << failing << " of " << count);
    fail_points::reset();
    fail_points::fail_allocation(failing);
    QNV_KeySheetToServer(engine, 0);
    fail_points::reset();
    EXPECT_EQ(QNV_OutlineByKeySheet(engine, sheet, nullptr), kErrInvalidParam);
  }
  EXPECT_EQ(QNV_Release(engine), nullptr);
}

}  // namespace
}  // namespace quarnel
