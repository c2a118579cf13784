// Box and Gaussian smoothing, the integer derivative filter and the minimum-eigenvalue corner
// measure, all as strip kernels over filter states.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "features/base/stolvo.h"
#include "features/base/strips.h"

namespace quarnel {
namespace {

// This bit lies above the two kernel kinds, which take bits 0 to 7 (horizontal) and 8 to 15
// (vertical) of the same flags word.
constexpr int32_t kSeparable = 0x10000;

// Gaussian kernels of sizes 1, 3, 5 and 7, by size / 2.
constexpr float kSmallGaussians[4][7] = {
    {1},
    {0.25f, 0.5f, 0.25f},
    {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f},
    {0.03125f, 0.109375f, 0.21875f, 0.28125f, 0.21875f, 0.109375f, 0.03125f}};

// Sizes below 8 from the table; larger ones sampled with sigma = (n / 2 - 1) 0.3 + 0.8 and
// their ends corrected so that the taps sum to 1.
void gaussian_kernel(int32_t size, float* kernel) {
  // For odd sizes, size / 2 picks the row: 5 / 2 = 2 gives the five taps that start with 0.0625.
  if (size < 8) {
    std::copy(kSmallGaussians[size / 2], kSmallGaussians[size / 2] + size, kernel);
    return;
  }
  const int32_t centre = size / 2;
  // For size 9 the centre is 4 and sigma is 3 x 0.3 + 0.8 = 1.7.
  const double sigma = (centre - 1) * 0.3 + 0.8;
  const double peak = 0.3989422804014327 / sigma;
  kernel[centre] = static_cast<float>(peak);
  double sum = kernel[centre];
  for (int32_t i = 1; i <= (size + 1) / 2 - 1; ++i) {
    const auto tap = static_cast<float>(peak * std::exp(-0.5 * i * i / (sigma * sigma)));
    // Both sides get the same value, which symmetric_tap relies on: it reads only the centre and
    // the taps to its right.
    kernel[centre - i] = kernel[centre + i] = tap;
    sum += 2.0 * tap;
  }
  // The sum was built from the taps after rounding to float, so this covers both the cut-off tails
  // and the rounding. Half goes to each end to keep the kernel symmetric.
  const auto correction = static_cast<float>((1 - sum) / 2);
  kernel[0] += correction;
  kernel[size - 1] += correction;
}

// A derivative kernel of size s and order d: Scharr (s = -1) and size 3 by table, others by
// smoothing and difference passes over {1, 0, ..., 0}. Returns the kind, 0 when invalid.
int32_t derivative_kernel(int32_t size, int32_t order, int32_t* kernel) {
  // Any order other than 1 yields the smoothing taps here; iqfSobelInitAlloc lets through only one
  // order of 1 and one of 0.
  if (size == -1) {
    const int32_t difference[3] = {-1, 0, 1}, smooth[3] = {3, 10, 3};
    std::copy_n(order == 1 ? difference : smooth, 3, kernel);
    return order == 1 ? 10 : 17;
  }
  if (size == 3) {
    const int32_t kernels[3][3] = {{1, 2, 1}, {-1, 0, 1}, {1, -2, 1}};
    if (order < 0 || order > 2) return 0;
    std::copy_n(kernels[order], 3, kernel);
    return order == 0 ? 5 : order == 1 ? 10 : 13;
  }
  // For size 5 and order 1, three smoothing passes give {1, 3, 3, 1, 0} and one difference pass
  // turns that into {-1, -2, 0, 2, 1}.
  std::fill(kernel, kernel + size, 0);
  kernel[0] = 1;
  // Each pass works in place and must run from right to left, so that kernel[k - 1] still holds
  // the value of the previous pass.
  for (int32_t pass = 0; pass < size - order - 1; ++pass)
    for (int32_t k = size - 1; k >= 1; --k) kernel[k] += kernel[k - 1];
  for (int32_t pass = 0; pass < order; ++pass) {
    for (int32_t k = size - 1; k >= 1; --k) kernel[k] = kernel[k - 1] - kernel[k];
    kernel[0] = -kernel[0];
  }
  // The parity shows in the table kinds too: bit 1 is set for order 1 (10), bit 0 for even orders
  // (5, 13, 17).
  return order % 2 ? 2 : 1;
}

template <class T>
const T* row_of(const uint8_t* rows) {
  return reinterpret_cast<const T*>(rows);
}

// Box sums over width x height, channel by channel, with replicated borders.
template <class In, class Sum, class Store>
void box_strip(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step, QfSize* size,
               QfFilterState* state, int32_t stage, Store store) {
  // A width above maxWidth is refused because the state was set up for rows of at most that many
  // pixels. The destination is then left as it was.
  if (!size || !state || size->width < 1 || size->width > state->maxWidth) return;
  const int32_t width = size->width, channels = state->nChannels;
  const int32_t ker_width = state->kerWidth, anchor = state->anchorX;
  // The work is split in two: the first callback turns an input row into horizontal sums, the
  // second adds kerHeight such rows and passes each total to store. Sum must therefore be the same
  // type in both.
  run_strip(
      src, src_step, dst, dst_step, size, state, stage,
      [&](const uint8_t* in_bytes, uint8_t* row_bytes) {
        const auto* in = reinterpret_cast<const In*>(in_bytes);
        auto* row = reinterpret_cast<Sum*>(row_bytes);
        for (int32_t x = 0; x < width; ++x) {
          for (int32_t c = 0; c < channels; ++c) {
            Sum sum = 0;
            // The pixel index is clamped before it is multiplied by channels, so a border copy
            // stays in its own channel. With width 4, a 3-wide box and anchor 1, x = 0 reads
            // columns 0, 0 and 1.
            for (int32_t i = 0; i < ker_width; ++i)
              sum += static_cast<Sum>(in[std::clamp(x - anchor + i, 0, width - 1) * channels + c]);
            row[x * channels + c] = sum;
          }
        }
      },
      [&](const uint8_t* const* rows, uint8_t* out) {
        // The channels need no care here: each sum already belongs to one channel, so the row is
        // handled as a flat run of width x channels values.
        for (int32_t x = 0; x < width * channels; ++x) {
          Sum sum = 0;
          for (int32_t k = 0; k < state->kerHeight; ++k) sum += row_of<Sum>(rows[k])[x];
          store(out, x, sum);
        }
      });
}

void box_average_8u(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                    QfSize* size, QfFilterState* state, int32_t stage) {
  const int32_t divisor = to_int(state->divisor + 0.5);
  // This also keeps the division in the store callback from dividing by zero.
  if (divisor < 1) return;
  box_strip<uint8_t, int32_t>(src, src_step, dst, dst_step, size, state, stage,
                              [&](uint8_t* out, int32_t x, int32_t sum) {
                                // Adding half the divisor first does the rounding: a sum of 10
                                // over 4 pixels gives (10 + 2) / 4 = 3, where plain division would
                                // give 2.
                                out[x] = static_cast<uint8_t>((sum + (divisor >> 1)) / divisor);
                              });
}

void box_32f(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step, QfSize* size,
             QfFilterState* state, int32_t stage) {
  // The sum and the average share this kernel and differ only in the divisor, which
  // iqfSmoothInitAlloc sets to width x height for averages. The tolerance avoids an exact
  // comparison of doubles.
  const bool plain = std::fabs(state->divisor - 1.0) < 1e-5;
  const auto factor = static_cast<float>(1.0 / state->divisor);
  box_strip<float, float>(src, src_step, dst, dst_step, size, state, stage,
                          [&](uint8_t* out, int32_t x, float sum) {
                            reinterpret_cast<float*>(out)[x] = plain ? sum : sum * factor;
                          });
}

// Symmetric correlation: centre x centre pixel plus, for each distance, weight x the pair's sum
// (formed in single precision, weighted and accumulated in double).
double symmetric_tap(const float* kernel, int32_t centre, int32_t reach, float middle,
                     const auto& pixel_at) {
  // With taps {0.25, 0.5, 0.25} and pixels 10, 20, 40 this gives 0.5 x 20 + 0.25 x (10 + 40) =
  // 22.5. The left half of the kernel is never read, so an asymmetric kernel would give wrong
  // results.
  double sum = static_cast<double>(kernel[centre]) * middle;
  for (int32_t k = 1; k <= reach; ++k)
    sum +=
        static_cast<double>(kernel[centre + k]) * static_cast<double>(pixel_at(-k) + pixel_at(k));
  return sum;
}

void separable_gaussian_32f(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                            QfSize* size, QfFilterState* state, int32_t stage) {
  // The state's divisor is not used in this kernel, since the Gaussian taps already sum to 1.
  if (!size || !state || size->width < 1 || size->width > state->maxWidth) return;
  const int32_t width = size->width, channels = state->nChannels;
  const auto* horizontal = static_cast<const float*>(state->ker0);
  const auto* vertical = static_cast<const float*>(state->ker1);
  // For an odd size the anchor size / 2 equals the reach (size - 1) / 2: for 5 both are 2, so the
  // taps run over indices 0 to 4. An even size has no centre tap, and STOLVO_qfSmooth turns it
  // away.
  const int32_t anchor_x = state->anchorX, reach_x = (state->kerWidth - 1) / 2;
  const int32_t reach_y = (state->kerHeight - 1) / 2;
  run_strip(
      src, src_step, dst, dst_step, size, state, stage,
      [&](const uint8_t* in_bytes, uint8_t* row_bytes) {
        const auto* in = reinterpret_cast<const float*>(in_bytes);
        auto* row = reinterpret_cast<float*>(row_bytes);
        for (int32_t x = 0; x < width; ++x) {
          for (int32_t c = 0; c < channels; ++c) {
            // The offset k is relative to x, and clamping repeats the first or last pixel beyond
            // the row's ends.
            const auto at = [&](int32_t k) {
              return in[std::clamp(x + k, 0, width - 1) * channels + c];
            };
            row[x * channels + c] =
                static_cast<float>(symmetric_tap(horizontal, anchor_x, reach_x, at(0), at));
          }
        }
      },
      [&](const uint8_t* const* rows, uint8_t* out) {
        auto* result = reinterpret_cast<float*>(out);
        for (int32_t x = 0; x < width * channels; ++x) {
          // The rows are indexed from the top of the window, so the centre row is anchorY and k
          // runs from -reach_y to reach_y around it.
          const auto at = [&](int32_t k) { return row_of<float>(rows[state->anchorY + k])[x]; };
          result[x] =
              static_cast<float>(symmetric_tap(vertical, state->anchorY, reach_y, at(0), at));
        }
      });
}

// The value comes in as 64 bits so that clamping happens before narrowing: 40000 becomes 32767
// instead of wrapping to a negative number.
int32_t saturate_16(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, -32768, 32767));
}

