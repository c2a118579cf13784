// The tracker's search-image primitives: nearest (and bilinear) resampling of a frame, in its own
// pixel format, into 8-bit luma search images and half-size U and V planes, and the chroma skin
// tests.
//
// A Q10 step maps destination index k to source index (512 + k * step) >> 10; chroma zoomers take
// twice the luma step and map k to (512 + k * step) >> 11. Every routine trusts its arguments: the
// callers keep every source position inside the source and every row inside the destination.
// Nothing is allocated or checked.
#pragma once

#include <cstdint>

#include "base/containers/qf_memory.h"
#include "base/layout.h"
#include "base/resize/zoom.h"
#include "quarnel/track.h"

namespace quarnel {

// Not skin when the test holds; u = U - 128, v = V - 128.
constexpr bool not_skin_gated(int u, int v) {
  return 1437 * v < 1816 * u || 1437 * v + 587 * u < 0;
}
constexpr bool not_skin_fine(int u, int v) {
  return 1437 * v < 1816 * u || 1437 * v + 587 * u <= 4224;
}
constexpr bool not_skin_mono(int u, int v) {
  return 1437 * v < 1816 * u || 1437 * v + 587 * u < -8225;
}
// On the raw samples.
constexpr bool not_skin_plain(int raw_u, int raw_v) { return 40 * raw_v - 48 * raw_u < -480; }

// Luma, Cb and Cr of 8-bit R, G, B as the search images take them.
constexpr int search_luma(int r, int g, int b) { return (306 * r + 601 * g + 117 * b) >> 10; }

// How the tracker zooms the chroma of a planar or semi-planar layout: a 4:2:2 plane gives its odd
// rows in the planar layout and its even rows in NV16.
[[nodiscard]] constexpr ChromaZoom chroma_zoom_of(const LayoutInfo& info) {
  return {info, info.plane_count == 3 ? ChromaRow::kOdd : ChromaRow::kEven};
}

// Chroma planes of `zoom` at the chroma `step`; with a label image, the labels of their cells are
// cleared where the chroma is not skin (not_skin_gated), in groups of four gated on the group's
// first label. `src_v` is null for the interleaved layouts.
void zoom_chroma_gated(const ChromaZoom& zoom, uint8_t* dst_u, uint8_t* dst_v, int step,
                       int dst_pitch, const uint8_t* src_u, const uint8_t* src_v, int width,
                       int height, int src_pitch, uint8_t* label, int label_pitch);

extern "C" {

// The names of one signature are declared together: the first with its parameters, the rest as
// its type.
void ZoomYUV420Y(uint8_t* dst, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                 const uint8_t* src, int32_t width, int32_t height);
decltype(ZoomYUV420Y) ZoomYUV422HY, ZoomLPYIUV420Y, ZoomLPYUV420Y, ZoomLPYIUV422Y,
    ZoomYUV420Y_bilinear;

void ZoomYUV420UV(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_pitch,
                  const uint8_t* src_u, const uint8_t* src_v, int32_t width, int32_t height,
                  int32_t src_pitch);
decltype(ZoomYUV420UV) ZoomYUV422HUV;
void ZoomLPYIUV420UV(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_pitch,
                     const uint8_t* src_uv, int32_t width, int32_t height, int32_t src_pitch);
decltype(ZoomLPYIUV420UV) ZoomLPYUV420UV, ZoomLPYIUV422UV;

void ZoomYUV420UV_WithSkin(uint8_t* dst_u, uint8_t* dst_v, int32_t step, uint8_t* label,
                           const uint8_t* src_u, const uint8_t* src_v, int32_t width,
                           int32_t height, int32_t src_pitch, int32_t dst_pitch,
                           int32_t label_pitch);
decltype(ZoomYUV420UV_WithSkin) ZoomYUV422HUV_WithSkin;
void ZoomLPYIUV420UV_WithSkin(uint8_t* dst_u, uint8_t* dst_v, int32_t step, uint8_t* label,
                              const uint8_t* src_uv, int32_t width, int32_t height,
                              int32_t src_pitch, int32_t dst_pitch, int32_t label_pitch);
decltype(ZoomLPYIUV420UV_WithSkin) ZoomLPYUV420UV_WithSkin, ZoomLPYIUV422UV_WithSkin;

void ZoomYUV_YUV422(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t chroma_pitch,
                    int32_t src_pitch, int32_t step, int32_t dst_pitch, const uint8_t* src,
                    int32_t width, int32_t height);
decltype(ZoomYUV_YUV422) ZoomYUV_UYV422, ZoomYUV_NEGUYV422, ZoomYUV_MONOUYV422,
    ZoomYUV_B8G8R8_still, ZoomYUV_R8G8B8_still, ZoomYUV_B8G8R8A8_still;
void ZoomYUV_B8G8R8(uint8_t* dst_y, QfImage* u, QfImage* v, int32_t src_pitch, int32_t step,
                    int32_t dst_pitch, const uint8_t* src, int32_t width, int32_t height);
decltype(ZoomYUV_B8G8R8) ZoomYUV_R8G8B8, ZoomYUV_B8G8R8A8;
void ZoomR5G6B5_YUV(uint8_t* dst_y, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                    int32_t chroma_pitch, const uint8_t* src, int32_t width, int32_t height,
                    uint8_t* dst_u, uint8_t* dst_v);
decltype(ZoomR5G6B5_YUV) ZoomB5G6R5_YUV;

void ZoomR5G6B5Y_NN_rect(uint8_t* dst, int32_t dst_pitch, const void* src, int32_t src_pitch,
                         int32_t src_width, int32_t src_height, int32_t dst_width,
                         int32_t dst_height, float factor, int32_t centre_x, int32_t centre_y);
decltype(ZoomR5G6B5Y_NN_rect) ZoomB5G6R5Y_NN_rect, ZoomB8G8R8Y_NN_rect, ZoomR8G8B8Y_NN_rect,
    ZoomB8G8R8A8Y_NN_rect, ZoomYUV422Y_NN_rect, ZoomUYV422Y_NN_rect, ZoomNEGUYV422Y_NN_rect,
    ZoomYUV420Y_NN_rect, ZoomYUV420Y_bilinear_rect;

}  // extern "C"
}  // namespace quarnel
