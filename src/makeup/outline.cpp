// The face outline: the features' key points derived from 16, 26 or 95 landmarks, the lip key
// points, and the getters of the cached brow, eye and cheek curves and eye masks.
//
// Setting points drops exactly the caches built from points that changed, so the same outline
// set twice keeps them; lip points that change drop every lip curve and mask.
#include <cstring>
#include <limits>

#include "base/landmark_slots.h"
#include "base/maths/maths.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// Turns a set of face landmarks into the key points the engine stores, and builds curves and masks
// from them when a getter asks. Setters compare new points with the stored ones before overwriting
// them, since that comparison decides which caches are released. Each outline size also sets flags
// and a lip mode that say which features have points; the brow, eye and cheek getters return
// kMakeupNoPoints while their flag is clear. Coordinates are computed in 64 bits and clamped back
// to 32 by the helper below.
int32_t narrow(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Moved a sixteenth of the way towards `other`.
Point pulled(Point corner, Point other) {
  // The difference is taken in 64 bits because two 32-bit coordinates can lie further apart than
  // 32 bits hold. A corner at 100 with the other at 260 moves to 110; the division truncates, so a
  // distance below 16 moves nothing.
  return {narrow(corner.x + (int64_t{other.x} - corner.x) / 16),
          narrow(corner.y + (int64_t{other.y} - corner.y) / 16)};
}

// Needs at least one point, as the first seeds all four sides. Right and bottom are exclusive: x
// values 10 and 20 give left 10 and right 21, so a single point still has a box one unit wide and
// high.
Rect box_of(const Point* points, int count) {
  int64_t left = points[0].x, top = points[0].y, right = points[0].x, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    left = std::min<int64_t>(left, points[i].x);
    top = std::min<int64_t>(top, points[i].y);
    right = std::max<int64_t>(right, points[i].x);
    bottom = std::max<int64_t>(bottom, points[i].y);
  }
  return {narrow(left), narrow(top), narrow(right + 1), narrow(bottom + 1)};
}

// Gathers scattered landmarks: slots[i] is the index in source of the point that lands at
// destination[i].
void copy_points(Point* destination, const Point* source, const int* slots, int count) {
  for (int i = 0; i < count; ++i) destination[i] = source[slots[i]];
}

bool same(const Point* a, const Point* b, int count) {
  return qfmIsSameFeaturePts(a, b, count) != 0;
}

// Stores an eye's points, dropping its caches when they changed.
void store_eye(MakeupEngine& engine, int side, const Point* points) {
  Point* stored = side == 0 ? engine.leftEyePts : engine.rightEyePts;
  // Must run before the copy below, which overwrites the old points it compares against.
  if (!same(stored, points, 4)) {
    release_eye_side(engine, side);
    release_eye_cache(engine);
  }
  std::memcpy(stored, points, sizeof(Point) * 4);
}

// Called after store_eye, because the callers compute the rectangles from the points stored there.
// The eye cache survives a changed rectangle while bEyeCacheKeep is set; the eye data and iris
// masks do not.
void store_eye_rects(MakeupEngine& engine, const Rect& left, const Rect& right) {
  if (left != engine.leftEyeRect || right != engine.rightEyeRect) {
    release_eye_data(engine);
    if (!engine.bEyeCacheKeep) release_eye_cache(engine);
    release_iris_masks(engine);
  }
  engine.leftEyeRect = left;
  engine.rightEyeRect = right;
}