// Corner measure planes: derivatives of the whole crop, their products and the box sums.
struct EigenPlanes {
  // The pointers own nothing; in iqfMinEigenVal_8u32f_C1R they point into one shared block that is
  // freed as a whole.
  float* xx;
  float* xy;
  float* yy;
};

}  // namespace

extern "C" {

// The smoothing kernels of the dispatch table. The 8-bit sums, the 8-bit Gaussian, the median and
// the bilateral filter are empty: they write nothing.
void iqfBlur_8u16s_C1R(const uint8_t*, int32_t, uint8_t*, int32_t, QfSize*, QfFilterState*,
                       int32_t) {}
void iqfBlur_8s16s_C1R(const uint8_t*, int32_t, uint8_t*, int32_t, QfSize*, QfFilterState*,
                       int32_t) {}
void iqfGaussianBlur_8u_CnR(const uint8_t*, int32_t, uint8_t*, int32_t, QfSize*, QfFilterState*,
                            int32_t) {}
void iqfMedianBlur_8u_CnR(const uint8_t*, int32_t, uint8_t*, int32_t, QfSize*, QfFilterState*,
                          int32_t) {}
void iqfBilateralFiltering_8u_CnR(const uint8_t*, int32_t, uint8_t*, int32_t, QfSize*,
                                  QfFilterState*, int32_t) {}
// Box average of 8-bit pixels, rounded half up.
void iqfBlur_8u_CnR(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                    QfSize* size, QfFilterState* state, int32_t stage) {
  box_average_8u(src, src_step, dst, dst_step, size, state, stage);
}
// Box sum of floats, scaled by 1 / divisor unless that is 1.
void iqfBlur_32f_CnR(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                     QfSize* size, QfFilterState* state, int32_t stage) {
  box_32f(src, src_step, dst, dst_step, size, state, stage);
}
void iqfGaussianBlur_32f_CnR(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                             QfSize* size, QfFilterState* state, int32_t stage) {
  separable_gaussian_32f(src, src_step, dst, dst_step, size, state, stage);
}

// The state is null after any refusal, and callers must test it. The unnamed argument is ignored:
// the state is made as kFilterData32f even for 8-bit images, whose int32_t sums are as wide as a
// float.
void iqfSmoothInitAlloc(MemHandle memory, int32_t max_width, int32_t, int32_t channels,
                        int32_t width, int32_t height, int32_t type, QfFilterState** state) {
  if (!state) return;
  *state = nullptr;
  // The upper limit matches the stack array below, which has 4096 floats for each of the two
  // kernels; a larger size would write past its end.
  if (width < 1 || height < 1 || width > 4096 || height > 4096) return;
  float kernels[2 * 4096];
  const bool gaussian = type == kSmoothGaussian;
  if (gaussian) {
    gaussian_kernel(width, kernels);
    // The vertical taps follow directly after the horizontal ones, at offset width and not at a
    // fixed 4096.
    if (height == width) {
      std::copy_n(kernels, width, kernels + width);
    } else {
      gaussian_kernel(height, kernels + width);
    }
  }
  STOLVO_iqfFilterInitAlloc(memory, max_width, kFilterData32f, channels, width, height, width / 2,
                            height / 2, gaussian ? kernels : nullptr, kSeparable, state);
  if (!*state) return;
  // The product is formed in double; a 5 x 3 box gets 15.
  if (type == kSmoothBox) (*state)->divisor = double{1} * width * height;
  // For 5 x 5 this is 2 to the power 10 = 1024. The float Gaussian never reads it.
  if (gaussian)
    (*state)->divisor = (width >= 32 || height >= 32) ? 0 : std::ldexp(1.0, width + height);
}

void iqfBlurInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type, int32_t size,
                      QfFilterState** state) {
  // The window is square and has one channel. With the sum type, the divisor stays as the filter
  // allocation left it.
  iqfSmoothInitAlloc(memory, max_width, data_type, 1, size, size, kSmoothSum, state);
}

