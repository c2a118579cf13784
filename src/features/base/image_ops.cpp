// Two-level threshold, region copy and the integral images of the Haar cascades.
#include <array>
#include <cstddef>
#include <cstring>

#include "features/base/stolvo.h"
#include "features/base/table.h"

namespace quarnel {
namespace {

// Thresholds grey images, copies rectangles out of images and builds integral images of pixels and
// their squares. The matrix entry points first turn their arguments into matrix views with
// qfGetMat, then check type and size, and return without writing when a check fails. qfIntegral
// passes its views through the strided wrapper to integral_8u32s, which looks squares up in a
// table instead of multiplying. The region copy works on image headers directly and returns a new
// image made from the given manager.
constexpr int32_t square_of(int32_t i) { return i * i; }

// Null gives false, so callers can pass on what qfGetMat returned without a test of their own.
bool is_gray8(const QfMat* matrix) {
  return matrix && mat_element_type(matrix->type) == kElement8u;
}

int32_t row_step(const QfMat& matrix) {
  // A step of 0 stands for packed rows, so the row length comes from the width and the element
  // size.
  return matrix.step ? matrix.step : matrix.cols * mat_element_bytes(matrix.type);
}

}  // namespace

extern "C" {
// Indexed directly by a pixel, so it needs an entry for each of the 256 byte values; the largest
// square, 65025, fits easily.
const int32_t iqmfb_qf8x32fSqrTab[256] = {QUARNEL_TABLE_256(square_of)};
}  // extern "C"

// Sums wrap modulo 2^32: a window's difference of four entries is exact below 2^32.
void integral_8u32s(const uint8_t* src, ptrdiff_t src_step, int32_t* sum, ptrdiff_t sum_step,
                    int32_t* sqsum, ptrdiff_t sqsum_step, int32_t width, int32_t height) {
  if (!src || !sum || width < 1 || height < 1) return;
  const auto row_of = [](int32_t* plane, ptrdiff_t step, int32_t y) {
    // Steps count bytes, not entries, so the offset is added to a byte pointer.
    return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(plane) + step * y);
  };
  // The output has one more row and column than the image. The zero row on top and the zero column
  // at the left let a window touching the border use the same four-entry difference.
  for (int32_t x = 0; x <= width; ++x) {
    sum[x] = 0;
    if (sqsum) sqsum[x] = 0;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* __restrict in = src + src_step * y;
    const int32_t* above = row_of(sum, sum_step, y);
    int32_t* row = row_of(sum, sum_step, y + 1);
    // Holds the sum of the current row only; adding the entry above brings in the earlier rows.
    // For rows 1 2 and 3 4 the output is 0 0 0, 0 1 3, 0 4 10, and the last pixel comes back as 10
    // - 3 - 4 + 1 = 4. Unsigned arithmetic makes the wrap well defined.
    uint32_t running = 0;
    row[0] = 0;
    for (int32_t x = 0; x < width; ++x) {
      running += in[x];
      row[x + 1] = static_cast<int32_t>(running + static_cast<uint32_t>(above[x + 1]));
    }
    if (!sqsum) continue;
    const int32_t* square_above = row_of(sqsum, sqsum_step, y);
    int32_t* square_row = row_of(sqsum, sqsum_step, y + 1);
    uint32_t running_square = 0;
    square_row[0] = 0;
    for (int32_t x = 0; x < width; ++x) {
      running_square += static_cast<uint32_t>(iqmfb_qf8x32fSqrTab[in[x]]);
      square_row[x + 1] =
          static_cast<int32_t>(running_square + static_cast<uint32_t>(square_above[x + 1]));
    }
  }
}

