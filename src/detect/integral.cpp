/*
 * Builds integral images of 8-bit planes and reads cell means back out of them. The compact
 * builders all run one template, which accumulates full column sums in scratch space behind the
 * output rows and stores only their low 16 bits. The pyramid function takes four corners of such a
 * table per cell and keeps only bits that the wrapping leaves intact. The plain builders work on
 * image headers instead: these become type-checked matrix views first, then each output row is
 * made from the row above it.
 */
#include "detect/integral.h"

#include <cstddef>
#include <cstring>

namespace quarnel {
namespace {

enum class SquareCarry { kWide, kNarrow };

// Both builders of the compact form: the pixels optionally halved, the column sums of squares
// carried in 64 bits (behind the square-sum rows) or in 32 bits (read from the row above).
template <int kShift, SquareCarry kCarry>
void compact_integral(const uint8_t* source, int32_t source_pitch, uint16_t* sum, int32_t sum_step,
                      uint32_t* square, int32_t square_step, int32_t width, int32_t height) {
  // Steps arrive in bytes but index elements; an odd byte is dropped first, so a step of 21 gives
  // 10 elements.
  const int32_t sum_pitch = (sum_step & ~1) / 2;
  const int32_t square_pitch = (square_step & ~3) / 4;
  // column[x] is the full-precision integral of the row last written, behind the h + 1 rows.
  auto* column = reinterpret_cast<uint32_t*>(sum + static_cast<ptrdiff_t>(height + 1) * sum_pitch);
  std::memset(sum, 0, (width + 1) * sizeof(uint16_t));
  // Must start at zero because every row adds to it. Its w + 1 values of 4 bytes take the space of
  // two tight 16-bit rows.
  std::memset(column, 0, (width + 1) * sizeof(uint32_t));
  uint64_t* column_squares = nullptr;
  if (square) {
    std::memset(square, 0, (width + 1) * sizeof(uint32_t));
    // Only the wide carry uses space behind the square sums: w + 1 values of 8 bytes, or two tight
    // 32-bit rows. The narrow carry writes nothing past row h.
    if (kCarry == SquareCarry::kWide) {
      column_squares =
          reinterpret_cast<uint64_t*>(square + static_cast<ptrdiff_t>(height + 1) * square_pitch);
      std::memset(column_squares, 0, (width + 1) * sizeof(uint64_t));
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = source + static_cast<ptrdiff_t>(y) * source_pitch;
    uint16_t* out = sum + static_cast<ptrdiff_t>(y + 1) * sum_pitch;
    uint32_t* out_square = square ? square + static_cast<ptrdiff_t>(y + 1) * square_pitch : nullptr;
    const uint32_t* above_square =
        square ? square + static_cast<ptrdiff_t>(y) * square_pitch : nullptr;
    out[0] = 0;
    if (out_square) out_square[0] = 0;
    uint32_t row_sum = 0;
    uint64_t row_square = 0;
    for (int32_t x = 0; x < width; ++x) {
      // Halving drops the low bit, so 255 becomes 127 and 1 becomes 0; the squares are then taken
      // of the halved value.
      const uint32_t pixel = static_cast<uint32_t>(row[x] >> kShift);
      row_sum += pixel;
      // Adding the row's prefix to the column gives the integral. For rows {1, 2} and {3, 4} the
      // columns hold 1, 3 after the first row and 1 + 3 = 4, 3 + 7 = 10 after the second.
      column[x + 1] += row_sum;
      out[x + 1] = static_cast<uint16_t>(column[x + 1]);
      if (out_square) {
        row_square += pixel * pixel;
        // Both branches store the same value: the low 32 bits of a sum depend only on the low 32
        // bits of its terms.
        if (kCarry == SquareCarry::kWide) {
          column_squares[x + 1] += row_square;
          out_square[x + 1] = static_cast<uint32_t>(column_squares[x + 1]);
        } else {
          out_square[x + 1] = above_square[x + 1] + static_cast<uint32_t>(row_square);
        }
      }
    }
  }
}

}  // namespace

extern "C" {

void iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(const uint8_t* source, int32_t source_pitch,
                                                   uint16_t* sum, int32_t sum_step,
                                                   uint32_t* square, int32_t square_step,
                                                   int32_t width, int32_t height) {
  compact_integral<0, SquareCarry::kWide>(source, source_pitch, sum, sum_step, square, square_step,
                                          width, height);
}

void iqfIntegralImage_8u16u_32s_C1R_SPARSE_FT(const uint8_t* source, int32_t source_pitch,
                                              uint16_t* sum, int32_t sum_step, uint32_t* square,
                                              int32_t square_step, int32_t width, int32_t height) {
  compact_integral<0, SquareCarry::kNarrow>(source, source_pitch, sum, sum_step, square,
                                            square_step, width, height);
}

// Halved pixels raise the largest box that 16 bits hold exactly from 257 to 516 pixels, as 516 *
// 127 = 65532.
void iqfIntegralImage_8u16u_32s_C1R_FT(const uint8_t* source, int32_t source_pitch, uint16_t* sum,
                                       int32_t sum_step, uint32_t* square, int32_t square_step,
                                       int32_t width, int32_t height) {
  compact_integral<1, SquareCarry::kNarrow>(source, source_pitch, sum, sum_step, square,
                                            square_step, width, height);
}

void iqfIntegralImage_8u16u_32s_C1R_FD(const uint8_t* source, int32_t source_pitch, uint16_t* sum,
                                       int32_t sum_step, uint32_t* square, int32_t square_step,
                                       int32_t width, int32_t height) {
  compact_integral<1, SquareCarry::kWide>(source, source_pitch, sum, sum_step, square, square_step,
                                          width, height);
}

void fpqf_ComputeimgpyramidbasedonIntegral(QfImage* output, const QfImage* sum, int32_t width,
                                           int32_t height, int32_t k, int32_t x0, int32_t y0) {
  // A k outside 0..31 would make the shift undefined, so it gives cell 0 and the function returns
  // without writing.
  const int32_t cell = k >= 32 || k < 0 ? 0 : int32_t{1} << k;
  if (height < cell || cell == 0) return;
  const int32_t pitch = sum->widthStep / 2;
  // The same (x0, y0) offsets both the integral and the output, so a cell's mean lands at the
  // cell's own corner.
  const auto* integral = reinterpret_cast<const uint16_t*>(sum->imageData) + y0 * pitch + x0;
  uint8_t* out = output->imageData + y0 * output->widthStep + x0;
  const int32_t shift = 2 * k;
  // The bound is inclusive because the integral has one more row than the image: at y = height -
  // cell the lower corners lie in row `height`.
  for (int32_t y = 0; y <= height - cell; ++y) {
    const uint16_t* top = integral + y * pitch;
    const uint16_t* bottom = top + cell * pitch;
    uint8_t* row = out + y * output->widthStep;
    int32_t x = 0;
    for (; x <= width - cell; ++x) {
      // Wrapped corners can leave the box off by a multiple of 65536, but the cast keeps bits 2k
      // to 2k + 7, which are unaffected up to k = 4. With k = 1 and a true sum of 400, a wrapped
      // -65136 >> 2 is -16284, whose low byte is 100, the mean.
      const int32_t box = top[x] + bottom[x + cell] - top[x + cell] - bottom[x];
      row[x] = static_cast<uint8_t>(box >> shift);
    }
    // If the width is less than one cell, the loop above never runs and this clears the whole row.
    for (; x < width; ++x) row[x] = 0;
  }
}

}  // extern "C"

namespace {

// The plain integral: 32-bit sums, square sums in 32 (wrapping) or 64 bits.
template <typename SquareSum>
void plain_integral(const QfMat& source, const QfMat& sum, const QfMat* square) {
  for (int32_t y = 0; y <= source.rows; ++y) {
    auto* out = reinterpret_cast<int32_t*>(sum.data + y * sum.step);
    auto* out_square =
        square ? reinterpret_cast<SquareSum*>(square->data + y * square->step) : nullptr;
    // Row 0 has no row above to read, so it is cleared and skipped; source row y - 1 feeds output
    // row y.
    if (y == 0) {
      std::memset(out, 0, (source.cols + 1) * sizeof(int32_t));
      if (out_square) std::memset(out_square, 0, (source.cols + 1) * sizeof(SquareSum));
      continue;
    }
    const uint8_t* row = source.data + (y - 1) * source.step;
    const auto* above = reinterpret_cast<const int32_t*>(sum.data + (y - 1) * sum.step);
    const auto* above_square =
        square ? reinterpret_cast<const SquareSum*>(square->data + (y - 1) * square->step)
               : nullptr;
    out[0] = 0;
    // Unsigned, so that a large sum wraps instead of overflowing a signed integer.
    uint32_t prefix = 0;
    SquareSum prefix_square = 0;
    if (out_square) out_square[0] = 0;
    for (int32_t x = 0; x < source.cols; ++x) {
      prefix += row[x];
      out[x + 1] = static_cast<int32_t>(prefix + static_cast<uint32_t>(above[x + 1]));
      if (out_square) {
        prefix_square += static_cast<SquareSum>(row[x] * row[x]);
        out_square[x + 1] = prefix_square + above_square[x + 1];
      }
    }
  }
}

// Makes matrix views of the headers and returns false unless the source is 8-bit and the sum
// 32-bit signed. The element type of the squares is left to the callers. `square_out` ends up null
// or pointing at the caller's `square_view`, which must outlive its use.
bool views(const QfImage* source, QfImage* sum, QfImage* square, QfMat& source_view,
           QfMat& sum_view, QfMat& square_view, QfMat*& square_out) {
  if (!source || !sum) return false;
  if (!qf_get_mat(source, &source_view, nullptr) || !qf_get_mat(sum, &sum_view, nullptr))
    return false;
  if (mat_element_type(source_view.type) != kElement8u ||
      mat_element_type(sum_view.type) != kElement32s)
    return false;
  square_out = nullptr;
  if (square) {
    if (!qf_get_mat(square, &square_view, nullptr)) return false;
    square_out = &square_view;
  }
  return true;
}

}  // namespace

extern "C" {

void fpqf_qfIntegral_smallrect(const QfImage* source, QfImage* sum, QfImage* square) {
  QfMat source_view{}, sum_view{}, square_view{};
  QfMat* square_out = nullptr;
  if (!views(source, sum, square, source_view, sum_view, square_view, square_out)) return;
  // plain_integral sizes its writes by the source alone, so a 24 x 24 source needs a 25 x 25 sum.
  if (sum_view.cols != source_view.cols + 1 || sum_view.rows != source_view.rows + 1) return;
  // The instance called below steps through the squares as 32-bit elements.
  if (square_out && mat_element_type(square_out->type) == kElement64s) return;
  plain_integral<uint32_t>(source_view, sum_view, square_out);
}

void fpqf_qfIntegral(const QfImage* source, QfImage* sum, QfImage* square) {
  QfMat source_view{}, sum_view{}, square_view{};
  QfMat* square_out = nullptr;
  if (!views(source, sum, square, source_view, sum_view, square_view, square_out)) return;
  // The element type picks the accumulator as well as the stored width, so 64-bit squares do not
  // wrap at 2^32.
  if (square_out && mat_element_type(square_out->type) == kElement64s) {
    plain_integral<uint64_t>(source_view, sum_view, square_out);
  } else {
    plain_integral<uint32_t>(source_view, sum_view, square_out);
  }
}

}  // extern "C"
}  // namespace quarnel
