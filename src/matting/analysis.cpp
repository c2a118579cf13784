// The image-analysis toolkit of plain images: grey conversion, inversion, bounds and centres,
// thresholds, edge weights, local deviations, pixelwise arithmetic, run erasing, gap filling,
// and grey and colour histograms.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "matting/pixels.h"

namespace quarnel {
namespace {

// Walks plain images row by row and hands its results back through counters, rectangles or an
// output image that the caller provides. The pixelwise operations share one template that checks
// sizes and visits the bytes. The two deviation calls share a window loop and differ in which
// pixels they take and how they scale the sum, and the two grey histograms share a helper that
// first brings the image to one channel. No state is kept between calls, so the exported functions
// can be used in any order.
bool same_size(const PlainImage* a, const PlainImage* b) {
  return a && b && a->width == b->width && a->height == b->height;
}

// Applies f byte by byte, so channels are treated alike and their order does not matter. Each
// output byte depends only on the input bytes at the same position, so out may be a or b itself.
template <typename Combine>
[[nodiscard]] int32_t combine(const PlainImage* a, const PlainImage* b, PlainImage* out,
                              Combine f) {
  // Only width and height are compared. The row length below comes from a, so the rows of b and
  // out must hold at least as many bytes as those of a.
  if (!same_size(a, b) || !same_size(a, out)) return kSkinExtractInvalid;
  const int32_t bytes = a->width * a->channels * (a->depth / 8);
  for (int32_t y = 0; y < a->height; ++y) {
    for (int32_t x = 0; x < bytes; ++x) {
      out->rows[y][x] = static_cast<uint8_t>(f(a->rows[y][x], b->rows[y][x]));
    }
  }
  return kOk;
}

// For every pixel at least r from each border that `select` takes, per channel the sum of
// |window pixel - centre pixel| over the (2r + 1)^2 window, through `scale`, into the 32-bit
// three-channel output. A negative radius selects nothing.
template <typename Select, typename Scale>
void window_deviations(const PlainImage& window, const PlainImage& centre, PlainImage& out,
                       int32_t r, Select select, Scale scale) {
  if (r < 0) return;
  for (int32_t y = r; y < window.height - r; ++y) {
    for (int32_t x = r; x < window.width - r; ++x) {
      if (!select(x, y)) continue;
      const uint8_t* middle = pixel_at(centre, x, y);
      int64_t sums[3] = {};
      for (int32_t v = -r; v <= r; ++v)
        for (int32_t u = -r; u <= r; ++u) {
          const uint8_t* p = pixel_at(window, x + u, y + v);
          for (int ch = 0; ch < 3; ++ch) sums[ch] += std::abs(p[ch] - middle[ch]);
        }
      // The output rows are addressed as bytes, but each pixel holds three 32-bit values, so the
      // index steps by 3 after the cast. Pixels that are skipped or lie within r of a border keep
      // what the output held before.
      int32_t* deviations = reinterpret_cast<int32_t*>(out.rows[y]) + 3 * x;
      for (int ch = 0; ch < 3; ++ch) deviations[ch] = scale(sums[ch]);
    }
  }
}

// Counts into 256 counters, one per grey level. A null mask counts every pixel, otherwise only
// pixels whose mask byte is exactly 255 count. An unsupported channel count returns before the
// counters are cleared, so they keep their old contents.
[[nodiscard]] int32_t grey_histogram(MemHandle memory, const PlainImage* image,
                                     const PlainImage* mask, int32_t* counters) {
  PlainOwner grey(memory, create_bytes(memory, image->width, image->height));
  if (!grey) return kErrOutOfMemory;
  if (image->channels == 3) {
    qfvideomskd_RGB2Grey(image, grey.get());
  } else if (image->channels == 1) {
    copy_rows(*image, *grey);
  } else {
    return kSkinExtractInvalid;
  }
  std::fill_n(counters, 256, 0);
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < image->width; ++x) {
      if (!mask || byte_at(*mask, x, y) == 255) ++counters[byte_at(*grey, x, y)];
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

int32_t qfvideomskd_RGB2Grey(const PlainImage* colour, PlainImage* grey) {
  if (!same_size(colour, grey)) return kSkinExtractInvalid;
  for (int32_t y = 0; y < colour->height; ++y) {
    for (int32_t x = 0; x < colour->width; ++x) {
      const uint8_t* p = pixel_at(*colour, x, y);
      // The fixed-point weights for red (byte 2), green and blue (byte 0) add up to 65535, not
      // 65536, so the shift rounds white down: 255 * 65535 >> 16 is 254. The sum fits easily in 32
      // bits.
      byte_at(*grey, x, y) =
          static_cast<uint8_t>((19595 * p[2] + 38469 * p[1] + 7471 * p[0]) >> 16);
    }
  }
  return kOk;
}

int32_t qfvideomskd_ReverseImgClr(const PlainImage* source, PlainImage* destination) {
  if (!same_size(source, destination) || source->channels != destination->channels) {
    return kSkinExtractInvalid;
  }
  return combine(source, source, destination, [](int a, int) { return 255 - a; });
}

// The bounds are inclusive: a single set pixel at (3, 4) gives {3, 4, 3, 4}. The rectangle starts
// inverted so that the first set pixel replaces all four sides. In a 10 x 10 image without set
// pixels it stays {9, 9, 0, 0}, and left > right tells the caller that nothing was found.
int32_t qfvideomskd_Get_BoundRect(const PlainImage* image, Rect* bound) {
  if (!image || !bound) return kSkinExtractNull;
  *bound = {image->width - 1, image->height - 1, 0, 0};
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < image->width; ++x) {
      if (!byte_at(*image, x, y)) continue;
      *bound = {std::min(bound->left, x), std::min(bound->top, y), std::max(bound->right, x),
                std::max(bound->bottom, y)};
    }
  }
  return kOk;
}

// Averages the coordinates of the pixels equal to value, rounding down: columns 2 and 5 give 7 / 2
// = 3. When no pixel matches, both results are -1 and the call still returns kOk.
int32_t qfvideomskd_GetMaskCenter(const PlainImage* image, int32_t value, int32_t* cx,
                                  int32_t* cy) {
  if (!image || !cx || !cy) return kSkinExtractNull;
  int64_t sx = 0, sy = 0, n = 0;
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < image->width; ++x) {
      if (byte_at(*image, x, y) != value) continue;
      sx += x;
      sy += y;
      ++n;
    }
  }
  *cx = n ? static_cast<int32_t>(sx / n) : -1;
  *cy = n ? static_cast<int32_t>(sy / n) : -1;
  return kOk;
}

