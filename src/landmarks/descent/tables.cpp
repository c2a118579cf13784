#include "landmarks/descent/tables.h"

#include <cstddef>
#include <utility>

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

struct Direction {
  double cosine;
  double sine;
};

constexpr std::array<Direction, 181> kDegrees = [] {
  std::array<Direction, 181> directions{};
  for (int degrees = 0; degrees <= 180; ++degrees) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    directions[degrees] = {series_cos(radians), series_sin(radians)};
  }
  return directions;
}();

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
    default:
      return dy * kDegrees[degrees].cosine - dx * kDegrees[degrees].sine >= 0;
  }
}

// Along a row the angle falls as dx grows, so the whole degree only ever steps down.
constexpr std::array<int16_t, kSdmOrientationColumns> orientation_row(int dy) {
  std::array<int16_t, kSdmOrientationColumns> row{};
  int degrees = 180;
  for (int dx = -255; dx <= 255; ++dx) {
    if (dy == 0) {
      row[dx + 255] = dx < 0 ? 180 : 0;
      continue;
    }
    while (degrees > 0 && !at_least(dy, dx, degrees)) --degrees;
    row[dx + 255] = static_cast<int16_t>(degrees);
  }
  return row;
}

constexpr std::array<int16_t, 256> magnitude_row(int dx) {
  std::array<int16_t, 256> row{};
  int root = dx;
  for (int dy = 0; dy < 256; ++dy) {
    const int four_d = 4 * (dx * dx + dy * dy);
    while ((2 * root + 1) * (2 * root + 1) <= four_d) ++root;
    row[dy] = static_cast<int16_t>(root);
  }
  return row;
}

// Each row is its own constant, so that no single evaluation grows beyond a compiler's budget.
template <int kRow>
constexpr std::array<int16_t, kSdmOrientationColumns> kOrientationRow = orientation_row(kRow);
template <int kRow>
constexpr std::array<int16_t, 256> kMagnitudeRow = magnitude_row(kRow);

template <size_t... kRows>
constexpr SdmOrientationTable orientation_table(std::index_sequence<kRows...>) {
  return {{kOrientationRow<kRows>...}};
}

template <size_t... kRows>
constexpr SdmMagnitudeTable magnitude_table(std::index_sequence<kRows...>) {
  return {{kMagnitudeRow<kRows>...}};
}

}  // namespace

constexpr SdmOrientationTable kSdmOrientationTable =
    orientation_table(std::make_index_sequence<256>());
constexpr SdmMagnitudeTable kSdmMagnitudeTable = magnitude_table(std::make_index_sequence<256>());

}  // namespace quarnel
