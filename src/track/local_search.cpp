// The local search: each tracked face is looked for again in a 41 x 41 crop around its last
// square, at a few crop scales; a face the cascade misses may be kept by its colour model.
//
// A crop pixel spans side / D source pixels for the attempt's face size D, so that the face fills
// the 20-pixel window; crop pixel (20, 20) lies on the track's centre. Two hits of one face make a
// pair, and a pair that no other track holds moves the track.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/buffer.h"
#include "base/image/tracker_formats.h"
#include "base/resize/zoom.h"
#include "detect/integral.h"
#include "track/colour/colour_model.h"
#include "track/prep/format_traits.h"
#include "track/steps.h"

namespace quarnel {
namespace {

struct Attempt {
  int32_t face_side;
  float radius;
  int32_t step_q10;
};
constexpr Attempt kAttempts[5] = {
    {20, 1.2f, 1024}, {22, 1.44f, 1024}, {18, 1.0f, 1536}, {24, 1.0f, 1024}, {16, 1.0f, 1024}};
constexpr int32_t kFrameAttempts = 5;
constexpr int32_t kSearchImageAttempts = 3;
// An attempt that found a hit but had no memory to keep it: the search gives up.
constexpr int32_t kHitNotKept = -1;

using CropZoomer = void (*)(uint8_t*, int32_t, const void*, int32_t, int32_t, int32_t, int32_t,
                            int32_t, float, int32_t, int32_t);

// Planar and semi-planar frames hand the zoomer their descriptor, whose plane 0 it reads.
CropZoomer crop_zoomer(uint32_t format) {
  const TrackerLayout tracker = layout_of_tracker(format);
  if (describe(tracker.layout).plane_count > 1) return ZoomYUV420Y_NN_rect;
  return packed_zoomers(tracker).crop;
}

// The pose whose cascade this is.
int32_t pose_of(const TrackerEngine& e, const SparseCascade* cascade) {
  for (int32_t pose = 0; pose < kPoseCount; ++pose) {
    if (e.cascades[cascade_index(pose)].get() == cascade) return pose;
  }
  return kPoseFrontal;
}

// Fills crops[0] around the centre and builds its integrals and box levels.
void prepare_crop(TrackerEngine& e, CropZoomer zoomer, int32_t track_log_level, float factor,
                  int32_t cx, int32_t cy, bool search_image) {
  QfImage& crop = *e.crops[0];
  std::memset(crop.imageData, 0, static_cast<size_t>(crop.widthStep) * crop.height);
  if (search_image) {
    const QfImage& gray = *e.graySearch;
    ZoomYUV420Y_bilinear_rect(crop.imageData, crop.widthStep, gray.imageData, gray.widthStep,
                              gray.width, gray.height, kCropSide, kCropSide, factor, cx, cy);
  } else {
    const QfImage& frame = *e.inputHeader;
    const int32_t pitch = planar_format(e.format)
                              ? reinterpret_cast<const TrackerImage*>(frame.imageData)->pitch0
                              : frame.widthStep;
    zoomer(crop.imageData, crop.widthStep, frame.imageData, pitch, frame.width, frame.height,
           kCropSide, kCropSide, factor, cx, cy);
  }
  if (track_log_level != 0 && e.logLevel == 0) {
    LogTransform(&crop, &crop, reinterpret_cast<int32_t*>(e.sqIntegral->imageData),
                 track_log_level);
  }
  iqfIntegralImage_8u16u_32s_C1R_SPARSE_FT(
      crop.imageData, crop.widthStep, reinterpret_cast<uint16_t*>(e.cropIntegral->imageData),
      e.cropIntegral->widthStep, reinterpret_cast<uint32_t*>(e.sqIntegral->imageData),
      e.sqIntegral->widthStep, kCropSide, kCropSide);
  for (int32_t k = 1; k <= 3; ++k) {
    fpqf_ComputeimgpyramidbasedonIntegral(e.crops[k], e.cropIntegral, kCropSide, kCropSide, k, 0,
                                          0);
  }
}

bool held_by_other(const TrackBlock& t, int32_t track, const Rect& r) {
  for (int32_t j = 0; j < t.trackCount; ++j) {
    if (j == track || t.trackState[j] == kTrackFree) continue;
    const Rect& o = t.measuredRect[j];
    if (RectOverlapClass(r.left, r.top, r.right, r.bottom, o.left, o.top, o.right, o.bottom) ==
        kOverlapMostly) {
      return true;
    }
  }
  return false;
}

void found(TrackBlock& t, TrackerEngine& e, int32_t i, const Rect& r, int32_t hit_x, int32_t hit_y,
           bool search_image) {
  const int32_t dark = GetHistMode(&e, hit_x, hit_y, kWindowSide);
  if (search_image) {
    t.trackDark[i] = dark;
  } else {
    t.colourHold[i] = 0;
    t.trackState[i] = kTrackMeasured;
    t.trackAge[i] += 1;
    if (t.trackAge[i] == 2) t.sizeTrend[i] = t.centreXTrend[i] = t.centreYTrend[i] = 0;
    shift_history(t, i);
    t.trackDark[i] = dark == (t.trackDark[i] & 1) ? dark : dark + 2;
  }
  if (e.logLevel != 0) t.trackLogLevel[i] = e.logLevel;
  t.measuredRect[i] = {std::max(r.left, 0), std::max(r.top, 0),
                       std::min(r.right, e.inputHeader->width - 1),
                       std::min(r.bottom, e.inputHeader->height - 1)};
}

// Scans one attempt's crop; kTrackFound, kTrackNotFound or kHitNotKept.
[[nodiscard]] int32_t scan_attempt(MemHandle memory, SparseCascade* cascade, TrackBlock& t,
                                   TrackerEngine& e, int32_t track, int32_t cx, int32_t cy,
                                   int32_t crop_step, int32_t pose, const Attempt& attempt,
                                   bool search_image) {
  const auto reach = static_cast<int32_t>(attempt.radius * 20.0);
  const int32_t narrow = reach >> (search_image ? 2 : 1);
  const int32_t first = std::max(0, kCropCentre - narrow - (reach >> 1) + 1);
  const int32_t end = std::min(kCropCentre + narrow + (reach >> 1), kCropCentre + 1);
  QfSeq* hits = e.groupedSeq;
  for (int32_t vy = first * 1024 + 512; (vy >> 10) < end; vy += attempt.step_q10) {
    const int32_t y = vy >> 10;
    for (int32_t vx = first * 1024 + 512; (vx >> 10) < end; vx += attempt.step_q10) {
      const int32_t x = vx >> 10;
      int32_t score = 0;
      if (fpqf_qfRunLUTSparseClassifierCascade(cascade, x, y, e.orientIndex, &score) !=
          kCascadePassed) {
        continue;
      }
      const CandidateElement hit{score, pose, x, y, kWindowSide, 0, 1};
      if (!push_element(hits, hit, memory)) return kHitNotKept;
      CandidateElement merged{};
      if (GroupSeqElement(memory, hits, &e, &merged) != kTrackPaired) continue;
      const int32_t x0 = cx + zoom_q10(merged.x - kCropCentre, crop_step);
      const int32_t y0 = cy + zoom_q10(merged.y - kCropCentre, crop_step);
      const int32_t side = zoom_q10(merged.width, crop_step);
      int32_t half = zoom_q11(merged.width, crop_step);
      int32_t centre_x = x0 + half;
      int32_t centre_y = y0 + half;
      if (search_image) {
        int32_t image_side = 0;
        TransformDetectionCoordinatestoImageCoordinates(x0 + half, y0 + half, side, &e, &centre_x,
                                                        &centre_y, &image_side);
        half = image_side >> 1;
      }
      const Rect r{centre_x - half, centre_y - half, centre_x + half, centre_y + half};
      if (held_by_other(t, track, r)) continue;
      found(t, e, track, r, x, y, search_image);
      return kTrackFound;
    }
  }
  return kTrackNotFound;
}

}  // namespace

extern "C" {

int32_t TrackLocalSparseSearch(MemHandle memory, SparseCascade* cascade, TrackBlock* tracks,
                               TrackerEngine* engine, int32_t track, int32_t centre_x,
                               int32_t centre_y, int32_t side, int32_t search_image) {
  TrackerEngine& e = *engine;
  const CropZoomer zoomer = crop_zoomer(e.format);
  if (!zoomer || !e.groupedSeq) return kTrackNotFound;
  qf_clear_seq(e.groupedSeq);
  e.labelCounter = 1;
  const int32_t stages = cascade->stage_count;
  const int32_t pose = pose_of(e, cascade);
  // The prefix never passes the table's own end.
  const int32_t prefix = std::min(kLocalPrefixStages, table_stage_count(pose));
  const bool roll = pose == kPoseRoll || pose == kPoseRollMirror;
  const int32_t attempts = search_image ? kSearchImageAttempts : kFrameAttempts;
  int32_t outcome = kTrackNotFound;
  for (int32_t a = 0; a < attempts && outcome == kTrackNotFound; ++a) {
    const Attempt& attempt = kAttempts[a];
    float factor = static_cast<float>(side) / static_cast<float>(attempt.face_side);
    int32_t crop_step = 0;
    if (factor < 1.0f) {
      factor = 1.0f;
      crop_step = 1024;
    } else {
      crop_step = static_cast<int32_t>(factor * 1024.0);
    }
    prepare_crop(e, zoomer, tracks->trackLogLevel[track], factor, centre_x, centre_y,
                 search_image != 0);
    cascade->stage_count = (a == 0 && !search_image) || roll ? prefix : stages;
    outcome = scan_attempt(memory, cascade, *tracks, e, track, centre_x, centre_y, crop_step, pose,
                           attempt, search_image != 0);
  }
  qf_clear_seq(e.groupedSeq);
  cascade->stage_count = stages;
  return outcome == kTrackFound ? kTrackFound : kTrackNotFound;
}

int32_t fpqf_LocalSparseFaceDetect(MemHandle memory, TrackBlock* tracks, TrackerEngine* engine,
                                   SparseCascade*, TrackerResult*, QfMemStorage* storage,
                                   TrackerEarlyResultCallback, void*, TrackerAbortCallback abort,
                                   void* abort_user) {
  TrackBlock& t = *tracks;
  TrackerEngine& e = *engine;
  for (int32_t i = 0; i < e.maxFaceNum; ++i) t.trackState[i] = kTrackFree;
  QfMemStorage* child = qf_create_child_storage(kTrackerAllocator, storage, memory);
  QfSeq* first = child ? qf_create_seq(kTrackerAllocator, 0, sizeof(QfSeq),
                                       sizeof(CandidateElement), child, memory)
                       : nullptr;
  QfSeq* hits = first ? qf_create_seq(kTrackerAllocator, 0, sizeof(QfSeq), sizeof(CandidateElement),
                                      child, memory)
                      : nullptr;
  // On every way out the sequences are cleared and forgotten, and the child storage goes.
  const ScopeExit finish([&] {
    if (first) qf_clear_seq(first);
    if (hits) qf_clear_seq(hits);
    e.groupedSeq = nullptr;
    qf_release_storage(kTrackerAllocator, &child, memory);
  });
  if (!hits) return kResultOutOfMemory;
  e.groupedSeq = hits;
  if (e.trackingLevel != 0) {
    if (!crop_zoomer(e.format)) return kResultInvalidParam;
    const int32_t n = t.trackCount;
    const bool all = n < 4 || e.trackingLevel == 2;
    const int32_t visits = all ? n : 3;
    int32_t last = -1;
    for (int32_t v = 0; v < visits; ++v) {
      const int32_t j = all ? v : (e.rotationStart + v) % n;
      const Rect& r = t.measuredRect[j];
      // Dropped on purpose: what the search found is read from the track's state.
      (void)TrackLocalSparseSearch(memory, e.cascades[cascade_index(t.trackPose[j])].get(), tracks,
                                   engine, j, (r.left + r.right + 1) >> 1,
                                   (r.top + r.bottom + 1) >> 1, r.right + 1 - r.left, 0);
      last = j;
      if (abort && abort(0, abort_user) != 0) {
        e.cancelled = 1;
        break;
      }
    }
    if (last >= 0) e.rotationStart = last + 1;
  }
  for (int32_t i = 0; i < t.trackCount; ++i) {
    // A track that did not live on is dropped, which CompactTracks sees in its state.
    if (t.trackState[i] == kTrackFree) static_cast<void>(keep_by_colour(t, e, i, true));
  }
  CompactTracks(tracks, engine);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
