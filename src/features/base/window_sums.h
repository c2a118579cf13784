// The running sums of one class of grouped detection windows and their rounded means, as the
// part and eye cascades group their hits. How a class sums its scores is each grouping's own.
#pragma once

#include <cstdint>

namespace quarnel {

// Starts zeroed (from a zeroed block); a class that is read has at least one window.
struct WindowSums {
  int64_t x, y, width, height, score;
  int32_t count;

  template <typename Window>
  void add_box(const Window& window) {
    x += window.x;
    y += window.y;
    width += window.width;
    height += window.height;
    ++count;
  }

  // A total over the class divided by its count, rounded half up.
  [[nodiscard]] int32_t mean(int64_t total) const {
    const int64_t n = count;
    return static_cast<int32_t>((2 * total + n) / (2 * n));
  }
};

}  // namespace quarnel
