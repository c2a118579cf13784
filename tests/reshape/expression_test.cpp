// The regions and control pairs of smile define, cheek lift and the nose.
#include <gtest/gtest.h>

#include <array>

#include "reshape/records.h"

namespace quarnel {
namespace {

// Twelve face points and the 95-point extras of a face 100 pixels from eyes to mouth.
std::array<Point, 24> face_slots() {
  // The face is mirrored about x = 150, so expected values for the left and right sides must
  // mirror too: 105 and 195 for the smile's corners. Slots 0 to 11 are the face points, the rest
  // the extras. Slots 18, 19, 21 and 22 are not assigned and keep their initial value.
  std::array<Point, 24> s{};
  s[0] = {100, 100}, s[1] = {200, 100}, s[2] = {115, 200}, s[3] = {185, 200};
  s[4] = {90, 80}, s[5] = {135, 80}, s[6] = {130, 100}, s[7] = {170, 100};
  s[8] = {210, 80}, s[9] = {165, 80}, s[10] = {150, 195}, s[11] = {150, 215};
  s[12] = {138, 150}, s[13] = {162, 150}, s[14] = {135, 170}, s[15] = {165, 170};
  s[16] = {80, 170}, s[17] = {220, 170}, s[20] = {138, 95}, s[23] = {162, 95};
  return s;
}

struct Record {
  ExpressionRecord record{};
  std::array<Point, 24> slots = face_slots();
  // The slots are a member, so they are filled before this body runs and stay available for the
  // tests to compare with after the engine has worked on them.
  Record(int32_t intensity) {
    const Rect face{40, 40, 260, 260};
    ozmInitFaceParams(&record, 12, slots.data(), intensity, &face);
  }
  // Frees the region list in the destructor, so it also goes when an ASSERT leaves the test early.
  // The null memory handle matches the one given to ozmGetExpression.
  ~Record() { ozmReleaseExpRegion(nullptr, &record); }
};

TEST(ReshapeExpression, SmileLiftsTheCornersByATenthOfTheFace) {
  Record face(100);
  EXPECT_EQ(face.record.eye_to_mouth, 100);
  EXPECT_EQ(face.record.eye_to_mouth_03[0], 30);
  const int32_t groups[3] = {1, 1, 1};
  ASSERT_EQ(ozmGetExpression(nullptr, &face.record, kReshapeSmileDefine, groups), kOk);
  const ExpressionRegion* region = face.record.regions;
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->next, nullptr);
  ASSERT_EQ(region->point_pair_count, 2);
  // The list holds the last pair first: the right corner.
  EXPECT_EQ(region->point_pairs[0].source, face.slots[3]);
  // The corner moves by 100 / 10 = 10 pixels outwards and 10 up: (185, 200) becomes (195, 190).
  EXPECT_EQ(region->point_pairs[0].destination, (Point{195, 190}));
  EXPECT_EQ(region->point_pairs[1].destination, (Point{105, 190}));
  // Left and top are limited up to even, right and bottom down to even.
  EXPECT_EQ(region->rect, (Rect{98, 166, 202, 244}));

  Record plain(100);
  // With the third group off the call still succeeds but leaves the list null, so callers must
  // check the list as well as the result.
  const int32_t no_mouth[3] = {1, 1, 0};
  ASSERT_EQ(ozmGetExpression(nullptr, &plain.record, kReshapeSmileDefine, no_mouth), kOk);
  EXPECT_EQ(plain.record.regions, nullptr);
  EXPECT_EQ(ozmGetExpression(nullptr, &plain.record, 6, no_mouth), kResultUnsupported);
}

TEST(ReshapeExpression, CheekLiftRaisesByAtLeastTwoPixels) {
  // In proportion to the 9 pixels of level 100, level 5 would lift by 0.45, so its 2 comes from
  // the minimum.
  for (auto [level, lift] : {std::pair{5, 2}, std::pair{100, 9}}) {
    Record face(level);
    const int32_t groups[3] = {1, 1, 1};
    ASSERT_EQ(ozmGetExpression(nullptr, &face.record, kReshapeCheekLift, groups), kOk);
    const ExpressionRegion* left = face.record.regions;
    ASSERT_NE(left, nullptr);
    ASSERT_NE(left->next, nullptr);
    for (const ExpressionRegion* region :
         {left, static_cast<const ExpressionRegion*>(left->next)}) {
      ASSERT_EQ(region->line_pair_count, 1);
      const LinePair& line = region->line_pairs[0];
      EXPECT_EQ(line.source[0].y - line.destination[0].y, lift);
      EXPECT_EQ(line.source[0].x, line.destination[0].x);
      ASSERT_EQ(region->point_pair_count, 2);
      // Integer division: the point pairs rise by 1 for a lift of 2, and by 4 for a lift of 9.
      EXPECT_EQ(region->point_pairs[0].source.y - region->point_pairs[0].destination.y, lift / 2);
      EXPECT_FALSE(region->rect.empty());
    }
    // The cheeks' slots 16 and 17 are given back as they were.
    EXPECT_EQ(face.slots[16], (Point{80, 170}));
    // The two rectangles may share an edge coordinate but not overlap.
    EXPECT_LT(left->rect.right, left->next->rect.left + 1);
  }
}

TEST(ReshapeExpression, NoseHasTwentyFourAnchorsInOrder) {
  Record face(100);
  const int32_t groups[3] = {1, 1, 1};
  ASSERT_EQ(ozmGetExpression(nullptr, &face.record, kReshapeNoseHighlight, groups), kOk);
  const ExpressionRegion* region = face.record.regions;
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(region->point_pair_count, 24);
  // Source and destination are equal, so these pairs hold the nose in place and ask for no
  // movement.
  for (const PointPair& pair : region->point_pairs) EXPECT_EQ(pair.source, pair.destination);
  EXPECT_EQ(region->point_pairs[0].source, (Point{151, 95}));
  EXPECT_EQ(region->point_pairs[5].source, (Point{149, 95}));
  EXPECT_EQ(region->point_pairs[9].source, (Point{141, 150}));
}

}  // namespace
}  // namespace quarnel
