// The detector's point set: 19 {x, y} pairs of int32 that its steps read and write in place, in
// crop coordinates while they run and in image coordinates when the call returns.
#pragma once

#include <cstdint>

#include "quarnel/types.h"

namespace quarnel {

inline constexpr int32_t kFeaturePointSlots = 19;

inline Point& feature_point(int32_t* points, int32_t i) {
  return reinterpret_cast<Point*>(points)[i];
}
inline const Point& feature_point(const int32_t* points, int32_t i) {
  return reinterpret_cast<const Point*>(points)[i];
}

}  // namespace quarnel
