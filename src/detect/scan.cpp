// The pyramid scan: levels from the largest faces down to the working size; coarse levels scan
// every orientation with its own positions, fine levels alternate full scans and re-checks of the
// windows carried from the level before.
#include <algorithm>
#include <cstring>

#include "base/containers/compact.h"
#include "detect/blocks.h"
#include "detect/engine.h"
#include "detect/fixed_point.h"
#include "detect/integral.h"
#include "detect/resample.h"

namespace quarnel {
namespace {

// The first `count` entries of `list` are the orientations in scanning order; the slots after them
// hold 0 and are not read.
struct Orientations {
  int32_t list[4];
  int32_t count;
};

// Orientation priorities, 2..9: the orientations that each level scans.
constexpr int32_t kPriorityNoHalfTurn = 2;  // Upright, 90 and 270 degrees in turn, until the lock.
constexpr int32_t kPriorityUpright = 3;     // 3..6: one orientation alone, the priority less 2.
constexpr int32_t kPriority180 = 6;
constexpr int32_t kPriorityUprightAgain = 7;  // 7 and 9 scan upright alone, as 3 does.
constexpr int32_t kPriorityAll = 8;           // All four in turn, until the lock.

// Priorities 3, 7, 9 and values outside the table fall through to upright alone. For 4 to 6 the
// orientation is computed: priority 5 gives 5 - 3 + 1 = 3. Where several orientations are listed,
// upright comes first, which scan_orientation relies on for the positions that fine levels share.
Orientations orientations_of(int32_t priority) {
  if (priority == kPriorityAll) return {{kOrientUpright, kOrient90, kOrient270, kOrient180}, 4};
  if (priority == kPriorityNoHalfTurn) return {{kOrientUpright, kOrient90, kOrient270, 0}, 3};
  if (priority > kPriorityUpright && priority <= kPriority180)
    return {{priority - kPriorityUpright + kOrientUpright, 0, 0, 0}, 1};
  return {{kOrientUpright, 0, 0, 0}, 1};
}

// True for the priorities that try several orientations in turn; scan_orientation and final_pass
// set the lock under these alone.
bool searches_all(int32_t priority) {
  return priority == kPriorityNoHalfTurn || priority == kPriorityAll;
}

void clear_all(DetectorEngine& engine) {
  for (QfSeq* seq : engine.pose_seqs) qf_clear_seq(seq);
  for (QfSeq* seq : engine.orientation_seqs) qf_clear_seq(seq);
  qf_clear_seq(engine.spare);
  qf_clear_seq(engine.found);
}

// Null when the sequence cannot be made. It is made in engine.storage, so that has to be set
// beforehand, and the sequence must not be used once the storage is released.
QfSeq* new_seq(DetectorEngine& engine, MemHandle memory) {
  return qf_create_seq(kDetectorAllocator, 0, sizeof(QfSeq), sizeof(Candidate), engine.storage,
                       memory);
}

// Sets the integral corners at scale 1, since the level image is already reduced to suit the
// window. It has to run before fpqf_ComputeSparseInvVar_32shift, which reads those corners.
void bind_sparse(DetectorEngine& engine) {
  for (const SparseHeld& cascade : engine.sparse)
    qfSetImagesForSparseClassifierCascade(cascade.get(), 0, 1.0);
}

int32_t kept_sum(const CandidateList& list) {
  int32_t sum = 0;
  for (int32_t i = 0; i < list.count; ++i) sum += list.kept[i];
  return sum;
}

// Tells whether any windows are left to re-check on the next level. Rows count from 0 and
// orientations from 1, hence the less 1; under a lock just the row of the locked orientation
// matters.
bool survivors_left(const DetectorEngine& engine) {
  for (int32_t o = 0; o < kOrientations; ++o) {
    if (engine.orientation_lock && o != engine.orientation - 1) continue;
    for (int32_t k = 0; k < kPoses; ++k)
      if (engine.survivor_counts[o][k]) return true;
  }
  return false;
}

// One orientation pass of a level; returns whether the scan now locks on this orientation.
bool scan_orientation(MemHandle memory, DetectorHandle& handle, int32_t o, bool coarse,
                      bool last_coarse, const Orientations& orientations, QFD_FaceCallback callback,
                      void* user) {
  DetectorEngine& engine = *handle.engine;
  CandidateList& list = *handle.list;
  const int32_t priority = engine.orientation_priority;
  engine.orientation = o;
  // The scan step in Q10: one pixel where the scale is above kFineStepScale, one and a half
  // elsewhere. At a high scale each level pixel spans more of the working image, so the step has
  // to be shorter there.
  const int32_t step = engine.level_scale_q10 > kFineStepScale * kQ10 ? kQ10 : 3 * kQ10 / 2;
  // The highest window origins that keep the window inside the level. They turn negative when the
  // level is smaller than the window, as in 18 - 20 = -2, and the scans below are then skipped.
  const int32_t y_limit = engine.level_height - kSparseWindow;
  const int32_t x_limit = engine.level_width - kSparseWindow;
  QfSeq* groups = engine.orientation_seqs[o - 1];
  if (coarse) {
    if (y_limit >= 0 && x_limit >= 0) {
      // Coarse levels hold positions and survivors per orientation, so just this orientation's row
      // is reset.
      std::fill(engine.survivor_counts[o - 1], engine.survivor_counts[o - 1] + kPoses, 0);
      engine.position_counts[o - 1] = 0;
      bind_sparse(engine);
      SparsePosition* positions = engine.position_lists[o - 1];
      FDCollectScanPositions(&engine, positions, &engine.position_counts[o - 1], y_limit << 10,
                             step, x_limit << 10);
      // The deviations are computed once, with the first cascade, and the positions then go to the
      // scans of all poses, so the cascades have to share a window size. The last area index is
      // the one for scale 1, as fill_window_areas fills its table from the end.
      fpqf_ComputeSparseInvVar_32shift(engine.sparse[0].get(), engine.sparse[0]->scale_count - 1,
                                       positions, engine.position_counts[o - 1]);
      for (int32_t k = 0; k < kPoses; ++k) {
        FDScanCoarseLevel(memory, &list, engine.sparse[k].get(), positions, o,
                          engine.position_counts[o - 1], engine.pose_seqs[k], &engine, kScanGap, k);
        FDGroupOrientationCandidates(memory, engine.pose_seqs[k], groups, &engine);
      }
    }
    if (last_coarse) {
      // A single flip here cancels the one that fpqf_qfHaarDetectObjects makes after the same
      // level: 0 becomes 1 here and 0 again there, so the first fine level collects positions of
      // its own.
      const bool last = o == orientations.list[orientations.count - 1] && searches_all(priority);
      if ((priority >= kPriorityUpright && priority <= kPriorityUprightAgain) || last ||
          groups->total > 0)
        engine.reuse ^= 1;
    }
  } else {
    // Without a lock, the orientations after upright use the positions that upright collected on
    // this level. Collecting again would also wipe the survivor counts of orientations already
    // scanned, as the memset below covers every row.
    const bool shared = o != 1 && !engine.orientation_lock && searches_all(priority);
    if (!engine.reuse && !shared) {
      if (y_limit >= 0 && x_limit >= 0) {
        bind_sparse(engine);
        std::memset(engine.survivor_counts, 0, sizeof(engine.survivor_counts));
        // Fine levels use list 0, whatever the orientation.
        engine.position_counts[0] = 0;
        FDCollectScanPositions(&engine, engine.position_lists[0], &engine.position_counts[0],
                               y_limit << 10, step, x_limit << 10);
        fpqf_ComputeSparseInvVar_32shift(engine.sparse[0].get(), engine.sparse[0]->scale_count - 1,
                                         engine.position_lists[0], engine.position_counts[0]);
      } else {
        // A count from an earlier level must not stand for a level that has no room for a window.
        engine.position_counts[0] = 0;
      }
    }
    if (y_limit >= 0 && x_limit >= 0) {
      for (int32_t k = 0; k < kPoses; ++k) {
        FDScanFineLevel(memory, &list, engine.sparse[k].get(), engine.position_lists[0], o,
                        engine.position_counts[0], engine.pose_seqs[k], &engine, kScanGap, k);
        FDGroupOrientationCandidates(memory, engine.pose_seqs[k], groups, &engine);
      }
    }
  }
  // The order matters: merging needs the groups of all poses, and the lock test below reads the
  // list as it stands after verification.
  FDMergePoseCandidates(&list, &engine, groups, engine.spare, memory, &engine.result, callback,
                        user);
  FDVerifyFaces(memory, &list, &engine);
  // A kept face settles the orientation. engine.orientation is still `o` here, so later levels and
  // finish go on with it alone.
  if (searches_all(priority) && !engine.orientation_lock && list.count > 0 && kept_sum(list) != 0) {
    engine.orientation_lock = kOrientationLockedEarly;
    return true;
  }
  return false;
}

// Coarse and fine levels are told by their index from the top, so that the choice never hangs on
// the last bit of a double.
void scan_level(MemHandle memory, DetectorHandle& handle, double scale, int32_t index,
                const Orientations& orientations, QFD_FaceCallback callback, void* user) {
  DetectorEngine& engine = *handle.engine;
  // Takes in faces found on the levels before this one, so end_scale may rise now and end the loop
  // after this level.
  UpdateMaxFaceFactor(&engine, handle.list);
  engine.level_scale = scale;
  engine.zoom = static_cast<float>(scale);
  // The size is cut down, not rounded: 320 / 1.5 gives 213.
  int32_t width = static_cast<int32_t>(engine.working_width / scale);
  int32_t height = static_cast<int32_t>(engine.working_height / scale);
  engine.level_width = width;
  engine.level_height = height;
  engine.level_scale_q10 = static_cast<int32_t>(scale * kQ10);
  // The zoom is handed little but the engine, so the level's scale and size have to be stored
  // there first.
  ZoomFDAndToGray_YUV422(&engine, 0);
  // One small side is enough to pad both. The padded size replaces the level size, so that the
  // scan limits let windows reach into the border.
  if (width <= kSmallLevel || height <= kSmallLevel) {
    pad_small_level(engine.levels[0]->imageData, engine.levels[0]->widthStep, width, height);
    width += 2 * kLevelBorder;
    height += 2 * kLevelBorder;
    engine.level_width = width;
    engine.level_height = height;
  }
  QfImage* level = engine.levels[0];
  // With `reuse` set, scan_orientation computes no deviations on a fine level, so the square
  // integral is not asked for.
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(
      level->imageData, level->widthStep,
      reinterpret_cast<uint16_t*>(engine.sum_integral->imageData), engine.sum_integral->widthStep,
      engine.reuse ? nullptr : reinterpret_cast<uint32_t*>(engine.square_integral->imageData),
      engine.square_integral->widthStep, width, height);
  // Levels 1 to 3 are computed from the sum integral, so this has to follow the call above.
  for (int32_t k = 1; k <= 3; ++k)
    fpqf_ComputeimgpyramidbasedonIntegral(engine.levels[k], engine.sum_integral, width, height, k,
                                          0, 0);
  const bool coarse = index < engine.coarse_levels;
  const bool last_coarse = index == engine.coarse_levels - 1;
  if (engine.orientation_lock) {
    scan_orientation(memory, handle, engine.orientation, coarse, last_coarse, orientations,
                     callback, user);
    return;
  }
  // A lock taken by one orientation leaves the rest unscanned on this level.
  for (int32_t i = 0; i < orientations.count; ++i) {
    if (scan_orientation(memory, handle, orientations.list[i], coarse, last_coarse, orientations,
                         callback, user))
      break;
  }
}

// The final pass of a search over several orientations that never locked: the leftovers of each
// orientation in turn, until one of them leaves groups.
bool final_pass(MemHandle memory, DetectorHandle& handle, QFD_FaceCallback callback, void* user) {
  DetectorEngine& engine = *handle.engine;
  QfSeq* parts[3] = {new_seq(engine, memory), new_seq(engine, memory), new_seq(engine, memory)};
  if (!parts[0] || !parts[1] || !parts[2]) return false;
  QfSeq* pose0 = engine.pose_seqs[0];
  for (int32_t i = 0; i < pose0->total; ++i) {
    const Candidate* candidate = candidate_at(pose0, i);
    // One part per orientation 1 to 3, told by the level code.
    const int32_t level = candidate->level;
    const int32_t part =
        level < frontal_group_code(2) ? 0 : (level < frontal_group_code(3) ? 1 : 2);
    if (!push_candidate(parts[part], *candidate, memory)) return false;
  }
  // Emptied after the split, so that it can take back the windows of orientations that leave no
  // groups.
  qf_clear_seq(pose0);
  bool won = false;
  for (int32_t o = 1; o <= 3 && !won; ++o) {
    engine.orientation = o;
    QfSeq* groups = engine.orientation_seqs[o - 1];
    FDGroupOrientationCandidates(memory, parts[o - 1], groups, &engine);
    FDMergePoseCandidates(handle.list, &engine, groups, engine.spare, memory, &engine.result,
                          callback, user);
    // The winner's windows wait in `spare` while finish verifies the faces, and join pose 0 after
    // that. Windows of orientations tried earlier are back in pose 0 by then; those of later ones
    // are dropped with their part.
    if (groups->total > 0) {
      engine.orientation_lock = kOrientationLockedLate;
      for (int32_t i = 0; i < parts[o - 1]->total; ++i)
        push_candidate(engine.spare, *candidate_at(parts[o - 1], i), memory);
      won = true;
    } else {
      for (int32_t i = 0; i < parts[o - 1]->total; ++i)
        push_candidate(pose0, *candidate_at(parts[o - 1], i), memory);
    }
  }
  // The loop leaves 3 behind, and finish goes on to read the orientation when it grows the faces.
  if (!won) engine.orientation = 1;
  for (QfSeq* part : parts) qf_clear_seq(part);
  return true;
}

// Closes the search: gathers the leftover windows of all poses in pose 0, groups and merges them a
// last time, packs the kept faces to the front of the list and offers free slots to strong windows
// that no face covers.
void finish(MemHandle memory, DetectorHandle& handle, QFD_FaceCallback callback, void* user) {
  DetectorEngine& engine = *handle.engine;
  CandidateList& list = *handle.list;
  QfSeq* pose0 = engine.pose_seqs[0];
  CollectRemainRect(memory, &engine);
  if (searches_all(engine.orientation_priority) && !engine.orientation_lock) {
    if (!final_pass(memory, handle, callback, user)) return;
  } else {
    const int32_t orientation = engine.orientation;
    qf_clear_seq(engine.found);
    // Picks the windows of the chosen orientation: its level codes run from its frontal group code
    // up to, but not including, the first code of the next orientation.
    for (int32_t i = 0; i < pose0->total; ++i) {
      const Candidate* candidate = candidate_at(pose0, i);
      if (candidate->level >= frontal_group_code(orientation) &&
          candidate->level < level_code(orientation + 1, 0))
        push_candidate(engine.found, *candidate, memory);
    }
    FDGroupOrientationCandidates(memory, engine.found, engine.orientation_seqs[orientation - 1],
                                 &engine);
    // Pose 0 is rewritten from the copy, so that the leftover search below sees this orientation's
    // windows alone.
    qf_clear_seq(pose0);
    for (int32_t i = 0; i < engine.found->total; ++i)
      push_candidate(pose0, *candidate_at(engine.found, i), memory);
    FDMergePoseCandidates(&list, &engine, engine.orientation_seqs[orientation - 1], engine.spare,
                          memory, &engine.result, callback, user);
  }
  FDVerifyFaces(memory, &list, &engine);
  if (engine.orientation_lock == kOrientationLockedLate)
    for (int32_t i = 0; i < engine.spare->total; ++i)
      push_candidate(pose0, *candidate_at(engine.spare, i), memory);
  // Leftover windows that no face covers.
  const int32_t orientation = engine.orientation;
  // The flags go by index in pose 0, so its entries must stay put from here until the uncovered
  // ones are copied out.
  const int32_t count = pose0->total;
  const QfBlock<int32_t> covered = zeroed_flags(memory, count);
  if (!covered) return;
  for (int32_t face = 0; face < list.count; ++face) {
    const Rect& rect = list.rects[face];
    // `right` is inclusive: a face from 10 to 49 is 40 wide. A kept face also covers a margin
    // around it; a rejected one still covers its own rectangle, so windows centred there do not
    // come back as leftovers.
    const Rect region =
        list.kept[face] ? grown(rect, orientation, (rect.right + 1 - rect.left) / kCoverFraction)
                        : rect;
    for (int32_t i = 0; i < count; ++i) {
      const Candidate* candidate = candidate_at(pose0, i);
      // A window counts by its centre: x 30 with size 20 gives 40.
      if (!covered[i] &&
          within(region, candidate->x + candidate->size / 2, candidate->y + candidate->height / 2))
        covered[i] = 1;
    }
  }
  // Compaction: later kept entries move into the slots of rejected ones.
  const int32_t maximum = engine.face_maximum;
  // This runs over `maximum` slots rather than list.count, which works because the search cleared
  // `kept` for that many slots at its start.
  list.count = compact_slots(
      maximum, [&](int32_t i) { return list.kept[i] != 0; },
      [&](int32_t from, int32_t to) {
        copy_slot(from, to, list.rects, list.kept, list.level, list.verified, list.score,
                  list.neighbours);
        clear_slot(from, list.rects, list.kept, list.level, list.verified, list.score,
                   list.neighbours);
      });
  if (list.count < maximum) {
    qf_clear_seq(engine.spare);
    for (int32_t i = 0; i < count; ++i)
      if (!covered[i]) push_candidate(engine.spare, *candidate_at(pose0, i), memory);
    if (engine.spare->total > 0) {
      qf_clear_seq(pose0);
      // Pose 0 is lent to this call and so is emptied first; the choice below is made from what
      // the call leaves in `spare`.
      cluster_and_drop_inside(memory, engine.spare, pose0, engine.spare, &engine, kLeftoverOverlap);
    } else {
      qf_clear_seq(pose0);
      qf_clear_seq(engine.spare);
    }
    // Allocated after the clustering, which can change how many windows `spare` holds.
    const QfBlock<int32_t> choice = zeroed_flags(memory, engine.spare->total);
    if (choice) {
      for (int32_t i = 0; i < engine.spare->total; ++i)
        choice[i] =
            candidate_at(engine.spare, i)->score > kLeftoverScore ? kEligible : kNotEligible;
      // The leftovers are the last to join the list: how many did changes nothing after them.
      static_cast<void>(add_by_priority(list, engine.spare, choice.get(), engine,
                                        engine.working_side >> 1, engine.working_side >> 1, true));
    }
  }
}

}  // namespace

extern "C" {

// Raises the widest face and the scale limit, and never lowers them. A face from 10 to 109 is 100
// wide and gives 100 * 0.4 / 20 = 2.0. Rejected list entries count as well as kept ones.
void UpdateMaxFaceFactor(DetectorEngine* engine, CandidateList* list) {
  for (int32_t i = 0; i < list->count; ++i) {
    const int32_t width = list->rects[i].right + 1 - list->rects[i].left;
    if (width <= engine->largest_face) continue;
    engine->largest_face = width;
    // Faces narrower than 40 % of the widest one are not looked for: their level scale is below
    // 0.4 width / 20.
    const auto limit = static_cast<float>(width * 0.4 * (1.0 / kSparseWindow));
    if (limit > engine->end_scale) engine->end_scale = limit;
  }
}

// Appends the windows of the other poses to pose 0 and leaves their own sequences as they are. The
// first failed append ends the collection.
void CollectRemainRect(MemHandle memory, DetectorEngine* engine) {
  for (int32_t k = 1; k < kPoses; ++k) {
    QfSeq* seq = engine->pose_seqs[k];
    for (int32_t i = 0; i < seq->total; ++i)
      if (!push_candidate(engine->pose_seqs[0], *candidate_at(seq, i), memory)) return;
  }
}

// Runs one search, from the scale that engine.level_scale holds on entry, downwards. The engine
// takes over `storage` and releases it on both ways out, so the caller must not use it afterwards.
int32_t fpqf_qfHaarDetectObjects(MemHandle memory, DetectorHandle* handle, QfMemStorage* storage,
                                 QFD_FaceCallback callback, void* user) {
  DetectorEngine& engine = *handle->engine;
  CandidateList& list = *handle->list;
  engine.storage = storage;
  const Orientations orientations = orientations_of(engine.orientation_priority);
  engine.pair_counter = 1;
  bool made = true;
  // After a first failure the `&&` skips the remaining creations, so one test below covers them
  // all.
  for (auto& seq : engine.pose_seqs) made = made && (seq = new_seq(engine, memory));
  for (auto& seq : engine.orientation_seqs) made = made && (seq = new_seq(engine, memory));
  made =
      made && (engine.spare = new_seq(engine, memory)) && (engine.found = new_seq(engine, memory));
  // Flags left by an earlier search would otherwise pass for faces when finish compacts the list.
  for (int32_t i = 0; i < engine.face_maximum; ++i) list.kept[i] = 0;
  if (!made) {
    qf_release_storage(kDetectorAllocator, &engine.storage, memory);
    std::memset(engine.pose_seqs, 0, sizeof(engine.pose_seqs));
    return kResultOutOfMemory;
  }
  engine.reuse = 0;
  std::memset(engine.survivor_counts, 0, sizeof(engine.survivor_counts));
  std::memset(engine.position_counts, 0, sizeof(engine.position_counts));
  // A positive split_scale moves down three scale steps from its own value; otherwise it starts
  // two steps below level_scale. This has to come before the loop, where scan_level overwrites
  // level_scale.
  engine.split_scale = engine.split_scale > 0
                           ? engine.split_scale / kScaleRatio / kScaleRatio / kScaleRatio
                           : engine.level_scale / kScaleRatio / kScaleRatio;
  double scale = engine.level_scale;
  int32_t index = 0;
  // The scale is tested after a level, so one level is scanned even when the start already lies
  // below end_scale.
  do {
    scan_level(memory, *handle, scale, index, orientations, callback, user);
    if (!engine.orientation_lock && searches_all(engine.orientation_priority))
      engine.orientation = 1;
    scale *= kInverseScaleRatio;
    ++index;
    // From here full scans (0) and re-checks (1) alternate. A re-check without survivors would
    // have nothing to do, so its level is skipped: `scale` and `index` move a second step and the
    // level after it gets a full scan.
    if (index >= engine.coarse_levels) {
      engine.reuse ^= 1;
      if (engine.reuse == 1 && !survivors_left(engine)) {
        engine.reuse = 0;
        scale *= kInverseScaleRatio;
        ++index;
      }
    }
  } while (scale >= engine.end_scale);
  // finish still reads the sequences, so clearing them and releasing the storage under them has to
  // wait for it.
  finish(memory, *handle, callback, user);
  clear_all(engine);
  qf_release_storage(kDetectorAllocator, &engine.storage, memory);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
