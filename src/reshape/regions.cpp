// From a face's landmarks to its work regions: key points, the turn into the upright frame, the
// face box, the twelve face points and their distinctness.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/landmark_slots.h"
#include "base/numeric.h"
#include "reshape/records.h"
#include "reshape/tables.h"
#include "reshape/turn.h"

namespace quarnel {
namespace {

// Turns one face's landmarks into the rectangles and control points that the warps work on.
// OZM_GetTransformRegion checks the image, loads the landmarks into scratch slots, turns them
// upright, and derives a face box and twelve face points from the four key points. The eye and
// slender types then go through distort_regions into the handle's warp model, while the expression
// types fill the handle's expression record. Results are turned back into the photo where needed,
// and the caller receives the handle's own region list, which the next call overwrites.
constexpr int kScratchSlots = 36;
// The working copy takes slots 24 to 35, the last twelve of the scratch table, so the loaded slots
// stay intact beside it.
constexpr int kWorkingSlots = 24;  // The twelve face points' working copy.

// Rounds down for negative values too: -3 becomes -4.
int even(int value) { return value & ~1; }

// Slots 0 to 23 from the 95-point layout: key points, brows, nose wings, cheeks and the nose's
// derived corners.
void load_95(const Point* landmarks, Point* slots) {
  const Point& inner_left = landmarks[kLeftEyeInner];
  const Point& inner_right = landmarks[kRightEyeInner];
  const Point& wing_left = landmarks[kNoseLeftWing];
  const Point& wing_right = landmarks[kNoseRightWing];
  slots[0] = landmarks[kLeftEyeOuter];
  slots[1] = landmarks[kRightEyeOuter];
  slots[2] = landmarks[kMouthLeft];
  slots[3] = landmarks[kMouthRight];
  slots[4] = landmarks[kLeftBrowOuter];
  slots[5] = landmarks[kLeftBrowInner];
  slots[8] = landmarks[kRightBrowOuter];
  slots[9] = landmarks[kRightBrowInner];
  slots[14] = wing_left;
  slots[15] = wing_right;
  slots[16] = landmarks[kLeftCheek];
  slots[17] = landmarks[kRightCheek];
  // The derived corners lie a quarter of the inner-eye gap inwards, two thirds of the way down to
  // the wings and a sixth above the eyes. Inner corners at (100, 100) and (140, 100) with a left
  // wing at y = 160 put slot 12 at (110, 140) and slot 20 at (110, 90). This assumes an upright
  // face.
  const int quarter = (inner_right.x - inner_left.x) / 4;
  slots[12] = {inner_left.x + quarter, inner_left.y + 2 * (wing_left.y - inner_left.y) / 3};
  slots[13] = {inner_right.x - quarter, inner_right.y + 2 * (wing_right.y - inner_right.y) / 3};
  slots[20] = {slots[12].x, inner_left.y - (wing_left.y - inner_left.y) / 6};
  slots[23] = {slots[13].x, inner_right.y - (wing_right.y - inner_right.y) / 6};
}

int32_t load_key_points(const Point* points, int32_t count, Point* slots) {
  switch (count) {
    case 4:
      // Four points must already come as left eye, right eye, left mouth corner and right mouth
      // corner, the order that slots 0 to 3 have in the other layouts.
      std::copy_n(points, 4, slots);
      return kOk;
    case 16:
      slots[0] = points[0], slots[1] = points[7], slots[2] = points[8], slots[3] = points[10];
      return kOk;
    case kLandmarkCount:
      load_95(points, slots);
      return kOk;
    default:
      return kResultUnsupported;
  }
}

// The roll of the eye line in degrees, snapped to 0 within 15 degrees of upright.
int32_t nose_roll_of(const Point* landmarks) {
  const double dx = landmarks[kRightEyeOuter].x - landmarks[kLeftEyeOuter].x;
  const double dy = landmarks[kRightEyeOuter].y - landmarks[kLeftEyeOuter].y;
  int32_t roll;
  if (std::fabs(dx) < 0.001) {
    roll = dy > 0 ? 90 : 270;
  } else if (std::fabs(dy) < 0.001) {
    roll = dx > 0 ? 0 : 180;
  } else {
    // The angle is first taken between 0 and 90 and then unfolded by the signs of dx and dy. With
    // y pointing down, dx = 100 and dy = -100 give 45 and then 315.
    const double w = std::atan2(std::fabs(dy), std::fabs(dx)) * 57.295780181884766;
    double degrees;
    if (dx > 0 && dy > 0) {
      degrees = w;
    } else if (dx < 0 && dy > 0) {
      degrees = 180 - w;
    } else if (dx < 0) {
      degrees = 180 + w;
    } else {
      degrees = 360 - w;
    }
    roll = to_int(degrees + 0.5);
  }
  // Rounding can reach 360, as 359.7 does, and the remainder brings that back to 0. The limits
  // themselves are kept: 15 and 345 are returned as they are.
  roll = (roll + 360) % 360;
  return roll < 15 || roll > 345 ? 0 : roll;
}

Rect face_box(const Point* keys, int W, int H) {
  const Rect keys_box = extremes({keys, 4});
  const int max_x = std::max(0, keys_box.right), min_x = std::min(W, keys_box.left);
  const int max_y = std::max(0, keys_box.bottom), min_y = std::min(H, keys_box.top);
  const int sx = max_x - min_x;
  const int sy = max_y - min_y;
  // Widens by two fifths on either side, three fifths above and two fifths below. Extremes of 100
  // and 200 on both axes give 60 to 240 across and 40 to 240 down. The + 1 rounds the low edges up
  // to even while the high edges round down, so alignment does not enlarge the box.
  Rect box{even(min_x - 2 * sx / 5 + 1), even(min_y - 3 * sy / 5 + 1), even(max_x + 2 * sx / 5),
           even(max_y + 2 * sy / 5)};
  if (box.bottom <= box.top) box.bottom = box.top + 2;
  if (box.right <= box.left) box.right = box.left + 2;
  box.top = std::max(box.top, 0);
  box.left = std::max(box.left, 0);
  // An odd W is rounded down, so the edge stays both even and inside the frame.
  if (box.right > W) box.right = even(W);
  if (box.bottom > H) box.bottom = even(H);
  return box;
}

// The twelve face points, in face-point order, from the four key points.
void face_points(Point* keys, int W, int H, Point* face) {
  Point eye_left = keys[0], eye_right = keys[1];
  const Point mouth_left = keys[2], mouth_right = keys[3];
  // Keeps the eye corners at least 6 pixels apart, so that the offsets taken from dx do not all
  // collapse to zero. The local copy is moved; the key points stay as they are.
  if (std::abs(eye_left.x - eye_right.x) <= 5) eye_right.x = eye_left.x + 6;
  const int dx = eye_right.x - eye_left.x;
  const int dy = eye_right.y - eye_left.y;
  // Each bracket is twice a mean height, so d is 0.3 of the distance from eyes to mouth: eyes at
  // 100 and mouth at 200 give 3 * 200 / 20 = 30.
  const int d = 3 * ((mouth_left.y + mouth_right.y) - (eye_left.y + eye_right.y)) / 20;
  face[0] = eye_left;
  face[1] = eye_right;
  face[2] = mouth_left;
  face[3] = mouth_right;
  // The inner eye corners are estimated at three tenths along the eye line from either end. They
  // must be set before the brows, which are placed from them.
  face[6] = {eye_left.x + 3 * dx / 10, eye_left.y + 3 * dy / 10};
  face[7] = {eye_right.x - 3 * dx / 10, eye_right.y - 3 * dy / 10};
  // The brows lie an eighth of the eye-corner distance sideways. A tenth of the eye's own y
  // coordinate gives that on a portrait whose eyes lie at about 0.4 of its height, but on a face
  // low in a tall photo it swept the nose's shadows across its bridge.
  const int brow_offset = dx / 8;
  face[4] = {eye_left.x - brow_offset, face[6].y - 10 * d / 9};
  face[5] = {face[6].x + brow_offset, face[6].y - 9 * d / 10};
  face[8] = {eye_right.x + brow_offset, face[7].y - 10 * d / 9};
  face[9] = {face[7].x - brow_offset, face[7].y - 9 * d / 10};
  const int mid_x = (mouth_left.x + mouth_right.x) / 2;
  const int mid_y = (mouth_left.y + mouth_right.y) / 2;
  // With d = 30 these lie 10 above and 20 below the middle of the mouth.
  face[10] = {mid_x, mid_y - d / 3};
  face[11] = {mid_x, mid_y + 2 * (d / 3)};
  for (int i = 0; i < 12; ++i) face[i] = clamp_into(face[i], rect_of_size(W, H));
}

bool close(Point a, Point b) { return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2; }

// Three groups of the working order (left eye, right eye, mouth); a group is cleared when two of
// its points nearly coincide. The running index carries over from one group to the next.
void distinct_groups(const Point* working, int32_t* groups) {
  groups[0] = groups[1] = groups[2] = 1;
  // A group that stays set ends with i at the next group's first point. A pair found at i = 0
  // leaves i at 1 instead, so the second group then compares points 1 to 7, left-eye points
  // included.
  int i = 0;
  for (int group = 0; group < 3; ++group) {
    const int end = 4 * (group + 1);
    for (; groups[group] != 0 && i < end; ++i) {
      for (int j = i + 1; j < end; ++j) {
        if (close(working[i], working[j])) groups[group] = 0;
      }
    }
  }
}

// Clips and aligns a rectangle turned back into the photo.
Rect align_in_image(Rect rect, int width, int height) {
  rect.left = std::max(rect.left, 0);
  rect.right = std::min(rect.right, width);
  // Keeps two rows free at the top and the bottom. In a 100 by 100 image, the rectangle (3, 1, 50,
  // 40) becomes (2, 2, 46, 38): even corners, and sides cut to multiples of 4.
  rect.top = std::max(rect.top, 2);
  if (rect.bottom >= height - 1) rect.bottom = height - 2;
  rect.bottom = std::max(rect.bottom, rect.top);
  const int left = even(rect.left);
  const int top = even(rect.top);
  return {left, top, left + ((rect.right - rect.left) & ~3), top + ((rect.bottom - rect.top) & ~3)};
}

// An expression region's rectangle in the photo, limited and aligned.
Rect align_expression(Rect rect, int width, int height) {
  // Unlike align_in_image this leaves no margin, and a rectangle wholly outside the photo
  // collapses to an empty one instead of turning inside out.
  rect.left = std::clamp(rect.left, 0, width), rect.right = std::clamp(rect.right, 0, width);
  rect.top = std::clamp(rect.top, 0, height), rect.bottom = std::clamp(rect.bottom, 0, height);
  const int left = even(rect.left);
  const int top = even(rect.top);
  return {left, top, left + ((rect.right - rect.left) & ~3), top + ((rect.bottom - rect.top) & ~3)};
}

// Turns every region of the record from the upright frame back into the photo.
void turn_regions_back(ExpressionRecord& record, int degrees, int W, int H, int width, int height,
                       bool whole_box) {
  FrameTurn turn = FrameTurn::of(degrees, W, H, Rounding::kFloor);
  // Turned back, the upright frame's box is larger than the photo and centred on it.
  turn.offset = turn.offset + Point{(turn.width - width) / 2, (turn.height - height) / 2};
  for (ExpressionRegion* region = record.regions; region != nullptr; region = region->next) {
    const Rect& r = region->rect;
    Rect box;
    // A rolled rectangle needs all four corners to find its bounds. After a quarter turn two
    // opposite corners are enough, but they may have changed places, hence the minimum and
    // maximum.
    if (whole_box) {
      const Point corners[4] = {
          {r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
      Point turned[4];
      for (int i = 0; i < 4; ++i) turned[i] = turn.apply(corners[i], Rounding::kHalfUp);
      box = extremes(turned);
    } else {
      const Point a = turn.apply({r.left, r.top}, Rounding::kHalfUp);
      const Point b = turn.apply({r.right, r.bottom}, Rounding::kHalfUp);
      box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    region->rect = align_expression(box, width, height);
    // The control points turn with the same transform as the rectangle but are neither clipped nor
    // aligned, so a pair may lie outside its region.
    for (int i = 0; i < region->point_pair_count; ++i) {
      PointPair& pair = region->point_pairs[i];
      pair.source = turn.apply(pair.source, Rounding::kHalfUp);
      pair.destination = turn.apply(pair.destination, Rounding::kHalfUp);
    }
    for (int i = 0; i < region->line_pair_count; ++i) {
      for (int end = 0; end < 2; ++end) {
        Point& source = region->line_pairs[i].source[end];
        Point& destination = region->line_pairs[i].destination[end];
        source = turn.apply(source, Rounding::kHalfUp);
        destination = turn.apply(destination, Rounding::kHalfUp);
      }
    }
  }
}

void distort_regions(ReshapingHandle& handle, const Rect& box, const Point* face, int W, int H,
                     int32_t orientation, const int32_t* intensities, int32_t type, int width,
                     int height) {
  WarpModel& model = *handle.warp;
  // The face box and points go in while still in the upright frame, because ozmGetDistortRegion
  // reads both and replaces the box with the region it computes.
  model.face = box;
  std::copy_n(face, 12, model.points);
  model.orientation = orientation;
  int32_t slender = 0, eye = 0;
  // Only the combined type reads a second intensity; for the single types one value is enough.
  if (type == kReshapeEyesAndSlender) slender = intensities[0], eye = intensities[1];
  if (type == kReshapeSlenderFace) slender = intensities[0];
  if (type == kReshapeEyeEnlargement) eye = intensities[0];
  RegionList& list = *handle.regions;
  ozmGetDistortRegion(W, H, slender, eye, &model, list.rects, &list.count);
  if (handle.rotation != 0) {
    // Taken from the eye level, since the list's count stays 1 even when the eye boxes are filled.
    // The rectangles and the model's points return to the photo here, while model.face stays
    // upright.
    const int rect_count = eye != 0 ? 3 : 1;
    ozmRotateRectsAndPoints(W, H, list.rects, rect_count, -handle.rotation, model.points, 12,
                            nullptr, nullptr);
    // Turning can undo the even corners and clipping set up earlier, so both are applied again.
    // Without a rotation the rectangles keep their alignment from ozmGetDistortRegion.
    for (int i = 0; i < rect_count; ++i)
      list.rects[i] = align_in_image(list.rects[i], width, height);
  }
}

}  // namespace

extern "C" int32_t OZM_GetTransformRegion(void* pointer, const Offscreen* image,
                                          const Rect* face_rect, int32_t orientation,
                                          const Point* points, int32_t count, int32_t type,
                                          const int32_t* intensities, RegionList** out) {
  if (pointer == nullptr || image == nullptr || points == nullptr || face_rect == nullptr ||
      out == nullptr || intensities == nullptr) {
    return kResultInvalidParam;
  }
  const int width = image->width;
  const int height = image->height;
  if (width <= 0 || height <= 0) return kResultInvalidParam;
  const uint32_t format = image->format;
  if (!is_reshape_yuv(format)) return kResultUnsupported;
  const bool odd_width = (width & 1) != 0;
  // Two neighbouring pixels share chroma in these layouts, so an odd width would leave half a
  // pair. Semi-planar 4:2:0 is let through with odd sizes.
  if (odd_width && (is_packed_yuv(format) || has_full_height_chroma(format))) {
    return kResultInvalidParam;
  }
  if ((format == kFormatI420 || format == kFormatYv12) && (odd_width || (height & 1) != 0)) {
    return kResultInvalidParam;
  }
  ReshapingHandle& handle = *static_cast<ReshapingHandle*>(pointer);
  // Zeroed because four or sixteen landmarks fill just the first four slots.
  auto scratch = Buffer<Point>::zeroed(handle.memory, kScratchSlots);
  if (!scratch) return kResultOutOfMemory;
  Point* slots = scratch.data();
  // Written before the landmarks are checked, so a call that fails further down still leaves the
  // new size and format in the handle.
  handle.image_width = width;
  handle.image_height = height;
  handle.image_format = format;
  if (load_key_points(points, count, slots) != kOk) return kResultUnsupported;
  const bool full = count == kLandmarkCount;
  // These two types need the nose and cheek slots above 11, which only the full landmark layout
  // fills.
  if (!full && (type == kReshapeCheekLift || type == kReshapeNoseHighlight)) {
    return kResultInvalidParam;
  }
  const int32_t angle = orientation == kOrient90    ? 90
                        : orientation == kOrient270 ? 270
                        : orientation == kOrient180 ? 180
                                                    : 0;
  const int turned_slots = full ? 24 : 4;
  if (full) handle.nose_roll = nose_roll_of(points);

  int W = width, H = height;
  Rect box = *face_rect;
  bool turned = false;
  // At most one turn is applied. The nose follows its own measured roll and ignores the
  // orientation; the other types turn by the quarter turn that the orientation names.
  if (type != kReshapeNoseHighlight && angle != 0) {
    ozmRotateRectsAndPoints(width, height, &box, 1, angle, slots, turned_slots, &W, &H);
    turned = true;
  } else if (type == kReshapeNoseHighlight && handle.nose_roll != 0) {
    auto copy = Buffer<Point>::allocate(handle.memory, kLandmarkCount);
    if (!copy) return kResultOutOfMemory;
    std::copy_n(points, kLandmarkCount, copy.data());
    ozmRotateFaceFeaturesForNose(width, height, &box, 1, -handle.nose_roll, copy.data(),
                                 kLandmarkCount, 0, &W, &H);
    // Loaded again from the turned landmarks, because the derived nose corners are offset along
    // the axes and hold only in the upright frame.
    load_95(copy.data(), slots);
    turned = true;
  }
  handle.rotation = type == kReshapeNoseHighlight ? 0 : angle;

  box = face_box(slots, W, H);
  Point face[12];
  face_points(slots, W, H, face);
  Point* working = slots + kWorkingSlots;
  // The map puts the points into the order that distinct_groups expects, and the same map reads
  // them back below. It must therefore be a permutation of 0 to 11, or points would be lost.
  for (int k = 0; k < 12; ++k) working[nOzmPtMap[k]] = face[k];
  int32_t groups[3];
  distinct_groups(working, groups);
  // One usable group is enough to go on; the flags tell ozmGetExpression which groups those are.
  if (groups[0] == 0 && groups[1] == 0 && groups[2] == 0) return kResultInvalidParam;
  for (int k = 0; k < 12; ++k) slots[k] = working[nOzmPtMap[k]];
  handle.turned_width = W;
  handle.turned_height = H;

  RegionList& list = *handle.regions;
  // Relies on the eye and slender types having consecutive codes.
  if (type >= kReshapeEyesAndSlender && type <= kReshapeEyeEnlargement) {
    distort_regions(handle, box, slots, W, H, orientation, intensities, type, width, height);
    *out = &list;
    return kOk;
  }

  ExpressionRecord& record = *handle.expression;
  const Rect expression_face = intersect(box, rect_of_size(W, H));
  ozmInitFaceParams(&record, 12, slots, intensities[0], &expression_face);
  // The record's point table is cleared straight afterwards, ahead of the result check, so that no
  // pointer into the scratch slots outlives this call on either path.
  const int32_t result = ozmGetExpression(handle.memory, &record, type, groups);
  record.points = nullptr;
  if (result != kOk) return result;
  if (type == kReshapeNoseHighlight) {
    handle.state->nose_level = intensities[0];
    handle.state->nose_width = slots[23].x - slots[20].x;
  }
  // Clipped while the rectangles are still in the turned frame, since W and H are that frame's
  // size.
  for (ExpressionRegion* region = record.regions; region != nullptr; region = region->next) {
    region->rect = intersect(region->rect, rect_of_size(W, H));
  }
  if (turned) {
    // A rolled nose is turned back here, once, as the box round all four turned corners so that
    // it holds its polygons.
    const bool nose = type == kReshapeNoseHighlight;
    // Undoes the turn made above, with the opposite sign in both cases. A face that was not turned
    // skips this and, with it, the alignment.
    turn_regions_back(record, nose ? handle.nose_roll : -angle, W, H, width, height, nose);
  }
  list.count = 0;
  // At most three rectangles are listed, in list order; any further regions stay on the record
  // without one.
  for (ExpressionRegion* region = record.regions; region != nullptr && list.count < 3;
       region = region->next) {
    list.rects[list.count++] = region->rect;
  }
  *out = &list;
  return kOk;
}

}  // namespace quarnel