extern "C" {

// maxval where src > thresh, else 0: the low byte of maxval AND ((thresh - src) >> 8).
const void* qfThreshold(const void* src, void* dst, int32_t thresh, int32_t maxval) {
  QfMat src_view, dst_view;
  const QfMat* source = qfGetMat(src, &src_view, nullptr);
  QfMat* target = qfGetMat(dst, &dst_view, nullptr);
  if (!is_gray8(source) || !is_gray8(target) || target->cols < source->cols ||
      target->rows < source->rows)
    return src;
  // With thresh 100, a pixel of 150 gives -50 >> 8 = -1, which keeps maxval, and a pixel of 100
  // gives 0. The shift yields just 0 or -1 while thresh lies in -1..255.
  for (int32_t y = 0; y < source->rows; ++y) {
    const uint8_t* __restrict in = source->data + static_cast<ptrdiff_t>(row_step(*source)) * y;
    uint8_t* out = target->data + static_cast<ptrdiff_t>(row_step(*target)) * y;
    for (int32_t x = 0; x < source->cols; ++x)
      out[x] = static_cast<uint8_t>(maxval & ((thresh - in[x]) >> 8));
  }
  return src;
}

QfImage* STOLVO_qfGetImageROI(const QfImage* src, const Rect* rect, QfMemManager* manager) {
  if (!src || !rect || !src->imageData || src->nSize != kImageHeaderSize) return nullptr;
  // Right and bottom are inclusive. A bottom of top - 1 is accepted and means no rows, while the
  // width must be at least one column.
  if (rect->left < 0 || rect->top < 0 || rect->right < rect->left || rect->right >= src->width ||
      rect->bottom >= src->height || rect->bottom < rect->top - 1)
    return nullptr;
  const int32_t width = rect->right - rect->left + 1, height = rect->bottom - rect->top + 1;
  QfImage* image = qfCreateImage(width, height, src->depth, src->nChannels, manager);
  if (!image) return nullptr;
  // The top bit of depth marks signed samples and is masked off before bits become bytes: 16-bit
  // samples in 3 channels take 6 bytes a pixel.
  const int32_t pixel = src->nChannels * static_cast<int32_t>((src->depth & 0x7FFFFFFF) >> 3);
  for (int32_t y = 0; y < height; ++y) {
    // Each image keeps its own row step, so rows are copied one at a time.
    std::memcpy(image->imageData + static_cast<ptrdiff_t>(image->widthStep) * y,
                src->imageData + static_cast<ptrdiff_t>(src->widthStep) * (rect->top + y) +
                    static_cast<ptrdiff_t>(rect->left) * pixel,
                static_cast<size_t>(width) * static_cast<size_t>(pixel));
  }
  return image;
}

void qfIntegral(const void* src, void* sum, void* sqsum) {
  QfMat src_view, sum_view, square_view;
  const QfMat* source = qfGetMat(src, &src_view, nullptr);
  QfMat* sums = qfGetMat(sum, &sum_view, nullptr);
  QfMat* squares = sqsum ? qfGetMat(sqsum, &square_view, nullptr) : nullptr;
  if (!is_gray8(source) || !sums || (sqsum && !squares)) return;
  // A 4 x 3 image needs sums of 5 x 4, for the extra zero row and column.
  if (mat_element_type(sums->type) != kElement32s || sums->cols != source->cols + 1 ||
      sums->rows != source->rows + 1)
    return;
  if (squares &&
      (squares->type != sums->type || squares->cols != sums->cols || squares->rows != sums->rows))
    return;
  iqfIntegralImage_8u32s_C1R(source->data, row_step(*source),
                             reinterpret_cast<int32_t*>(sums->data), row_step(*sums),
                             squares ? reinterpret_cast<int32_t*>(squares->data) : nullptr,
                             squares ? row_step(*squares) : 0, source->cols, source->rows);
}

// Steps in bytes, used rounded down to a multiple of 4.
void iqfIntegralImage_8u32s_C1R(const uint8_t* src, int32_t src_step, int32_t* sum,
                                int32_t sum_step, int32_t* sqsum, int32_t sqsum_step, int32_t width,
                                int32_t height) {
  integral_8u32s(src, src_step & ~3, sum, sum_step & ~3, sqsum, sqsum_step & ~3, width, height);
}

}  // extern "C"
}  // namespace quarnel
