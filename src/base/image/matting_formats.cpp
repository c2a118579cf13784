#include "base/image/matting_formats.h"

#include <algorithm>

#include "quarnel/skin_extract.h"

namespace quarnel {
namespace {

struct MattingCode {
  Layout layout;
  uint32_t code;
};

constexpr MattingCode kMattingCodes[] = {
    {Layout::kBgr, kMattingBgr},   {Layout::kYuv, kMattingYuv},   {Layout::kYuyv, kMattingYuyv},
    {Layout::kNv21, kMattingNv21}, {Layout::kNv12, kMattingNv12}, {Layout::kI420, kMattingI420},
    {Layout::kNv16, kMattingNv16}, {Layout::kI422, kMattingI422},
};

}  // namespace

uint32_t matting_code(Layout layout) {
  for (const MattingCode& entry : kMattingCodes) {
    if (entry.layout == layout) return entry.code;
  }
  return 0;
}

Layout layout_of_matting(uint32_t code) {
  for (const MattingCode& entry : kMattingCodes) {
    if (code != 0 && entry.code == code) return entry.layout;
  }
  return Layout::kUnknown;
}

ImageView view_of_matting(const Offscreen& image) {
  ImageView view{layout_of_matting(image.format), image.width, image.height};
  std::copy_n(image.ppu8Plane, 4, view.plane);
  std::copy_n(image.pi32Pitch, 4, view.pitch);
  return view;
}

}  // namespace quarnel
