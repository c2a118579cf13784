// The mask walker of mend, the reflector and skin beauty: the reduced skin mask interpolated at
// every pixel of the skin's box, without a full-resolution mask.
//
// A pixel (x, y) lies in cell (x / s, y / s) at sub-position (x mod s, y mod s); its value is the
// bilinear blend of the cell and its right, lower and lower-right neighbours, (4096 / s^2 x the
// weighted sum) >> 12. The cell index stops at the second-last column and row, so the last s
// pixels repeat the blend between the last two cells; a one-cell mask blends its cell with itself.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/mask/mask.h"

namespace quarnel {

class MaskWalk {
 public:
  MaskWalk(const Mask& mask, int32_t scale)
      : mask_(mask), scale_(scale), normaliser_(4096 / (scale * scale)) {}

  // Sets the row; then value(x) for the pixels of that row.
  void row(int32_t y) {
    const int32_t cy = std::min(y / scale_, std::max(mask_.height - 2, 0));
    j_ = y % scale_;
    upper_ = mask_.data + ptrdiff_t{cy} * mask_.pitch;
    lower_ = mask_.data + ptrdiff_t{std::min(cy + 1, mask_.height - 1)} * mask_.pitch;
  }

  int32_t value(int32_t x) const {
    const int32_t cx = std::min(x / scale_, std::max(mask_.width - 2, 0));
    const int32_t next = std::min(cx + 1, mask_.width - 1);
    const int32_t i = x % scale_;
    const int32_t s = scale_;
    const int32_t sum = (s - i) * (s - j_) * upper_[cx] + i * (s - j_) * upper_[next] +
                        (s - i) * j_ * lower_[cx] + i * j_ * lower_[next];
    return (normaliser_ * sum) >> 12;
  }

 private:
  const Mask& mask_;
  int32_t scale_;
  int32_t normaliser_;
  int32_t j_ = 0;
  const uint8_t* upper_ = nullptr;
  const uint8_t* lower_ = nullptr;
};

// The box of the mask's non-zero cells, in its own cells; empty when there are none.
inline Rect skin_box(const Mask& mask) {
  Rect box = {mask.width, mask.height, 0, 0};
  for (int32_t y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.data + ptrdiff_t{y} * mask.pitch;
    for (int32_t x = 0; x < mask.width; ++x) {
      if (row[x] == 0) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box.left < box.right ? box : Rect{};
}

}  // namespace quarnel
