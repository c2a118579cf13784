// The per-format search-image builders: each resamples the frame into the engine's search set
// (`graySearch`, `halfU`, `halfV`) for one preparation mode, and on full-search frames rebuilds the
// label image that tells the full scan where to look.
//
// Label image: one byte per 2 x 2 block of search pixels. 0 not searched, 1 searched, 2 + i
// (mod 256) inside live track i. It is filled with 1 (0 when the track block is full and nobody
// asked for early results), stamped with the tracks' squares, and then cleared where the chroma is
// not skin. Builders allocate nothing and check nothing: the engine's images are sized at creation.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "base/resize/zoom.h"
#include "track/engine.h"

namespace quarnel {

// The value the label image is filled with before tracks and skin.
[[nodiscard]] int32_t label_fill_value(const TrackerEngine& engine, const TrackBlock& tracks);
// Stamps each live track's square, in slot order, into the label image.
void stamp_track_labels(const TrackerEngine& engine, const TrackBlock& tracks);

// Where a frame's colour planes go: luma rows at `luma_pitch`, half-size U and V at
// `chroma_pitch`.
struct ColourTarget {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int32_t luma_pitch;
  int32_t chroma_pitch;
};
// `width` x `height` luma at the Q10 `step` and half-size chroma at twice it, from the frame's
// pixels or, for the planar and semi-planar formats, from its planes (YV12 as I420 with its planes
// already exchanged); false, writing nothing, for a format without zoomers.
[[nodiscard]] bool zoom_colour_planes(const ColourTarget& to, const TrackerImage& frame,
                                      uint32_t format, int32_t step, int32_t width, int32_t height);

extern "C" {

// Clear the label bytes whose chroma is not skin, in groups of four gated on the group's first
// byte (a group inside a track is left alone); the last width mod 4 bytes of each row become 0.
void fpqf_CreateImageMask(const QfImage* u, const QfImage* v, QfImage* label);
void fpqf_CreateImagefineMask(const QfImage* u, const QfImage* v, QfImage* label);
void fpqf_CreateImageMonoMask(const QfImage* u, const QfImage* v, QfImage* label);

// Full-frame builders, at the engine's `zoomQ10`.
#define QUARNEL_SEARCH_SET_BUILDER(name) void name(TrackerEngine* engine, TrackBlock* tracks);
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_RGB565)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_BGR565)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_B8G8R8)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_R8G8B8)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_B8G8R8A8)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_YUV422)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_UYV422)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_NEGUYV422)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGray_MONOUYV422)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGrayYUV420)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGrayYUV422H)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGrayLPYIUV420)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGrayLPYUV420)
QUARNEL_SEARCH_SET_BUILDER(ZoomAndToGrayLPYIUV422)

// Mid-scale builders: the region at (`midOriginX`, `midOriginY`), at `midZoomQ10`.
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImage_R5G6B5)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImage_B5G6R5)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImiage_B8G8R8)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImiage_R8G8B8)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImiage_B8G8R8A8)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImiage_YUV422)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImiage_UYV422)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImiage_NEGUYV422)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImiage_MONOUYV422)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImiageYUV420)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImage_YUV422H)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImage_LPYIUV420)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImage_LPYUV420)
QUARNEL_SEARCH_SET_BUILDER(ZoomMideScaleImage_LPYIUV422)

// Fine crops at (`fineOriginX`, `fineOriginY`), and quadrant crops (the quadrant of the frame
// that `detectQuadrant` names on full-search frames, `trackQuadrant` otherwise), at `fineZoomQ10`.
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_R5G6B5)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_B5G6R5)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_B8G8R8)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_R8G8B8)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_B8G8R8A8)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_YUV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_UYV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_NEGUYV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_MONOUYV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_YUV420)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_YUV422H)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_LPYIUV420)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_LPYUV420)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegion_LPYIUV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_R5G6B5)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_B5G6R5)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_B8G8R8)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_R8G8B8)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_B8G8R8A8)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_YUV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_UYV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_NEGUYV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_MONOUYV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_YUV422H)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_LPYIUV420)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_LPYUV420)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingRegionEx_LPYIUV422)
QUARNEL_SEARCH_SET_BUILDER(CropFineSearchingSidesRegion)
#undef QUARNEL_SEARCH_SET_BUILDER

}  // extern "C"
}  // namespace quarnel