// A pixel equal to the threshold counts as not above it. Mode 0 only raises pixels to 255 and mode
// 1 only clears them to 0, so the other pixels keep what the destination already held, which must
// therefore be filled beforehand. Mode 2 writes every pixel, and any other mode writes none.
int32_t qfvideomskd_Thresh_Proces(const PlainImage* source, PlainImage* destination,
                                  int32_t threshold, int32_t mode) {
  if (!source || !destination) return kSkinExtractNull;
  for (int32_t y = 0; y < source->height; ++y) {
    for (int32_t x = 0; x < source->width; ++x) {
      const bool above = byte_at(*source, x, y) > threshold;
      uint8_t& out = byte_at(*destination, x, y);
      if (mode == 0 && above) out = 255;
      if (mode == 1 && !above) out = 0;
      if (mode == 2) out = above ? 255 : 0;
    }
  }
  return kOk;
}

int32_t qfvideomskd_Get_Gradient(const PlainImage* colour, PlainImage* weights) {
  if (!colour || !weights) return kSkinExtractInvalid;
  // Upper left, above, upper right and right. Each pair of adjacent pixels is thus weighed from
  // one side only, and since no offset looks down, the loop may include the last row but must
  // leave out row 0 and the outer columns.
  const int32_t offsets[4][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  for (int32_t y = 1; y < colour->height; ++y) {
    for (int32_t x = 1; x < colour->width - 1; ++x) {
      const uint8_t* p = pixel_at(*colour, x, y);
      int32_t* out = reinterpret_cast<int32_t*>(weights->rows[y]) + 4 * x;
      for (int k = 0; k < 4; ++k) {
        const uint8_t* q = pixel_at(*colour, x + offsets[k][0], y + offsets[k][1]);
        int32_t d2 = 0;
        for (int c = 0; c < 3; ++c) d2 += (p[c] - q[c]) * (p[c] - q[c]);
        // Similar neighbours weigh more: equal colours give 2040, a squared distance of 3 gives
        // 510, and 2040 or more gives 0. The + 1 keeps the divisor from being zero.
        out[k] = 2040 / (d2 + 1);
      }
    }
  }
  return kOk;
}

int32_t qfvideomskd_Get_variance(const PlainImage* window, const PlainImage* centre,
                                 PlainImage* out, int32_t r) {
  if (!window || !centre || !out) return kSkinExtractInvalid;
  const int64_t side = 2 * int64_t{r} + 1;
  // A 16.16 reciprocal of the window area turns the sum into an average without a division per
  // pixel. It is rounded down, so averages can come out one low: for r = 1 it is 7281, and a sum
  // of 90 gives 9 rather than 10. The side is odd for every r, so the divisor is never zero.
  const int64_t k = 65536 / (side * side);
  window_deviations(
      *window, *centre, *out, r, [](int32_t, int32_t) { return true; },
      [k](int64_t sum) { return static_cast<int32_t>(sum * k >> 16); });
  return kOk;
}

int32_t qfvideomskd_Get_local_variance(const PlainImage* window, const PlainImage* centre,
                                       const PlainImage* mask, PlainImage* out, int32_t r) {
  if (!window || !centre || !mask || !out) return kSkinExtractInvalid;
  // Keeps the raw sum, unlike the averaging call above, so results grow with the window area.
  window_deviations(
      *window, *centre, *out, r, [&](int32_t x, int32_t y) { return byte_at(*mask, x, y) == 255; },
      [](int64_t sum) { return static_cast<int32_t>(sum); });
  return kOk;
}

int32_t qfvideomskd_ImgAbstract(const PlainImage* a, const PlainImage* b, PlainImage* out) {
  // Differences wrap modulo 256 instead of stopping at 0: 10 - 20 becomes 246.
  return combine(a, b, out, [](int x, int y) { return (x - y) & 0xFF; });
}

int32_t qfvideomskd_ImgAdd(const PlainImage* a, const PlainImage* b, PlainImage* out) {
  // Sums wrap as well: 200 + 100 becomes 44.
  return combine(a, b, out, [](int x, int y) { return (x + y) & 0xFF; });
}

int32_t qfvideomskd_ImgIntersect(const PlainImage* a, const PlainImage* b, PlainImage* out) {
  return combine(a, b, out, [](int x, int y) { return std::min(x, y); });
}

int32_t qfvideomskd_Line_Erase_X(PlainImage* image, const Rect* rect, int32_t length) {
  if (!image || !rect) return kSkinExtractNull;
  for (int32_t y = 0; y < image->height; ++y) {
    for_each_run(
        image->width, [&](int32_t x) { return byte_at(*image, x, y); },
        [&](int32_t start, int32_t end) {
          // The run covers start up to but not including end. Only shorter runs go: with length 5,
          // a run of 4 pixels is cleared and one of 5 stays.
          if (end - start < length) std::memset(image->rows[y] + start, 0, end - start);
        });
  }
  return kOk;
}

// Closes dark vertical gaps in the upper half of the face box, column by column. A gap is filled
// only once a bright pixel is found below it, so one that reaches the lower limit stays open.
int32_t qfvideomskd_Hollow_Fill(PlainImage* image, const Rect* face) {
  if (!image || !face) return kSkinExtractNull;
  const int32_t w = face->right - face->left, h = face->bottom - face->top;
  const int32_t x0 = std::max(face->left + w / 10, 0);
  const int32_t x1 = std::min(face->right - w / 10, image->width);
  const int32_t y0 = std::max(face->top + h / 8, 0);
  const int32_t y1 = std::min(face->bottom - h / 2, image->height);
  for (int32_t x = x0; x < x1; ++x) {
    int32_t gap = -1, remembered = 0;
    for (int32_t y = y0; y < y1; ++y) {
      const int32_t value = byte_at(*image, x, y);
      if (y - y0 < 9) continue;
      // A value below 128 opens a gap and one above 128 closes it, while exactly 128 does neither.
      // The value two rows higher is remembered as the upper end of the blend.
      if (gap < 0 && value < 128) {
        gap = y;
        remembered = byte_at(*image, x, std::max(y - 2, 0));
      } else if (gap >= 0 && value > 128) {
        const int32_t span = y - gap;
        for (int32_t back = 0; back < span; ++back) {
          // Blends upwards from the bright pixel below the gap towards the remembered value. With
          // 200 below, 240 remembered and a span of 4, the rows from the bottom up become 200,
          // 210, 220 and 230. Only rows already passed are written, so the scan never meets its
          // own fill.
          byte_at(*image, x, y - 1 - back) =
              static_cast<uint8_t>(value + back * (remembered - value) / span);
        }
        gap = -1;
      }
    }
  }
  return kOk;
}

int32_t qfvideomskd_Histgram_RBG(const PlainImage* image, int32_t step, int32_t* counters) {
  if (!image || !counters || step < 1 || image->channels < 3) return kSkinExtractInvalid;
  // The counters must hold bins cubed entries. With step 32 there are 8 bins per channel, and a
  // value of 200 falls into bin 8 * 200 >> 8 = 6. Byte 2 selects the slowest-moving index and byte
  // 0 the fastest.
  const int32_t bins = 256 / step;
  std::fill_n(counters, bins * bins * bins, 0);
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < image->width; ++x) {
      const uint8_t* p = pixel_at(*image, x, y);
      ++counters[((bins * p[2]) >> 8) * bins * bins + ((bins * p[1]) >> 8) * bins +
                 ((bins * p[0]) >> 8)];
    }
  }
  return kOk;
}

int32_t qfvideomskd_Histgram_Grey(MemHandle memory, const PlainImage* image, int32_t* counters) {
  if (!image || !counters) return kSkinExtractInvalid;
  return grey_histogram(memory, image, nullptr, counters);
}

int32_t qfvideomskd_Histgram_Grey_Local(MemHandle memory, const PlainImage* image,
                                        const PlainImage* mask, int32_t* counters) {
  if (!image || !mask || !counters) return kSkinExtractInvalid;
  return grey_histogram(memory, image, mask, counters);
}

}  // extern "C"
}  // namespace quarnel
