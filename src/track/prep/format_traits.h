// What a search-image builder needs of a pixel format: how to zoom its luma (and, for packed and
// RGB formats, its chroma in the same pass) and its chroma, and which skin mask it uses.
//
// Packed and RGB formats read `inputHeader`'s pixels at its `widthStep`; planar and semi-planar
// formats find the tracker image descriptor behind `inputHeader`'s data and read plane 0 at
// `pitch0` and the chroma planes at the plane 1 pitch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/image/tracker_formats.h"
#include "base/layout.h"
#include "base/resize/zoom.h"
#include "track/engine.h"
#include "track/prep/builders.h"
#include "track/search_image.h"

namespace quarnel {

inline constexpr int32_t kQ10One = 1024;

enum class SkinMask { kPlainOrFine, kMono, kGatedZoom };

struct ZoomTarget {
  uint8_t* luma;
  int32_t luma_pitch;
  int32_t width;
  int32_t height;
  uint8_t* u;
  uint8_t* v;
  int32_t chroma_pitch;
};

inline const TrackerImage& descriptor_of(const TrackerEngine& engine) {
  return *reinterpret_cast<const TrackerImage*>(engine.inputHeader->imageData);
}

// A packed or RGB layout: one zoomer writes luma and half-size chroma. Monochrome UYVY frames
// take the mono skin mask.
template <auto kZoom, Layout L, TrackerTone kTone = TrackerTone::kPlain>
struct PackedFormat {
  static constexpr LayoutInfo kInfo = describe(L);
  static constexpr bool kPlanar = false;
  static constexpr bool kPixelPairsOnly = kInfo.chroma_shift_x == 1;
  static constexpr SkinMask kSkinMask =
      kTone == TrackerTone::kMono ? SkinMask::kMono : SkinMask::kPlainOrFine;
  // The first byte read for frame pixel (x, y); pairs of 4:2:2 pixels start at the even one.
  static const uint8_t* at(const uint8_t* data, int32_t pitch, int32_t x, int32_t y) {
    return data + static_cast<ptrdiff_t>(y) * pitch +
           kInfo.pixel_bytes * (kPixelPairsOnly ? x & ~1 : x);
  }
  // `src` is the top-left pixel of what is zoomed, `step` the luma step.
  static void zoom(const ZoomTarget& to, const uint8_t* src, int32_t src_pitch, int32_t step) {
    kZoom(to.luma, to.u, to.v, to.chroma_pitch, src_pitch, step, to.luma_pitch, src, to.width,
          to.height);
  }
};

// Adapters that give the RGB zoomers the packed zoomers' argument order.
template <auto kZoom>
void zoom_rgb_headers(uint8_t* luma, uint8_t* u, uint8_t* v, int32_t chroma_pitch,
                      int32_t src_pitch, int32_t step, int32_t luma_pitch, const uint8_t* src,
                      int32_t width, int32_t height) {
  QfImage u_image{};
  QfImage v_image{};
  u_image.imageData = u;
  u_image.widthStep = chroma_pitch;
  v_image.imageData = v;
  v_image.widthStep = chroma_pitch;
  kZoom(luma, &u_image, &v_image, src_pitch, step, luma_pitch, src, width, height);
}
template <auto kZoom>
void zoom_rgb16(uint8_t* luma, uint8_t* u, uint8_t* v, int32_t chroma_pitch, int32_t src_pitch,
                int32_t step, int32_t luma_pitch, const uint8_t* src, int32_t width,
                int32_t height) {
  kZoom(luma, src_pitch, step, luma_pitch, chroma_pitch, src, width, height, u, v);
}

// The mid-scale rule for 16-bit pixels: the R5G6B5 conversion with red and blue exchanged.
void zoom_bgr565_mid(uint8_t* luma, uint8_t* u, uint8_t* v, int32_t chroma_pitch, int32_t src_pitch,
                     int32_t step, int32_t luma_pitch, const uint8_t* src, int32_t width,
                     int32_t height);

using Rgb565Format = PackedFormat<zoom_rgb16<ZoomR5G6B5_YUV>, Layout::kRgb565>;
using Bgr565Format = PackedFormat<zoom_rgb16<ZoomB5G6R5_YUV>, Layout::kBgr565>;
using Bgr565SwappedFormat = PackedFormat<zoom_bgr565_mid, Layout::kBgr565>;
using BgrFormat = PackedFormat<zoom_rgb_headers<ZoomYUV_B8G8R8>, Layout::kBgr>;
using RgbFormat = PackedFormat<zoom_rgb_headers<ZoomYUV_R8G8B8>, Layout::kRgb>;
using BgraFormat = PackedFormat<zoom_rgb_headers<ZoomYUV_B8G8R8A8>, Layout::kBgra>;
using YuyvFormat = PackedFormat<ZoomYUV_YUV422, Layout::kYuyv>;
using UyvyFormat = PackedFormat<ZoomYUV_UYV422, Layout::kUyvy>;
using NegUyvyFormat = PackedFormat<ZoomYUV_NEGUYV422, Layout::kUyvy, TrackerTone::kNegative>;
using MonoUyvyFormat = PackedFormat<ZoomYUV_MONOUYV422, Layout::kUyvy, TrackerTone::kMono>;

// The zoomers of a packed or RGB layout: its colour planes in one pass, and the luma crops of the
// local search. Both null for a layout without them, and for the planar and semi-planar layouts.
struct PackedZoomers {
  void (*colour)(const ZoomTarget& to, const uint8_t* src, int32_t src_pitch, int32_t step);
  void (*crop)(uint8_t* dst, int32_t dst_pitch, const void* src, int32_t src_pitch,
               int32_t src_width, int32_t src_height, int32_t dst_width, int32_t dst_height,
               float factor, int32_t centre_x, int32_t centre_y);
};
[[nodiscard]] PackedZoomers packed_zoomers(TrackerLayout tracker);

// A planar (two chroma planes) or semi-planar (one interleaved plane) layout.
template <Layout L, SkinMask kMask = SkinMask::kGatedZoom>
struct PlanarFormat {
  static constexpr LayoutInfo kInfo = describe(L);
  static constexpr bool kPlanar = true;
  static constexpr bool kTwoPlanes = kInfo.plane_count == 3;
  static constexpr bool kSemiPlanar420 = !kTwoPlanes && kInfo.chroma_shift_y == 1;
  static constexpr SkinMask kSkinMask = kMask;
  // Where the chroma of frame pixel (x, y) starts: row, and element (planar) or byte (semi-planar).
  static int32_t chroma_column(int32_t x) { return (x >> kInfo.chroma_shift_x) * kInfo.u.run_step; }
  static int32_t chroma_row(int32_t y) { return y >> kInfo.chroma_shift_y; }
  static void zoom_luma(const ZoomTarget& to, const uint8_t* src, int32_t src_pitch, int32_t step) {
    zoom_plane(to.luma, to.luma_pitch, src, src_pitch, step, to.width, to.height);
  }
  // Half-size chroma at twice the luma step; with a label image, not-skin labels are cleared.
  static void zoom_chroma(const ZoomTarget& to, const uint8_t* src_u, const uint8_t* src_v,
                          int32_t src_pitch, int32_t step, QfImage* label) {
    zoom_chroma_gated(chroma_zoom_of(kInfo), to.u, to.v, 2 * step, to.chroma_pitch, src_u,
                      kTwoPlanes ? src_v : nullptr, to.width / 2, to.height / 2, src_pitch,
                      label ? label->imageData : nullptr, label ? label->widthStep : 0);
  }
};

using I420Format = PlanarFormat<Layout::kI420>;
using I422Format = PlanarFormat<Layout::kI422>;
using Nv12Format = PlanarFormat<Layout::kNv12>;
using Nv21Format = PlanarFormat<Layout::kNv21>;
// The crops test I420 chroma with the chroma masks, after a plain zoom.
using I420CropFormat = PlanarFormat<Layout::kI420, SkinMask::kPlainOrFine>;
using Nv16Format = PlanarFormat<Layout::kNv16>;

}  // namespace quarnel
