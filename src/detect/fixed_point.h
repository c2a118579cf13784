// The detector's fixed point and scale steps. Scan and verification positions, level scales and
// zooms are Q10: 1024 is one pixel or a factor of one. Pyramid levels and cascade scales lie 1.2
// apart.
#pragma once

#include <cstdint>

namespace quarnel {

inline constexpr int32_t kQ10 = 1024;

inline constexpr double kScaleRatio = 1.2;
// The double nearest 1 / 1.2: every finer level's scale is made by this multiplication, so that
// the scales, and the comparisons between them, are the same on every target.
inline constexpr double kInverseScaleRatio = 0.8333333333333334;

// A Q10 value to the nearest whole (halves up; the shift floors negative values).
constexpr int32_t q10_round(int32_t value) { return (value + kQ10 / 2) >> 10; }

}  // namespace quarnel
