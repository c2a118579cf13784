// The expression record and the regions of smile define, cheek lift and the nose.
#include <algorithm>
#include <cstring>

#include "base/geometry.h"
#include "base/numeric.h"
#include "quarnel/memory.h"
#include "reshape/records.h"

namespace quarnel {
namespace {

// The raw rectangle limited by the face: left and top up to even, right and bottom down to even.
Rect limit(int left0, int top0, int right0, int bottom0, const Rect& face) {
  // An inverted side becomes one pixel long, and the rounding below then leaves it empty: left 10
  // and right 5 give right 11, which rounds down to 10.
  const int right = right0 < left0 ? left0 + 1 : right0;
  const int bottom = bottom0 < top0 ? top0 + 1 : bottom0;
  // Clipping comes before rounding, and rounding goes inwards, so no side leaves the face: 11 to
  // 21 becomes 12 to 20.
  return {(std::max(left0, face.left) + 1) & ~1, (std::max(top0, face.top) + 1) & ~1,
          std::min(face.right, right) & ~1, std::min(face.bottom, bottom) & ~1};
}

// The record owns the new region until ozmReleaseExpRegion frees it. On a failed allocation the
// list is left as it was.
ExpressionRegion* append(MemHandle memory, ExpressionRecord& record, const Rect& rect) {
  auto* region = static_cast<ExpressionRegion*>(MMemAlloc(memory, sizeof(ExpressionRegion)));
  if (region == nullptr) return nullptr;
  // The zeroed link ends the list and the zeroed pair counts let push start from an empty region.
  std::memset(static_cast<void*>(region), 0, sizeof(ExpressionRegion));
  region->rect = rect;
  // Walking the address of the link, not the node, lets an empty list take the same path as a full
  // one.
  ExpressionRegion** tail = &record.regions;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = region;
  return region;
}

// New pairs go to the head of the list.
void push(ExpressionRegion& region, Point source, Point destination) {
  // A full list drops the new pair silently; the check also keeps the shift below within the
  // array.
  if (region.point_pair_count == kMaxPointPairs) return;
  std::memmove(&region.point_pairs[1], &region.point_pairs[0],
               sizeof(PointPair) * region.point_pair_count);
  region.point_pairs[0] = {source, destination};
  ++region.point_pair_count;
}

// The box spans slots 2, 3, 10 and 11, widened by about a quarter of its width at each side and by
// the reach above and below. The pairs then pull slots 2 and 3 outwards and up.
int32_t smile(MemHandle memory, ExpressionRecord& record, const Point* s) {
  const int xs[4] = {s[2].x, s[3].x, s[10].x, s[11].x};
  const int ys[4] = {s[2].y, s[3].y, s[10].y, s[11].y};
  const int low_x = *std::min_element(xs, xs + 4), high_x = *std::max_element(xs, xs + 4);
  // For x from 100 to 179 the width is 80 and the margin 20.
  const int margin = ((high_x - low_x + 1) >> 1) / 2;
  const int reach = record.eye_to_mouth_03[0];
  const Rect rect = limit(low_x - margin, *std::min_element(ys, ys + 4) - reach, high_x + margin,
                          *std::max_element(ys, ys + 4) + reach, record.face);
  ExpressionRegion* region = append(memory, record, rect);
  if (region == nullptr) return kResultOutOfMemory;
  // A third of the reach (10922 is a third in Q15, truncated) scaled by the strength, then halved.
  const int lift =
      static_cast<int>((((int64_t{reach} * 10922 * record.strength) >> 15) + 16384) >> 15) / 2;
  // With a reach of 30 and a strength of 32768 the lift is 5, so the source at slot 2 appears 5
  // pixels further left and 5 higher.
  push(*region, s[2], {s[2].x - lift, s[2].y - lift});
  push(*region, s[3], {s[3].x + lift, s[3].y - lift});
  return kOk;
}

// One cheek. `wing` and `cheek` are slots 14 and 16 (left) or 15 and 17 (right), `corner` the
// mouth corner, `eye` and `inner` the eye's outer corner and inner point, `sign` +1 on the left.
int32_t cheek(MemHandle memory, ExpressionRecord& record, Point* s, int wing, int cheek_slot,
              int corner, int below_eye, int eye, int inner, int sign, int32_t lift) {
  const int middle_y = (s[below_eye].y + s[wing].y) / 2;
  const int saved = s[cheek_slot].y;
  s[cheek_slot].y = middle_y;
  const int low_x = std::min({s[corner].x, s[cheek_slot].x, s[wing].x});
  const int high_x = std::max({s[corner].x, s[cheek_slot].x, s[wing].x});
  // Both cheeks stop at this rounded mean, so their boxes do not overlap across the middle of the
  // face.
  const int centre = (s[12].x + s[13].x + s[14].x + s[15].x + 2) / 4;
  int left0, right0;
  if (sign > 0) {
    const int margin = (high_x - low_x + 1) / 6;
    left0 = low_x - margin;
    right0 = std::min(centre, high_x + margin);
  } else {
    const int width = high_x - low_x + 1;
    left0 = std::max(low_x - width / 6, centre);
    right0 = high_x + width / 6;
  }
  const int bottom0 = std::min(
      s[corner].y, (s[corner].y - middle_y) / 3 + std::max({middle_y, s[corner].y, s[wing].y}));
  // The top is the lower of two limits. With middle_y 260, wing 280 and corner 340 the second is
  // 260 + 260 - 340 = 180; eye points averaging 195 then win.
  const int top0 = std::max((s[eye].y + s[inner].y) / 2,
                            middle_y + std::min({s[wing].y, middle_y, s[corner].y}) - s[corner].y);
  // The face grows to take in the raw box before the limit is applied, and it stays grown in the
  // record for whatever region is added next.
  record.face = unite(record.face, {left0, top0, right0, bottom0});
  const Rect rect = limit(left0, top0, right0, bottom0, record.face);
  const int x_cheek = s[cheek_slot].x;
  const int x_wing = s[wing].x;
  // Restored ahead of the allocation, so the caller's points come back unchanged on the failure
  // path too.
  s[cheek_slot].y = saved;
  ExpressionRegion* region = append(memory, record, rect);
  if (region == nullptr) return kResultOutOfMemory;
  // The sign mirrors the right cheek onto the left: cheek 100 and wing 180, or cheek 300 and wing
  // 220, both give 80.
  const int span = sign * (x_wing - x_cheek);
  const int y = middle_y + (s[corner].y - middle_y) / 3;
  // For cheek 100 and span 80 the segment runs from x 120 to 160. A span of 0 gives it no length,
  // and the morph skips such a line.
  const Point p0{x_cheek + sign * (span / 4), y};
  const Point p1{x_cheek + sign * (3 * span / 4), y};
  region->line_pairs[0] = {{p0, p1}, {{p0.x, y - lift}, {p1.x, y - lift}}};
  region->line_pair_count = 1;
  const int outer_x = x_cheek + sign * (span / 8);
  const int inner_x = x_wing - sign * (span / 8);
  // These two points, higher up at middle_y, rise by half the lift of the line, so the movement
  // weakens towards the eye.
  push(*region, {outer_x, middle_y}, {outer_x, middle_y - lift / 2});
  push(*region, {inner_x, middle_y}, {inner_x, middle_y - lift / 2});
  return kOk;
}

int32_t nose(MemHandle memory, ExpressionRecord& record, const Point* s) {
  const int h = std::max(1, s[15].x - s[14].x);
  // The box grows by half of h on each side, but its bottom never passes slot 10.
  const Rect rect = limit(std::min(s[6].x, s[14].x) - h / 2, std::min(s[5].y, s[9].y) - h / 2,
                          std::max(s[7].x, s[15].x) + h / 2,
                          std::min(std::max(s[14].y, s[15].y) + h / 2, s[10].y), record.face);
  ExpressionRegion* region = append(memory, record, rect);
  if (region == nullptr) return kResultOutOfMemory;
  // The two offsets leave a strip an eighth wide in the middle: for slots 12 and 13 at x 0 and 80,
  // d7 is 35 and the strip runs from 35 to 45.
  const int d8 = (s[13].x - s[12].x) / 8;
  const int d7 = 7 * (s[13].x - s[12].x) / 16;
  const int e = s[23].x - s[20].x;
  const int hp = std::max(1, s[14].y - s[12].y);
  // The order is a contract with the nose highlight, which cuts the list by index into polygons of
  // 6, 9 and 9 points.
  const Point anchors[kMaxPointPairs] = {
      {(s[20].x + s[23].x) / 2 + 1, s[23].y},
      {s[13].x - d7, s[13].y},
      {s[13].x - d7, s[15].y - hp / 5},
      {s[12].x + d7, s[14].y - hp / 5},
      {s[12].x + d7, s[12].y},
      {(s[20].x + s[23].x) / 2 - 1, s[20].y},
      {(3 * s[20].x + s[5].x) / 4, (s[5].y + s[6].y) / 2},
      {s[20].x + e / 8, s[20].y},
      {(s[12].x + s[20].x) / 2 + d8, (s[12].y + s[20].y) / 2},
      {s[12].x + d8, s[12].y},
      {s[12].x, (3 * s[12].y + s[14].y) / 4},
      {(s[12].x + s[14].x) / 2, (s[12].y + s[14].y) / 2},
      {(3 * s[12].x + s[20].x) / 4, (3 * s[12].y + s[20].y) / 4},
      {s[12].x - e / 12, (15 * s[20].y + s[12].y) / 16},
      {s[5].x - (s[6].x - s[4].x) / 3, (3 * s[5].y + s[6].y) / 4},
      {s[13].x + e / 12, (15 * s[23].y + s[13].y) / 16},
      {(3 * s[13].x + s[23].x) / 4, (3 * s[13].y + s[23].y) / 4},
      {(s[13].x + s[15].x) / 2, (s[13].y + s[15].y) / 2},
      {s[13].x, (3 * s[13].y + s[15].y) / 4},
      {s[13].x - d8, s[13].y},
      {(s[13].x + s[23].x) / 2 - d8, (s[13].y + s[23].y) / 2},
      {s[23].x - e / 8, s[23].y},
      {(3 * s[23].x + s[9].x) / 4, (s[7].y + s[9].y) / 2},
      {s[9].x + (s[8].x - s[9].x) / 3, (3 * s[9].y + s[7].y) / 4}};
  // Pushing backwards undoes the head insertion, so anchors[0] ends up first. Source and
  // destination are equal because the highlight reads only the source.
  for (int i = kMaxPointPairs - 1; i >= 0; --i) push(*region, anchors[i], anchors[i]);
  return kOk;
}

}  // namespace

extern "C" {

void ozmInitFaceParams(ExpressionRecord* record, int32_t count, Point* s, int32_t intensity,
                       const Rect* face) {
  // The list survives the reset, so its regions can still be freed. The field must therefore hold
  // null or a valid list before the call.
  ExpressionRegion* regions = record->regions;
  *record = {};
  record->regions = regions;
  // The points are borrowed: the array must outlive the record's use, and it must be writable for
  // cheek.
  record->points = s;
  record->point_count = count;
  record->eye_to_mouth = ((s[2].y + s[3].y + 1) >> 1) - ((s[0].y + s[1].y + 1) >> 1);
  record->eye_to_mouth_03[0] = record->eye_to_mouth_03[1] =
      (record->eye_to_mouth * q15_of(0.3) + kOne / 2) >> 15;
  record->mouth_width = s[3].x - s[2].x;
  record->left_eye_span = s[6].x - s[0].x;
  record->right_eye_span = s[1].x - s[7].x;
  record->left_brow_span = s[5].x - s[4].x;
  record->right_brow_span = s[8].x - s[9].x;
  record->face = *face;
  // Q15 strength, doubled from the intensity over 100: an intensity of 50 gives about 32768, that
  // is 1.0.
  record->strength = OZM_Divide(to_int(intensity * 2.0) << 15, 0x320000);
}

int32_t ozmGetExpression(MemHandle memory, ExpressionRecord* record, int32_t type,
                         const int32_t* groups) {
  Point* s = record->points;
  switch (type) {
    case kReshapeSmileDefine:
      // With groups[2] at zero the call succeeds without adding a region.
      return groups[2] != 0 ? smile(memory, *record, s) : kOk;
    case kReshapeCheekLift: {
      // At strength 32768 this is a twentieth of the eye to mouth distance, 6 for 120. The floor
      // of 2 keeps the halved lift in cheek at 1 or more.
      const int32_t lift = std::max<int32_t>(
          2, static_cast<int32_t>(int64_t{record->strength} * record->eye_to_mouth / 0xA0000));
      const int32_t result = cheek(memory, *record, s, 14, 16, 2, 12, 0, 6, 1, lift);
      if (result != kOk) return result;
      // If this second cheek fails, the first one's region remains in the record and is freed with
      // it.
      return cheek(memory, *record, s, 15, 17, 3, 13, 1, 7, -1, lift);
    }
    case kReshapeNoseHighlight:
      return nose(memory, *record, s);
    default:
      return kResultUnsupported;
  }
}

void ozmReleaseExpRegion(MemHandle memory, ExpressionRecord* record) {
  if (record == nullptr) return;
  ExpressionRegion* region = record->regions;
  while (region != nullptr) {
    // The link is read before its node is freed.
    ExpressionRegion* next = region->next;
    MMemFree(memory, region);
    region = next;
  }
  // A second release then finds an empty list.
  record->regions = nullptr;
}

void ozmUninitTransform(MemHandle memory, TransformState* state, ExpressionRecord* record) {
  if (state != nullptr) MMemFree(memory, state);
  if (record != nullptr) {
    // The regions go first, since the list's head lives in the record freed next.
    ozmReleaseExpRegion(memory, record);
    MMemFree(memory, record);
  }
}

void ozmInitTransform(TransformState* state, const Offscreen* source, const Offscreen* destination,
                      const Point* origin, int32_t) {
  // Without a destination the source's own planes are written.
  const Offscreen& into = destination != nullptr ? *destination : *source;
  state->left = state->top = 0;
  state->width = source->width;
  state->height = source->height;
  state->extent = {0, 0, source->width << 15, source->height << 15};
  state->frame_extent = state->extent;
  state->format = source->format;
  state->origin = origin != nullptr ? *origin : Point{0, 0};
  state->destination_width = into.width;
  state->destination_height = into.height;
  // Only pointers and pitches are copied, so the pixels must outlive the state.
  for (int plane = 0; plane < 3; ++plane) {
    state->source_plane[plane] = source->ppu8Plane[plane];
    state->source_pitch[plane] = source->pi32Pitch[plane];
    state->destination_plane[plane] = into.ppu8Plane[plane];
    state->destination_pitch[plane] = into.pi32Pitch[plane];
  }
}

void ozmInitTransformForNose(TransformState* state, const Offscreen* source,
                             const Offscreen* destination, const Point* origin, int32_t value,
                             int32_t face_width, int32_t face_height) {
  // This must run first, because it sets frame_extent to the source's size and the next line
  // replaces that with the frame the nose highlight clips to.
  ozmInitTransform(state, source, destination, origin, value);
  state->frame_extent = {0, 0, (face_width & 0xFFFFFF) << 15, (face_height & 0xFFFFFF) << 15};
}

}  // extern "C"
}  // namespace quarnel
