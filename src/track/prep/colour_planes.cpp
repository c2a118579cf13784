// The colour planes of a frame at a Q10 step: the planar and semi-planar layouts luma then chroma,
// as their description says; the packed and RGB ones by their zoomers, in one pass.
#include "base/image/tracker_formats.h"
#include "base/resize/zoom.h"
#include "track/prep/builders.h"
#include "track/search_image.h"

namespace quarnel {
namespace {

// Luma and half-size chroma in one pass; false for a layout without a zoomer.
bool zoom_packed_colour(const ColourTarget& to, const ImageView& frame, TrackerTone tone,
                        int32_t step, int32_t width, int32_t height) {
  uint8_t* const y = to.y;
  uint8_t* const u = to.u;
  uint8_t* const v = to.v;
  const int32_t pitch = to.luma_pitch;
  const int32_t cp = to.chroma_pitch;
  const uint8_t* data = frame.plane[0];
  const int32_t p0 = frame.pitch[0];
  switch (frame.layout) {
    case Layout::kRgb565:
      ZoomR5G6B5_YUV(y, p0, step, pitch, cp, data, width, height, u, v);
      return true;
    case Layout::kBgr565:
      ZoomB5G6R5_YUV(y, p0, step, pitch, cp, data, width, height, u, v);
      return true;
    case Layout::kBgr:
      ZoomYUV_B8G8R8_still(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case Layout::kRgb:
      ZoomYUV_R8G8B8_still(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case Layout::kBgra:
      ZoomYUV_B8G8R8A8_still(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case Layout::kYuyv:
      ZoomYUV_YUV422(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case Layout::kUyvy:
      // Monochrome frames zoom as plain ones; only their skin test differs.
      if (tone == TrackerTone::kNegative) {
        ZoomYUV_NEGUYV422(y, u, v, cp, p0, step, pitch, data, width, height);
      } else {
        ZoomYUV_UYV422(y, u, v, cp, p0, step, pitch, data, width, height);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

bool zoom_colour_planes(const ColourTarget& to, const TrackerImage& image, uint32_t format,
                        int32_t step, int32_t width, int32_t height) {
  const TrackerLayout tracker = layout_of_tracker(format);
  const ImageView frame = view_of_tracker(image, format);
  const LayoutInfo info = describe(tracker.layout);
  if (info.plane_count <= 1) {
    return zoom_packed_colour(to, frame, tracker.tone, step, width, height);
  }
  zoom_plane(to.y, to.luma_pitch, frame.plane[0], frame.pitch[0], step, width, height);
  // Both chroma planes are read at the plane 1 pitch.
  zoom_chroma(chroma_zoom_of(info), to.u, to.v, to.chroma_pitch, frame.plane[1],
              info.plane_count == 3 ? frame.plane[2] : nullptr, frame.pitch[1], 2 * step, width / 2,
              height / 2);
  return true;
}

}  // namespace quarnel
