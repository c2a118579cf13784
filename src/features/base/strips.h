// The strip machinery that morphology, smoothing and the derivative filters share.
//
// A strip kernel reduces each input row horizontally into one of the state's kerHeight cyclic row
// buffers, then combines the buffered rows vertically into an output row. Output row o needs
// input rows o - anchorY .. o - anchorY + kerHeight - 1, replicated at the image's top and bottom,
// so outputs lag inputs by kerHeight - 1 - anchorY rows; that lag lets a kernel write into the
// image it reads. A whole image is one call (stage 0 or 3); a stream of strips starts with stage
// 1, continues with 4 and ends with 2, the state's crows carrying how many rows came in so far.
#pragma once

#include <algorithm>
#include <cstddef>

#include "features/base/stolvo.h"

namespace quarnel {

// Element bytes of a filter state's working rows.
constexpr int32_t filter_element_bytes(int32_t data_type) {
  return data_type == kFilterData8u ? 1 : 4;
}

// `horizontal(input row, buffer row)` and `vertical(buffer rows top to bottom, output row)`.
template <class Horizontal, class Vertical>
void run_strip(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step, QfSize* size,
               QfFilterState* state, int32_t stage, Horizontal horizontal, Vertical vertical) {
  if (!size || !state || size->height < 0) return;
  const bool first = stage == kStripWhole || stage == kStripFirst || stage == kStripWholeFloat;
  const bool last = stage == kStripWhole || stage == kStripLast || stage == kStripWholeFloat;
  if (!first && !last && stage != kStripMiddle) return;
  if (first) state->crows = 0;
  const int32_t height = state->kerHeight, anchor = state->anchorY;
  const int32_t lag = height - 1 - anchor;
  const int32_t start = state->crows, total = start + size->height;
  const int32_t out_begin = first ? 0 : std::max(0, start - lag);
  const int32_t out_end = last ? total : std::max(0, total - lag);
  const auto slot = [&](int32_t row) {
    return state->buffer + static_cast<ptrdiff_t>(row % height) * state->bufferStep;
  };
  int32_t next = start;
  const auto read_to = [&](int32_t row) {
    for (; next <= row; ++next)
      horizontal(src + static_cast<ptrdiff_t>(next - start) * src_step, slot(next));
  };
  for (int32_t out = out_begin; out < out_end && total > 0; ++out) {
    read_to(std::min(out - anchor + height - 1, total - 1));
    for (int32_t k = 0; k < height; ++k) {
      int32_t row = std::max(out - anchor + k, 0);
      if (last) row = std::min(row, total - 1);
      state->rows[k] = slot(row);
    }
    vertical(const_cast<const uint8_t* const*>(state->rows),
             dst + static_cast<ptrdiff_t>(out - out_begin) * dst_step);
  }
  read_to(total - 1);
  state->crows = total;
  size->height = out_end - out_begin;
}

}  // namespace quarnel
