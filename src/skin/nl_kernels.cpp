// The fixed-size cell kernels of the non-local filter, for unsigned (kBlockU8) and signed
// (kBlockI8) samples. Each is a plain loop over the cell that the compiler vectorises; the
// names of one kernel for several widths or formats share its body.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "skin/nl_filter.h"

namespace quarnel {
namespace {

// Every kernel takes its pixels as uint8_t pointers, whatever the format; T decides how a byte is
// read. Byte 0xF0 is 240 as uint8_t and -16 as int8_t, and both are widened to int32_t before any
// arithmetic.
template <typename T>
inline int32_t sample(const uint8_t* row, int32_t x) {
  return static_cast<T>(row[x]);
}

// The plain sum of absolute differences over 8 x 8. Signed samples are compared with their sign
// bit flipped, which keeps every difference and lets the unsigned form serve both.
template <typename T>
inline int32_t abs_sum(const uint8_t* a, int32_t pitch_a, const uint8_t* b, int32_t pitch_b) {
  // Flipping the top bit adds 128 to a signed sample, so both sides move by the same amount. For
  // -1 and 1, bytes 0xFF and 0x01 become 0x7F and 0x81, 127 and 129, and the difference stays 2.
  constexpr uint8_t kFlip = std::is_signed_v<T> ? 0x80 : 0;
  // At most 64 x 255 = 16320, a bound that squared() relies on.
  int32_t sum = 0;
  for (int32_t y = 0; y < 8; ++y) {
    // The two blocks may overlap, as they do when two_offsets compares a cell with itself moved by
    // one sample. Both rows are only read, so __restrict still holds.
    const uint8_t* __restrict row_a = a + ptrdiff_t{y} * pitch_a;
    const uint8_t* __restrict row_b = b + ptrdiff_t{y} * pitch_b;
    for (int32_t x = 0; x < 8; ++x) {
      sum += std::abs(int32_t{static_cast<uint8_t>(row_a[x] ^ kFlip)} -
                      int32_t{static_cast<uint8_t>(row_b[x] ^ kFlip)});
    }
  }
  return sum;
}

// The largest 8 x 8 sum, 16320, squares to 266342400 and fits in 31 bits; a sum above 46340 would
// not. The shift drops small differences: a sum of 7 gives 49 >> 6 = 0, 8 gives 1, and 100 gives
// 156.
inline int32_t squared(int32_t sum) { return (sum * sum) >> 6; }

// Whether a pair of differences is given squared (sum^2 / 64) or as the plain sums.
enum class Difference { kSquared, kPlain };

// The cell against its neighbours at minus and plus (dx, dy).
template <typename T>
void two_offsets(const uint8_t* block, int32_t pitch, int32_t dx, int32_t dy, Difference difference,
                 int32_t* differences) {
  // Both neighbours reach outside the cell, so one more row or column of readable samples is
  // needed on each side that (dx, dy) points to. The minus side comes first in the result, which
  // callers must keep in mind when dx is negative.
  const int32_t minus = abs_sum<T>(block, pitch, block - dx - ptrdiff_t{dy} * pitch, pitch);
  const int32_t plus = abs_sum<T>(block, pitch, block + dx + ptrdiff_t{dy} * pitch, pitch);
  const bool square = difference == Difference::kSquared;
  differences[0] = square ? squared(minus) : minus;
  differences[1] = square ? squared(plus) : plus;
}

// How a weighted mean is taken: by dividing by the total weight, or by its Q16 reciprocal
// (65535 / total), which can give one below.
enum class MeanBy { kDivision, kReciprocal };

// Cell sizes 4 and 8 get loops of fixed length, which the compiler unrolls and vectorises.
template <typename T, typename Sum, int32_t kSize>
void one_weight_fixed(Sum* __restrict sums, const uint8_t* __restrict cell, int32_t pitch,
                      int32_t weight) {
  // Adds to what is already in sums, so the caller clears them before the first candidate. The
  // sums are packed, kSize to a row without padding, whatever the pitch of the cell; from_sum
  // reads them back in the same order.
  for (int32_t y = 0; y < kSize; ++y) {
    const uint8_t* row = cell + ptrdiff_t{y} * pitch;
    Sum* out = sums + y * kSize;
    for (int32_t x = 0; x < kSize; ++x) {
      // The narrowing to Sum wraps without notice, so the total weight has to suit the sum's
      // width. A weight of 16 on a sample of 200 adds 3200.
      out[x] =
          static_cast<Sum>(out[x] + static_cast<Sum>(weight) * static_cast<Sum>(sample<T>(row, x)));
    }
  }
}

// T is named by the caller and Sum follows from the pointer passed. Sizes 8 and 4 go to the fixed
// loops and other sizes to the loop below, with the same results and the same packed order, size
// entries to a row.
template <typename T, typename Sum>
void one_weight(Sum* sums, const uint8_t* cell, int32_t pitch, int32_t size, int32_t weight) {
  if (size == 8) return one_weight_fixed<T, Sum, 8>(sums, cell, pitch, weight);
  if (size == 4) return one_weight_fixed<T, Sum, 4>(sums, cell, pitch, weight);
  for (int32_t y = 0; y < size; ++y) {
    const uint8_t* row = cell + ptrdiff_t{y} * pitch;
    Sum* out = sums + y * size;
    for (int32_t x = 0; x < size; ++x) {
      out[x] = static_cast<Sum>(out[x] + weight * sample<T>(row, x));
    }
  }
}

// Two candidates at once, both in 16-bit sums.
template <int32_t kSize>
void two_weight_fixed(uint16_t* __restrict sums, const uint8_t* __restrict a,
                      const uint8_t* __restrict b, int32_t pitch, int32_t weight_a,
                      int32_t weight_b) {
  // Gives the same sums as two calls of one_weight_fixed, but loads and stores each sum once. Both
  // candidates share one pitch, so they must come from the same image. They may overlap each other
  // but not the sums.
  for (int32_t y = 0; y < kSize; ++y) {
    const uint8_t* row_a = a + ptrdiff_t{y} * pitch;
    const uint8_t* row_b = b + ptrdiff_t{y} * pitch;
    uint16_t* out = sums + y * kSize;
    for (int32_t x = 0; x < kSize; ++x) {
      out[x] = static_cast<uint16_t>(out[x] + weight_a * row_a[x] + weight_b * row_b[x]);
    }
  }
}

// Requires total > 0, since the reciprocal is computed for both ways of taking the mean; from_sum
// checks this before it calls.
template <typename T, typename Sum, int32_t kSize>
void from_sum_fixed(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                    int32_t source_pitch, const Sum* sums, int32_t total, int32_t level,
                    MeanBy mean_by) {
  constexpr int32_t kLow = std::is_signed_v<T> ? -128 : 0;
  constexpr int32_t kHigh = std::is_signed_v<T> ? 127 : 255;
  // Added to each sum to round the mean to nearest rather than down, for sums that are not
  // negative.
  const int32_t half = total / 2;
  // For unsigned 16-bit sums, inverse * weighted <= 65535^2 / total + 65535 / 2 < 2^32: the
  // reciprocal's product is exact in 32 unsigned bits, which keeps the row in 32-bit lanes.
  constexpr bool kNarrow = std::is_same_v<Sum, uint16_t>;
  const bool reciprocal = mean_by == MeanBy::kReciprocal;
  // Rounded down, which is where the loss of one comes from. With total 16 and sum 1592, weighted
  // is 1600 and division gives 100; the reciprocal is 4095, and 4095 x 1600 >> 16 gives 99.
  const uint32_t inverse = static_cast<uint32_t>(65535 / total);
  for (int32_t y = 0; y < kSize; ++y) {
    const uint8_t* in = source + ptrdiff_t{y} * source_pitch;
    uint8_t* out = output + ptrdiff_t{y} * output_pitch;
    // A whole row is computed before any of it is stored, so output may be the same memory as
    // source, and the compiler need not assume that a store changes a later input of the row.
    int32_t values[kSize];
    for (int32_t x = 0; x < kSize; ++x) {
      // The 32-bit sums also pass through int32_t here, so a sum plus half the total must stay
      // below 2^31.
      const int32_t weighted = static_cast<int32_t>(sums[y * kSize + x]) + half;
      // Only unsigned 16-bit sums take the 32-bit product. Signed sums can make weighted negative,
      // so their reciprocal form multiplies in 64 bits, where the sign survives.
      const int32_t mean =
          reciprocal && kNarrow
              ? static_cast<int32_t>((inverse * static_cast<uint32_t>(weighted)) >> 16)
          : reciprocal ? static_cast<int32_t>((int64_t{inverse} * weighted) >> 16)
                       : weighted / total;
      // Level 0 gives the mean and level 256 the source sample unchanged. With level 64, sample
      // 200 and mean 100 the sum is 6400 + 25600 + 128 = 32128, and >> 8 gives 125. The clamp
      // matters for levels outside 0..256, which extrapolate past the two values.
      values[x] =
          std::clamp((level * (sample<T>(in, x) - mean) + 256 * mean + 128) >> 8, kLow, kHigh);
    }
    for (int32_t x = 0; x < kSize; ++x) out[x] = static_cast<uint8_t>(values[x]);
  }
}

template <typename T, typename Sum>
void from_sum(uint8_t* output, int32_t output_pitch, const uint8_t* source, int32_t source_pitch,
              const Sum* sums, int32_t size, int32_t total, int32_t level, MeanBy mean_by) {
  // Without any weight there is no mean to take: the output keeps what it held, and the divisions
  // below never see zero.
  if (total <= 0) return;
  if (size == 8) {
    return from_sum_fixed<T, Sum, 8>(output, output_pitch, source, source_pitch, sums, total, level,
                                     mean_by);
  }
  if (size == 4) {
    return from_sum_fixed<T, Sum, 4>(output, output_pitch, source, source_pitch, sums, total, level,
                                     mean_by);
  }
  constexpr int32_t kLow = std::is_signed_v<T> ? -128 : 0;
  constexpr int32_t kHigh = std::is_signed_v<T> ? 127 : 255;
  // The path for sizes other than 4 and 8. It follows the same formula as from_sum_fixed, but
  // carries the weighted sum in 64 bits for every sum type, and stores each sample as soon as it
  // is computed.
  const int32_t inverse = 65535 / total;
  for (int32_t y = 0; y < size; ++y) {
    const uint8_t* in = source + ptrdiff_t{y} * source_pitch;
    uint8_t* out = output + ptrdiff_t{y} * output_pitch;
    for (int32_t x = 0; x < size; ++x) {
      const int64_t weighted = int64_t{sums[y * size + x]} + total / 2;
      const int32_t mean = mean_by == MeanBy::kReciprocal
                               ? static_cast<int32_t>((inverse * weighted) >> 16)
                               : static_cast<int32_t>(weighted / total);
      const int32_t value = (level * (sample<T>(in, x) - mean) + 256 * mean + 128) >> 8;
      out[x] = static_cast<uint8_t>(std::clamp(value, kLow, kHigh));
    }
  }
}

// The farthest distance: a pair whose quarters differ more than 32-fold, or a value past 31 bits.
constexpr int32_t kFarthest = INT32_MAX;

// A distance that also looks at how evenly the difference is spread over the four 4 x 4 quarters.
// A change gathered in one quarter, such as an edge, counts as farther than the same total spread
// over the cell.
template <typename T>
int32_t quarter_sum(const uint8_t* a, int32_t pitch_a, const uint8_t* b, int32_t pitch_b) {
  int32_t quarters[4] = {};
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      // Quarters are numbered row by row: y = 5, x = 2 falls in quarter 1 x 2 + 0 = 2, the lower
      // left one.
      quarters[(y / 4) * 2 + x / 4] += std::abs(sample<T>(a + ptrdiff_t{y} * pitch_a, x) -
                                                sample<T>(b + ptrdiff_t{y} * pitch_b, x));
    }
  }
  const int32_t low = *std::min_element(quarters, quarters + 4);
  const int32_t high = *std::max_element(quarters, quarters + 4);
  // If one quarter matches exactly and another does not, low is 0 and the pair is farthest at
  // once. Two identical blocks have low = high = 0, pass this test and get distance 0.
  if (32 * low < high) return kFarthest;
  const int32_t total = quarters[0] + quarters[1] + quarters[2] + quarters[3];
  // Adding 1 keeps the divisor from being zero. Quarters of 16 each total 64, which squares to 64,
  // and 64 x 17 / 34 = 32. Quarters 8, 8, 8 and 40 have the same total but give 64 x 41 / 18, cut
  // to 145.
  const double value = static_cast<double>(squared(total)) * (high + 1) / (2.0 * (low + 1));
  return value >= double{kFarthest} ? kFarthest : static_cast<int32_t>(value);
}

