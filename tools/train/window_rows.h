// The windows a feature family boosts over, positives first, with their cells transposed: cell c
// of every window lies in row c, so that a feature's differences over all windows read whole rows.
// A family derives from it for the booster's count(), positives() and inv().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

// One window as a family hands it over: its cells and its inverse deviation.
template <typename Cell>
struct WindowCells {
  const Cell* cells;
  int32_t inv;
};

template <typename Cell>
class WindowRows {
 public:
  int count() const { return count_; }
  int positives() const { return positives_; }
  const int32_t* inv() const { return inv_.data(); }

 protected:
  // `window_at(i)` gives window i as WindowCells<Cell>, with `cells` cells.
  template <typename WindowAt>
  WindowRows(int count, int positives, int cells, WindowAt&& window_at)
      : count_(count),
        positives_(positives),
        cells_(static_cast<size_t>(cells) * count),
        inv_(count) {
#pragma omp parallel for schedule(static)
    for (int i = 0; i < count_; ++i) {
      const WindowCells<Cell> window = window_at(i);
      inv_[i] = window.inv;
      for (int c = 0; c < cells; ++c) cells_[static_cast<size_t>(c) * count_ + i] = window.cells[c];
    }
  }

  // Two lists of windows that keep their cells in `cells` and their inverse deviation in
  // `inv_deviation`.
  template <typename Window, size_t kCells>
  WindowRows(const std::vector<Window>& positives, const std::vector<Window>& negatives,
             Cell (Window::*cells)[kCells])
      : WindowRows(static_cast<int>(positives.size() + negatives.size()),
                   static_cast<int>(positives.size()), static_cast<int>(kCells), [&](int i) {
                     const size_t at = static_cast<size_t>(i);
                     const Window& window =
                         at < positives.size() ? positives[at] : negatives[at - positives.size()];
                     return WindowCells<Cell>{window.*cells, window.inv_deviation};
                   }) {}

  // Cell `cell` of every window.
  const Cell* row(int cell) const { return cells_.data() + static_cast<size_t>(cell) * count_; }

 private:
  int count_;
  int positives_;
  std::vector<Cell> cells_;  // [cell][window].
  std::vector<int32_t> inv_;
};

}  // namespace quarnel
