// The image stages of blemish detection: luma sampling, resizing, thresholds, label dilation,
// the Canny edge detector with its candidates, the dark-spot matcher and the soft threshold.
#include <algorithm>
#include <cstdlib>

#include "base/buffer.h"
#include "base/image/image.h"
#include "base/mask/stack_fill.h"
#include "base/numeric.h"
#include "base/resize/resample.h"
#include "base/resize/resize.h"
#include "skin/blocks.h"
#include "skin/retouch/channel_access.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

uint8_t& at(uint8_t* map, int32_t pitch, int32_t x, int32_t y) {
  return map[static_cast<ptrdiff_t>(y) * pitch + x];
}

// The dark-spot template's value per ring, by side.
struct RingRow {
  int32_t side;
  uint8_t values[11];
  // Rings in use, side / 2 + 1; PL31FSpecial writes 0 for a ring beyond them.
  int32_t count;
};
// Ring 0 is the centre pixel. The values start at 0 there and rise outwards to a plateau, so a
// window correlates positively when its middle is darker than its surround. PL31MoleMatch reaches
// these sides with scales such as 10, 17, 24 and 34.
constexpr RingRow kRings[] = {
    {7, {0, 45, 56, 56}, 4},
    {11, {0, 11, 26, 30, 30, 30}, 6},
    {15, {0, 4, 13, 21, 24, 24, 24, 24}, 8},
    {21, {0, 5, 16, 28, 38, 43, 43, 43, 43, 43, 43}, 11},
};

// The window sum of [x0, x1) x [y0, y1) from a wrapping 16-bit integral.
int32_t window_sum(const uint16_t* sums, int32_t stride, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
  // Wraps cancel in the difference modulo 65536: sums of 70000 and 69000 are stored as 4464 and
  // 3464 and still differ by 1000. The result is the true sum only while that fits a signed 16-bit
  // value.
  const uint16_t value = static_cast<uint16_t>(sums[y1 * stride + x1] - sums[y0 * stride + x1] -
                                               sums[y1 * stride + x0] + sums[y0 * stride + x0]);
  return static_cast<int16_t>(value);
}

uint32_t window_squares(const uint32_t* sums, int32_t stride, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1) {
  // Wraps cancel here modulo 2^32. A 21 x 21 window of bytes sums to at most 441 * 65025 =
  // 28,676,025, well within range.
  return sums[y1 * stride + x1] - sums[y0 * stride + x1] - sums[y1 * stride + x0] +
         sums[y0 * stride + x0];
}

}  // namespace

extern "C" {

// Point-samples the luma to width x height without averaging. An unsupported format is refused
// before anything is written; an empty target succeeds and writes nothing.
int32_t PL31ReduceImg2YCh(const SkinImage* image, uint8_t* destination, int32_t pitch,
                          int32_t width, int32_t height) {
  const ChannelAccess access(*image);
  // The YUV layouts under their own codes: another colour space stored alike holds no luma.
  const bool yuv =
      image->format == skin_code(access.view.layout) &&
      with_layout<Layout::kI444, Layout::kI422, Layout::kI420, Layout::kNv16, Layout::kNv12,
                  Layout::kNv21, Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u>(access.view.layout,
                                                                                []<Layout>() {});
  if (!yuv) return kErrUnsupportedFormat;
  if (width < 1 || height < 1) return kOk;
  // A Q16 source step, rounded down so that the last sample stays inside the image: 1920 columns
  // to 640 give 196608, and column 2 reads source column 6. In 32 bits the shift would overflow
  // from a width of 65536.
  const uint64_t sx = (static_cast<uint64_t>(static_cast<uint32_t>(image->width)) << 16) /
                      static_cast<uint32_t>(width);
  const uint64_t sy = (static_cast<uint64_t>(static_cast<uint32_t>(image->height)) << 16) /
                      static_cast<uint32_t>(height);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t source_y = static_cast<int32_t>((y * sy) >> 16);
    const PixelRow row = access.view.row(access.info, source_y);
    for (int32_t x = 0; x < width; ++x) {
      at(destination, pitch, x, y) = row.y[access.info.y_at(static_cast<int32_t>((x * sx) >> 16))];
    }
  }
  return kOk;
}

