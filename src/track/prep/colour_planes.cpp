// The colour planes of a frame at a Q10 step, by the format's zoomers: the packed and RGB formats
// in one pass, the planar and semi-planar ones luma then chroma.
#include "track/prep/builders.h"
#include "track/search_image.h"

namespace quarnel {

bool zoom_colour_planes(const ColourTarget& to, const TrackerImage& image, uint32_t format,
                        int32_t step, int32_t width, int32_t height) {
  uint8_t* const y = to.y;
  uint8_t* const u = to.u;
  uint8_t* const v = to.v;
  const int32_t pitch = to.luma_pitch;
  const int32_t cp = to.chroma_pitch;
  const int32_t p0 = image.pitch0;
  const uint8_t* data = image.pitch1OrData.data;
  const int32_t p1 = image.pitch1OrData.pitch1;
  switch (format) {
    case kFormatRgb565:
      ZoomR5G6B5_YUV(y, p0, step, pitch, cp, data, width, height, u, v);
      return true;
    case kFormatBgr565:
      ZoomB5G6R5_YUV(y, p0, step, pitch, cp, data, width, height, u, v);
      return true;
    case kFormatBgr:
      ZoomYUV_B8G8R8_still(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case kFormatRgb:
      ZoomYUV_R8G8B8_still(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case kFormatBgra:
      ZoomYUV_B8G8R8A8_still(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case kFormatYuyv:
      ZoomYUV_YUV422(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case kFormatUyvy:
      ZoomYUV_UYV422(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case kFormatUyvyNegative:
      ZoomYUV_NEGUYV422(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    case kFormatUyvyMono:
      ZoomYUV_MONOUYV422(y, u, v, cp, p0, step, pitch, data, width, height);
      return true;
    default:
      break;
  }
  ZoomYUV420Y(y, p0, step, pitch, image.plane0, width, height);
  const int32_t cw = width / 2;
  const int32_t ch = height / 2;
  switch (format) {
    case kFormatI420:
    case kFormatYv12:
      ZoomYUV420UV(u, v, 2 * step, cp, image.plane1, image.plane2, cw, ch, p1);
      return true;
    case kFormatI422:
      ZoomYUV422HUV(u, v, 2 * step, cp, image.plane1, image.plane2, cw, ch, p1);
      return true;
    case kFormatNv12:
      ZoomLPYIUV420UV(u, v, 2 * step, cp, image.plane1, cw, ch, p1);
      return true;
    case kFormatNv21:
      ZoomLPYUV420UV(u, v, 2 * step, cp, image.plane1, cw, ch, p1);
      return true;
    case kFormatNv16:
      ZoomLPYIUV422UV(u, v, 2 * step, cp, image.plane1, cw, ch, p1);
      return true;
    default:
      return false;
  }
}

}  // namespace quarnel