// Fills every feature, so all the point flags end up set. The eye rectangles come last since they
// are boxes around the eye points stored earlier.
void set_95(MakeupEngine& engine, const Point* p) {
  // Each brow's ends, and between them a point midway between its upper and lower arcs.
  engine.browPts[0] = p[kLeftBrowOuter];
  engine.browPts[1] = midpoint(p[kLeftBrowOuter + 2], p[kLeftBrowOuter + 9]);
  engine.browPts[2] = p[kLeftBrowInner];
  engine.browPts[3] = p[kRightBrowInner];
  engine.browPts[4] = midpoint(p[kRightBrowInner + 3], p[kRightBrowInner + 6]);
  engine.browPts[5] = p[kRightBrowOuter];
  engine.bBrowPts = 1;
  // Eye points go corner, top, corner, bottom. Only the outer corner is pulled inwards, and the
  // eye rectangle computed at the end uses the pulled position too.
  const Point left_eye[4] = {pulled(p[kLeftEyeOuter], p[kLeftEyeInner]), p[kLeftEyeTop],
                             p[kLeftEyeInner], p[kLeftEyeBottom]};
  const Point right_eye[4] = {p[kRightEyeInner], p[kRightEyeTop],
                              pulled(p[kRightEyeOuter], p[kRightEyeInner]), p[kRightEyeBottom]};
  store_eye(engine, 0, left_eye);
  store_eye(engine, 1, right_eye);
  engine.bEyePts = 1;
  // Three points for each side: cheek, outer eye corner, mouth corner. The eye corners here are
  // the landmarks themselves, not the pulled ones.
  static constexpr int kBlush[6] = {kLeftCheek,  kLeftEyeOuter,  kMouthLeft,
                                    kRightCheek, kRightEyeOuter, kMouthRight};
  copy_points(engine.blushPts, p, kBlush, 6);
  engine.bBlushPts = 1;
  // Every second contour slot from cheek to cheek.
  static constexpr int kCheek[7] = {kLeftCheek, kLeftCheek + 2, kLeftCheek + 4, kChin,
                                    kChin + 2,  kChin + 4,      kRightCheek};
  Point cheek[7];
  copy_points(cheek, p, kCheek, 7);
  // QFM_GetCheekCurve builds a curve only when none is held, so one left from the old points would
  // go on being returned.
  if (!same(cheek, engine.cheekPts, 7)) qfmReleaseCurve(engine.hMem, &engine.cheekCurve);
  std::memcpy(engine.cheekPts, cheek, sizeof(cheek));
  engine.bCheekPts = 1;
  // A lip mode already chosen is kept; six points are the default only when there was none. All
  // three lip arrays are filled below, so the kept mode finds its points whichever it is.
  if (engine.lipMode == 0) engine.lipMode = kMakeupLip6;
  static constexpr int kLips[6] = {kMouthLeft,      kUpperLipTop, kMouthRight,
                                   kLowerLipBottom, kInnerLipTop, kInnerLipBottom};
  static constexpr int kOuter[7] = {kMouthLeft,         kUpperLipLeftPeak, kUpperLipTop,
                                    kUpperLipRightPeak, kMouthRight,       kLowerLipRight,
                                    kLowerLipLeft};
  static constexpr int kInner[7] = {kInnerLipLeft,      kInnerLipTopLeft, kInnerLipTop,
                                    kInnerLipTopRight,  kInnerLipRight,   kInnerLipBottomRight,
                                    kInnerLipBottomLeft};
  Point lips[6], outer[7], inner[7];
  copy_points(lips, p, kLips, 6);
  copy_points(outer, p, kOuter, 7);
  copy_points(inner, p, kInner, 7);
  // A change in any of the three arrays drops the caches, even if the current mode does not read
  // that array.
  if (!same(lips, engine.lipPts, 6) || !same(outer, engine.lipOuterPts, 7) ||
      !same(inner, engine.lipInnerPts, 7)) {
    drop_lip_caches(engine, true);
  }
  std::memcpy(engine.lipPts, lips, sizeof(lips));
  std::memcpy(engine.lipOuterPts, outer, sizeof(outer));
  std::memcpy(engine.lipInnerPts, inner, sizeof(inner));
  store_eye_rects(engine, box_of(engine.leftEyePts, 4), box_of(engine.rightEyePts, 4));
}

