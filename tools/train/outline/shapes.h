// The outline search's nine point-distribution models: which points each holds, where its mean
// lies in its 200 x 200 frame, and their training by Procrustes alignment and principal
// components.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "landmarks/outline/operations.h"

namespace quarnel {

using Points = std::vector<PointF>;

enum class ShapeKind {
  kGlobal,
  kEyes,
  kLeftEye,
  kRightEye,
  kMouth,
  kUpperLip,
  kLowerLip,
  kOpenLip,
  kRefine
};

struct TrainedShape {
  Points mean;
  std::vector<float> eigenvalues;   // Largest first.
  std::vector<float> eigenvectors;  // 2n rows (all x, then all y) of `modes` floats.
};

int shape_points(ShapeKind kind);
int shape_modes(ShapeKind kind);

// The model's points of a 95-point outline; the lip models read the mouth in the mouth model's
// order and blend the inner and outer lower lip as the search does.
Points model_points(ShapeKind kind, const std::array<PointF, kLandmarkCount>& outline);

// The mouth is wide open (the open-lip model's case) when its lower lip lies further below the
// corners than 0.4 of its width.
bool mouth_open(const std::array<PointF, kLandmarkCount>& outline);

// Aligns the shapes to their mean by similarities, places the mean in the model's frame and keeps
// the leading modes of what remains.
TrainedShape train_shape(ShapeKind kind, const std::vector<Points>& shapes);

}  // namespace quarnel