// Nearest-neighbour resize. Equal sizes are copied row by row whatever the mode; for other sizes
// only mode 0 writes, and any other mode leaves the destination untouched.
void PL31Resize(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                int32_t destination_width, int32_t destination_height, int32_t mode) {
  if (destination_width < 1 || destination_height < 1) return;
  if (source_width == destination_width && source_height == destination_height) {
    for (int32_t y = 0; y < source_height; ++y) {
      std::copy_n(source + y * source_pitch, source_width, destination + y * destination_pitch);
    }
    return;
  }
  if (mode != 0) return;
  // The added half can make the step slightly long, so a position may pass the last source sample:
  // 1 column to 3 gives a step of 32768, and column 2 lands on 65536 >> 16 = 1. That is why the
  // walks are also given the last valid index.
  const int64_t ex = (static_cast<int64_t>(source_width) * 65536 + 32768) / destination_width;
  const int64_t ey = (static_cast<int64_t>(source_height) * 65536 + 32768) / destination_height;
  resample_nearest<uint8_t>({source, source_width, source_height, source_pitch},
                            {destination, destination_width, destination_height, destination_pitch},
                            Q16Walk{ex, source_width - 1}, Q16Walk{ey, source_height - 1});
}

void PL31Reduce(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                int32_t destination_width, int32_t destination_height) {
  if (destination_width < 1 || destination_height < 1) return;
  // Rounded down with nothing added, the step keeps each position below the source size, so these
  // walks need no last index.
  const int64_t ex = static_cast<int64_t>(source_width) * 65536 / destination_width;
  const int64_t ey = static_cast<int64_t>(source_height) * 65536 / destination_height;
  resample_nearest<uint8_t>({source, source_width, source_height, source_pitch},
                            {destination, destination_width, destination_height, destination_pitch},
                            Q16Walk{ex}, Q16Walk{ey});
}

// Paints the cells equal to `key` into a map of another size and leaves the rest of the
// destination as it was. With equal sizes the whole label map is copied instead, other labels
// included.
void PL31MapToOrigin(const uint8_t* labels, int32_t pitch, int32_t width, int32_t height,
                     uint8_t* destination, int32_t destination_pitch, int32_t destination_width,
                     int32_t destination_height, int32_t key) {
  if (width == destination_width && height == destination_height) {
    PL31Resize(labels, pitch, width, height, destination, destination_pitch, width, height, 0);
    return;
  }
  if (width < 1 || height < 1) return;
  const int64_t ex = (static_cast<int64_t>(destination_width) * 65536 + 32768) / width;
  const int64_t ey = (static_cast<int64_t>(destination_height) * 65536 + 32768) / height;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (labels[y * pitch + x] != key) continue;
      // Each cell covers one more pixel than the whole part of the step, so that neighbouring
      // blocks leave no gap. From 100 columns to 400 the step is 262471: cell 10 paints columns 41
      // to 45 and cell 11 starts at 45.
      const int64_t x0 = ((x * ex) >> 16) + 1;
      const int64_t y0 = ((y * ey) >> 16) + 1;
      for (int64_t dy = y0; dy < std::min<int64_t>(y0 + (ey >> 16) + 1, destination_height); ++dy) {
        for (int64_t dx = x0; dx < std::min<int64_t>(x0 + (ex >> 16) + 1, destination_width);
             ++dx) {
          destination[dy * destination_pitch + dx] = static_cast<uint8_t>(key);
        }
      }
    }
  }
}

// The comparison is strict: with a threshold of 50, a value of 50 gives 0 and 51 gives 255.
void PL31Threshold(const uint8_t* source, int32_t source_pitch, int32_t width, int32_t height,
                   uint8_t* destination, int32_t destination_pitch, int32_t threshold) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      destination[y * destination_pitch + x] =
          static_cast<int32_t>(source[y * source_pitch + x]) > threshold ? 255 : 0;
    }
  }
}

