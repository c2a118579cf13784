/*
 * Evaluates sparse features in two layouts: differences() works on rows holding one cell across
 * all training windows, for the booster, while stage_sum() and passes() read one stacked window at
 * a time to filter by the stages trained so far. Both find their cells through cell_index(), so
 * rows and stacks must keep the same cell order. random_feature() and neighbour() draw candidates,
 * and the cells they draw or move stay inside the window.
 */
#include "train/sparse_family.h"

#include <algorithm>

namespace quarnel {

// The level 1 cell at x 5, y 2 has index 1 * 400 + 2 * 20 + 5 = 445.
int cell_index(uint32_t code) {
  const SparseCell cell = decode_cell(code);
  return cell.level * kPatchPixels + cell.y * kSparseWindow + cell.x;
}

SparseCell random_cell(std::mt19937_64& random) {
  // Mid-sized cells carry most of a face's structure.
  constexpr int kLevels[20] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3};
  const int level = kLevels[random() % 20];
  // A level 3 cell is 8 pixels wide, so room is 13 and x and y run from 0 to 12.
  const int room = kSparseWindow - (1 << level) + 1;
  return {static_cast<int>(random() % room), static_cast<int>(random() % room), level};
}

void SparseFamily::differences(const Feature& feature, int32_t* out) const {
  const int windows = count();
  std::fill(out, out + windows, 0);
  for (int c = 0; c < 2 * feature.kind; ++c) {
    const uint8_t* cells = row(cell_index(feature.cells[c]));
    if (c < feature.kind) {
      for (int i = 0; i < windows; ++i) out[i] += cells[i];
    } else {
      for (int i = 0; i < windows; ++i) out[i] -= cells[i];
    }
  }
}

SparseFeature SparseFamily::random_feature(int kind, std::mt19937_64& random) const {
  SparseFeature feature;
  feature.kind = kind;
  for (int c = 0; c < 2 * kind; ++c) feature.cells[c] = encode_cell(random_cell(random));
  return feature;
}

SparseFeature SparseFamily::neighbour(const Feature& feature, std::mt19937_64& random) const {
  SparseFeature next = feature;
  const int c = static_cast<int>(random() % (2 * feature.kind));
  SparseCell cell = decode_cell(next.cells[c]);
  switch (random() % 4) {
    case 0:
      cell.x += random() % 2 ? 1 : -1;
      break;
    case 1:
      cell.y += random() % 2 ? 1 : -1;
      break;
    case 2:
      cell.level = std::clamp(cell.level + (random() % 2 ? 1 : -1), 0, 3);
      break;
    default:
      cell = random_cell(random);
      break;
  }
  // The level may have grown: a level 0 cell at x 19 moved to level 1 is pulled back to x 18. A
  // move against an edge can leave the feature unchanged.
  const int room = kSparseWindow - (1 << cell.level);
  cell.x = std::clamp(cell.x, 0, room);
  cell.y = std::clamp(cell.y, 0, room);
  next.cells[c] = encode_cell(cell);
  return next;
}

int32_t stage_sum(const SparseStageData& stage, const StackedWindow& window) {
  int32_t sum = 0;
  for (const auto& weak : stage.weak) {
    int32_t cells[2 * kSparseKinds];
    for (int c = 0; c < 2 * weak.feature.kind; ++c)
      cells[c] = window.stack[cell_index(weak.feature.cells[c])];
    const int32_t difference = sparse_difference(weak.feature.kind, cells);
    sum += weak.lookup.values[sparse_bin(weak.lookup.bias, weak.lookup.scale, window.inv_deviation,
                                         difference)];
  }
  return sum;
}

// With no stages yet every window passes; a sum equal to the threshold fails.
bool passes(const std::vector<SparseStageData>& stages, const StackedWindow& window) {
  for (const auto& stage : stages)
    if (stage_sum(stage, window) - stage.threshold < 1) return false;
  return true;
}

}  // namespace quarnel
