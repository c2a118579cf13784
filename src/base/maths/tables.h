// The maths family's tables. Each entry comes from its formula at compile time, in double precision
// by series that converge well inside the 53 bits, so the bytes are the same on every target and
// owe nothing to a C library.
#pragma once

#include <array>
#include <cstdint>

namespace quarnel {

// trunc(1024 sin(i/4 degrees)), i = 0..360.
extern const std::array<uint16_t, 361> g_wSin1024;
// trunc(1024 cos(i/4 degrees)), the sine table read backwards.
extern const std::array<uint16_t, 361> g_wCOS1024;
// e^(j/4096), j = 0..4096, evaluated in single precision and rounded to 6 decimal places.
extern const std::array<double, 4097> g_pExpTable;
// e^(r/2^20), r = 0..256, the same rounding.
extern const std::array<double, 257> g_pErrExp;
// e^i, i = 0..88, rounded to single precision.
extern const std::array<double, 89> g_pEXPPowTable;
// ln(1 + k/4096), k = 0..4096, rounded to 6 decimal places.
extern const std::array<double, 4097> g_pLOG;
// ln(1 + r/2^22), r = 0..1024, rounded to 6 decimal places.
extern const std::array<double, 1025> g_pErrLog;

}  // namespace quarnel
