// Grouping of windows into faces, the pose merge into the candidate face list, clustering, the
// output priority and the verification's pairing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "detect/blocks.h"
#include "detect/engine.h"

namespace quarnel {
namespace {

// Turns overlapping windows of one orientation into faces in two stages. Grouping partitions a
// pose sequence with FDIsSameFace and adds each class up in one of these slots: classes of two or
// more go to the orientation sequence as averaged groups, and single windows return to the pose
// sequence. The merge then matches the groups with the faces already listed, clusters what is left
// and lets add_by_priority fill the free entries. FDGroupSeqElement instead pairs only the newest
// window. These steps read engine->orientation, so it must be set first, and engine->spare and
// engine->found are overwritten as scratch.
struct ClassSlot {
  int32_t score;
  int32_t level;
  int32_t sum_x;
  int32_t sum_y;
  int32_t sum_size;
  int32_t sum_size_again;
  int32_t members;
};

// The pose codes of the orientation table: the five poses, and 5..8, which the table maps though
// no window carries them. Which way each is rolled: the roll pose and 5 and 8 by +30 degrees, its
// mirror and 6 and 7 by -30.
constexpr int32_t kTablePoses = 9;
// The two rolled values are column indices into kRolledCodes, so kNotRolled has to be ruled out
// before indexing.
enum Roll : int32_t { kNotRolled = -1, kRolledPlus = 0, kRolledMinus = 1 };
constexpr Roll kRollOfPose[kTablePoses] = {kNotRolled,   kNotRolled,   kNotRolled,
                                           kRolledPlus,  kRolledMinus, kRolledPlus,
                                           kRolledMinus, kRolledMinus, kRolledPlus};
// Ties the order of the table to the pose constants; renumbering the roll poses without moving
// their entries stops the build.
static_assert(kRollOfPose[kPoseRoll] == kRolledPlus &&
              kRollOfPose[kPoseRollMirror] == kRolledMinus);
// The detection codes rolled +30 and -30 degrees off orientations 1..4.
constexpr int32_t kRolledCodes[kOrientations + 1][2] = {{0, 0}, {5, 12}, {7, 6}, {11, 10}, {9, 8}};

// Between representatives with as many neighbours, an upright window smaller than this wins.
constexpr int32_t kSmallWindow = 25;

// Accepts the frontal group code and the five poses: 15 to 20 for orientation 1, 31 to 36 for
// orientation 2.
bool in_orientation(int32_t level, int32_t orientation) {
  return level >= frontal_group_code(orientation) && level <= level_code(orientation, kPoses - 1);
}

// Widened before multiplying, so that the products compared below do not overflow 32 bits.
int64_t area_of(const Candidate& c) { return int64_t{c.size} * c.height; }

// Right and bottom edges are exclusive here, so windows that only touch share nothing and give 0.
int64_t overlap(const Candidate& a, const Candidate& b) {
  const int32_t width = std::min(a.x + a.size, b.x + b.size) - std::max(a.x, b.x);
  const int32_t height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? int64_t{width} * height : 0;
}

// The inside test: a lies within b, b more than four times larger.
bool lies_inside(const Candidate& a, const Candidate& b) {
  // The area test is strict, so two equal windows cannot drop each other: a window of size 10
  // (area 100) needs one of area above 400, which size 20 does not reach.
  return area_of(b) > 4 * area_of(a) && b.x < a.x && b.y < a.y && a.x + a.size < b.x + b.size &&
         a.y + a.height < b.y + b.size + b.height;
}

}  // namespace

Rect grown(const Rect& rect, int32_t orientation, int32_t amount) {
  Rect region = rect;
  switch (orientation) {
    case kOrientUpright:
      region.bottom += amount;
      break;
    case kOrient90:
      region.right += amount;
      break;
    case kOrient270:
      region.left += amount;
      break;
    default:
      break;
  }
  return region;
}

bool within(const Rect& region, int32_t x, int32_t y) {
  return x >= region.left && x <= region.right && y >= region.top && y <= region.bottom;
}

QfBlock<int32_t> zeroed_flags(MemHandle memory, int32_t count) {
  // An empty sequence still gets one entry, so callers can read a null block as lack of memory.
  return QfBlock<int32_t>::zeroed(memory, std::max(1, count));
}

int32_t orientation_code(int32_t level) {
  // The table runs from the frontal group of orientation 1 to the last table pose of orientation
  // 4; besides the poses it also maps codes 5..8, which no window has.
  if (level < frontal_group_code(1) || level > level_code(kOrientations, kTablePoses - 1))
    return QFD_OrientationNone;
  // The frontal group codes lie one below a multiple of 16 and would otherwise be read as pose 15
  // of the orientation before: 15 gives 1 and 31 gives 2.
  if ((level + 1) % kLevelsPerOrientation == 0) return (level + 1) / kLevelsPerOrientation;
  const int32_t orientation = level / kLevelsPerOrientation;
  const int32_t pose = level % kLevelsPerOrientation;
  if (pose == kPoseYaw || pose == kPoseYawMirror) return QFD_OrientationProfile - 1 + orientation;
  // The range check must come before the table lookup. A plain frontal code such as 16 also ends
  // here with QFD_OrientationNone; only its group code names an orientation.
  if (pose >= kTablePoses || kRollOfPose[pose] == kNotRolled) return QFD_OrientationNone;
  // Level 35 is orientation 2 with pose 3, rolled plus, and gives 7; level 36 gives 6.
  return kRolledCodes[orientation][kRollOfPose[pose]];
}

// Clusters `from` (numbers by overlap), puts each cluster's representative into
// `representatives`, and those not inside a four times larger one into `kept`.
void cluster_and_drop_inside(MemHandle memory, QfSeq* from, QfSeq* representatives, QfSeq* kept,
                             DetectorEngine* engine, int32_t overlap_numerator) {
  const int32_t count = from->total;
  QfBlock<int32_t> numbers = zeroed_flags(memory, count);
  // Without memory both output sequences stay as they were.
  if (!numbers) return;
  int32_t next_number = 1;
  for (int32_t i = 0; i < count; ++i) {
    if (numbers[i]) continue;
    const int32_t number = next_number++;
    numbers[i] = number;
    // The cluster grows until a pass adds nothing, so membership is transitive: if A overlaps B
    // and B overlaps C, all three share a number even when A and C do not meet.
    for (bool changed = true; changed;) {
      changed = false;
      for (int32_t m = 0; m < count; ++m) {
        if (numbers[m] != number) continue;
        const Candidate& member = *candidate_at(from, m);
        for (int32_t j = 0; j < count; ++j) {
          if (numbers[j]) continue;
          const Candidate& other = *candidate_at(from, j);
          const int64_t larger = std::max(area_of(member), area_of(other));
          // At least 1, so that a window of no area cannot cause a division by zero.
          const int64_t smaller = std::max<int64_t>(1, std::min(area_of(member), area_of(other)));
          const int64_t shared = overlap(member, other);
          // The division is whole, so areas 499 and 100 still pass as 4 while 500 and 100 do not.
          // For two windows of size 20 set 7 apart in x, the shared area is 260: numerator 5 gives
          // 1300 > 1200 and joins them, numerator 4 gives 1040 and does not.
          if (larger / smaller <= 4 && shared > 0 &&
              (overlap_numerator * shared > 3 * area_of(member) ||
               overlap_numerator * shared > 3 * area_of(other))) {
            numbers[j] = number;
            changed = true;
          }
        }
      }
    }
  }
  for (int32_t number = 1; number < next_number; ++number) {
    const Candidate* chosen = nullptr;
    for (int32_t i = 0; i < count; ++i) {
      if (numbers[i] != number) continue;
      const Candidate* c = candidate_at(from, i);
      if (!chosen || c->neighbours > chosen->neighbours) {
        chosen = c;
      } else if (c->neighbours == chosen->neighbours) {
        // On equal neighbours the higher score takes over and an equal score keeps the earlier
        // window. A small upright window takes over whatever its score, though a later one with a
        // higher score can still replace it.
        if ((c->size < kSmallWindow && engine->orientation == 1) || c->score > chosen->score)
          chosen = c;
      }
    }
    // `representatives` is not cleared here, and the loop below reads all of it, so the caller has
    // to pass it in empty.
    if (chosen) push_candidate(representatives, *chosen, memory);
  }
  numbers = {};
  // `kept` must be a different sequence from `representatives`, which is still to be read.
  qf_clear_seq(kept);
  for (int32_t i = 0; i < representatives->total; ++i) {
    const Candidate& a = *candidate_at(representatives, i);
    bool inside = false;
    // Compared with all representatives and not just those already kept, so the outcome does not
    // depend on their order.
    for (int32_t j = 0; j < representatives->total && !inside; ++j)
      inside = j != i && lies_inside(a, *candidate_at(representatives, j));
    if (!inside) push_candidate(kept, a, memory);
  }
}

namespace {

// The eligible element that the output priority prefers, or -1; ties keep the earlier one.
int32_t preferred(const QfSeq* seq, const int32_t* choice, int32_t priority, int32_t centre_x,
                  int32_t centre_y) {
  // The nearest centre looks for a minimum and the other priorities for a maximum, so the start
  // value is the opposite extreme.
  int32_t best = priority == kNearestCentre ? std::numeric_limits<int32_t>::max()
                                            : -std::numeric_limits<int32_t>::max();
  int32_t picked = -1;
  for (int32_t i = 0; i < seq->total; ++i) {
    if (choice[i] != kEligible) continue;
    const Candidate* c = candidate_at(seq, i);
    // The score is the default, so a priority that is neither nearest nor largest also ranks by
    // score.
    int32_t value = c->score;
    // The distance is the sum of both axes: a window at (10, 20) of size 30 has its centre at (25,
    // 35), which is 15 + 5 = 20 from (40, 40).
    if (priority == kNearestCentre)
      value =
          std::abs(c->x + (c->size >> 1) - centre_x) + std::abs(c->y + (c->size >> 1) - centre_y);
    if (priority == kLargest) value = c->size;
    if (priority == kNearestCentre ? value < best : value > best) best = value, picked = i;
  }
  return picked;
}

}  // namespace

int32_t add_by_priority(CandidateList& list, const QfSeq* seq, int32_t* choice,
                        const DetectorEngine& engine, int32_t centre_x, int32_t centre_y,
                        bool verified) {
  int32_t added = 0;
  // Each round searches again among the entries still eligible. The list's arrays must have room
  // for face_maximum entries, as this is the only bound checked.
  while (list.count < engine.face_maximum) {
    const int32_t picked = preferred(seq, choice, engine.output_priority, centre_x, centre_y);
    if (picked < 0) break;
    const Candidate& c = *candidate_at(seq, picked);
    const int32_t e = list.count++;
    // The list keeps inclusive edges: x = 10 with size 20 gives a right edge of 29.
    list.rects[e] = {c.x, c.y, c.x + c.size - 1, c.y + c.height - 1};
    list.kept[e] = 1;
    list.level[e] = c.level;
    list.score[e] = c.score;
    list.neighbours[e] = c.neighbours;
    list.verified[e] = verified || c.neighbours > 2 ? 1 : 0;
    // Keeps the next round from picking the same element, and tells the caller which elements not
    // to carry over.
    choice[picked] = kTaken;
    ++added;
  }
  return added;
}

extern "C" {

// Two windows show the same face when their centres differ by at most a quarter of the larger size
// on each axis and the larger is below one and a half times the smaller. For size 20, a window of
// 29 passes with centres up to 7 apart, while 30 fails.
int32_t FDIsSameFace(const void* first, const void* second, void*) {
  const auto* a = static_cast<const Candidate*>(first);
  const auto* b = static_cast<const Candidate*>(second);
  const int32_t ax = a->x + (a->size >> 1), ay = a->y + (a->size >> 1);
  const int32_t bx = b->x + (b->size >> 1), by = b->y + (b->size >> 1);
  const int32_t larger = a->size > b->size ? a->size : b->size;
  const int32_t smaller = a->size > b->size ? b->size : a->size;
  return std::abs(ax - bx) <= larger >> 2 && std::abs(ay - by) <= larger >> 2 &&
         larger < (3 * smaller) >> 1;
}

void FDGroupOrientationCandidates(MemHandle memory, QfSeq* pose, QfSeq* orientation_seq,
                                  DetectorEngine* engine) {
  if (pose->total == 0) return;
  const int32_t o = engine->orientation;
  // Windows of other orientations are copied aside because the pose sequence is emptied and
  // rebuilt below; they are appended to it again at the end.
  QfSeq* aside = engine->spare;
  qf_clear_seq(aside);
  for (int32_t i = 0; i < pose->total; ++i) {
    const Candidate* c = candidate_at(pose, i);
    if (!in_orientation(c->level, o)) push_candidate(aside, *c, memory);
  }
  QfSeq* labels = nullptr;
  const int32_t classes = qf_partition_seq(kDetectorAllocator, memory, pose, nullptr, &labels,
                                           FDIsSameFace, nullptr, 0);
  // Up to the clearing of `pose` below, a failed allocation returns with the pose sequence
  // untouched.
  if (!labels) return;
  QfBlock<ClassSlot> slots = QfBlock<ClassSlot>::zeroed(memory, classes + 1);
  if (!slots) return;
  for (int32_t i = 0; i < pose->total; ++i) {
    const Candidate* c = candidate_at(pose, i);
    if (!in_orientation(c->level, o)) continue;
    const int32_t label = *static_cast<int32_t*>(qf_get_seq_elem(labels, i, nullptr));
    if (label < 0) continue;
    ClassSlot& slot = slots[label];
    slot.members += 1;
    // The frontal group code sticks once a frontal window has joined; without one the last
    // member's level stays. For orientation 1, levels 17, 16, 19 end as 15, and 17, 19 end as 19.
    if (slot.level != frontal_group_code(o))
      slot.level = c->level == level_code(o, kPoseFrontal) ? frontal_group_code(o) : c->level;
    slot.score = std::max(slot.score, c->score);
    slot.sum_x += c->x;
    slot.sum_y += c->y;
    slot.sum_size += c->size;
    slot.sum_size_again += c->size;
  }
  // A class of one gives its member back with its own values.
  QfBlock<Candidate> singles = QfBlock<Candidate>::zeroed(memory, classes + 1);
  if (!singles) return;
  // The copies are taken before `pose` is cleared. A class with several members leaves its last
  // one here, which is not read.
  for (int32_t i = 0; i < pose->total; ++i) {
    const Candidate* c = candidate_at(pose, i);
    const int32_t label = *static_cast<int32_t*>(qf_get_seq_elem(labels, i, nullptr));
    if (in_orientation(c->level, o) && label >= 0) singles[label] = *c;
  }
  qf_clear_seq(labels);
  qf_clear_seq(pose);
  for (int32_t k = 0; k < classes; ++k) {
    const ClassSlot& slot = slots[k];
    if (slot.members >= 2) {
      const int32_t n = slot.members;
      // The mean rounded to nearest in whole numbers: sizes 20 and 23 give (2 + 86) / 4 = 22.
      const int32_t size = (n + 2 * slot.sum_size) / (2 * n);
      push_candidate(orientation_seq,
                     {slot.score, slot.level, (n + 2 * slot.sum_x) / (2 * n),
                      (n + 2 * slot.sum_y) / (2 * n), size, size, n},
                     memory);
    } else if (slot.members == 1) {
      // A single window goes back to the pose sequence, where a later call can still group it with
      // new windows.
      Candidate single = singles[k];
      single.height = single.size;
      single.neighbours = 1;
      push_candidate(pose, single, memory);
    }
  }
  // Given back before the set-aside candidates take storage, so that they can use the room.
  singles = {};
  slots = {};
  for (int32_t i = 0; i < aside->total; ++i) push_candidate(pose, *candidate_at(aside, i), memory);
}

void FDMergePoseCandidates(CandidateList* list, DetectorEngine* engine, QfSeq* orientation_seq,
                           QfSeq* spare, MemHandle memory, QFD_FaceResult* result,
                           QFD_FaceCallback callback, void* user) {
  if (orientation_seq->total == 0) return;
  const int32_t o = engine->orientation;
  qf_clear_seq(spare);
  // One flag per group, set once a listed face has used it up; only groups without a flag can
  // become new faces.
  QfBlock<int32_t> flags = zeroed_flags(memory, orientation_seq->total);
  if (!flags) return;
  bool changed = false;
  for (int32_t e = 0; e < list->count; ++e) {
    const Rect& rect = list->rects[e];
    const int32_t width = rect.right + 1 - rect.left;
    // A verified face keeps its rectangle and only absorbs the groups centred on it. With a width
    // of 100 the region reaches 100 / 20 = 5 pixels further.
    if (list->verified[e]) {
      const Rect region = grown(rect, o, width / kCoverFraction);
      for (int32_t i = 0; i < orientation_seq->total; ++i) {
        const Candidate* c = candidate_at(orientation_seq, i);
        if (!flags[i] && within(region, c->x + c->size / 2, c->y + c->height / 2)) {
          flags[i] = 1;
          changed = true;
        }
      }
      continue;
    }
    int32_t winner = -1, best = 0;
    for (int32_t i = 0; i < orientation_seq->total; ++i) {
      const Candidate* c = candidate_at(orientation_seq, i);
      if (flags[i] || !within(rect, c->x + (c->size >> 1), c->y + (c->size >> 1))) continue;
      // Flagged before it is scored, so a group centred in the face is used up even if it does not
      // win.
      flags[i] = 1;
      // The score falls with the square of the area ratio's distance from 1. For a face of width
      // 20 and a group of size 30 the ratio is 2.25, so a score of 100 counts as 100 * (1 - 1.5625
      // / 5), cut to 68.
      const float ratio =
          static_cast<float>(c->size) * c->size / (static_cast<float>(width) * width);
      const auto value = static_cast<int32_t>(c->score * (1.0f - (ratio - 1) * (ratio - 1) / 5));
      if (value > best) best = value, winner = i;
    }
    // `best` starts at 0, so a group whose weighted score is not positive cannot move the face.
    if (winner < 0) continue;
    Candidate w = *candidate_at(orientation_seq, winner);
    const int64_t square = int64_t{w.size} * w.size, target = int64_t{width} * width;
    // When the area would more than double or fall below half, the face moves to the winner's
    // centre but keeps its width. With width 40, a winner at x = 100 of size 60 (3600 > 3200)
    // becomes x = 110 of size 40.
    if (2 * square < target || square > 2 * target) {
      w.x += (w.size >> 1) - (width >> 1);
      w.y += (w.size >> 1) - (width >> 1);
      w.size = w.height = width;
      // The inner maximum keeps the upper bound from falling below 0, as std::clamp requires
      // ordered bounds.
      w.x = std::clamp(w.x, 0, std::max(0, engine->working_width - w.size));
      w.y = std::clamp(w.y, 0, std::max(0, engine->working_height - w.size));
    }
    list->rects[e] = {w.x, w.y, w.x + w.size - 1, w.y + w.height - 1};
    list->kept[e] = 1;
    changed = true;
    // Groups centred up to a third of the new width beyond the face, on the sides chosen by the
    // orientation, are used up too, so they do not enter the list as a second face. A size of 60
    // adds 20.
    const int32_t t = w.size / 3;
    Rect region = list->rects[e];
    if (o == 1) region.bottom += t;
    if (o == 2) region.right += t;
    if (o == 3) region.left -= t, region.right += t;
    for (int32_t i = 0; i < orientation_seq->total; ++i) {
      const Candidate* c = candidate_at(orientation_seq, i);
      if (!flags[i] && within(region, c->x + (c->size >> 1), c->y + (c->size >> 1))) flags[i] = 1;
    }
  }
  for (int32_t i = 0; i < orientation_seq->total; ++i)
    if (!flags[i]) push_candidate(spare, *candidate_at(orientation_seq, i), memory);
  qf_clear_seq(orientation_seq);
  flags = {};
  // A full list takes no new faces, so the unused groups go back unclustered for a later call.
  if (list->count >= engine->face_maximum) {
    for (int32_t i = 0; i < spare->total; ++i)
      push_candidate(orientation_seq, *candidate_at(spare, i), memory);
  } else {
    if (spare->total > 0) {
      // `orientation_seq` was emptied above and serves as the representatives' sequence, which
      // must start empty.
      cluster_and_drop_inside(memory, spare, orientation_seq, engine->found, engine, kMergeOverlap);
      // The kept representatives become the spare sequence; `found` served as the scratch.
      qf_clear_seq(spare);
      for (int32_t i = 0; i < engine->found->total; ++i)
        push_candidate(spare, *candidate_at(engine->found, i), memory);
      qf_clear_seq(engine->found);
      qf_clear_seq(orientation_seq);
    }
    // Made after clustering, because it needs one entry per element that is now in `spare`.
    const QfBlock<int32_t> choice = zeroed_flags(memory, spare->total);
    if (choice) {
      // In other orientations than upright only groups are eligible.
      for (int32_t i = 0; i < spare->total; ++i)
        choice[i] = o == 1 || candidate_at(spare, i)->neighbours >= 2 ? kEligible : kNotEligible;
      if (add_by_priority(*list, spare, choice.get(), *engine, engine->working_width >> 1,
                          engine->working_height >> 1, false) > 0)
        changed = true;
      // Groups that were not taken stay in the orientation sequence and compete again in the next
      // merge.
      for (int32_t i = 0; i < spare->total; ++i)
        if (choice[i] != kTaken) push_candidate(orientation_seq, *candidate_at(spare, i), memory);
    }
  }
  if (changed && callback) {
    fpqf_qfFDExpSmooth(result, list, engine);
    for (int32_t i = 0; i < result->count; ++i) {
      float fx = engine->zoom, fy = engine->zoom;
      if (engine->layout == Layout::kNv21) {
        const float w = static_cast<float>(engine->source->width);
        const float h = static_cast<float>(engine->source->height);
        // NV21 sources get a correction on their longer side relative to 4:3. A 640 x 480 source
        // leaves fx at the zoom, and 1280 x 720 makes it 3 * 1280 / (4 * 720) = 4/3 of the zoom.
        if (h < w) {
          fx = engine->zoom * 3 * w / (4 * h);
        } else {
          fy = engine->zoom * 3 * h / (4 * w);
        }
      }
      Rect& r = result->rects[i];
      // Scaled in place and cut to whole pixels, so the callback sees the scaled rectangles.
      r = {static_cast<int32_t>(r.left * fx), static_cast<int32_t>(r.top * fy),
           static_cast<int32_t>(r.right * fx), static_cast<int32_t>(r.bottom * fy)};
    }
    callback(result, user);
  }
}

// Height serves as the state of a window here: 0 is not yet numbered, -1 is already used in a
// pair, and other values are group numbers from pair_counter.
int32_t FDGroupSeqElement(MemHandle, QfSeq* seq, DetectorEngine* engine, Candidate* pair) {
  if (seq->total < 2) {
    if (seq->total == 1) candidate_at(seq, -1)->height = engine->pair_counter;
    engine->pair_counter += 1;
    return kNotPaired;
  }
  Candidate* last = candidate_at(seq, -1);
  // Searches from the newest backwards, and the first window of the same face decides the answer.
  for (int32_t i = seq->total - 2; i >= 0; --i) {
    Candidate* earlier = candidate_at(seq, i);
    if (!FDIsSameFace(earlier, last, nullptr)) continue;
    if (earlier->height == 0) {
      last->height = engine->pair_counter++;
      return kNotPaired;
    }
    // That face has already given its pair, so the newest window is marked as used too and no
    // second pair is reported.
    if (earlier->height == -1) {
      last->height = -1;
      return kNotPaired;
    }
    last->height = earlier->height;
    const int32_t size = (earlier->size + last->size + 1) >> 1;
    *pair = {std::max(earlier->score, last->score),
             earlier->level,
             (earlier->x + last->x + 1) >> 1,
             (earlier->y + last->y + 1) >> 1,
             size,
             size,
             2};
    // Both windows are used up, so neither can form another pair; the caller works with the
    // averaged copy in `pair`.
    earlier->height = last->height = -1;
    return kPaired;
  }
  if (last->height == 0) last->height = engine->pair_counter++;
  return kNotPaired;
}

}  // extern "C"
}  // namespace quarnel
