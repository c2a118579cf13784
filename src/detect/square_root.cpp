/*
 * Turns a window's variance into a fixed-point inverse deviation: variances below 2^31 go through
 * the quick table root, larger ones through the exact 64-bit root.
 */
#include "detect/square_root.h"

#include <array>

#include "base/numeric.h"

namespace quarnel {
namespace {

// Entry i is the integer part of 16 sqrt(i), the integer root of 256 i.
constexpr std::array<int32_t, 292> kSquareRootTable = [] {
  std::array<int32_t, 292> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<int32_t>(floor_sqrt(256u * i));
  return table;
}();

}  // namespace

extern "C" {

int32_t qfTableSqrt(int32_t value) {
  if (value < 0) return -1;
  // m is the least shift that brings value / 4^m below 256, so the index stays within the filled
  // entries. For 1000, m is 1, entry 250 holds 252, and 252 >> 3 gives 31.
  int32_t m = 0;
  while (m < 12 && static_cast<int64_t>(value) >= (int64_t{256} << (2 * m))) ++m;
  const int32_t root = kSquareRootTable[value >> (2 * m)];
  return m <= 4 ? root >> (4 - m) : root << (m - 4);
}

uint32_t qfIntSqrt64(uint32_t low, uint32_t high) { return floor_sqrt(uint64_t{high} << 32 | low); }

}  // extern "C"

int32_t inverse_deviation(int64_t variance) {
  if (variance == 0) return 0;
  const int64_t root =
      variance < (int64_t{1} << 31)
          ? qfTableSqrt(static_cast<int32_t>(variance))
          : qfIntSqrt64(static_cast<uint32_t>(variance),
                        static_cast<uint32_t>(static_cast<uint64_t>(variance) >> 32));
  // Keeps a root of 0 or -1 out of the division.
  if (root <= 0) return 0;
  return static_cast<int32_t>((int64_t{1} << 28) / root);
}

}  // namespace quarnel
