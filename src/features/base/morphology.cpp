// Structuring elements, filter states and the grey-scale morphology kernels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "features/base/stolvo.h"
#include "features/base/strips.h"

namespace quarnel {
namespace {

// Erodes and dilates 8-bit one-channel images by taking the minimum or maximum over a structuring
// element. The driver builds a filter state for the element, runs a strip kernel over the whole
// image once for each iteration, and frees the state. A kernel gives run_strip two callbacks: one
// prepares a buffered row from a source row, the other combines kerHeight such rows into an output
// row. Row buffers, scratch rows and masks share the state's single block, so one state cannot
// serve two runs at the same time. Ellipses are turned into custom masks before a state is made.
constexpr uint8_t kMember = 0xFF;

// Ellipses need no case here, since they reach the filter state as kShapeCustom.
bool mask_type(int32_t ker_type) { return ker_type == kShapeCustom; }
// This bit marks a kernel stored as two one-dimensional parts, ker_width elements followed by
// ker_height elements.
bool separable_type(int32_t ker_type) { return (ker_type & 0x10000) != 0; }

// Rows of the ellipse inscribed in cols x rows: r = (rows + 1) / 2, c = cols / 2, and row i
// spans c +- round(c * sqrt((r^2 - (r - i)^2) / r^2)), mirrored about the middle.
void ellipse_members(int32_t cols, int32_t rows, int32_t* values) {
  // Cleared first, because the loop below writes just the cells inside the ellipse.
  std::fill(values, values + cols * rows, 0);
  // For 5 x 5, r = 3 and c = 2: the half-widths for i = 0, 1, 2 are 0, 1, 2, so the rows hold 1,
  // 3, 5, 3 and 1 members. With an odd row count the middle row is written twice with the same
  // span.
  const int32_t r = (rows + 1) / 2, c = cols / 2;
  for (int32_t i = 0; i < r; ++i) {
    const double k = r - i;
    const auto dx = static_cast<int32_t>(
        std::floor(c * std::sqrt((double{1} * r * r - k * k) / (double{1} * r * r)) + 0.5));
    // With an even cols, c + dx can reach cols: 4 columns give c = 2 and, for dx = 2, column 4.
    // The clamp keeps the span inside the row.
    for (int32_t x = std::max(c - dx, 0); x <= std::min(c + dx, cols - 1); ++x) {
      values[i * cols + x] = -1;
      values[(rows - 1 - i) * cols + x] = -1;
    }
  }
}

// Horizontal minimum (or maximum) with replicated borders.
template <bool kMax>
void reduce_row(const uint8_t* src, uint8_t* out, int32_t width, int32_t ker_width,
                int32_t anchor) {
  for (int32_t x = 0; x < width; ++x) {
    // Columns outside the row read the nearest edge pixel: for x = 0, a width of 3 and anchor 1
    // the window is columns 0, 0, 1. Source pixels are read again for later outputs, so out must
    // not be src.
    uint8_t best = src[std::clamp(x - anchor, 0, width - 1)];
    for (int32_t i = 1; i < ker_width; ++i) {
      const uint8_t value = src[std::clamp(x - anchor + i, 0, width - 1)];
      best = kMax ? std::max(best, value) : std::min(best, value);
    }
    out[x] = best;
  }
}

// Rectangle and cross: rectangles reduce every row, a cross keeps the rows raw and reduces only
// its anchor row, which is the output row itself.
template <bool kMax>
void rect_strip(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step, QfSize* size,
                QfFilterState* state, int32_t stage) {
  // The state's buffers were sized for maxWidth, and a wider strip would run past them.
  if (!size || !state || size->width < 1 || size->width > state->maxWidth) return;
  const int32_t width = size->width, ker_width = state->kerWidth, anchor = state->anchorX;
  const bool cross = state->kerType == kShapeCross;
  const auto pick = [](uint8_t a, uint8_t b) { return kMax ? std::max(a, b) : std::min(a, b); };
  run_strip(
      src, src_step, dst, dst_step, size, state, stage,
      [&](const uint8_t* in, uint8_t* row) {
        // The vertical arm of a cross needs the pixels of its own column alone, so its rows must
        // stay unreduced.
        if (cross) {
          std::memcpy(row, in, static_cast<size_t>(width));
        } else {
          reduce_row<kMax>(in, row, width, ker_width, anchor);
        }
      },
      [&](const uint8_t* const* rows, uint8_t* out) {
        // The row is built in scratch memory that lies behind the row buffers, and reaches out
        // only when complete.
        uint8_t* __restrict result = state->tbuf;
        if (cross) {
          // Starts from the horizontal arm; the loop below then folds in the vertical one. Eroding
          // with a 3 x 3 cross whose anchor row reads 5 8 6, with 4 above and 9 below the centre,
          // starts at 5 and ends at 4. The anchor row's own pixel is folded in again without
          // effect.
          reduce_row<kMax>(rows[state->anchorY], result, width, ker_width, anchor);
        } else {
          // The rows are already reduced sideways, so taking the minimum or maximum down each
          // column gives that of the full rectangle. Row 0 is the starting value, and meeting it
          // again at k = 0 changes nothing.
          std::memcpy(result, rows[0], static_cast<size_t>(width));
        }
        for (int32_t k = 0; k < state->kerHeight; ++k) {
          const uint8_t* __restrict row = rows[k];
          for (int32_t x = 0; x < width; ++x) result[x] = pick(result[x], row[x]);
        }
        std::memcpy(out, result, static_cast<size_t>(width));
      });
}

// A mask over raw rows: the minimum of (pixel OR complement), or the maximum of (pixel AND mask).
template <bool kMax>
void mask_strip(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step, QfSize* size,
                QfFilterState* state, int32_t stage) {
  // Only custom states carry the two byte masks in ker0 and ker1, so other kinds are turned away
  // before the pointers are used.
  if (!size || !state || !mask_type(state->kerType) || size->width < 1 ||
      size->width > state->maxWidth)
    return;
  const int32_t width = size->width, ker_width = state->kerWidth, anchor = state->anchorX;
  const auto* mask = static_cast<const uint8_t*>(kMax ? state->ker0 : state->ker1);
  run_strip(
      src, src_step, dst, dst_step, size, state, stage,
      [&](const uint8_t* in, uint8_t* row) { std::memcpy(row, in, static_cast<size_t>(width)); },
      [&](const uint8_t* const* rows, uint8_t* out) {
        uint8_t* result = state->tbuf;
        for (int32_t x = 0; x < width; ++x) {
          // The starting value is one that any pixel can replace. It is also the result where the
          // mask has no members: 0 for dilation, 255 for erosion.
          uint8_t best = kMax ? 0 : 255;
          for (int32_t k = 0; k < state->kerHeight; ++k) {
            // Mask rows lie ker_width + 1 bytes apart, the layout STOLVO_iqfFilterInitAlloc
            // writes; the two must agree.
            const uint8_t* member = mask + k * (ker_width + 1);
            for (int32_t i = 0; i < ker_width; ++i) {
              const uint8_t value = rows[k][std::clamp(x - anchor + i, 0, width - 1)];
              // Cells outside the mask are made neutral rather than skipped. In erosion a pixel of
              // 40 stays 40 | 0 = 40 at a member and becomes 40 | 255 = 255 elsewhere, which
              // cannot lower the minimum; in dilation the AND turns it into 0.
              best = kMax ? std::max<uint8_t>(best, value & member[i])
                          : std::min<uint8_t>(best, value | member[i]);
            }
          }
          result[x] = best;
        }
        std::memcpy(out, result, static_cast<size_t>(width));
      });
}

// The morphology driver: 8-bit one-channel images of one size, the element or a 3 x 3 rectangle.
void morphology(MemHandle memory, const void* src, void* dst, const QfStructuringElement* element,
                int32_t iterations, QfStripKernel kernel) {
  QfMat src_view, dst_view;
  const QfMat* source = qfGetMat(src, &src_view, nullptr);
  QfMat* target = src == dst ? &src_view : qfGetMat(dst, &dst_view, nullptr);
  if (!source || !target || iterations < 1) return;
  if (mat_element_type(source->type) != kElement8u || source->type != target->type ||
      source->rows != target->rows || source->cols != target->cols)
    return;
  QfFilterState* state = nullptr;
  // Without an element the state is a 3 x 3 rectangle anchored at its centre.
  if (element) {
    iqfMorphologyInitAlloc(memory, source->cols, kFilterData8u, 1, element->nCols, element->nRows,
                           element->anchorX, element->anchorY, element->shape, element->values,
                           &state);
  } else {
    iqfMorphologyInitAlloc(memory, source->cols, kFilterData8u, 1, 3, 3, 1, 1, kShapeRect, nullptr,
                           &state);
  }
  // Init reports failure only through a null state; the destination is then left as it was.
  if (!state) return;
  // Pixels are one byte here, so a packed row is cols bytes long.
  const int32_t src_step = source->step ? source->step : source->cols;
  const int32_t dst_step = target->step ? target->step : target->cols;
  // The first pass reads the source and later ones read the target in place, so the read step
  // changes with the data. Two passes of a 3 x 3 rectangle reach two pixels each way, like one 5 x
  // 5.
  for (int32_t pass = 0; pass < iterations; ++pass) {
    // Made anew for each pass, because the kernel receives a writable pointer to it.
    QfSize size = {source->cols, source->rows};
    kernel(pass == 0 ? source->data : target->data, pass == 0 ? src_step : dst_step, target->data,
           dst_step, &size, state, kStripWhole);
  }
  STOLVO_iqfFilterFree(&state, memory);
}

}  // namespace

extern "C" {

QfStructuringElement* STOLVO_qfCreateStructuringElementEx(MemHandle memory, int32_t cols,
                                                          int32_t rows, int32_t anchor_x,
                                                          int32_t anchor_y, int32_t shape,
                                                          const int32_t* values) {
  // The unsigned comparison covers both ends: an anchor of -1 becomes 4294967295 and fails like
  // one that is too large.
  if (cols < 1 || rows < 1 || static_cast<uint32_t>(anchor_x) >= static_cast<uint32_t>(cols) ||
      static_cast<uint32_t>(anchor_y) >= static_cast<uint32_t>(rows))
    return nullptr;
  if (shape != kShapeRect && shape != kShapeCross && shape != kShapeEllipse &&
      shape != kShapeCustom)
    return nullptr;
  const int64_t count = int64_t{cols} * rows;
  // At most 2^26 entries of 4 bytes are 2^28 bytes, so the size passed to qfAlloc fits 32 bits.
  // The count is 64-bit so that cols * rows cannot overflow before this test.
  if (count > (1 << 26)) return nullptr;
  // Sized from the record and its entries, which the fixed 32-bit formula undercounts on 64-bit.
  auto* element = static_cast<QfStructuringElement*>(
      qfAlloc(static_cast<uint32_t>(sizeof(QfStructuringElement) + count * 4), memory));
  if (!element) return nullptr;
  *element = {cols,
              rows,
              anchor_x,
              anchor_y,
              reinterpret_cast<int32_t*>(element + 1),
              shape == kShapeEllipse ? kShapeCustom : shape};
  // The entries follow the record in the same block, so a single free releases both.
  int32_t* entries = element->values;
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < cols; ++x) {
      const int32_t i = y * cols + x;
      if (shape == kShapeRect) entries[i] = -1;
      if (shape == kShapeCross) entries[i] = (y == anchor_y || x == anchor_x) ? -1 : 0;
      // A custom shape without values has every cell as a member; otherwise any nonzero value
      // becomes -1.
      if (shape == kShapeCustom) entries[i] = (!values || values[i]) ? -1 : 0;
    }
  }
  // None of the tests in the loop match an ellipse, so its entries are filled here. The record
  // already calls it custom, which is why the argument is tested and not element->shape.
  if (shape == kShapeEllipse) ellipse_members(cols, rows, entries);
  return element;
}