// Writes 255, the value PL31FastNCC skips, for each source cell equal to `key`, shifted by (x0,
// y0). No bounds are checked, so the shifted block must lie inside the destination.
int32_t PL31ExcludeCandidates(MemHandle, uint8_t* destination, int32_t destination_pitch,
                              const uint8_t* source, int32_t source_pitch, int32_t key, int32_t x0,
                              int32_t y0, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (source[y * source_pitch + x] == key) {
        destination[(y + y0) * destination_pitch + x + x0] = 255;
      }
    }
  }
  return kOk;
}

void PL31ExtractValidRC(const uint8_t* map, int32_t pitch, int32_t width, int32_t height, Rect* out,
                        int32_t key) {
  // Starts inverted, so that the first match sets all four sides, right and bottom inclusive.
  // Without a match left stays greater than right, which PL31AdjustValidRect tests for.
  Rect box{width, height, 0, 0};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (map[y * pitch + x] != key) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y)};
    }
  }
  if (out != nullptr) *out = box;
}

}  // extern "C"

namespace {

// kDilate drops the other labels, kKeepOthers lets them block the growth, and kErode keeps only
// cells whose whole kernel is `key`.
enum class Morphology { kDilate, kKeepOthers, kErode };

// Reads the map and writes a separate result, so that a grown cell does not grow again in the same
// call. Only centres whose kernel fits inside the map are visited.
[[nodiscard]] int32_t morphology(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width,
                                 int32_t height, int32_t kernel_width, int32_t kernel_height,
                                 int32_t key, Morphology kind) {
  const int64_t size = static_cast<int64_t>(pitch) * height;
  auto result = Buffer<uint8_t>::allocate(memory, size);
  if (!result) return kErrOutOfMemory;
  // Whatever the loops do not write ends as 255 in the map. A dilation with a kernel side other
  // than 3 or 5 therefore clears the whole map to 255.
  std::fill_n(result.data(), size, 255);
  const bool supported =
      (kernel_width == 3 || kernel_width == 5) && (kernel_height == 3 || kernel_height == 5);
  const int32_t rx = kernel_width / 2;
  const int32_t ry = kernel_height / 2;
  if (supported || kind != Morphology::kDilate) {
    for (int32_t y = ry; y < height - ry; ++y) {
      for (int32_t x = rx; x < width - rx; ++x) {
        const uint8_t value = at(map, pitch, x, y);
        if (kind == Morphology::kKeepOthers && value != 255 && value != key) {
          at(result.data(), pitch, x, y) = value;
        }
        if (value != key) continue;
        if (kind == Morphology::kErode) {
          bool whole = true;
          for (int32_t dy = -ry; dy <= ry && whole; ++dy) {
            for (int32_t dx = -rx; dx <= rx && whole; ++dx)
              whole = at(map, pitch, x + dx, y + dy) == key;
          }
          // Survivors are written as 0, not as `key`.
          if (whole) at(result.data(), pitch, x, y) = 0;
          continue;
        }
        for (int32_t dy = -ry; dy <= ry; ++dy) {
          for (int32_t dx = -rx; dx <= rx; ++dx) {
            const uint8_t before = at(map, pitch, x + dx, y + dy);
            // When others are kept, the key spreads only over 255 or itself. A different label is
            // never overwritten, so the scan order does not matter.
            if (kind == Morphology::kDilate || before == 255 || before == key) {
              at(result.data(), pitch, x + dx, y + dy) = static_cast<uint8_t>(key);
            }
          }
        }
      }
    }
  }
  // Only `width` bytes per row go back, so the padding up to `pitch` keeps its contents.
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(result.data() + y * pitch, width, map + y * pitch);
  return kOk;
}

}  // namespace

