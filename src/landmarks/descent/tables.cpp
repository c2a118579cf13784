#include "landmarks/descent/tables.h"

namespace quarnel {
namespace {

// Taylor series, exact to double rounding for |x| < pi.
constexpr double series_sin(double x) {
  double term = x;
  double sum = x;
  for (int k = 1; k < 30; ++k) {
    term *= -x * x / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

constexpr double series_cos(double x) {
  double term = 1;
  double sum = 1;
  for (int k = 1; k < 30; ++k) {
    term *= -x * x / ((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

// Whether atan2(dy, dx) >= degrees, for dy > 0. The multiples of 45 are decided in integers, as
// only there can the angle equal the threshold.
constexpr bool at_least(int dy, int dx, int degrees) {
  switch (degrees) {
    case 45:
      return dy >= dx;
    case 90:
      return dx <= 0;
    case 135:
      return dx <= -dy;
    case 180:
      return false;
    default: {
      const double radians = degrees * 3.14159265358979323846 / 180.0;
      return dy * series_cos(radians) - dx * series_sin(radians) >= 0;
    }
  }
}

}  // namespace

// Along a row the angle falls as dx grows, so the whole degree only ever steps down.
constexpr std::array<int16_t, 256 * kSdmOrientationColumns> kSdmOrientationTable = [] {
  std::array<int16_t, 256 * kSdmOrientationColumns> table{};
  for (int dx = -255; dx <= 255; ++dx) table[dx + 255] = dx < 0 ? 180 : 0;
  for (int dy = 1; dy < 256; ++dy) {
    int degrees = 180;
    for (int dx = -255; dx <= 255; ++dx) {
      while (degrees > 0 && !at_least(dy, dx, degrees)) --degrees;
      table[dy * kSdmOrientationColumns + dx + 255] = static_cast<int16_t>(degrees);
    }
  }
  return table;
}();

constexpr std::array<int16_t, 256 * 256> kSdmMagnitudeTable = [] {
  std::array<int16_t, 256 * 256> table{};
  for (int dx = 0; dx < 256; ++dx) {
    int root = dx;
    for (int dy = 0; dy < 256; ++dy) {
      const int four_d = 4 * (dx * dx + dy * dy);
      while ((2 * root + 1) * (2 * root + 1) <= four_d) ++root;
      table[dx * 256 + dy] = static_cast<int16_t>(root);
    }
  }
  return table;
}();

}  // namespace quarnel
