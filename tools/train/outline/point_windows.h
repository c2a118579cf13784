// The windows a point model's classifiers learn from: each face warped into the level frame from
// a shape near its labels, as the search warps it from its estimate, the positive window where
// the search would place the point and negatives within its reach.
#pragma once

#include <vector>

#include "train/outline/lists.h"
#include "train/outline/samples.h"
#include "train/outline/shapes.h"

namespace quarnel {

// How far beyond a contour point the crop must reach on each level, in face sides: half a window
// and some of the warp's shift.
constexpr float kContourMargin[3] = {0.06f, 0.10f, 0.17f};

// A shape record of the points, scaled.
Shape2D* shape2d(const Points& points, float scale);

// The jitter of the shape a level's frames are warped from, its shift scaled.
Jitter level_jitter(int level, double shift_scale);

// How one model's classifiers see their points.
struct PointTask {
  ShapeKind kind;
  int level;
  int side;                  // Frame side.
  int width, height;         // Window.
  float offset_x, offset_y;  // The point lies at the window's corner plus these.
  std::vector<int> points;   // Model points with a classifier on this level.
  std::vector<int> reach;    // Per model point: how far the negatives may lie.
  bool vote;                 // Positives one pixel around, negatives at least three off.
  double shift_scale;
  int context = 0;       // Mouth sets B and C: the window shifted by this on x.
  float offset_13 = -1;  // Mouth point stage: point 13's own y offset.
  int contour = -1;      // Points up to this learn only from faces whose crop reaches well
                         // beyond the contour.
  int copies = 2;        // Warps of each face.
};

// Positives and negatives of every point of a task, over all faces.
std::vector<WindowSet> collect(const PointTask& task, const std::vector<WorkFace>& faces,
                               const Points& mean, uint64_t seed);

}  // namespace quarnel
