// The tracker's colour model and its illumination tools.
//
// A track's model is a normalised histogram of the face's colours against the ring of colours
// around it, at search scale: weight 2048 where the face has 16 times the ring's count, 0 where it
// has no more, scaled so that the largest bin is about 255. Bins are 11 x 11 x 11 levels of Y, U
// and V (24 values a level); in the dark U and V take 4-wide levels of 108..147 instead; a
// monochrome frame takes 64 levels of Y. Chroma is at half resolution: pixel (x, y) takes chroma
// (x >> 1, y >> 1) when the rectangle starts on an even column.
//
// The log transforms stretch a dark search image: by a fixed tone curve (level 1) or by the log of
// its own range (any other level). Nothing here allocates.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "track/engine.h"

namespace quarnel {

inline constexpr int32_t kMonoBins = 64;
inline constexpr int32_t kModelPeak = 255 << 11;  // 522240: the largest model bin, Q11.

extern "C" {

// Entry i = floor(ln(i + 1) * 2^20).
extern const int32_t fpqf_qfLogTab[256];
// A tone curve from 0 to 194 that brightens dark values.
extern const uint8_t sigmoidTable[256];

void LogTransform(const QfImage* src, QfImage* dst, int32_t* table, int32_t level);

void fpqf_qfGetRectHistogram(const Rect* rect, int32_t* hist, const QfImage* y, const QfImage* u,
                             const QfImage* v);
void fpqf_qfGetRectHistogram_Darkmode(const Rect* rect, int32_t* hist, const QfImage* y,
                                      const QfImage* u, const QfImage* v);
void fpqf_qfGetRectHistogram_MONOmode(const Rect* rect, int32_t* hist, const QfImage* y);

// Overwrites ring[] with the weights of face[] against ratio * ring[] >> 10; the largest weight.
int32_t UpdateHistogramNor(int32_t bins, int32_t ratio_q10, int32_t* ring, const int32_t* face);
// weights[i] = factor * weights[i] >> 11; the model takes them, or their mean with itself.
void UpdateHistogramPro(int32_t factor, int32_t bins, int32_t ratio_q10, int32_t* weights,
                        int32_t* model, int32_t average);

// Builds the models of new reported tracks and refreshes those not held by colour. 1 when a
// reported track found no free slot.
int32_t HistogramMaintenance(TrackerEngine* engine, TrackBlock* tracks);
// 1 when the search image was log-stretched or the n x n crop box at (x, y) is dark inside.
int32_t GetHistMode(const TrackerEngine* engine, int32_t x, int32_t y, int32_t n);
// After a dark-mode frame: drops tracks held by colour at the frame's edge and remeasures the rest.
void fpqf_PostProcessDarkMode(TrackBlock* tracks, TrackerEngine* engine);

// Every pixel of the inclusive rectangle gets the model's value for its colour, as a byte.
void BackProjectHistogram(const Rect* rect, QfImage* out, const int32_t* model, const QfImage* u,
                          const QfImage* v, const QfImage* y);
void BackProjectHistogram_Darkmode(const Rect* rect, QfImage* out, const int32_t* model,
                                   const QfImage* u, const QfImage* v, const QfImage* y);
void BackProjectHistogram_MONOmode(const Rect* rect, QfImage* out, const int32_t* model,
                                   const QfImage* u, const QfImage* v, const QfImage* y);
// Sum of pixels, and sums weighted by the 1-based column and row, over the inclusive rectangle.
void qfMoments_00_10_01(const QfImage* image, const Rect* rect, int32_t* m00, int32_t* m10,
                        int32_t* m01);

// Twelve arrays of cell sums; the tests read entry `index` of each.
struct SixSegCells {
  const int32_t* cells[12];
};
int32_t qfSixSeg1_feature(const SixSegCells* record, int32_t index);
int32_t qfSixSeg1_feature_Looser(const SixSegCells* record, int32_t index);
int32_t qfSixSeg23_feature(const SixSegCells* record, int32_t index, int32_t kind);
int32_t qfSixSeg23_feature_Looser(const SixSegCells* record, int32_t index, int32_t kind);

}  // extern "C"

// The planes and the bin rule that a track's colour is read with in this frame.
struct ColourPlanes {
  const QfImage* y;
  const QfImage* u;
  const QfImage* v;
};
enum class BinKind { kNormal, kDark, kMono };

// `colourY`, `colourU`, `colourV`, or the search set itself in the whole-frame mode unless this
// full search was made on a log-transformed image.
ColourPlanes frame_colour_planes(const TrackerEngine& engine);
// Monochrome bins in the monochrome format, dark bins on a log-transformed image or for a track
// that was dark, else normal bins; and how many there are.
BinKind bin_kind(const TrackerEngine& engine, bool dark_track);
[[nodiscard]] int32_t bin_count(BinKind kind);
// Adds the inclusive rectangle's pixels to the histogram; an empty rectangle adds nothing.
void accumulate_histogram(BinKind kind, const Rect& rect, int32_t* hist,
                          const ColourPlanes& planes);
// A level-2 log stretch of `y` into `logY`: made afresh, or once a frame.
const QfImage* fresh_log_plane(TrackerEngine& engine, const QfImage* y);
const QfImage* cached_log_plane(TrackerEngine& engine, const QfImage* y);

// An inclusive rectangle clamped to a plane of width x height.
inline Rect clamp_to_plane(const Rect& r, int32_t width, int32_t height) {
  return intersect(r, {0, 0, width - 1, height - 1});
}

// Whether the colour model of `slot` still sees the face of track `track` near `rect` (search
// pixels); on success the rectangle may have moved with the colour.
[[nodiscard]] bool verify_track_colour(TrackBlock* tracks, Rect* rect, int32_t slot,
                                       TrackerEngine* engine, int32_t track, int32_t pose);

// The face box of a face (search pixels) for its pose and orientation: inset by an eighth of its
// side and widened towards the chin, clamped to a plane of width x height.
Rect face_box(const Rect& face, int32_t pose, int32_t orientation, int32_t width, int32_t height);

// The face box and ring of a track in search pixels, clamped to a plane of width x height.
struct FaceRegions {
  Rect box;
  Rect outer;
  Rect face;
  int32_t ratio_q10;  // Box area * 1024 / ring area; 0 when the ring has no area.
};
FaceRegions face_regions(const Rect& measured, int32_t unzoom_q10, int32_t pose,
                         int32_t orientation, int32_t width, int32_t height);

}  // namespace quarnel
