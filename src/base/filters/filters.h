// Fast filters of 8-bit, 16-bit and single-precision planes and of packed Y0 U Y1 V images: box
// means, small Gaussians, a pyramid step, Sobel, median, erosion and dilation, a threshold and two
// fixed 5 x 5 integer convolutions.
//
// Work memory comes from the caller; nothing allocates. Arguments are checked before anything is
// written: kFilterNull for a missing pointer, kFilterBadSize for a size or parameter out of range.
// Planes without a stride argument have rows of exactly `width` samples. Only the box means may
// work in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel {

inline constexpr int32_t kFilterNull = -1;
inline constexpr int32_t kFilterBadSize = -2;

// The sum over [left, right) x [top, bottom) of an integral image, `stride` entries a row, whose
// entry [y][x] sums the samples above and left of (x, y); wrapping keeps any box below 2^32 exact.
inline uint32_t box_sum(const uint32_t* integral, int32_t stride, int32_t left, int32_t top,
                        int32_t right, int32_t bottom) {
  const uint32_t* upper = integral + ptrdiff_t{top} * stride;
  const uint32_t* lower = integral + ptrdiff_t{bottom} * stride;
  return lower[right] - upper[right] - lower[left] + upper[left];
}

extern "C" {

// k x k means, k odd and at least 3, with the border replicated: (sum * floor(2^23 / k^2)) >> 23,
// so a uniform v gives max(v - 1, 0). A k beyond the width or height shrinks to fit. The work
// buffer holds width x (2k + 4) bytes.
int32_t mcvFilterBoxu8(const uint8_t* source, uint8_t* destination, uint8_t* work, int32_t k,
                       int32_t width, int32_t height, int32_t stride);
// The same on the luma bytes of a YUYV image, in place; the width must be even.
int32_t mcvFilterBoxYUYVInplaceLuma(uint8_t* image, uint8_t* work, int32_t k, int32_t width,
                                    int32_t height, int32_t stride);
// Rounded 2^b x 2^b means of all three channels through integral images (32-bit, one leading zero
// row and column; luma (height + 1) x ((width + 4) & ~3) entries, each chroma (height + 1) x
// ((width / 2 + 4) & ~3)), written in place where the whole box lies inside.
int32_t mcvFilterBoxYUYV(uint8_t* image, uint32_t* luma_integral, uint32_t* u_integral,
                         uint32_t* v_integral, int32_t stride, int32_t width, int32_t height,
                         int32_t b);
// Separable 3-tap box, each pass (sum * 85) >> 8, the first and last row and column copied.
int32_t mcvFilterBox3x3u8(const uint8_t* source, uint8_t* destination, uint8_t* work, int32_t width,
                          int32_t height);
// (sum of 9 * 28) >> 8, the frame copied.
int32_t mcvFilterBox3x3u8_2D(const uint8_t* source, uint8_t* destination, int32_t width,
                             int32_t height, int32_t source_stride, int32_t destination_stride);
// Separable [1 4 6 4 1] / 16, truncated each pass, two rows and columns of border copied.
int32_t mcvFilterGaussian5x5u8(const uint8_t* source, uint8_t* destination, uint8_t* work,
                               int32_t width, int32_t height);
// A 5 x 5 Gaussian halving to (width + 1) / 2 x (height + 1) / 2, rounded; the work buffer holds
// five rows of the source stride.
int32_t mcvPyrDownGauss5x5u8c1(uint8_t* work, const uint8_t* source, int32_t width, int32_t height,
                               int32_t stride, uint8_t* destination, int32_t destination_stride);
// 7-tap Gaussians whose single-precision weights sum to 65536; three rows and columns of border
// copied. 16-bit results round and saturate.
int32_t mcvFilterGaussian7x7u16(const uint16_t* source, uint16_t* destination, uint16_t* work,
                                int32_t width, int32_t height);
int32_t mcvFilterGaussian7x7f32(const float* source, float* destination, float* work, int32_t width,
                                int32_t height);
int32_t mcvFilterGaussian7x7u16_2D(const uint16_t* source, uint16_t* destination, int32_t width,
                                   int32_t height);
int32_t mcvFilterGaussian7x7f32_2D(const float* source, float* destination, int32_t width,
                                   int32_t height);
// min(255, (|Gx| + |Gy|) >> 1), the frame copied.
int32_t mcvFilterSobel3x3u8(const uint8_t* source, uint8_t* destination, int32_t width,
                            int32_t height);
int32_t mcvFilterMedian3x3u8(const uint8_t* source, uint8_t* destination, int32_t width,
                             int32_t height);
// The least and the greatest of the 3 x 3 window clipped to the image.
int32_t mcvFilterErode3x3u8(const uint8_t* source, uint8_t* destination, uint8_t* work,
                            int32_t width, int32_t height);
int32_t mcvFilterDilate3x3u8(const uint8_t* source, uint8_t* destination, uint8_t* work,
                             int32_t width, int32_t height);
// 255 above the threshold, else 0. `extra` is only checked.
int32_t mcvFilterThresholdu8(const uint8_t* source, uint8_t* destination, uint32_t threshold,
                             int32_t extra, int32_t height, int32_t width);
// Adds (sum of the 5 x 5 products) >> 10 to each entry of a 10 x 10 (28 x 28) map, from a
// 14 x 14 (32 x 32) one.
int32_t mcvConv_14_5_i32(const int32_t* input, int32_t* output, const int32_t* kernel);
int32_t mcvConv_32_5_i32(const int32_t* input, int32_t* output, const int32_t* kernel);

// Sliding sums of the 2r + 1 samples around each column, the edges repeated: of a row of bytes,
// and of the luma bytes of a YUYV row.
void mcvBoxRowSumu8(const uint8_t* row, uint16_t* sums, int32_t radius, int32_t width);
void mcvBoxRowSumYUYV(const uint8_t* row, uint16_t* sums, int32_t radius, int32_t width);

}  // extern "C"
}  // namespace quarnel
