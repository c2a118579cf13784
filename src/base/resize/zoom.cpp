/*
 * Samples whole planes through the shared nearest kernel, and chroma in two stages:
 * zoom_chroma_source_row picks the source row, then zoom_chroma_row writes one row of U and V from
 * it.
 */
#include "base/resize/zoom.h"

#include "base/resize/resample.h"

namespace quarnel {

void zoom_plane(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int step, int width,
                int height) {
  resample_nearest<uint8_t>({src, width, height, src_pitch}, {dst, width, height, dst_pitch},
                            Q10Walk{step}, Q10Walk{step});
}

int zoom_chroma_source_row(const ChromaZoom& zoom, int i, int step) {
  if (zoom.layout.chroma_shift_y != 0) return zoom_q11(i, step);
  // At step 2048, row 3 reads source row 6 for kEven and 7 for kOdd; a 4:2:0 plane gives 3.
  return zoom_q11(zoom.full_height_row == ChromaRow::kOdd ? 2 * i + 1 : 2 * i, step);
}

void zoom_chroma_row(const ChromaZoom& zoom, uint8_t* out_u, uint8_t* out_v, const uint8_t* u_row,
                     const uint8_t* v_row, int step, int width) {
  const Channel u = zoom.layout.u;
  const Channel v = zoom.layout.v;
  const uint8_t* v_source = v.plane == u.plane ? u_row : v_row;
  for (int j = 0; j < width; ++j) {
    const int c = zoom_q11(j, step);
    out_u[j] = u_row[u.at(c)];
    out_v[j] = v_source[v.at(c)];
  }
}

}  // namespace quarnel
