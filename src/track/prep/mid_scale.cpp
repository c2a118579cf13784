// The mid-scale builders: a centred frame region 1.5 times the fine crop, fixed at creation, at the
// mid-scale step. One body over the formats' traits; the exported names are forwards.
#include "track/prep/search_set.h"

namespace quarnel {

// Y = (306 R + 601 G + 117 B) >> 10; on even rows, at odd columns, U = ((B - Y) * 289 >> 9) + 128
// and V = ((R - Y) * 365 >> 9) + 128, which stay inside 0..255 for 5- and 6-bit channels.
void zoom_bgr565_mid(uint8_t* luma, uint8_t* u, uint8_t* v, int32_t chroma_pitch, int32_t src_pitch,
                     int32_t step, int32_t luma_pitch, const uint8_t* src, int32_t width,
                     int32_t height) {
  for (int32_t j = 0; j < height; ++j) {
    const uint8_t* row = src + static_cast<ptrdiff_t>(zoom_q10(j, step)) * src_pitch;
    uint8_t* out = luma + static_cast<ptrdiff_t>(j) * luma_pitch;
    uint8_t* out_u = u + static_cast<ptrdiff_t>(j >> 1) * chroma_pitch;
    uint8_t* out_v = v + static_cast<ptrdiff_t>(j >> 1) * chroma_pitch;
    for (int32_t i = 0; i < width; ++i) {
      const uint8_t* p = row + 2 * zoom_q10(i, step);
      const int32_t word = p[0] | (p[1] << 8);
      const int32_t green = (word >> 3) & 0xfc;
      const int32_t blue = (word >> 8) & 0xf8;
      const int32_t red = (word << 3) & 0xf8;
      const int32_t y = search_luma(red, green, blue);
      out[i] = static_cast<uint8_t>(y);
      if ((j & 1) == 0 && (i & 1) == 1) {
        out_u[i >> 1] = static_cast<uint8_t>((((blue - y) * 289) >> 9) + 128);
        out_v[i >> 1] = static_cast<uint8_t>((((red - y) * 365) >> 9) + 128);
      }
    }
  }
}

namespace {

template <typename Format>
void build_mid_scale(TrackerEngine& engine, const TrackBlock& tracks) {
  build_search_set<Format>(
      engine, tracks, region_at<Format>(engine.midOriginX, engine.midOriginY, engine.midZoomQ10));
}

}  // namespace

extern "C" {

#define QUARNEL_MID_SCALE(name, format)                  \
  void name(TrackerEngine* engine, TrackBlock* tracks) { \
    build_mid_scale<format>(*engine, *tracks);           \
  }
QUARNEL_MID_SCALE(ZoomMideScaleImage_R5G6B5, Rgb565Format)
QUARNEL_MID_SCALE(ZoomMideScaleImage_B5G6R5, Bgr565SwappedFormat)
QUARNEL_MID_SCALE(ZoomMideScaleImiage_B8G8R8, BgrFormat)
QUARNEL_MID_SCALE(ZoomMideScaleImiage_R8G8B8, RgbFormat)
QUARNEL_MID_SCALE(ZoomMideScaleImiage_B8G8R8A8, BgraFormat)
QUARNEL_MID_SCALE(ZoomMideScaleImiage_YUV422, YuyvFormat)
QUARNEL_MID_SCALE(ZoomMideScaleImiage_UYV422, UyvyFormat)
QUARNEL_MID_SCALE(ZoomMideScaleImiage_NEGUYV422, NegUyvyFormat)
QUARNEL_MID_SCALE(ZoomMideScaleImiage_MONOUYV422, MonoUyvyFormat)
QUARNEL_MID_SCALE(ZoomMideScaleImiageYUV420, I420Format)
QUARNEL_MID_SCALE(ZoomMideScaleImage_YUV422H, I422Format)
QUARNEL_MID_SCALE(ZoomMideScaleImage_LPYIUV420, Nv12Format)
QUARNEL_MID_SCALE(ZoomMideScaleImage_LPYUV420, Nv21Format)
QUARNEL_MID_SCALE(ZoomMideScaleImage_LPYIUV422, Nv16Format)
#undef QUARNEL_MID_SCALE

}  // extern "C"
}  // namespace quarnel
