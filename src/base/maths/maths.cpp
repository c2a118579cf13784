#include "base/maths/maths.h"

#include <bit>
#include <cmath>
#include <limits>

#include "base/maths/tables.h"
#include "base/numeric.h"

namespace quarnel {
namespace {

constexpr float kPi = 3.1415927f;
constexpr double kLn2 = 0.693147;
// Beyond this many degrees the reduction by repeated subtraction would take too long.
constexpr float kLargestPlainAngle = 1e6f;

float from_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

// trunc(v + 0.5) with v widened first.
int32_t round_half_up(float value) { return to_int(static_cast<double>(value) + 0.5); }

float degrees_of(float radians) { return radians * 180.0f / kPi; }

}  // namespace

uint32_t integer_sqrt(uint32_t n) { return floor_sqrt(n); }

float fast_sqrt(float x, SqrtGuard guard) {
  if (guard == SqrtGuard::kTiny && static_cast<double>(x) < 1e-6) return 0.0f;
  const uint32_t half_bits = static_cast<uint32_t>(std::bit_cast<int32_t>(x) >> 1);
  float root = (from_bits(0x1FBCF800 + half_bits) + x * from_bits(0x5F3759DF - half_bits)) * 0.5f;
  for (int step = 0; step < 3; ++step) root = (x / root + root) * 0.5f;
  return root;
}

float table_sin(float radians) {
  float degrees = degrees_of(radians);
  if (!(degrees == degrees) || degrees == std::numeric_limits<float>::infinity() ||
      degrees == -std::numeric_limits<float>::infinity()) {
    return 0.0f;
  }
  if (degrees > kLargestPlainAngle || degrees < -kLargestPlainAngle) {
    degrees = std::fmod(degrees, 360.0f);  // Exact: such a float is a whole number.
  }
  while (degrees > 360.0f) degrees -= 360.0f;
  while (degrees < 0.0f) degrees += 360.0f;
  if (degrees == 0.0f || degrees == 180.0f) return 0.0f;
  if (degrees == 90.0f) return 1.0f;
  if (degrees == 270.0f) return -1.0f;
  int32_t entry = 0;
  if (degrees <= 90.0f) {
    entry = g_wSin1024[round_half_up(4.0f * degrees)];
  } else if (degrees <= 180.0f) {
    entry = g_wSin1024[round_half_up(4.0f * (180.0f - degrees))];
  } else if (degrees <= 270.0f) {
    entry = -g_wSin1024[round_half_up(4.0f * (degrees - 180.0f))];
  } else {
    entry = -g_wSin1024[round_half_up(4.0f * (360.0f - degrees))];
  }
  return static_cast<float>(entry) * (1.0f / 1024.0f);
}

float table_cos(float radians) {
  const float sine = table_sin(radians);
  const float cosine = fast_sqrt(1.0f - sine * sine);
  const int32_t whole_degrees = to_int(degrees_of(radians));
  const int64_t turn = (whole_degrees < 0 ? -int64_t{whole_degrees} : whole_degrees) % 360;
  return turn >= 91 && turn <= 269 ? -cosine : cosine;
}

float table_acos(float x) {
  const float magnitude = x < 0 ? -x : x;
  float degrees = 0.0f;
  if (magnitude <= 1.0f) {
    const int32_t value = round_half_up(magnitude * 1024.0f);
    const auto& table = g_wCOS1024;
    int lo = 0;
    int hi = 359;
    int index = -1;
    while (index < 0) {
      const int mid = (lo + hi) >> 1;
      if (value == table[mid]) {
        index = mid;
        break;
      }
      if (value > table[mid]) {
        if (value < table[mid - 1]) {
          lo = mid - 1, hi = mid;
          break;
        }
        hi = mid;
      } else {
        if (value > table[mid + 1]) {
          lo = mid, hi = mid + 1;
          break;
        }
        lo = mid;
      }
      if (hi <= lo + 1) break;
    }
    if (index < 0) index = table[lo] - value > value - table[hi] ? hi : lo;
    degrees = static_cast<float>(index) * 0.25f;
  }
  if (x < 0) degrees = 180.0f - degrees;
  return degrees * kPi / 180.0f;
}

float table_atan(float x, SqrtGuard guard) {
  const float angle = table_acos(1.0f / fast_sqrt(1.0f + x * x, guard));
  return x < 0 ? -angle : angle;
}

float table_exp(float x) {
  if (x < -88.0f) return 0.0f;
  if (!(x == x)) return x;
  const bool negative = x < 0;
  const float magnitude = negative ? -x : x;
  if (magnitude >= 89.0f) return std::numeric_limits<float>::infinity();
  double product = 0.0;
  if (magnitude <= 1.0f) {
    const int32_t fraction = to_int(magnitude * 4096.0f);
    const int32_t fine = to_int(magnitude * 4096.0f * 256.0f);
    product = g_pExpTable[fraction] * g_pErrExp[fine - 256 * fraction];
  } else {
    const int32_t whole = to_int(magnitude);
    const float rest = magnitude - static_cast<float>(whole);
    const int32_t fraction = to_int(rest * 4096.0f);
    const int32_t fine = to_int(rest * 1048576.0f);
    product = (g_pEXPPowTable[whole] * g_pExpTable[fraction]) * g_pErrExp[fine - 256 * fraction];
  }
  const auto result = static_cast<float>(product);
  return negative ? 1.0f / result : result;
}

float integer_log(int32_t n) {
  if (n <= 1) return 0.0f;
  int shift = 1;
  while ((int64_t{1} << shift) < n) ++shift;
  const int32_t mantissa = shift > 12 ? n >> (shift - 13) : n << (13 - shift);
  return static_cast<float>(g_pLOG[mantissa - 4096] + (shift - 1) * kLn2);
}

float table_log(float x) {
  if (x == std::numeric_limits<float>::infinity()) return x;
  if (x == 0.0f) return -std::numeric_limits<float>::infinity();
  if (!(x > 0.0f)) return std::numeric_limits<float>::quiet_NaN();
  int exponent = 1;
  float fraction = 0.0f;
  double sign = 1.0;
  if (x >= 1.0f) {
    float power = 2.0f;
    float below = 1.0f;
    while (power < x) below = power, power *= 2.0f, ++exponent;
    --exponent;
    fraction = x / below - 1.0f;
  } else {
    float scaled = x * 2.0f;
    while (scaled < 1.0f) scaled *= 2.0f, ++exponent;
    fraction = scaled - 1.0f;
    sign = -1.0;
  }
  const int32_t coarse = to_int(fraction * 4096.0f);
  const int32_t fine =
      to_int(((fraction * 4096.0f - static_cast<float>(coarse)) * 1024.0f) / (fraction + 1.0f));
  return static_cast<float>((g_pLOG[coarse] + g_pErrLog[fine]) + (sign * exponent) * kLn2);
}

float table_pow(float a, float b) {
  if (a == 0.0f) return 0.0f;
  if (b == 0.0f) return 1.0f;
  if (a > 0.0f) return table_exp(table_log(a) * b);
  int64_t times = to_int(b);
  if (times < 0) times = -times, a = 1.0f / a;
  if (a == -1.0f) return times % 2 == 0 ? 1.0f : -1.0f;
  float result = 1.0f;
  // Once the product is 0 or infinite, further factors change nothing but its sign.
  for (; times > 0 && result != 0.0f && result - result == 0.0f; --times) result *= a;
  if (times % 2 == 1) result = -result;
  return result;
}

int32_t random31(uint32_t* seed) {
  const auto next = [](uint32_t state) { return state * 1103515245u + 12345u; };
  const uint32_t first = next(*seed);
  const uint32_t second = next(first);
  const uint32_t third = next(second);
  *seed = third;
  return static_cast<int32_t>(((first >> 16) & 0x7FF) << 20 | ((second >> 16) & 0x3FF) << 10 |
                              ((third >> 16) & 0x3FF));
}

}  // namespace quarnel
