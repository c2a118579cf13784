// The colour models' upkeep: a model for every new reported track, a refresh of the others unless
// colour alone holds them, and the clean-up after a dark-mode frame.
#include <algorithm>
#include <cstring>

#include "track/candidates.h"
#include "track/colour/colour_model.h"

namespace quarnel {
namespace {

// Insets of the face box in eighths of the face's side, for pose 0..2 and orientation 1..4:
// left, top, right and bottom move by these multiples of d (right and bottom outwards positive).
constexpr int8_t kBoxSteps[3][4][4] = {
    {{1, 1, -1, 2}, {1, 1, 2, -1}, {-2, 1, -1, -1}, {1, -2, -1, -1}},
    {{-1, 1, -3, 2}, {1, 3, 2, 1}, {-2, -1, -1, -3}, {-1, -2, -3, -1}},
    {{3, 1, 1, 2}, {1, -1, 2, -3}, {-2, 3, -1, 1}, {3, -2, 1, -1}},
};

// Clears and fills the face histogram and the ratio-scaled ring histogram.
int32_t measure(BinKind kind, const FaceRegions& regions, const ColourPlanes& planes, int32_t* face,
                int32_t* ring, int32_t bins) {
  // accumulate_histogram only adds, so counts left from the previous track must go before the box
  // and the four strips are summed.
  std::fill(face, face + bins, 0);
  std::fill(ring, ring + bins, 0);
  accumulate_histogram(kind, regions.box, face, planes);
  const Rect& o = regions.outer;
  const Rect& f = regions.face;
  // The strips are inclusive and take in the face's border pixels. That agrees with face_regions,
  // which subtracts only the face's interior from the ring area.
  accumulate_histogram(kind, {o.left, o.top, o.right, f.top}, ring, planes);
  accumulate_histogram(kind, {o.left, f.bottom, o.right, o.bottom}, ring, planes);
  accumulate_histogram(kind, {o.left, f.top, f.left, f.bottom}, ring, planes);
  accumulate_histogram(kind, {f.right, f.top, o.right, f.bottom}, ring, planes);
  // Brings the ring counts to the scale of the smaller or larger box. With a ratio of 256 (a
  // quarter), 40 ring pixels count as 10.
  for (int32_t i = 0; i < bins; ++i) {
    ring[i] = static_cast<int32_t>((int64_t{regions.ratio_q10} * ring[i]) >> 10);
  }
  return regions.ratio_q10;
}

// Weighs each bin by how much more common it is in the face than in the ring, in units of 128 and
// capped at 16 times, 2048. With f = 30 and g = 9 the weight is 31 * 128 / 10 = 396. A bin empty
// in both gets 128, not 0.
void new_model(int32_t bins, const int32_t* face, const int32_t* ring, int32_t* model) {
  int32_t largest = 0;
  for (int32_t i = 0; i < bins; ++i) {
    const int32_t f = face[i], g = ring[i];
    const int32_t weight = f < g ? 0 : f >= 16 * (g + 1) ? 2048 : ((f + 1) * 128) / (g + 1);
    model[i] = weight;
    largest = std::max(largest, weight);
  }
  // The max keeps the division valid when every weight is 0. Since factor * largest cannot exceed
  // kModelPeak, neither can any product in the next loop.
  const int32_t factor = kModelPeak / std::max(largest, 1);
  for (int32_t i = 0; i < bins; ++i) model[i] = (factor * model[i]) >> 11;
}

}  // namespace

// An eighth of the width is the unit in both directions, and an unknown pose or orientation falls
// back to the first row. For a face at 100 to 179 both ways, pose 0 and orientation 1, d is 10 and
// the box runs from 110 to 169 across and 110 to 199 down.
Rect face_box(const Rect& face, int32_t pose, int32_t orientation, int32_t width, int32_t height) {
  const int32_t d = (face.right + 1 - face.left) >> 3;
  const int8_t* steps = kBoxSteps[pose >= 0 && pose <= 2 ? pose : 0]
                                 [orientation >= 1 && orientation <= 4 ? orientation - 1 : 0];
  return clamp_to_plane({face.left + steps[0] * d, face.top + steps[1] * d,
                         face.right + steps[2] * d, face.bottom + steps[3] * d},
                        width, height);
}

// Derives three rectangles from the scaled face: the box sampled as face, the face itself, and an
// outer one half a side larger all round. Each is clamped only after it is derived, so a face cut
// by the plane's edge still sets the box and margin from its full width.
FaceRegions face_regions(const Rect& measured, int32_t unzoom_q10, int32_t pose,
                         int32_t orientation, int32_t width, int32_t height) {
  const int32_t l = scale_q10(measured.left, unzoom_q10);
  const int32_t t = scale_q10(measured.top, unzoom_q10);
  const int32_t r = scale_q10(measured.right, unzoom_q10);
  const int32_t b = scale_q10(measured.bottom, unzoom_q10);
  FaceRegions regions{};
  regions.box = face_box({l, t, r, b}, pose, orientation, width, height);
  const int32_t h = (r + 1 - l) >> 1;
  regions.outer = clamp_to_plane({l - h, t - h, r + h, b + h}, width, height);
  regions.face = clamp_to_plane({l, t, r, b}, width, height);
  const Rect& o = regions.outer;
  const Rect& f = regions.face;
  const int64_t ring_area = int64_t{o.right - o.left + 1} * (o.bottom - o.top + 1) -
                            int64_t{f.right - f.left - 1} * (f.bottom - f.top - 1);
  const int64_t box_area = int64_t{regions.box.right - regions.box.left + 1} *
                           (regions.box.bottom - regions.box.top + 1);
  // Box area over ring area with 10 fraction bits. A face of 80 by 80 with a box of 60 by 90 and
  // an unclamped outer square of 160 gives 5400 * 1024 / 19516 = 283. Without a ring the ratio is
  // 0.
  regions.ratio_q10 = ring_area > 0 ? static_cast<int32_t>(box_area * 1024 / ring_area) : 0;
  return regions;
}

// In full-frame mode the separate colour planes are used only when logLevel is nonzero, fullSearch
// is on and logApplied is clear, all at once.
ColourPlanes frame_colour_planes(const TrackerEngine& e) {
  if (e.prepMode == kPrepFullFrame && (e.logLevel == 0 || !e.fullSearch || e.logApplied)) {
    return {e.graySearch, e.halfU, e.halfV};
  }
  return {e.colourY, e.colourU, e.colourV};
}

// Mono takes precedence over dark. Learning and verification both choose the binning here, which
// keeps a model's indices consistent between them.
BinKind bin_kind(const TrackerEngine& e, bool dark_track) {
  if (e.monoMode) return BinKind::kMono;
  return e.logApplied || dark_track ? BinKind::kDark : BinKind::kNormal;
}

// The mono count has to cover indices 0 to 63, the other one 0 to 1330.
int32_t bin_count(BinKind kind) { return kind == BinKind::kMono ? kMonoBins : kRingHistBins; }

void accumulate_histogram(BinKind kind, const Rect& rect, int32_t* hist,
                          const ColourPlanes& planes) {
  if (rect.left > rect.right || rect.top > rect.bottom) return;
  switch (kind) {
    case BinKind::kMono:
      fpqf_qfGetRectHistogram_MONOmode(&rect, hist, planes.y);
      break;
    case BinKind::kDark:
      fpqf_qfGetRectHistogram_Darkmode(&rect, hist, planes.y, planes.u, planes.v);
      break;
    default:
      fpqf_qfGetRectHistogram(&rect, hist, planes.y, planes.u, planes.v);
  }
}

// Borrows the start of the squared integral's buffer as the 256-entry table, so those sums are
// overwritten. The result lives in the shared e.logY, and the next call replaces it.
const QfImage* fresh_log_plane(TrackerEngine& e, const QfImage* y) {
  LogTransform(y, e.logY, reinterpret_cast<int32_t*>(e.sqIntegral->imageData), kLogStretch);
  return e.logY;
}

// Once logYValid is set the argument y is ignored, so the flag must be cleared before a new
// frame's plane is wanted.
const QfImage* cached_log_plane(TrackerEngine& e, const QfImage* y) {
  if (!e.logYValid) {
    fresh_log_plane(e, y);
    e.logYValid = 1;
  }
  return e.logY;
}

extern "C" {

// Replaces ring with weights and returns the largest for the scaling step. Unlike new_model, a bin
// where face and ring tie gets 0, so bins empty in both drop out. With ratio 512, ring 20 and face
// 43, g is 10 and the weight 44 * 128 / 11 = 512.
int32_t UpdateHistogramNor(int32_t bins, int32_t ratio_q10, int32_t* ring, const int32_t* face) {
  int32_t largest = 0;
  for (int32_t i = 0; i < bins; ++i) {
    const int32_t g = static_cast<int32_t>((int64_t{ratio_q10} * ring[i]) >> 10);
    const int32_t f = face[i];
    const int32_t weight = f <= g ? 0 : f >= 16 * (g + 1) ? 2048 : ((f + 1) * 128) / (g + 1);
    ring[i] = weight;
    largest = std::max(largest, weight);
  }
  return largest;
}

// Averaging halves the old model's share at each refresh: 200 with a new weight of 100 becomes
// 150. The scaled weights are also written back over the input.
void UpdateHistogramPro(int32_t factor, int32_t bins, int32_t /*ratio_q10*/, int32_t* weights,
                        int32_t* model, int32_t average) {
  for (int32_t i = 0; i < bins; ++i) {
    const int32_t w = (factor * weights[i]) >> 11;
    weights[i] = w;
    model[i] = average ? (model[i] + w) >> 1 : w;
  }
}

// Returns 1 if some new track found no free histogram slot, else 0. Also fixes the preparation
// mode when tracks first appear.
int32_t HistogramMaintenance(TrackerEngine* engine, TrackBlock* tracks) {
  TrackerEngine& e = *engine;
  TrackBlock& t = *tracks;
  // Runs only on the step from no tracks to some, so it must read prevTrackCount before that is
  // updated below.
  if (t.trackCount > 0 && e.prevTrackCount == 0) {
    if (e.prepMode < 4) {
      e.overrideMode = e.prepMode;
      e.overrideOn = 1;
      e.overrideFrames = 0;
      if (e.prepMode == kPrepFineCrop) e.detectQuadrant = -1;
    } else {
      e.overrideOn = 0;
    }
  }
  if (t.trackCount == 0) e.overrideOn = 0;
  e.prevTrackCount = t.trackCount;

  // Chosen before the loop because it depends on logLevel, which is reset at the end of this
  // function.
  const ColourPlanes base = frame_colour_planes(e);
  int32_t no_slot = 0;
  for (int32_t i = 0; i < t.trackCount; ++i) {
    const bool reported = t.trackAge[i] >= 1 && t.outputOn[i] != 0;
    const bool has_slot = t.histSlot[i] != 0;
    const bool create = reported && !has_slot;
    // A refresh needs colourHold to be 0; otherwise a track held by its colour would feed its own
    // match back into the model.
    if (!create && !(has_slot && t.colourHold[i] == 0)) continue;
    const bool dark_face = (t.trackDark[i] & 1) != 0;
    ColourPlanes planes = base;
    if (create) {
      if (t.trackLogLevel[i]) {
        if (e.prepMode == kPrepFullFrame) {
          planes = {e.graySearch, e.halfU, e.halfV};
        } else {
          planes.y = fresh_log_plane(e, planes.y);
        }
      }
      if (dark_face && !e.logApplied) planes.y = cached_log_plane(e, planes.y);
    } else if (t.trackLogLevel[i]) {
      planes.y = fresh_log_plane(e, planes.y);
    } else if (dark_face && !e.logApplied) {
      planes.y = cached_log_plane(e, planes.y);
    }
    const BinKind kind = bin_kind(e, dark_face);
    const int32_t bins = bin_count(kind);
    if (create) {
      // Takes the lowest free slot. histSlot stores the index plus one, so 0 can mean none.
      int32_t slot = 0;
      while (slot < e.maxFaceNum && t.slotUsed[slot]) ++slot;
      if (slot == e.maxFaceNum) {
        // Only this track goes without a model; later ones are still created or refreshed.
        no_slot = 1;
        continue;
      }
      t.slotUsed[slot] = 1;
      t.histSlot[i] = slot + 1;
    }
    // The first array keeps the face's latest raw counts, which verification compares against; the
    // second is the model used for back-projection.
    int32_t* raw = t.trackHist[t.histSlot[i] - 1][0];
    int32_t* model = t.trackHist[t.histSlot[i] - 1][1];
    const FaceRegions regions = face_regions(t.measuredRect[i], e.unzoomQ10, t.trackPose[i],
                                             e.orientIndex, planes.y->width, planes.y->height);
    const int32_t ratio = measure(kind, regions, planes, raw, t.ringHist, bins);
    if (create) {
      new_model(bins, raw, t.ringHist, model);
    } else {
      // The order matters: the first call turns the ring counts into weights and finds their peak,
      // the second scales by it. A trackDark of 2 or more replaces the model instead of averaging.
      const int32_t largest = UpdateHistogramNor(bins, ratio, t.ringHist, raw);
      UpdateHistogramPro(kModelPeak / std::max(largest, 1), bins, ratio, t.ringHist, model,
                         t.trackDark[i] < 2 ? 1 : 0);
    }
  }
  if (t.trackCount > 0) {
    e.logLevel = 0;
    e.logCycle = 0;
  }
  return no_slot;
}

// Acts only on frames with logApplied set. Drops tracks that touch the frame's edge and have been
// held by colour for more than 20 counts, and marks the rest as measured for CompactTracks.
void fpqf_PostProcessDarkMode(TrackBlock* tracks, TrackerEngine* engine) {
  TrackBlock& t = *tracks;
  if (t.trackCount == 0 || engine->logApplied == 0) return;
  // Clears all maxFaceNum states, including those past trackCount, before the survivors are
  // marked.
  for (int32_t i = 0; i < engine->maxFaceNum; ++i) t.trackState[i] = kTrackFree;
  for (int32_t i = 0; i < t.trackCount; ++i) {
    const Rect& r = t.measuredRect[i];
    const bool at_edge =
        r.left < 3 || r.top < 3 || r.right >= engine->width - 2 || r.bottom >= engine->height - 2;
    if (at_edge && t.colourHold[i] > 20) {
      t.colourHold[i] = 0;
      t.outputOn[i] = 0;
      t.trackAge[i] = 0;
      // The slot must be released while histSlot still names it.
      if (t.histSlot[i] > 0) t.slotUsed[t.histSlot[i] - 1] = 0;
      t.histSlot[i] = 0;
      t.trackLogLevel[i] = 0;
      t.trackScore[i] = 0;
    } else {
      t.trackState[i] = kTrackMeasured;
    }
  }
  CompactTracks(tracks, engine);
}

}  // extern "C"
}  // namespace quarnel
