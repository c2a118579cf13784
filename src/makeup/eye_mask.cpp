// Brow and eye curves, and the eye masks: the eye template warped onto an eye's four points, its
// upper half by the corners and the top point, its lower half by the corners and the bottom point,
// joined at the corner line and box-smoothed by the eye's size.
#include <cstring>
#include <limits>

#include "base/buffer.h"
#include "base/draw/draw.h"
#include "base/mask/fill.h"
#include "base/maths/maths.h"
#include "base/resize/resize.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// The distance between two eye corners, saturated to what the integer square root takes.
int32_t corner_distance(Point a, Point b) {
  return static_cast<int32_t>(qfmLSQRT(static_cast<uint32_t>(
      std::min<int64_t>(squared_distance(a, b), std::numeric_limits<uint32_t>::max()))));
}

// Keeps one half of each warp: the upper warp above the corner line, the lower one below.
void join_halves(const AreaMask& upper, const AreaMask& lower, const Point* p) {
  // With x to the right, y down and p[0] left of p[2], an ordinary eye leaves both flags false:
  // corners (0,0) and (10,0), top (5,-4) and bottom (5,4) give 10 * -4 = -40 and then +40. A flag
  // turns true when its point has crossed the corner line.
  const Point chord = p[2] - p[0];
  const bool up = cross(chord, p[1] - p[0]) > 0;
  const bool down = cross(chord, p[3] - p[0]) < 0;
  const Rect& r = upper.rect;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* kept = upper.data + static_cast<ptrdiff_t>(y - r.top) * upper.pitch;
    // Both masks must cover the same rectangle, since upper.rect also sets the rows and columns
    // read from lower.
    const uint8_t* other = lower.data + static_cast<ptrdiff_t>(y - r.top) * lower.pitch;
    for (int32_t x = r.left; x < r.right; ++x, ++kept, ++other) {
      // This chord runs from p[2] to p[0], so the sign is the reverse of the tests above. Pixel
      // (5,2) of that eye gives -10 * 2 = -20 and takes the lower warp; a pixel on the line gives
      // 0 and keeps the upper one.
      const int64_t side = cross(p[0] - p[2], Point{x, y} - p[2]);
      if (up == down) {
        // Equal flags mean that both points are on their own sides or that both have crossed. In
        // the second case no opening is left and the whole mask is cleared.
        if (up) {
          *kept = 0;
        } else if (side < 0) {
          *kept = *other;
        }
      } else if (up) {
        // Both points lie below the line here, so the opening is the lower warp less the upper
        // one. The last two branches do the reverse for two points above it.
        if (side > 0) {
          *kept = 0;
        } else {
          *kept = *kept == 0 ? *other : (*other != 0 ? static_cast<uint8_t>(255 - *kept) : 0);
        }
      } else if (side < 0) {
        *kept = 0;
      } else if (*kept != 0 && *other != 0) {
        *kept = static_cast<uint8_t>(255 - *other);
      }
    }
  }
}

