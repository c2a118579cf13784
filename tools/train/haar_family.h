// LUT Haar features for the booster: rectangle shapes of the 20 x 20 base window, evaluated by the
// library's own geometry and rectangle sums on each window's integral image.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "detect/haar_cascade.h"
#include "train/boost.h"
#include "train/sparse_windows.h"
#include "train/window_rows.h"

namespace quarnel {

struct HaarFeature {
  int kind = 0;
  std::array<uint32_t, 3> words{};
};
using HaarStageData = TrainedStage<HaarFeature>;

inline constexpr int kIntegralSide = kSparseWindow + 1;
inline constexpr int kIntegralCells = kIntegralSide * kIntegralSide;

// A window's plain integral (21 x 21, by the library) and its inverse deviation.
struct IntegralWindow {
  int32_t sums[kIntegralCells];
  int32_t inv_deviation;
};
IntegralWindow integral_window(const uint8_t* patch);
// Patches of kPatchPixels bytes one after another.
std::vector<IntegralWindow> integral_windows(const std::vector<uint8_t>& patches);

// Rows by integral cell. The kinds it draws from: 0 and 1 (two halves), 2 and 3 (three bands), 4
// (four cells).
class HaarFamily : public WindowRows<int32_t> {
 public:
  using Feature = HaarFeature;

  HaarFamily(const std::vector<IntegralWindow>& positives,
             const std::vector<IntegralWindow>& negatives)
      : WindowRows(positives, negatives, &IntegralWindow::sums) {}

  void differences(const Feature& feature, int32_t* out) const;
  Feature random_feature(int kind, std::mt19937_64& random) const;
  Feature neighbour(const Feature& feature, std::mt19937_64& random) const;
};

// A feature's value on one window, through the library's rectangles at the base scale.
int32_t haar_feature_value(const HaarFeature& feature, const IntegralWindow& window);
int32_t haar_stage_sum(const HaarStageData& stage, const IntegralWindow& window);
bool haar_passes(const std::vector<HaarStageData>& stages, const IntegralWindow& window);

std::vector<uint8_t> haar_table(const std::vector<HaarStageData>& stages);
std::vector<uint8_t> mirrored_haar_table(const std::vector<HaarStageData>& stages);
std::vector<HaarStageData> read_haar_table(const std::vector<uint8_t>& table);

}  // namespace quarnel
