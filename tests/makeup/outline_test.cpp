/*
 * Feeds face outlines, lip key points and curves to the makeup engine and checks what it stores,
 * caches or refuses. The point count picks the layout: 95, 26 and 16 points fill different
 * features and flags, while 27 is turned down. Eye masks and cheek curves are made on request from
 * the stored outline and stay in the engine, so the next outline decides whether they survive. The
 * curve tests call the free functions directly and release what they get. One test makes each
 * allocation of the polygon eye mask fail in turn through the fail_points counters.
 */
#include <gtest/gtest.h>

#include <array>

#include "makeup_fixture.h"
#include "support/fail_points.h"

namespace quarnel {
namespace {

// Gives every index its own point, so that a feature filled from a wrong index shows up: x climbs
// by 3 and y stays between 50 and 89. Points 39 and 45 are then laid level, 64 pixels apart, which
// makes a sixteenth of their distance exactly 4 pixels.
std::array<Point, kLandmarkCount> spread_points() {
  std::array<Point, kLandmarkCount> points{};
  for (int i = 0; i < kLandmarkCount; ++i) points[i] = {100 + 3 * i, 50 + (i * 7) % 40};
  points[39] = {100, 200};
  points[45] = {164, 200};
  return points;
}

TEST(Outline, NinetyFivePointsGiveEachFeatureItsPoints) {
  const Engine engine = make_engine();
  const auto points = spread_points();
  ASSERT_EQ(QFM_SetInputFaceOutline(engine.get(), points.data(), 95), kOk);
  EXPECT_EQ(engine->leftEyePts[0], (Point{104, 200}));  // Pulled a sixteenth towards 45.
  // The blush takes point 39 as it was given, so the pull on the eye corner must stay with the
  // eye's own copy.
  EXPECT_EQ(engine->blushPts[1], (Point{100, 200}));    // Not pulled.
  EXPECT_EQ(engine->blushPts[5], points[81]);
  EXPECT_EQ(engine->browPts[1], midpoint(points[21], points[28]));
  EXPECT_EQ(engine->lipPts[4], points[89]);
  EXPECT_EQ(engine->lipInnerPts[6], points[94]);
  EXPECT_EQ(engine->cheekPts[6], points[15]);
  EXPECT_EQ(engine->lipMode, kMakeupLip6);
  // Right and bottom lie one past the outermost points. Point 42 gives the top, 50 + 294 % 40 =
  // 64, point 48 the right edge, 244 + 1, and the pulled corner the left edge, 104.
  EXPECT_EQ(engine->leftEyeRect, (Rect{104, 50 + (42 * 7) % 40, points[48].x + 1, 201}));
  EXPECT_TRUE(engine->bBrowPts && engine->bEyePts && engine->bBlushPts && engine->bCheekPts);
  // The count has to match a layout exactly: 27 points would fit in the array, yet they are
  // refused.
  EXPECT_EQ(QFM_SetInputFaceOutline(engine.get(), points.data(), 27), kMakeupBadPointCount);
}

TEST(Outline, TheSameOutlineKeepsTheCachesAndAMovedEyeDropsItsOwn) {
  const Engine engine = make_engine();
  const auto& blob = builtin_blob();
  // The eye mask is made from a template in the model data. Without it QFM_GetEyeMask answers
  // kMakeupNoEyeTemplate, as the 26-point outline below shows.
  QFM_SetModelData(engine.get(), blob.data(), static_cast<int32_t>(blob.size()));
  auto points = astronaut().face.points();
  ASSERT_EQ(QFM_SetInputFaceOutline(engine.get(), points.data(), 95), kOk);
  AreaMask left{}, right{};
  MakeupPoints cheek{};
  ASSERT_EQ(QFM_GetEyeMask(engine.get(), &left, &right), kOk);
  ASSERT_EQ(QFM_GetCheekCurve(engine.get(), &cheek), kOk);
  // Without a real buffer here, the pointer comparisons below would also hold for two nulls.
  ASSERT_NE(left.data, nullptr);
  ASSERT_EQ(QFM_SetInputFaceOutline(engine.get(), points.data(), 95), kOk);
  EXPECT_EQ(engine->leftEyeMask.data, left.data);
  EXPECT_EQ(engine->cheekCurve.points, cheek.points);
  // Point 54 belongs to the right eye. Moving it up by two pixels costs that eye its mask, while
  // the left mask and the cheek curve keep their buffers. The local copy in right still has the
  // old address, so the engine's field is the one to look at.
  points[54].y -= 2;
  ASSERT_EQ(QFM_SetInputFaceOutline(engine.get(), points.data(), 95), kOk);
  EXPECT_EQ(engine->leftEyeMask.data, left.data);
  EXPECT_EQ(engine->rightEyeMask.data, nullptr);
  EXPECT_EQ(engine->cheekCurve.points, cheek.points);
}

TEST(Outline, OtherCountsSetTheirFlagsAndLipModes) {
  const Engine engine = make_engine();
  std::array<Point, 26> points26{};
  for (int i = 0; i < 26; ++i) points26[i] = {10 * i, i};
  ASSERT_EQ(QFM_SetInputFaceOutline(engine.get(), points26.data(), 26), kOk);
  EXPECT_EQ(engine->lipMode, 0);
  EXPECT_EQ(engine->leftEyePts[1], points26[22]);
  EXPECT_EQ(engine->rightEyePts[3], points26[25]);
  AreaMask mask{};
  EXPECT_EQ(QFM_GetEyeMask(engine.get(), &mask, nullptr), kMakeupNoEyeTemplate);
  EXPECT_FALSE(engine->bBlushPts);
  std::array<Point, 16> points16{};
  for (int i = 0; i < 16; ++i) points16[i] = {5 * i, 2 * i};
  // The same engine is used again, so the values of the 16-point layout have to replace those left
  // by the 26-point one.
  ASSERT_EQ(QFM_SetInputFaceOutline(engine.get(), points16.data(), 16), kOk);
  EXPECT_EQ(engine->lipMode, kMakeupLip4);
  EXPECT_EQ(engine->blushPts[0], points16[12]);
  EXPECT_EQ(engine->blushPts[4], points16[7]);
  // Points 4 to 7 run from (20, 8) to (35, 14); one past the last gives 36 and 15.
  EXPECT_EQ(engine->rightEyeRect, (Rect{20, 8, 36, 15}));
  // This engine still has no template, so the answer shows that missing points are noticed before
  // a missing template.
  EXPECT_EQ(QFM_GetEyeMask(engine.get(), &mask, nullptr), kMakeupNoPoints);
}

TEST(Outline, TuningMovesTheLowerLidAwayFromTheUpper) {
  std::array<Point, kLandmarkCount> points{};
  points[39] = {100, 200};
  points[45] = {164, 200};
  points[48] = {132, 210};
  auto tuned = points;
  // The points are changed in place: with both corners at y 200, the lower lid at 210 ends one
  // pixel further down.
  ASSERT_EQ(QFM_AutoTuneOutlinePts(nullptr, tuned.data(), 95), kOk);
  EXPECT_EQ(tuned[48], (Point{132, 211}));
  auto untouched = points;
  // Sixteen points are accepted but left alone, so kOk does not mean that something moved.
  ASSERT_EQ(QFM_AutoTuneOutlinePts(nullptr, untouched.data(), 16), kOk);
  EXPECT_EQ(untouched, points);
}

TEST(Outline, LipKeyPointsFitTheirModes) {
  const Engine engine = make_engine();
  Point a[7] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
  Point b[7] = {{11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {16, 6}, {17, 7}};
  MakeupPoints four{a, 4}, one{b, 1}, two{b, 2}, seven_a{a, 7}, seven_b{b, 7};
  // The mode fixes how many points go in each array: 4 + 2 for kMakeupLip6 and 7 + 7 for
  // kMakeupLip14. A refusal is no rollback, since A is already stored while lipMode keeps its old
  // value.
  EXPECT_EQ(QFM_SetLipKeyPts(engine.get(), &four, &one, kMakeupLip4), kMakeupBadLipMode);
  EXPECT_EQ(engine->lipPts[3], (Point{4, 4}));  // A was taken before B was refused.
  EXPECT_EQ(engine->lipMode, 0);
  ASSERT_EQ(QFM_SetLipKeyPts(engine.get(), &four, &two, kMakeupLip6), kOk);
  EXPECT_EQ(engine->lipMode, kMakeupLip6);
  ASSERT_EQ(QFM_SetLipKeyPts(engine.get(), &seven_a, &seven_b, kMakeupLip14), kOk);
  MakeupPoints out_a{}, out_b{};
  ASSERT_EQ(QFM_GetLipKeyPts(engine.get(), &out_a, &out_b, kMakeupLip14), kOk);
  EXPECT_EQ(out_a.count + out_b.count, 14);
  EXPECT_EQ(out_b.points[6], (Point{17, 7}));
  // A smaller mode can be read from a larger set: with 14 points stored, B answers with just its
  // first two.
  ASSERT_EQ(QFM_GetLipKeyPts(engine.get(), &out_a, &out_b, kMakeupLip6), kOk);
  EXPECT_EQ(out_b.count, 2);
  EXPECT_EQ(out_b.points[1], (Point{12, 2}));
  EXPECT_EQ(QFM_GetLipKeyPts(engine.get(), &out_a, &out_b, 4), kMakeupBadLipMode);
}

TEST(Outline, CurvesThroughKeyPoints) {
  Curve line{};
  const Point two[2] = {{0, 0}, {40, 0}};
  ASSERT_EQ(CreateBSpline(nullptr, two, 2, &line, 1), kOk);
  // Ten steps of 4 pixels cover the 40, which makes eleven points with both ends included.
  EXPECT_EQ(line.count, 11);
  EXPECT_EQ(line.points[0], (Point{0, 0}));
  EXPECT_EQ(line.points[10], (Point{40, 0}));
  for (int i = 0; i < line.count; ++i) EXPECT_EQ(line.points[i].y, 0);
  qfmReleaseCurve(nullptr, &line);
  EXPECT_EQ(line.points, nullptr);

  Curve eye{};
  int32_t upper = 0;
  const Point corners[4] = {{0, 0}, {10, -5}, {20, 0}, {10, 5}};
  ASSERT_EQ(qfmCreateEyeCurve(nullptr, corners, 4, &eye, &upper), kOk);
  // The eye outline is closed by repeating its first point at the end.
  EXPECT_EQ(eye.points[0], eye.points[eye.count - 1]);
  EXPECT_EQ(upper, 6);  // Two segments of two steps, with the inner point twice.
  qfmReleaseCurve(nullptr, &eye);
  EXPECT_EQ(qfmCreateEyebrowCurve(nullptr, corners, 4, &eye), kMakeupBadPointCount);

  const Point chain[2] = {{0, 0}, {3, 1}};
  Curve pixels{};
  ASSERT_EQ(CreateBSpline(nullptr, chain, 2, &pixels, 1), kOk);
  // Fills the gaps of the curve in place: x grows by one from point to point, so no column between
  // the ends is skipped.
  ASSERT_EQ(qfmGetAllCurvePoints(nullptr, &pixels), kOk);
  EXPECT_EQ(std::vector<Point>(pixels.points, pixels.points + pixels.count),
            (std::vector<Point>{{0, 0}, {1, 0}, {2, 0}, {3, 1}}));
  qfmReleaseCurve(nullptr, &pixels);
}

// Whichever allocation fails, the polygon eye mask answers out of memory and gives everything
// back: a fill without room for its spans does not leave the outside unfilled as a success.
TEST(Outline, ThePolygonEyeMaskAnswersOutOfMemoryWhicheverAllocationFails) {
  Curve eye{};
  const Point corners[4] = {{0, 0}, {40, -20}, {80, 0}, {40, 20}};
  ASSERT_EQ(qfmCreateEyeCurve(nullptr, corners, 4, &eye, nullptr), kOk);
  // A first run with nothing failing counts the allocations, so the loop can fail each of them
  // without knowing their order.
  fail_points::reset();
  AreaMask whole{};
  ASSERT_EQ(qfmCreateEyeMask(nullptr, &eye, 4, &whole), kOk);
  const int64_t allocations = fail_points::allocations();
  ASSERT_GE(allocations, 3);  // The mask, the fill's spans and the smoothing's sums.
  // Taken while the curve and the finished mask are still held: this is the level that each failed
  // call has to come back to.
  const int64_t held = fail_points::heap_blocks();
  for (int64_t failing = 1; failing <= allocations; ++failing) {
    fail_points::reset();
    fail_points::fail_allocation(failing);
    AreaMask mask{};
    const int32_t result = qfmCreateEyeMask(nullptr, &eye, 4, &mask);
    EXPECT_EQ(result, kErrOutOfMemory) << "allocation " << failing << " failing";
    // Only an unexpected success leaves a mask to free. Releasing it keeps the block count below
    // about the call itself.
    if (result == kOk) qfmAreaMaskRelease(nullptr, &mask);
    EXPECT_EQ(fail_points::heap_blocks(), held);
  }
  fail_points::reset();
  qfmAreaMaskRelease(nullptr, &whole);
  qfmReleaseCurve(nullptr, &eye);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(Outline, PointsBeyondAnyImageAreRefused) {
  const Engine engine = make_engine();
  auto points = astronaut().face.points();
  // One coordinate at INT32_MIN spoils the whole outline, because a difference such as 5 -
  // INT32_MIN overflows int32_t. The eye flag stays 0, so the refusal comes before the eyes are
  // marked as set.
  points[80] = {INT32_MIN, 5};
  EXPECT_EQ(QFM_SetInputFaceOutline(engine.get(), points.data(), 95), kErrInvalidParam);
  EXPECT_EQ(engine->bEyePts, 0);
  Point wild[3] = {{0, 0}, {INT32_MAX, 0}, {0, 9}};
  uint8_t pixels[16] = {};
  // Four rows with a pitch of 4 fill the 16 bytes exactly, which leaves the point at INT32_MAX as
  // the reason for the refusal.
  const MakeupModel model{{kMakeupGray, 4, 4, {pixels}, {4}}, wild, 3};
  EXPECT_EQ(QFM_SetBlushModel(engine.get(), &model), kErrInvalidParam);
  MakeupPoints outer{wild, 4}, inner{wild, 0};
  EXPECT_EQ(QFM_SetLipKeyPts(engine.get(), &outer, &inner, kMakeupLip4), kErrInvalidParam);
}

}  // namespace
}  // namespace quarnel
