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
inline constexpr int32_t kFirstEyeOuter = 0;
inline constexpr int32_t kFirstBrowOuter = 1;
inline constexpr int32_t kFirstBrowInner = 2;
inline constexpr int32_t kFirstEyeInner = 3;
inline constexpr int32_t kSecondEyeInner = 4;
inline constexpr int32_t kSecondBrowInner = 5;
inline constexpr int32_t kSecondBrowOuter = 6;
inline constexpr int32_t kSecondEyeOuter = 7;
inline constexpr int32_t kFirstMouthCorner = 8;
inline constexpr int32_t kUpperLipMiddle = 9;
inline constexpr int32_t kSecondMouthCorner = 10;
inline constexpr int32_t kLowerLipMiddle = 11;
inline constexpr int32_t kFirstCheek = 12;
inline constexpr int32_t kSecondCheek = 13;
inline constexpr int32_t kChinPoint = 14;
inline constexpr int32_t kNoseCentre = 15;
inline constexpr int32_t kFirstNoseWing = 16;
inline constexpr int32_t kSecondNoseWing = 17;
inline constexpr int32_t kMouthCentre = 18;

inline Point& feature_point(int32_t* points, int32_t i) {
  return reinterpret_cast<Point*>(points)[i];
}
inline const Point& feature_point(const int32_t* points, int32_t i) {
  return reinterpret_cast<const Point*>(points)[i];
}

}  // namespace quarnel
