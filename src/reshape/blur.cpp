// Box and three-box Gaussian blur, and the bilinear resizers.
//
// The box blur averages over the window clipped to the image (borders are not repeated): with S the
// sum of the n pixels inside, the output is S floor(2^23 / n) >> 23. It runs on summed-area
// tables, so its cost does not depend on the window.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/buffer.h"
#include "base/numeric.h"
#include "reshape/records.h"

namespace quarnel {
namespace {

// Samples of one channel, at `step` bytes from one another in a row.
struct ChannelView {
  uint8_t* data;
  int32_t pitch;
  int step;
  // The row offset is computed in ptrdiff_t, so that a large image does not overflow an int.
  uint8_t& at(int x, int y) const { return data[static_cast<ptrdiff_t>(y) * pitch + x * step]; }
};

// Blurs `count` channels of a w x h image into `out` (w x h per channel, row-major).
bool blur_channels(MemHandle memory, const int32_t* samples, int count, int w, int h, int left,
                   int top, int right, int bottom, int32_t* out) {
  // The table has one more row and column than the image, both zero, so windows that touch the top
  // or left border need no special case.
  const int64_t stride = int64_t{w} + 1;
  auto sums = Buffer<int64_t>::allocate(memory, stride * (h + 1));
  if (!sums) return false;
  for (int channel = 0; channel < count; ++channel) {
    const int32_t* plane = samples + static_cast<ptrdiff_t>(channel) * w * h;
    std::fill_n(sums.data(), stride, 0);
    for (int y = 0; y < h; ++y) {
      int64_t running = 0;
      int64_t* row = sums.data() + (y + 1) * stride;
      const int64_t* above = row - stride;
      row[0] = 0;
      for (int x = 0; x < w; ++x) {
        running += plane[static_cast<ptrdiff_t>(y) * w + x];
        // Each entry is the sum of all samples above and to the left: the entry above plus the
        // running sum of this row.
        row[x + 1] = above[x + 1] + running;
      }
    }
    int32_t* result = out + static_cast<ptrdiff_t>(channel) * w * h;
    for (int y = 0; y < h; ++y) {
      // Window ends are exclusive and clipped: in a row of 10 with 2 samples on each side, x = 0
      // covers 0 to 2 and x = 9 covers 7 to 9.
      const int y0 = std::max(0, y - top), y1 = std::min(h, y + bottom + 1);
      for (int x = 0; x < w; ++x) {
        const int x0 = std::max(0, x - left), x1 = std::min(w, x + right + 1);
        // The strips above and to the left are subtracted, and their shared corner, taken off
        // twice, is added back.
        const int64_t sum = sums[y1 * stride + x1] - sums[y0 * stride + x1] -
                            sums[y1 * stride + x0] + sums[y0 * stride + x0];
        const int64_t n = int64_t{x1 - x0} * (y1 - y0);
        // Both the reciprocal and the shift round down, so a flat area can lose one level: nine
        // samples of 100 give 900 * 932067 >> 23 = 99, while four give exactly 100.
        result[static_cast<ptrdiff_t>(y) * w + x] =
            static_cast<int32_t>((sum * ((int64_t{1} << 23) / n)) >> 23);
      }
    }
  }
  return true;
}

// One output position as a pair of neighbours to blend. The weight runs from 0 to 128 inclusive.
struct Weight {
  int index;
  int weight;  // 1/128, towards index + 1.
};

// Splits a sample position into its left neighbour and a rounded fraction: 2.25 gives index 2 and
// weight 32. Positions before the first sample use that sample alone.
Weight weight_of(float position, int size) {
  if (position < 0) return {0, 0};
  const int index = std::min(static_cast<int>(std::floor(position)), size - 1);
  int weight = static_cast<int>(std::floor((position - std::floor(position)) * 128.0f + 0.5f));
  // The last sample has no right neighbour. Weight 0 is also the sign for callers not to read
  // index + 1.
  if (index + 1 >= size) weight = 0;
  return {index, weight};
}

// The inputs carry a factor of 128 from the horizontal step and the weight adds another, hence the
// shift by 14 with 8192 as the rounding half. For 100 and 200 at weight 64: (12800 * 128 + 64 *
// 12800 + 8192) >> 14 = 150.
int vertical(int upper, int lower, int weight) {
  return (upper * 128 + weight * (lower - upper) + 8192) >> 14;
}

// kLumaOnly writes at the luma positions of a packed row and leaves the chroma bytes between them
// as they are.
enum class Output { kSame, kBgr24, kLumaOnly };

int32_t resize(MemHandle memory, const Offscreen* source, uint8_t* destination, int32_t dw,
               int32_t dh, int32_t pitch, Output output) {
  if (source == nullptr || destination == nullptr || dw <= 0 || dh <= 0) return kResultInvalidParam;
  const uint32_t format = source->format;
  const bool rgb = format == kFormatBgr || format == kFormatRgb;
  const bool packed = format == kFormatYuyv || format == kFormatY1vy0u;
  // Luma alone needs a packed source, and B, G, R output takes kFormatYuyv but not kFormatY1vy0u.
  // Other combinations are refused before anything is written.
  if (output == Output::kLumaOnly ? !packed
      : output == Output::kBgr24  ? !(rgb || format == kFormatYuyv)
                                  : !(rgb || packed)) {
    return kResultUnsupported;
  }
  // Where a packed row keeps its samples.
  const LayoutInfo info = describe(layout_of_host(format));
  const int sw = source->width, sh = source->height;
  auto columns = Buffer<Weight>::allocate(memory, dw);
  auto rows = Buffer<Weight>::allocate(memory, dh);
  auto nearest = Buffer<int>::allocate(memory, dw);
  if (!columns || !rows || !nearest) return kResultOutOfMemory;
  for (int j = 0; j < dw; ++j) {
    // Aligns pixel centres instead of corners: going from 4 columns to 2, column 0 falls at 0.5 *
    // 2 - 0.5 = 0.5, halfway between source columns 0 and 1.
    const float x = (static_cast<float>(j) + 0.5f) * (static_cast<float>(sw) / dw) - 0.5f;
    columns[j] = weight_of(x, sw);
    // This is the left neighbour, not the rounded position: 0.9 still takes its chroma from column
    // 0.
    nearest[j] = columns[j].index;
  }
  for (int i = 0; i < dh; ++i) {
    rows[i] = weight_of(static_cast<float>(sh) / dh * (static_cast<float>(i) + 0.5f) - 0.5f, sh);
  }
  const int channels = rgb ? 3 : 1;
  const auto sample = [&](int x, int y, int channel) -> int {
    const uint8_t* row = source->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * source->pi32Pitch[0];
    return rgb ? row[3 * x + channel] : row[info.y_at(x)];
  };
  const auto horizontal = [&](int j, int y, int channel) {
    const Weight& c = columns[j];
    const int value = sample(c.index, y, channel);
    // The result is 128 times the sample value. The branch keeps the last column from reading past
    // the row's end.
    return c.weight == 0 ? value * 128
                         : value * 128 + c.weight * (sample(c.index + 1, y, channel) - value);
  };
  for (int i = 0; i < dh; ++i) {
    const Weight& r = rows[i];
    // With weight 0 the row below is not read, as it may lie outside the image. The chroma mean
    // further down follows the same rule.
    const bool two_rows = r.weight != 0;
    uint8_t* out = destination + static_cast<ptrdiff_t>(i) * pitch;
    for (int j = 0; j < dw; ++j) {
      for (int channel = 0; channel < channels; ++channel) {
        const int upper = horizontal(j, r.index, channel);
        const int lower = two_rows ? horizontal(j, r.index + 1, channel) : upper;
        const int value = two_rows ? vertical(upper, lower, r.weight) : (upper * 128 + 8192) >> 14;
        if (rgb) {
          out[3 * j + channel] = clamp_u8(value);
        } else if (output == Output::kBgr24) {
          out[3 * j] = clamp_u8(value);  // Luma for now; turned into B, G, R below.
        } else {
          out[info.y_at(j)] = clamp_u8(value);
        }
      }
    }
    if (rgb || output == Output::kLumaOnly) continue;
    // Each destination pair: the mean of the nearest chroma of its two pixels over the rows used.
    // A last pixel without a partner takes its own, for B, G, R; a packed row has no room for it.
    for (int j = 0; j < dw; j += 2) {
      const int pixels = std::min(2, dw - j);
      if (pixels == 1 && output == Output::kSame) break;
      int sum_u = 0, sum_v = 0;
      const int row_count = two_rows ? 2 : 1;
      for (int k = 0; k < row_count; ++k) {
        const uint8_t* row =
            source->ppu8Plane[0] + static_cast<ptrdiff_t>(r.index + k) * source->pi32Pitch[0];
        for (int p = 0; p < pixels; ++p) {
          sum_u += row[info.u_at(nearest[j + p])];
          sum_v += row[info.v_at(nearest[j + p])];
        }
      }
      const int samples = row_count * pixels;
      // Adding half the count rounds to nearest: four samples with the sum 10 give (10 + 2) / 4 =
      // 3.
      const int u = (sum_u + samples / 2) / samples;
      const int v = (sum_v + samples / 2) / samples;
      if (output == Output::kSame) {
        out[info.u_at(j)] = static_cast<uint8_t>(u);
        out[info.v_at(j)] = static_cast<uint8_t>(v);
        continue;
      }
      for (int p = 0; p < pixels; ++p) {
        uint8_t* pixel = out + 3 * (j + p);
        // The luma was parked in the first byte and has to be read before the three channels are
        // written over it. Factors are scaled by 2^14: luma 100 with u = 128 and v = 138 gives red
        // 114, green 93 and blue 100.
        const int y = pixel[0] * 16384;
        pixel[2] = clamp_u8((y + 22987 * (v - 128) + 8192) >> 14);
        pixel[1] = clamp_u8((y - 5636 * (u - 128) - 11698 * (v - 128) + 8192) >> 14);
        pixel[0] = clamp_u8((y + 29049 * (u - 128) + 8192) >> 14);
      }
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

// Returns 1 when done and 0 when an argument is refused or memory runs out. The window must be
// wider than one pixel both ways, so a blur along one axis alone is refused.
int32_t qdlBoxBlurA(MemHandle memory, const uint8_t* source, int32_t width, int32_t height,
                    int32_t pitch, uint32_t format, uint8_t* destination, int32_t left, int32_t top,
                    int32_t right, int32_t bottom) {
  if (source == nullptr || destination == nullptr || left < 0 || top < 0 || right < 0 ||
      bottom < 0 || left + right == 0 || top + bottom == 0 || width <= 0 || height <= 0) {
    return 0;
  }
  // Does not change the output, since the window is clipped to the image anyway, but keeps y +
  // bottom + 1 from overflowing.
  bottom = std::min(bottom, height - 1);
  const bool three = format == kFormatBgr;
  const bool packed = format == kFormatYuyv || format == kFormatY1vy0u;
  // A format that is neither kFormatBgr nor packed is treated as a single plane of bytes.
  const int count = three || packed ? 3 : 1;
  const LayoutInfo info = describe(layout_of_host(format));
  const int64_t pixels = int64_t{width} * height;
  // All samples are copied out before any result is written, so source and destination may be the
  // same buffer. The later Gaussian passes depend on this.
  auto samples = Buffer<int32_t>::allocate(memory, pixels * count);
  auto blurred = Buffer<int32_t>::allocate(memory, pixels * count);
  if (!samples || !blurred) return 0;
  const auto channel = [&](const uint8_t* data, int c) -> ChannelView {
    uint8_t* bytes = const_cast<uint8_t*>(data);
    if (three) return {bytes + c, pitch, 3};
    return {bytes, pitch, 1};
  };
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = source + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(y) * width + x;
      // Packed chroma is spread to one sample per pixel, so the same window, counted in pixels,
      // serves luma and chroma.
      if (packed) {
        samples[at] = row[info.y_at(x)];
        samples[pixels + at] = row[info.u_at(x)];
        samples[2 * pixels + at] = row[info.v_at(x)];
      } else {
        for (int c = 0; c < count; ++c) samples[c * pixels + at] = channel(source, c).at(x, y);
      }
    }
  }
  if (!blur_channels(memory, samples.data(), count, width, height, left, top, right, bottom,
                     blurred.data())) {
    return 0;
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* row = destination + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(y) * width + x;
      if (packed) {
        row[info.y_at(x)] = static_cast<uint8_t>(blurred[at]);
        // A pair's chroma is written once, at its second pixel, as the mean of both blurred values
        // rounded down: 101 and 104 give 102. The last pixel of an odd width has no partner, and
        // no chroma is written for it.
        if ((x & 1) == 1) {
          row[info.u_at(x)] =
              static_cast<uint8_t>((blurred[pixels + at - 1] + blurred[pixels + at]) >> 1);
          row[info.v_at(x)] =
              static_cast<uint8_t>((blurred[2 * pixels + at - 1] + blurred[2 * pixels + at]) >> 1);
        }
      } else {
        for (int c = 0; c < count; ++c) {
          channel(destination, c).at(x, y) = static_cast<uint8_t>(blurred[c * pixels + at]);
        }
      }
    }
  }
  return 1;
}

int32_t qdlGaussianBlurA(MemHandle memory, const uint8_t* source, int32_t width, int32_t height,
                         int32_t pitch, uint32_t format, uint8_t* destination, int32_t size) {
  if (source == nullptr || destination == nullptr) return 0;
  if (size <= 1) {
    if (source != destination) {
      // Copies whole rows with their padding, so both buffers must hold height * pitch bytes.
      std::memcpy(destination, source, static_cast<size_t>(height) * pitch);
    }
    return 1;
  }
  // An even size grows by one so that the window has a centre: 4 becomes 5, with a radius of 2.
  const int32_t odd = size | 1;
  // A window wider than the image is refused: at width 5, size 5 passes and size 6, which becomes
  // 7, does not. Height is not tested, as the box blur clips the window there.
  if (odd - 1 >= width) return 0;
  // Three box passes; a pass that fails fails the blur, which would otherwise pass for done.
  const int32_t radius = (odd - 1) / 2;
  // The first pass reads the source and the next two rework the destination in place. After a
  // failure the destination may hold the result of fewer passes.
  for (int pass = 0; pass < 3; ++pass) {
    if (qdlBoxBlurA(memory, pass == 0 ? source : destination, width, height, pitch, format,
                    destination, radius, radius, radius, radius) != 1) {
      return 0;
    }
  }
  return 1;
}

int32_t ozmImageResize_BL(MemHandle memory, const Offscreen* source, uint8_t* destination,
                          int32_t width, int32_t height, int32_t pitch) {
  return resize(memory, source, destination, width, height, pitch, Output::kSame);
}

int32_t ImageResize_BL_ToBGR24(MemHandle memory, const Offscreen* source, uint8_t* destination,
                               int32_t width, int32_t height, int32_t pitch) {
  return resize(memory, source, destination, width, height, pitch, Output::kBgr24);
}

int32_t ImageResize_BL_Y(MemHandle memory, const Offscreen* source, uint8_t* destination,
                         int32_t width, int32_t height, int32_t pitch) {
  return resize(memory, source, destination, width, height, pitch, Output::kLumaOnly);
}

}  // extern "C"
}  // namespace quarnel
