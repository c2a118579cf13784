// The full search: the search image over a descending series of scales, in the orientations of
// the priority and with the five pose cascades; every window that passes a cascade becomes a raw
// candidate and is associated at once. Then the tracks are verified and the candidates that never
// paired are associated in one batch.
//
// Scales alternate: a collecting scale scans every window that the prefilter admits and carries
// the windows that went deep into a cascade; the next, 1.2 times finer carry scale evaluates only
// those, at the window centre kept for the larger image.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/buffer.h"
#include "base/resize/zoom.h"
#include "detect/integral.h"
#include "detect/square_root.h"
#include "track/steps.h"

namespace quarnel {
namespace {

// One step is a division by 1.2, so each multiplication by it makes the next scale image 1.2 times
// larger.
constexpr double kScaleStep = 0.8333333333333334;
constexpr int32_t kBorder = 10;
// Compared with a sum that grows only on carry scales, and only while there are no tracks. Once a
// track exists, the scan runs to its last scale whatever it costs.
constexpr int32_t kWorkloadBudget = 1183000;
constexpr int32_t kWorkloadEntries = 15;

// The cost of one classifier answer, looked up at 1 - result: an answer of 1 reads entry 0, 0
// reads entry 1 and -13 reads entry 14, the last. Answers outside that range are charged as entry
// 0.
int32_t workload_of(int32_t result) {
  const int32_t index = 1 - result;
  return index >= 0 && index < kWorkloadEntries ? qf_workload[index] : qf_workload[0];
}

bool pose_switches_on(const TrackerEngine& e) { return e.poseGroupOn[0] || e.poseGroupOn[1]; }

// The orientations scanned per scale without tracks; 0 ends a row.
void orientation_row(const TrackerEngine& e, int32_t row[4]) {
  std::fill(row, row + 4, 0);
  const bool odd_cycle = (e.poseCycle4 & 1) != 0;
  switch (e.orientPriority) {
    case kPriorityNoHalfTurn:
      row[0] = kOrientUpright, row[1] = kOrient90, row[2] = kOrient270;
      break;
    case kPriorityNoHalfTurnEvenCycles:
      row[0] = kOrientUpright;
      if (!odd_cycle) row[1] = kOrient90, row[2] = kOrient270;
      break;
    case kPriorityUpright:
    case kPriority90:
    case kPriority270:
    case kPriority180:
      row[0] = single_orientation(e.orientPriority);
      break;
    case kTrackerPriorityVideo:
      row[0] = kOrientUpright, row[1] = kOrient90, row[2] = kOrient270, row[3] = kOrient180;
      break;
    case kPriorityAllEvenCycles:
      row[0] = kOrientUpright;
      if (!odd_cycle) row[1] = kOrient90, row[2] = kOrient270, row[3] = kOrient180;
      break;
    default:
      row[0] = e.orientIndex;
  }
}

// The scale image: `graySearch` zoomed into pyramid[0], inside a frame of repeated edge pixels on
// bordered scales.
void zoom_scale_image(TrackerEngine& e, int32_t width, int32_t height) {
  const QfImage& gray = *e.graySearch;
  QfImage& scan = *e.pyramid[0];
  const int32_t offset = e.bordered ? kBorder : 0;
  // On bordered scales the zoom writes 10 rows down and 10 columns in, so that the frame can be
  // filled around it without moving pixels.
  uint8_t* origin = scan.imageData + static_cast<ptrdiff_t>(offset) * scan.widthStep + offset;
  ZoomYUV420Y_bilinear(origin, gray.widthStep, e.scanStepQ10, scan.widthStep, gray.imageData, width,
                       height);
  if (!e.bordered || width < 1 || height < 1) return;
  // The sides are filled first. The rows above and below are then copied at full width from the
  // first and last image rows, sides included, which also gives the four corners their values.
  for (int32_t y = offset; y < offset + height; ++y) {
    uint8_t* row = scan.imageData + static_cast<ptrdiff_t>(y) * scan.widthStep;
    std::memset(row, row[offset], kBorder);
    std::memset(row + offset + width, row[offset + width - 1], kBorder);
  }
  const int32_t full = width + 2 * kBorder;
  for (int32_t y = 0; y < kBorder; ++y) {
    std::memcpy(scan.imageData + static_cast<ptrdiff_t>(y) * scan.widthStep,
                scan.imageData + static_cast<ptrdiff_t>(offset) * scan.widthStep, full);
    std::memcpy(scan.imageData + static_cast<ptrdiff_t>(offset + height + y) * scan.widthStep,
                scan.imageData + static_cast<ptrdiff_t>(offset + height - 1) * scan.widthStep,
                full);
  }
}

// The root-mean-square gray of the scale image, by the table root.
int32_t rms_gray(const TrackerEngine& e) {
  const int64_t area = int64_t{e.scanWidth} * e.scanHeight;
  if (area <= 0) return 0;
  const QfImage& squares = *e.sqIntegral;
  const auto* last = reinterpret_cast<const uint32_t*>(
      squares.imageData + static_cast<ptrdiff_t>(e.scanHeight) * squares.widthStep);
  return qfTableSqrt(static_cast<int32_t>(last[e.scanWidth] / area));
}

// Prepares all that the orientations of one scale share, so it runs once per scale and before any
// of them. A 160 x 120 search image at scale 1.728 becomes 92 x 69, with a Q10 step of 1769. From
// here on `scanWidth` and `scanHeight` include the border, if there is one.
void build_scale(TrackerEngine& e, double scale, double start) {
  const QfImage& gray = *e.graySearch;
  e.scanScale = scale;
  e.scanWidth = static_cast<int32_t>(gray.width / scale);
  e.scanHeight = static_cast<int32_t>(gray.height / scale);
  e.scanStepQ10 = static_cast<int32_t>(scale * 1024);
  // True for the first two steps of the series only; the 0.1 absorbs rounding. With a start of 5.0
  // the limit is about 4.07, so scales 5.0 and 4.17 get a border and 3.47 does not.
  e.bordered = e.prepMode == kPrepFullFrame && start * kScaleStep - 0.1 < scale;
  zoom_scale_image(e, e.scanWidth, e.scanHeight);
  if (e.bordered) {
    e.scanWidth += 2 * kBorder;
    e.scanHeight += 2 * kBorder;
  }
  // Carry scales skip the squares integral, because their windows bring the deviation computed on
  // the collecting scale. What `sqIntegral` holds is then out of date, which is why `rms_gray` is
  // also called on collecting scales only.
  const bool collecting = e.carryPass == 0;
  iqfIntegralImage_8u16u_32s_C1R_SPARSE_FT(
      e.pyramid[0]->imageData, e.pyramid[0]->widthStep,
      reinterpret_cast<uint16_t*>(e.sumIntegral->imageData), e.sumIntegral->widthStep,
      collecting ? reinterpret_cast<uint32_t*>(e.sqIntegral->imageData) : nullptr,
      e.sqIntegral->widthStep, e.scanWidth, e.scanHeight);
  // The three smaller levels are derived from the sum integral, so this must follow the integral
  // call and use the size with the border.
  for (int32_t k = 1; k <= 3; ++k) {
    fpqf_ComputeimgpyramidbasedonIntegral(e.pyramid[k], e.sumIntegral, e.scanWidth, e.scanHeight, k,
                                          0, 0);
  }
  // A negative `meanLuma` means not yet measured, so the first scale that sets it decides. With a
  // log level chosen and `stillMode` off it becomes 255 without any measuring.
  if (e.logApplied == 0 && e.prepMode == kPrepFullFrame && e.meanLuma < 0) {
    if (e.logLevel != 0 && e.stillMode == 0) {
      e.meanLuma = 255;
    } else if (collecting) {
      e.meanLuma = rms_gray(e);
    }
  }
}

// Fills the window list of one orientation for a collecting scale. The following carry scale still
// relies on its count, so the list must stay untouched until then.
void collect_positions(TrackerEngine& e, int32_t orientation) {
  // Scan steps are Q10 pixels of the scale image: 2 by default, 1.5 above scale 1.8 and 1 above
  // scale 3.5. A pixel covers more of the search image at a coarse scale, so the step shrinks
  // there: 1 pixel at scale 4 spans 4 search pixels, 2 pixels at scale 1.7 span 3.4.
  int32_t step = 2048;
  if (e.scanStepQ10 > 3584.0) {
    step = 1024;
  } else if (e.scanStepQ10 > 1843.2) {
    step = 1536;
  }
  for (const SparseHeld& cascade : e.cascades)
    qfSetImagesForSparseClassifierCascade(cascade.get(), 0, 1.0);
  const uint16_t* corners[12];
  BuildPrefilterCorners(corners, e.sumIntegral, orientation);
  const int32_t o = orientation - 1;
  e.positionCounts[o] = 0;
  // The clamp keeps the end of the range at 0, not negative, for a scale image narrower or lower
  // than 21 pixels.
  const int32_t x_end = std::max(e.scanWidth - 21, 0) * 1024;
  const int32_t y_end = std::max(e.scanHeight - 21, 0) * 1024;
  if (e.positionCap > 0) {
    CollectScanPositions(&e, e.positions[o], &e.positionCounts[o], corners, 0, y_end, step, 0,
                         x_end, pose_switches_on(e) ? 1 : 0);
  }
  // Done once, through the frontal cascade, for the whole list. The other poses read the same
  // positions and deviations.
  SparseCascade* frontal = e.cascades[cascade_index(kPoseFrontal)].get();
  fpqf_ComputeSparseInvVar(frontal, frontal->scale_count - 1, e.positions[o], e.positionCounts[o]);
}

// `rawSeq` is shared by the orientations, so the unpaired hits of this one are parked here and
// loaded again when the next scale reaches the same orientation. A label of -1 marks a candidate
// to leave out. At most 2 * maxFaceNum are kept, in sequence order; later ones are dropped.
void save_scale_carries(TrackerEngine& e, int32_t orientation) {
  const int32_t o = orientation - 1;
  auto* carries = reinterpret_cast<CandidateElement*>(e.scaleCarries[o]);
  int32_t count = 0;
  for (int32_t k = 0; k < e.rawSeq->total && count < 2 * e.maxFaceNum; ++k) {
    const CandidateElement& c = *element_at(e.rawSeq, k);
    if (c.height_or_label != -1) carries[count++] = c;
  }
  e.scaleCarryCounts[o] = count;
}

void clear_scale_carries(TrackerEngine& e) { std::fill_n(e.scaleCarryCounts, kOrientCount, 0); }

// One orientation of a scale; false ends the scale's row. `stop` is set when the budget ran out.
bool scan_orientation(TrackerEngine& e, int32_t c, int32_t& lock, bool first_scale,
                      MemHandle memory, TrackBlock& t, TrackerResult* result,
                      TrackerEarlyResultCallback early_result, void* user, bool& last, bool& stop) {
  int32_t orientation = 0;
  if (t.trackCount > 0) {
    if (lock == 1) {
      lock = 2;
      return false;
    }
    orientation = e.orientIndex;
    last = true;
  } else {
    int32_t row[4];
    orientation_row(e, row);
    if (c > 3 || row[c] == 0) return false;
    orientation = row[c];
    // Kept up to date for each orientation tried, so that when a track appears `orientIndex`
    // already names the orientation that found it.
    e.orientIndex = orientation;
    last = c == 3 || row[c + 1] == 0;
  }
  const int32_t o = orientation - 1;
  // Without tracks each orientation starts from its own parked hits. With tracks only one
  // orientation is left, so `rawSeq` is not reset and its hits gather from scale to scale; the
  // parked copies are then emptied.
  if (t.trackCount == 0) {
    qf_clear_seq(e.rawSeq);
    const auto* carries = reinterpret_cast<const CandidateElement*>(e.scaleCarries[o]);
    for (int32_t k = 0; k < e.scaleCarryCounts[o]; ++k) push_element(e.rawSeq, carries[k], memory);
  } else {
    clear_scale_carries(e);
  }
  // Offers the candidates saved for this orientation before any window is scanned, so an old hit
  // can pair with a new one. After a two-scale start there are none, because `full_search` zeroes
  // the counts.
  if (first_scale) ReassociateFrameCandidates(memory, &t, &e, orientation, result);
  if (e.carryPass == 0) collect_positions(e, orientation);
  SparsePosition* positions = e.positions[o];
  // On a carry scale this is the count left by the collecting scale. `RunPoseScan` needs it to
  // find where the carried windows begin.
  const int32_t count = e.positionCounts[o];
  auto run = [&](int32_t pose) {
    return RunPoseScan(memory, e.cascades[cascade_index(pose)].get(), positions, count, pose, &e,
                       &t, orientation, result, early_result, user) == 1;
  };
  // The poses must run in ascending order, because each places its carried windows behind those of
  // the poses before it. Running out of budget in one pose skips the rest.
  stop = run(kPoseFrontal);
  if (!stop && e.poseGroupOn[0]) stop = run(kPoseYaw) || run(kPoseYawMirror);
  if (!stop && e.poseGroupOn[1]) stop = run(kPoseRoll) || run(kPoseRollMirror);
  // A scale of about 1.2 may be the last, since the carry scale after it is skipped when nothing
  // was carried. The candidates are therefore saved there, and again at 1.0 if that scale runs.
  if (stop || e.scanScale < 1.2000000000000002) SaveFrameCandidates(&e, orientation);
  if (lock == 0 && t.trackCount > 0) {
    // 2 at the orientation that ends its priority's row: the half turn for the priorities above
    // kPriority180, 270 degrees for those below kPriorityUpright.
    const bool ends_row = (orientation == kOrient180 && e.orientPriority > kPriority180) ||
                          (orientation == kOrient270 && e.orientPriority < kPriorityUpright);
    lock = ends_row ? 2 : 1;
    clear_scale_carries(e);
  } else if (t.trackCount > 0) {
    clear_scale_carries(e);
  } else {
    save_scale_carries(e, orientation);
  }
  return !stop;
}

// A raw candidate from a passing window at scan position `code`; false when none could be kept.
bool append_hit(TrackerEngine& e, int32_t code, int32_t score, int32_t pose, MemHandle memory) {
  // A code packs x in the low byte and y above it: 5138 is 20 * 256 + 18, so x = 18 and y = 20.
  // This limits x to 0..255.
  int32_t x = code & 0xFF;
  int32_t y = code >> 8;
  int32_t side = kWindowSide;
  if (e.bordered) {
    x -= kBorder;
    y -= kBorder;
    // A window that starts in the border is moved to the image edge, and its overhang is added to
    // the other coordinate: (-4, 30) becomes (0, 34). The y test comes second because the x step
    // can already have raised y.
    if (x < 0) y -= x, x = 0;
    if (y < 0) x -= y, y = 0;
    // A window past the right or lower edge keeps its corner and shrinks to the room that is left.
    // In an image 100 wide, x = 80 keeps the full side and x = 85 leaves 15.
    if (!(x + 19 < e.scanWidth - 2 * kBorder && y + 19 < e.scanHeight - 2 * kBorder)) {
      side = std::min(e.scanWidth - 2 * kBorder - x, e.scanHeight - 2 * kBorder - y);
    }
  }
  const int32_t s = e.scanStepQ10;
  const int32_t left = zoom_q10(x, s);
  const int32_t top = zoom_q10(y, s);
  side = zoom_q10(side, s);
  int32_t cx = 0, cy = 0, image_side = 0;
  TransformDetectionCoordinatestoImageCoordinates(left + side / 2, top + side / 2, side, &e, &cx,
                                                  &cy, &image_side);
  // Tells `full_search` that there is something to associate. It is cleared even if the push below
  // fails.
  e.nothingDetected = 0;
  const CandidateElement hit{score, pose, cx - image_side / 2, cy - image_side / 2, image_side,
                             0,     1};
  return push_element(e.rawSeq, hit, memory) != nullptr;
}

int32_t associate(TrackerEngine& e, MemHandle memory, TrackBlock* t, TrackerResult* result,
                  TrackerEarlyResultCallback early_result, void* user) {
  return GroupSeqEleandDataAssociation(memory, e.rawSeq, e.groupedSeq, e.groupScratchSeq, &e, t,
                                       result, early_result, user);
}

// A refresh puts one window per track in the list, so a higher track count means that a track was
// started since. Its area has to be listed before more windows are scanned.
void refresh_if_grown(TrackerEngine& e, MemHandle memory, TrackBlock* t) {
  if (t->trackCount > e.trackWindowSeq->total) RefreshTrackWindows(memory, t, e.trackWindowSeq, &e);
}

// The batch association at the end of a full search, in the orientation of the tracks or of the
// best leftover candidates.
void associate_leftovers(TrackerEngine& e, MemHandle memory, TrackBlock* t, TrackerResult* result) {
  int32_t orientation = e.orientIndex;
  // Taken before the association below can start tracks; the last line needs to know whether the
  // tracks are new.
  const bool tracked = t->trackCount > 0;
  if (!tracked) {
    orientation = 1;
    int32_t best = 0;
    for (int32_t o = 0; o < kOrientCount; ++o) {
      const auto* saved = reinterpret_cast<const CandidateElement*>(e.frameResults[o]);
      for (int32_t k = 0; k < e.frameResultCounts[o]; ++k) {
        // Strictly greater, so on equal scores the earlier orientation wins. If no score is above
        // 0, orientation 1 stays.
        if (saved[k].score > best) best = saved[k].score, orientation = o + 1;
      }
    }
  }
  // The order matters. The saved candidates replace what `rawSeq` holds, the marked ones are
  // removed, the rest are associated as a batch, and only then is the remainder saved again for a
  // later search.
  ReassociateFrameCandidates(memory, t, &e, orientation, result);
  PurifyFaceSeqEle(memory, e.rawSeq, e.groupScratchSeq);
  AssociateAfterFullSearch(memory, e.rawSeq, e.groupScratchSeq, t, &e);
  SaveFrameCandidates(&e, orientation);
  if (!tracked && t->trackCount > 0) e.orientIndex = orientation;
}

// Confirms each track in the frame or the search image; false when the caller asked to stop.
void verify_tracks(TrackerEngine& e, MemHandle memory, TrackBlock& t, TrackerAbortCallback abort,
                   void* abort_user) {
  qf_clear_seq(e.groupedSeq);
  for (int32_t k = 0; k < t.trackCount; ++k) {
    SparseCascade* cascade = e.cascades[cascade_index(t.trackPose[k])].get();
    // The rectangle is inclusive, hence the + 1 in the centre and the side: left 10 and right 29
    // give centre 20 and side 20.
    const Rect& r = t.measuredRect[k];
    const int32_t cx = (r.left + r.right + 1) >> 1;
    const int32_t cy = (r.top + r.bottom + 1) >> 1;
    const int32_t side = r.right + 1 - r.left;
    // This branch takes tracks that are already being output but have no colour-model slot. They
    // are searched for in search-image coordinates, and a miss frees the track at once.
    if (t.trackState[k] != kTrackFree && t.trackAge[k] >= 1 && t.outputOn[k] &&
        t.histSlot[k] <= 0) {
      int32_t x = 0, y = 0, s = 0;
      TransformImageCoordinatestoDetectionCoordinates(cx, cy, side, &e, &x, &y, &s);
      if (TrackLocalSparseSearch(memory, cascade, &t, &e, k, x, y, s, 1) != kTrackFound) {
        t.trackState[k] = t.colourHold[k] = t.outputOn[k] = t.trackAge[k] = 0;
        t.histSlot[k] = t.trackLogLevel[k] = 0;
      }
      continue;
    }
    const int32_t state = t.trackState[k];
    // Dropped on purpose: what the search found is read from the track's state.
    (void)TrackLocalSparseSearch(memory, cascade, &t, &e, k, cx, cy, side, 0);
    // `full_search` marked the tracks free before the scan, so a changed state means that the
    // local search found something. That counts as a detection even if the scan had no hit.
    if (t.trackState[k] != state) e.nothingDetected = 0;
    // Asked only after a search in frame coordinates; the branch above continues past it. The
    // answer travels in `cancelled`, and `full_search` still goes through its remaining steps.
    if (abort && abort(0, abort_user) != 0) {
      e.cancelled = 1;
      return;
    }
  }
}

using StartScale = double (*)(const TrackerEngine&);

// The largest power of 1.2 at which the window still fits the shorter side. For a 160 x 120 search
// image and a window 20 wide the ratio is 5.95, u stops at 6.19 and the start is 5.16. If the
// ratio is 1 or less the result is 0.83, and the scan loop runs no scale.
double two_scale_start(const TrackerEngine& e) {
  const double ratio = (std::min(e.graySearch->width, e.graySearch->height) - 1) /
                       static_cast<double>(e.cascades[cascade_index(kPoseFrontal)]->window_width);
  double u = 1.0;
  while (ratio > u) u *= 1.2;
  return u / 1.2;
}

// A start of 1.728 gives the scales 1.728, 1.44, 1.2 and 1.0; a start of 1.2 gives only the last
// two.
double fine_scale_start(const TrackerEngine& e) {
  if (e.overrideOn && e.scale > 15) return 1.728;
  if (((e.prepMode == kPrepMidScale || e.prepMode == kPrepFineCrop) && e.logLevel == 0) ||
      (e.prepMode == kPrepQuadrant && pose_switches_on(e))) {
    return 1.2;
  }
  return 1.728;
}

int32_t full_search(MemHandle memory, TrackBlock* tracks, TrackerEngine* engine,
                    TrackerResult* result, QfMemStorage* storage,
                    TrackerEarlyResultCallback early_result, void* early_result_user,
                    TrackerAbortCallback abort, void* abort_user, bool two_scale) {
  TrackerEngine& e = *engine;
  TrackBlock& t = *tracks;
  e.nothingDetected = 1;
  QfMemStorage* child = qf_create_child_storage(kTrackerAllocator, storage, memory);
  QfSeq** seqs[4] = {&e.rawSeq, &e.groupedSeq, &e.groupScratchSeq, &e.trackWindowSeq};
  bool made = child != nullptr;
  for (QfSeq** seq : seqs) {
    *seq = made ? qf_create_seq(kTrackerAllocator, 0, sizeof(QfSeq), sizeof(CandidateElement),
                                child, memory)
                : nullptr;
    made = made && *seq;
  }
  // On every way out the sequences are cleared and forgotten, and the child storage goes.
  const ScopeExit finish([&] {
    for (QfSeq** seq : seqs) {
      if (*seq) qf_clear_seq(*seq);
      *seq = nullptr;
    }
    qf_release_storage(kTrackerAllocator, &child, memory);
  });
  if (!made) return kResultOutOfMemory;
  // Clearing the states first lets the later steps tell the tracks met in this frame from those
  // merely remembered.
  for (int32_t i = 0; i < e.maxFaceNum; ++i) t.trackState[i] = kTrackFree;
  e.labelCounter = 1;
  // The fine search keeps the saved candidates, so hits of an earlier search can still pair in
  // this one.
  if (two_scale) std::fill_n(e.frameResultCounts, kOrientCount, 0);
  const double start = two_scale ? two_scale_start(e) : fine_scale_start(e);
  int32_t saved_centre[4];
  std::copy_n(e.centreRect, 4, saved_centre);
  // During the scan the centre rectangle is the whole search image. The caller's rectangle is put
  // back directly afterwards, before the tracks are verified.
  e.centreRect[0] = e.centreRect[1] = 0;
  e.centreRect[2] = e.graySearch->width - 1;
  e.centreRect[3] = e.graySearch->height - 1;
  ScanScalesAndPoses(&e, start, memory, tracks, result, early_result, early_result_user);
  std::copy_n(saved_centre, 4, e.centreRect);
  if (bytes_per_pixel(e.format) == 0) return kResultInvalidParam;

  verify_tracks(e, memory, t, abort, abort_user);
  if (e.nothingDetected) {
    // With no hit and no track found again, the existing tracks are left to the colour step, and
    // the saved candidates stay as they are.
    if (t.trackCount > 0) KeepTracksByColour(tracks, engine);
    return kOk;
  }
  associate_leftovers(e, memory, tracks, result);
  // `RecordWindowHit` tests the same three conditions to go on after the table is full. The two
  // tests must agree, or the extra candidates would be collected for nothing.
  if (!early_result && e.fullSearch && e.outPriority != 0) {
    ReplaceTracksByPriority(e.groupedSeq, tracks, engine);
  }
  return kOk;
}

}  // namespace

extern "C" {

const int32_t qf_workload[kWorkloadEntries] = {793, 3,   13,  28,  48,  78,  123, 178,
                                               243, 318, 403, 493, 593, 693, 793};

int32_t fpqf_qfSparseDetectObjects_TwoScale(MemHandle memory, TrackBlock* tracks,
                                            TrackerEngine* engine, SparseCascade*,
                                            TrackerResult* result, QfMemStorage* storage,
                                            TrackerEarlyResultCallback early_result,
                                            void* early_result_user, TrackerAbortCallback abort,
                                            void* abort_user) {
  return full_search(memory, tracks, engine, result, storage, early_result, early_result_user,
                     abort, abort_user, true);
}

int32_t fpqf_qfSparseDetectObjects_FineScale(MemHandle memory, TrackBlock* tracks,
                                             TrackerEngine* engine, SparseCascade*,
                                             TrackerResult* result, QfMemStorage* storage,
                                             TrackerEarlyResultCallback early_result,
                                             void* early_result_user, TrackerAbortCallback abort,
                                             void* abort_user) {
  return full_search(memory, tracks, engine, result, storage, early_result, early_result_user,
                     abort, abort_user, false);
}

// Runs the scales from coarse to fine. Of the state that passes between them, the pass, the
// workload, the carried counts and the parked hits are reset here; the position lists are refilled
// on each collecting scale.
int32_t ScanScalesAndPoses(TrackerEngine* engine, double start_scale, MemHandle memory,
                           TrackBlock* tracks, TrackerResult* result,
                           TrackerEarlyResultCallback early_result, void* early_result_user) {
  TrackerEngine& e = *engine;
  int32_t lock = tracks->trackCount > 0 ? 2 : 0;
  e.carryPass = 0;
  e.workloadSum = 0;
  for (auto& counts : e.carriedCounts) std::fill_n(counts, kPoseCount, 0);
  clear_scale_carries(e);
  bool first_scale = true;
  for (double scale = start_scale; scale > 0.9999999999999998;) {
    build_scale(e, scale, start_scale);
    for (int32_t c = 0; c < kOrientCount; ++c) {
      bool last = false;
      bool stop = false;
      if (!scan_orientation(e, c, lock, first_scale, memory, *tracks, result, early_result,
                            early_result_user, last, stop)) {
        if (stop) return kOk;
        break;
      }
      if (last) break;
    }
    scale *= kScaleStep;
    e.carryPass ^= 1;
    bool carried = false;
    // Only the frontal and yaw counts are looked at. If all are 0 the carry scale is skipped and
    // the next one collects again: 5.16 goes to 3.58 instead of 4.30. After a carry scale the
    // counts are still those of its collecting scale, so a single step follows.
    for (const auto& counts : e.carriedCounts)
      carried = carried || counts[0] || counts[1] || counts[2];
    if (!carried) {
      scale *= kScaleStep;
      e.carryPass ^= 1;
    }
    if (scale < 1.0) return kOk;
    first_scale = false;
  }
  return kOk;
}

// Runs one pose over one orientation and answers 1 when the budget is spent without a track. A
// collecting scale reads the scanned list and writes the carried windows; a carry scale reads them
// back.
int32_t RunPoseScan(MemHandle memory, SparseCascade* cascade, SparsePosition* positions,
                    int32_t count, int32_t pose, TrackerEngine* engine, TrackBlock* tracks,
                    int32_t orientation, TrackerResult* result,
                    TrackerEarlyResultCallback early_result, void* early_result_user) {
  TrackerEngine& e = *engine;
  auto over_budget = [&] {
    return e.workloadSum > kWorkloadBudget && tracks->trackCount == 0 ? 1 : 0;
  };
  if (count == 0) return over_budget();
  // Repeated for each pose, because the windows are in pixels of the current scale and an earlier
  // pose may have started a track.
  RefreshTrackWindows(memory, tracks, e.trackWindowSeq, engine);
  // The answer must be below this to be carried, so -8 lets -9 through and -9 needs -10 or less.
  // More windows are thus carried when the extra poses are on.
  int32_t depth = pose_switches_on(e) ? -8 : -9;
  if (e.overrideOn && e.scale >= 16) depth = -8;
  const int32_t o = orientation - 1;
  int32_t carried_before = 0;
  for (int32_t p = 0; p < pose; ++p) carried_before += e.carriedCounts[o][p];
  // One buffer holds the scanned list followed by the carried windows, pose by pose. With 300
  // positions, 12 windows carried by pose 0 and 5 by pose 1, those of pose 2 begin at index 317.
  SparsePosition* carried = positions + count + carried_before;
  auto windowed = [&](int32_t code) {
    return e.trackWindowSeq->total > 0 && IsInsideTrackWindow(e.trackWindowSeq, code);
  };
  if (e.carryPass == 0) {
    int32_t room = e.positionCap - count - carried_before;
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k) {
      const SparsePosition position = positions[k];
      if (windowed(position.code)) continue;
      int32_t score = 0;
      const int32_t r = fpqf_runSparseClassifier(cascade, &position, orientation, &score, 0);
      if (r == kCascadePassed) {
        RecordWindowHit(memory, &positions[k], cascade, score, pose, orientation, engine, tracks,
                        result, early_result, early_result_user);
      }
      if ((r == kCascadePassed || r < depth) && room > 0) {
        // 78643 / 65536 is 1.2, rounded to nearest. The + 2 below keeps the centre of a 20 pixel
        // window: between scales without a border, x = 50 has its centre at 60, and 50 * 1.2 + 2 =
        // 62 has it at 72, which is 60 * 1.2.
        const int32_t x = ((position.code & 0xFF) * 78643 + 32768) >> 16;
        const int32_t y = ((position.code >> 8) * 78643 + 32768) >> 16;
        carried[kept++] = {(x + 2) + 256 * (y + 2), position.inv_deviation};
        --room;
      }
    }
    e.carriedCounts[o][pose] = kept;
  } else {
    for (int32_t k = 0; k < e.carriedCounts[o][pose]; ++k) {
      const SparsePosition position = carried[k];
      if (windowed(position.code)) continue;
      int32_t score = 0;
      const int32_t r = fpqf_runSparseClassifier(cascade, &position, orientation, &score, 0);
      e.workloadSum += workload_of(r);
      if (r == kCascadePassed) {
        RecordWindowHit(memory, &carried[k], cascade, score, pose, orientation, engine, tracks,
                        result, early_result, early_result_user);
      }
    }
  }
  return over_budget();
}

// Adds the hit and associates it at once. If that starts no track, one neighbour may be tried as
// well, which gives a lone hit a partner. `position` must point into the orientation's list,
// because the entry after it is read.
void RecordWindowHit(MemHandle memory, const SparsePosition* position, SparseCascade* cascade,
                     int32_t score, int32_t pose, int32_t orientation, TrackerEngine* engine,
                     TrackBlock* tracks, TrackerResult* result,
                     TrackerEarlyResultCallback early_result, void* early_result_user) {
  TrackerEngine& e = *engine;
  if (!append_hit(e, position->code, score, pose, memory)) return;
  const int32_t full = associate(e, memory, tracks, result, early_result, early_result_user);
  if (full == kTracksComplete && !(e.outPriority != 0 && !early_result && e.fullSearch)) return;
  if (tracks->trackCount > e.trackWindowSeq->total) {
    RefreshTrackWindows(memory, tracks, e.trackWindowSeq, engine);
    return;
  }
  const SparsePosition* list_end = e.positions[orientation - 1] + e.positionCap;
  // If the next entry is the window one pixel to the right, the scan will reach it by itself and
  // no probe is needed.
  if (position + 1 < list_end && position[1].code == position->code + 1) return;
  // Right first, then below, as + 256 is one row in a packed code. The first neighbour that passes
  // ends the probing. It borrows the deviation of the hit.
  for (int32_t offset : {1, 256}) {
    const SparsePosition neighbour{position->code + offset, position->inv_deviation};
    int32_t neighbour_score = 0;
    if (fpqf_runSparseClassifier(cascade, &neighbour, orientation, &neighbour_score, 0) !=
        kCascadePassed) {
      continue;
    }
    if (!append_hit(e, neighbour.code, neighbour_score, pose, memory)) return;
    // Dropped on purpose: a full table only ends the scan early, and this hit is the last anyway.
    (void)associate(e, memory, tracks, result, early_result, early_result_user);
    refresh_if_grown(e, memory, tracks);
    return;
  }
}

// Projects the tracks into the current scale image. `b` is the inverse scale in Q10: at scale 2 it
// is 512, so a track with centre x 100 and side 60 gets a window from 35 with side 30. These
// entries hold a real height where raw candidates keep a label.
void RefreshTrackWindows(MemHandle memory, TrackBlock* tracks, QfSeq* windows,
                         TrackerEngine* engine) {
  qf_clear_seq(windows);
  const auto b = static_cast<int32_t>(1024.0 / engine->scanScale);
  for (int32_t i = 0; i < tracks->trackCount; ++i) {
    const Rect& r = tracks->measuredRect[i];
    int32_t x = 0, y = 0, side = 0;
    TransformImageCoordinatestoDetectionCoordinates((r.left + r.right + 1) / 2,
                                                    (r.top + r.bottom + 1) / 2,
                                                    r.right - r.left + 1, engine, &x, &y, &side);
    const int32_t scan_side = (side * b) >> 10;
    const CandidateElement window{
        0, 0, ((x - side / 2) * b) >> 10, ((y - side / 2) * b) >> 10, scan_side, scan_side, 0};
    push_element(windows, window, memory);
  }
}

// Tests the centre of the scan window, not its overlap. A centre exactly on an edge counts as
// outside.
int32_t IsInsideTrackWindow(const QfSeq* windows, int32_t packed_position) {
  const int32_t cx = (packed_position & 0xFF) + kWindowSide / 2;
  const int32_t cy = (packed_position >> 8) + kWindowSide / 2;
  for (int32_t k = 0; k < windows->total; ++k) {
    const CandidateElement& w = *element_at(windows, k);
    if (cx > w.x && cx < w.x + w.width && cy > w.y && cy < w.y + w.height_or_label) return 1;
  }
  return 0;
}

void SaveFrameCandidates(TrackerEngine* engine, int32_t orientation) {
  TrackerEngine& e = *engine;
  const int32_t o = orientation - 1;
  auto* saved = reinterpret_cast<CandidateElement*>(e.frameResults[o]);
  int32_t count = 0;
  for (int32_t k = 0; k < e.rawSeq->total && count < 2 * e.maxFaceNum; ++k) {
    CandidateElement c = *element_at(e.rawSeq, k);
    if (c.height_or_label == -1) continue;
    // Labels refer to the grouping of this run, so the copy goes back to the values that
    // `append_hit` gives a new hit.
    c.height_or_label = 0;
    c.neighbours = 1;
    saved[count++] = c;
  }
  e.frameResultCounts[o] = count;
}

// Replays the saved candidates one by one, like hits of the scan. What `rawSeq` held before is
// lost, so callers that need it must save it first.
void ReassociateFrameCandidates(MemHandle memory, TrackBlock* tracks, TrackerEngine* engine,
                                int32_t orientation, TrackerResult* result) {
  TrackerEngine& e = *engine;
  qf_clear_seq(e.rawSeq);
  const int32_t o = orientation - 1;
  const auto* saved = reinterpret_cast<const CandidateElement*>(e.frameResults[o]);
  for (int32_t k = 0; k < e.frameResultCounts[o]; ++k) {
    if (!push_element(e.rawSeq, saved[k], memory)) continue;
    // Dropped on purpose: every saved candidate is offered, full table or not.
    (void)associate(e, memory, tracks, result, nullptr, nullptr);
  }
}

// Removes the marked candidates and turns the label field into a height equal to the width, the
// form the batch association receives. `scratch` is left holding the same elements.
void PurifyFaceSeqEle(MemHandle memory, QfSeq* raw, QfSeq* scratch) {
  qf_clear_seq(scratch);
  for (int32_t k = 0; k < raw->total; ++k) {
    CandidateElement c = *element_at(raw, k);
    if (c.height_or_label == -1) continue;
    c.height_or_label = c.width;
    push_element(scratch, c, memory);
  }
  qf_clear_seq(raw);
  for (int32_t k = 0; k < scratch->total; ++k) push_element(raw, *element_at(scratch, k), memory);
}

void ReplaceTracksByPriority(QfSeq* grouped, TrackBlock* tracks, TrackerEngine* engine) {
  TrackBlock& t = *tracks;
  const TrackerEngine& e = *engine;
  const bool by_distance = (e.outPriority & 1) != 0;
  const int32_t half_w = e.inputHeader->width / 2;
  const int32_t half_h = e.inputHeader->height / 2;
  // A larger key is a worse face. An odd `outPriority` uses the distance from the frame centre,
  // |dx| + |dy|; an even one uses the negated width, so the widest face has the smallest key.
  auto key = [&](int32_t x, int32_t y, int32_t w, int32_t h) -> int64_t {
    if (!by_distance) return -int64_t{w};
    return std::abs(x + w / 2 - half_w) + int64_t{std::abs(y + h / 2 - half_h)};
  };
  for (int32_t k = 0; k < grouped->total; ++k) {
    const CandidateElement& c = *element_at(grouped, k);
    if (t.trackCount < e.maxFaceNum) {
      start_track(t, t.trackCount, c, 0);
      t.trackCount += 1;
      continue;
    }
    const int64_t own = key(c.x, c.y, c.width, c.height_or_label);
    int32_t replaced = -1;
    // Starting from the candidate's own key means that only a strictly worse track can be
    // replaced, and the worst is chosen. By size, a candidate 50 wide against tracks of 40 and 60
    // replaces the 40; one of 40 replaces neither.
    int64_t largest = own;
    for (int32_t i = 0; i < t.trackCount; ++i) {
      const Rect& r = t.measuredRect[i];
      const int64_t track_key = key(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
      if (track_key > largest) largest = track_key, replaced = i;
    }
    if (replaced >= 0) start_track(t, replaced, c, 0);
  }
}

}  // extern "C"
}  // namespace quarnel
