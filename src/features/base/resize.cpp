// Nearest and bilinear resampling to the destination's size.
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "base/resize/resample.h"
#include "features/base/stolvo.h"

namespace quarnel {
namespace {

// A column table has an int32 entry a destination column, within what qfAlloc gives.
constexpr int32_t kMostColumns = 1 << 28;

// Positive sizes keep the divisions by the destination size valid and ensure a last source row and
// column exist. The column limit keeps a table of 4-byte entries at 2^30 bytes or less.
bool sizes_ok(int32_t src_width, int32_t src_height, int32_t dst_width, int32_t dst_height) {
  return src_width > 0 && src_height > 0 && dst_width > 0 && dst_height > 0 &&
         dst_width <= kMostColumns;
}

// fx = from x i / to in single precision, its integer part and its fraction in 1/256.
void bilinear_position(int32_t i, int32_t from, int32_t to, int32_t* index, int32_t* weight) {
  // Destination 0 maps exactly to source 0. From 2 to 4 pixels, i = 1 lands at 0.5: index 0,
  // weight 128. A fraction just under 1 can round to a weight of 256, which takes the next pixel
  // entirely.
  const float position = static_cast<float>(from) * static_cast<float>(i) / static_cast<float>(to);
  *index = static_cast<int32_t>(position);
  *weight = to_int(static_cast<double>((position - static_cast<float>(*index)) * 256) + 0.5);
}

// Column positions and weights do not depend on the row, so they are computed once and reused.
// Each output row then blends two source rows, in a main part with a right neighbour and a tail
// without one.
void resize_bilinear(const uint8_t* src, int32_t src_step, int32_t src_width, int32_t src_height,
                     uint8_t* dst, int32_t dst_step, int32_t dst_width, int32_t dst_height,
                     int32_t channels, MemHandle memory) {
  if (!sizes_ok(src_width, src_height, dst_width, dst_height)) return;
  auto* columns = static_cast<int32_t*>(qfAlloc(static_cast<uint32_t>(dst_width) * 4, memory));
  auto* alphas = static_cast<int32_t*>(qfAlloc(static_cast<uint32_t>(dst_width) * 4, memory));
  // If either table is missing nothing is drawn, and control still reaches the frees below.
  if (columns && alphas) {
    int32_t len = dst_width;
    for (int32_t i = 0; i < dst_width; ++i) {
      int32_t x = 0;
      bilinear_position(i, src_width, dst_width, &x, &alphas[i]);
      columns[i] = x * channels;
      // len becomes the first destination column that falls on the last source column, where
      // reading the right neighbour would leave the row. From 2 to 4 columns the positions are 0,
      // 0.5, 1 and 1.5, so len is 2.
      if (x >= src_width - 1 && len == dst_width) len = i;
    }
    for (int32_t j = 0; j < dst_height; ++j) {
      int32_t y = 0, beta = 0;
      bilinear_position(j, src_height, dst_height, &y, &beta);
      const uint8_t* a = src + static_cast<ptrdiff_t>(y) * src_step;
      // The last source row has none below it and is blended with itself, so beta has no effect
      // there.
      const uint8_t* b = y == src_height - 1 ? a : a + src_step;
      uint8_t* out = dst + static_cast<ptrdiff_t>(j) * dst_step;
      for (int32_t i = 0; i < len; ++i) {
        const int32_t alpha = alphas[i];
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t x = columns[i] + c;
          // Horizontal blends carry 8 fraction bits: 10 and 20 with alpha 128 give 1280 + 2560 =
          // 3840, which is 15 * 256.
          const int32_t top = alpha * (a[x + channels] - a[x]) + (a[x] << 8);
          const int32_t bottom = alpha * (b[x + channels] - b[x]) + (b[x] << 8);
          // The vertical blend adds 8 more fraction bits, and 32768 is one half at that scale.
          // With top 3840, bottom 6400 and beta 64 the sum is 1179648, and the shift gives 18 for
          // an exact 17.5.
          out[i * channels + c] =
              static_cast<uint8_t>(((top << 8) + beta * (bottom - top) + 32768) >> 16);
        }
      }
      // Columns from len on repeat the last source column, blended vertically only. The test on
      // len in the loop condition keeps columns[len] inside the table when there is no tail.
      for (int32_t c = 0; c < channels && len < dst_width; ++c) {
        const int32_t x = columns[len] + c;
        const auto value = static_cast<uint8_t>(((a[x] << 8) + 128 + beta * (b[x] - a[x])) >> 8);
        for (int32_t i = len; i < dst_width; ++i) out[i * channels + c] = value;
      }
    }
  }
  qfFree(reinterpret_cast<void**>(&columns), memory);
  qfFree(reinterpret_cast<void**>(&alphas), memory);
}

}  // namespace

