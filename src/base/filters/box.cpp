// Box means: streamed k x k means with replicated borders, and power-of-two means of YUYV images
// through integral images.
#include <algorithm>
#include <cstddef>

#include "base/filters/filters.h"
#include "base/numeric.h"

namespace quarnel {
namespace {

// The caller's work buffer has no promised alignment, so its arrays are reached through memcpy,
// which compiles to plain loads and stores.
template <typename T>
class Unaligned {
 public:
  explicit Unaligned(uint8_t* bytes) : bytes_(bytes) {}
  T operator[](int index) const { return load<T>(bytes_ + index * sizeof(T)); }
  void set(int index, T value) const { store(bytes_ + index * sizeof(T), value); }

 private:
  uint8_t* bytes_;
};

// Luma samples lie kStep bytes apart: 1 in a gray row, 2 in a YUYV row.
template <int kStep>
void row_sums(const uint8_t* row, Unaligned<uint16_t> sums, int radius, int width) {
  const auto at = [&](int x) { return row[std::clamp(x, 0, width - 1) * kStep]; };
  uint32_t sum = 0;
  for (int x = -radius; x < radius; ++x) sum += at(x);
  for (int x = 0; x < width; ++x) {
    sum += at(x + radius);
    sums.set(x, static_cast<uint16_t>(sum));
    sum -= at(x - radius);
  }
}

// A ring of k rows of row sums and one column sum per column. Each source row is read before
// any output row that could overwrite it is written.
template <int kStep>
void box_mean(const uint8_t* source, uint8_t* destination, uint8_t* work, int k, int width,
              int height, int stride) {
  const int radius = k >> 1;
  const uint32_t scale = (1u << 23) / static_cast<uint32_t>(k * k);
  const auto slot = [&](int index) { return Unaligned<uint16_t>(work + 2 * width * index); };
  const Unaligned<uint32_t> columns(work + 2 * k * width);
  const auto source_row = [&](int y) { return source + ptrdiff_t{y} * stride; };
  const auto add = [&](Unaligned<uint16_t> sums, int sign) {
    for (int x = 0; x < width; ++x) {
      columns.set(x, columns[x] + static_cast<uint32_t>(sign * sums[x]));
    }
  };

  row_sums<kStep>(source_row(0), slot(0), radius, width);
  for (int x = 0; x < width; ++x) columns.set(x, 0);
  add(slot(0), 1);
  for (int index = 1; index <= radius; ++index) {
    for (int x = 0; x < width; ++x) slot(index).set(x, slot(0)[x]);
    add(slot(index), 1);
  }
  for (int row = 1; row < radius; ++row) {
    row_sums<kStep>(source_row(row), slot(radius + row), radius, width);
    add(slot(radius + row), 1);
  }
  for (int y = 0; y < height; ++y) {
    const Unaligned<uint16_t> entering = slot((k - 1 + y) % k);
    row_sums<kStep>(source_row(std::min(y + radius, height - 1)), entering, radius, width);
    add(entering, 1);
    uint8_t* to = destination + ptrdiff_t{y} * stride;
    for (int x = 0; x < width; ++x) {
      to[x * kStep] = static_cast<uint8_t>((columns[x] * scale) >> 23);
    }
    add(slot(y % k), -1);
  }
}

// Keeps an odd k within the plane.
int fitted(int k, int size) { return k > size ? (size - 1) | 1 : k; }

// Entry [y + 1][x + 1] sums samples [0, y] x [0, x], `step` bytes apart from `offset`.
void integrate(const uint8_t* image, int stride, uint32_t* integral, int entries, int columns,
               int height, int offset, int step) {
  std::fill_n(integral, entries, 0u);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = image + ptrdiff_t{y} * stride + offset;
    const uint32_t* above = integral + ptrdiff_t{y} * entries;
    uint32_t* here = integral + ptrdiff_t{y + 1} * entries;
    here[0] = 0;
    uint32_t sum = 0;
    for (int x = 0; x < columns; ++x) {
      sum += row[x * step];
      here[x + 1] = sum + above[x + 1];
    }
  }
}

}  // namespace

