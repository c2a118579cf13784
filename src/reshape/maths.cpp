// Q15 reciprocal, division, square root and length, with no division instruction.
#include <bit>
#include <cstdlib>

#include "base/numeric.h"
#include "reshape/records.h"
#include "reshape/tables.h"

namespace quarnel {
extern "C" {

// A seed from the three bits below the leading one, then two Newton steps s = s (2 - m s).
int32_t OZM_Inverse(int32_t x) {
  if (x == 0) return 0x7FFFFFFF;
  const uint32_t magnitude = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  const int zeros = std::countl_zero(magnitude);
  const int index = zeros > 28 ? 0 : static_cast<int>((magnitude >> (28 - zeros)) & 7);
  int32_t seed = 2 * __ozm_rcp_tab[index];
  seed = zeros > 16 ? seed << (zeros - 16) : seed >> (16 - zeros);
  for (int step = 0; step < 2; ++step) {
    seed = q15(seed, 65536 - q15(magnitude, seed));
  }
  return x < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(seed)) : seed;
}

int32_t OZM_Divide(int32_t a, int32_t b) {
  if (b >= (1 << 24) || b < -(1 << 24)) {
    a >>= 8;
    b >>= 8;
  }
  return q15(a, OZM_Inverse(b));
}

int32_t OZM_SQRT(uint32_t high, uint32_t low) {
  if (high > 0x3FFFFFFF) return 0x7FFFFFFF;
  const uint64_t value = uint64_t{high} << 32 | low;
  return static_cast<int32_t>(floor_sqrt(value >> 2));
}

int32_t OZM_LENTH(int32_t dx, int32_t dy) {
  const uint64_t ax = static_cast<uint64_t>(std::llabs(dx));
  const uint64_t ay = static_cast<uint64_t>(std::llabs(dy));
  const uint64_t sum = ax * ax + ay * ay;
  const int32_t half = OZM_SQRT(static_cast<uint32_t>(sum >> 32), static_cast<uint32_t>(sum));
  // Beyond 2^31 the doubled root would wrap; it saturates instead.
  return half >= 0x40000000 ? 0x7FFFFFFE : 2 * half;
}

}  // extern "C"
}  // namespace quarnel