extern "C" {

int32_t PL31Dilate(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                   int32_t kernel_width, int32_t kernel_height, int32_t key) {
  return morphology(memory, map, pitch, width, height, kernel_width, kernel_height, key,
                    Morphology::kDilate);
}

// Like PL31Dilate, but other labels away from the border survive, and kernel sides are not limited
// to 3 and 5.
int32_t PL31Dilate_KeepOthers(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width,
                              int32_t height, int32_t kernel_width, int32_t kernel_height,
                              int32_t key) {
  return morphology(memory, map, pitch, width, height, kernel_width, kernel_height, key,
                    Morphology::kKeepOthers);
}

// Changes the label as well as the shape: after the call the map holds just 0 for the eroded core
// and 255 elsewhere.
int32_t PL31Erose(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                  int32_t kernel_width, int32_t kernel_height, int32_t key) {
  return morphology(memory, map, pitch, width, height, kernel_width, kernel_height, key,
                    Morphology::kErode);
}

// Runs Sobel, non-maximum suppression and hysteresis. `edges` ends with 2 on traced edges, 1 where
// there is none and 0 on weak maxima that no strong edge reaches. `candidates` is filled
// separately, 0 for a pixel with a strong gradient and 255 otherwise. The mask (255 is skin, null
// means everywhere) limits the histogram and the candidates, not the edges.
int32_t PL31SobelCannyByMask(MemHandle memory, const uint8_t* image, int32_t image_pitch,
                             const uint8_t* mask, int32_t mask_pitch, uint8_t* candidates,
                             int32_t candidates_pitch, uint8_t* edges, int32_t edges_pitch,
                             uint16_t* gradient, int32_t gradient_pitch, int32_t width,
                             int32_t height) {
  // The outputs are reset first, so that each early return leaves them defined: no candidates, no
  // edges, zero gradient.
  for (int32_t y = 0; y < height; ++y) {
    std::fill_n(candidates + y * candidates_pitch, width, 255);
    std::fill_n(edges + y * edges_pitch, width, 1);
    if (gradient != nullptr) std::fill_n(gradient + y * gradient_pitch, width, 0);
  }
  if (width < 3 || height < 3) return kOk;
  const int64_t count = static_cast<int64_t>(width) * height;
  auto dxs = Buffer<int16_t>::zeroed(memory, count);
  auto dys = Buffer<int16_t>::zeroed(memory, count);
  auto magnitudes = Buffer<int32_t>::zeroed(memory, count);
  if (!dxs || !dys || !magnitudes) return kErrOutOfMemory;
  int32_t largest = 0;
  int64_t total = 0;
  for (int32_t y = 1; y < height - 1; ++y) {
    const uint8_t* t = image + (y - 1) * image_pitch;
    const uint8_t* m = t + image_pitch;
    const uint8_t* b = m + image_pitch;
    for (int32_t x = 1; x < width - 1; ++x) {
      const int32_t dx =
          (t[x + 1] + 2 * m[x + 1] + b[x + 1]) - (t[x - 1] + 2 * m[x - 1] + b[x - 1]);
      const int32_t dy = (b[x - 1] + 2 * b[x] + b[x + 1]) - (t[x - 1] + 2 * t[x] + t[x + 1]);
      const int32_t magnitude = std::abs(dx) + std::abs(dy);
      // Each derivative lies within 1020 either way and the magnitude within 2040, so the 16-bit
      // stores lose nothing.
      dxs[y * width + x] = static_cast<int16_t>(dx);
      dys[y * width + x] = static_cast<int16_t>(dy);
      magnitudes[y * width + x] = magnitude;
      if (gradient != nullptr) gradient[y * gradient_pitch + x] = static_cast<uint16_t>(magnitude);
      largest = std::max(largest, magnitude);
      total += magnitude;
    }
  }
  // A flat image has no edges, and `largest` divides below.
  if (largest == 0) return kOk;
  auto skin = [&](int32_t x, int32_t y) {
    return mask == nullptr || mask[y * mask_pitch + x] == 255;
  };
  int32_t histogram[257] = {};
  int32_t samples = 0;
  // Maps `largest` to the top of the histogram. Bin 256 exists because a power of two divides 2^24
  // exactly: 1024 gives a scale of 16384 and bin 256, while 1000 gives 16777 and bin 255.
  const int64_t scale = (int64_t{1} << 24) / largest;
  for (int32_t j = 0; j < height / 2; ++j) {
    for (int32_t i = 0; i < width / 2; ++i) {
      if (!skin(2 * i, 2 * j)) continue;
      ++histogram[std::min<int64_t>((magnitudes[2 * j * width + 2 * i] * scale) >> 16, 256)];
      ++samples;
    }
  }
  // Walks down from the strong end. The first hundredth of the samples is discarded as outliers,
  // then the count restarts and the walk stops once it holds a further five hundredths. With
  // 10,000 samples that is 100, then 500.
  int32_t bin = 255;
  int32_t sum = 0;
  bool reset = false;
  for (; bin >= 0; --bin) {
    sum += histogram[bin];
    if (!reset && sum >= samples / 100) {
      sum = 0;
      reset = true;
    }
    if (sum >= 5 * samples / 100) break;
  }
  // Turns the bin back into a gradient: with `largest` 1000 and bin 40, 40000 >> 8 = 156, and the
  // low threshold becomes 93.
  const int32_t high = std::clamp(
      static_cast<int32_t>((static_cast<uint32_t>(largest) * static_cast<uint32_t>(bin)) >> 8), 50,
      200);
  const int32_t low = high * 60 / 100;
  // One and a half times the mean magnitude, independent of the two edge thresholds.
  const int64_t candidate_floor = 3 * total / (2 * static_cast<int64_t>(width - 1) * (height - 1));
  for (int32_t y = 2; y < height - 2; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (magnitudes[y * width + x] > candidate_floor && skin(x, y)) {
        candidates[y * candidates_pitch + x] = 0;
      }
    }
  }
  // One entry per pixel is enough: a pixel is pushed only as it turns to 2, which happens once.
  auto stack = Buffer<BlobPoint>::allocate(memory, count);
  if (!stack) return kErrOutOfMemory;
  int64_t top = 0;
  auto m_at = [&](int32_t x, int32_t y) { return magnitudes[y * width + x]; };
  for (int32_t y = 1; y <= height - 4; ++y) {
    // True while the row's current unbroken run of maxima already has a seed. Later strong pixels
    // of the run, or those right below an edge, are marked 0 instead of pushed, because the trace
    // reaches them from their neighbour.
    bool run = false;
    for (int32_t x = 2; x <= width - 3; ++x) {
      uint8_t& edge = edges[y * edges_pitch + x];
      const int32_t m = m_at(x, y);
      if (m <= low) {
        edge = 1;
        run = false;
        continue;
      }
      const int32_t dx = dxs[y * width + x];
      const int32_t dy = dys[y * width + x];
      // The direction is found without a division: 13573 / 32768 is about 0.414, and adding |dx|
      // << 16 makes it 2.414. For dx = 100 and dy = 30, 983040 is below 1357300, so the left and
      // right neighbours are compared; dx = dy = 100 falls between the limits and takes the
      // diagonal.
      const int64_t tg22 = static_cast<int64_t>(std::abs(dx)) * 13573;
      const int64_t tg67 = tg22 + (static_cast<int64_t>(std::abs(dx)) << 16);
      const int64_t along = static_cast<int64_t>(std::abs(dy)) << 15;
      bool maximum;
      if (along < tg22) {
        // Strict on one side only, so that of two equal neighbours exactly the first counts as the
        // maximum.
        maximum = m > m_at(x - 1, y) && m >= m_at(x + 1, y);
      } else if (along > tg67) {
        maximum = m > m_at(x, y - 1) && m >= m_at(x, y + 1);
      } else {
        // Derivatives of the same sign point along the falling diagonal, those of opposite signs
        // along the rising one.
        const int32_t s = (dx < 0) != (dy < 0) ? -1 : 1;
        maximum = m > m_at(x - s, y - 1) && m > m_at(x + s, y + 1);
      }
      if (!maximum) {
        edge = 1;
        run = false;
      } else if (m > high && !run && edges[(y - 1) * edges_pitch + x] != 2) {
        edge = 2;
        stack[top++] = {x, y};
        run = true;
      } else {
        edge = 0;
      }
    }
  }
  // Hysteresis: each 0 among the eight neighbours of an edge becomes an edge and is traced in
  // turn. Pixels marked 1 stop the trace.
  while (top > 0) {
    const BlobPoint p = stack[--top];
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t x = p.x + dx;
        const int32_t y = p.y + dy;
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        uint8_t& edge = edges[y * edges_pitch + x];
        if (edge != 0) continue;
        edge = 2;
        stack[top++] = {x, y};
      }
    }
  }
  return kOk;
}

