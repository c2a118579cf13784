// Grey-level morphology and smoothing of 8-bit masks, in place through a work image.
//
// The box mean is (k * S) >> 16 with k = 65536 / (2r + 1)^2 truncated, so a window of all 255
// gives 254; it is kept so, as the thresholds after it expect. Border pixels within r of the
// edge keep their value.
#include <algorithm>
#include <cstring>

#include "matting/pixels.h"

namespace quarnel {
namespace {

void copy_bytes(const PlainImage& from, PlainImage& to) {
  for (int32_t y = 0; y < from.height; ++y) std::memcpy(to.rows[y], from.rows[y], from.width);
}

// Maximum (dilate) or minimum over the window clipped to the image, stopping at the extreme.
void square_pass(const PlainImage& from, PlainImage& to, int32_t r, bool dilate) {
  for (int32_t y = 0; y < from.height; ++y) {
    for (int32_t x = 0; x < from.width; ++x) {
      int32_t extreme = dilate ? 0 : 255;
      const int32_t stop = dilate ? 255 : 0;
      for (int32_t v = std::max(y - r, 0); v <= std::min(from.height - 1, y + r) && extreme != stop;
           ++v) {
        for (int32_t u = std::max(x - r, 0); u <= std::min(from.width - 1, x + r); ++u) {
          const int32_t value = byte_at(from, u, v);
          extreme = dilate ? std::max(extreme, value) : std::min(extreme, value);
          if (extreme == stop) break;
        }
      }
      byte_at(to, x, y) = static_cast<uint8_t>(extreme);
    }
  }
}

int32_t cross(MemHandle memory, PlainImage* image, int32_t r, bool dilate) {
  if (!image) return kSkinExtractNull;
  PlainOwner work(memory, qfvideomskd_CopyImg(memory, image));
  if (!work) return kErrOutOfMemory;
  const int32_t stop = dilate ? 255 : 0;
  for (int32_t y = r; y < image->height - r; ++y) {
    for (int32_t x = r; x < image->width - r; ++x) {
      int32_t extreme = dilate ? 0 : 255;
      for (int32_t v = y - r; v <= y + r && extreme != stop; ++v) {
        const int32_t value = byte_at(*image, x, v);
        extreme = dilate ? std::max(extreme, value) : std::min(extreme, value);
      }
      for (int32_t u = x - r; u <= x + r && extreme != stop; ++u) {
        const int32_t value = byte_at(*image, u, y);
        extreme = dilate ? std::max(extreme, value) : std::min(extreme, value);
      }
      byte_at(*work, x, y) = static_cast<uint8_t>(extreme);
    }
  }
  std::memcpy(image->data, work->data, image->size);
  return kOk;
}

}  // namespace

extern "C" {

int32_t qfvideomskd_CloseOperation3(MemHandle memory, PlainImage* image, int32_t r) {
  PlainOwner padded(memory, create_bytes(memory, image->width + 2 * r, image->height + 2 * r));
  PlainOwner closed(memory, create_bytes(memory, image->width + 2 * r, image->height + 2 * r));
  if (!padded || !closed) return kErrOutOfMemory;
  for (int32_t y = 0; y < image->height; ++y) {
    std::memcpy(padded->rows[y + r] + r, image->rows[y], image->width);
  }
  square_pass(*padded.get(), *closed.get(), r, true);
  square_pass(*closed.get(), *padded.get(), r, false);
  for (int32_t y = 0; y < image->height; ++y) {
    std::memcpy(image->rows[y], padded->rows[y + r] + r, image->width);
  }
  return kOk;
}

int32_t qfvideomskd_AverageFilter_Fast(MemHandle memory, PlainImage* image, int32_t r) {
  if (!image || !image->data) return kSkinExtractInvalid;
  const int32_t w = image->width, h = image->height;
  const int32_t side = 2 * r + 1;
  const int64_t k = 65536 / (side * side);
  Buffer<int32_t> integral = Buffer<int32_t>::zeroed(memory, int64_t{w} * h);
  if (!integral) return kErrOutOfMemory;
  const auto at = [&](int32_t x, int32_t y) -> int32_t& { return integral[int64_t{y} * w + x]; };
  const int32_t step = std::max(image->channels, 1);
  for (int32_t y = 0; y < h; ++y) {
    int32_t row_sum = 0;
    for (int32_t x = 0; x < w; ++x) {
      row_sum += image->rows[y][x * step];
      at(x, y) = row_sum + (y > 0 ? at(x, y - 1) : 0);
    }
  }
  for (int32_t y = r; y < h - r; ++y) {
    for (int32_t x = r; x < w - r; ++x) {
      int64_t sum = at(x + r, y + r);
      if (y > r) sum -= at(x + r, y - r - 1);
      if (x > r) sum -= at(x - r - 1, y + r);
      if (y > r && x > r) sum += at(x - r - 1, y - r - 1);
      image->rows[y][x * step] = static_cast<uint8_t>((k * sum) >> 16);
    }
  }
  return kOk;
}

int32_t qfvideomskd_SmoothBinaryImg(MemHandle memory, PlainImage* mask, int32_t r, int32_t passes,
                                    int32_t low, int32_t high) {
  if (!mask) return kSkinExtractNull;
  PlainOwner work(memory, create_bytes(memory, mask->width, mask->height));
  if (!work) return kErrOutOfMemory;
  for (int32_t pass = 0; pass < passes; ++pass) {
    copy_bytes(*mask, *work.get());
    if (const int32_t result = qfvideomskd_AverageFilter_Fast(memory, work.get(), r)) return result;
    for (int32_t y = 0; y < mask->height; ++y) {
      for (int32_t x = 0; x < mask->width; ++x) {
        const int32_t value = byte_at(*work, x, y);
        if (value > high) {
          byte_at(*mask, x, y) = 255;
        } else if (value < low) {
          byte_at(*mask, x, y) = 0;
        }
      }
    }
  }
  return kOk;
}

int32_t qfvideomskd_Dilate_cross(MemHandle memory, PlainImage* image, int32_t r) {
  return cross(memory, image, r, true);
}

int32_t qfvideomskd_Erosion_cross(MemHandle memory, PlainImage* image, int32_t r) {
  return cross(memory, image, r, false);
}

}  // extern "C"
}  // namespace quarnel