// Moves each sample of a towards b by the fraction e / d: e = 0 gives a, and e = d gives b.
template <typename T>
void mmse(uint8_t* output, int32_t output_pitch, const uint8_t* a, int32_t pitch_a,
          const uint8_t* b, int32_t pitch_b, int32_t e, int32_t d) {
  // A zero divisor leaves the output untouched, so a caller that may pass d = 0 must have filled
  // the output beforehand.
  if (d == 0) return;
  // The fraction in 17-bit fixed point. The product needs 64 bits, as e x 131072 leaves the 32-bit
  // range from e = 16384 on.
  const int64_t ratio = int64_t{e} * 131072 / d;
  constexpr int32_t kLow = std::is_signed_v<T> ? -128 : 0;
  constexpr int32_t kHigh = std::is_signed_v<T> ? 127 : 255;
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const int32_t first = sample<T>(a + ptrdiff_t{y} * pitch_a, x);
      const int32_t second = sample<T>(b + ptrdiff_t{y} * pitch_b, x);
      // With e = 1 and d = 4 the ratio is 32768; for samples 100 and 200, (3276800 + 65536) >> 17
      // = 25 and the result is 125. Fractions outside 0..1 overshoot and are caught by the clamp.
      const int64_t value = first + ((ratio * (second - first) + 65536) >> 17);
      output[ptrdiff_t{y} * output_pitch + x] =
          static_cast<uint8_t>(std::clamp<int64_t>(value, kLow, kHigh));
    }
  }
}