void iqfSmoothFree(QfFilterState** state, MemHandle memory) { STOLVO_iqfFilterFree(state, memory); }

// Types 0 (sum), 1 (average) and 2 (Gaussian) over the kernels of the dispatch table; Gaussian,
// median and bilateral filters of 8-bit images and unscaled 8-bit sums have empty kernels.
void STOLVO_qfSmooth(MemHandle memory, const void* src, void* dst, int32_t type, int32_t size1,
                     int32_t size2) {
  QfMat src_view, dst_view;
  const QfMat* source = qfGetMat(src, &src_view, nullptr);
  QfMat* target = src == dst ? &src_view : qfGetMat(dst, &dst_view, nullptr);
  if (!source || !target || source->type != target->type || source->rows != target->rows ||
      source->cols != target->cols || type < 0 || type > kSmoothBilateral)
    return;
  // The low three bits hold the depth and the next two the channel count less one: type 20 gives
  // depth 4 and 20 >> 3 = 2, so 3 channels. Two-channel images are refused below.
  const int32_t depth = source->type & 7;
  const int32_t channels = static_cast<int32_t>((source->type & 31) >> 3) + 1;
  if (channels == 2) return;
  // Indexed by type x 7 + depth code.
  static constexpr QfStripKernel kKernels[35] = {iqfBlur_8u16s_C1R,
                                                 iqfBlur_8s16s_C1R,
                                                 nullptr,
                                                 nullptr,
                                                 iqfBlur_32f_CnR,
                                                 nullptr,
                                                 nullptr,
                                                 iqfBlur_8u_CnR,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 iqfBlur_32f_CnR,
                                                 nullptr,
                                                 nullptr,
                                                 iqfGaussianBlur_8u_CnR,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 iqfGaussianBlur_32f_CnR,
                                                 nullptr,
                                                 nullptr,
                                                 iqfMedianBlur_8u_CnR,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 iqfBilateralFiltering_8u_CnR,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr};
  // An average (1) of floats (depth 4) gives entry 11, iqfBlur_32f_CnR. A null entry marks a pair
  // that is not supported, and the target is left untouched.
  const QfStripKernel kernel = kKernels[type * 7 + depth];
  if (!kernel) return;
  // The empty kernels get no state.
  if (kernel == iqfBlur_8u16s_C1R || kernel == iqfBlur_8s16s_C1R ||
      kernel == iqfGaussianBlur_8u_CnR || kernel == iqfMedianBlur_8u_CnR ||
      kernel == iqfBilateralFiltering_8u_CnR)
    return;
  // A single row is filtered along x only, so a box average divides by size1 alone. This must come
  // before the parity test, so that an even size2 does not reject a one-row Gaussian.
  if (source->rows == 1) size2 = 1;
  if (type == kSmoothGaussian && (size1 % 2 == 0 || size2 % 2 == 0)) return;
  QfFilterState* state = nullptr;
  iqfSmoothInitAlloc(memory, source->cols, kFilterData32f, channels, size1, size2, type, &state);
  // This is where sizes below 1 or above 4096 end up, as well as a failed allocation.
  if (!state) return;
  const bool one_row = source->rows == 1;
  QfSize size = {source->cols, source->rows};
  kernel(source->data, one_row ? 0x7FFFFFFF : source->step, target->data,
         one_row ? 0x7FFFFFFF : target->step, &size, state, kStripWhole);
  iqfSmoothFree(&state, memory);
}