// Draws concentric square rings. Side 7 has the middle row 56 56 45 0 45 56 56. A side without a
// row of its own uses the values for 7, with 0 beyond their four rings.
void PL31FSpecial(uint8_t* buffer, int32_t pitch, int32_t side) {
  if (side < 1) return;
  const RingRow* row = &kRings[0];
  for (const RingRow& candidate : kRings) {
    if (candidate.side == side) row = &candidate;
  }
  const int32_t centre = side / 2;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const int32_t ring = std::max(std::abs(x - centre), std::abs(y - centre));
      buffer[y * pitch + x] = ring < row->count ? row->values[ring] : 0;
    }
  }
}

// Normalised cross-correlation of a square ring template with each window, computed from the
// integral images. `candidates` is both read and written: only zeros are tried, and a window that
// does not correlate positively is struck out for later calls. The template must be tightly
// packed, with n / 2 below 32 for the ring table.
void PL31FastNCC(const uint16_t* sums, const uint32_t* square_sums, int32_t stride, int32_t width,
                 int32_t rows, const uint8_t* templ, int32_t template_width, int32_t,
                 uint8_t* candidates, int32_t candidates_pitch, uint8_t* response,
                 int32_t response_pitch) {
  const int32_t n = template_width;
  uint32_t template_sum = 0;
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) template_sum += templ[y * n + x];
  }
  const uint32_t mean256 = template_sum * 256 / static_cast<uint32_t>(n * n);
  int64_t spread = 0;
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      // Both terms are sixteen times their value, so each square is 256 times too large; the shift
      // by 8 after the loop removes that.
      spread += square(16 * static_cast<int64_t>(templ[y * n + x]) - (mean256 >> 4));
    }
  }
  const int64_t template_variance = spread >> 8;
  int32_t bits = 0;
  while ((1 << bits) <= n) ++bits;
  // A fixed-point 1 / n, slightly high so that exact multiples do not round down. For n = 7 the
  // factor is 74899 with a shift of 19, and a sum of 700 gives 100.
  const int64_t factor = ((int64_t{1} << bits) - 1 + (int64_t{1} << (bits + 16))) / n;
  const int32_t shift = bits + 16;
  const uint8_t* middle = templ + (n / 2) * n;
  int64_t rings[32] = {};
  // The template is a stack of nested squares, so its middle row describes it fully. The outermost
  // value, less the mean, weighs the whole window; each further entry is the step in value from
  // one ring to the next one inwards.
  rings[0] = static_cast<int64_t>(middle[0]) * 256 - mean256;
  for (int32_t j = 1; j <= n / 2; ++j) rings[j] = static_cast<int64_t>(middle[j]) - middle[j - 1];
  for (int32_t y = 0; y < rows - n; ++y) {
    for (int32_t x = 0; x < width - n; ++x) {
      uint8_t& candidate = candidates[y * candidates_pitch + x];
      if (candidate != 0) continue;
      const int64_t s = window_sum(sums, stride, x, y, x + n, y + n);
      const int64_t ss = window_squares(square_sums, stride, x, y, x + n, y + n);
      // The window's sum of squared deviations: its n * n pixels make the mean term (s / n)
      // squared. A flat window gives zero or less and is left undecided.
      const int64_t p = ss - square((s * factor) >> shift);
      if (p <= 0) continue;
      int64_t denominator;
      // The branches all compute about p * template_variance / 256 and differ in which operand is
      // shifted, and when.
      if (p > 65536) {
        denominator = (p >> 8) * template_variance;
      } else if (template_variance > 65536) {
        denominator = p * (template_variance >> 8);
      } else if (p < 65536 && template_variance < 65536) {
        denominator = (p * template_variance) >> 8;
      } else {
        continue;
      }
      if (denominator <= 0) continue;
      // Adds the nested squares, each inset by j, which gives the covariance with four table reads
      // per ring instead of n * n products.
      int64_t r = (rings[0] * s) >> 8;
      for (int32_t j = 1; j <= n / 2; ++j) {
        if (rings[j] != 0)
          r += rings[j] * window_sum(sums, stride, x + j, y + j, x + n - j, y + n - j);
      }
      // This is 256 times the squared correlation. A correlation of 0.5 gives 64 and a response of
      // 160, a perfect match is clamped to 255, and 128 means no correlation.
      const int64_t q =
          static_cast<int64_t>(static_cast<uint64_t>(r * r) / static_cast<uint64_t>(denominator));
      const int32_t value =
          static_cast<int32_t>(std::clamp<int64_t>(r > 0 ? 128 + q / 2 : 128 - q / 2, 0, 255));
      uint8_t& out = response[y * response_pitch + x];
      if (value > 128) {
        // The best scale wins; PL31MoleMatch clears the response once before its first call.
        out = std::max<uint8_t>(out, static_cast<uint8_t>(value));
      } else {
        candidate = 255;
      }
    }
  }
}