// round(16 e^(-i / 16)), i = 0..63.
constexpr uint8_t kWeights[64] = {16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6,
                                  6,  6,  5,  5,  5,  4,  4,  4,  4,  3, 3, 3, 3, 3, 2, 2,
                                  2,  2,  2,  2,  2,  2,  1,  1,  1,  1, 1, 1, 1, 1, 1, 1,
                                  1,  1,  1,  1,  1,  1,  1,  1,  0,  0, 0, 0, 0, 0, 0, 0};

}  // namespace

extern "C" {

// The table refers to one constant array shared by all callers, so nothing is allocated. Entries
// 56 to 63 are zero: a candidate that looks up one of them adds nothing to the mean.
int32_t PL31CreateNLTable(PL31NLTable* table) {
  if (table == nullptr) return kErrInvalidParam;
  table->weights = kWeights;
  table->length = 64;
  return kOk;
}

void PL31ReleaseNLTable(PL31NLTable* table) {
  // Only clears the two fields, as the weights are not owned. Null and repeated calls are
  // accepted.
  if (table != nullptr) *table = {};
}

int32_t PL31DiffAbsSum(const uint8_t* a, int32_t pitch_a, const uint8_t* b, int32_t pitch_b,
                       uint32_t format) {
  if (format == kBlockU8) return PL31DiffAbsSum_B8_U8_Arm(a, pitch_a, b, pitch_b);
  if (format == kBlockI8) return PL31DiffAbsSum_B8_I8_Arm(a, pitch_a, b, pitch_b);
  // An unknown format gives 0, the same value as for identical cells, so the result alone does not
  // reveal the error.
  return 0;
}
int32_t PL31DiffAbsSum_B8_U8_Arm(const uint8_t* a, int32_t pitch_a, const uint8_t* b,
                                 int32_t pitch_b) {
  return squared(abs_sum<uint8_t>(a, pitch_a, b, pitch_b));
}
int32_t PL31DiffAbsSum_B8_I8_Arm(const uint8_t* a, int32_t pitch_a, const uint8_t* b,
                                 int32_t pitch_b) {
  return squared(abs_sum<int8_t>(a, pitch_a, b, pitch_b));
}

// The same body as the B8 form, so the two agree bit for bit.
int32_t PL31DiffAbsSum_U8_C(const uint8_t* a, int32_t pitch_a, const uint8_t* b, int32_t pitch_b) {
  return squared(abs_sum<uint8_t>(a, pitch_a, b, pitch_b));
}
int32_t PL31DiffAbsSum_I8_C(const uint8_t* a, int32_t pitch_a, const uint8_t* b, int32_t pitch_b) {
  return squared(abs_sum<int8_t>(a, pitch_a, b, pitch_b));
}

// Reads columns -1 to 8 of the eight rows.
void PL31DiffAbsSum_H8_U8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences) {
  two_offsets<uint8_t>(block, pitch, 1, 0, Difference::kSquared, differences);
}
void PL31DiffAbsSum_H8_I8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences) {
  two_offsets<int8_t>(block, pitch, 1, 0, Difference::kSquared, differences);
}
// Reads rows -1 to 8 of the eight columns.
void PL31DiffAbsSum_V8_U8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences) {
  two_offsets<uint8_t>(block, pitch, 0, 1, Difference::kSquared, differences);
}
void PL31DiffAbsSum_V8_I8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences) {
  two_offsets<int8_t>(block, pitch, 0, 1, Difference::kSquared, differences);
}
// The diagonal kernels return the plain sum, on another scale than the H and V pairs: a sum of 128
// is 128 here but 128 x 128 >> 6 = 256 there. Square it the same way before comparing directions.
// Rows and columns -1 to 8 are read.
void PL31DiffAbsSum_DL8_U8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences) {
  two_offsets<uint8_t>(block, pitch, 1, 1, Difference::kPlain, differences);
}
void PL31DiffAbsSum_DL8_I8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences) {
  two_offsets<int8_t>(block, pitch, 1, 1, Difference::kPlain, differences);
}
// (1, -1) first, then (-1, 1).
void PL31DiffAbsSum_DR8_U8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences) {
  // With dx = -1 and dy = 1 the minus side is block + 1 - pitch, the upper right neighbour.
  two_offsets<uint8_t>(block, pitch, -1, 1, Difference::kPlain, differences);
}
void PL31DiffAbsSum_DR8_I8_Arm(const uint8_t* block, int32_t pitch, int32_t* differences) {
  two_offsets<int8_t>(block, pitch, -1, 1, Difference::kPlain, differences);
}

