// The landmarks of the per-face reset: the caller's, the descent search's 95 points, or the
// feature detector's 16 or 4, face by face; or one descent search for the first two faces.
#include <algorithm>

#include "engine/feature_input.h"
#include "engine/reset.h"
#include "quarnel/features.h"

namespace quarnel {

// Landmarks are written into the context's outlines by one of two paths: a joint descent search
// over at most two faces, or a loop that settles each face in turn. Both read the rectangles and
// orientations already stored in the context, so those must be set first. Failed searches that let
// the reset go on are marked in the context's flag word, four bits to a face. The joint path looks
// at neither the caller's table nor `search`, and `stop` can be set by the loop alone.
extern OutlineRecord g_psOutlineBack_nv3[kMaxFaces];

namespace {

// Eight groups of four bits fill the 32-bit word. The mark of face 2 is 0x4 shifted by 8, which is
// 0x400.
constexpr int kFlagBitsPerFace = 4;
constexpr int kFlaggedFaces = 8;  // The flag word has room for these alone.
constexpr uint32_t kNoValidLandmarks = 0x4;
constexpr int kJointFaces = 2;

bool has_a_point(const OutlineRecord& outline, int32_t count) {
  const int32_t counted = std::clamp(count, 0, kLandmarkCount);
  // A point counts only when both coordinates are non-zero, so one on the image's left or top edge
  // is taken as absent, like the zeroed points a failed search leaves.
  return std::any_of(outline.points, outline.points + counted, [](Point p) { return p.x && p.y; });
}

int32_t search_features(EngineContext& context, const Offscreen& image, int32_t face,
                        int32_t mode) {
  FeatureInput input(context.memory, image);
  if (!input.ok()) return kResultOutOfMemory;
  const Rect& rect = context.rects[face];
  // The face's own point array is handed over as a run of int32_t, so this depends on the layout
  // of Point.
  FeatureRequest request = {rect.left,
                            rect.top,
                            rect.right,
                            rect.bottom,
                            context.orientations[face],
                            reinterpret_cast<int32_t*>(context.outlines[face].points),
                            mode};
  return QMFB_FeatureDetect(context.memory, &input.image(), &request, nullptr, nullptr);
}

int32_t search_descent(EngineContext& context, const Offscreen* image, const Offscreen* previous,
                       int32_t first, int32_t count) {
  // There is room for two entries, so `count` must not pass kJointFaces. Each entry takes the
  // outline's count as it is now, which is why callers set the count before the search.
  OutlineEntry entries[kJointFaces];
  for (int32_t i = 0; i < count; ++i) {
    entries[i] = {context.outlines[first + i].points, context.outlines[first + i].count};
  }
  return _DetectOutlineBySDM(
      context.memory, previous, image, context.rects + first, context.orientations + first, count,
      &context.descent, entries, context.init.outline_table, (context.mode & kModeVideo) != 0,
      context.flipped, context.vertical, context.video_angle, context.offset_x, context.offset_y);
}

// Points past a count of 95 or without an array are not taken: the face then has none.
void take_caller_landmarks(const OutlineEntry& entry, OutlineRecord& outline) {
  const bool usable = entry.count > 0 && entry.count <= kLandmarkCount && entry.points;
  // Only the count is cleared for an unusable entry. Older points stay in the array, so readers
  // must go by the count.
  outline.count = usable ? entry.count : 0;
  if (usable) std::copy_n(entry.points, entry.count, outline.points);
}

int32_t per_face(EngineContext& context, const Offscreen* image, const OutlineEntry* table,
                 bool search, bool& stop) {
  const uint32_t kind = context.mode & kModeLandmarkKindMask;
  const int32_t target = kind == kModeLandmarks4    ? 4
                         : kind == kModeLandmarks16 ? 16
                                                    : kLandmarkCount;
  int32_t result = kOk;
  for (int32_t face = 0; face < context.face_count; ++face) {
    OutlineRecord& outline = context.outlines[face];
    // The first entry decides for all faces. Once its count is non-zero, no face is searched, and
    // a face whose own entry is unusable ends with no landmarks.
    if (table && table[0].count != 0) {
      take_caller_landmarks(table[face], outline);
      continue;
    }
    if (kind == kModeNoLandmarks) {
      outline.count = 0;
      continue;
    }
    // Zero is what orientation_of_roll gives off the quarter turns. The face is flagged and
    // skipped, and `result` keeps the value of the last search.
    if (context.orientations[face] == 0) {
      qnvJPrintf("Face(%d) Outline error! Unsupported Roll!\n", face);
      outline.count = 0;
      flag_face(context.landmark_flags, face);
      continue;
    }
    const int32_t start = qnvJGetCurrentTime();
    // Earlier landmarks are kept only if they are of the kind now asked for: 95 stored points do
    // not serve a request for 16.
    if (!search && outline.count == target) {
      qnvJPrintf("Face(%d) Outline detect skip and the Outline is OK! time=%dms\n", face,
                 qnvJGetCurrentTime() - start);
      qnvJPrintf("----Outline Pts=%d\n", outline.count);
      continue;
    }
    // The count stays at the target even when the descent search fails, so the flag, not the
    // count, tells that the points are invalid.
    outline.count = target;
    const int32_t found =
        target == kLandmarkCount
            ? search_descent(context, image, nullptr, face, 1)
            : (image ? search_features(context, *image, face,
                                       target == 16 ? kFeaturePoints16 : kFeaturePoints4)
                     : kResultInvalidParam);
    const int32_t elapsed = qnvJGetCurrentTime() - start;
    if (found == kOk) {
      qnvJPrintf("Face(%d) Outline OK! time=%dms\n", face, elapsed);
      qnvJPrintf("----Outline Pts=%d\n", outline.count);
      // A later success replaces an earlier failure: if face 0 fails and face 1 succeeds, the
      // result is kOk and only the flag of face 0 records the failure.
      result = kOk;
      continue;
    }
    // A feature detector failure, or a missing image on that path, ends the loop here: later faces
    // are not searched and no outline is tuned.
    if (target != kLandmarkCount) {
      stop = true;
      return found;
    }
    // A failed search leaves no landmarks behind, not the last image's.
    std::fill_n(outline.points, kLandmarkCount, Point{0, 0});
    flag_face(context.landmark_flags, face);
    qnvJPrintf("Face(%d) Outline Error! res=%d, time=%dms\n", face, found, elapsed);
    result = found;
  }
  // Dropped on purpose: the tuning refuses only null points, and an outline holds its own.
  for (int32_t face = 0; face < context.face_count; ++face) {
    (void)QFM_AutoTuneOutlinePts(nullptr, context.outlines[face].points,
                                 context.outlines[face].count);
  }
  return result;
}

[[nodiscard]] int32_t joint(EngineContext& context, const Offscreen* image) {
  for (int32_t face = 0; face < kMaxFaces; ++face) {
    context.outlines[face].count = face < kJointFaces ? kLandmarkCount : 0;
  }
  // This must come before the search, which is given previous_image as its earlier frame.
  if (context.mode & kModeVideo) context.previous_image = context.current_image;
  const int32_t count = std::min(context.face_count, kJointFaces);
  if (count == 0) return kOk;
  const int32_t start = qnvJGetCurrentTime();
  const int32_t result = search_descent(context, image, &context.previous_image, 0, count);
  const int32_t elapsed = qnvJGetCurrentTime() - start;
  // Points on a searched face keep the tracker going only when the search covered every face.
  bool any = false;
  // With three faces the third is never searched, so `any` stays false and the tracker restarts
  // even if the first two have points.
  if (context.face_count <= kJointFaces) {
    for (int32_t face = 0; face < count; ++face) {
      any = any || has_a_point(context.outlines[face], kLandmarkCount);
    }
  }
  // Judged on the points as the search left them, before a failure zeroes them below.
  if (!any) {
    context.tracker_restart = 1;
    qnvJPrintf("Face(%d) Video Outline Invalid! res=%d, time=%dms\n", 0, result, elapsed);
  }
  if (result != kOk) {
    for (int32_t face = 0; face < count; ++face) {
      std::fill_n(context.outlines[face].points, kLandmarkCount, Point{0, 0});
      flag_face(context.landmark_flags, face);
    }
    qnvJPrintf("FaceVideo Outline Error! res=%d, time=%dms\n", result, elapsed);
    return result;
  }
  qnvJPrintf("Face Video Outline OK! time=%dms\n", elapsed);
  for (int32_t face = 0; face < kJointFaces; ++face) {
    OutlineRecord& outline = context.outlines[face];
    if (has_a_point(outline, outline.count)) {
      qnvJPrintf("----Face(%d) Video Outline Pts=%d\n", face, outline.count);
      // Dropped on purpose: the tuning refuses only null points.
      (void)QFM_AutoTuneOutlinePts(nullptr, outline.points, outline.count);
    } else {
      qnvJPrintf("----Face(%d) No Video Outline detected\n", face);
    }
  }
  return kOk;
}

}  // namespace

bool is_flagged(uint32_t flags, int32_t face) {
  // Besides having no bits, face 8 would mean a shift by 32, which is undefined for a 32-bit
  // value.
  if (face < 0 || face >= kFlaggedFaces) return false;
  return (flags >> (kFlagBitsPerFace * face)) & kNoValidLandmarks;
}

void flag_face(uint32_t& flags, int32_t face) {
  if (face < 0 || face >= kFlaggedFaces) return;
  flags |= kNoValidLandmarks << (kFlagBitsPerFace * face);
}

int32_t find_landmarks(EngineContext& context, const Offscreen* image, const OutlineEntry* table,
                       bool search, bool& stop) {
  stop = false;
  // The joint path needs all landmark kind bits clear, and either video mode or a video angle of
  // zero or more.
  const bool joint_path = (context.mode & kModeLandmarkKindMask) == 0 &&
                          ((context.mode & kModeVideo) || context.video_angle >= 0);
  return joint_path ? joint(context, image) : per_face(context, image, table, search, stop);
}

}  // namespace quarnel
