// The frame soften engine's own skin mask, from the lookup-table extractor, and the feathering of
// a mask's edges that callers may apply to a mask of their own.
#include <algorithm>

#include "base/image/formats.h"
#include "base/image/matting_formats.h"
#include "base/layout.h"
#include "skin/soften/frame_engine.h"

namespace quarnel {
namespace {

// Host codes to the extractor's; 0 for the rest, which it refuses.
uint32_t extractor_code(uint32_t host_format) {
  const Layout layout = layout_of_host(host_format);
  const bool taken =
      with_layout<Layout::kBgr, Layout::kYuv, Layout::kYuyv, Layout::kNv12, Layout::kNv21>(
          layout, []<Layout>() {});
  return taken ? matting_code(layout) : 0;
}

}  // namespace

extern "C" {

SkinMaskWrapper* quarnel_skinsoften_msk_init(MemHandle memory, int32_t, int32_t) {
  Owned<SkinMaskWrapper> wrapper = Owned<SkinMaskWrapper>::create(memory);
  if (!wrapper) return nullptr;
  wrapper->memory = memory;
  if (QSE_Create_LoopupTable(memory, &wrapper->extractor) != kOk) return nullptr;
  return wrapper.release();
}

int32_t quarnel_skinsoften_msk_uninit(SkinMaskWrapper* wrapper) {
  if (wrapper == nullptr) return kResultInvalidParam;
  QSE_Release_LoopupTable(wrapper->extractor);
  Owned<SkinMaskWrapper>::adopt(wrapper->memory, wrapper).reset();
  return kOk;
}

int32_t quarnel_skinsoften_msk_process_all_img(SkinMaskWrapper* wrapper, const Offscreen* frame,
                                               MattingMask* mask, int32_t counter) {
  if (wrapper == nullptr || frame == nullptr || mask == nullptr) return kResultInvalidParam;
  Offscreen image = *frame;
  image.format = extractor_code(frame->format);
  if (counter == 0) resetToFirstFrame(wrapper->extractor);
  return QSE_Video_AllSkinExtract_LoopupTable(wrapper->extractor, &image, mask, nullptr);
}

// Above the rectangle and right of it the mask is carried outward by a [1 2 1] of the three
// neighbours on the inner side; left of it and below it falls by 4 a pixel. Right and bottom are
// exclusive; each side reaches at most 64 pixels.
void smoothMskEdge(FrameSoftenMask* mask, int32_t left, int32_t top, int32_t right,
                   int32_t bottom) {
  if (mask == nullptr || mask->data == nullptr || mask->width <= 0 || mask->height <= 0) return;
  const int width = mask->width;
  const int height = mask->height;
  left = std::clamp(left, 0, width);
  right = std::clamp(right, left, width);
  top = std::clamp(top, 0, height);
  bottom = std::clamp(bottom, top, height);
  if (left >= right || top >= bottom) return;
  auto at = [&](int x, int y) -> uint8_t& {
    return mask->data[static_cast<ptrdiff_t>(y) * mask->pitch + x];
  };
  for (int y = top - 1; y >= std::max(0, top - 64); --y) {
    for (int x = left; x < right; ++x) {
      at(x, y) = static_cast<uint8_t>((at(std::max(x - 1, left), y + 1) + 2 * at(x, y + 1) +
                                       at(std::min(x + 1, right - 1), y + 1) + 3) >>
                                      2);
    }
  }
  for (int x = right; x < std::min(width, right + 64); ++x) {
    for (int y = top; y < bottom; ++y) {
      at(x, y) = static_cast<uint8_t>((at(x - 1, std::max(y - 1, top)) + 2 * at(x - 1, y) +
                                       at(x - 1, std::min(y + 1, bottom - 1)) + 3) >>
                                      2);
    }
  }
  for (int x = left - 1; x >= std::max(0, left - 64); --x) {
    for (int y = top; y < bottom; ++y)
      at(x, y) = static_cast<uint8_t>(std::max(at(x + 1, y) - 4, 0));
  }
  for (int y = bottom; y < std::min(height, bottom + 64); ++y) {
    for (int x = left; x < right; ++x)
      at(x, y) = static_cast<uint8_t>(std::max(at(x, y - 1) - 4, 0));
  }
}

}  // extern "C"
}  // namespace quarnel
