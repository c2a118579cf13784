// 7-tap Gaussians of 16-bit and single-precision planes. The weights are single-precision values
// summing to 65536, so a 16-bit result is (truncated sum + 0x8000) >> 16 and a float one the sum
// times 2^-16. Samples of equal weight are added first, as integers for 16-bit data.
#include <algorithm>
#include <bit>
#include <cstddef>

#include "base/filters/filters.h"
#include "base/vectorise.h"

namespace quarnel {
namespace {

// By distance from the centre.
constexpr float kWeights[4] = {std::bit_cast<float>(0x46AF6944u), std::bit_cast<float>(0x4672FEC5u),
                               std::bit_cast<float>(0x45A161E5u),
                               std::bit_cast<float>(0x444E703Bu)};

// By the unordered pair of offsets (|dx|, |dy|): (0,0) (0,1) (0,2) (0,3) (1,1) (1,2) (1,3) (2,2)
// (2,3) (3,3).
constexpr float kClassWeights[10] = {
    std::bit_cast<float>(0x45F06D80u), std::bit_cast<float>(0x45A6834Cu),
    std::bit_cast<float>(0x44DD41DDu), std::bit_cast<float>(0x438D048Cu),
    std::bit_cast<float>(0x4566A4B7u), std::bit_cast<float>(0x44993C6Bu),
    std::bit_cast<float>(0x43435443u), std::bit_cast<float>(0x43CB9D89u),
    std::bit_cast<float>(0x4281C614u), std::bit_cast<float>(0x41256C03u)};

struct Offset {
  int dx;
  int dy;
};

// The members of each class, in the order in which they are added; the classes come in the
// order of kClassWeights.
struct Classes {
  // One entry for each position of the 7 x 7 window.
  Offset members[49];
  // Class i occupies members first[i] up to, but not including, first[i + 1]. The eleventh entry
  // closes the last class.
  int first[11];
};

// Runs at compile time. Taking near <= far visits each unordered pair once, in the order of the
// weights. The starts come out as 0, 1, 5, 9, 13, 17, 25, 33, 37, 45, with 49 as the end.
constexpr Classes make_classes() {
  Classes classes{};
  int count = 0, index = 0;
  for (int near = 0; near <= 3; ++near) {
    for (int far = near; far <= 3; ++far) {
      classes.first[index++] = count;
      // Members are stored row by row from the top. For float samples this order is part of the
      // result, because float addition rounds at each step.
      for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
          const int a = dx < 0 ? -dx : dx, b = dy < 0 ? -dy : dy;
          if (std::min(a, b) == near && std::max(a, b) == far) classes.members[count++] = {dx, dy};
        }
      }
    }
  }
  classes.first[index] = count;
  return classes;
}

constexpr Classes kClasses = make_classes();

// Integer sums of 16-bit samples are exact. The largest class has eight members, so a sum is at
// most 524280, which a float also holds exactly.
template <typename T>
using Sum = std::conditional_t<std::is_same_v<T, uint16_t>, int32_t, float>;

template <typename T>
T finish(float sum) {
  if constexpr (std::is_same_v<T, float>) {
    return sum * (1.0f / 65536.0f);
  } else {
    // The upper limit is the largest float below 2^32, so the conversion to uint32_t stays in
    // range.
    const float limited = std::clamp(sum, 0.0f, 4294967040.0f);
    const uint64_t value = static_cast<uint32_t>(limited);
    // Adding half in 64 bits cannot wrap. A sum of 98304, which is 1.5 x 65536, gives 131072 >> 16
    // = 2, and the limit itself gives 65536, which is cut to 65535.
    return static_cast<uint16_t>(std::min<uint64_t>((value + 0x8000) >> 16, 65535));
  }
}

// Weighs seven samples lying step entries apart, one way for both directions: a step of the row
// width reads a column, a step of 1 reads a row. Three samples must exist on each side, which the
// callers ensure by skipping the edges.
template <typename T>
float weighed(const T* samples, ptrdiff_t step) {
  const auto pair = [&](int distance) {
    return static_cast<float>(static_cast<Sum<T>>(samples[distance * step]) +
                              static_cast<Sum<T>>(samples[-distance * step]));
  };
  return kWeights[0] * static_cast<float>(samples[0]) + kWeights[1] * pair(1) +
         kWeights[2] * pair(2) + kWeights[3] * pair(3);
}

