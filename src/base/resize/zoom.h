// Nearest-neighbour zooms by a Q10 step, which the tracker's search images and the outline search
// share. Destination index k reads source index (512 + k * step) >> 10, half a step in; a chroma
// zoom takes twice the luma step and reads (512 + k * step) >> 11.
//
// Nothing is checked or clamped: the callers keep every source position inside the source and
// every row inside the destination.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/layout.h"

namespace quarnel {

inline int zoom_q10(int index, int step) { return (512 + index * step) >> 10; }
inline int zoom_q11(int index, int step) { return (512 + index * step) >> 11; }

// Where a layout keeps pixel x's luma in a row, as its description says; the luma plane of a planar
// or semi-planar layout is read as kGray. Colour formats give theirs the same way.
template <Layout L>
struct LayoutLuma {
  static constexpr LayoutInfo kInfo = describe(L);
  static int luma(const uint8_t* row, int x) { return row[kInfo.y_at(x)]; }
};
using PlaneLuma = LayoutLuma<Layout::kGray>;
using YuyvLuma = LayoutLuma<Layout::kYuyv>;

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

// Which row of a chroma plane with a row for every luma row (4:2:2) a zoom reads for destination
// row i: the even row zoom_q11(2 i, step) or the odd row zoom_q11(2 i + 1, step). A 4:2:0 plane
// has its one row zoom_q11(i, step) for each.
enum class ChromaRow : uint8_t { kEven, kOdd };

// The chroma zoom of a planar or semi-planar layout: where its description (base/layout.h) puts U
// and V, and which row of a 4:2:2 plane is read.
struct ChromaZoom {
  LayoutInfo layout;
  ChromaRow full_height_row = ChromaRow::kEven;
};

// The source row that destination chroma row i reads.
int zoom_chroma_source_row(const ChromaZoom& zoom, int i, int step);
// One row of U and V. `v_row` is not read for a layout whose U and V share a plane.
void zoom_chroma_row(const ChromaZoom& zoom, uint8_t* out_u, uint8_t* out_v, const uint8_t* u_row,
                     const uint8_t* v_row, int step, int width);

// Planes of width x height U and V samples; `row_done(i, u, v)` sees each row once written.
template <typename RowDone>
void zoom_chroma(const ChromaZoom& zoom, uint8_t* dst_u, uint8_t* dst_v, int dst_pitch,
                 const uint8_t* src_u, const uint8_t* src_v, int src_pitch, int step, int width,
                 int height, RowDone row_done) {
  for (int i = 0; i < height; ++i) {
    const ptrdiff_t r = static_cast<ptrdiff_t>(zoom_chroma_source_row(zoom, i, step)) * src_pitch;
    uint8_t* out_u = dst_u + static_cast<ptrdiff_t>(i) * dst_pitch;
    uint8_t* out_v = dst_v + static_cast<ptrdiff_t>(i) * dst_pitch;
    zoom_chroma_row(zoom, out_u, out_v, src_u + r, src_v ? src_v + r : nullptr, step, width);
    row_done(i, out_u, out_v);
  }
}

inline void zoom_chroma(const ChromaZoom& zoom, uint8_t* dst_u, uint8_t* dst_v, int dst_pitch,
                        const uint8_t* src_u, const uint8_t* src_v, int src_pitch, int step,
                        int width, int height) {
  zoom_chroma(zoom, dst_u, dst_v, dst_pitch, src_u, src_v, src_pitch, step, width, height,
              [](int, const uint8_t*, const uint8_t*) {});
}

}  // namespace quarnel