// Supplies eye points only. Brow, blush and cheek flags are cleared, and lip mode 0 makes the lip
// model setters return kMakeupNoPoints until lip points are set again.
void set_26(MakeupEngine& engine, const Point* p) {
  engine.bBlushPts = 0;
  engine.bBrowPts = 0;
  engine.bEyePts = 1;
  const Point left_eye[4] = {p[4], p[22], p[6], p[23]};
  const Point right_eye[4] = {p[8], p[24], p[10], p[25]};
  store_eye(engine, 0, left_eye);
  store_eye(engine, 1, right_eye);
  engine.bCheekPts = 0;
  // Released without a comparison, because this outline has no cheek points that a curve could
  // match.
  qfmReleaseCurve(engine.hMem, &engine.cheekCurve);
  engine.lipMode = 0;
  drop_lip_caches(engine, true);
  store_eye_rects(engine, box_of(engine.leftEyePts, 4), box_of(engine.rightEyePts, 4));
}

// Supplies blush and four lip points, but for the eyes only rectangles, so the eye curve and mask
// getters return kMakeupNoPoints afterwards.
void set_16(MakeupEngine& engine, const Point* p) {
  engine.bBrowPts = 0;
  engine.bEyePts = 0;
  engine.bBlushPts = 1;
  // Slots 8 and 10 are also the first and third lip points copied below.
  static constexpr int kBlush[6] = {12, 0, 8, 13, 7, 10};
  copy_points(engine.blushPts, p, kBlush, 6);
  release_eye_side(engine, 0);
  release_eye_side(engine, 1);
  release_eye_cache(engine);
  engine.bCheekPts = 0;
  qfmReleaseCurve(engine.hMem, &engine.cheekCurve);
  engine.lipMode = kMakeupLip4;
  if (!same(p + 8, engine.lipPts, 4)) drop_lip_caches(engine, true);
  std::memcpy(engine.lipPts, p + 8, sizeof(Point) * 4);
  // Each eye rectangle is spanned by just two of the landmarks.
  const Point left[2] = {p[0], p[3]};
  const Point right[2] = {p[4], p[7]};
  engine.leftEyeRect = box_of(left, 2);
  engine.rightEyeRect = box_of(right, 2);
}

// Moves point m at right angles to the line between a and b, by the square of their distance over
// 4096. With a at (0, 0) and b at (64, 0), dx is -64 and d is 64, so m.y grows by 1; at a distance
// of 128 it grows by 4. Swapping a and b reverses the move.
void tune_bottom(Point* points, int a, int b, int m) {
  // Clamped so that the squares cannot overflow; such points lie beyond any image anyway.
  const int64_t dx = std::clamp<int64_t>(int64_t{points[a].x} - points[b].x, -INT32_MAX, INT32_MAX);
  const int64_t dy = std::clamp<int64_t>(int64_t{points[a].y} - points[b].y, -INT32_MAX, INT32_MAX);
  // The sum is capped because the root takes a 32-bit argument; a plain cast would wrap a large
  // distance to a small one.
  const int64_t d = qfmLSQRT(static_cast<uint32_t>(
      std::min<int64_t>(dx * dx + dy * dy, std::numeric_limits<uint32_t>::max())));
  points[m].x = narrow(points[m].x + d * dy / 4096);
  points[m].y = narrow(points[m].y + d * -dx / 4096);
}

// Sets changed but never clears it, so one flag can gather the result of two calls. A list with
// the wrong count or no points is refused before destination is touched.
bool copy_if_fits(const MakeupPoints& list, int32_t count, Point* destination, bool& changed) {
  if (list.count != count) return false;
  if (count == 0) return true;
  if (!list.points) return false;
  if (!same(list.points, destination, count)) changed = true;
  std::memcpy(destination, list.points, sizeof(Point) * count);
  return true;
}

}  // namespace