extern "C" {

void iqfResize_NN_8u_C1R(const uint8_t* src, int32_t src_step, int32_t src_width,
                         int32_t src_height, uint8_t* dst, int32_t dst_step, int32_t dst_width,
                         int32_t dst_height, int32_t element, MemHandle memory) {
  if (!sizes_ok(src_width, src_height, dst_width, dst_height)) return;
  auto* columns = static_cast<int32_t*>(qfAlloc(static_cast<uint32_t>(dst_width) * 4, memory));
  if (!columns) return;
  const NearestWalk column_walk{src_width, dst_width}, row_walk{src_height, dst_height};
  // Stored as byte offsets, element being the bytes of one pixel, so the copy loop adds them
  // directly.
  for (int32_t i = 0; i < dst_width; ++i) columns[i] = column_walk(i) * element;
  for (int32_t y = 0; y < dst_height; ++y) {
    const uint8_t* in = src + static_cast<ptrdiff_t>(row_walk(y)) * src_step;
    uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dst_step;
    // Pixels are copied as raw bytes, which is why this path suits any element type.
    for (int32_t x = 0; x < dst_width; ++x)
      std::memcpy(out + static_cast<ptrdiff_t>(x) * element, in + columns[x],
                  static_cast<size_t>(element));
  }
  qfFree(reinterpret_cast<void**>(&columns), memory);
}

// One body for the four channel counts, under their names.
#define QUARNEL_BILINEAR_RESIZE(name, channels)                                                 \
  void name(const uint8_t* src, int32_t src_step, int32_t src_width, int32_t src_height,        \
            uint8_t* dst, int32_t dst_step, int32_t dst_width, int32_t dst_height,              \
            MemHandle memory) {                                                                 \
    resize_bilinear(src, src_step, src_width, src_height, dst, dst_step, dst_width, dst_height, \
                    channels, memory);                                                          \
  }
// All four share one signature, which lets qfResize keep them in a table.
QUARNEL_BILINEAR_RESIZE(iqfResize_Bilinear_8u_C1R, 1)
QUARNEL_BILINEAR_RESIZE(iqfResize_Bilinear_8u_C2R, 2)
QUARNEL_BILINEAR_RESIZE(iqfResize_Bilinear_8u_C3R, 3)
QUARNEL_BILINEAR_RESIZE(iqfResize_Bilinear_8u_C4R, 4)
#undef QUARNEL_BILINEAR_RESIZE

// Images of one type; 0 is nearest for any element, anything else bilinear for 8-bit 1..4
// channels.
void qfResize(MemHandle memory, const void* src, void* dst, int32_t interpolation) {
  QfMat src_view, dst_view;
  const QfMat* source = qfGetMat(src, &src_view, nullptr);
  QfMat* target = qfGetMat(dst, &dst_view, nullptr);
  // A matrix resized onto itself would overwrite pixels still to be read. Types must match because
  // one element size is used for both sides.
  if (!source || !target || source == target ||
      mat_element_type(source->type) != mat_element_type(target->type))
    return;
  const int32_t element = mat_element_bytes(source->type);
  const int32_t src_step = source->step ? source->step : source->cols * element;
  const int32_t dst_step = target->step ? target->step : target->cols * element;
  if (interpolation == 0) {
    if (element > 0)
      iqfResize_NN_8u_C1R(source->data, src_step, source->cols, source->rows, target->data,
                          dst_step, target->cols, target->rows, element, memory);
    return;
  }
  // The low three bits of the type hold the sample kind; the channel count sits above them and is
  // not tested here.
  if ((source->type & 7) != kElement8u) return;
  static constexpr decltype(&iqfResize_Bilinear_8u_C1R) kBilinear[4] = {
      iqfResize_Bilinear_8u_C1R, iqfResize_Bilinear_8u_C2R, iqfResize_Bilinear_8u_C3R,
      iqfResize_Bilinear_8u_C4R};
  // Bits 3 and 4 hold the channel count less one, so a 2 there picks the C3R version. The mask
  // keeps the index within the four entries.
  kBilinear[(source->type & 31) >> 3](source->data, src_step, source->cols, source->rows,
                                      target->data, dst_step, target->cols, target->rows, memory);
}

}  // extern "C"
}  // namespace quarnel
