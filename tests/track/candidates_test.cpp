// The same-face predicate and the overlap classes against their rules.
#include <gtest/gtest.h>

#include "track/candidates.h"

namespace quarnel {
namespace {

CandidateElement square(int x, int y, int side) { return {0, 0, x, y, side, side, 1}; }

TEST(Candidates, SameFace) {
  const struct {
    CandidateElement a, b;
    int32_t same;
  } cases[] = {
      {square(0, 0, 1), square(0, 0, 1), 0},     // 1 < 1 fails.
      {square(0, 0, 20), square(0, 0, 29), 1},   // 29 < 30; centres (10, 10) and (14, 14).
      {square(3, -3, 20), square(0, 0, 29), 1},  // Centre 13, 7: within 7 of 14, 14.
      {square(-4, 0, 20), square(0, 0, 29), 0},  // 8 apart in x.
      {square(0, 0, 20), square(0, 0, 30), 0},   // 30 < 30 fails.
      {square(100, 100, 40), square(108, 92, 40), 1},
      {square(100, 100, 40), square(111, 100, 40), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSameFace(&c.a, &c.b), c.same) << c.a.x << "," << c.a.y << " " << c.a.width;
    EXPECT_EQ(IsSameFace(&c.b, &c.a), c.same);
  }
}

TEST(Candidates, OverlapClasses) {
  const struct {
    int32_t r[8];
    int32_t expected;
  } cases[] = {
      {{0, 0, 9, 9, 0, 0, 9, 9}, kOverlapMostly},
      {{0, 0, 9, 9, 9, 0, 19, 9}, 0},  // One shared column: no overlap.
      {{0, 0, 9, 9, 2, 2, 5, 5}, kOverlapAreasApart | kOverlapMostly},  // 100 / 16 > 4.
      {{0, 0, 9, 9, 5, 0, 14, 9}, 0},                                   // Half of each: not more.
      {{0, 0, 9, 9, 4, 0, 13, 9}, kOverlapMostly},
      {{0, 0, 19, 19, 100, 100, 109, 109}, 0},                   // 400 / 100 = 4: not apart.
      {{0, 0, 24, 19, 100, 100, 109, 109}, kOverlapAreasApart},  // 500 / 100.
  };
  for (const auto& c : cases) {
    const int32_t* r = c.r;
    EXPECT_EQ(RectOverlapClass(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]), c.expected)
        << r[4] << "," << r[5];
  }
}

}  // namespace
}  // namespace quarnel
