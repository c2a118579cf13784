// The element in which every face candidate travels through the tracker's searches, and the
// geometric tests that the searches and the association share.
#pragma once

#include <cstdint>

#include "quarnel/types.h"

namespace quarnel {

// Seven words. Squares: `height_or_label` is the height (equal to the width) in grouped candidates
// and track windows, and the cluster label in raw ones (0 unlabelled, -1 consumed by a pair).
struct CandidateElement {
  int32_t score;
  int32_t pose;  // 0 frontal, 1 yaw +60, 2 yaw -60, 3 roll +30, 4 roll -30.
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height_or_label;
  int32_t neighbours;  // Raw hits behind the candidate.
};
static_assert(sizeof(CandidateElement) == 28);

inline constexpr int32_t kOverlapAreasApart = 1;  // The larger area is more than 4 times the other.
inline constexpr int32_t kOverlapMostly = 2;      // More than half of either rectangle is shared.

extern "C" {

// 1 when the squares' centres lie within a quarter of the larger side of each other in x and y and
// the larger side is less than 1.5 times the smaller.
int32_t IsSameFace(const CandidateElement* a, const CandidateElement* b);
// Inclusive rectangles; kOverlapAreasApart | kOverlapMostly as they hold.
int32_t RectOverlapClass(int32_t left1, int32_t top1, int32_t right1, int32_t bottom1,
                         int32_t left2, int32_t top2, int32_t right2, int32_t bottom2);

}  // extern "C"
}  // namespace quarnel
