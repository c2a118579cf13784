// The coarse-to-fine level search that the global, eye and mouth-refinement models share: fit
// the shape to a level's mean, warp the gray work image into the level frame, move every active
// point to its best window or to the vote of its ten best, map back and constrain the shape.
#pragma once

#include <cstdint>

#include "base/numeric.h"
#include "landmarks/outline/operations.h"
#include "landmarks/outline/shape.h"

namespace quarnel {

inline constexpr int kGvsLevels = 3;
inline constexpr int32_t kGvsCoarsestLevel = kGvsLevels - 1;
// The side of level 0's square frame; each coarser level halves it.
inline constexpr int32_t kGvsFrameSide = 200;
constexpr int32_t level_side(int32_t level) { return kGvsFrameSide >> level; }

// A model's default plan: the shape update on, levels from `first` down to `last`, and no point
// switched on yet; the model copies its own masks in.
GvsSearchPlan make_plan(int32_t first, int32_t last, uint8_t radius, uint8_t modes);

// One level's frame: the warped gray image and its integral images.
struct LevelFrame {
  ImageChar* image;
  ImageInt* integral;
  ImageInt* squared;
};

enum class PointChoice {
  kBest,  // The first window whose score beats the best so far (from 0).
  kVote,  // The larger of two clusters of the ten best windows.
};

struct LevelPolicy {
  int32_t window;  // Square classifier window.
  PointChoice choice;
  float best_dx;  // kBest: the point goes to the window's corner plus these.
  float best_dy;
  int32_t rank_dx;  // kVote: ranked entries hold the corner plus these,
  int32_t rank_dy;
  int32_t vote_dx;  // and the point goes to the winning mean plus these.
  int32_t vote_dy;
  bool few_take_best;  // kVote: one or two ranked windows choose the best instead.
};

// Fits the current shape to `mean`, warps `gray` into the frame's image through the fit, builds
// the integral images and leaves the shape in the level frame; `sim` carries the level frame
// onto the work image.
void warp_level(const ImageChar* gray, const Shape2D* mean, const Shape2D* current,
                Shape2D* frame_shape, const LevelFrame& frame, float sim[4]);

// Searches every point whose `mask` byte is non-zero and that has a list, within `half[j]` of
// its level-frame position, and moves it in `frame_shape`. Row-major corner scan. kGvsRefused when
// the vote's scratch cannot be had, else kOk.
int32_t search_level_points(MemHandle memory, const LevelFrame& frame, LutListRT* const* lists,
                            const uint8_t* mask, const int32_t* half, const LevelPolicy& policy,
                            Shape2D* frame_shape);

// The point's position rounded to the nearest pixel the way the searches round.
inline int32_t round_half_up(float v) { return to_int(static_cast<double>(v) + 0.5); }

}  // namespace quarnel
