// Sparse features for the booster: a kind-k feature adds k cells and subtracts k others, each cell
// a 1, 2, 4 or 8 pixel square inside the 20 x 20 window.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "train/boost.h"
#include "train/sparse_windows.h"
#include "train/window_rows.h"

namespace quarnel {

struct SparseFeature {
  int kind = 1;
  std::array<uint32_t, 2 * kSparseKinds> cells{};  // A1, B1, A2, B2, ...: first k added.
};

using SparseStageData = TrainedStage<SparseFeature>;

// Rows by cell index.
class SparseFamily : public WindowRows<uint8_t> {
 public:
  using Feature = SparseFeature;

  SparseFamily(const std::vector<StackedWindow>& positives,
               const std::vector<StackedWindow>& negatives)
      : WindowRows(positives, negatives, &StackedWindow::stack) {}

  void differences(const Feature& feature, int32_t* out) const;
  Feature random_feature(int kind, std::mt19937_64& random) const;
  Feature neighbour(const Feature& feature, std::mt19937_64& random) const;
};

int cell_index(uint32_t code);
SparseCell random_cell(std::mt19937_64& random);

// A stage sum over a stacked window, by the library's binning; used to filter positives.
int32_t stage_sum(const SparseStageData& stage, const StackedWindow& window);
bool passes(const std::vector<SparseStageData>& stages, const StackedWindow& window);

}  // namespace quarnel
