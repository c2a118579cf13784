#include "features/gray_crop.h"

#include <algorithm>
#include <cstddef>

#include "base/image/feature_view.h"
#include "base/resize/zoom.h"
#include "features/host_pixels.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

// Luma tiles of 16 x 16: the first 256 of each tile's 512 bytes hold its rows, tiles in rows of
// width / 16.
struct TiledLuma {
  const uint8_t* data;
  int32_t width;
  int32_t luma(int32_t x, int32_t y) const {
    return data[(x & 15) + 16 * (y & 15) + 512 * ((x >> 4) + (width >> 4) * (y >> 4))];
  }
};

// The crop weighs the low field of a kFormatRgb565 word as red and the high one of kFormatBgr565:
// the layouts' own rule exchanged.
Layout crop_layout(uint32_t format) {
  const Layout layout = layout_of_feature(format);
  if (layout == Layout::kRgb565) return Layout::kBgr565;
  if (layout == Layout::kBgr565) return Layout::kRgb565;
  return layout;
}

enum class Turn { kUpright, kQuarter, kHalf, kThreeQuarters };

// Q10 step of an unscaled crop.
constexpr int32_t kUnitStep = 1024;

// Samples the crop from the host's `width` x `height` pixels by nearest Q10 steps, turned.
template <typename Reader>
void fill_crop(const Reader& reader, int32_t width, int32_t height, const Rect& face, Turn turn,
               int32_t step, QfImage* crop) {
  const auto s = [step](int32_t i) { return step == kUnitStep ? i : zoom_q10(i, step); };
  for (int32_t cy = 0; cy < crop->height; ++cy) {
    uint8_t* out = crop->imageData + ptrdiff_t{cy} * crop->widthStep;
    for (int32_t cx = 0; cx < crop->width; ++cx) {
      int32_t x = 0, y = 0;
      switch (turn) {
        case Turn::kUpright:
          x = face.left + s(cx), y = face.top + s(cy);
          break;
        case Turn::kQuarter:
          x = face.left + s(cy), y = face.bottom - s(cx);
          break;
        case Turn::kHalf:
          x = face.right - s(cx), y = face.bottom - s(cy);
          break;
        case Turn::kThreeQuarters:
          x = face.right - s(cy), y = face.top + s(cx);
          break;
      }
      // The shrunk walk can overshoot by a pixel; it stays inside the image.
      x = std::clamp(x, 0, width - 1);
      y = std::clamp(y, 0, height - 1);
      out[cx] = static_cast<uint8_t>(reader.luma(x, y));
    }
  }
}

QfImage* crop_to_gray(MemHandle memory, const QfImage* source, const Rect& face, Turn turn,
                      uint32_t format, int32_t* extra, float* scale) {
  const int32_t width = source->width, height = source->height;
  int32_t crop_width = 0, crop_height = 0;
  if (turn == Turn::kUpright || turn == Turn::kHalf) {
    crop_width = face.right - face.left;
    crop_height = (face.bottom - face.top) * 12 / 10;
    if (turn == Turn::kUpright && face.top + crop_height > height)
      crop_height = height - 1 - face.top;
    if (turn == Turn::kHalf && face.bottom - crop_height < 0) crop_height = face.bottom;
  } else {
    crop_width = face.bottom - face.top;
    if (face.bottom > height) crop_width = height - 1 - face.top;
    crop_height = (face.right - face.left) * 12 / 10;
    if (turn == Turn::kQuarter && face.left + crop_height > width)
      crop_height = width - 1 - face.left;
    if (turn == Turn::kThreeQuarters && face.right - crop_height < 0) crop_height = face.right;
  }
  int32_t step = kUnitStep;
  *scale = 1.0f;
  if (int64_t{crop_width} * crop_height >= 160000) {
    *scale = static_cast<float>(std::max(crop_width, crop_height)) / 400.0f;
    step = static_cast<int32_t>(*scale * 1024);
    crop_width = static_cast<int32_t>(static_cast<float>(crop_width) / *scale);
    crop_height = static_cast<int32_t>(static_cast<float>(crop_height) / *scale);
  }
  if (crop_width < 1 || crop_height < 1) return nullptr;
  // Always a zeroed heap block, as from a manager without a pool.
  QfImage* crop =
      qf_create_image_from(qf_alloc_zeroed, crop_width, crop_height, kDepth8u, 1, memory);
  if (!crop) return nullptr;
  *extra = crop_height - crop_width;
  const ImageView view = view_of_feature(*source, format);
  // A format without a rule leaves the crop zero.
  const auto fill = [&](const auto& reader) {
    fill_crop(reader, width, height, face, turn, step, crop);
  };
  if (format == kFormatLumaTiled16) {
    fill(TiledLuma{source->imageData, width});
  } else {
    with_layout<Layout::kRgb565, Layout::kBgr565, Layout::kBgr, Layout::kRgb, Layout::kYuyv,
                Layout::kYvyu, Layout::kUyvy, Layout::kY1vy0u, Layout::kI420, Layout::kI422,
                Layout::kGray, Layout::kNv12, Layout::kNv21, Layout::kNv16>(
        crop_layout(format), [&]<Layout L>() { fill(HostPixels<L>{view}); });
  }
  return crop;
}

}  // namespace

extern "C" {
// One body for the four turns, under their names; the orientation code is not read.
#define QUARNEL_CROP_TO_GRAY(name, turn)                                            \
  QfImage* name(MemHandle memory, const QfImage* source, const Rect* face, int32_t, \
                uint32_t format, int32_t* extra, float* scale) {                    \
    return crop_to_gray(memory, source, *face, turn, format, extra, scale);         \
  }
QUARNEL_CROP_TO_GRAY(CropToGray_0, Turn::kUpright)
QUARNEL_CROP_TO_GRAY(CropToGray_90, Turn::kQuarter)
QUARNEL_CROP_TO_GRAY(CropToGray_180, Turn::kHalf)
QUARNEL_CROP_TO_GRAY(CropToGray_270, Turn::kThreeQuarters)
#undef QUARNEL_CROP_TO_GRAY
}  // extern "C"
}  // namespace quarnel