// Matches dark spots of several sizes and leaves in `response` the best score per pixel. The scale
// `first` is always tried; later ones follow by `step` while they stay below `end`.
int32_t PL31MoleMatch(MemHandle memory, const uint8_t* image, int32_t image_pitch, int32_t width,
                      int32_t height, uint8_t* candidates, int32_t candidates_pitch,
                      uint8_t* response, int32_t response_pitch, int32_t first, int32_t end,
                      int32_t step) {
  // Always odd, so the template has a centre pixel: scale 10 gives side 7 and scale 34 gives 21.
  auto side_of = [](int32_t scale) { return 2 * ((3 * scale) / 10) + 1; };
  // An upper bound used for sizing: 10 to 34 by 12 gives 34, although the loop stops after 22.
  const int32_t last = step > 0 && end > first ? first + step * ((end - first) / step) : first;
  const int32_t largest = std::max(side_of(last), side_of(first));
  auto templ = Buffer<uint8_t>::allocate(memory, std::max(625, largest * largest));
  if (!templ) return kErrOutOfMemory;
  for (int32_t y = 0; y < height; ++y) std::fill_n(response + y * response_pitch, width, 0);
  // The integral tables need width + 1 columns; this rounds that up to a multiple of four.
  const int32_t stride = (width + 4) & ~3;
  // Doubles the strips until the two tables, at 2 + 4 bytes per entry, fit the limit. A stride of
  // 1024 with 1000 rows needs four strips of 250 rows.
  int32_t strips = 1;
  while (static_cast<int64_t>(stride / strips) * height * 6 + 102400 > 2097152) strips *= 2;
  const int32_t strip_height = height / strips;
  // Every strip but the last also reads this many rows of the next, so that windows starting near
  // its end are complete.
  const int32_t overlap = side_of(last);
  auto sums = Buffer<uint16_t>::allocate(
      memory, static_cast<int64_t>(stride) * (std::min(strip_height + overlap, height) + 1));
  auto squares = Buffer<uint32_t>::allocate(
      memory, static_cast<int64_t>(stride) * (std::min(strip_height + overlap, height) + 1));
  if (!sums || !squares) return kErrOutOfMemory;
  for (int32_t strip = 0; strip < strips; ++strip) {
    const int32_t top = strip * strip_height;
    const int32_t rows =
        std::min(strip == strips - 1 ? strip_height : strip_height + overlap, height - top);
    // One pair of tables per strip serves all the scales.
    PL31Integral(image + static_cast<ptrdiff_t>(top) * image_pitch, image_pitch, kBlockU8,
                 sums.data(), squares.data(), stride, width, rows);
    for (int32_t scale = first;; scale += step) {
      const int32_t side = side_of(scale);
      const int32_t centre = side / 2;
      PL31FSpecial(templ.data(), side, side);
      // PL31FastNCC indexes by a window's top-left corner; the shifted pointers move its results
      // to the window's centre, where all scales of one spot meet.
      PL31FastNCC(sums.data(), squares.data(), stride, width, rows, templ.data(), side, side,
                  candidates + static_cast<ptrdiff_t>(top + centre) * candidates_pitch + centre,
                  candidates_pitch,
                  response + static_cast<ptrdiff_t>(top + centre) * response_pitch + centre,
                  response_pitch);
      if (step <= 0 || scale + step >= end) break;
    }
  }
  return kOk;
}

