// Cutting the face's window out of the photo into the upright packed work image, and the version
// record.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/image/landmark_views.h"
#include "landmarks/outline/operations.h"
#include "landmarks/outline/work_zoom.h"

namespace quarnel {
namespace {

// Turns a photo and a face box into a YUYV picture 400 or 800 pixels wide, and reports how the box
// and the pixels were mapped. GVS_RotResize picks the window and the scale, zoom_planes resamples
// the source layout into separate 4:2:2 planes, and those planes are packed into a scratch buffer.
// A copy or a turn then carries the scratch pixels to the caller's image. The order matters:
// layout, planes and pitches are checked before source pixels are read, and the caller's records
// are written only once the zoom has succeeded.
constexpr int32_t kNarrowZoom = 400;
constexpr int32_t kWideZoom = 800;

// Zooms the window at (xs, ys) into the work planes; false for a source that the cut does not
// read.
[[nodiscard]] bool zoom_planes(const Offscreen* source, int32_t xs, int32_t ys, int32_t step,
                               int32_t zw, int32_t zh, const WorkPlanes& planes) {
  const ImageView view = view_of_outline(*source);
  if (view.layout == Layout::kUnknown) return false;
  const LayoutInfo info = describe(view.layout);
  const int32_t cw = zw / 2;
  if (info.plane_count == 1) {
    // The caller passes an even xs, so the read starts on a whole two-pixel group and luma and
    // chroma keep their places.
    const uint8_t* from = view.plane_row(0, ys) + info.pixel_bytes * xs;
    // Each packed layout has its own zoomer, which exchanges or keeps the chroma.
    if (view.layout == Layout::kYuyv)
      ZoomYUV_YUV422_gvs(planes.y, planes.u, planes.v, view.pitch[0], step, zw, from, zw, zh);
    else
      ZoomYVYU2_YUV_gvs(planes.y, planes.u, planes.v, view.pitch[0], step, zw, from, zw, zh);
    return true;
  }
  // A 4:2:0 chroma plane is zoomed at half height, and each of its rows used twice.
  const bool quarter = info.chroma_shift_y == 1;
  // Window coordinates are in luma pixels, so they are shifted down to chroma samples. With both
  // shifts 1 and a run_step of 2, xs = 200 and ys = 101 give byte column 200 of chroma row 50.
  const int32_t row = ys >> info.chroma_shift_y;
  const int32_t column = (xs >> info.chroma_shift_x) * info.u.run_step;
  const uint8_t* luma = view.plane_row(0, ys) + xs;
  if (info.plane_count == 3) {
    ZoomYUV422HY_gvs(planes.y, view.pitch[0], step, zw, luma, zw, zh);
    zoom_chroma_planes(view.plane_row(info.u.plane, row) + column, view.pitch[info.u.plane],
                       view.plane_row(info.v.plane, row) + column, view.pitch[info.v.plane], step,
                       cw, zh, quarter, planes);
    return true;
  }
  if (quarter)
    ZoomLPYIUV420Y_gvs(planes.y, view.pitch[0], step, zw, luma, zw, zh);
  else
    ZoomYUV422HY_gvs(planes.y, view.pitch[0], step, zw, luma, zw, zh);
  const int32_t chroma = view.pitch[1];
  const uint8_t* from = view.plane_row(1, row) + column;
  // The interleaved zoomer writes the pair's first sample to its first plane.
  const bool v_first = info.v.offset < info.u.offset;
  // Half-height chroma goes to the spare planes first, because double_chroma_rows copies from
  // there into the full-height ones.
  uint8_t* first = quarter ? planes.half_u : planes.u;
  uint8_t* second = quarter ? planes.half_v : planes.v;
  if (v_first) std::swap(first, second);
  ZoomLPYIUV420UV_gvs(first, second, 2 * step, cw, from, cw, quarter ? zh / 2 : zh, chroma);
  if (quarter) double_chroma_rows(planes, cw, zh);
  return true;
}

// Checks just the planes that the layout uses, so unused entries may be null. A layout described
// with no planes fails as well.
bool planes_present(const Offscreen* source) {
  const ImageView view = view_of_outline(*source);
  const int count = describe(view.layout).plane_count;
  for (int plane = 0; plane < count; ++plane) {
    if (view.plane[plane] == nullptr) return false;
  }
  return count > 0;
}

// No pitch narrower than a row. A pitch of 0 stands for tightly packed rows, which always fit.
bool pitches_fit(const Offscreen& source) {
  // The substitution is made on a copy, so the caller's record keeps its zero pitches for the zoom
  // that follows.
  Offscreen stated = source;
  for (int32_t& pitch : stated.pi32Pitch) {
    if (pitch == 0) pitch = INT32_MAX;
  }
  return host_record_fits(stated);
}

}  // namespace

// Output row i takes half-height row i / 2, so four rows are filled from rows 0, 0, 1, 1. The half
// planes must not overlap the full ones, as memcpy is used, and height must be even: an odd one
// would read one row more than the height / 2 rows that were zoomed.
void double_chroma_rows(const WorkPlanes& planes, int32_t width, int32_t height) {
  for (int32_t i = 0; i < height; ++i) {
    const ptrdiff_t to = static_cast<ptrdiff_t>(i) * width;
    const ptrdiff_t from = static_cast<ptrdiff_t>(i / 2) * width;
    std::memcpy(planes.u + to, planes.half_u + from, width);
    std::memcpy(planes.v + to, planes.half_v + from, width);
  }
}

// Zooms separate U and V planes to width by height. With half_height the zoom stops at height / 2
// rows in the spare planes and the rows are then repeated; otherwise it writes the final planes
// directly and leaves the spare ones untouched.
void zoom_chroma_planes(const uint8_t* from_u, int32_t u_pitch, const uint8_t* from_v,
                        int32_t v_pitch, int32_t step, int32_t width, int32_t height,
                        bool half_height, const WorkPlanes& planes) {
  if (!half_height) {
    ZoomYUV422HY_gvs(planes.u, u_pitch, step, width, from_u, width, height);
    ZoomYUV422HY_gvs(planes.v, v_pitch, step, width, from_v, width, height);
    return;
  }
  ZoomYUV422HY_gvs(planes.half_u, u_pitch, step, width, from_u, width, height / 2);
  ZoomYUV422HY_gvs(planes.half_v, v_pitch, step, width, from_v, width, height / 2);
  double_chroma_rows(planes, width, height);
}

extern "C" {

// The window starts half a face width left of and above the box and is two widths on each side,
// before clipping. For a box at (300, 300) of 200 by 200 in a 1000 by 1000 photo, it runs from 200
// to 600 both ways and the box comes out at (100, 100), still 200 by 200. height only sizes the
// returned box. image->data must have room for the packed result, which is at most
// kGvsWorkImageBytes.
int32_t GVS_RotResize(MemHandle memory, const Offscreen* source, GvsImage* image,
                      int32_t orientation, int32_t left, int32_t top, int32_t width, int32_t height,
                      GvsRect* face, GvsRotation* rotation, GvsCrop* crop) {
  if (source == nullptr || image == nullptr || image->data == nullptr || face == nullptr ||
      rotation == nullptr || crop == nullptr || !planes_present(source) || !pitches_fit(*source))
    return kGvsFailed;
  // Rounding to even makes a width of 0 or 1 an empty span, which the crop test below turns into a
  // failure.
  const int32_t span = width & ~1;
  const int32_t half = span / 2;
  const int32_t x0 = (left - half) & ~1;
  const int32_t y0 = top - half;
  const int32_t xs = x0 > 0 ? x0 : 0, ys = y0 > 0 ? y0 : 0;
  // The far edges are exclusive and stop at the source size less one. In a photo 640 wide, x0 =
  // 100 with span 300 would reach 700, so right becomes 639 and the crop is 539 wide.
  const int32_t right = x0 + 2 * span < source->width - 1 ? x0 + 2 * span : source->width - 1;
  const int32_t bottom = y0 + 2 * span < source->height - 1 ? y0 + 2 * span : source->height - 1;
  const int32_t crop_width = right - xs, crop_height = bottom - ys;
  if (crop_width <= 0 || crop_height <= 0) return kGvsFailed;
  const int32_t zw = width <= kNarrowZoom ? kNarrowZoom : kWideZoom;
  // The height follows the crop's own proportions, so one scale serves both axes. It is made even
  // because half-height chroma is zoomed to zh / 2 rows and then doubled.
  int32_t zh = static_cast<int32_t>(int64_t{crop_height} * zw / crop_width);
  if (zh & 1) ++zh;
  // Two bytes per pixel is the packed size. The 64-bit product cannot wrap, and passing this test
  // also bounds the sizes worked out below.
  if (zh <= 0 || int64_t{2} * zw * zh > kGvsWorkImageBytes) return kGvsFailed;
  // Source pixels per output pixel, scaled by 1024: a crop of 600 zoomed to 400 gives 1536, or one
  // and a half.
  const int32_t step = static_cast<int32_t>(int64_t{crop_width} * 1024 / zw);

  const int32_t pixels = zw * zh;
  auto scratch = Buffer<uint8_t>::allocate(memory, int64_t{2} * pixels);
  // Holds Y in full, U and V at half size each and two spare chroma planes at a quarter each. For
  // 400 by 400 that is 160000 + 2 * 80000 + 2 * 40000 = 400000 bytes.
  auto planes = Buffer<uint8_t>::allocate(memory, int64_t{2} * pixels + pixels / 2);
  if (!scratch || !planes) return kGvsFailed;
  uint8_t* y = planes.data();
  uint8_t* u = y + pixels;
  uint8_t* v = u + pixels / 2;
  uint8_t* half_u = v + pixels / 2;
  const WorkPlanes work{y, u, v, half_u, half_u + pixels / 4};
  if (!zoom_planes(source, xs, ys, step, zw, zh, work)) return kGvsFailed;
  YUV2YUYV422_gvs(work.y, work.u, work.v, zw, zh, scratch.data());

  // The box is moved to the crop's origin and scaled by zw / crop_width on both axes. Offsets are
  // taken from xs and ys, so a window clipped at the photo's edge still places the box correctly.
  GvsRect rect{static_cast<int32_t>(int64_t{zw} * (left - xs) / crop_width),
               static_cast<int32_t>(int64_t{zw} * (top - ys) / crop_width),
               static_cast<int32_t>(int64_t{zw} * width / crop_width),
               static_cast<int32_t>(int64_t{zw} * height / crop_width)};
  // Keeps the box inside the picture: with zw = 400, x = 300 and width = 150 the width becomes 99,
  // so that x + width is 399.
  if (rect.x + rect.width >= zw) rect.width = zw - 1 - rect.x;
  if (rect.y + rect.height >= zh) rect.height = zh - 1 - rect.y;
  *face = rect;
  *image = GvsImage{kFormatYuyv, image->data, zw, zh, 2 * zw};
  *crop = GvsCrop{xs, ys, crop_width, zw};

  // The turns read from the scratch copy and write the caller's pixels. Their answers are dropped
  // on purpose: both records are present and of one size, and the rotation was checked above.
  GvsImage from{kFormatYuyv, scratch.data(), zw, zh, 2 * zw};
  switch (orientation) {
    case kOrientUpright:
      std::memcpy(image->data, scratch.data(), static_cast<size_t>(2) * pixels);
      *rotation = GvsRotation{{1, 0, rect.x + rect.width / 2}, {0, 1, rect.y + rect.height / 2}};
      return kOk;
    case kOrient90:
      (void)RotateImg_90_YUV422(&from, image, rect.x, rect.y, rect.width, rect.height, rotation);
      return kOk;
    case kOrient270:
      (void)RotateImg_270_YUV422(&from, image, rect.x, rect.y, rect.width, rect.height, rotation);
      return kOk;
    case kOrient180:
      (void)RotateImg_180_YUV422(&from, image, rect.x, rect.y, rect.width, rect.height, rotation);
      return kOk;
    // An unknown orientation still delivers the upright pixels, the face box and the crop, but
    // rotation is not written.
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