void STOLVO_qfReleaseStructuringElement(QfStructuringElement** element, MemHandle memory) {
  if (element) qfFree(reinterpret_cast<void**>(element), memory);
}

void STOLVO_iqfFilterInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type,
                               int32_t channels, int32_t ker_width, int32_t ker_height,
                               int32_t anchor_x, int32_t anchor_y, const void* kernel,
                               int32_t ker_type, QfFilterState** state) {
  if (!state) return;
  *state = nullptr;
  if (max_width < 1 ||
      (data_type != kFilterData8u && data_type != kFilterData32s && data_type != kFilterData32f))
    return;
  if (channels < 1 || channels > 4 || ker_width < 1 || ker_height < 1 || anchor_x >= ker_width ||
      anchor_y >= ker_height || anchor_x < 0 || anchor_y < 0)
    return;
  const int64_t element = filter_element_bytes(data_type);
  // Row length in bytes, rounded up to a multiple of 4: one channel of one-byte elements with
  // ker_width 3 and max_width 101 needs 121, giving 124.
  const int64_t step =
      (element * channels * (int64_t{ker_width} + max_width + 17) + 3) & ~int64_t{3};
  int64_t kernel_bytes = 0;
  if (mask_type(ker_type)) {
    // Two byte masks, member and complement; a 3 x 3 element takes 2 * 3 * 4 = 24 bytes.
    kernel_bytes = 2 * int64_t{ker_height} * (ker_width + 1);
  } else if (separable_type(ker_type)) {
    kernel_bytes = element * (int64_t{ker_width} + ker_height);
  } else if (kernel) {
    kernel_bytes = int64_t{ker_width} * ker_height * element;
  }
  const int64_t rows_bytes = int64_t{ker_height} * static_cast<int64_t>(sizeof(uint8_t*));
  const int64_t head = (static_cast<int64_t>(sizeof(QfFilterState)) + rows_bytes + 7) & ~7;
  // The block holds the state, the row pointers, ker_height buffer rows, two scratch rows and the
  // kernel, in this order. The pointers set below follow the same sum, so a change to one must be
  // made in the other.
  const int64_t total = head + (ker_height + 2) * step + kernel_bytes + 8;
  if (total > (1 << 30)) return;
  auto* block = static_cast<uint8_t*>(qfAlloc(static_cast<uint32_t>(total), memory));
  if (!block) return;
  auto* made = reinterpret_cast<QfFilterState*>(block);
  // Leaves ker0 and ker1 null for kinds that store no kernel.
  std::memset(made, 0, sizeof *made);
  made->kerWidth = ker_width;
  made->kerHeight = ker_height;
  made->anchorX = anchor_x;
  made->anchorY = anchor_y;
  made->kerType = ker_type;
  made->divisor = 1.0;
  made->maxWidth = max_width;
  made->dataType = data_type;
  made->nChannels = channels;
  made->rows = reinterpret_cast<uint8_t**>(block + sizeof(QfFilterState));
  made->buffer = block + head;
  made->bufferStep = static_cast<int32_t>(step);
  made->tbuf = made->buffer + ker_height * step;
  uint8_t* kernel_copy = made->tbuf + 2 * step;
  if (mask_type(ker_type)) {
    auto* member = kernel_copy;
    auto* complement = kernel_copy + ker_height * (ker_width + 1);
    // Mask values are read as int32 whatever data_type says. A null kernel makes each cell a
    // member.
    const auto* values = static_cast<const int32_t*>(kernel);
    for (int32_t y = 0; y < ker_height; ++y) {
      for (int32_t x = 0; x < ker_width; ++x) {
        const bool in = !values || values[y * ker_width + x] != 0;
        // The spare byte ending each mask row is not written here, and mask_strip does not read
        // it.
        member[y * (ker_width + 1) + x] = in ? kMember : 0;
        complement[y * (ker_width + 1) + x] = in ? 0 : kMember;
      }
    }
    made->ker0 = member;
    made->ker1 = complement;
  } else if (separable_type(ker_type)) {
    made->ker0 = kernel_copy;
    made->ker1 = kernel_copy + element * ker_width;
    // Without a kernel the space is still reserved and both pointers are set, but nothing is
    // copied.
    if (kernel) std::memcpy(kernel_copy, kernel, static_cast<size_t>(kernel_bytes));
  } else if (kernel) {
    made->ker0 = kernel_copy;
    std::memcpy(kernel_copy, kernel, static_cast<size_t>(kernel_bytes));
  }
  *state = made;
}