// On success with a non-empty rectangle the caller owns the new mask. Errors and an empty
// rectangle leave *out as it was, so the caller has to clear it beforehand to tell these cases
// apart.
int32_t create_eye_mask(MemHandle memory, const Point* p, AreaMask* out,
                        const MakeupModel* eye_model, bool mirror) {
  if (!p || !out) return kErrInvalidParam;
  if (!eye_model || eye_model->image.format == 0) return kMakeupNoEyeTemplate;
  if (eye_model->count != 4 || !eye_model->points) return kMakeupBadPointCount;
  const Offscreen& image = eye_model->image;
  if (!readable_gray(image)) return kMakeupTemplateFormat;
  const int32_t w = image.width, h = image.height;
  const Rect whole = {0, 0, w, h};
  AreaMask work{}, temporary{};
  // The mask meant for the caller is not in this guard, so each failure after its creation must
  // release it by hand.
  const ScopeExit release([&] {
    qfmAreaMaskRelease(memory, &work);
    qfmAreaMaskRelease(memory, &temporary);
  });
  if (qfmAreaMaskCreate(memory, &work, &whole) != kOk) return kErrOutOfMemory;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = work.data + static_cast<ptrdiff_t>(y) * work.pitch;
    std::memcpy(row, image.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * image.pi32Pitch[0],
                static_cast<size_t>(w));
    if (mirror) std::reverse(row, row + w);
  }
  Point stand[4];
  for (int k = 0; k < 4; ++k) {
    stand[k] = mirror ? mirrored_point(eye_model->points[k], w) : eye_model->points[k];
  }
  // Reversing a row sends column x to w - 1 - x. With w = 100, corners at columns 10 and 80 land
  // on 89 and 19, so they swap places here to keep the left one paired with p[0].
  const Point upper_template[3] = {mirror ? stand[2] : stand[0], stand[1],
                                   mirror ? stand[0] : stand[2]};
  const Point lower_template[3] = {mirror ? stand[2] : stand[0], stand[3],
                                   mirror ? stand[0] : stand[2]};
  const Point upper_face[3] = {p[0], p[1], p[2]};
  const Point lower_face[3] = {p[0], p[3], p[2]};
  // One rectangle holds both warps, which lets join_halves walk them in step.
  Rect r = unite(qfmDeformRectByThreePts(whole, upper_template, upper_face),
                 qfmDeformRectByThreePts(whole, lower_template, lower_face));
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  if (r.empty()) return kOk;
  // The size is worked out in 64 bits with rows rounded up to 4 bytes: a width of 5 and 10 rows
  // count as 8 * 10 = 80.
  if (round_up<int64_t>(int64_t{r.right} - r.left, 4) * (int64_t{r.bottom} - r.top) > INT32_MAX) {
    return kErrOutOfMemory;
  }
  AreaMask mask{};
  if (qfmAreaMaskCreate(memory, &mask, &r) != kOk) return kErrOutOfMemory;
  if (qfmAreaMaskCreate(memory, &temporary, &r) != kOk) {
    qfmAreaMaskRelease(memory, &mask);
    return kErrOutOfMemory;
  }
  // join_halves reads every pixel of both masks, so whatever a warp leaves unwritten must already
  // be 0.
  qfmAreaMaskSet(&mask, 0);
  qfmAreaMaskSet(&temporary, 0);
  int32_t warped = qfmDeformMaskByThreePts(memory, &work, upper_template, upper_face, &mask,
                                           nullptr, kWarpAffine);
  if (warped == kOk) {
    warped = qfmDeformMaskByThreePts(memory, &work, lower_template, lower_face, &temporary, nullptr,
                                     kWarpAffine);
  }
  if (warped != kOk) {
    qfmAreaMaskRelease(memory, &mask);
    return warped;
  }
  // The join comes before the smoothing so that the seam along the corner line is softened too.
  join_halves(mask, temporary, p);
  // A box of a sixteenth of the eye's width, at most 16 pixels.
  const int32_t window = std::min(corner_distance(p[0], p[1]) / 16, 16);
  if (qfmSmoothBlock(memory, mask.data, mask.pitch, kBlockU8, mask.data, mask.pitch, kBlockU8,
                     r.width(), r.height(), window) != kOk) {
    qfmAreaMaskRelease(memory, &mask);
    return kErrOutOfMemory;
  }
  *out = mask;
  return kOk;
}

}  // namespace

// The arcs run p[0], p[1], p[2] and back p[2], p[3], p[0]. The result starts and ends on the same
// point, and the far corner sits at index *upper_count - 1. Neither p nor out is checked for null
// here.
int32_t closed_two_arc_curve(MemHandle memory, const Point* p, int32_t scale, Curve* out,
                             int32_t* upper_count) {
  Curve upper{}, lower{};
  const ScopeExit release([&] {
    qfmReleaseCurve(memory, &upper);
    qfmReleaseCurve(memory, &lower);
  });
  const Point upper_points[3] = {p[0], p[1], p[2]};
  const Point lower_points[3] = {p[2], p[3], p[0]};
  if (const int32_t result = CreateBSpline(memory, upper_points, 3, &upper, scale)) return result;
  if (const int32_t result = CreateBSpline(memory, lower_points, 3, &lower, scale)) return result;
  const int32_t nu = upper.count, nl = lower.count;
  auto closed = Buffer<Point>::allocate(memory, int64_t{nu} + nl - 1);
  if (!closed) return kErrOutOfMemory;
  std::memcpy(closed.data(), upper.points, sizeof(Point) * nu);
  // The lower arc's two end points are left out, as the corners already have their places. With nu
  // = 5 and nl = 4, its inner points go to 5 and 6, the far corner is 4, and 0 and 7 hold the
  // start.
  for (int32_t i = 1; i + 1 < nl; ++i) closed[nu + i - 1] = lower.points[i];
  const Point start = rounded_midpoint(upper.points[0], lower.points[nl - 1]);
  closed[0] = start;
  closed[nu + nl - 2] = start;
  closed[nu - 1] = rounded_midpoint(upper.points[nu - 1], lower.points[0]);
  if (upper_count) *upper_count = nu;
  out->count = nu + nl - 1;
  // Ownership of the points passes to the caller. Nothing can fail after this, so *out is never
  // left half filled.
  out->points = closed.release();
  return kOk;
}

