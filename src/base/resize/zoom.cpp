#include "base/resize/zoom.h"

#include "base/resize/resample.h"

namespace quarnel {

void zoom_plane(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int step, int width,
                int height) {
  resample_nearest<uint8_t>({src, width, height, src_pitch}, {dst, width, height, dst_pitch},
                            Q10Walk{step}, Q10Walk{step});
}

// Planar 4:2:2 reads the odd rows of its full-height chroma, NV16 the even ones.
int zoom_chroma_source_row(ZoomChroma layout, int i, int step) {
  if (layout == ZoomChroma::kPlanar422) return zoom_q11(2 * i + 1, step);
  if (layout == ZoomChroma::kNv16) return zoom_q11(2 * i, step);
  return zoom_q11(i, step);
}

void zoom_chroma_row(ZoomChroma layout, uint8_t* out_u, uint8_t* out_v, const uint8_t* u_row,
                     const uint8_t* v_row, int step, int width) {
  const bool planar = layout == ZoomChroma::kPlanar420 || layout == ZoomChroma::kPlanar422;
  const int u_byte = layout == ZoomChroma::kNv21 ? 1 : 0;
  for (int j = 0; j < width; ++j) {
    const int c = zoom_q11(j, step);
    if (planar) {
      out_u[j] = u_row[c];
      out_v[j] = v_row[c];
    } else {
      out_u[j] = u_row[2 * c + u_byte];
      out_v[j] = u_row[2 * c + 1 - u_byte];
    }
  }
}

}  // namespace quarnel
