// Integral images. For a w x h source the integral has h + 1 rows of w + 1 elements; element
// (x, y) is the sum over columns 0..x-1 of rows 0..y-1, so row 0 and column 0 are zero.
//
// The scan's compact form keeps sums in 16 bits (true sum modulo 65536, exact for any box of up to
// 257 pixels of 255) and square sums in 32 bits. The builders keep full-precision running column
// sums right behind the h + 1 rows, so whoever allocates them gives each buffer h + 3 rows.
#pragma once

#include <cstdint>

#include "base/containers/qf_memory.h"

namespace quarnel {
extern "C" {

// The detector's builder: 64-bit running square sums. `square` may be null.
void iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(const uint8_t* source, int32_t source_pitch,
                                                   uint16_t* sum, int32_t sum_step,
                                                   uint32_t* square, int32_t square_step,
                                                   int32_t width, int32_t height);
// The tracker's builder: square sums carried in 32 bits; the same output.
void iqfIntegralImage_8u16u_32s_C1R_SPARSE_FT(const uint8_t* source, int32_t source_pitch,
                                              uint16_t* sum, int32_t sum_step, uint32_t* square,
                                              int32_t square_step, int32_t width, int32_t height);
// Variants that halve every pixel first.
void iqfIntegralImage_8u16u_32s_C1R_FT(const uint8_t* source, int32_t source_pitch, uint16_t* sum,
                                       int32_t sum_step, uint32_t* square, int32_t square_step,
                                       int32_t width, int32_t height);
void iqfIntegralImage_8u16u_32s_C1R_FD(const uint8_t* source, int32_t source_pitch, uint16_t* sum,
                                       int32_t sum_step, uint32_t* square, int32_t square_step,
                                       int32_t width, int32_t height);

// Writes the means of the 2^k x 2^k cells whose top-left corners are the output's pixels, read
// from a compact sum integral. The last 2^k - 1 pixels of a row are 0; the last 2^k - 1 rows are
// not written.
void fpqf_ComputeimgpyramidbasedonIntegral(QfImage* output, const QfImage* sum, int32_t width,
                                           int32_t height, int32_t k, int32_t x0, int32_t y0);

// Plain 32-bit integrals of 8-bit image headers. The small-rectangle form checks the sizes and
// refuses 64-bit square sums; the whole-image form trusts its caller and accepts them.
void fpqf_qfIntegral_smallrect(const QfImage* source, QfImage* sum, QfImage* square);
void fpqf_qfIntegral(const QfImage* source, QfImage* sum, QfImage* square);

}  // extern "C"
}  // namespace quarnel
