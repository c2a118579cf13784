// Fixed-size 5 x 5 integer convolutions that accumulate into their output map.
#include <cstddef>

#include "base/filters/filters.h"

namespace quarnel {
namespace {

// The products and the partial sum of window columns 0-3 are 32-bit, wrapping; the total is
// 64-bit, and (total >> 10) is added to the output entry.
template <int kInputSide>
void convolve(const int32_t* input, int32_t* output, const int32_t* kernel) {
  constexpr int kOutputSide = kInputSide - 4;
  const auto product = [](int32_t a, int32_t b) {
    return static_cast<uint32_t>(a) * static_cast<uint32_t>(b);
  };
  for (int y = 0; y < kOutputSide; ++y) {
    for (int x = 0; x < kOutputSide; ++x) {
      uint32_t partial = 0;
      int64_t last_column = 0;
      for (int a = 0; a < 5; ++a) {
        const int32_t* row = input + ptrdiff_t{y + a} * kInputSide + x;
        for (int b = 0; b < 4; ++b) partial += product(kernel[5 * a + b], row[b]);
        last_column += static_cast<int32_t>(product(kernel[5 * a + 4], row[4]));
      }
      const int64_t total = static_cast<int32_t>(partial) + last_column;
      int32_t& entry = output[y * kOutputSide + x];
      entry = static_cast<int32_t>(static_cast<uint32_t>(entry) +
                                   static_cast<uint32_t>(static_cast<int32_t>(total >> 10)));
    }
  }
}

}  // namespace

int32_t mcvConv_14_5_i32(const int32_t* input, int32_t* output, const int32_t* kernel) {
  if (!input || !output || !kernel) return kFilterNull;
  convolve<14>(input, output, kernel);
  return 0;
}

int32_t mcvConv_32_5_i32(const int32_t* input, int32_t* output, const int32_t* kernel) {
  if (!input || !output || !kernel) return kFilterNull;
  convolve<32>(input, output, kernel);
  return 0;
}

}  // namespace quarnel
