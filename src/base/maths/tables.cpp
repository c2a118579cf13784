#include "base/maths/tables.h"

namespace quarnel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// e^x for 0 <= x <= 1 by its Taylor series: the 20th term is below 2^-60.
constexpr double exp_series(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int n = 1; n <= 22; ++n) {
    term *= x / n;
    sum += term;
  }
  return sum;
}

// ln(1 + t) for 0 <= t <= 1, as 2 atanh(t / (2 + t)): the argument is at most 1/3.
constexpr double log1p_series(double t) {
  const double z = t / (2.0 + t);
  const double z2 = z * z;
  double power = z;
  double sum = 0.0;
  for (int n = 1; n <= 41; n += 2) {
    sum += power / n;
    power *= z2;
  }
  return 2.0 * sum;
}

// sin x for 0 <= x <= pi/2 by its Taylor series.
constexpr double sin_series(double x) {
  double sum = 0.0;
  double term = x;
  for (int n = 1; n <= 31; n += 2) {
    sum += term;
    term *= -x * x / ((n + 1) * (n + 2));
  }
  return sum;
}

constexpr double round_to_micro(double value) {
  return static_cast<double>(static_cast<int64_t>(value * 1e6 + 0.5)) / 1e6;
}

constexpr std::array<uint16_t, 361> make_sine() {
  std::array<uint16_t, 361> table{};
  for (int i = 0; i <= 360; ++i) {
    const double scaled = 1024.0 * sin_series(i * kPi / 720.0);
    // Exact integers (at 0, 30 and 90 degrees) must not truncate from just below.
    const auto nearest = static_cast<int64_t>(scaled + 0.5);
    const double gap = scaled - static_cast<double>(nearest);
    const bool exact = gap < 1e-9 && gap > -1e-9;
    table[i] = static_cast<uint16_t>(exact ? nearest : static_cast<int64_t>(scaled));
  }
  return table;
}

constexpr std::array<uint16_t, 361> make_cosine() {
  std::array<uint16_t, 361> table{};
  const std::array<uint16_t, 361> sine = make_sine();
  for (int i = 0; i <= 360; ++i) table[i] = sine[360 - i];
  return table;
}

template <int kSize>
constexpr std::array<double, kSize> make_single_exp(double step) {
  std::array<double, kSize> table{};
  for (int j = 0; j < kSize; ++j) {
    table[j] = round_to_micro(static_cast<float>(exp_series(j * step)));
  }
  return table;
}

constexpr std::array<double, 89> make_exp_powers() {
  std::array<double, 89> table{};
  const double e = exp_series(1.0);
  double power = 1.0;
  for (int i = 0; i <= 88; ++i) {
    table[i] = static_cast<float>(power);
    power *= e;
  }
  return table;
}

template <int kSize>
constexpr std::array<double, kSize> make_log(double step) {
  std::array<double, kSize> table{};
  for (int k = 0; k < kSize; ++k) table[k] = round_to_micro(log1p_series(k * step));
  return table;
}

}  // namespace

constexpr std::array<uint16_t, 361> g_wSin1024 = make_sine();
constexpr std::array<uint16_t, 361> g_wCOS1024 = make_cosine();
constexpr std::array<double, 4097> g_pExpTable = make_single_exp<4097>(1.0 / 4096);
constexpr std::array<double, 257> g_pErrExp = make_single_exp<257>(1.0 / (1 << 20));
constexpr std::array<double, 89> g_pEXPPowTable = make_exp_powers();
constexpr std::array<double, 4097> g_pLOG = make_log<4097>(1.0 / 4096);
constexpr std::array<double, 1025> g_pErrLog = make_log<1025>(1.0 / (1 << 22));

}  // namespace quarnel
