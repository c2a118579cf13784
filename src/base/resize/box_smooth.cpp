// Integral images and the box means built on them.
#include <algorithm>
#include <bit>

#include "base/resize/resize.h"

namespace quarnel {
namespace {

// Sums wrap in the width of Sum; a signed source adds its values in two's complement.
template <typename Sample, typename Sum>
void integrate(const uint8_t* source, int32_t source_pitch, Sum* sums, uint32_t* square_sums,
               int32_t stride, int32_t width, int32_t height) {
  for (int x = 0; x <= stride; ++x) {
    sums[x] = 0;
    if (square_sums) square_sums[x] = 0;
  }
  for (int y = 0; y < height; ++y) {
    const auto* __restrict from =
        reinterpret_cast<const Sample*>(source + ptrdiff_t{y} * source_pitch);
    const Sum* above = sums + ptrdiff_t{y} * stride;
    Sum* __restrict row = sums + ptrdiff_t{y + 1} * stride;
    row[0] = 0;
    uint32_t running = 0;
    for (int x = 0; x < width; ++x) {
      running += static_cast<uint32_t>(from[x]);
      row[x + 1] = static_cast<Sum>(running + above[x + 1]);
    }
    if (!square_sums) continue;
    const uint32_t* square_above = square_sums + ptrdiff_t{y} * stride;
    uint32_t* __restrict square_row = square_sums + ptrdiff_t{y + 1} * stride;
    square_row[0] = 0;
    uint32_t squares = 0;
    for (int x = 0; x < width; ++x) {
      squares += static_cast<uint32_t>(from[x] * from[x]);
      square_row[x + 1] = squares + square_above[x + 1];
    }
  }
}

template <typename Sum>
void integral_image(const uint8_t* source, int32_t source_pitch, uint32_t source_format, Sum* sums,
                    uint32_t* square_sums, int32_t stride, int32_t width, int32_t height) {
  if (source_format == kBlockU8) {
    integrate<uint8_t>(source, source_pitch, sums, square_sums, stride, width, height);
  } else if (source_format == kBlockI8) {
    integrate<int8_t>(source, source_pitch, sums, square_sums, stride, width, height);
  }
}

struct Range {
  int first;
  int end;
  int size() const { return end - first; }
};

// The window of a sample, clipped to [0, size).
Range window_of(int index, int window, int size) {
  const int first = index - window / 2;
  return {std::max(first, 0), std::min(first + window, size)};
}

// Means of one output row from an integral image; `rows` is the row window, already clipped.
class BoxRow {
 public:
  BoxRow(const uint32_t* sums, int32_t stride, Range rows)
      : top_(sums + ptrdiff_t{rows.first} * stride), bottom_(sums + ptrdiff_t{rows.end} * stride) {}

  uint32_t sum(Range columns) const {
    return bottom_[columns.end] - top_[columns.end] - bottom_[columns.first] + top_[columns.first];
  }

 private:
  const uint32_t* top_;
  const uint32_t* bottom_;
};

}  // namespace

int32_t smooth_block(MemHandle memory, ConstByteView source, uint32_t source_format,
                     ByteView destination, uint32_t destination_format, int32_t window,
                     BoxBorder border) {
  const int width = source.width, height = source.height;
  const bool fits = border == BoxBorder::kClipped
                        ? window > 0 && window < width && window < height
                        : window > 0 && window <= width && window <= height;
  const bool known_source = source_format == kBlockU8 || source_format == kBlockI8;
  if (!fits || !known_source || destination_format != kBlockU8) return kOk;
  const int32_t stride = width + 1;
  const Buffer<uint32_t> sums = Buffer<uint32_t>::allocate(memory, int64_t{stride} * (height + 1));
  if (!sums) return kErrOutOfMemory;
  PL31Integral_UINT32(source.data, source.pitch, source_format, sums.data(), nullptr, stride, width,
                      height);

  const auto area = static_cast<uint32_t>(window * window);
  const bool power_of_two = std::has_single_bit(static_cast<uint32_t>(window));
  const int shift = 2 * std::countr_zero(static_cast<uint32_t>(window));
  const uint64_t reciprocal = (1u << 23) / area;
  const auto full_mean = [&](uint32_t sum) -> uint32_t {
    if (power_of_two) return sum >> shift;
    return border == BoxBorder::kClipped ? (sum + area / 2) / area
                                         : static_cast<uint32_t>((sum * reciprocal) >> 23);
  };
  // Where the window fits but the last row or column of it is the image's, the border's rounded
  // division holds.
  const int inner_first = window / 2, inner_end = width - window + window / 2;
  for (int y = 0; y < height; ++y) {
    const Range rows = window_of(y, window, height);
    const BoxRow box(sums.data(), stride, rows);
    const bool full_rows = y >= inner_first && y < height - window + window / 2;
    uint8_t* __restrict to = destination.row(y);
    for (int x = 0; x < width; ++x) {
      const bool inner = full_rows && x >= inner_first && x < inner_end;
      const Range columns =
          inner ? Range{x - window / 2, x - window / 2 + window} : window_of(x, window, width);
      const uint32_t sum = box.sum(columns);
      const auto count = static_cast<uint32_t>(rows.size() * columns.size());
      uint32_t mean = 0;
      if (inner || border == BoxBorder::kZeroPadded) {
        mean = full_mean(sum);
      } else {
        mean = (sum + count / 2) / count;
      }
      to[x] = static_cast<uint8_t>(mean);
    }
  }
  return kOk;
}

void PL31Integral_UINT32(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                         uint32_t* sums, uint32_t* square_sums, int32_t stride, int32_t width,
                         int32_t height) {
  integral_image(source, source_pitch, source_format, sums, square_sums, stride, width, height);
}

void PL31Integral(const uint8_t* source, int32_t source_pitch, uint32_t source_format,
                  uint16_t* sums, uint32_t* square_sums, int32_t stride, int32_t width,
                  int32_t height) {
  integral_image(source, source_pitch, source_format, sums, square_sums, stride, width, height);
}

int32_t PL31SmoothBlock(MemHandle memory, const uint8_t* source, int32_t source_pitch,
                        uint32_t source_format, uint8_t* destination, int32_t destination_pitch,
                        uint32_t destination_format, int32_t width, int32_t height,
                        int32_t window) {
  return smooth_block(memory, {source, width, height, source_pitch}, source_format,
                      {destination, width, height, destination_pitch}, destination_format, window,
                      BoxBorder::kClipped);
}

int32_t qfmSmoothBlock(MemHandle memory, const uint8_t* source, int32_t source_pitch,
                       uint32_t source_format, uint8_t* destination, int32_t destination_pitch,
                       uint32_t destination_format, int32_t width, int32_t height, int32_t window) {
  return smooth_block(memory, {source, width, height, source_pitch}, source_format,
                      {destination, width, height, destination_pitch}, destination_format, window,
                      BoxBorder::kZeroPadded);
}

}  // namespace quarnel
