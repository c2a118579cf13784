// The full-frame builders: the whole frame at the engine's zoom step, and on full-search frames
// the label image. One body over the formats' traits; the exported names are forwards.
#include "track/prep/search_set.h"

namespace quarnel {
namespace {

template <typename Format>
void build_full_frame(TrackerEngine& engine, const TrackBlock& tracks) {
  build_search_set<Format>(engine, tracks, region_at<Format>(0, 0, engine.zoomQ10));
}

}  // namespace

extern "C" {

#define QUARNEL_FULL_FRAME(name, format)                 \
  void name(TrackerEngine* engine, TrackBlock* tracks) { \
    build_full_frame<format>(*engine, *tracks);          \
  }
QUARNEL_FULL_FRAME(ZoomAndToGray_RGB565, Rgb565Format)
QUARNEL_FULL_FRAME(ZoomAndToGray_BGR565, Bgr565Format)
QUARNEL_FULL_FRAME(ZoomAndToGray_B8G8R8, BgrFormat)
QUARNEL_FULL_FRAME(ZoomAndToGray_R8G8B8, RgbFormat)
QUARNEL_FULL_FRAME(ZoomAndToGray_B8G8R8A8, BgraFormat)
QUARNEL_FULL_FRAME(ZoomAndToGray_YUV422, YuyvFormat)
QUARNEL_FULL_FRAME(ZoomAndToGray_UYV422, UyvyFormat)
QUARNEL_FULL_FRAME(ZoomAndToGray_NEGUYV422, NegUyvyFormat)
QUARNEL_FULL_FRAME(ZoomAndToGray_MONOUYV422, MonoUyvyFormat)
QUARNEL_FULL_FRAME(ZoomAndToGrayYUV420, I420Format)
QUARNEL_FULL_FRAME(ZoomAndToGrayYUV422H, I422Format)
QUARNEL_FULL_FRAME(ZoomAndToGrayLPYIUV420, Nv12Format)
QUARNEL_FULL_FRAME(ZoomAndToGrayLPYUV420, Nv21Format)
QUARNEL_FULL_FRAME(ZoomAndToGrayLPYIUV422, Nv16Format)
#undef QUARNEL_FULL_FRAME

}  // extern "C"
}  // namespace quarnel
