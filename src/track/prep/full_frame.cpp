// The full-frame builders: the whole frame at the engine's zoom step, and on full-search frames
// the label image. One body over the formats' traits; the exported names are forwards.
#include <cstring>

#include "track/prep/builders.h"
#include "track/prep/format_traits.h"

namespace quarnel {
namespace {

ZoomTarget search_target(const TrackerEngine& engine) {
  const QfImage& gray = *engine.graySearch;
  return {gray.imageData,
          gray.widthStep,
          gray.width,
          gray.height,
          engine.halfU->imageData,
          engine.halfV->imageData,
          engine.halfU->widthStep};
}

void fill_labels(const TrackerEngine& engine, int32_t fill) {
  const QfImage& label = *engine.labelMask;
  std::memset(label.imageData, fill, static_cast<size_t>(label.widthStep) * label.height);
}

template <typename Format>
void apply_skin_mask(TrackerEngine& engine) {
  if constexpr (Format::kSkinMask == SkinMask::kMono) {
    fpqf_CreateImageMonoMask(engine.halfU, engine.halfV, engine.labelMask);
  } else if (engine.poseCycle3 != 0) {
    fpqf_CreateImagefineMask(engine.halfU, engine.halfV, engine.labelMask);
  } else {
    fpqf_CreateImageMask(engine.halfU, engine.halfV, engine.labelMask);
  }
}

template <typename Format>
void build_full_frame(TrackerEngine& engine, const TrackBlock& tracks) {
  const ZoomTarget to = search_target(engine);
  const int32_t step = engine.zoomQ10;
  if constexpr (Format::kPlanar) {
    const TrackerImage& frame = descriptor_of(engine);
    Format::zoom_luma(to, frame.plane0, frame.pitch0, step);
    QfImage* label = nullptr;
    if (engine.fullSearch) {
      const int32_t fill = label_fill_value(engine, tracks);
      fill_labels(engine, fill);
      stamp_track_labels(engine, tracks);
      if (fill == 1) label = engine.labelMask;
    }
    Format::zoom_chroma(to, frame.plane1, frame.plane2, frame.pitch1OrData.pitch1, step, label);
  } else {
    Format::zoom(to, engine.inputHeader->imageData, engine.inputHeader->widthStep, step);
    if (!engine.fullSearch) return;
    const int32_t fill = label_fill_value(engine, tracks);
    fill_labels(engine, fill);
    stamp_track_labels(engine, tracks);
    if (fill == 1) apply_skin_mask<Format>(engine);
  }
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
