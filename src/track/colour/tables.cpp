// The colour model's compiled-in tables.
#include <array>
#include <cstddef>

#include "track/colour/colour_model.h"

namespace quarnel {
namespace {

// ln(x) for x >= 1: x = m * 2^k with m in [1, 2), ln m = 2 atanh((m - 1) / (m + 1)).
constexpr double natural_log(double x) {
  constexpr double kLn2 = 0.693147180559945309417232121458;
  int k = 0;
  // Halving a double is exact here, so no precision is lost while bringing x into [1, 2). For x =
  // 256 this ends with k = 8 and x = 1.
  while (x >= 2.0) {
    x /= 2.0;
    ++k;
  }
  // With x in [1, 2), z stays below 1/3, so each power of z2 shrinks the terms at least ninefold.
  // The 40 odd terms up to n = 79 go far beyond double precision.
  const double z = (x - 1.0) / (x + 1.0);
  const double z2 = z * z;
  double term = z;
  double sum = 0.0;
  for (int n = 1; n < 80; n += 2) {
    sum += term / n;
    term *= z2;
  }
  // For x = 3, k is 1 and the reduced x is 1.5, so z is 0.2 and the result is 0.693147 + 0.405465
  // = 1.098612.
  return k * kLn2 + 2.0 * sum;
}

// Filled in a constant expression, which needs the array's element access to be constexpr for
// writing, as it is from C++17.
constexpr std::array<int32_t, 256> log_table() {
  std::array<int32_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    // The index is shifted by one so that pixel value 0 gives ln 1 = 0 rather than ln 0. Values
    // are never negative, so the cast rounds down: entry 1 is 726817 and entry 255 is 5814539.
    // Entries rise with the index, which lets LogTransform find the range by comparing them.
    table[static_cast<size_t>(i)] = static_cast<int32_t>(natural_log(i + 1.0) * 1048576.0);
  }
  return table;
}

// Being constexpr, it lets the plain C array below be initialised from constants, so that table is
// ready before any dynamic initialisation runs.
constexpr std::array<int32_t, 256> kLogTable = log_table();

}  // namespace

extern "C" {

// floor(ln(i + 1) * 2^20), made by `log_table`.
const int32_t fpqf_qfLogTab[256] = {
#define QUARNEL_LOG_ROW(r)                                                        \
  kLogTable[(r) + 0], kLogTable[(r) + 1], kLogTable[(r) + 2], kLogTable[(r) + 3], \
      kLogTable[(r) + 4], kLogTable[(r) + 5], kLogTable[(r) + 6], kLogTable[(r) + 7]
    QUARNEL_LOG_ROW(0),   QUARNEL_LOG_ROW(8),   QUARNEL_LOG_ROW(16),  QUARNEL_LOG_ROW(24),
    QUARNEL_LOG_ROW(32),  QUARNEL_LOG_ROW(40),  QUARNEL_LOG_ROW(48),  QUARNEL_LOG_ROW(56),
    QUARNEL_LOG_ROW(64),  QUARNEL_LOG_ROW(72),  QUARNEL_LOG_ROW(80),  QUARNEL_LOG_ROW(88),
    QUARNEL_LOG_ROW(96),  QUARNEL_LOG_ROW(104), QUARNEL_LOG_ROW(112), QUARNEL_LOG_ROW(120),
    QUARNEL_LOG_ROW(128), QUARNEL_LOG_ROW(136), QUARNEL_LOG_ROW(144), QUARNEL_LOG_ROW(152),
    QUARNEL_LOG_ROW(160), QUARNEL_LOG_ROW(168), QUARNEL_LOG_ROW(176), QUARNEL_LOG_ROW(184),
    QUARNEL_LOG_ROW(192), QUARNEL_LOG_ROW(200), QUARNEL_LOG_ROW(208), QUARNEL_LOG_ROW(216),
    QUARNEL_LOG_ROW(224), QUARNEL_LOG_ROW(232), QUARNEL_LOG_ROW(240), QUARNEL_LOG_ROW(248),
#undef QUARNEL_LOG_ROW
};

// A drawn tone curve: steep over the darkest values, flattening towards 194.
const uint8_t sigmoidTable[256] = {
    0,   8,   17,  24,  32,  38,  45,  51,  57,  62,  67,  72,  76,  80,  84,  88,   //
    92,  95,  98,  101, 104, 107, 110, 112, 115, 117, 119, 121, 123, 125, 127, 129,  //
    130, 132, 133, 135, 136, 138, 139, 140, 142, 143, 144, 145, 146, 147, 148, 149,  //
    150, 151, 152, 153, 154, 154, 155, 156, 157, 157, 158, 159, 159, 160, 161, 161,  //
    162, 163, 163, 164, 164, 165, 165, 166, 166, 167, 167, 168, 168, 168, 169, 169,  //
    170, 170, 171, 171, 171, 172, 172, 172, 173, 173, 173, 174, 174, 174, 175, 175,  //
    175, 175, 176, 176, 176, 177, 177, 177, 177, 178, 178, 178, 178, 179, 179, 179,  //
    179, 179, 180, 180, 180, 180, 181, 181, 181, 181, 181, 181, 182, 182, 182, 182,  //
    182, 183, 183, 183, 183, 183, 183, 184, 184, 184, 184, 184, 184, 184, 185, 185,  //
    185, 185, 185, 185, 185, 186, 186, 186, 186, 186, 186, 186, 186, 186, 187, 187,  //
    187, 187, 187, 187, 187, 187, 187, 188, 188, 188, 188, 188, 188, 188, 188, 188,  //
    188, 189, 189, 189, 189, 189, 189, 189, 189, 189, 189, 189, 190, 190, 190, 190,  //
    190, 190, 190, 190, 190, 190, 190, 190, 190, 191, 191, 191, 191, 191, 191, 191,  //
    191, 191, 191, 191, 191, 191, 191, 192, 192, 192, 192, 192, 192, 192, 192, 192,  //
    192, 192, 192, 192, 192, 192, 192, 192, 193, 193, 193, 193, 193, 193, 193, 193,  //
    193, 193, 193, 193, 193, 193, 193, 193, 193, 193, 193, 194, 194, 194, 194, 194,  //
};

}  // extern "C"
}  // namespace quarnel
