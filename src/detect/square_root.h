// The detector's integer square roots, shared by both cascade kinds.
#pragma once

#include <cstdint>

namespace quarnel {
extern "C" {

// A fast root that is exact below 256 and at most about 1.6 % low above; -1 for a negative value.
int32_t qfTableSqrt(int32_t value);
// The exact integer root of high * 2^32 + low, by bit pairs; exact below 2^60.
uint32_t qfIntSqrt64(uint32_t low, uint32_t high);

}  // extern "C"

// 2^28 / root(var): the lighting normalisation of both cascade kinds; 0 for a flat window.
int32_t inverse_deviation(int64_t variance);

}  // namespace quarnel
