// The detector's point set: 19 {x, y} pairs of int32 that its steps read and write in place, in
// crop coordinates while they run and in image coordinates when the call returns.
#pragma once

#include <cstdint>

#include "quarnel/types.h"

namespace quarnel {

inline constexpr int32_t kFeaturePointSlots = 19;

// The slots of the set. "First" is the side of smaller x in the upright face. The eye slots 0 and 7
// hold the eye centres until the corner refinement makes them the outer corners. Slots up to the
// nose centre are the 16-point key set in its order; the wings and the mouth centre are never
// written out.
enum FeatureSlot : int32_t {
  kFirstEyeOuter,
  kFirstBrowOuter,
  kFirstBrowInner,
  kFirstEyeInner,
  kSecondEyeInner,
  kSecondBrowInner,
  kSecondBrowOuter,
  kSecondEyeOuter,
  kFirstMouthCorner,
  kUpperLipMiddle,
  kSecondMouthCorner,
  kLowerLipMiddle,
  kFirstCheek,
  kSecondCheek,
  kChinPoint,
  kNoseCentre,
  kFirstNoseWing,
  kSecondNoseWing,
  kMouthCentre
};

inline Point& feature_point(int32_t* points, int32_t i) {
  return reinterpret_cast<Point*>(points)[i];
}
inline const Point& feature_point(const int32_t* points, int32_t i) {
  return reinterpret_cast<const Point*>(points)[i];
}

}  // namespace quarnel