void iqfSobelInitAlloc(MemHandle memory, int32_t max_width, int32_t data_type,
                       int32_t aperture_size, int32_t origin, int32_t dx, int32_t dy,
                       QfFilterState** state) {
  if (!state) return;
  *state = nullptr;
  // Only orders 0 to 2 are taken, separately for x and y.
  if (dx < 0 || dy < 0 || dx > 2 || dy > 2) return;
  // Seven is the largest aperture accepted below, so no kernel can outgrow these arrays.
  int32_t horizontal[7], vertical[7];
  int32_t width = aperture_size, height = aperture_size, horizontal_kind = 0, vertical_kind = 0;
  // The Scharr pair exists only as a first derivative in one direction, smoothed across the other,
  // hence exactly one of dx and dy must be 1.
  if (aperture_size == -1) {
    if (dx + dy != 1) return;
    width = height = 3;
    horizontal_kind = derivative_kernel(-1, dx, horizontal);
    vertical_kind = derivative_kernel(-1, dy, vertical);
  } else if (aperture_size == 3 || aperture_size == 5 || aperture_size == 7) {
    horizontal_kind = derivative_kernel(aperture_size, dx, horizontal);
    vertical_kind = derivative_kernel(aperture_size, dy, vertical);
  } else if (aperture_size == 1) {
    // Aperture 1 means no smoothing across the derivative, so the filter is 3 x 1 or 1 x 3 and a
    // mixed derivative is impossible. With both orders 0 the first branch applies and smooths
    // along x with {1, 2, 1}.
    if (dx && dy) return;
    if (dy == 0) {
      width = 3;
      height = 1;
      horizontal_kind = derivative_kernel(3, dx, horizontal);
      vertical_kind = derivative_kernel(1, 0, vertical);
    } else {
      width = 1;
      height = 3;
      horizontal_kind = derivative_kernel(1, 0, horizontal);
      vertical_kind = derivative_kernel(3, dy, vertical);
    }
  } else {
    return;
  }
  // Kind 0 means the kernel was not filled in. The tests on orders and apertures above already
  // keep it from occurring here.
  if (!horizontal_kind || !vertical_kind) return;
  // Turning the y axis round changes the sign of odd derivatives only: {-1, 0, 1} becomes {1, 0,
  // -1}. Even orders are symmetric and stay as they are.
  if (origin && (dy % 2)) {
    for (int32_t k = 0; k < height; ++k) vertical[k] = -vertical[k];
  }
  const bool floats = data_type == kFilterData32f;
  // The filter allocation takes one untyped pointer for both kernels, so the taps must be stored
  // in the type that the data type passed with them names. Fourteen is room for two kernels of
  // seven.
  union {
    int32_t integers[14];
    float reals[14];
  } kernels;
  for (int32_t k = 0; k < width; ++k) {
    if (floats)
      kernels.reals[k] = static_cast<float>(horizontal[k]);
    else
      kernels.integers[k] = horizontal[k];
  }
  // The vertical taps start right after the horizontal ones, at index width: for a 3 x 1 filter
  // the single vertical tap is entry 3.
  for (int32_t k = 0; k < height; ++k) {
    if (floats)
      kernels.reals[width + k] = static_cast<float>(vertical[k]);
    else
      kernels.integers[width + k] = vertical[k];
  }
  // A 3 x 3 filter with dx = 1 has kinds 10 and 5, so the flags are 0x10000 | 0x500 | 0xA =
  // 0x1050A.
  STOLVO_iqfFilterInitAlloc(memory, max_width, floats ? kFilterData32f : kFilterData32s, 1, width,
                            height, width / 2, height / 2, &kernels,
                            kSeparable | (vertical_kind << 8) | horizontal_kind, state);
  if (*state && origin) (*state)->origin = 1;
}

