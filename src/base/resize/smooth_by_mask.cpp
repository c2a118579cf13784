// The makeup engine's smoothing under a strength mask.
#include <algorithm>

#include "base/resize/resize.h"

namespace quarnel {
namespace {

// Pixel words as the interior accessors give them.
struct Words {
  ImageView view;

  uint32_t get(int x, int y) const { return get_interior_pixel(view, x, y); }
  void set(int x, int y, uint32_t word) const { set_interior_pixel(view, x, y, word); }
};

// t / 256 rounded half away from zero in the asymmetric way of the blend: (t + 128) / 256 and
// (t - 129) / 256, truncated, then clamped to a byte.
uint32_t blended_byte(int64_t old_value, int64_t mean, int64_t weight) {
  const int64_t t = (256 - weight) * old_value + weight * mean;
  const int64_t value = t >= 0 ? (t + 128) / 256 : (t - 129) / 256;
  return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255));
}

void smooth_area(const Words& image, const AreaMask& mask, int32_t radius, int32_t strength) {
  const Rect& area = mask.rect;
  for (int y = area.top; y < area.bottom; ++y) {
    const uint8_t* weights = mask.data + ptrdiff_t{y - area.top} * mask.pitch;
    const int top = std::max(y - radius, area.top), bottom = std::min(y + radius + 1, area.bottom);
    for (int x = area.left; x < area.right; ++x) {
      const int64_t h = int64_t{strength} * ((weights[x - area.left] * 5) >> 3);
      if (h <= 511) continue;
      const int left = std::max(x - radius, area.left);
      const int right = std::min(x + radius + 1, area.right);
      int64_t sums[3] = {};
      for (int wy = top; wy < bottom; ++wy) {
        for (int wx = left; wx < right; ++wx) {
          const uint32_t word = image.get(wx, wy);
          sums[0] += word >> 16 & 255, sums[1] += word >> 8 & 255, sums[2] += word & 255;
        }
      }
      const int64_t count = int64_t{bottom - top} * (right - left);
      const uint32_t old_word = image.get(x, y);
      uint32_t word = 0;
      for (int channel = 0; channel < 3; ++channel) {
        const int shift = 16 - 8 * channel;
        const int64_t mean = (sums[channel] + count / 2) / count;
        word |= blended_byte(old_word >> shift & 255, mean, h >> 8) << shift;
      }
      image.set(x, y, word);
    }
  }
}

bool inside_image(const Rect& area, const Offscreen& image) {
  return area.left >= 0 && area.top >= 0 && area.right <= image.width &&
         area.bottom <= image.height;
}

}  // namespace

// Called directly, the kernel refuses an area outside the image as the checked entry does, since
// it would read and write beyond the planes.
int32_t qfmImgSmoothByMask_YUYV_Arm(MemHandle, const Offscreen* image, const AreaMask* mask,
                                    int32_t radius, int32_t strength) {
  if (radius < 1 || strength < 1) return kOk;
  if (image->format != kInteriorYuyv) return kErrUnsupportedFormat;
  if (!inside_image(mask->rect, *image)) return kErrMaskOutsideImage;
  smooth_area({view_of_interior(*image)}, *mask, radius, strength);
  return kOk;
}

int32_t qfmImgSmoothByMask(MemHandle memory, const Offscreen* image, const AreaMask* mask,
                           int32_t radius, int32_t strength) {
  const Rect& area = mask->rect;
  if (!inside_image(area, *image)) return kErrMaskOutsideImage;
  if (image->format == kInteriorYuyv) {
    return qfmImgSmoothByMask_YUYV_Arm(memory, image, mask, radius, strength);
  }
  if (radius <= 0 || strength <= 0 || area.empty()) return kOk;
  smooth_area({view_of_interior(*image)}, *mask, radius, strength);
  return kOk;
}

}  // namespace quarnel
