// The slots of the 95-point landmark layout. Left and right are the image's, on an upright face.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>

#include "quarnel/types.h"

namespace quarnel {

enum LandmarkSlot : int {
  kLeftTemple = 0,
  kLeftCheek = 3,
  kChin = 9,
  kRightCheek = 15,
  kRightTemple = 18,

  kLeftBrowOuter = 19,
  kLeftBrowInner = 24,
  kRightBrowInner = 29,
  kRightBrowOuter = 34,

  kLeftEyeOuter = 39,
  kLeftEyeTop = 42,
  kLeftEyeInner = 45,
  kLeftEyeBottom = 48,
  kRightEyeInner = 51,
  kRightEyeTop = 54,
  kRightEyeOuter = 57,
  kRightEyeBottom = 60,

  kNoseLeftTop = 63,
  kNoseLeftWing = 67,
  kNoseRightWing = 70,
  kNoseRightTop = 74,

  kMouthLeft = 75,
  kUpperLipLeftPeak = 77,
  kUpperLipTop = 78,
  kUpperLipRightPeak = 79,
  kMouthRight = 81,
  kLowerLipRight = 83,
  kLowerLipBottom = 84,
  kLowerLipLeft = 85,

  kInnerLipLeft = 87,
  kInnerLipTopLeft = 88,
  kInnerLipTop = 89,
  kInnerLipTopRight = 90,
  kInnerLipRight = 91,
  kInnerLipBottomRight = 92,
  kInnerLipBottom = 93,
  kInnerLipBottomLeft = 94,
};

// The consecutive slots that outline one part of the face.
struct SlotRange {
  int first;
  int count;

  constexpr int end() const { return first + count; }
};

inline constexpr SlotRange kContourSlots{kLeftTemple, 19};
inline constexpr SlotRange kLeftBrowSlots{kLeftBrowOuter, 10};
inline constexpr SlotRange kRightBrowSlots{kRightBrowInner, 10};
inline constexpr SlotRange kLeftEyeSlots{kLeftEyeOuter, 12};
inline constexpr SlotRange kRightEyeSlots{kRightEyeInner, 12};
inline constexpr SlotRange kNoseSlots{kNoseLeftTop, 12};
inline constexpr SlotRange kOuterLipSlots{kMouthLeft, 12};
inline constexpr SlotRange kInnerLipSlots{kInnerLipLeft, 8};
static_assert(kInnerLipSlots.end() == kLandmarkCount);

// The slots that the descent search fills, in ascending order. The others stay zero.
inline constexpr int kDescentSlots[27] = {3,  9,  15, 39, 42, 45, 48, 51, 54, 57, 60, 67, 70, 75,
                                          77, 78, 79, 81, 83, 84, 85, 88, 89, 90, 92, 93, 94};

// The slots of the 16-point set. Its last point, the nose, lies midway between the wings.
inline constexpr int kKeyPointSlots[15] = {
    kLeftEyeOuter,   kLeftBrowOuter,  kLeftBrowInner, kLeftEyeInner, kRightEyeInner,
    kRightBrowInner, kRightBrowOuter, kRightEyeOuter, kMouthLeft,    kUpperLipTop,
    kMouthRight,     kLowerLipBottom, kLeftCheek,     kRightCheek,   kChin};

// The slots of the 4-point set.
inline constexpr int kCornerSlots[4] = {kLeftEyeOuter, kRightEyeOuter, kMouthLeft, kMouthRight};

// Where a slot of the 95-point layout stands in a smaller set (kKeyPointSlots or kCornerSlots);
// a slot the set lacks stops the compilation of a constant.
template <size_t N>
constexpr int place_in(const int (&set)[N], int slot) {
  for (size_t place = 0; place < N; ++place) {
    if (set[place] == slot) return static_cast<int>(place);
  }
  std::abort();  // Not a constant: the set has no such slot.
}
template <size_t N, size_t M>
constexpr std::array<int, M> places_in(const int (&set)[N], const int (&slots)[M]) {
  std::array<int, M> places{};
  for (size_t k = 0; k < M; ++k) places[k] = place_in(set, slots[k]);
  return places;
}

}  // namespace quarnel
