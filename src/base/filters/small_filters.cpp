// 3 x 3 boxes, the 5-tap Gaussian and the pyramid step on 8-bit planes.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/filters/filters.h"
#include "base/plane.h"
#include "base/vectorise.h"

namespace quarnel {
namespace {

// Sizes reach the row loops as values, so that no store of a byte can change them and the
// loops vectorise. `filter(column, pitch)` sees the sample and its neighbours `pitch` apart.
template <typename Filter>
void filter_row(const uint8_t* from, uint8_t* to, int first, int end, ptrdiff_t pitch,
                const Filter& filter) {
  for (int x = first; x < end; ++x) to[x] = filter(from + x, pitch);
}

// A pass copies `border` rows (or columns) at each end, every one when the plane is no larger
// than both borders, and fills the rest with `filter`.
template <typename Filter>
void vertical_pass(ConstByteView source, ByteView destination, int border, const Filter& filter) {
  const int width = source.width, height = source.height;
  const ptrdiff_t pitch = source.pitch;
  vectorised([&] {
    for (int y = 0; y < height; ++y) {
      // With a border of 2 and a height of 5, rows 0, 1, 3 and 4 are copied and only row 2 is
      // filtered. `destination` must be another plane, since the filter reads source rows above
      // this one.
      if (y < border || y >= height - border) {
        std::memcpy(destination.row(y), source.row(y), width);
      } else {
        filter_row(source.row(y), destination.row(y), 0, width, pitch, filter);
      }
    }
  });
}

template <typename Filter>
void horizontal_pass(ConstByteView source, ByteView destination, int border, const Filter& filter) {
  const int width = source.width, height = source.height;
  // Not below `border`, so that the copied ends and the filtered span do not overlap on a narrow
  // plane: border 2 and width 3 give 2, so two samples are copied, none is filtered and the last
  // is copied.
  const int inner_end = std::max(border, width - border);
  vectorised([&] {
    for (int y = 0; y < height; ++y) {
      const uint8_t* from = source.row(y);
      uint8_t* to = destination.row(y);
      std::memcpy(to, from, std::min(border, width));
      filter_row(from, to, border, inner_end, 1, filter);
      if (inner_end < width) std::memcpy(to + inner_end, from + inner_end, width - inner_end);
    }
  });
}

ConstByteView packed(const uint8_t* data, int width, int height) {
  return {data, width, height, width};
}
ByteView packed(uint8_t* data, int width, int height) { return {data, width, height, width}; }

// 85 / 256 is slightly less than a third, so the result cannot pass 254: three samples of 255 give
// 65025 >> 8 = 254.
uint8_t three(int a, int b, int c) { return static_cast<uint8_t>(((a + b + c) * 85) >> 8); }

// The weights add up to 16, hence the shift by 4 in the callers, which keeps the value of a flat
// area.
int taps5(int a, int b, int c, int d, int e) { return a + 4 * b + 6 * c + 4 * d + e; }

}  // namespace

int32_t mcvFilterBox3x3u8(const uint8_t* source, uint8_t* destination, uint8_t* work, int32_t width,
                          int32_t height) {
  if (!source || !destination || !work) return kFilterNull;
  if (width < 2 || height < 2) return kFilterBadSize;
  // Each pass copies only its own borders, so the edge rows are still smoothed along the row and
  // the edge columns along the column; just the four corners keep their source values.
  vertical_pass(
      packed(source, width, height), packed(work, width, height), 1,
      [](const uint8_t* at, ptrdiff_t pitch) { return three(at[-pitch], at[0], at[pitch]); });
  horizontal_pass(packed(work, width, height), packed(destination, width, height), 1,
                  [](const uint8_t* at, ptrdiff_t) { return three(at[-1], at[0], at[1]); });
  return 0;
}

int32_t mcvFilterBox3x3u8_2D(const uint8_t* source, uint8_t* destination, int32_t width,
                             int32_t height, int32_t source_stride, int32_t destination_stride) {
  if (!source || !destination) return kFilterNull;
  if (width < 2 || height < 2) return kFilterBadSize;
  const ConstByteView from{source, width, height, source_stride};
  const ByteView to{destination, width, height, destination_stride};
  // 28 / 256 is a little under a ninth, so nine samples of 255 give 64260 >> 8 = 251, where the
  // two passes of mcvFilterBox3x3u8() give 253. The two do not produce identical planes.
  const auto nine = [](const uint8_t* at, ptrdiff_t pitch) {
    int sum = 0;
    for (const uint8_t* row : {at - pitch, at, at + pitch}) sum += row[-1] + row[0] + row[1];
    return static_cast<uint8_t>((sum * 28) >> 8);
  };
  vectorised([&] {
    for (int y = 0; y < height; ++y) {
      if (y == 0 || y == height - 1) {
        std::memcpy(to.row(y), from.row(y), width);
        continue;
      }
      to.row(y)[0] = from.row(y)[0];
      filter_row(from.row(y), to.row(y), 1, width - 1, from.pitch, nine);
      to.row(y)[width - 1] = from.row(y)[width - 1];
    }
  });
  return 0;
}

int32_t mcvFilterGaussian5x5u8(const uint8_t* source, uint8_t* destination, uint8_t* work,
                               int32_t width, int32_t height) {
  if (!source || !destination || !work) return kFilterNull;
  if (width < 2 || height < 2) return kFilterBadSize;
  const auto five = [](const uint8_t* at, ptrdiff_t pitch) {
    return static_cast<uint8_t>(
        taps5(at[-2 * pitch], at[-pitch], at[0], at[pitch], at[2 * pitch]) >> 4);
  };
  // The border is 2 because the taps reach two samples away; a side of 2 to 4 is merely copied in
  // its direction.
  vertical_pass(packed(source, width, height), packed(work, width, height), 2, five);
  horizontal_pass(packed(work, width, height), packed(destination, width, height), 2, five);
  return 0;
}

namespace {

// One source row filtered and halved into `to`, `half` bytes, the ends weighted 11 4 1.
void pyramid_row(const uint8_t* __restrict from, uint8_t* __restrict to, int half) {
  // The two taps beyond the left end fall on the first sample, 1 + 4 + 6 = 11, which keeps the sum
  // of weights at 16; the 8 rounds to nearest.
  to[0] = static_cast<uint8_t>((11 * from[0] + 4 * from[1] + from[2] + 8) >> 4);
  for (int x = 1; x < half - 1; ++x) {
    const uint8_t* centre = from + 2 * x;
    to[x] = static_cast<uint8_t>(
        (taps5(centre[-2], centre[-1], centre[0], centre[1], centre[2]) + 8) >> 4);
  }
  // The last even column that gets sampled: widths 5 and 6 both give a `half` of 3 and end at
  // column 4.
  const uint8_t* end = from + 2 * half - 2;
  to[half - 1] = static_cast<uint8_t>((end[-2] + 4 * end[-1] + 11 * end[0] + 8) >> 4);
}

}  // namespace

int32_t mcvPyrDownGauss5x5u8c1(uint8_t* work, const uint8_t* source, int32_t width, int32_t height,
                               int32_t stride, uint8_t* destination, int32_t destination_stride) {
  if (!work || !source || !destination) return kFilterNull;
  // A side of 5 halves to 3, so the first, middle and last outputs below are distinct and the
  // source rows they name exist.
  if (width < 5 || height < 5) return kFilterBadSize;
  const int half_width = (width + 1) >> 1, half_height = (height + 1) >> 1;
  // Source row r is filtered into work row r % 5: three rows first, then two per output row.
  const auto work_row = [&](int row) { return work + ptrdiff_t{row % 5} * stride; };
  const auto filter = [&](int row) {
    pyramid_row(source + ptrdiff_t{row} * stride, work_row(row), half_width);
  };
  const auto output = [&](int y, int r0, int r1, int r2, int r3, int r4, const int(&weights)[5]) {
    const uint8_t* rows[5] = {work_row(r0), work_row(r1), work_row(r2), work_row(r3), work_row(r4)};
    uint8_t* to = destination + ptrdiff_t{y} * destination_stride;
    for (int x = 0; x < half_width; ++x) {
      int sum = 8;
      for (int tap = 0; tap < 5; ++tap) sum += weights[tap] * rows[tap][x];
      to[x] = static_cast<uint8_t>(sum >> 4);
    }
  };
  for (int row = 0; row < 3; ++row) filter(row);
  // Rows -1 and -2 are mirrored onto rows 1 and 2: 4 + 4 = 8 and 1 + 1 = 2. The bottom repeats its
  // last row instead, 1 + 4 + 6 = 11.
  output(0, 0, 1, 2, 0, 0, {6, 8, 2, 0, 0});
  // Rows 2y - 2 to 2y are still in `work` from earlier steps, so the outputs must be made in
  // rising order of y.
  for (int y = 1; y < half_height - 1; ++y) {
    filter(2 * y + 1);
    filter(2 * y + 2);
    output(y, 2 * y - 2, 2 * y - 1, 2 * y, 2 * y + 1, 2 * y + 2, {1, 4, 6, 4, 1});
  }
  // Needs no new row: the last turn of the loop filtered row 2 * half_height - 2.
  output(half_height - 1, 2 * half_height - 4, 2 * half_height - 3, 2 * half_height - 2, 0, 0,
         {1, 4, 11, 0, 0});
  return 0;
}

}  // namespace quarnel
