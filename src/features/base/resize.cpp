// Nearest and bilinear resampling to the destination's size.
#include <cstddef>
#include <cstring>

#include "features/base/stolvo.h"

namespace quarnel {
namespace {

// The source index nearest to i x from / to, exact halves going down.
int32_t nearest_index(int32_t i, int32_t from, int32_t to) {
  int32_t index =
      static_cast<int32_t>((int64_t{to} - 1 + 2 * int64_t{i} * from) / (2 * int64_t{to}));
  if (index > from - 1) --index;
  return index;
}

// fx = from x i / to in single precision, its integer part and its fraction in 1/256.
void bilinear_position(int32_t i, int32_t from, int32_t to, int32_t* index, int32_t* weight) {
  const float position = static_cast<float>(from) * static_cast<float>(i) / static_cast<float>(to);
  *index = static_cast<int32_t>(position);
  *weight = static_cast<int32_t>(
      static_cast<double>((position - static_cast<float>(*index)) * 256) + 0.5);
}

void resize_nearest(MemHandle memory, const QfMat& src, QfMat& dst, int32_t pixel) {
  auto* columns = static_cast<int32_t*>(qfAlloc(static_cast<uint32_t>(dst.cols) * 4, memory));
  if (!columns) return;
  for (int32_t i = 0; i < dst.cols; ++i) columns[i] = nearest_index(i, src.cols, dst.cols) * pixel;
  const int32_t src_step = src.step ? src.step : src.cols * pixel;
  const int32_t dst_step = dst.step ? dst.step : dst.cols * pixel;
  for (int32_t y = 0; y < dst.rows; ++y) {
    const uint8_t* in =
        src.data + static_cast<ptrdiff_t>(nearest_index(y, src.rows, dst.rows)) * src_step;
    uint8_t* out = dst.data + static_cast<ptrdiff_t>(y) * dst_step;
    for (int32_t x = 0; x < dst.cols; ++x)
      std::memcpy(out + static_cast<ptrdiff_t>(x) * pixel, in + columns[x],
                  static_cast<size_t>(pixel));
  }
  qfFree(reinterpret_cast<void**>(&columns), memory);
}

void resize_bilinear(MemHandle memory, const QfMat& src, QfMat& dst, int32_t channels) {
  auto* columns = static_cast<int32_t*>(qfAlloc(static_cast<uint32_t>(dst.cols) * 4, memory));
  auto* alphas = static_cast<int32_t*>(qfAlloc(static_cast<uint32_t>(dst.cols) * 4, memory));
  if (columns && alphas) {
    int32_t len = dst.cols;
    for (int32_t i = 0; i < dst.cols; ++i) {
      int32_t x = 0;
      bilinear_position(i, src.cols, dst.cols, &x, &alphas[i]);
      columns[i] = x * channels;
      if (x >= src.cols - 1 && len == dst.cols) len = i;
    }
    const int32_t src_step = src.step ? src.step : src.cols * channels;
    const int32_t dst_step = dst.step ? dst.step : dst.cols * channels;
    for (int32_t j = 0; j < dst.rows; ++j) {
      int32_t y = 0, beta = 0;
      bilinear_position(j, src.rows, dst.rows, &y, &beta);
      const uint8_t* a = src.data + static_cast<ptrdiff_t>(y) * src_step;
      const uint8_t* b = y == src.rows - 1 ? a : a + src_step;
      uint8_t* out = dst.data + static_cast<ptrdiff_t>(j) * dst_step;
      for (int32_t i = 0; i < len; ++i) {
        const int32_t alpha = alphas[i];
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t x = columns[i] + c;
          const int32_t top = alpha * (a[x + channels] - a[x]) + (a[x] << 8);
          const int32_t bottom = alpha * (b[x + channels] - b[x]) + (b[x] << 8);
          out[i * channels + c] =
              static_cast<uint8_t>(((top << 8) + beta * (bottom - top) + 32768) >> 16);
        }
      }
      for (int32_t c = 0; c < channels && len < dst.cols; ++c) {
        const int32_t x = columns[len] + c;
        const auto value = static_cast<uint8_t>(((a[x] << 8) + 128 + beta * (b[x] - a[x])) >> 8);
        for (int32_t i = len; i < dst.cols; ++i) out[i * channels + c] = value;
      }
    }
  }
  qfFree(reinterpret_cast<void**>(&columns), memory);
  qfFree(reinterpret_cast<void**>(&alphas), memory);
}

}  // namespace

extern "C" {

// Images of one type; 0 is nearest for any element, anything else bilinear for 8-bit 1..4
// channels.
void qfResize(MemHandle memory, const void* src, void* dst, int32_t interpolation) {
  QfMat src_view, dst_view;
  const QfMat* source = qfGetMat(src, &src_view, nullptr);
  QfMat* target = qfGetMat(dst, &dst_view, nullptr);
  if (!source || !target || source == target ||
      mat_element_type(source->type) != mat_element_type(target->type))
    return;
  if (interpolation == 0) {
    const int32_t pixel = qf_pixel_size(source->type);
    if (pixel > 0) resize_nearest(memory, *source, *target, pixel);
    return;
  }
  if ((source->type & 7) != kElement8u) return;
  resize_bilinear(memory, *source, *target, static_cast<int32_t>((source->type & 31) >> 3) + 1);
}

}  // extern "C"
}  // namespace quarnel
