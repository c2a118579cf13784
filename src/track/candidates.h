// The element in which every face candidate travels through the tracker's searches, and the
// geometric tests that the searches and the association share.
#pragma once

#include <cstdint>

#include "quarnel/types.h"
#include "track/engine.h"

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

// A coordinate or length times a Q10 factor, rounded: (v * f + 512) >> 10.
constexpr int32_t scale_q10(int32_t value, int32_t factor_q10) {
  return static_cast<int32_t>((int64_t{value} * factor_q10 + 512) >> 10);
}

inline constexpr int32_t kOverlapAreasApart = 1;  // The larger area is more than 4 times the other.
inline constexpr int32_t kOverlapMostly = 2;      // More than half of either rectangle is shared.

extern "C" {

// 1 when the squares' centres lie within a quarter of the larger side of each other in x and y and
// the larger side is less than 1.5 times the smaller.
int32_t IsSameFace(const CandidateElement* a, const CandidateElement* b);
// Inclusive rectangles; kOverlapAreasApart | kOverlapMostly as they hold.
int32_t RectOverlapClass(int32_t left1, int32_t top1, int32_t right1, int32_t bottom1,
                         int32_t left2, int32_t top2, int32_t right2, int32_t bottom2);

// A point and a length between detection pixels (`graySearch` of the engine's `prepMode`) and the
// caller's frame, rounded as (v * f + 512) >> 10.
void TransformDetectionCoordinatestoImageCoordinates(int32_t x, int32_t y, int32_t side,
                                                     const TrackerEngine* engine, int32_t* image_x,
                                                     int32_t* image_y, int32_t* image_side);
void TransformImageCoordinatestoDetectionCoordinates(int32_t x, int32_t y, int32_t side,
                                                     const TrackerEngine* engine, int32_t* detect_x,
                                                     int32_t* detect_y, int32_t* detect_side);

// 1 when no live track other than `skip` covers more than a third of the rectangle (inclusive,
// in search pixels).
int32_t IsFreeOfTrackOverlap(const Rect* search_rect, const TrackBlock* tracks, int32_t skip,
                             const TrackerEngine* engine);
// Moves live tracks down into the free slots in front of them, so that slots 0..trackCount-1 are
// the live ones. Colour histograms stay in their slots: `histSlot` travels with the track.
void CompactTracks(TrackBlock* tracks, const TrackerEngine* engine);

// The window prefilter. The twelve corners are a 3 x 4 grid of 16-bit integral elements, 4 pixels
// apart, in a 20 x 20 window whose origin is added as 256 * row + column: two bands of three
// 4 x 4 cells, the eye band and the band below it, turned for the orientation.
void BuildPrefilterCorners(const uint16_t* corners[12], const QfImage* sum_integral,
                           int32_t orientation);
// Appends {256 * row + column, 0} for each window of the Q10 grid y0..y1, x0..x1 (ends excluded)
// whose centre label is 1, whose outer eye cells are not brighter than the cells below them and,
// unless skip_symmetry, whose middle column is at least the mean of the outer ones; at most
// `positionCap`.
void CollectScanPositions(const TrackerEngine* engine, SparsePosition* positions, int32_t* count,
                          const uint16_t* const corners[12], int32_t y0, int32_t y1, int32_t step,
                          int32_t x0, int32_t x1, int32_t skip_symmetry);

}  // extern "C"
}  // namespace quarnel
