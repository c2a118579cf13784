/*
 * Compares candidates and rectangles by integer arithmetic alone, keeping no state. One test works
 * on squares given by origin and side, the other on inclusive edges with 64-bit areas.
 */
#include "track/candidates.h"

#include <algorithm>
#include <cstdlib>

namespace quarnel {
extern "C" {

int32_t IsSameFace(const CandidateElement* a, const CandidateElement* b) {
  const int32_t side_a = a->width;
  const int32_t side_b = b->width;
  const int32_t larger = side_a > side_b ? side_a : side_b;
  const int32_t smaller = side_a > side_b ? side_b : side_a;
  const int32_t reach = larger >> 2;
  const int32_t dx = (a->x + (side_a >> 1)) - (b->x + (side_b >> 1));
  const int32_t dy = (a->y + (side_a >> 1)) - (b->y + (side_b >> 1));
  // For sides 20 and 28 the centres may differ by 7 in x and in y. A side of 30 already fails
  // against 20, as the limit is 60 >> 1 = 30.
  return std::abs(dx) <= reach && std::abs(dy) <= reach && larger < ((3 * smaller) >> 1) ? 1 : 0;
}

int32_t RectOverlapClass(int32_t left1, int32_t top1, int32_t right1, int32_t bottom1,
                         int32_t left2, int32_t top2, int32_t right2, int32_t bottom2) {
  const int64_t area1 = int64_t{right1 - left1 + 1} * (bottom1 - top1 + 1);
  const int64_t area2 = int64_t{right2 - left2 + 1} * (bottom2 - top2 + 1);
  const int64_t larger = std::max(area1, area2);
  const int64_t smaller = std::min(area1, area2);
  int32_t result = 0;
  // A rectangle of no area is apart from any other (nothing is divided by 0).
  if (smaller <= 0 || larger / smaller > 4) result |= kOverlapAreasApart;
  const int32_t top = std::max(top1, top2);
  const int32_t bottom = std::min(bottom1, bottom2);
  const int32_t left = std::max(left1, left2);
  const int32_t right = std::min(right1, right2);
  // The comparisons are strict, so rectangles that share a single row or column of pixels count as
  // sharing nothing.
  const int64_t shared =
      top < bottom && left < right ? int64_t{right - left + 1} * (bottom - top + 1) : 0;
  if (area1 < 2 * shared || area2 < 2 * shared) result |= kOverlapMostly;
  return result;
}

}  // extern "C"
}  // namespace quarnel
