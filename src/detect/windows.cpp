// Window scans of one level: positions on skin, pre-filters, carried windows and hits.
#include <algorithm>

#include "detect/engine.h"
#include "detect/fixed_point.h"
#include "detect/resample.h"

namespace quarnel {
namespace {

// A window's packed position x + 512 y is also its corner's element index in the integrals.
constexpr int32_t kPackedRow = kDetectorRow;
// The split holds only while x stays below 512; a larger x would spill into the next row. Code
// 5130 is x 10, y 10.
constexpr int32_t packed_x(int32_t code) { return code % kPackedRow; }
constexpr int32_t packed_y(int32_t code) { return code / kPackedRow; }

// Stages that the first pass of a coarse and of a fine level runs over every position.
constexpr int32_t kCoarsePrefilterStages = 2;
constexpr int32_t kFinePrefilterStages = 3;
// A fine window that fails at this stage index or later is carried to the next level too.
constexpr int32_t kFirstCarriedFailure = 11;
// 1.2 in Q16: a carried window keeps its centre one level finer, 1.2 (x + 10) - 10 = 1.2 x + 2.
constexpr int32_t kLevelRatioQ16 = 78643;
constexpr int32_t kCarriedShift = 2;

// True when either side of the level, worked out from the working size with the fraction dropped,
// is at most kSmallLevel. FDCollectScanPositions and hit_element both take kLevelBorder off the
// coordinates of such a level, so they must agree on this answer.
bool padded_level(const DetectorEngine& engine) {
  return static_cast<int32_t>(engine.working_width / engine.level_scale) <= kSmallLevel ||
         static_cast<int32_t>(engine.working_height / engine.level_scale) <= kSmallLevel;
}

// A window that ends exactly on the level's edge still counts as inside. Probes and carried
// windows need this test because their codes are computed, not collected.
bool inside_level(const DetectorEngine& engine, int32_t position) {
  const int32_t x = packed_x(position), y = packed_y(position);
  return x + kSparseWindow <= engine.level_width && y + kSparseWindow <= engine.level_height;
}

// The end of the position area that every list shares.
SparsePosition* area_end(const DetectorEngine& engine) {
  return engine.position_lists[0] + engine.list_capacity;
}

// The first survivor slot of (orientation, pose) behind a list of `count` positions.
SparsePosition* survivors_of(DetectorEngine& engine, SparsePosition* list, int32_t count,
                             int32_t orientation, int32_t pose) {
  // The carried lists lie end to end behind the positions, by orientation (from 1) and then pose.
  // A pair's list therefore moves when an earlier pair's count changes, and is found again only if
  // list + count is where it was when the list was written.
  int32_t offset = count;
  for (int32_t o = 0; o < orientation - 1; ++o)
    for (int32_t k = 0; k < kPoses; ++k) offset += engine.survivor_counts[o][k];
  for (int32_t k = 0; k < pose; ++k) offset += engine.survivor_counts[orientation - 1][k];
  return list + offset;
}

// Maps a level window to a square in the working image. With a Q10 scale of 2048, position (30,
// 40) becomes x 60, y 80, size 40.
Candidate hit_element(const DetectorEngine& engine, int32_t position, int32_t score, int32_t pose,
                      int32_t orientation, bool* keep) {
  const int32_t q = engine.level_scale_q10;
  const int32_t px = packed_x(position), py = packed_y(position);
  int32_t size = q10_round(q * kSparseWindow);
  int32_t x = q10_round(q * px), y = q10_round(q * py);
  *keep = true;
  if (padded_level(engine)) {
    // The far edges are measured from the unclamped corner, so a window that starts outside the
    // image shrinks by the part cut off: x0 = -6 with size 40 gives x 0, right 34 and a width of
    // 34. The smaller of the two sides then keeps the result square, and one below 20 is not kept.
    const int32_t x0 = q10_round(q * (px - kLevelBorder));
    const int32_t y0 = q10_round(q * (py - kLevelBorder));
    x = std::max(0, x0);
    y = std::max(0, y0);
    const int32_t right = std::min(x0 + size, engine.working_width - 1);
    const int32_t bottom = std::min(y0 + size, engine.working_height - 1);
    size = std::min(right - x, bottom - y);
    *keep = size >= kSparseWindow;
  }
  // Filled by position, so this depends on the member order of Candidate.
  return {score, level_code(orientation, pose), x, y, size, size, 1};
}

// Appends a hit and probes one neighbour: the next position to the right, or below it when the
// right one is the next record of the list and will be scanned anyway.
void push_hit(MemHandle memory, const SparsePosition* position, const SparsePosition* next,
              SparseCascade* cascade, QfSeq* seq, int32_t score, int32_t pose, int32_t orientation,
              DetectorEngine& engine) {
  bool keep = false;
  const Candidate element = hit_element(engine, position->code, score, pose, orientation, &keep);
  // Only a failed push ends here; a hit that was clipped too small is not stored but still has its
  // neighbours probed.
  if (keep && !push_candidate(seq, element, memory)) return;
  const int32_t right = position->code + 1;
  const int32_t probes[2] = {right, position->code + kPackedRow};
  // When the right neighbour is not listed, the one below is still tried if the right one is
  // outside the level or fails.
  const bool right_listed = next && next->code == right;
  for (int32_t i = right_listed ? 1 : 0; i < 2; ++i) {
    if (!inside_level(engine, probes[i])) continue;
    // The probe borrows the hit's inverse deviation instead of computing its own, and runs from
    // stage 0 because it has passed no pre-filter.
    SparsePosition probe{probes[i], position->inv_deviation};
    int32_t probe_score = 0;
    if (runSparseClassifier_32shift(cascade, &probe, orientation, &probe_score, 0) ==
        kCascadePassed) {
      const Candidate found =
          hit_element(engine, probe.code, probe_score, pose, orientation, &keep);
      if (keep) push_candidate(seq, found, memory);
      return;
    }
  }
}

}  // namespace

extern "C" {

// Lists the windows whose centre falls on a skin label of 1, row by row. Limits and steps are Q10
// and the limits are inclusive, so a step may be a fraction of a pixel.
void FDCollectScanPositions(DetectorEngine* engine, SparsePosition* list, int32_t* count,
                            int32_t y_limit, int32_t step, int32_t x_limit) {
  const int32_t q = engine->level_scale_q10;
  // A level coordinate to a skin label's: by the level scale (Q10) to the working image, halved.
  auto to_label = [q](int32_t v) { return (q * v) >> 11; };
  const QfImage* labels = engine->skin_labels;
  const bool padded = padded_level(*engine);
  const int32_t border = padded ? kLevelBorder : 0;
  const SparsePosition* end = area_end(*engine);
  int32_t n = 0;
  for (int32_t y = 0; y <= y_limit; y += step) {
    const int32_t yi = q10_round(y);
    // In a padded level the scan stops once the window's centre reaches the far border.
    if (padded && yi + kHalfWindow >= engine->level_height - kLevelBorder) break;
    const int32_t row = std::clamp(to_label(yi + kHalfWindow - border), 0, labels->height - 1);
    const uint8_t* label_row = labels->imageData + row * labels->widthStep;
    for (int32_t x = 0; x <= x_limit; x += step) {
      const int32_t xi = q10_round(x);
      if (padded && xi + kHalfWindow >= engine->level_width - kLevelBorder) break;
      // The two terms are rounded down separately, so the column can be one less than the row
      // formula would give: at q = 1228, 10 gives 5 and 1 gives 0, while 11 in one go gives 6.
      const int32_t column =
          std::clamp(to_label(kHalfWindow) + to_label(xi - border), 0, labels->width - 1);
      // Once the shared area is full, further positions are dropped and the count stops growing.
      if (label_row[column] != 1 || list + n >= end) continue;
      // The zero is a placeholder: FDScanFineLevel skips positions whose inverse deviation is
      // still 0, so it has to be computed before that scan.
      list[n++] = {xi + kPackedRow * yi, 0};
    }
  }
  *count = n;
}

void FDCollectFoundFaces(MemHandle memory, CandidateList* list, QfSeq* found,
                         DetectorEngine* engine) {
  qf_clear_seq(found);
  // Dividing by the zoom brings the kept rectangles to the scale of the scan positions they are
  // compared with.
  const auto f = static_cast<int32_t>(static_cast<float>(kQ10) / engine->zoom);
  for (int32_t i = 0; i < list->count; ++i) {
    if (!list->kept[i]) continue;
    const Rect& r = list->rects[i];
    Candidate element{};
    element.x = (f * r.left) >> 10;
    element.y = (f * r.top) >> 10;
    // Rectangle edges are inclusive, so the extra f adds the last pixel. At zoom 2, f is 512 and
    // left 40, right 99 become x 20, size 30.
    element.size = (f * (r.right - r.left) + f) >> 10;
    element.height = (f * (r.bottom - r.top) + f) >> 10;
    push_candidate(found, element, memory);
  }
}

int32_t FDIsInsideFoundFace(const QfSeq* found, int32_t position) {
  const int32_t cx = packed_x(position) + kHalfWindow, cy = packed_y(position) + kHalfWindow;
  for (int32_t i = 0; i < found->total; ++i) {
    const Candidate* face = candidate_at(found, i);
    // The window's centre decides, and a centre exactly on a face's edge is outside. A face at x
    // 20 of size 30 covers centres 21 to 49.
    if (face->x < cx && cx < face->x + face->size && face->y < cy && cy < face->y + face->height)
      return 1;
  }
  return 0;
}

int32_t FDScanCoarseLevel(MemHandle memory, CandidateList* list, SparseCascade* cascade,
                          SparsePosition* positions, int32_t orientation, int32_t count,
                          QfSeq* pose_seq, DetectorEngine* engine, int32_t gap, int32_t pose) {
  if (count == 0) return kOk;
  const int32_t stages = cascade->stage_count;
  // The cascade is shortened in place for the first pass. The full count must be back before the
  // second pass, and before push_hit, whose probes run the whole cascade.
  cascade->stage_count = std::min(kCoarsePrefilterStages, stages);
  FDCollectFoundFaces(memory, list, engine->found, engine);
  SparsePosition* survivors = positions + count;
  const SparsePosition* end = area_end(*engine);
  int32_t kept = 0, previous = -1, previous_result = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t code = positions[i].code;
    if (FDIsInsideFoundFace(engine->found, code)) continue;
    // A window right after one that failed is skipped.
    if (code - previous < gap && previous_result != kCascadePassed) continue;
    int32_t score = 0;
    previous_result = runSparseClassifier_32shift(cascade, &positions[i], orientation, &score, 0);
    previous = code;
    if (previous_result == kCascadePassed && survivors + kept < end)
      survivors[kept++] = positions[i];
  }
  cascade->stage_count = stages;
  for (int32_t i = 0; i < kept; ++i) {
    int32_t score = 0;
    if (stages > kCoarsePrefilterStages &&
        runSparseClassifier_32shift(cascade, &survivors[i], orientation, &score,
                                    kCoarsePrefilterStages) == kCascadePassed) {
      push_hit(memory, &survivors[i], i + 1 < kept ? &survivors[i + 1] : nullptr, cascade, pose_seq,
               score, pose, engine->orientation, *engine);
    }
  }
  return kOk;
}

int32_t FDScanFineLevel(MemHandle memory, CandidateList* list, SparseCascade* cascade,
                        SparsePosition* positions, int32_t orientation, int32_t count,
                        QfSeq* pose_seq, DetectorEngine* engine, int32_t gap, int32_t pose) {
  // With no positions nothing is touched: the found faces are not rebuilt and carried windows are
  // not run either.
  if (count == 0) return kOk;
  FDCollectFoundFaces(memory, list, engine->found, engine);
  int32_t& carried_count = engine->survivor_counts[orientation - 1][pose];
  SparsePosition* survivors = survivors_of(*engine, positions, count, orientation, pose);
  const SparsePosition* end = area_end(*engine);
  const int32_t stages = cascade->stage_count;
  // Leaves at least the last stage for the second pass. A cascade of 10 stages resumes at 3; one
  // of 3 stages resumes at 2 and runs that stage again.
  const int32_t first = std::min(kFinePrefilterStages, stages - 1);
  // On a reuse level the windows carried from the coarser level are run in place of the positions,
  // with the inverse deviation they had there. They resume at `first`, having passed the
  // pre-filter already.
  if (engine->reuse == 1) {
    for (int32_t i = 0; i < carried_count && survivors + i < end; ++i) {
      if (!inside_level(*engine, survivors[i].code) ||
          FDIsInsideFoundFace(engine->found, survivors[i].code))
        continue;
      int32_t score = 0;
      const SparsePosition* next = i + 1 < carried_count ? &survivors[i + 1] : nullptr;
      if (runSparseClassifier_32shift(cascade, &survivors[i], orientation, &score, first) ==
          kCascadePassed)
        push_hit(memory, &survivors[i], next, cascade, pose_seq, score, pose, orientation, *engine);
    }
    return kOk;
  }
  // New survivors go behind those already carried for this pair, over the space where later pairs'
  // lists begin. Pairs therefore have to be filled in orientation and pose order.
  SparsePosition* fresh = survivors + carried_count;
  cascade->stage_count = std::min(kFinePrefilterStages, stages);
  int32_t kept = 0, previous = -1, previous_result = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t code = positions[i].code;
    if (positions[i].inv_deviation == 0 || FDIsInsideFoundFace(engine->found, code)) continue;
    if (code - previous < gap && previous_result != kCascadePassed) continue;
    int32_t score = 0;
    previous_result = runSparseClassifier_32shift(cascade, &positions[i], orientation, &score, 0);
    previous = code;
    if (previous_result == kCascadePassed && fresh + kept < end) fresh[kept++] = positions[i];
  }
  cascade->stage_count = stages;
  int32_t carried = 0;
  for (int32_t i = 0; i < kept; ++i) {
    int32_t score = 0;
    // Carried windows are written over this area, but never ahead of the survivor being run.
    const SparsePosition survivor = fresh[i];
    const SparsePosition* next = i + 1 < kept ? &fresh[i + 1] : nullptr;
    const int32_t result =
        runSparseClassifier_32shift(cascade, &survivor, orientation, &score, first);
    if (result == kCascadePassed)
      push_hit(memory, &survivor, next, cascade, pose_seq, score, pose, orientation, *engine);
    // Failure at stage k returns -k, so -12 is carried and -5 is dropped. Windows that pass are
    // carried as well as reported.
    if (result == kCascadePassed || result <= -kFirstCarriedFailure) {
      // For v = 50 this gives 60 + 2 = 62: the centre at 60 moves to 72, which is 1.2 times 60.
      auto finer = [](int32_t v) { return ((kLevelRatioQ16 * v + 32768) >> 16) + kCarriedShift; };
      const int32_t finer_x = finer(packed_x(survivor.code));
      const int32_t finer_y = finer(packed_y(survivor.code));
      // Keeps the finer window within one packed row. Its bottom edge is not tested here but by
      // inside_level when the window is reused.
      if (finer_x < kPackedRow - kSparseWindow)
        fresh[carried++] = {finer_x + kPackedRow * finer_y, survivor.inv_deviation};
    }
  }
  // Growing the count makes the carried windows part of this pair's list and moves the start of
  // the lists behind it.
  carried_count += carried;
  return kOk;
}

// Passes no next record, so the right neighbour is probed whenever it lies inside the level, even
// if the caller's list holds it.
void FDPushHit(MemHandle memory, const SparsePosition* position, SparseCascade* cascade, QfSeq* seq,
               int32_t score, int32_t pose, int32_t orientation, DetectorEngine* engine) {
  push_hit(memory, position, nullptr, cascade, seq, score, pose, orientation, *engine);
}

}  // extern "C"
}  // namespace quarnel