extern "C" {

// Coordinates must match exactly; there is no tolerance. An empty range counts as the same even
// when a pointer is null, so the count is tested first.
int32_t qfmIsSameFeaturePts(const Point* a, const Point* b, int32_t count) {
  if (count <= 0) return 1;
  if (!a || !b) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

int32_t QFM_SetInputFaceOutline(MakeupEngine* engine, const Point* points, int32_t count) {
  if (!engine || !points) return kErrInvalidParam;
  // Only the supported counts are range-checked, as no points are read for any other. The check
  // precedes every setter, so an outline refused here leaves the engine unchanged.
  if ((count == 95 || count == 26 || count == 16) && !points_in_range(points, count)) {
    return kErrInvalidParam;
  }
  switch (count) {
    case 95:
      set_95(*engine, points);
      return kOk;
    case 26:
      set_26(*engine, points);
      return kOk;
    case 16:
      set_16(*engine, points);
      return kOk;
    default:
      return kMakeupBadPointCount;
  }
}

// Edits the caller's array and ignores the engine, so it affects the stored eye points only if the
// array is passed to QFM_SetInputFaceOutline afterwards. Outlines of other sizes are accepted and
// left alone.
int32_t QFM_AutoTuneOutlinePts(MakeupEngine*, Point* points, int32_t count) {
  if (!points) return kErrInvalidParam;
  if (count != 95) return kOk;
  tune_bottom(points, kLeftEyeOuter, kLeftEyeInner, kLeftEyeBottom);
  // The inner corner comes first here, the reverse of the left eye, because the order of the
  // corners decides which way the bottom point moves.
  tune_bottom(points, kRightEyeInner, kRightEyeOuter, kRightEyeBottom);
  return kOk;
}

// The mode fixes both counts: four points and none, four and two, or seven and seven.
int32_t QFM_SetLipKeyPts(MakeupEngine* engine, const MakeupPoints* a, const MakeupPoints* b,
                         int32_t mode) {
  if (!engine || !a || !b) return kErrInvalidParam;
  for (const MakeupPoints* list : {a, b}) {
    // No mode reads more than seven points from a list, so a larger count is checked only that far
    // and then refused by the count test.
    if (list->points && list->count > 0 &&
        !points_in_range(list->points, std::min(list->count, 7))) {
      return kErrInvalidParam;
    }
  }
  bool changed = false;
  switch (mode) {
    case kMakeupLip4:
      if (!copy_if_fits(*a, 4, engine->lipPts, changed) || b->count != 0) return kMakeupBadLipMode;
      break;
    case kMakeupLip6:
      if (!copy_if_fits(*a, 4, engine->lipPts, changed) ||
          !copy_if_fits(*b, 2, engine->lipPts + 4, changed)) {
        return kMakeupBadLipMode;
      }
      break;
    case kMakeupLip14:
      if (!copy_if_fits(*a, 7, engine->lipOuterPts, changed) ||
          !copy_if_fits(*b, 7, engine->lipInnerPts, changed)) {
        return kMakeupBadLipMode;
      }
      break;
    default:
      return kMakeupBadLipMode;
  }
  // A new mode counts as a change even when the points are equal, since the caches were built
  // under the previous one.
  if (engine->lipMode != mode) {
    engine->lipMode = mode;
    changed = true;
  }
  if (changed) drop_lip_caches(*engine, true);
  return kOk;
}

// Both lists point into a buffer inside the engine, so the next call overwrites them and callers
// must not free them. The mode argument alone selects the points; the engine's current lip mode is
// not consulted.
int32_t QFM_GetLipKeyPts(MakeupEngine* engine, MakeupPoints* a, MakeupPoints* b, int32_t mode) {
  if (!engine || !a || !b) return kErrInvalidParam;
  Point* buffer = engine->lipKeyPtsBuf;
  switch (mode) {
    case kMakeupLip4:
      std::memcpy(buffer, engine->lipPts, sizeof(Point) * 4);
      *a = {buffer, 4};
      *b = {buffer + 4, 0};
      return kOk;
    case kMakeupLip6:
      std::memcpy(buffer, engine->lipPts, sizeof(Point) * 6);
      *a = {buffer, 4};
      *b = {buffer + 4, 2};
      return kOk;
    case kMakeupLip14:
      std::memcpy(buffer, engine->lipOuterPts, sizeof(Point) * 7);
      std::memcpy(buffer + 7, engine->lipInnerPts, sizeof(Point) * 7);
      *a = {buffer, 7};
      *b = {buffer + 7, 7};
      return kOk;
    default:
      return kMakeupBadLipMode;
  }
}

// Unlike the eye and cheek curves, these are rebuilt on each call for every side asked for, so a
// list from an earlier call is no longer valid for that side.
int32_t QFM_GetEyebrowCurve(MakeupEngine* engine, MakeupPoints* left, MakeupPoints* right) {
  if (!engine) return kErrInvalidParam;
  if (!engine->bBrowPts) return kMakeupNoPoints;
  Curve* curves[2] = {&engine->leftBrowCurve, &engine->rightBrowCurve};
  MakeupPoints* outs[2] = {left, right};
  for (int side = 0; side < 2; ++side) {
    if (!outs[side]) continue;
    qfmReleaseCurve(engine->hMem, curves[side]);
    // A failed build yields an empty curve for that side, and the call still returns kOk. Left
    // uses browPts 0 to 2, right 3 to 5.
    if (qfmCreateEyebrowCurve(engine->hMem, engine->browPts + 3 * side, 3, curves[side]) != kOk) {
      *curves[side] = {};
    }
    *outs[side] = *curves[side];
  }
  return kOk;
}

// Both sides are built if missing, even when an output is null, so a call with two nulls just
// fills the caches and the upper counts.
int32_t QFM_GetEyeCurve(MakeupEngine* engine, MakeupPoints* left, MakeupPoints* right) {
  if (!engine) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  Curve* curves[2] = {&engine->leftEyeCurve, &engine->rightEyeCurve};
  int32_t* uppers[2] = {&engine->leftEyeUpperCount, &engine->rightEyeUpperCount};
  const Point* points[2] = {engine->leftEyePts, engine->rightEyePts};
  MakeupPoints* outs[2] = {left, right};
  for (int side = 0; side < 2; ++side) {
    if (!curves[side]->points) {
      // Built in a local first, so a failure leaves the engine's curve empty and the next call
      // tries again. A left curve already stored stays cached if the right one fails.
      Curve built{};
      if (const int32_t result =
              qfmCreateEyeCurve(engine->hMem, points[side], 4, &built, uppers[side])) {
        return result;
      }
      *curves[side] = built;
    }
    if (outs[side]) *outs[side] = *curves[side];
  }
  return kOk;
}

int32_t QFM_GetEyeMask(MakeupEngine* engine, MakeupAreaMask* left, MakeupAreaMask* right) {
  if (!engine) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  AreaMask* masks[2] = {&engine->leftEyeMask, &engine->rightEyeMask};
  int32_t* valid[2] = {&engine->bLeftEyeMaskValid, &engine->bRightEyeMaskValid};
  MakeupAreaMask* outs[2] = {left, right};
  for (int side = 0; side < 2; ++side) {
    // The flag, not the mask's contents, decides whether to rebuild, so a mask can be marked stale
    // while its memory is still held.
    if (!*valid[side]) {
      AreaMask built{};
      const int32_t result =
          side == 0
              ? qfmCreateLeftEyeMask(engine->hMem, engine->leftEyePts, &built, &engine->eyeModel)
              : qfmCreateRightEyeMask(engine->hMem, engine->rightEyePts, &built, &engine->eyeModel);
      if (result != kOk) return result;
      // The old mask is released only after its replacement exists; a failed build returns above
      // with the old one still in place.
      qfmAreaMaskRelease(engine->hMem, masks[side]);
      *masks[side] = built;
      *valid[side] = 1;
    }
    if (outs[side]) *outs[side] = *masks[side];
  }
  return kOk;
}

int32_t QFM_GetCheekCurve(MakeupEngine* engine, MakeupPoints* curve) {
  if (!engine) return kErrInvalidParam;
  // With no output there is nothing to do, so this succeeds even without cheek points and builds
  // nothing.
  if (!curve) return kOk;
  if (!engine->bCheekPts) return kMakeupNoPoints;
  if (!engine->cheekCurve.points) {
    Curve built{};
    if (const int32_t result = CreateBSpline(engine->hMem, engine->cheekPts, 7, &built, 1)) {
      return result;
    }
    // Stored only on success, so the engine keeps the curve for later calls and the caller's list
    // refers to the same points.
    engine->cheekCurve = built;
  }
  *curve = engine->cheekCurve;
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
