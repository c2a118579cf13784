// What a search-image builder needs of a pixel format: how to zoom its luma (and, for packed and
// RGB formats, its chroma in the same pass) and its chroma, and which skin mask it uses.
//
// Packed and RGB formats read `inputHeader`'s pixels at its `widthStep`; planar and semi-planar
// formats find the tracker image descriptor behind `inputHeader`'s data and read plane 0 at
// `pitch0` and the chroma planes at the plane 1 pitch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "track/engine.h"
#include "track/search_image.h"

namespace quarnel {

inline constexpr int32_t kQ10One = 1024;

enum class SkinMask { kPlainOrFine, kMono, kGatedZoom };

// Where the chroma of frame pixel (x, y) lies in a planar or semi-planar format's chroma planes.
enum class ChromaPlanes { kPlanar420, kPlanar422, kSemi420, kSemi422 };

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

// A packed or RGB format: one zoomer writes luma and half-size chroma.
template <auto kZoom, int32_t kBytesPerPixel, bool kPixelPairs = false,
          SkinMask kMask = SkinMask::kPlainOrFine>
struct PackedFormat {
  static constexpr bool kPlanar = false;
  static constexpr bool kPixelPairsOnly = kPixelPairs;
  static constexpr SkinMask kSkinMask = kMask;
  // The first byte read for frame pixel (x, y); pairs of 4:2:2 pixels start at the even one.
  static const uint8_t* at(const uint8_t* data, int32_t pitch, int32_t x, int32_t y) {
    return data + static_cast<ptrdiff_t>(y) * pitch + kBytesPerPixel * (kPixelPairs ? x & ~1 : x);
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

using Rgb565Format = PackedFormat<zoom_rgb16<ZoomR5G6B5_YUV>, 2>;
using Bgr565Format = PackedFormat<zoom_rgb16<ZoomB5G6R5_YUV>, 2>;
using Bgr565SwappedFormat = PackedFormat<zoom_bgr565_mid, 2>;
using BgrFormat = PackedFormat<zoom_rgb_headers<ZoomYUV_B8G8R8>, 3>;
using RgbFormat = PackedFormat<zoom_rgb_headers<ZoomYUV_R8G8B8>, 3>;
using BgraFormat = PackedFormat<zoom_rgb_headers<ZoomYUV_B8G8R8A8>, 4>;
using YuyvFormat = PackedFormat<ZoomYUV_YUV422, 2, true>;
using UyvyFormat = PackedFormat<ZoomYUV_UYV422, 2, true>;
using NegUyvyFormat = PackedFormat<ZoomYUV_NEGUYV422, 2, true>;
using MonoUyvyFormat = PackedFormat<ZoomYUV_MONOUYV422, 2, true, SkinMask::kMono>;

// A planar (two chroma planes) or semi-planar (one interleaved plane) format.
template <auto kLuma, auto kChroma, auto kChromaSkin, ChromaPlanes kLayout,
          SkinMask kMask = SkinMask::kGatedZoom>
struct PlanarFormat {
  static constexpr bool kPlanar = true;
  static constexpr ChromaPlanes kChromaPlanes = kLayout;
  static constexpr bool kTwoPlanes =
      kLayout == ChromaPlanes::kPlanar420 || kLayout == ChromaPlanes::kPlanar422;
  static constexpr SkinMask kSkinMask = kMask;
  // Where the chroma of frame pixel (x, y) starts: row, and element (planar) or byte (semi-planar).
  static constexpr bool kFullRows =
      kLayout == ChromaPlanes::kPlanar422 || kLayout == ChromaPlanes::kSemi422;
  static int32_t chroma_column(int32_t x) { return kTwoPlanes ? x >> 1 : x & ~1; }
  static int32_t chroma_row(int32_t y) { return kFullRows ? y : y >> 1; }
  static void zoom_luma(const ZoomTarget& to, const uint8_t* src, int32_t src_pitch, int32_t step) {
    kLuma(to.luma, src_pitch, step, to.luma_pitch, src, to.width, to.height);
  }
  // Half-size chroma at twice the luma step; with a label image, not-skin labels are cleared.
  static void zoom_chroma(const ZoomTarget& to, const uint8_t* src_u, const uint8_t* src_v,
                          int32_t src_pitch, int32_t step, QfImage* label) {
    const int32_t width = to.width / 2;
    const int32_t height = to.height / 2;
    if constexpr (kTwoPlanes) {
      if (label != nullptr) {
        kChromaSkin(to.u, to.v, 2 * step, label->imageData, src_u, src_v, width, height, src_pitch,
                    to.chroma_pitch, label->widthStep);
      } else {
        kChroma(to.u, to.v, 2 * step, to.chroma_pitch, src_u, src_v, width, height, src_pitch);
      }
    } else {
      if (label != nullptr) {
        kChromaSkin(to.u, to.v, 2 * step, label->imageData, src_u, width, height, src_pitch,
                    to.chroma_pitch, label->widthStep);
      } else {
        kChroma(to.u, to.v, 2 * step, to.chroma_pitch, src_u, width, height, src_pitch);
      }
    }
  }
};

using I420Format =
    PlanarFormat<ZoomYUV420Y, ZoomYUV420UV, ZoomYUV420UV_WithSkin, ChromaPlanes::kPlanar420>;
using I422Format =
    PlanarFormat<ZoomYUV422HY, ZoomYUV422HUV, ZoomYUV422HUV_WithSkin, ChromaPlanes::kPlanar422>;
using Nv12Format =
    PlanarFormat<ZoomLPYIUV420Y, ZoomLPYIUV420UV, ZoomLPYIUV420UV_WithSkin, ChromaPlanes::kSemi420>;
using Nv21Format =
    PlanarFormat<ZoomLPYUV420Y, ZoomLPYUV420UV, ZoomLPYUV420UV_WithSkin, ChromaPlanes::kSemi420>;
// The crops test I420 chroma with the chroma masks, after a plain zoom.
using I420CropFormat = PlanarFormat<ZoomYUV420Y, ZoomYUV420UV, ZoomYUV420UV_WithSkin,
                                    ChromaPlanes::kPlanar420, SkinMask::kPlainOrFine>;
using Nv16Format =
    PlanarFormat<ZoomLPYIUV422Y, ZoomLPYIUV422UV, ZoomLPYIUV422UV_WithSkin, ChromaPlanes::kSemi422>;

}  // namespace quarnel