// Sixteen-bit sums hold a total weight of up to 257, as 257 x 255 = 65535. Sixteen candidates at
// the table's largest weight, 16, total 256 and still fit; a seventeenth could wrap.
void PL31OneWeightSum_U8_U16(uint16_t* sums, const uint8_t* cell, int32_t pitch, int32_t size,
                             int32_t weight) {
  one_weight<uint8_t>(sums, cell, pitch, size, weight);
}
void PL31OneWeightSum_U8_U32(uint32_t* sums, const uint8_t* cell, int32_t pitch, int32_t size,
                             int32_t weight) {
  one_weight<uint8_t>(sums, cell, pitch, size, weight);
}
// Signed sums hold a total weight of up to 256: 256 x -128 = -32768 is the lowest int16_t.
void PL31OneWeightSum_I8_I16(int16_t* sums, const uint8_t* cell, int32_t pitch, int32_t size,
                             int32_t weight) {
  one_weight<int8_t>(sums, cell, pitch, size, weight);
}
void PL31OneWeightSum_I8_I32(int32_t* sums, const uint8_t* cell, int32_t pitch, int32_t size,
                             int32_t weight) {
  one_weight<int8_t>(sums, cell, pitch, size, weight);
}
void PL31OneWeightSum_B8_U8_Arm_16(uint16_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight) {
  one_weight_fixed<uint8_t, uint16_t, 8>(sums, cell, pitch, weight);
}
void PL31OneWeightSum_B4_U8_Arm_16(uint16_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight) {
  one_weight_fixed<uint8_t, uint16_t, 4>(sums, cell, pitch, weight);
}
void PL31OneWeightSum_B8_U8_Arm_32(uint32_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight) {
  one_weight_fixed<uint8_t, uint32_t, 8>(sums, cell, pitch, weight);
}
void PL31OneWeightSum_B8_I8_Arm_16(int16_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight) {
  one_weight<int8_t>(sums, cell, pitch, 8, weight);
}
void PL31OneWeightSum_B8_I8_Arm_32(int32_t* sums, const uint8_t* cell, int32_t pitch,
                                   int32_t weight) {
  one_weight<int8_t>(sums, cell, pitch, 8, weight);
}