void mcvBoxRowSumu8(const uint8_t* row, uint16_t* sums, int32_t radius, int32_t width) {
  row_sums<1>(row, Unaligned<uint16_t>(reinterpret_cast<uint8_t*>(sums)), radius, width);
}

void mcvBoxRowSumYUYV(const uint8_t* row, uint16_t* sums, int32_t radius, int32_t width) {
  row_sums<2>(row, Unaligned<uint16_t>(reinterpret_cast<uint8_t*>(sums)), radius, width);
}

int32_t mcvFilterBoxu8(const uint8_t* source, uint8_t* destination, uint8_t* work, int32_t k,
                       int32_t width, int32_t height, int32_t stride) {
  if (!source || !destination || !work) return kFilterNull;
  if (width < 4 || height < 4 || k % 2 == 0 || k < 3) return kFilterBadSize;
  k = fitted(fitted(k, width), height);
  box_mean<1>(source, destination, work, k, width, height, stride);
  return 0;
}

int32_t mcvFilterBoxYUYVInplaceLuma(uint8_t* image, uint8_t* work, int32_t k, int32_t width,
                                    int32_t height, int32_t stride) {
  if (!image || !work) return kFilterNull;
  if (width < 4 || height < 4 || width % 2 != 0 || k % 2 == 0 || k < 3) return kFilterBadSize;
  if (k > width) k = width - 1;
  k = fitted(k, height);
  box_mean<2>(image, image, work, k, width, height, stride);
  return 0;
}

int32_t mcvFilterBoxYUYV(uint8_t* image, uint32_t* luma_integral, uint32_t* u_integral,
                         uint32_t* v_integral, int32_t stride, int32_t width, int32_t height,
                         int32_t b) {
  if (b < 1) return kFilterBadSize;
  if (!image || !luma_integral || !u_integral || !v_integral) return kFilterNull;
  // A box of 2^16 or more fits no image whose sums 32 bits hold.
  if (b > 15 || width < 2 || height < 1) return 0;
  const int pairs = width / 2;
  const int luma_entries = (width + 4) & ~3;
  const int chroma_entries = (pairs + 4) & ~3;
  integrate(image, stride, luma_integral, luma_entries, width, height, 0, 2);
  integrate(image, stride, u_integral, chroma_entries, pairs, height, 1, 4);
  integrate(image, stride, v_integral, chroma_entries, pairs, height, 3, 4);

  const int side = 1 << b, half = side / 2;
  const int luma_shift = 2 * b, chroma_shift = 2 * b - 1;
  for (int y = half; y <= height - half - 1; ++y) {
    uint8_t* row = image + ptrdiff_t{y} * stride;
    const int top = y - half, bottom = y + half;
    for (int x = half; x <= width - half - 1; ++x) {
      const uint32_t sum = box_sum(luma_integral, luma_entries, x - half, top, x + half, bottom);
      row[2 * x] = static_cast<uint8_t>((sum + (1u << (luma_shift - 1))) >> luma_shift);
      if (x % 2 != 0) continue;
      // The pair's chroma over the same box: half pairs from the one holding its first column.
      const int first_pair = (x - half) >> 1;
      const uint32_t rounding = 1u << (chroma_shift - 1);
      const auto mean = [&](const uint32_t* integral) {
        const uint32_t chroma =
            box_sum(integral, chroma_entries, first_pair, top, first_pair + half, bottom);
        return static_cast<uint8_t>((chroma + rounding) >> chroma_shift);
      };
      row[2 * x + 1] = mean(u_integral);
      row[2 * x + 3] = mean(v_integral);
    }
  }
  return 0;
}

}  // namespace quarnel