void STOLVO_iqfFilterFree(QfFilterState** state, MemHandle memory) {
  if (state) qfFree(reinterpret_cast<void**>(state), memory);
}

void iqfMorphologyInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type,
                            int32_t channels, int32_t ker_width, int32_t ker_height,
                            int32_t anchor_x, int32_t anchor_y, int32_t shape,
                            const int32_t* values, QfFilterState** state) {
  // The output is cleared before any choice of shape, so an unknown shape, or a custom one without
  // values, leaves null.
  if (!state) return;
  *state = nullptr;
  if (shape == kShapeRect || shape == kShapeCross) {
    STOLVO_iqfFilterInitAlloc(memory, max_width, data_type, channels, ker_width, ker_height,
                              anchor_x, anchor_y, nullptr, shape, state);
  } else if (shape == kShapeCustom && values) {
    STOLVO_iqfFilterInitAlloc(memory, max_width, data_type, channels, ker_width, ker_height,
                              anchor_x, anchor_y, values, kShapeCustom, state);
  } else if (shape == kShapeEllipse && ker_width > 0 && ker_height > 0 &&
             int64_t{ker_width} * ker_height < (1 << 24)) {
    // The ellipse is drawn into a temporary int32 mask. Fewer than 2^24 cells keep the 32-bit
    // product, times 4, below 2^26 bytes.
    auto* mask =
        static_cast<int32_t*>(qfAlloc(static_cast<uint32_t>(ker_width * ker_height * 4), memory));
    if (!mask) return;
    ellipse_members(ker_width, ker_height, mask);
    STOLVO_iqfFilterInitAlloc(memory, max_width, data_type, channels, ker_width, ker_height,
                              anchor_x, anchor_y, mask, kShapeCustom, state);
    // The state has its own byte copies of the mask by now, so the temporary goes whether or not a
    // state was made.
    qfFree(reinterpret_cast<void**>(&mask), memory);
  }
}