// Separable integer correlation of 8-bit rows, saturated to signed 16 bits.
void iqfSobel_8u16s_C1R(const uint8_t* src, int32_t src_step, uint8_t* dst, int32_t dst_step,
                        QfSize* size, QfFilterState* state, int32_t stage) {
  // The taps are read as int32_t below, so a state made with float kernels must be refused. There
  // is no channel loop either: rows hold one byte per pixel.
  if (!size || !state || state->dataType != kFilterData32s || size->width < 1 ||
      size->width > state->maxWidth)
    return;
  const int32_t width = size->width;
  const auto* horizontal = static_cast<const int32_t*>(state->ker0);
  const auto* vertical = static_cast<const int32_t*>(state->ker1);
  run_strip(
      src, src_step, dst, dst_step, size, state, stage,
      [&](const uint8_t* in, uint8_t* row_bytes) {
        auto* row = reinterpret_cast<int32_t*>(row_bytes);
        for (int32_t x = 0; x < width; ++x) {
          // 32 bits are ample for the kernels of iqfSobelInitAlloc: the taps add up to at most 64
          // in magnitude, at size 7, so a row sum stays within 64 x 255 = 16320.
          int32_t sum = 0;
          for (int32_t i = 0; i < state->kerWidth; ++i)
            sum += horizontal[i] * in[std::clamp(x - state->anchorX + i, 0, width - 1)];
          row[x] = sum;
        }
      },
      [&](const uint8_t* const* rows, uint8_t* out) {
        auto* result = reinterpret_cast<int16_t*>(out);
        for (int32_t x = 0; x < width; ++x) {
          int64_t sum = 0;
          for (int32_t k = 0; k < state->kerHeight; ++k)
            sum += int64_t{vertical[k]} * row_of<int32_t>(rows[k])[x];
          // Clipping does happen: with aperture 7, a vertical edge from 0 to 255 gives (5 + 4 + 1)
          // x 255 x 64 = 163200, which is stored as 32767.
          result[x] = static_cast<int16_t>(saturate_16(sum));
        }
      });
}

