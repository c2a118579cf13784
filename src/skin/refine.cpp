// Histogram refinement of the skin mask: a soft-binned Y, U, V histogram of the face mask's
// colours extends the mask over the image, and a skin / non-skin likelihood ratio then lifts it.
//
// Bins: 4 of luma (centres 32 + 64k) x 16 of U x 16 of V (centres 8 + 16k). A pixel's weight is
// spread linearly over the neighbouring bin centres; bins beyond the outer centres are left out.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/image/image.h"
#include "base/mask/stack_fill.h"
#include "skin/masks.h"
#include "skin/region_fills.h"

namespace quarnel {
namespace {

constexpr int32_t kBins = 1024;
// The expansion lifts a pixel only to a colour likelihood above this (of 255).
constexpr int64_t kExpansionFloor = 64;
// A colour that no non-skin pixel has is raised to at least this.
constexpr uint8_t kUnseenColourFloor = 180;

int32_t own_bin(uint32_t pixel) {
  return static_cast<int32_t>(((pixel >> 22) & 0x3) * 256 + ((pixel >> 12) & 0xF) * 16 +
                              ((pixel >> 4) & 0xF));
}

uint32_t pixel_of(const SkinImage& image, int32_t x, int32_t y, int32_t sx, int32_t sy) {
  return PL31ImgGetPixel(&image, x * sx, y * sy);
}

}  // namespace

extern "C" {

int32_t PL31SkinMaskHistoLen() { return kBins; }

int32_t PL31HistoAccumulate(uint32_t pixel, int32_t* histogram, int32_t weight) {
  if (histogram == nullptr) return 0;
  const int32_t y = (pixel >> 16) & 0xFF;
  const int32_t u = (pixel >> 8) & 0xFF;
  const int32_t v = pixel & 0xFF;
  const int32_t y0 = 64 * ((y + 32) >> 6) - 32;
  const int32_t u0 = 16 * ((u + 8) >> 4) - 8;
  const int32_t v0 = 16 * ((v + 8) >> 4) - 8;
  // For each channel: {centre, weight} of the lower and the upper bin.
  const int32_t ys[2][2] = {{y0, y0 + 64 - y}, {y0 + 64, y - y0}};
  const int32_t us[2][2] = {{u0, u0 + 16 - u}, {u0 + 16, u - u0}};
  const int32_t vs[2][2] = {{v0, v0 + 16 - v}, {v0 + 16, v - v0}};
  auto inside = [](int32_t centre, bool upper) { return upper ? centre <= 255 : centre > 0; };
  int32_t largest = 0;
  for (int a = 0; a < 2; ++a) {
    if (!inside(ys[a][0], a == 1)) continue;
    for (int b = 0; b < 2; ++b) {
      if (!inside(us[b][0], b == 1)) continue;
      for (int c = 0; c < 2; ++c) {
        if (!inside(vs[c][0], c == 1)) continue;
        const int32_t bin = (ys[a][0] >> 6) * 256 + (us[b][0] >> 4) * 16 + (vs[c][0] >> 4);
        const int64_t add = ((int64_t{ys[a][1]} * weight) * us[b][1] * vs[c][1]) >> 14;
        histogram[bin] = static_cast<int32_t>(histogram[bin] + add);
        largest = std::max(largest, histogram[bin]);
      }
    }
  }
  return largest;
}

int32_t PL31SkinMaskFromFaceMask(MemHandle memory, const SkinImage* image, Mask* face_mask,
                                 int32_t* saved, Mask* out, int32_t sx, int32_t sy) {
  if (image == nullptr) return kErrInvalidParam;
  if (image->format == kSkinNv21) return kErrUnsupportedFormat;
  if (face_mask == nullptr || out == nullptr) return kErrInvalidParam;
  Buffer<int32_t> skin = Buffer<int32_t>::zeroed(memory, kBins);
  Buffer<int32_t> other = Buffer<int32_t>::zeroed(memory, kBins);
  if (!skin || !other) return kErrOutOfMemory;
  if (int32_t result = PL31MaskCpy(face_mask, out)) return result;
  auto value = [](Mask& mask, int32_t x, int32_t y) -> uint8_t& {
    return mask.data[ptrdiff_t{y} * mask.pitch + x];
  };
  int32_t peak = 0;
  for (int32_t y = 0; y < face_mask->height; ++y) {
    for (int32_t x = 0; x < face_mask->width; ++x) {
      if (const int32_t g = value(*face_mask, x, y); g > 0) {
        peak = std::max(peak, PL31HistoAccumulate(pixel_of(*image, x, y, sx, sy), skin.data(), g));
      }
    }
  }
  if (peak == 0) return kOk;
  for (int32_t y = 0; y < out->height; ++y) {
    for (int32_t x = 0; x < out->width; ++x) {
      const int64_t m = int64_t{skin[own_bin(pixel_of(*image, x, y, sx, sy))]} * 255 / peak;
      uint8_t& pixel = value(*out, x, y);
      if (m > kExpansionFloor && pixel < m) pixel = static_cast<uint8_t>(std::min<int64_t>(m, 255));
    }
  }
  (void)PL31MaskCpy(out, face_mask);  // The copy the other way has matched their sizes.
  std::memset(skin.data(), 0, kBins * sizeof(int32_t));
  int32_t peak_skin = 0;
  int32_t peak_other = 0;
  int64_t total_skin = 0;
  int64_t total_other = 0;
  for (int32_t y = 0; y < face_mask->height; ++y) {
    for (int32_t x = 0; x < face_mask->width; ++x) {
      const int32_t u = value(*face_mask, x, y);
      const uint32_t pixel = pixel_of(*image, x, y, sx, sy);
      peak_skin = std::max(peak_skin, PL31HistoAccumulate(pixel, skin.data(), u));
      peak_other = std::max(peak_other, PL31HistoAccumulate(pixel, other.data(), 255 - u));
      total_skin += u;
      total_other += 255 - u;
    }
  }
  if (peak_skin <= 0 || peak_other <= 0 || total_skin <= 255 || total_other <= 255) return kOk;
  const float ratio = static_cast<float>(total_skin >> 8) / static_cast<float>(total_other >> 8) *
                      (static_cast<float>(peak_other) / static_cast<float>(peak_skin)) * 256.0f;
  const int64_t r = to_int(ratio);
  for (int32_t y = 0; y < out->height; ++y) {
    for (int32_t x = 0; x < out->width; ++x) {
      const int32_t bin = own_bin(pixel_of(*image, x, y, sx, sy));
      uint8_t& pixel = value(*out, x, y);
      if (other[bin] > 0) {
        const int64_t c = r * skin[bin] / other[bin];
        if (pixel < c) pixel = static_cast<uint8_t>(std::min<int64_t>(c, 255));
      } else if (pixel < kUnseenColourFloor) {
        pixel = kUnseenColourFloor;
      }
    }
  }
  out->valid = {0, 0, out->width, out->height};
  if (saved != nullptr) std::memcpy(saved, skin.data(), kBins * sizeof(int32_t));
  return kOk;
}

int32_t PL31RemoveSmallAreaMask(MemHandle memory, Mask* mask) {
  // Left, right, above, below; a neighbour finds no room once the stack holds all but two
  // entries.
  auto fill = [](Point* stack, int64_t capacity, int32_t x, int32_t y, auto& visit, auto& wanted) {
    stack_fill_with(PointEntries<Point>{stack}, capacity, x, y, visit, wanted,
                    FillOrder::kLeftFirst, per_push(2));
  };
  return remove_small_areas(memory, mask, fill);
}

}  // extern "C"
}  // namespace quarnel
