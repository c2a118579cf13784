// The detector's fixed point. Scan and verification positions, level scales and zooms are Q10:
// 1024 is one pixel or a factor of one.
#pragma once

#include <cstdint>

namespace quarnel {

inline constexpr int32_t kQ10 = 1024;

// A Q10 value to the nearest whole (halves up; the shift floors negative values).
constexpr int32_t q10_round(int32_t value) { return (value + kQ10 / 2) >> 10; }

}  // namespace quarnel
