// Work views: descriptors that look into a photo at a region, or own a copy of one.
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "quarnel/memory.h"
#include "reshape/records.h"
#include "reshape/views.h"

namespace quarnel {
namespace {

struct PlaneShape {
  int count;           // Planes that hold samples.
  int chroma_columns;  // Per row of a w-pixel region: w / 2, or w for interleaved pairs.
  bool half_height;    // Chroma lines per two rows.
};

PlaneShape shape_of(uint32_t format, int width) {
  if (is_planar_yuv(format)) return {3, width / 2, format != kFormatI422};
  if (is_semi_planar(format)) return {2, width, format != kFormatNv16};
  return {1, 0, false};
}

int chroma_rows(uint32_t format, int height) {
  return has_full_height_chroma(format) ? height : height / 2;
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
  const uint32_t format = image->format;
  const ptrdiff_t luma = static_cast<ptrdiff_t>(y) * image->pi32Pitch[0];
  if (is_planar_yuv(format)) {
    const int chroma_y = format == kFormatI422 ? y : y / 2;
    view->ppu8Plane[0] = image->ppu8Plane[0] + luma + x;
    for (int plane = 1; plane < 3; ++plane) {
      view->ppu8Plane[plane] = image->ppu8Plane[plane] +
                               static_cast<ptrdiff_t>(chroma_y) * image->pi32Pitch[plane] + x / 2;
    }
  } else if (is_semi_planar(format)) {
    const int chroma_y = format == kFormatNv16 ? y : y / 2;
    view->ppu8Plane[0] = image->ppu8Plane[0] + luma + x;
    view->ppu8Plane[1] =
        image->ppu8Plane[1] + static_cast<ptrdiff_t>(chroma_y) * image->pi32Pitch[1] + (x & ~1);
  } else {
    view->ppu8Plane[0] =
        image->ppu8Plane[0] + luma + static_cast<ptrdiff_t>(x) * pixel_step(format);
  }
}

void ozmCopyOffscnData(const Offscreen* source, Offscreen* destination) {
  const uint32_t format = source->format;
  const int width = source->width;
  const int height = source->height;
  const PlaneShape shape = shape_of(format, width);
  if (shape.count == 1) {
    ozmMemCopy2D(destination->ppu8Plane[0], destination->pi32Pitch[0], source->ppu8Plane[0],
                 source->pi32Pitch[0], width * pixel_step(format), height);
    return;
  }
  ozmMemCopy2D(destination->ppu8Plane[0], destination->pi32Pitch[0], source->ppu8Plane[0],
               source->pi32Pitch[0], width, height);
  for (int plane = 1; plane < shape.count; ++plane) {
    ozmMemCopy2D(destination->ppu8Plane[plane], destination->pi32Pitch[plane],
                 source->ppu8Plane[plane], source->pi32Pitch[plane], shape.chroma_columns,
                 chroma_rows(format, height));
  }
}

int32_t ozmCloneOffscnData(MemHandle memory, const Offscreen* source, Offscreen* clone) {
  if (source == nullptr || clone == nullptr) return kResultInvalidParam;
  const uint32_t format = source->format;
  const int width = source->width;
  const int height = source->height;
  if (width <= 0 || height <= 0) return kResultInvalidParam;
  const PlaneShape shape = shape_of(format, width);
  const int64_t row_bytes = int64_t{width} * (shape.count == 1 ? pixel_step(format) : 1);
  const int64_t luma_pitch = round_up<int64_t>(row_bytes, 4);
  const int64_t lines = has_full_height_chroma(format) ? height : (height + 1) / 2;
  const int64_t chroma_pitch = shape.count == 3 ? luma_pitch / 2 : luma_pitch;
  const int64_t luma_bytes = luma_pitch * height;
  const int64_t size = luma_bytes + (shape.count - 1) * chroma_pitch * lines;
  if (size > INT32_MAX) return kResultOutOfMemory;
  auto* block = static_cast<uint8_t*>(MMemAlloc(memory, static_cast<int32_t>(size)));
  if (block == nullptr) return kResultOutOfMemory;
  *clone = *source;
  clone->ppu8Plane[0] = block;
  clone->pi32Pitch[0] = static_cast<int32_t>(luma_pitch);
  for (int plane = 1; plane < shape.count; ++plane) {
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