// Turns the response into blobs of `fill`. Peaks above `high` are collected, and each then floods
// the connected pixels above a threshold of its own. Values below `low` become 128, the response
// that stands for no correlation.
int32_t PL31SoftThres(MemHandle memory, uint8_t* response, int32_t pitch, int32_t width,
                      int32_t height, BlobPoint* stack, int32_t capacity, int32_t high, int32_t low,
                      int32_t percent, int32_t fill) {
  constexpr int32_t kSeeds = 1024;
  auto positions = Buffer<BlobPoint>::allocate(memory, kSeeds);
  auto values = Buffer<int32_t>::allocate(memory, kSeeds);
  if (!positions || !values) return kErrOutOfMemory;
  int32_t seeds = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) at(response, pitch, x, y) = 128;
    }
  }
  for (int32_t y = 1; y < height - 1; ++y) {
    for (int32_t x = 1; x < width - 1; ++x) {
      uint8_t& value = at(response, pitch, x, y);
      if (value > high) {
        // Neighbours already set to 128 were below low, so below this value either way.
        const bool peak =
            value >= at(response, pitch, x - 1, y) && value >= at(response, pitch, x + 1, y) &&
            value >= at(response, pitch, x, y - 1) && value >= at(response, pitch, x, y + 1);
        // Equal neighbours all count as peaks. Once the table holds 1024, later peaks in scan
        // order are dropped.
        if (peak && seeds < kSeeds) {
          positions[seeds] = {x, y};
          values[seeds++] = value;
        }
      } else if (value < low) {
        value = 128;
      }
    }
  }
  // A selection sort into ascending order; the loop after it runs backwards, so the strongest peak
  // floods first.
  for (int32_t i = 0; i < seeds; ++i) {
    int32_t smallest = i;
    for (int32_t j = i + 1; j < seeds; ++j) {
      if (values[j] < values[smallest]) smallest = j;
    }
    std::swap(values[i], values[smallest]);
    std::swap(positions[i], positions[smallest]);
  }
  for (int32_t i = seeds - 1; i >= 0; --i) {
    // Taken from the saved values, because an earlier flood may have overwritten the response
    // here.
    const int32_t g = values[i];
    // `high` - 256 is negative, so t1 falls from 0 towards -10 as the peak grows, and a strong
    // peak spreads further down. With `high` 200 and `percent` 90, a peak of 201 keeps 90 percent
    // and stops at 181; a peak of 255 has t1 = -9, keeps 81 percent and stops at 206.
    const int32_t t1 = ((g - high) * 10) / (high - 256);
    const int32_t threshold = std::max((g * (((t1 + percent) * 256 + 50) / 100) + 128) >> 8, low);
    // At 128 or below the flood would run into the neutral background.
    if (threshold <= 128) continue;
    auto qualifies = [&](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < width && y < height &&
             at(response, pitch, x, y) >= threshold && at(response, pitch, x, y) != fill;
    };
    // The cast relies on BlobPoint having the layout of StackPoint<int32_t>; `capacity` counts
    // entries of that type.
    auto* points = reinterpret_cast<StackPoint<int32_t>*>(stack);
    stack_fill(
        points, capacity, positions[i].x, positions[i].y,
        [&](int32_t x, int32_t y) {
          if (x < 0 || y < 0 || x >= width || y >= height) return false;
          at(response, pitch, x, y) = static_cast<uint8_t>(fill);
          return true;
        },
        qualifies);
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
