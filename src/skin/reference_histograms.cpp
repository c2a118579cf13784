// The reference cumulative histograms, drawn at compile time.
//
// Each channel is a monotone cubic (Fritsch-Carlson) through the reference figures: the counts at
// 0, 64, 128, 192, 224 and 255, and half the total at the first value that reaches it. Entry v
// counts the reference pixels whose channel value is at most v, out of 113,560.
#include <array>

#include "skin/context.h"

namespace quarnel {
namespace {

constexpr int kKnots = 7;
constexpr double kTotal = 113560.0;

struct Knots {
  double value[kKnots];
  double count[kKnots];
};

// The half-way knot sits at the first value whose count reaches half the total.
constexpr Knots kRed = {{0, 64, 128, 192, 221, 224, 255},
                        {1, 3467, 5894, 17079, kTotal / 2, 66172, kTotal}};
constexpr Knots kGreen = {{0, 64, 128, 176, 192, 224, 255},
                          {0, 4218, 14884, kTotal / 2, 85726, 113260, kTotal}};
constexpr Knots kBlue = {{0, 64, 128, 153, 192, 224, 255},
                         {1473, 5157, 26460, kTotal / 2, 109717, 113514, kTotal}};

constexpr double min_of(double a, double b) { return a < b ? a : b; }

// The nearest whole count (halves up); counts are never negative.
constexpr int32_t round_count(double count) {
  const auto whole = static_cast<int32_t>(count);
  return count - whole >= 0.5 ? whole + 1 : whole;
}

constexpr std::array<int32_t, kHistogramBins> draw(const Knots& knots) {
  double slope[kKnots - 1] = {};
  for (int k = 0; k + 1 < kKnots; ++k) {
    slope[k] = (knots.count[k + 1] - knots.count[k]) / (knots.value[k + 1] - knots.value[k]);
  }
  // Tangents: the harmonic mean of the neighbouring slopes, zero where the curve is flat; at the
  // ends the one-sided slope, limited to three times it.
  double tangent[kKnots] = {};
  tangent[0] = slope[0];
  tangent[kKnots - 1] = slope[kKnots - 2];
  for (int k = 1; k + 1 < kKnots; ++k) {
    const double a = slope[k - 1];
    const double b = slope[k];
    tangent[k] = a <= 0 || b <= 0 ? 0 : 2 * a * b / (a + b);
  }
  for (int k = 0; k + 1 < kKnots; ++k) {
    if (slope[k] <= 0) {
      tangent[k] = tangent[k + 1] = 0;
      continue;
    }
    tangent[k] = min_of(tangent[k], 3 * slope[k]);
    tangent[k + 1] = min_of(tangent[k + 1], 3 * slope[k]);
  }
  std::array<int32_t, kHistogramBins> table{};
  int k = 0;
  for (int v = 0; v < kHistogramBins; ++v) {
    while (k + 2 < kKnots && v > knots.value[k + 1]) ++k;
    const double h = knots.value[k + 1] - knots.value[k];
    const double t = (v - knots.value[k]) / h;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double count = (2 * t3 - 3 * t2 + 1) * knots.count[k] +
                         (t3 - 2 * t2 + t) * h * tangent[k] +
                         (-2 * t3 + 3 * t2) * knots.count[k + 1] + (t3 - t2) * h * tangent[k + 1];
    table[v] = round_count(count);
  }
  return table;
}

constexpr auto kRedTable = draw(kRed);
constexpr auto kGreenTable = draw(kGreen);
constexpr auto kBlueTable = draw(kBlue);

constexpr bool non_decreasing(const std::array<int32_t, kHistogramBins>& table) {
  for (int v = 1; v < kHistogramBins; ++v) {
    if (table[v] < table[v - 1]) return false;
  }
  return true;
}
constexpr int first_half(const std::array<int32_t, kHistogramBins>& table) {
  int v = 0;
  while (table[v] < kTotal / 2) ++v;
  return v;
}
static_assert(non_decreasing(kRedTable) && non_decreasing(kGreenTable) &&
              non_decreasing(kBlueTable));
static_assert(first_half(kRedTable) == 221 && first_half(kGreenTable) == 176 &&
              first_half(kBlueTable) == 153);
static_assert(kRedTable[64] == 3467 && kGreenTable[192] == 85726 && kBlueTable[224] == 113514);

}  // namespace

extern "C" {
constinit const std::array<int32_t, kHistogramBins> g_pHistoR_1 = kRedTable;
constinit const std::array<int32_t, kHistogramBins> g_pHistoG_1 = kGreenTable;
constinit const std::array<int32_t, kHistogramBins> g_pHistoB_1 = kBlueTable;
}

const std::array<int32_t, kHistogramBins>* const kReferenceHistograms[3] = {
    &g_pHistoR_1, &g_pHistoG_1, &g_pHistoB_1};

}  // namespace quarnel
