// Following faces from frame to frame: which instance follows which face, the next window and
// roll from the last shape, the start shape's fit, the yaw estimate and the temporal blend, with
// the small point checks of every search.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/numeric.h"
#include "landmarks/descent/model.h"
#include "landmarks/descent/operations.h"

namespace quarnel {
namespace {

// The point layouts that the geometry below accepts, by their point counts: the descent's own, its
// inner points alone, the feature detector's set, and two layouts of other searches.
constexpr int32_t kDescentShape = kSdmPointCount;  // 27: three contour points, then the inner ones.
constexpr int32_t kInnerShape = kSdmInnerCount;    // 24: eyes first, four points each.
constexpr int32_t kFeatureShape = 16;              // Eyes first, four points each.
constexpr int32_t kShape21 = 21;                   // Five points, then four for each eye.
constexpr int32_t kShape76 = 76;                   // Twenty points, then twelve for each eye.

// Drops both the flag and the points, so that neither a later matching pass nor a later search
// starts from the face this instance followed before. The instance must not be null; map_faces
// tests that before both of its calls.
void forget(SdmInstance* instance) {
  instance->tracked = 0;
  for (int i = 0; i < kSdmPointCount; ++i) instance->outShape[i] = {0, 0};
}

}  // namespace

// Works in three passes: faces that overlap a tracked shape keep its instance, the remaining faces
// take free instances in order, and instances left without a face are forgotten. With two faces,
// where only instance 0 is tracked and it lies on face 1, the first pass gives map[1] = 0 and the
// second gives map[0] = 1.
int32_t map_faces(const SdmFaces* faces, SdmHandle* handle, int32_t* map) {
  if (faces == nullptr || handle == nullptr || map == nullptr) return kOk;
  // A negative count becomes 0, which skips both face loops and ends with every existing instance
  // forgotten. Entries of map past the clamped count are not written.
  const int count = std::clamp(faces->count, 0, kSdmMaxMappedFaces);
  // An untracked or null instance keeps this zero box. Its width of 0 makes is_same_rct answer 0,
  // so such an instance can only be given out in the second pass.
  SdmRect bound[2] = {};
  bool taken[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    if (handle->instance[k] != nullptr && handle->instance[k]->tracked == 1) {
      // Dropped on purpose: a whole shape always has a bound.
      (void)get_shape_bound(handle->instance[k]->outShape, kSdmPointCount, &bound[k]);
    }
  }
  for (int i = 0; i < count; ++i) {
    const int32_t* rect = faces->rects + 4 * i;
    map[i] = -1;
    for (int k = 0; k < 2; ++k) {
      if (handle->instance[k] == nullptr || taken[k]) continue;
      if (is_same_rct(bound[k].x, bound[k].y, bound[k].width, bound[k].height, rect[0], rect[1],
                      rect[2], rect[3])) {
        map[i] = k;
        taken[k] = true;
      }
    }
  }
  // next is not advanced after a face is placed; the taken flag makes the inner loop step over it
  // for the next face. Once both instances are taken or null, the faces still waiting keep -1.
  int next = 0;
  for (int i = 0; i < count && next < 2; ++i) {
    if (map[i] != -1) continue;
    while (next < 2 && (taken[next] || handle->instance[next] == nullptr)) ++next;
    if (next == 2) break;
    // The instance may still be tracked from a face that matched nothing in this frame. Without
    // this, the new face would inherit that face's shape.
    forget(handle->instance[next]);
    map[i] = next;
    taken[next] = true;
  }
  for (int k = 0; k < 2; ++k) {
    if (!taken[k] && handle->instance[k] != nullptr) forget(handle->instance[k]);
  }
  return kOk;
}

// Answers 1 as soon as one of three tests passes: near centres with similar size, one centre in
// the middle half of the other box, or one box wholly inside the other. Only the width is tested
// for emptiness, which is what an unset bound relies on.
int32_t is_same_rct(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2,
                    int32_t w2, int32_t h2) {
  if (w1 == 0 || w2 == 0) return 0;
  // The sums are widened to 64 bits because a position plus a size near the 32-bit limits would
  // overflow.
  const int64_t cx1 = int64_t{x1} + w1 / 2, cy1 = int64_t{y1} + h1 / 2;
  const int64_t cx2 = int64_t{x2} + w2 / 2, cy2 = int64_t{y2} + h2 / 2;
  // Half the average side of the two boxes. For two 100 x 100 boxes this is 400 / 8 = 50, so the
  // centres must be less than 50 apart on both axes.
  const int64_t near = (int64_t{w1} + h1 + w2 + h2) / 8;
  if (std::abs(cx1 - cx2) < near && std::abs(cy1 - cy2) < near) {
    // Compares width plus height of the first box with that of the second. A ratio outside the
    // limits is not a final no, since the tests below can still accept the pair.
    const float ratio = static_cast<float>(int64_t{w1} + h1) / static_cast<float>(int64_t{w2} + h2);
    if (ratio > 0.5f && ratio < 1.5f) return 1;
  }
  const auto centre_within = [](int64_t cx, int64_t cy, int64_t x, int64_t y, int64_t w,
                                int64_t h) {
    // The middle half on both axes, borders excluded: for x = 0 and w = 100 the centre must lie
    // strictly between 25 and 75.
    return x + w / 4 < cx && cx < x + (3 * w) / 4 && y + h / 4 < cy && cy < y + (3 * h) / 4;
  };
  if (centre_within(cx1, cy1, x2, y2, w2, h2) || centre_within(cx2, cy2, x1, y1, w1, h1)) return 1;
  // Catches a small box near the corner of a large one. A 10 x 10 box at (5, 5) in a 100 x 100 box
  // at (0, 0) has its centre 40 away, beyond the limit of 27, and outside the middle half, yet it
  // is contained. A shared edge does not count as inside.
  const auto strictly_inside = [](int64_t ix, int64_t iy, int64_t iw, int64_t ih, int64_t ox,
                                  int64_t oy, int64_t ow, int64_t oh) {
    return ox < ix && ix + iw < ox + ow && oy < iy && iy + ih < oy + oh;
  };
  return strictly_inside(x1, y1, w1, h1, x2, y2, w2, h2) ||
         strictly_inside(x2, y2, w2, h2, x1, y1, w1, h1);
}

// Gives the box in whole pixels, with width and height as plain differences of the extremes.
// Points that share one pixel column therefore give width 0, which is_same_rct treats as no match.
int32_t get_shape_bound(const SdmPointF* points, int32_t n, SdmRect* box) {
  if (points == nullptr || n <= 2 || box == nullptr) return kSdmBadArgument;
  // The seeds lie beyond ordinary pixel coordinates, so the first point replaces all four of them.
  int32_t min_x = 65535, min_y = 65535, max_x = -1048575, max_y = -65535;
  for (int i = 0; i < n; ++i) {
    if (points[i].x < static_cast<float>(min_x)) min_x = to_int(points[i].x);
    if (points[i].x > static_cast<float>(max_x)) max_x = to_int(points[i].x);
    if (points[i].y < static_cast<float>(min_y)) min_y = to_int(points[i].y);
    if (points[i].y > static_cast<float>(max_y)) max_y = to_int(points[i].y);
  }
  *box = {min_x, min_y, max_x - min_x, max_y - min_y};
  return kOk;
}

// The mean frame's w x w square, carried by the similarity that takes the mean shape onto the
// shape. The eyes count twice.
int32_t get_rect(const SdmPointF* shape, const SdmPointF* mean, int32_t n, int32_t w, int32_t h,
                 SdmRect* box) {
  if (shape == nullptr || mean == nullptr || box == nullptr || n <= 3 || w < 0 || h < 0)
    return kSdmRefused;
  // Sized for the largest known layout, but only the 27, 21 and 24 point branches fill them. Any
  // other count passes null arrays, so a larger n does not run past the end.
  float weights[kShape76];
  int32_t flags[kShape76];
  SdmSimilarity t{};
  // Indices from heavy_first up to, but not including, heavy_end get weight 2, the others weight
  // 1. The flags mark every point as used.
  const auto fill = [&](int count, int heavy_first, int heavy_end) {
    for (int i = 0; i < count; ++i) {
      weights[i] = i >= heavy_first && i < heavy_end ? 2.0f : 1.0f;
      flags[i] = 1;
    }
  };
  // The eyes are points 3 to 10 here. The index range 3 to 26 passed to the fit leaves out the
  // three contour points at 0 to 2.
  if (n == kDescentShape) {
    fill(kDescentShape, 3, 11);
    GetAffine4Param_sdm(shape, mean, weights, flags, &t, 3, 26);
  } else if (n == kShape21) {
    fill(kShape21, 5, 21);
    GetAffine4Param_sdm(shape, mean, weights, flags, &t, 0, 20);
  } else if (n == kInnerShape) {
    fill(kInnerShape, 0, 8);
    GetAffine4Param_sdm(shape, mean, weights, flags, &t, 0, 23);
  } else {
    GetAffine4Param_sdm(shape, mean, nullptr, nullptr, &t, 0, n - 1);
  }
  // The similarity's matrix has rows (a, -b) and (b, a), so the length of (a, b) is its scale
  // whatever the roll.
  const float scale = static_cast<float>(std::sqrt(static_cast<double>(t.a * t.a + t.b * t.b)));
  // Written as a negation so that a NaN from a degenerate fit is refused as well. The box is left
  // untouched in that case.
  if (!(scale >= 1e-5f)) return kSdmRefused;
  const float inverse = 1.0f / scale;
  float min_x = 100000, min_y = 100000, max_x = -100000, max_y = -100000;
  const float side = static_cast<float>(w);
  const SdmPointF corners[4] = {{0, 0}, {0, side}, {side, 0}, {side, side}};
  // The upright extent of the turned square serves only to find its centre. It widens with roll,
  // so it must not be used as the size of the window.
  for (const SdmPointF& corner : corners) {
    const float x = corner.x * t.a - corner.y * t.b + t.tx;
    const float y = corner.x * t.b + corner.y * t.a + t.ty;
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  // Dividing by the inverse multiplies by the scale, so the size does not change with roll: w = h
  // = 100 at scale 2 gives 200 x 200.
  box->height = to_int(static_cast<float>(h) / inverse);
  box->width = to_int(static_cast<float>(w) / inverse);
  // Width and height must be set first, because the corner is placed half of them away from the
  // centre. An upright square spanning 40 to 240 with width 200 gives x = (280 - 200) * 0.5 = 40.
  box->x = to_int(static_cast<double>((min_x + max_x) - static_cast<float>(box->width)) * 0.5);
  box->y = to_int(static_cast<double>((min_y + max_y) - static_cast<float>(box->height)) * 0.5);
  return kOk;
}

// Measures the roll, in radians, of the line from the first eye's points to the second eye's.
// Level eyes give 0; a second eye 10 pixels further right and 10 lower gives atan2(40, 40), about
// 0.785.
int32_t get_rotagl(const SdmPointF* points, int32_t n, float* angle) {
  if (angle == nullptr) return kSdmNullAngle;
  if (points == nullptr || n <= 0) {
    *angle = 0;
    return kSdmRefused;
  }
  // A count that matches no layout leaves group at 0. No point is read then, both sums stay 0 and
  // the angle comes out as 0 with kOk.
  int left = 0, right = 0, group = 0;
  if (n == kDescentShape) {
    left = 3, right = 7, group = 4;
  } else if (n == kInnerShape || n == kFeatureShape) {
    left = 0, right = 4, group = 4;
  } else if (n == kShape21) {
    left = 5, right = 9, group = 4;
  } else if (n == kShape76) {
    left = 20, right = 32, group = 12;
  }
  // Sums are enough: both eyes have the same number of points, and atan2 depends only on the ratio
  // and the signs.
  float ax = 0, ay = 0, bx = 0, by = 0;
  for (int i = 0; i < group; ++i) {
    ax += points[left + i].x;
    ay += points[left + i].y;
    bx += points[right + i].x;
    by += points[right + i].y;
  }
  *angle =
      static_cast<float>(std::atan2(static_cast<double>(by - ay), static_cast<double>(bx - ax)));
  return kOk;
}

// A shape without extent has no yaw.
float predict_yaw(const SdmPointF* points, int32_t n) {
  if (points == nullptr || n <= 0) return 0;
  // Bounds the index into kSdmYawVector. A longer shape is read from its start, so contour points
  // placed first would be counted in.
  n = std::min(n, kSdmInnerCount);
  float sum_x = 0, sum_y = 0;
  for (int i = 0; i < n; ++i) {
    sum_x += points[i].x;
    sum_y += points[i].y;
  }
  const float mean_x = sum_x / static_cast<float>(n);
  const float mean_y = sum_y / static_cast<float>(n);
  float spread = 0;
  for (int i = 0; i < n; ++i) {
    const float cx = points[i].x - mean_x;
    const float cy = points[i].y - mean_y;
    spread = cx * cx + spread;
    spread = cy * cy + spread;
  }
  const float length = static_cast<float>(std::sqrt(static_cast<double>(spread)));
  // Stops before the divisions below when the points coincide; the negated test also catches NaN.
  if (!(length > 0)) return 0;
  float yaw = 0;
  // Projects the centred shape, scaled to unit length, onto the yaw vector, so position and size
  // drop out. Points (0, 0) and (10, 0) have spread 50 and length 7.07, giving x values of -0.707
  // and 0.707; (0, 0) and (20, 0) give the same.
  for (int i = 0; i < n; ++i) {
    const float cx = (points[i].x - mean_x) / length;
    const float cy = (points[i].y - mean_y) / length;
    yaw += cx * kSdmYawVector[i].x + cy * kSdmYawVector[i].y;
  }
  return yaw;
}

// Fits the start shape to the previous one in place, each axis apart: x by weighted least squares
// over the flagged points, y from the eye height and point 19 alone. A flag is also the point's
// weight, and points with flag 0 neither count nor move.
int32_t affine_pnts_xy(SdmPointF* start, const SdmPointF* previous, int32_t n,
                       const int32_t* flags) {
  if (start == nullptr || previous == nullptr || flags == nullptr || n <= 3) return kSdmBadArgument;
  float sxx = 0, sx = 0, sxp = 0, sp = 0;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    if (flags[i] == 0) continue;
    const float weight = static_cast<float>(flags[i]);
    sxx += start[i].x * start[i].x * weight;
    sx += start[i].x * weight;
    sxp += weight * (start[i].x * previous[i].x);
    sp += weight * previous[i].x;
    total += flags[i];
  }
  // A zero total would divide by zero below, and point 19 is read for the vertical fit, so at
  // least 20 points are needed.
  if (total == 0 || n <= 19) return kSdmBadArgument;
  const float count = static_cast<float>(total);
  // The closed form of a line fit. Start x values 0 and 10 against previous 5 and 25, weight 1
  // each, give (2 * 250 - 10 * 30) / (2 * 100 - 10 * 10) = 2 and shift (30 - 10 * 2) / 2 = 5.
  const float scale_x = (sxp * count - sx * sp) / (count * sxx - sx * sx);
  const float shift_x = (sp - sx * scale_x) / count;
  // Points 4 and 8 stand for the eye height. The scale and shift below carry that height and point
  // 19 of the start exactly onto those of the previous shape.
  const float start_eyes = (start[4].y + start[8].y) * 0.5f;
  const float previous_eyes = (previous[4].y + previous[8].y) * 0.5f;
  const float scale_y = (previous[19].y - previous_eyes) / (start[19].y - start_eyes);
  const float shift_y = previous_eyes - scale_y * start_eyes;
  for (int i = 0; i < n; ++i) {
    if (flags[i] == 0) continue;
    // An axis whose scale reaches its limit is left alone, shift included. The fit can thus widen
    // x by less than a tenth and does not stretch y; the scale of 2 worked out above would leave x
    // unchanged.
    if (static_cast<double>(scale_x) < 1.1) start[i].x = scale_x * start[i].x + shift_x;
    if (scale_y < 1.0f) start[i].y = scale_y * start[i].y + shift_y;
  }
  return kOk;
}

namespace {

struct Distance {
  float x;
  float y;
};

// How far a point of a layout counts as having moved, from the whole-pixel moves a.
Distance distance_of(int n, int i, int code, int ax, int ay, bool calm_21) {
  const float fx = static_cast<float>(ax), fy = static_cast<float>(ay);
  // Upright and upside-down faces have level eyes, so the threefold factor falls on y; for the
  // other codes it falls on x. A larger distance means less smoothing in avg2pnts, so movement
  // across the eye shows up sooner.
  const bool level = code == kOrientUpright || code == kOrient180;
  const auto eyes = [&]() -> Distance {
    return level ? Distance{static_cast<float>(1.25 * ax), 3 * fy}
                 : Distance{3 * fx, static_cast<float>(1.25 * ay)};
  };
  switch (n) {
    case kDescentShape:
      // The shift drops the odd pixel, so a contour point that moved by one pixel counts as not
      // having moved.
      if (i <= 2) return {static_cast<float>(ax >> 1), static_cast<float>(ay >> 1)};
      if (i <= 10) return eyes();
      return {fx, fy};
    case kInnerShape:
      if (i <= 7) return eyes();
      return {fx, fy};
    case kFeatureShape:
      if (i <= 7) return {2 * fx, 2 * fy};
      return {fx, fy};
    case kShape21:
      if (i <= 4) return calm_21 ? Distance{fx / 3.0f, fy / 3.0f} : Distance{fx, fy};
      if (i <= 12) return {fx, 2 * fy};
      return {fx, fy};
    // Any count reaching this label is taken as 76, which holds because avg2pnts turns away other
    // layouts first.
    default:  // kShape76
      if (i <= 19) return {static_cast<float>(ax >> 1), static_cast<float>(ay >> 1)};
      if (i <= 43) return {fx, 2 * fy};
      return {fx, fy};
  }
}

}  // namespace

// Blends each point with its previous position, the more strongly the less it moved. Points that
// moved by c or more are not written, so out must already hold the values wanted for them, as it
// does when it is the current shape itself. Null arguments and unknown layouts return kOk with out
// untouched.
int32_t avg2pnts(const SdmPointF* previous, const SdmPointF* current, int32_t n, SdmPointF* out,
                 float c, int32_t code) {
  if (previous == nullptr || current == nullptr || out == nullptr) return kOk;
  if (n != kDescentShape && n != kInnerShape && n != kFeatureShape && n != kShape21 &&
      n != kShape76) {
    return kOk;
  }
  const float t = c / 3.0f;
  const float base = n == kFeatureShape ? 0.9f : 1.0f;
  bool calm_21 = false;
  if (n == kShape21) {
    float mean_x = 0, mean_y = 0;
    for (int i = 0; i < n; ++i) {
      mean_x += previous[i].x - current[i].x;
      mean_y += previous[i].y - current[i].y;
    }
    calm_21 = mean_x / 21.0f < t && mean_y / 21.0f < t;
  }
  for (int i = 0; i < n; ++i) {
    // Both positions are copied before out is written, which lets out be the same array as either
    // input.
    const SdmPointF before = previous[i];
    const SdmPointF now = current[i];
    const int ax = std::abs(to_int(before.x - now.x));
    const int ay = std::abs(to_int(before.y - now.y));
    const Distance d = distance_of(n, i, code, ax, ay, calm_21);
    if (d.x >= c || d.y >= c) continue;
    // With c = 6, t is 2 and a distance below 4 on both axes gets a weighted blend. The previous
    // position weighs 1 at distance 0, 0.8 at 2 and 0.7 at 3; from 4 up to 6 it is an even half.
    // The 16-point layout starts from 0.9, so it keeps a tenth of the new position even at rest.
    if (d.x < 2 * t && d.y < 2 * t) {
      const float wx =
          static_cast<float>(base + static_cast<double>(d.x) * -0.2 / static_cast<double>(t));
      const float wy =
          static_cast<float>(base + static_cast<double>(d.y) * -0.2 / static_cast<double>(t));
      out[i] = {wx * before.x + (1 - wx) * now.x, wy * before.y + (1 - wy) * now.y};
    } else {
      out[i] = {(before.x + now.x) * 0.5f, (before.y + now.y) * 0.5f};
    }
  }
  return kOk;
}

// A set with every point at the origin counts as empty, and so do a null pointer and n of 0.
int32_t check_pnts_in(const Point* points, int32_t n) {
  if (points == nullptr) return 0;
  for (int i = 0; i < n; ++i) {
    if (points[i].x != 0 || points[i].y != 0) return 1;
  }
  return 0;
}

// The inner lower lip never rises above the inner upper lip; lips less than a pixel apart close.
int32_t check_mouse_pnt(SdmPointF* points, int32_t n) {
  if (points == nullptr || n != kSdmPointCount) return kOk;
  // The upper points run forward while the lower ones run back, pairing 21 with 26, 22 with 25 and
  // 23 with 24.
  for (int k = 0; k < 3; ++k) {
    SdmPointF& upper = points[21 + k];
    SdmPointF& lower = points[26 - k];
    // Whole points are copied, x included. Upper y 50 over lower 48 moves the lower point up to
    // the upper; 50 over 50.5 moves the upper point down to the lower; 50 over 51 stays as it is.
    if (upper.y > lower.y) {
      lower = upper;
    } else if (upper.y > lower.y - 1) {
      upper = lower;
    }
  }
  return kOk;
}

// Both limits are allowed values, so keeping points on the pixels of an image w wide takes x1 = w
// - 1.
int32_t bound_output(Point* points, int32_t n, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (points == nullptr || n <= 0) return kSdmBadArgument;
  for (int i = 0; i < n; ++i) {
    if (points[i].x <= x0) points[i].x = x0;
    if (points[i].x >= x1) points[i].x = x1;
    if (points[i].y <= y0) points[i].y = y0;
    if (points[i].y >= y1) points[i].y = y1;
  }
  return kOk;
}

// The centre is the mean of the points, not the middle of their extent: x values 0, 0, 0 and 100
// give 25, with width 100.
int32_t get_pnts_ratio(const SdmPointF* points, int32_t n, SdmPointF* centre, float* width,
                       float* height) {
  if (points == nullptr || centre == nullptr || width == nullptr || height == nullptr || n < 4) {
    return kSdmRefused;
  }
  float sum_x = 0, sum_y = 0;
  float min_x = 100000, min_y = 100000, max_x = -100000, max_y = -100000;
  for (int i = 0; i < n; ++i) {
    sum_x += points[i].x;
    sum_y += points[i].y;
    min_x = std::min(min_x, points[i].x);
    max_x = std::max(max_x, points[i].x);
    min_y = std::min(min_y, points[i].y);
    max_y = std::max(max_y, points[i].y);
  }
  *centre = {sum_x / static_cast<float>(n), sum_y / static_cast<float>(n)};
  *width = max_x - min_x;
  *height = max_y - min_y;
  return kOk;
}

// The turned box's corners, ordered: the one with the largest x second, then of the rest the
// lowest third and the highest first, and the last one fourth.
int32_t affine_bound(SdmPointF* corners, const float* matrix, const int32_t* box) {
  // The box holds left, top, right and bottom, not a size, and the matrix is two rows of three
  // with the shift last in each row.
  if (corners == nullptr || matrix == nullptr || box == nullptr) return kSdmBadArgument;
  const float left = static_cast<float>(box[0]), top = static_cast<float>(box[1]);
  const float right = static_cast<float>(box[2]), bottom = static_cast<float>(box[3]);
  SdmPointF turned[4];
  const SdmPointF plain[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (int i = 0; i < 4; ++i) {
    turned[i] = {matrix[2] + (matrix[0] * plain[i].x + matrix[1] * plain[i].y),
                 matrix[5] + (matrix[3] * plain[i].x + matrix[4] * plain[i].y)};
  }
  bool used[4] = {false, false, false, false};
  // Takes one corner out of those still unused. The comparison is strict, so on a tie the lower
  // index wins.
  const auto pick = [&](bool by_x, bool largest) {
    int best = -1;
    float value = largest ? -1000.0f : 1000.0f;
    for (int i = 0; i < 4; ++i) {
      if (used[i]) continue;
      const float v = by_x ? turned[i].x : turned[i].y;
      if (largest ? v > value : v < value) {
        value = v;
        best = i;
      }
    }
    // Reached when no remaining value lies on the near side of the 1000 seeds. Taking the first
    // unused corner keeps best a valid index.
    if (best < 0) {
      for (int i = 0; i < 4 && best < 0; ++i) best = used[i] ? -1 : i;
    }
    used[best] = true;
    return turned[best];
  };
  // The order of the picks matters, since each removes a corner from the next. An unturned box
  // from (0, 0) to (10, 10) gives (10, 0), then (10, 10), then (0, 0), then (0, 10), so the stored
  // corners run round the box.
  corners[1] = pick(true, true);
  corners[2] = pick(false, true);
  corners[0] = pick(false, false);
  corners[3] = pick(false, false);
  return kOk;
}

// Joins the corners in the order given and the last back to the first. They should follow the
// outline; otherwise two of the lines become diagonals.
int32_t zero2edge(SdmWorkImage* image, const SdmPointF* corners) {
  if (image == nullptr || image->data == nullptr || corners == nullptr) return kSdmBadArgument;
  for (int i = 0; i < 4; ++i) {
    const SdmPointF from = corners[i];
    const SdmPointF to = corners[(i + 1) % 4];
    // Dropped on purpose: the line refuses only the null image checked above.
    (void)set_line(image, from.x, from.y, to.x, to.y);
  }
  return kOk;
}

// Clears a band seven pixels across along the segment, from two before to four after the line.
int32_t set_line(SdmWorkImage* image, float x0, float y0, float x1, float y1) {
  if (image == nullptr || image->data == nullptr) return kSdmBadArgument;
  int32_t* values = elements<int32_t>(image);
  const int width = image->width;
  const int height = image->height;
  // Choosing the longer axis keeps the slope at 1 or less, so the line has no gaps from one step
  // to the next.
  const bool by_columns = std::fabs(y0 - y1) <= std::fabs(x0 - x1);
  // Walk along the major axis from its smaller end; u is that axis, v the other.
  float u0 = by_columns ? x0 : y0, v0 = by_columns ? y0 : x0;
  float u1 = by_columns ? x1 : y1, v1 = by_columns ? y1 : x1;
  if (u1 < u0) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  // Fixed point with 16 fraction bits: from (10, 20) to (110, 70) the step is 32768, half a row
  // per column. A segment of no length would divide by zero, hence the 0.
  const int64_t step = u1 != u0 ? static_cast<int64_t>((v1 - v0) * 65536 / (u1 - u0)) : 0;
  int64_t position = static_cast<int64_t>(v0 * 65536);
  const int along = by_columns ? width : height;
  const int across = by_columns ? height : width;
  for (int u = to_int(u0); u < to_int(u1); ++u, position += step) {
    // Columns or rows outside the image are skipped, but the loop header still advances position,
    // so the line stays true where it enters the image.
    if (u < 0 || u >= along) continue;
    const int64_t v = position / 65536;
    // Keeps v between 7 and across - 7, so the band from v - 2 to v + 4 stays inside the image.
    // Where the line runs closer to the border, nothing is cleared.
    if (v <= 6 || v > across - 7) continue;
    for (int64_t k = v - 2; k <= v + 4; ++k) {
      // Uses the width as the row stride, so the image must hold its rows without padding.
      const size_t index = by_columns ? static_cast<size_t>(k) * width + u
                                      : static_cast<size_t>(u) * width + static_cast<size_t>(k);
      values[index] = 0;
    }
  }
  return kOk;
}

}  // namespace quarnel