void iqfMorphologyFree(QfFilterState** state, MemHandle memory) {
  STOLVO_iqfFilterFree(state, memory);
}

void iqfErodeStrip_Rect_8u_C1R(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                               QfSize* size, QfFilterState* state, int32_t stage) {
  // False selects the minimum, which is erosion; true in the twin below selects the maximum.
  rect_strip<false>(src, src_step, dst, dst_step, size, state, stage);
}
void iqfDilateStrip_Rect_8u_C1R(const uint8_t* src, int32_t src_step, uint8_t* dst,
                                int32_t dst_step, QfSize* size, QfFilterState* state,
                                int32_t stage) {
  rect_strip<true>(src, src_step, dst, dst_step, size, state, stage);
}
void iqfErodeStrip_8u_C1R(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                          QfSize* size, QfFilterState* state, int32_t stage) {
  mask_strip<false>(src, src_step, dst, dst_step, size, state, stage);
}
void iqfDilateStrip_8u_C1R(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                           QfSize* size, QfFilterState* state, int32_t stage) {
  mask_strip<true>(src, src_step, dst, dst_step, size, state, stage);
}

// The wired kernel reads no mask: custom and elliptic elements erode as their rectangle.
void STOLVO_qfErode(MemHandle memory, const void* src, void* dst,
                    const QfStructuringElement* element, int32_t iterations) {
  morphology(memory, src, dst, element, iterations, iqfErodeStrip_Rect_8u_C1R);
}
void qfDilate(MemHandle memory, const void* src, void* dst, const QfStructuringElement* element,
              int32_t iterations) {
  // As with erosion, this kernel looks only for a cross; any other element acts as its full
  // rectangle.
  morphology(memory, src, dst, element, iterations, iqfDilateStrip_Rect_8u_C1R);
}

}  // extern "C"
}  // namespace quarnel