// scale x the smaller eigenvalue of [Sxx Sxy; Sxy Syy].
void iqfCalcMinValues(const float* sxx, const float* syy, const float* sxy, int32_t width,
                      int32_t row_stride, float* eig, int32_t eig_step, int32_t rows, float scale) {
  // The strides come in bytes and are converted to floats, so each must be a multiple of 4 to land
  // on the right row.
  const ptrdiff_t stride = (row_stride & ~3) / 4, eig_stride = (eig_step & ~3) / 4;
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Halving both diagonal terms first gives the closed form (p + q) - sqrt((p - q)^2 + Sxy^2).
      // For Sxx = 6, Syy = 2 and Sxy = 1.5 that is 4 - sqrt(4 + 2.25) = 1.5; the other eigenvalue
      // is 6.5.
      const float p = sxx[y * stride + x] * 0.5f, q = syy[y * stride + x] * 0.5f;
      const double difference = static_cast<double>(p - q);
      const float cross = sxy[y * stride + x] * sxy[y * stride + x];
      const double root = std::sqrt(difference * difference + static_cast<double>(cross));
      // The result is large only where the gradient varies in two directions. On a flat area or a
      // straight edge the two parts nearly cancel, and rounding can leave a small value of either
      // sign.
      eig[y * eig_stride + x] = static_cast<float>(static_cast<double>(p + q) - root) * scale;
    }
  }
}

