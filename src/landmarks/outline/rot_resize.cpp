// Cutting the face's window out of the photo into the upright packed work image, and the version
// record.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "landmarks/outline/operations.h"

namespace quarnel {
namespace {

constexpr int32_t kNarrowZoom = 400;
constexpr int32_t kWideZoom = 800;

int32_t pitch_or(const Offscreen* source, int plane, int32_t tight) {
  return source->pi32Pitch[plane] > 0 ? source->pi32Pitch[plane] : tight;
}

// Every chroma row of a half-height plane is used twice.
void double_rows(uint8_t* plane, const uint8_t* half, int32_t width, int32_t height) {
  for (int32_t i = 0; i < height; ++i)
    std::memcpy(plane + static_cast<ptrdiff_t>(i) * width,
                half + static_cast<ptrdiff_t>(i / 2) * width, width);
}

bool zoom_planes(const Offscreen* source, int32_t xs, int32_t ys, int32_t step, int32_t zw,
                 int32_t zh, uint8_t* y, uint8_t* u, uint8_t* v, uint8_t* half_u, uint8_t* half_v) {
  const int32_t width = source->width, cw = zw / 2;
  uint8_t* const* planes = source->ppu8Plane;
  switch (source->format) {
    case kFormatYuyv:
    case kFormatY1vy0u: {
      const int32_t stride = pitch_or(source, 0, 2 * width);
      const uint8_t* from = planes[0] + static_cast<ptrdiff_t>(ys) * stride + 2 * xs;
      if (source->format == kFormatYuyv)
        ZoomYUV_YUV422_gvs(y, u, v, stride, step, zw, from, zw, zh);
      else
        ZoomYVYU2_YUV_gvs(y, u, v, stride, step, zw, from, zw, zh);
      return true;
    }
    case kFormatI420:
    case kFormatI422: {
      const int32_t luma = pitch_or(source, 0, width);
      ZoomYUV422HY_gvs(y, luma, step, zw, planes[0] + static_cast<ptrdiff_t>(ys) * luma + xs, zw,
                       zh);
      const bool quarter = source->format == kFormatI420;
      const int32_t cu = pitch_or(source, 1, width / 2), cv = pitch_or(source, 2, width / 2);
      const int32_t row = quarter ? ys / 2 : ys;
      const uint8_t* from_u = planes[1] + static_cast<ptrdiff_t>(row) * cu + xs / 2;
      const uint8_t* from_v = planes[2] + static_cast<ptrdiff_t>(row) * cv + xs / 2;
      if (!quarter) {
        ZoomYUV422HY_gvs(u, cu, step, cw, from_u, cw, zh);
        ZoomYUV422HY_gvs(v, cv, step, cw, from_v, cw, zh);
        return true;
      }
      ZoomYUV422HY_gvs(half_u, cu, step, cw, from_u, cw, zh / 2);
      ZoomYUV422HY_gvs(half_v, cv, step, cw, from_v, cw, zh / 2);
      double_rows(u, half_u, cw, zh);
      double_rows(v, half_v, cw, zh);
      return true;
    }
    case kFormatNv12:
    case kFormatNv21:
    case kFormatNv16: {
      const int32_t luma = pitch_or(source, 0, width), chroma = pitch_or(source, 1, width);
      const bool quarter = source->format != kFormatNv16;
      if (quarter)
        ZoomLPYIUV420Y_gvs(y, luma, step, zw, planes[0] + static_cast<ptrdiff_t>(ys) * luma + xs,
                           zw, zh);
      else
        ZoomYUV422HY_gvs(y, luma, step, zw, planes[0] + static_cast<ptrdiff_t>(ys) * luma + xs, zw,
                         zh);
      const int32_t row = quarter ? ys / 2 : ys;
      const uint8_t* from = planes[1] + static_cast<ptrdiff_t>(row) * chroma + xs;
      if (!quarter) {
        ZoomLPYIUV420UV_gvs(u, v, 2 * step, cw, from, cw, zh, chroma);
        return true;
      }
      const bool v_first = source->format == kFormatNv21;
      ZoomLPYIUV420UV_gvs(v_first ? half_v : half_u, v_first ? half_u : half_v, 2 * step, cw, from,
                          cw, zh / 2, chroma);
      double_rows(u, half_u, cw, zh);
      double_rows(v, half_v, cw, zh);
      return true;
    }
    default:
      return false;
  }
}

bool planes_present(const Offscreen* source) {
  switch (source->format) {
    case kFormatYuyv:
    case kFormatY1vy0u:
      return source->ppu8Plane[0] != nullptr;
    case kFormatI420:
    case kFormatI422:
      return source->ppu8Plane[0] && source->ppu8Plane[1] && source->ppu8Plane[2];
    case kFormatNv12:
    case kFormatNv21:
    case kFormatNv16:
      return source->ppu8Plane[0] && source->ppu8Plane[1];
    default:
      return false;
  }
}

// No pitch narrower than a row. A pitch of 0 stands for tightly packed rows, which always fit.
bool pitches_fit(const Offscreen& source) {
  Offscreen stated = source;
  for (int32_t& pitch : stated.pi32Pitch) {
    if (pitch == 0) pitch = INT32_MAX;
  }
  return host_record_fits(stated);
}

}  // namespace

extern "C" {

int32_t GVS_RotResize(MemHandle memory, const Offscreen* source, GvsImage* image,
                      int32_t orientation, int32_t left, int32_t top, int32_t width, int32_t height,
                      GvsRect* face, GvsRotation* rotation, GvsCrop* crop) {
  if (source == nullptr || image == nullptr || image->data == nullptr || face == nullptr ||
      rotation == nullptr || crop == nullptr || !planes_present(source) || !pitches_fit(*source))
    return kGvsFailed;
  const int32_t span = width & ~1;
  const int32_t half = span / 2;
  const int32_t x0 = (left - half) & ~1;
  const int32_t y0 = top - half;
  const int32_t xs = x0 > 0 ? x0 : 0, ys = y0 > 0 ? y0 : 0;
  const int32_t right = x0 + 2 * span < source->width - 1 ? x0 + 2 * span : source->width - 1;
  const int32_t bottom = y0 + 2 * span < source->height - 1 ? y0 + 2 * span : source->height - 1;
  const int32_t crop_width = right - xs, crop_height = bottom - ys;
  if (crop_width <= 0 || crop_height <= 0) return kGvsFailed;
  const int32_t zw = width <= kNarrowZoom ? kNarrowZoom : kWideZoom;
  int32_t zh = static_cast<int32_t>(int64_t{crop_height} * zw / crop_width);
  if (zh & 1) ++zh;
  if (zh <= 0 || int64_t{2} * zw * zh > kGvsWorkImageBytes) return kGvsFailed;
  const int32_t step = static_cast<int32_t>(int64_t{crop_width} * 1024 / zw);

  const int32_t pixels = zw * zh;
  auto scratch = Buffer<uint8_t>::allocate(memory, int64_t{2} * pixels);
  auto planes = Buffer<uint8_t>::allocate(memory, int64_t{2} * pixels + pixels / 2);
  if (!scratch || !planes) return kGvsFailed;
  uint8_t* y = planes.data();
  uint8_t* u = y + pixels;
  uint8_t* v = u + pixels / 2;
  uint8_t* half_u = v + pixels / 2;
  uint8_t* half_v = half_u + pixels / 4;
  if (!zoom_planes(source, xs, ys, step, zw, zh, y, u, v, half_u, half_v)) return kGvsFailed;
  YUV2YUYV422_gvs(y, u, v, zw, zh, scratch.data());

  GvsRect rect{static_cast<int32_t>(int64_t{zw} * (left - xs) / crop_width),
               static_cast<int32_t>(int64_t{zw} * (top - ys) / crop_width),
               static_cast<int32_t>(int64_t{zw} * width / crop_width),
               static_cast<int32_t>(int64_t{zw} * height / crop_width)};
  if (rect.x + rect.width >= zw) rect.width = zw - 1 - rect.x;
  if (rect.y + rect.height >= zh) rect.height = zh - 1 - rect.y;
  *face = rect;
  *image = GvsImage{kFormatYuyv, image->data, zw, zh, 2 * zw};
  *crop = GvsCrop{xs, ys, crop_width, zw};

  // The turns read from the scratch copy and write the caller's pixels.
  GvsImage from{kFormatYuyv, scratch.data(), zw, zh, 2 * zw};
  switch (orientation) {
    case kOrientUpright:
      std::memcpy(image->data, scratch.data(), static_cast<size_t>(2) * pixels);
      *rotation = GvsRotation{{1, 0, rect.x + rect.width / 2}, {0, 1, rect.y + rect.height / 2}};
      return kOk;
    case kOrient90:
      RotateImg_90_YUV422(&from, image, rect.x, rect.y, rect.width, rect.height, rotation);
      return kOk;
    case kOrient270:
      RotateImg_270_YUV422(&from, image, rect.x, rect.y, rect.width, rect.height, rotation);
      return kOk;
    case kOrient180:
      RotateImg_180_YUV422(&from, image, rect.x, rect.y, rect.width, rect.height, rotation);
      return kOk;
    default:
      std::memcpy(image->data, scratch.data(), static_cast<size_t>(2) * pixels);
      return kGvsBadOrientation;
  }
}

const GvsVersion* GVS_GetVersion() {
  static GvsVersion version;
  std::memset(&version, 0, sizeof(version));
  version.codebase = 1;
  version.major = 2;
  version.minor = 0;
  version.build = 161;
  std::strcpy(version.version, "Quarnel outline search 1.2.0.161");
  std::strcpy(version.date, "05/26/2014");
  std::strcpy(version.copyright, "Copyright (c) the Quarnel developers");
  return &version;
}

}  // extern "C"
}  // namespace quarnel
