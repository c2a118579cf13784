// One builder body for every format and preparation mode: the search set from a frame region, and
// on full-search frames the label image.
#pragma once

#include <cstring>

#include "track/prep/builders.h"
#include "track/prep/format_traits.h"

namespace quarnel {

// Search pixels from `first` whose samples origin + ((512 + k * step) >> 10) stay inside
// 0 .. frame - 1, rounded down to even; 0 when the origin is outside.
inline int32_t fitting_extent(int32_t origin, int32_t step, int32_t count, int32_t frame) {
  if (origin < 0 || origin >= frame) return 0;
  int32_t fit = count;
  while (fit > 0 && origin + ((512 + int64_t{fit - 1} * step) >> 10) > frame - 1) --fit;
  return fit & ~1;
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

// A frame region: its top-left frame pixel, where its chroma starts in the chroma planes (row, and
// element or byte), and its Q10 step.
struct SearchRegion {
  int32_t x;
  int32_t y;
  int32_t step;
  int32_t chroma_column;
  int32_t chroma_row;
};

// The region at (x, y) with the chroma of that pixel.
template <typename Format>
SearchRegion region_at(int32_t x, int32_t y, int32_t step) {
  if constexpr (Format::kPlanar) {
    return {x, y, step, Format::chroma_column(x), Format::chroma_row(y)};
  } else {
    return {x, y, step, 0, 0};
  }
}

// Fills the search set from a frame region, and on full-search frames rebuilds the label image.
// Only search pixels whose samples lie inside the frame are written: a region that the frame
// cannot hold leaves the rest as it was.
template <typename Format>
void build_search_set(TrackerEngine& engine, const TrackBlock& tracks, const SearchRegion& region) {
  const QfImage& gray = *engine.graySearch;
  const QfImage& frame = *engine.inputHeader;
  const int32_t origin_x = region.x;
  const int32_t origin_y = region.y;
  const int32_t step = region.step;
  const int32_t width = fitting_extent(origin_x, step, gray.width, engine.width);
  const int32_t height = fitting_extent(origin_y, step, gray.height, engine.height);
  const ZoomTarget to{
      gray.imageData,          gray.widthStep,         width, height, engine.halfU->imageData,
      engine.halfV->imageData, engine.halfU->widthStep};
  int32_t fill = 0;
  if (engine.fullSearch) fill = label_fill_value(engine, tracks);
  if constexpr (Format::kPlanar) {
    const TrackerImage& image = descriptor_of(engine);
    if (width > 0 && height > 0) {
      Format::zoom_luma(to,
                        image.plane0 + static_cast<ptrdiff_t>(origin_y) * image.pitch0 + origin_x,
                        image.pitch0, step);
    }
    const bool gated = Format::kSkinMask == SkinMask::kGatedZoom;
    QfImage* label = nullptr;
    if (engine.fullSearch) {
      std::memset(engine.labelMask->imageData, fill,
                  static_cast<size_t>(engine.labelMask->widthStep) * engine.labelMask->height);
      stamp_track_labels(engine, tracks);
      if (fill == 1 && gated) label = engine.labelMask;
    }
    const int32_t pitch1 = image.pitch1OrData.pitch1;
    const ptrdiff_t chroma_offset =
        static_cast<ptrdiff_t>(region.chroma_row) * pitch1 + region.chroma_column;
    if (width > 0 && height > 0) {
      Format::zoom_chroma(to, image.plane1 + chroma_offset,
                          image.plane2 ? image.plane2 + chroma_offset : nullptr, pitch1, step,
                          label);
    }
    if (engine.fullSearch && fill == 1 && !gated) apply_skin_mask<Format>(engine);
  } else {
    if (width > 0 && height > 0) {
      Format::zoom(to, Format::at(frame.imageData, frame.widthStep, origin_x, origin_y),
                   frame.widthStep, step);
    }
    if (!engine.fullSearch) return;
    std::memset(engine.labelMask->imageData, fill,
                static_cast<size_t>(engine.labelMask->widthStep) * engine.labelMask->height);
    stamp_track_labels(engine, tracks);
    if (fill == 1) apply_skin_mask<Format>(engine);
  }
}

}  // namespace quarnel