// The buffer is not needed: the derivative and product planes of a face crop are held whole.
void iqfMinEigenVal_8u32f_C1R(MemHandle memory, const uint8_t* src, int32_t src_step, float* eig,
                              int32_t eig_step, int32_t width, int32_t height,
                              int32_t aperture_size, int32_t norm_size, uint8_t*) {
  if (!src || !eig || width < 1 || height < 1 || norm_size < 1) return;
  const int32_t aperture = aperture_size;
  // This equals the sum of the smoothing taps for apertures 3, 5 and 7: 4, 16 and 64.
  const int32_t gain = aperture > 1 ? 1 << (aperture - 1) : 1;
  // The gain is squared because the sums hold products of two derivatives. For aperture 3 and
  // norm_size 3 the scale is 1 / (3 x 16 x 255 x 3) = 1 / 36720.
  const float scale = aperture <= 1
                          ? 1.0f
                          : 1.0f / (static_cast<float>(norm_size) *
                                    (static_cast<float>(gain * gain) * 255.0f * norm_size));
  // From here on there is no early return: every failure skips the work and reaches the frees at
  // the end, with null for whatever was not created.
  QfFilterState *along_x = nullptr, *along_y = nullptr, *box = nullptr;
  iqfSobelInitAlloc(memory, width, kFilterData32s, aperture, 0, 1, 0, &along_x);
  iqfSobelInitAlloc(memory, width, kFilterData32s, aperture, 0, 0, 1, &along_y);
  const int32_t window = std::max(aperture, 1);
  STOLVO_iqfFilterInitAlloc(memory, width, kFilterData32f, 1, window, window, window / 2,
                            window / 2, nullptr, kSeparable, &box);
  const int64_t pixels = int64_t{width} * height;
  // Each pixel needs two int16_t derivatives and six floats, 28 bytes, so 640 x 480 takes 8601600
  // bytes. Keeping the pixel count below 2^24 keeps the total below 2^29, well within the uint32_t
  // cast.
  auto* planes =
      static_cast<uint8_t*>(along_x && along_y && box && pixels < (1 << 24)
                                ? qfAlloc(static_cast<uint32_t>(pixels * (2 * 2 + 6 * 4)), memory)
                                : nullptr);
  if (planes) {
    auto* dx = reinterpret_cast<int16_t*>(planes);
    int16_t* dy = dx + pixels;
    // The two derivative planes fill 4 bytes per pixel together, so the float planes after them
    // start at a multiple of 4 whatever the pixel count.
    auto* products = reinterpret_cast<float*>(dy + pixels);
    QfSize size = {width, height};
    iqfSobel_8u16s_C1R(src, src_step, reinterpret_cast<uint8_t*>(dx), width * 2, &size, along_x,
                       kStripWhole);
    // The kernels take the size by pointer and could change it, so it is set again before each
    // call.
    size = {width, height};
    iqfSobel_8u16s_C1R(src, src_step, reinterpret_cast<uint8_t*>(dy), width * 2, &size, along_y,
                       kStripWhole);
    const EigenPlanes raw = {products, products + pixels, products + 2 * pixels};
    const EigenPlanes sums = {products + 3 * pixels, products + 4 * pixels, products + 5 * pixels};
    for (int64_t i = 0; i < pixels; ++i) {
      const auto gx = static_cast<float>(dx[i]), gy = static_cast<float>(dy[i]);
      raw.xx[i] = gx * gx;
      raw.xy[i] = gx * gy;
      raw.yy[i] = gy * gy;
    }
    // Both arrays must list the planes in the same order, or a sum would end up under the wrong
    // name.
    const float* from[3] = {raw.xx, raw.xy, raw.yy};
    float* to[3] = {sums.xx, sums.xy, sums.yy};
    for (int32_t plane = 0; plane < 3; ++plane) {
      size = {width, height};
      // The sums go to separate planes because each output pixel needs its neighbours' unsummed
      // products.
      iqfBlur_32f_CnR(reinterpret_cast<const uint8_t*>(from[plane]), width * 4,
                      reinterpret_cast<uint8_t*>(to[plane]), width * 4, &size, box, kStripWhole);
    }
    // The argument order here is xx, yy, xy, unlike the xx, xy, yy order of EigenPlanes; swapping
    // them would compile without a warning.
    iqfCalcMinValues(sums.xx, sums.yy, sums.xy, width, width * 4, eig, eig_step, height, scale);
  }
  qfFree(reinterpret_cast<void**>(&planes), memory);
  STOLVO_iqfFilterFree(&along_x, memory);
  STOLVO_iqfFilterFree(&along_y, memory);
  STOLVO_iqfFilterFree(&box, memory);
}

void STOLVO_qfCornerMinEigenVal(MemHandle memory, const void* src, void* eig, int32_t norm_size,
                                int32_t aperture_size) {
  QfMat src_view, eig_view;
  const QfMat* source = qfGetMat(src, &src_view, nullptr);
  QfMat* target = qfGetMat(eig, &eig_view, nullptr);
  // The source must be 8-bit with one channel and the target float with one channel, both of the
  // same size; otherwise the target is not written.
  if (!source || !target || mat_element_type(source->type) != kElement8u ||
      mat_element_type(target->type) != kElement32f || source->cols != target->cols ||
      source->rows != target->rows)
    return;
  // A step of 0 is taken as tightly packed rows: cols bytes for the source and 4 x cols for the
  // float target.
  iqfMinEigenVal_8u32f_C1R(memory, source->data, source->step ? source->step : source->cols,
                           reinterpret_cast<float*>(target->data),
                           target->step ? target->step : target->cols * 4, source->cols,
                           source->rows, aperture_size, norm_size, nullptr);
}

}  // extern "C"
}  // namespace quarnel