// Unlike the one-candidate form there is no general loop: any size but 8 and 4 leaves the sums
// unchanged.
void PL31TwoWeightSum_U8_U16(uint16_t* sums, const uint8_t* a, const uint8_t* b, int32_t pitch,
                             int32_t size, int32_t weight_a, int32_t weight_b) {
  if (size == 8) return two_weight_fixed<8>(sums, a, b, pitch, weight_a, weight_b);
  if (size == 4) return two_weight_fixed<4>(sums, a, b, pitch, weight_a, weight_b);
}
void PL31TwoWeightSum_B8_U8_Arm_16(uint16_t* sums, const uint8_t* a, const uint8_t* b,
                                   int32_t pitch, int32_t weight_a, int32_t weight_b) {
  two_weight_fixed<8>(sums, a, b, pitch, weight_a, weight_b);
}
void PL31TwoWeightSum_B4_U8_Arm_16(uint16_t* sums, const uint8_t* a, const uint8_t* b,
                                   int32_t pitch, int32_t weight_a, int32_t weight_b) {
  two_weight_fixed<4>(sums, a, b, pitch, weight_a, weight_b);
}

// Takes its mean by division, which works for totals of any size; a reciprocal of 65535 / total
// would be 0 once the total passes 65535.
void PL31ImgFromSum_U8_U32(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                           int32_t source_pitch, const uint32_t* sums, int32_t size, int32_t total,
                           int32_t level) {
  from_sum<uint8_t>(output, output_pitch, source, source_pitch, sums, size, total, level,
                    MeanBy::kDivision);
}
void PL31ImgFromSum_U8_U16(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                           int32_t source_pitch, const uint16_t* sums, int32_t size, int32_t total,
                           int32_t level) {
  from_sum<uint8_t>(output, output_pitch, source, source_pitch, sums, size, total, level,
                    MeanBy::kReciprocal);
}
void PL31ImgFromSum_I8_I32(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                           int32_t source_pitch, const int32_t* sums, int32_t size, int32_t total,
                           int32_t level) {
  from_sum<int8_t>(output, output_pitch, source, source_pitch, sums, size, total, level,
                   MeanBy::kDivision);
}
// Divides, while PL31ImgFromSum_B8_I8_I16_Arm uses the reciprocal, so the two can differ by one
// for the same 8 x 8 sums.
void PL31ImgFromSum_I8_I16(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                           int32_t source_pitch, const int16_t* sums, int32_t size, int32_t total,
                           int32_t level) {
  from_sum<int8_t>(output, output_pitch, source, source_pitch, sums, size, total, level,
                   MeanBy::kDivision);
}
void PL31ImgFromSum_B8_U8_U16_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                                  int32_t source_pitch, const uint16_t* sums, int32_t total,
                                  int32_t level) {
  from_sum<uint8_t>(output, output_pitch, source, source_pitch, sums, 8, total, level,
                    MeanBy::kReciprocal);
}
void PL31ImgFromSum_B4_U8_U16_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                                  int32_t source_pitch, const uint16_t* sums, int32_t total,
                                  int32_t level) {
  from_sum<uint8_t>(output, output_pitch, source, source_pitch, sums, 4, total, level,
                    MeanBy::kReciprocal);
}
void PL31ImgFromSum_B8_I8_I16_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                                  int32_t source_pitch, const int16_t* sums, int32_t total,
                                  int32_t level) {
  from_sum<int8_t>(output, output_pitch, source, source_pitch, sums, 8, total, level,
                   MeanBy::kReciprocal);
}

