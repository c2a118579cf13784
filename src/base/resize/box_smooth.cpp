// Integral images and the box means built on them.
#include <algorithm>
#include <bit>

#include "base/resize/resize.h"
#include "base/vectorise.h"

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

// How a window's sum becomes a mean: a full window of a power-of-two size is shifted; otherwise
// a clipped window is divided by its pixel count, rounded, and a zero-padded one multiplied by
// floor(2^23 / d^2) and shifted. The product stays below 2^31 for unsigned sources. The clipped
// border divides signed, so that a signed source's negative sums keep their sign there.
struct MeanRule {
  BoxBorder border;
  bool power_of_two;
  int shift;
  uint32_t area;
  uint32_t reciprocal;

  uint32_t full(uint32_t sum) const {
    if (power_of_two) return sum >> shift;
    return border == BoxBorder::kClipped ? (sum + area / 2) / area : (sum * reciprocal) >> 23;
  }
  uint32_t partial(uint32_t sum, uint32_t count) const {
    if (border != BoxBorder::kClipped) return full(sum);
    const auto total = static_cast<int32_t>(sum), pixels = static_cast<int32_t>(count);
    return static_cast<uint32_t>((total + pixels / 2) / pixels);
  }
};

// The rows of the integral image that bound a row window.
struct WindowRows {
  const uint32_t* top;
  const uint32_t* bottom;
  int count;

  uint32_t sum(int left, int right) const {
    return bottom[right] - top[right] - bottom[left] + top[left];
  }
};

// Columns [first, end), whose windows [x - d/2, x - d/2 + d) lie inside the row.
void full_windows(WindowRows rows, uint8_t* to, int first, int end, int window, MeanRule rule) {
  const int reach = window / 2;
  for (int x = first; x < end; ++x) {
    to[x] = static_cast<uint8_t>(rule.full(rows.sum(x - reach, x - reach + window)));
  }
}

// Columns [first, end) with their windows clipped to [0, width); a window that still fits there
// takes the border's rule.
void clipped_windows(WindowRows rows, uint8_t* to, int first, int end, int window, int width,
                     MeanRule rule) {
  for (int x = first; x < end; ++x) {
    const Range columns = window_of(x, window, width);
    const auto count = static_cast<uint32_t>(rows.count * columns.size());
    const uint32_t sum = rows.sum(columns.first, columns.end);
    to[x] = static_cast<uint8_t>(rule.partial(sum, count));
  }
}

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
  const MeanRule rule{border, std::has_single_bit(static_cast<uint32_t>(window)),
                      2 * std::countr_zero(static_cast<uint32_t>(window)), area, (1u << 23) / area};
  // Interior pixels are those in [d/2, size - d + d/2); the last pixel whose window still fits
  // belongs to the border.
  const int inner_first = window / 2;
  const int inner_end = std::max(inner_first, width - window + window / 2);
  vectorised([&] {
    for (int y = 0; y < height; ++y) {
      const Range rows = window_of(y, window, height);
      const WindowRows bounds{sums.data() + ptrdiff_t{rows.first} * stride,
                              sums.data() + ptrdiff_t{rows.end} * stride, rows.size()};
      uint8_t* to = destination.row(y);
      const bool full_rows = y >= inner_first && y < height - window + window / 2;
      if (!full_rows) {
        clipped_windows(bounds, to, 0, width, window, width, rule);
        continue;
      }
      clipped_windows(bounds, to, 0, inner_first, window, width, rule);
      full_windows(bounds, to, inner_first, inner_end, window, rule);
      clipped_windows(bounds, to, inner_end, width, window, width, rule);
    }
  });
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
