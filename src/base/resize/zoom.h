// Nearest-neighbour zooms by a Q10 step, which the tracker's search images and the outline search
// share. Destination index k reads source index (512 + k * step) >> 10, half a step in; a chroma
// zoom takes twice the luma step and reads (512 + k * step) >> 11.
//
// Nothing is checked or clamped: the callers keep every source position inside the source and
// every row inside the destination.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel {

inline int zoom_q10(int index, int step) { return (512 + index * step) >> 10; }
inline int zoom_q11(int index, int step) { return (512 + index * step) >> 11; }

// Where a format keeps pixel x's luma in a row: a plane of 8-bit samples, and packed Y0 U Y1 V.
// The other packed and colour formats give theirs the same way.
struct PlaneLuma {
  static int luma(const uint8_t* row, int x) { return row[x]; }
};
struct YuyvLuma {
  static int luma(const uint8_t* row, int x) { return row[2 * x]; }
};

template <typename Format>
void zoom_luma_row(uint8_t* out, const uint8_t* row, int step, int width) {
  for (int j = 0; j < width; ++j)
    out[j] = static_cast<uint8_t>(Format::luma(row, zoom_q10(j, step)));
}

// The luma plane of width x height samples.
template <typename Format>
void zoom_luma(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int step, int width,
               int height) {
  for (int i = 0; i < height; ++i) {
    zoom_luma_row<Format>(dst + static_cast<ptrdiff_t>(i) * dst_pitch,
                          src + static_cast<ptrdiff_t>(zoom_q10(i, step)) * src_pitch, step, width);
  }
}

// A plane of width x height samples.
void zoom_plane(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int step, int width,
                int height);

// The chroma layouts: planar 4:2:0 and 4:2:2 (U and V apart), and the interleaved planes.
enum class ZoomChroma : uint8_t { kPlanar420, kPlanar422, kNv12, kNv21, kNv16 };

// The source row that destination chroma row i reads.
int zoom_chroma_source_row(ZoomChroma layout, int i, int step);
// One row of U and V; `v_row` is null for the interleaved layouts.
void zoom_chroma_row(ZoomChroma layout, uint8_t* out_u, uint8_t* out_v, const uint8_t* u_row,
                     const uint8_t* v_row, int step, int width);

// Planes of width x height U and V samples; `row_done(i, u, v)` sees each row once written.
template <typename RowDone>
void zoom_chroma(ZoomChroma layout, uint8_t* dst_u, uint8_t* dst_v, int dst_pitch,
                 const uint8_t* src_u, const uint8_t* src_v, int src_pitch, int step, int width,
                 int height, RowDone row_done) {
  for (int i = 0; i < height; ++i) {
    const ptrdiff_t r = static_cast<ptrdiff_t>(zoom_chroma_source_row(layout, i, step)) * src_pitch;
    uint8_t* out_u = dst_u + static_cast<ptrdiff_t>(i) * dst_pitch;
    uint8_t* out_v = dst_v + static_cast<ptrdiff_t>(i) * dst_pitch;
    zoom_chroma_row(layout, out_u, out_v, src_u + r, src_v ? src_v + r : nullptr, step, width);
    row_done(i, out_u, out_v);
  }
}

inline void zoom_chroma(ZoomChroma layout, uint8_t* dst_u, uint8_t* dst_v, int dst_pitch,
                        const uint8_t* src_u, const uint8_t* src_v, int src_pitch, int step,
                        int width, int height) {
  zoom_chroma(layout, dst_u, dst_v, dst_pitch, src_u, src_v, src_pitch, step, width, height,
              [](int, const uint8_t*, const uint8_t*) {});
}

}  // namespace quarnel