// The variance is left scaled by 64 x 64 to stay in integers. With 32 samples of 10 and 32 of 12
// the sum is 704 and the squares 7808, so 499712 - 495616 = 4096, a true variance of 1. The
// largest term, 64 x 64 x 255 x 255, fits in 31 bits. Either result pointer may be null.
void PL31GetMeanAndVar_B8_U8_Arm(const uint8_t* block, int32_t pitch, int32_t* sum,
                                 int32_t* variance) {
  int32_t total = 0;
  int32_t squares = 0;
  for (int32_t y = 0; y < 8; ++y) {
    const uint8_t* row = block + ptrdiff_t{y} * pitch;
    for (int32_t x = 0; x < 8; ++x) {
      total += row[x];
      squares += row[x] * row[x];
    }
  }
  if (sum != nullptr) *sum = total;
  if (variance != nullptr) *variance = 64 * squares - total * total;
}

void PL31Expand_88_U8_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* coarse,
                          int32_t coarse_pitch, int32_t level) {
  for (int32_t j = 0; j < 4; ++j) {
    const uint8_t* p = coarse + ptrdiff_t{j} * coarse_pitch;
    // The last row and column need the neighbours beyond the 4 x 4 cell, so 5 x 5 coarse samples
    // must be readable.
    const uint8_t* q = p + coarse_pitch;
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t across = (p[i] + p[i + 1] + 1) >> 1;
      // In the order upper left, upper right, lower left, lower right. For p = 10, 20 and q = 30,
      // 40 they are 10, 15, 20 and (30 + 40 + 30 + 2) >> 2 = 25.
      const int32_t expanded[4] = {p[i], across, (p[i] + q[i] + 1) >> 1,
                                   (q[i] + q[i + 1] + 2 * across + 2) >> 2};
      for (int32_t k = 0; k < 4; ++k) {
        uint8_t& out = output[ptrdiff_t{2 * j + k / 2} * output_pitch + 2 * i + k % 2];
        // Level is the share of what the output already holds, so the output must be filled
        // beforehand unless level is 0. Level 256 leaves it as it is. There is no clamp: level has
        // to lie in 0..256.
        out = static_cast<uint8_t>(((256 - level) * expanded[k] + level * out + 128) >> 8);
      }
    }
  }
}