// Filters columns into work, then rows from work into destination. Work holds width x height
// samples and must overlap neither plane, since both passes read neighbours that writing in place
// would already have changed. 16-bit samples are rounded after each pass, so results can differ
// from the direct form.
template <typename T>
void separable(const T* source, T* destination, T* work, int width, int height) {
  vectorised([&] {
    for (int y = 0; y < height; ++y) {
      const T* from = source + ptrdiff_t{y} * width;
      T* to = work + ptrdiff_t{y} * width;
      // Each pass copies only its own edge. The top and bottom rows still get the row pass and the
      // side columns the column pass, so only the 3 x 3 corners are sure to arrive unchanged.
      const bool edge = y < 3 || y >= height - 3;
      for (int x = 0; x < width; ++x) to[x] = edge ? from[x] : finish<T>(weighed(from + x, width));
    }
    for (int y = 0; y < height; ++y) {
      const T* from = work + ptrdiff_t{y} * width;
      T* to = destination + ptrdiff_t{y} * width;
      for (int x = 0; x < width; ++x) {
        const bool edge = x < 3 || x >= width - 3;
        to[x] = edge ? from[x] : finish<T>(weighed(from + x, 1));
      }
    }
  });
}

// Applies the whole window in one step, rounding to the sample type once. Here the full
// three-pixel frame is copied.
template <typename T>
void direct(const T* source, T* destination, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const T* from = source + ptrdiff_t{y} * width;
    T* to = destination + ptrdiff_t{y} * width;
    for (int x = 0; x < width; ++x) {
      if (y < 3 || y >= height - 3 || x < 3 || x >= width - 3) {
        to[x] = from[x];
        continue;
      }
      float total = 0.0f;
      for (int visit = 0; visit < 10; ++visit) {
        // Adding the members before weighing them needs ten multiplications a pixel instead of 49.
        Sum<T> members = 0;
        for (int member = kClasses.first[visit]; member < kClasses.first[visit + 1]; ++member) {
          const Offset& offset = kClasses.members[member];
          members += static_cast<Sum<T>>(from[ptrdiff_t{offset.dy} * width + x + offset.dx]);
        }
        total += kClassWeights[visit] * static_cast<float>(members);
      }
      to[x] = finish<T>(total);
    }
  }
}

template <typename T>
int32_t checked(const T* source, T* destination, const T* work, bool needs_work, int width,
                int height) {
  // A missing pointer is reported ahead of a bad size when both apply.
  if (!source || !destination || (needs_work && !work)) return kFilterNull;
  // At a width or height of exactly 6 the two edges meet, and the direct form copies the whole
  // plane.
  if (width < 6 || height < 6) return kFilterBadSize;
  return 0;
}

}  // namespace

int32_t mcvFilterGaussian7x7u16(const uint16_t* source, uint16_t* destination, uint16_t* work,
                                int32_t width, int32_t height) {
  const int32_t result = checked(source, destination, work, true, width, height);
  if (result == 0) separable(source, destination, work, width, height);
  return result;
}

int32_t mcvFilterGaussian7x7f32(const float* source, float* destination, float* work, int32_t width,
                                int32_t height) {
  const int32_t result = checked(source, destination, work, true, width, height);
  if (result == 0) separable(source, destination, work, width, height);
  return result;
}

int32_t mcvFilterGaussian7x7u16_2D(const uint16_t* source, uint16_t* destination, int32_t width,
                                   int32_t height) {
  // The type is spelled out because it cannot be deduced from nullptr.
  const int32_t result = checked<uint16_t>(source, destination, nullptr, false, width, height);
  if (result == 0) direct(source, destination, width, height);
  return result;
}

int32_t mcvFilterGaussian7x7f32_2D(const float* source, float* destination, int32_t width,
                                   int32_t height) {
  const int32_t result = checked<float>(source, destination, nullptr, false, width, height);
  if (result == 0) direct(source, destination, width, height);
  return result;
}

}  // namespace quarnel
