// Work views: descriptors that look into a photo at a region, or own a copy of one.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/image/reshape_formats.h"
#include "base/numeric.h"
#include "quarnel/memory.h"
#include "reshape/records.h"
#include "reshape/views.h"

namespace quarnel {
namespace {

// The chroma bytes of a plane that lie under `width` columns of pixels. An odd width takes the
// first byte of the last pair of an interleaved plane, and no sample of a planar plane.
int chroma_bytes(const LayoutInfo& info, int width) {
  return (width * info.u.run_step) >> info.chroma_shift_x;
}

}  // namespace

extern "C" {

void ozmMemCopy2D(uint8_t* destination, int32_t destination_pitch, const uint8_t* source,
                  int32_t source_pitch, int32_t row_bytes, int32_t rows) {
  if (destination == source || row_bytes <= 0) return;
  for (int32_t y = 0; y < rows; ++y) {
    std::memmove(destination + static_cast<ptrdiff_t>(y) * destination_pitch,
                 source + static_cast<ptrdiff_t>(y) * source_pitch, row_bytes);
  }
}

void ozmFillOffscnData(const Offscreen* image, int32_t x, int32_t y, int32_t width, int32_t height,
                       Offscreen* view) {
  *view = *image;
  view->width = width;
  view->height = height;
  const ImageView whole = view_of_reshape(*image);
  if (whole.layout == Layout::kUnknown) {
    view->ppu8Plane[0] = image->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * image->pi32Pitch[0] +
                         static_cast<ptrdiff_t>(x) * pixel_step(image->format);
    return;
  }
  const ImageView part = whole.crop({x, y, x + width, y + height});
  for (int plane = 0; plane < describe(whole.layout).plane_count; ++plane) {
    view->ppu8Plane[plane] = part.plane[plane];
  }
}

void ozmCopyOffscnData(const Offscreen* source, Offscreen* destination) {
  const int width = source->width;
  const int height = source->height;
  const LayoutInfo info = describe(layout_of_reshape(source->format));
  if (info.plane_count < 2) {
    ozmMemCopy2D(destination->ppu8Plane[0], destination->pi32Pitch[0], source->ppu8Plane[0],
                 source->pi32Pitch[0], width * pixel_step(source->format), height);
    return;
  }
  ozmMemCopy2D(destination->ppu8Plane[0], destination->pi32Pitch[0], source->ppu8Plane[0],
               source->pi32Pitch[0], width, height);
  for (int plane = 1; plane < info.plane_count; ++plane) {
    ozmMemCopy2D(destination->ppu8Plane[plane], destination->pi32Pitch[plane],
                 source->ppu8Plane[plane], source->pi32Pitch[plane], chroma_bytes(info, width),
                 height >> info.chroma_shift_y);
  }
}

int32_t ozmCloneOffscnData(MemHandle memory, const Offscreen* source, Offscreen* clone) {
  if (source == nullptr || clone == nullptr) return kResultInvalidParam;
  const int width = source->width;
  const int height = source->height;
  if (width <= 0 || height <= 0) return kResultInvalidParam;
  const LayoutInfo info = describe(layout_of_reshape(source->format));
  const int plane_count = std::max(info.plane_count, 1);
  const int64_t row_bytes = int64_t{width} * (plane_count == 1 ? pixel_step(source->format) : 1);
  const int64_t luma_pitch = round_up<int64_t>(row_bytes, 4);
  const int64_t lines = info.rows(1, height);
  const int64_t chroma_pitch = (luma_pitch >> info.chroma_shift_x) * info.u.run_step;
  const int64_t luma_bytes = luma_pitch * height;
  const int64_t size = luma_bytes + (plane_count - 1) * chroma_pitch * lines;
  if (size > INT32_MAX) return kResultOutOfMemory;
  auto* block = static_cast<uint8_t*>(MMemAlloc(memory, static_cast<int32_t>(size)));
  if (block == nullptr) return kResultOutOfMemory;
  *clone = *source;
  clone->ppu8Plane[0] = block;
  clone->pi32Pitch[0] = static_cast<int32_t>(luma_pitch);
  for (int plane = 1; plane < plane_count; ++plane) {
    clone->ppu8Plane[plane] = block + luma_bytes + (plane - 1) * chroma_pitch * lines;
    clone->pi32Pitch[plane] = static_cast<int32_t>(chroma_pitch);
  }
  ozmCopyOffscnData(source, clone);
  return kOk;
}

}  // extern "C"

TemporaryImage::~TemporaryImage() {
  if (owns_) MMemFree(memory_, image_.ppu8Plane[0]);
}

int32_t TemporaryImage::clone(MemHandle memory, const Offscreen& source) {
  memory_ = memory;
  const int32_t result = ozmCloneOffscnData(memory, &source, &image_);
  owns_ = result == kOk;
  return result;
}

Offscreen view_at(const Offscreen& image, const Rect& rect) {
  Offscreen view;
  ozmFillOffscnData(&image, rect.left, rect.top, rect.width(), rect.height(), &view);
  return view;
}

}  // namespace quarnel
