// Gray images and their integral images, the boosted lookup-table classifiers that score windows
// on them, and the affine sampler that brings a face into a model's frame.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/numeric.h"
#include "landmarks/outline/operations.h"

namespace quarnel {
namespace {

// Lays out images and classifier lists inside buffers the caller supplies, then scores windows and
// resamples images with them. A buffer of pixels becomes a gray image, IntegImage turns that into
// tables of sums and squared sums, and RunLutListRT scores a window from these by adding one table
// entry per weak classifier. The integral images need one row and one column more than the gray
// image and must be filled before any window is scored. Nothing here allocates or frees, so a
// record lives as long as its buffer.
template <typename Record, typename Element>
Record* lay_image(void* buffer, int32_t width, int32_t height) {
  // The buffer must hold the record, `height` row pointers and width * height elements, in that
  // order. The pixels are left as they were; only the header and the row pointers are written.
  auto* record = static_cast<Record*>(buffer);
  auto* rows = reinterpret_cast<Element**>(record + 1);
  auto* pixels = reinterpret_cast<Element*>(rows + height);
  record->width = width;
  record->height = height;
  record->rows = rows;
  for (int32_t r = 0; r < height; ++r) rows[r] = pixels + static_cast<ptrdiff_t>(r) * width;
  return record;
}

// The sum over columns x0 to x1 - 1 and rows y0 to y1 - 1, from four corner reads, which is why
// the tables carry a leading row and column of zeros.
inline int32_t box(const ImageInt* ii, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Differences wrap like the sums they come from.
  const uint32_t v =
      static_cast<uint32_t>(ii->rows[y1][x1]) - static_cast<uint32_t>(ii->rows[y0][x1]) -
      static_cast<uint32_t>(ii->rows[y1][x0]) + static_cast<uint32_t>(ii->rows[y0][x0]);
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" {

ImageChar* makeImageChar_buff(void* buffer, int32_t width, int32_t height) {
  return lay_image<ImageChar, uint8_t>(buffer, width, height);
}

ImageInt* makeImageInt_buff(void* buffer, int32_t width, int32_t height) {
  return lay_image<ImageInt, int32_t>(buffer, width, height);
}

void configHaarFeatureBlocks(HaarFeature* feature, int32_t kind) {
  static constexpr int32_t kGrid[5][2] = {{0, 0}, {2, 1}, {1, 2}, {3, 1}, {2, 2}};
  // An unknown kind becomes the none kind, for which HaarFeatureExtractor returns 0; the block
  // counts then keep their old values.
  if (kind < kOutlineHaarTwoAcross || kind > kOutlineHaarChecker) {
    feature->kind = kOutlineHaarNone;
    return;
  }
  feature->kind = kind;
  feature->blocksX = kGrid[kind][0];
  feature->blocksY = kGrid[kind][1];
}

LutListRT* makeLutListRT_buff(void* buffer, int32_t count, int32_t bins, int32_t win_width,
                              int32_t win_height) {
  auto* list = static_cast<LutListRT*>(buffer);
  // Only the list's header is cleared. The loop below sets each item's two pointers, while its
  // thresholds, scale, feature and table values are still to be filled in by the caller.
  std::memset(list, 0, sizeof(LutListRT));
  list->winWidth = win_width;
  list->winHeight = win_height;
  list->count = count;
  list->bins = bins;
  auto* items = reinterpret_cast<WeakLUT**>(list + 1);
  list->items = items;
  // Every part starts on 8 bytes, so that the next item's pointers stay aligned.
  auto* cursor = reinterpret_cast<uint8_t*>(items + count);
  for (int32_t i = 0; i < count; ++i) {
    auto* weak = reinterpret_cast<WeakLUT*>(cursor);
    cursor += (sizeof(WeakLUT) + 7) & ~size_t{7};
    weak->feature = reinterpret_cast<HaarFeature*>(cursor);
    cursor += (sizeof(HaarFeature) + 7) & ~size_t{7};
    weak->lut = reinterpret_cast<int16_t*>(cursor);
    // Rounded up to 8 bytes: 5 bins take 10 bytes, so the cursor moves by 16. The caller's buffer
    // must allow for this padding.
    cursor += (static_cast<size_t>(bins) * sizeof(int16_t) + 7) & ~size_t{7};
    items[i] = weak;
  }
  return list;
}

int32_t Buff2Img(const uint8_t* data, uint32_t format, int32_t width, int32_t height, int32_t pitch,
                 ImageChar* target) {
  if (format == kFormatYuyv) {
    // Rows are taken as packed to a multiple of 4 bytes, and `pitch` plays no part for this
    // format: width 5 gives 12 bytes. Luma is the even byte of each pixel.
    const int32_t stride = (2 * width + 3) & ~3;
    for (int32_t r = 0; r < height; ++r) {
      const uint8_t* row = data + static_cast<ptrdiff_t>(r) * stride;
      uint8_t* out = target->rows[r];
      for (int32_t c = 0; c < width; ++c) out[c] = row[2 * c];
    }
    return kOk;
  }
  if (format == kFormatGray) {
    for (int32_t r = 0; r < height; ++r)
      std::memcpy(target->rows[r], data + static_cast<ptrdiff_t>(r) * pitch, width);
    return kOk;
  }
  if (format == kFormatBgr) {
    for (int32_t r = 0; r < height; ++r) {
      const uint8_t* row = data + static_cast<ptrdiff_t>(r) * pitch;
      uint8_t* out = target->rows[r];
      for (int32_t c = 0; c < width; ++c) {
        const uint8_t* p = row + 3 * c;
        // The weights add up to 1024, so white stays 255 after the shift.
        out[c] = static_cast<uint8_t>((601 * p[1] + 306 * p[2] + 117 * p[0]) >> 10);
      }
    }
    return kOk;
  }
  return kGvsUnreadableBuffer;
}

void Img2Buff(const ImageChar* image, uint8_t* out, int32_t pitch) {
  for (int32_t r = 0; r < image->height; ++r)
    std::memcpy(out + static_cast<ptrdiff_t>(r) * pitch, image->rows[r], image->width);
}

void Img2BGR24Buff(const ImageChar* image, uint8_t* out, int32_t stride) {
  for (int32_t r = 0; r < image->height; ++r) {
    uint8_t* row = out + static_cast<ptrdiff_t>(r) * stride;
    for (int32_t c = 0; c < image->width; ++c)
      row[3 * c] = row[3 * c + 1] = row[3 * c + 2] = image->rows[r][c];
  }
}

void IntegImage(const ImageChar* gray, ImageInt* integral, ImageInt* squared) {
  const int32_t w = gray->width, h = gray->height;
  for (int32_t r = 0; r <= h; ++r) {
    integral->rows[r][0] = 0;
    if (squared != nullptr) squared->rows[r][0] = 0;
  }
  for (int32_t c = 0; c <= w; ++c) {
    integral->rows[0][c] = 0;
    if (squared != nullptr) squared->rows[0][c] = 0;
  }
  // Goes down one column at a time: `sum` is the column's running total, and adding the finished
  // column to the left gives the whole rectangle. Column c - 1 must therefore be complete before
  // column c.
  for (int32_t c = 1; c <= w; ++c) {
    uint32_t sum = 0, sum2 = 0;
    for (int32_t r = 1; r <= h; ++r) {
      const uint32_t p = gray->rows[r - 1][c - 1];
      sum += p;
      // Squares outgrow 32 bits soon, for instance over a white area of 300 by 300. The unsigned
      // sums wrap, and box still returns the right difference as long as the window's own total
      // fits 32 bits.
      sum2 += p * p;
      integral->rows[r][c] =
          static_cast<int32_t>(static_cast<uint32_t>(integral->rows[r][c - 1]) + sum);
      if (squared != nullptr)
        squared->rows[r][c] =
            static_cast<int32_t>(static_cast<uint32_t>(squared->rows[r][c - 1]) + sum2);
    }
  }
}

int32_t HaarFeatureExtractor(const ImageInt* integral, const HaarFeature* f, int32_t x, int32_t y) {
  const int32_t X = x + f->dx, Y = y + f->dy, w = f->width, h = f->height;
  switch (f->kind) {
    case kOutlineHaarTwoAcross:
      return box(integral, X, Y, X + w / 2, Y + h) - box(integral, X + w / 2, Y, X + w, Y + h);
    case kOutlineHaarTwoDown:
      return box(integral, X, Y, X + w, Y + h / 2) - box(integral, X, Y + h / 2, X + w, Y + h);
    case kOutlineHaarThreeAcross: {
      // A third and two thirds of the width: 1365 / 4096 in Q12.
      const int32_t a = X + ((1365 * w) >> 12), b = X + ((1365 * w) >> 11);
      // The cuts truncate, so width 6 is cut at 1 and 3, and width 7 at 2 and 4. The outer bands
      // add and the middle one subtracts without weights, so an even window gives about a third of
      // its sum, not zero.
      return box(integral, X, Y, a, Y + h) - box(integral, a, Y, b, Y + h) +
             box(integral, b, Y, X + w, Y + h);
    }
    case kOutlineHaarChecker: {
      const int32_t m = X + w / 2, n = Y + h / 2;
      return box(integral, X, Y, m, n) + box(integral, m, n, X + w, Y + h) -
             box(integral, m, Y, X + w, n) - box(integral, X, n, m, Y + h);
    }
    default:
      return 0;
  }
}

// A variance at or below zero (rounding can make it slightly negative) is a flat window.
float InvDev_II_II2(const ImageInt* integral, const ImageInt* squared, int32_t x, int32_t y,
                    int32_t width, int32_t height) {
  const float r = InvFloat(static_cast<float>(width * height));
  const float mean = r * static_cast<float>(box(integral, x, y, x + width, y + height));
  // Read as unsigned because a sum of squares may pass the signed range.
  const uint32_t s2 = static_cast<uint32_t>(box(squared, x, y, x + width, y + height));
  const float mean_sq = r * static_cast<float>(s2);
  const float var = mean_sq - mean * mean;
  // Written as a negation so that a NaN also ends here. The 0 makes every normalised feature of
  // the window 0.
  if (!(var > 0.0f)) return 0.0f;
  return FastSqrtInver(var);
}

int32_t weakLUTRT(const WeakLUT* weak, int32_t bins, const ImageInt* integral,
                  int32_t inverse_deviation, int32_t x, int32_t y) {
  // The feature times the inverse deviation in Q16, computed in 64 bits and saturated, so that a
  // nearly flat window cannot wrap to the other end of the table.
  const int32_t v = saturate<int32_t>(int64_t{inverse_deviation} *
                                      HaarFeatureExtractor(integral, weak->feature, x, y));
  int32_t bin;
  if (v >= weak->hi) {
    bin = bins - 1;
  } else if (v <= weak->lo) {
    bin = 0;
  } else {
    // The bin is the product's top six bits. With lo -1000, v 1000 and scale 100000 the product is
    // 200000000, and the shift by 26 gives bin 2. A product of 2^31 or more turns negative in the
    // cast and falls into bin 0.
    const uint32_t product =
        static_cast<uint32_t>(weak->scale) * (static_cast<uint32_t>(v) - weak->lo);
    bin = static_cast<int32_t>(product) >> 26;
    if (bin < 0) bin = 0;
    if (bin > bins - 1) bin = bins - 1;
  }
  return weak->lut[bin];
}

int32_t RunLutListRT(const LutListRT* list, const ImageInt* integral, const ImageInt* squared,
                     int32_t x, int32_t y, int32_t width, int32_t height) {
  // Computed once per window and shared by all its classifiers. A deviation of 20 gives 0.05, or
  // 3276 in Q16.
  const auto g = static_cast<int32_t>(
      static_cast<double>(InvDev_II_II2(integral, squared, x, y, width, height)) * 65536.0);
  int32_t sum = 0;
  for (int32_t i = 0; i < list->count; ++i)
    sum += weakLUTRT(list->items[i], list->bins, integral, g, x, y);
  return sum;
}

int32_t Inter(const ImageChar* image, int64_t x, int64_t y, int32_t wx, int32_t wy) {
  // The position is in 1/65536 pixel. The last column and row count as outside because the pixels
  // at c + 1 and r + 1 are read too: at width 10, x must stay below 9 * 65536.
  if (x < 0 || x >= int64_t{image->width - 1} * 65536 || y < 0 ||
      y >= int64_t{image->height - 1} * 65536)
    return 0;
  const auto c = static_cast<int32_t>(x >> 16), r = static_cast<int32_t>(y >> 16);
  const uint8_t* top = image->rows[r];
  const uint8_t* bottom = image->rows[r + 1];
  const int64_t upper = int64_t{65536 - wx} * top[c] + int64_t{wx} * top[c + 1];
  const int64_t lower = int64_t{65536 - wx} * bottom[c] + int64_t{wx} * bottom[c + 1];
  // The bottom row carries the top row's weight and the other way round, as trained.
  const int64_t value = ((int64_t{65536 - wy} * lower) >> 32) + ((int64_t{wy} * upper) >> 32);
  // Each half was truncated on its own, so an even patch of 255 with wy 32768 gives 127 + 127 =
  // 254.
  return value < 0 ? 0 : (value > 255 ? 255 : static_cast<int32_t>(value));
}

void ImageAffine(const ImageChar* src, ImageChar* dst, int64_t a, int64_t b, int64_t tx, int64_t ty,
                 int32_t, int32_t, int32_t fx, int32_t fy, const ImageChar* mask) {
  // (tx, ty) is where the target's first pixel samples the source. One column moves by (a, b) and
  // one row by (-b, a), so the map turns and scales without shear; a = 65536 and b = 0 step one
  // source pixel at a time.
  int64_t row_x = tx, row_y = ty;
  for (int32_t i = 0; i < dst->height; ++i) {
    int64_t x = row_x, y = row_y;
    uint8_t* out = dst->rows[i];
    for (int32_t j = 0; j < dst->width; ++j, x += a, y += b) {
      if (mask == nullptr) {
        // fx and fy are the same for every pixel and are not taken from x and y. Without a mask
        // they are in Q16; the masked path below reads them in Q13, so the caller must scale them
        // to match.
        out[j] = static_cast<uint8_t>(Inter(src, x, y, fx, fy));
        continue;
      }
      // A pixel the mask leaves out keeps what the target already held.
      if (mask->rows[i][j] == 0) continue;
      if (x < 0 || x >= int64_t{src->width - 1} * 65536 || y < 0 ||
          y >= int64_t{src->height - 1} * 65536) {
        out[j] = 0;
        continue;
      }
      const auto c = static_cast<int32_t>(x >> 16), r = static_cast<int32_t>(y >> 16);
      const uint8_t* top = src->rows[r];
      const uint8_t* bottom = src->rows[r + 1];
      const int64_t upper = int64_t{8192 - fx} * top[c] + int64_t{fx} * top[c + 1];
      const int64_t lower = int64_t{8192 - fx} * bottom[c] + int64_t{fx} * bottom[c + 1];
      const int64_t v = ((int64_t{8192 - fy} * lower) >> 26) + ((int64_t{fy} * upper) >> 26);
      out[j] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    row_x -= b;
    row_y += a;
  }
}

}  // extern "C"
}  // namespace quarnel