extern "C" {

int32_t qfmCreateEyebrowCurve(MemHandle memory, const Point* points, int32_t count, Curve* out) {
  if (!points || !out) return kErrInvalidParam;
  if (count != 3) return kMakeupBadPointCount;
  return CreateBSpline(memory, points, 3, out, 1);
}

int32_t qfmCreateEyeCurve(MemHandle memory, const Point* p, int32_t count, Curve* out,
                          int32_t* upper_count) {
  if (!p || !out) return kErrInvalidParam;
  if (count != 4) return kMakeupBadPointCount;
  return closed_two_arc_curve(memory, p, 1, out, upper_count);
}

int32_t qfmCreateLeftEyeMask(MemHandle memory, const Point* points, AreaMask* out,
                             const MakeupModel* eye_model) {
  return create_eye_mask(memory, points, out, eye_model, false);
}

int32_t qfmCreateRightEyeMask(MemHandle memory, const Point* points, AreaMask* out,
                              const MakeupModel* eye_model) {
  return create_eye_mask(memory, points, out, eye_model, true);
}

int32_t qfmCreateEyeMask(MemHandle memory, const Curve* curve, int32_t far_corner, AreaMask* out) {
  if (!curve || !out) return kErrInvalidParam;
  if (!curve->points || curve->count < 1) return kMakeupFailed;
  const Point* c = curve->points;
  const int32_t n = curve->count;
  // The clamp keeps c[k - 1] inside the curve for a far_corner of 0 or one past the count.
  const int32_t k = std::clamp(far_corner, 1, n);
  // A margin of a 32nd of the eye's width, 2 to 8 pixels.
  const int32_t margin = std::clamp(corner_distance(c[0], c[k - 1]) / 32, 2, 8);
  const Rect box = extremes({c, static_cast<size_t>(n)});
  // The margin keeps a ring free of curve points for the outside fill. Right and bottom are
  // exclusive, hence the extra 1. Left and top may be negative, as drawing is relative to the
  // rectangle.
  const Rect rect = {box.left - margin, box.top - margin, box.right + margin + 1,
                     box.bottom + margin + 1};
  if (round_up<int64_t>(int64_t{rect.right} - rect.left, 4) * (int64_t{rect.bottom} - rect.top) >
      INT32_MAX) {
    return kErrOutOfMemory;
  }
  AreaMask mask{};
  if (qfmAreaMaskCreate(memory, &mask, &rect) != kOk) return kErrOutOfMemory;
  qfmAreaMaskSet(&mask, 0);
  const Offscreen gray = {kInteriorGray, rect.width(), rect.height(), {mask.data}, {mask.pitch}};
  for (int32_t i = 0; i < n; ++i) {
    // The modulo joins the last point to the first, which closes an open curve as well.
    const Point from = c[i] - top_left(rect), to = c[(i + 1) % n] - top_left(rect);
    if (const int32_t result = qfmDrawLineInImage(&gray, from, to, 0xFFFFFF, 0)) {
      qfmAreaMaskRelease(memory, &mask);
      return result;
    }
  }
  MakeupMask plane{};
  qfmAreaMask2Mask(&plane, &mask);
  const Point corners[4] = {
      {0, 0}, {plane.width - 1, 0}, {0, plane.height - 1}, {plane.width - 1, plane.height - 1}};
  // The margin ring joins the four corners and holds more than one pixel, so a corner still 0
  // whose fill counts nothing had no room for the fill's spans.
  for (const Point& corner : corners) {
    // This is read before the fill, which writes to the same plane. Once the first fill has gone
    // round the ring, a later corner may count nothing without that being an error.
    const bool unfilled = view_of(plane).at(corner.x, corner.y) == 0;
    if (qfmMaskFillBySeed(memory, &plane, &plane, nullptr, corner.x, corner.y, nullptr, 0, nullptr,
                          1) == 0 &&
        unfilled) {
      qfmAreaMaskRelease(memory, &mask);
      return kErrOutOfMemory;
    }
  }
  qfmMaskFill(&plane, 0, nullptr, 0, nullptr, 255);
  if (qfmSmoothBlock(memory, mask.data, mask.pitch, kBlockU8, mask.data, mask.pitch, kBlockU8,
                     plane.width, plane.height, 2 * margin) != kOk) {
    qfmAreaMaskRelease(memory, &mask);
    return kErrOutOfMemory;
  }
  *out = mask;
  return kOk;
}

int32_t qfmGetStandEye4Pts(Point* out, const MakeupModel* model) {
  if (!out) return kErrInvalidParam;
  // A missing or short model still returns kOk and leaves the output untouched, so the caller must
  // set its own defaults first.
  if (model && model->image.format != 0 && model->points && model->count >= 4) {
    std::memcpy(out, model->points, sizeof(Point) * 4);
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
