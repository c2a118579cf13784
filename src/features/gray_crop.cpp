#include "features/gray_crop.h"

#include <algorithm>
#include <cstddef>

#include "quarnel/features.h"

namespace quarnel {
namespace {

// Q10 luma weights 0.2126, 0.7152, 0.0722 of a host pixel; 0 for formats without a rule.
struct GrayReader {
  const uint8_t* data;
  int32_t pitch;
  int32_t width;
  uint32_t format;
  int32_t at(int32_t x, int32_t y) const {
    const uint8_t* row = data + ptrdiff_t{y} * pitch;
    switch (format) {
      case kFormatRgb565:
      case kFormatBgr565: {
        const int32_t p = row[2 * x] | row[2 * x + 1] << 8;
        const int32_t low = (p << 3) & 0xFF, middle = (p >> 3) & 0xFC, high = (p >> 8) & 0xF8;
        return format == kFormatRgb565 ? (218 * low + 732 * middle + 74 * high + 512) >> 10
                                       : (74 * low + 732 * middle + 218 * high + 512) >> 10;
      }
      case kFormatBgr:
        return (74 * row[3 * x] + 732 * row[3 * x + 1] + 218 * row[3 * x + 2] + 512) >> 10;
      case kFormatRgb:
        return (218 * row[3 * x] + 732 * row[3 * x + 1] + 74 * row[3 * x + 2] + 512) >> 10;
      case kFormatYuyv:
      case kFormatYvyu:
        return row[2 * x];
      case kFormatUyvy:
      case kFormatUyvyAlt:
        return row[2 * x + 1];
      case kFormatYuv:  // Two bytes a pixel, luma first; only the face search reads these two.
        return row[2 * x];
      case kFormatYuvAlt:  // A pair's luma bytes exchanged: Y1 . Y0 . (a lone last pixel: Y0 .).
        return (x & 1) ? row[2 * x - 2] : row[x + 1 < width ? 2 * x + 2 : 2 * x];
      case kFormatI420:
      case kFormatI422Alt:
      case kFormatI422:
      case kFormatGray:
      case kFormatNv12:
      case kFormatNv21:
      case kFormatNv16:
        return row[x];
      case kFormatLumaTiled16:
        return data[(x & 15) + 16 * (y & 15) + 512 * ((x >> 4) + (width >> 4) * (y >> 4))];
      default:
        return 0;
    }
  }
};

enum class Turn { kUpright, kQuarter, kHalf, kThreeQuarters };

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
  int32_t step = 1024;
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
  const GrayReader reader = {source->imageData, source->widthStep, width, format};
  const auto s = [step](int32_t i) { return step == 1024 ? i : (512 + i * step) >> 10; };
  for (int32_t cy = 0; cy < crop_height; ++cy) {
    uint8_t* out = crop->imageData + ptrdiff_t{cy} * crop->widthStep;
    for (int32_t cx = 0; cx < crop_width; ++cx) {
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
      out[cx] = static_cast<uint8_t>(reader.at(x, y));
    }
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