int32_t PL31QtrDiffAbsSum_B8(const uint8_t* a, int32_t pitch_a, const uint8_t* b, int32_t pitch_b,
                             uint32_t format) {
  if (format == kBlockU8) return PL31QtrDiffAbsSum_B8_U8_Arm(a, pitch_a, b, pitch_b);
  if (format == kBlockI8) return PL31QtrDiffAbsSum_B8_I8_Arm(a, pitch_a, b, pitch_b);
  return 0;
}
int32_t PL31QtrDiffAbsSum_B8_U8_Arm(const uint8_t* a, int32_t pitch_a, const uint8_t* b,
                                    int32_t pitch_b) {
  return quarter_sum<uint8_t>(a, pitch_a, b, pitch_b);
}
int32_t PL31QtrDiffAbsSum_B8_I8_Arm(const uint8_t* a, int32_t pitch_a, const uint8_t* b,
                                    int32_t pitch_b) {
  return quarter_sum<int8_t>(a, pitch_a, b, pitch_b);
}

void PL31MMSE_B8_U8_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* a, int32_t pitch_a,
                        const uint8_t* b, int32_t pitch_b, int32_t e, int32_t d) {
  mmse<uint8_t>(output, output_pitch, a, pitch_a, b, pitch_b, e, d);
}
void PL31MMSE_B8_I8_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* a, int32_t pitch_a,
                        const uint8_t* b, int32_t pitch_b, int32_t e, int32_t d) {
  mmse<int8_t>(output, output_pitch, a, pitch_a, b, pitch_b, e, d);
}

void PL31CpyBlk_U8_to_U8_Arm(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                             int32_t source_pitch, int32_t size) {
  // Row by row, since the two pitches may differ; bytes beyond size in a row are not touched.
  for (int32_t y = 0; y < size; ++y) {
    std::copy_n(source + ptrdiff_t{y} * source_pitch, size, output + ptrdiff_t{y} * output_pitch);
  }
}

// From the last entry down, so that no 16-bit sum is overwritten before it is read.
void PL31WidenSum_16to32(void* sums, int32_t count) {
  // Widens in place with sign extension, so the buffer must have room for 4 x count bytes although
  // only 2 x count are filled. With two entries, bytes 2-3 go to 4-7 first, then 0-1 to 0-3; the
  // other order would overwrite the second entry.
  auto* bytes = static_cast<uint8_t*>(sums);
  for (int32_t i = count - 1; i >= 0; --i) {
    store<int32_t>(bytes + 4 * i, load<int16_t>(bytes + 2 * i));
  }
}

// The same walk from the end, but with zero extension: 0xFFFF becomes 65535 here and -1 in the
// signed form.
void PL31WidenSumU_16to32(void* sums, int32_t count) {
  auto* bytes = static_cast<uint8_t*>(sums);
  for (int32_t i = count - 1; i >= 0; --i) {
    store<uint32_t>(bytes + 4 * i, load<uint16_t>(bytes + 2 * i));
  }
}

}  // extern "C"
}  // namespace quarnel
