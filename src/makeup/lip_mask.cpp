// Lip curves and lip masks. The template mask warps the lip template piecewise onto six lip
// points: each lip by its own triple (the upper lip in two halves when its bow is pronounced),
// and, for an open mouth, the gap between the lips cut out again half by half. The curve mask
// fills the ring between the outer and the inner lip polygons.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/buffer.h"
#include "base/maths/maths.h"
#include "base/resize/resize.h"
#include "makeup/lip.h"

namespace quarnel {
namespace {

// Closed curve of two arcs q0 q1 q2 and q2 q3 q0, joined as the eye curve.
[[nodiscard]] int32_t four_point_curve(MemHandle memory, const Point* q, Curve* out,
                                       int32_t scale) {
  // The curve is built in a local record first, so a failure returns with the caller's old curve
  // still in place. The old one is released just before it is replaced.
  Curve built{};
  if (const int32_t result = closed_two_arc_curve(memory, q, scale, &built, nullptr)) {
    return result;
  }
  qfmReleaseCurve(memory, out);
  *out = built;
  return kOk;
}

// Closed curve from seven points as three splines: q0 q1 q2, then q2 q3 q4, then q4 q5 q6 q0. Each
// starts at the point where the one before ends and the last returns to q0, so their points laid
// end to end form one outline. The old curve in out is released once nothing more can fail.
int32_t seven_point_curve(MemHandle memory, const Point* q, Curve* out, int32_t scale) {
  Curve arcs[3] = {};
  const ScopeExit release([&] {
    for (Curve& arc : arcs) qfmReleaseCurve(memory, &arc);
  });
  const Point a[3] = {q[0], q[1], q[2]}, b[3] = {q[2], q[3], q[4]}, c[4] = {q[4], q[5], q[6], q[0]};
  if (const int32_t r = CreateBSpline(memory, a, 3, &arcs[0], scale)) return r;
  if (const int32_t r = CreateBSpline(memory, b, 3, &arcs[1], scale)) return r;
  if (const int32_t r = CreateBSpline(memory, c, 4, &arcs[2], scale)) return r;
  const int64_t total = int64_t{arcs[0].count} + arcs[1].count + arcs[2].count;
  auto joined = Buffer<Point>::allocate(memory, total);
  if (!joined) return kErrOutOfMemory;
  int64_t at = 0;
  for (const Curve& arc : arcs) {
    std::memcpy(joined.data() + at, arc.points, sizeof(Point) * arc.count);
    at += arc.count;
  }
  qfmReleaseCurve(memory, out);
  out->count = static_cast<int32_t>(total);
  out->points = joined.release();
  return kOk;
}

// The point count picks the construction. A count other than 4 or 7 returns kOk and leaves out as
// it was, so success alone does not mean that a curve was built.
[[nodiscard]] int32_t lip_curve(MemHandle memory, const Point* points, int32_t count, Curve* out,
                                int32_t scale) {
  if (!points || !out) return kErrInvalidParam;
  if (count == 4) return four_point_curve(memory, points, out, scale);
  if (count == 7) return seven_point_curve(memory, points, out, scale);
  return kOk;
}

// Takes coordinates in the system of mask.rect: with a rect starting at (100, 50), pixel (103, 52)
// is row 2, column 3. There is no bounds check, so callers must stay inside the rect.
uint8_t& at(const AreaMask& mask, int32_t x, int32_t y) {
  return mask.data[static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch + (x - mask.rect.left)];
}

// Pairs rows by position and ignores where the two rects lie. The source sets the extent, so the
// destination must be at least as large; the pitches may differ.
void copy_mask(const AreaMask& source, const AreaMask& destination) {
  for (int32_t y = 0; y < source.rect.height(); ++y) {
    std::memcpy(destination.data + static_cast<ptrdiff_t>(y) * destination.pitch,
                source.data + static_cast<ptrdiff_t>(y) * source.pitch,
                static_cast<size_t>(source.rect.width()));
  }
}

// Warps the non-zero part of `part` by the triple into the output, keeping the maximum.
void draw_part(MemHandle memory, const AreaMask& part, const Point* templ, const Point* face,
               const AreaMask& output) {
  Rect valid{};
  qfmAreaMaskValid(&valid, &part, qfmfunIsMore, 0);
  if (valid.empty()) return;
  // Warping the box of the set pixels limits the work to the area they can reach. The view shares
  // its pixels with output, so the maximum lands there directly, and the zeros of one part do not
  // erase another part.
  const Rect warped = qfmDeformRectByThreePts(valid, templ, face);
  AreaMask view{};
  qfmAreaMaskTrim(&view, &output, &warped);
  if (!view.data || view.rect.empty()) return;
  // Dropped on purpose: a warp of mode 0 allocates nothing and refuses only null records.
  (void)qfmDeformMaskByThreePts(memory, &part, templ, face, &view, qfmfunMax, 0);
}

// Clears, per column, the rows above (`above`) or below the profile's entry.
void clear_by_profile(const AreaMask& mask, const int32_t* profile, bool above) {
  for (int32_t x = 0; x < mask.rect.width(); ++x) {
    // Extrapolated profile entries can run past the mask, hence the clamp. The entry row belongs
    // to the lower side: with height 10 and entry 4, one call keeps rows 4 to 9 and the other rows
    // 0 to 3, so the two cuts meet without gap or overlap.
    const int32_t entry = std::clamp(profile[x], 0, mask.rect.height());
    const int32_t from = above ? 0 : entry, to = above ? entry : mask.rect.height();
    for (int32_t y = from; y < to; ++y) mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x] = 0;
  }
}

// Private copy of the template with tightly packed rows; a width of 0 stands for no template. Both
// lips use t[0] and t[2], the upper adds t[1], the lower t[3], and t[4] and t[5] bound the gap.
struct Template {
  Buffer<uint8_t> pixels;
  int32_t width = 0, height = 0;
  Point t[6] = {};
  AreaMask view() const { return {pixels.data(), width, {0, 0, width, height}}; }
};

// Cuts the template into parts, warps them into one output and then subtracts the gap. Without a
// template, or with an empty warped area, it returns kOk and leaves out untouched, so callers must
// check its data. On success out is overwritten without a release, hence it must not own a mask on
// entry.
[[nodiscard]] int32_t create_lip_mask(MemHandle memory, Point* p, AreaMask* out,
                                      const MakeupModel* model, int32_t closed, bool older) {
  if (!p || !out) return kErrInvalidParam;
  Template templ;
  if (model) {
    if (model->count != 6 || !model->points) return kMakeupBadPointCount;
    const Offscreen& image = model->image;
    if (!readable_gray(image)) return kMakeupTemplateFormat;
    // The rows are kept at a pitch of the width, as the profile and the seed search read them.
    templ.width = image.width;
    templ.height = image.height;
    templ.pixels = Buffer<uint8_t>::allocate(memory, int64_t{image.width} * image.height);
    if (!templ.pixels) return kErrOutOfMemory;
    for (int32_t y = 0; y < image.height; ++y) {
      std::memcpy(templ.pixels.data() + static_cast<ptrdiff_t>(y) * image.width,
                  image.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * image.pi32Pitch[0],
                  static_cast<size_t>(image.width));
    }
    std::memcpy(templ.t, model->points, sizeof(templ.t));
  }
  // This changes the caller's points: both inner points collapse onto one spot, for instance (80,
  // 120) from (80, 100) and (80, 140). It comes before the template check, so the caller gets them
  // without a template too.
  if (closed) p[4] = p[5] = midpoint(p[1], p[3]);
  if (templ.width == 0) return kOk;  // Without a template there is nothing to warp.
  const Point* t = templ.t;
  const Rect whole = {0, 0, templ.width, templ.height};
  AreaMask filled{}, scratch{};
  // Zeroed because the profile search can leave columns unwritten. An entry of 0 keeps such a
  // column whole for the lower lip and clears it for the upper one.
  auto profile = Buffer<int32_t>::zeroed(memory, templ.width);
  // Covers the two working masks only. The output created later is not in it, so a failing return
  // after that point has to release the output itself.
  const ScopeExit release([&] {
    qfmAreaMaskRelease(memory, &filled);
    qfmAreaMaskRelease(memory, &scratch);
  });
  if (!profile || qfmAreaMaskCreate(memory, &filled, &whole) != kOk ||
      qfmAreaMaskCreate(memory, &scratch, &whole) != kOk) {
    return kErrOutOfMemory;
  }
  const AreaMask source = templ.view();
  copy_mask(source, filled);
  const Point chord = p[2] - p[0];
  // The limit scales with the chord. For corners at (0, 0) and (160, 0) the right side is -25600,
  // so the cross product must fall below -1600, which means p[1] more than 10 rows above the
  // chord. The lips are then parted along the straight chord, otherwise along the profile.
  const bool flat = 16 * cross(chord, p[1] - p[2]) < -squared_distance(p[2], p[0]);
  if (!flat) qfmGetMouthLineProfile(profile.data(), &source, t);
  MakeupMask plane{};
  qfmAreaMask2Mask(&plane, &filled);
  Point seed{};
  qfmFindCentreSeed(&seed, templ.pixels.data(), templ.width, templ.width, templ.height);
  int32_t written = 0;
  if (!older) {
    // Closes the mouth opening: from the seed, values below 230 become 255 in filled, while the
    // template pixels stay as they were for the later subtraction. This runs before the output
    // exists, so the plain return leaks nothing.
    if (const int32_t result = fill_by_seed(memory, &plane, &plane, nullptr, seed.x, seed.y,
                                            qfmfunIsLess, 230, nullptr, 255, &written)) {
      return result;
    }
  }
  Rect target = unite(qfmDeformRectByThreePts(whole, std::array<Point, 3>{t[0], t[1], t[2]}.data(),
                                              std::array<Point, 3>{p[0], p[1], p[2]}.data()),
                      qfmDeformRectByThreePts(whole, std::array<Point, 3>{t[0], t[3], t[2]}.data(),
                                              std::array<Point, 3>{p[0], p[3], p[2]}.data()));
  // Clips at the left and top only. The right and bottom may lie beyond the image, whose size is
  // not passed in, so users of the mask have to trim it.
  target.left = std::max(target.left, 0);
  target.top = std::max(target.top, 0);
  if (target.empty()) return kOk;
  if (round_up<int64_t>(int64_t{target.right} - target.left, 4) *
          (int64_t{target.bottom} - target.top) >
      std::numeric_limits<int32_t>::max()) {
    return kErrOutOfMemory;
  }
  AreaMask output{};
  if (qfmAreaMaskCreate(memory, &output, &target) != kOk) return kErrOutOfMemory;
  // The parts are merged by maximum, so leftover values would show through an uncleared output.
  qfmAreaMaskSet(&output, 0);
  const auto part = [&](const Point* templ_triple, const Point* face_triple) {
    draw_part(memory, scratch, templ_triple, face_triple, output);
  };
  // The lower lip.
  copy_mask(filled, scratch);
  if (!flat) {
    clear_by_profile(scratch, profile.data(), true);
  } else {
    // Going from t[0] to t[2] clears the side above the chord. The upper lip passes the same
    // points in reverse and loses the side below.
    qfmTrimMaskBy2Pt(&scratch, t[0], t[2], &filled, 0);
  }
  const Point lower_t[3] = {t[0], t[3], t[2]}, lower_p[3] = {p[0], p[3], p[2]};
  part(lower_t, lower_p);
  // The upper lip.
  copy_mask(filled, scratch);
  if (flat) {
    qfmTrimMaskBy2Pt(&scratch, t[2], t[0], &filled, 0);
    const Point upper_t[3] = {t[0], t[1], t[2]}, upper_p[3] = {p[0], p[1], p[2]};
    part(upper_t, upper_p);
  } else {
    clear_by_profile(scratch, profile.data(), false);
    // The last argument puts back a disc around the seam t[1] t[4], in this half and in the other.
    // The halves are warped by different triples, and the overlap helps to keep a crack from
    // opening between them.
    qfmTrimMaskBy2Pt(&scratch, t[1], t[4], &filled, 1);
    const Point left_t[3] = {t[0], t[1], t[4]}, left_p[3] = {p[0], p[1], p[4]};
    part(left_t, left_p);
    copy_mask(filled, scratch);
    clear_by_profile(scratch, profile.data(), false);
    qfmTrimMaskBy2Pt(&scratch, t[4], t[1], &filled, 1);
    const Point right_t[3] = {t[2], t[1], t[4]}, right_p[3] = {p[2], p[1], p[4]};
    part(right_t, right_p);
  }
  if (!closed) {
    // The gap alone: 255 where the fill closed it, 0 on the lips and outside.
    for (int32_t y = 0; y < templ.height; ++y) {
      for (int32_t x = 0; x < templ.width; ++x) {
        uint8_t& value = at(filled, x, y);
        // Overwrites filled, which is why both lips are drawn before this. A gap pixel of 40 in
        // the template gives 255 - 40 = 215, and a lip pixel the fill left alone gives 0. The
        // maximum stops a negative difference from wrapping.
        value = static_cast<uint8_t>(std::max(value - at(source, x, y), 0));
      }
    }
    const Point halves_t[2][3] = {{t[0], t[4], t[5]}, {t[2], t[4], t[5]}};
    const Point halves_p[2][3] = {{p[0], p[4], p[5]}, {p[2], p[4], p[5]}};
    for (int half = 0; half < 2; ++half) {
      copy_mask(filled, scratch);
      qfmTrimMaskBy2Pt(&scratch, half == 0 ? t[4] : t[5], half == 0 ? t[5] : t[4], &filled,
                       older ? 0 : 1);
      Rect valid{};
      qfmAreaMaskValid(&valid, &scratch, qfmfunIsMore, 0);
      if (valid.empty()) continue;
      const Rect warped =
          intersect(qfmDeformRectByThreePts(valid, halves_t[half], halves_p[half]), output.rect);
      if (warped.empty()) continue;
      if (older) {
        AreaMask view{};
        qfmAreaMaskTrim(&view, &output, &warped);
        if (const int32_t result = qfmDeformMaskByThreePts(memory, &scratch, halves_t[half],
                                                           halves_p[half], &view, qfmfunSub, 0)) {
          qfmAreaMaskRelease(memory, &output);
          return result;
        }
        continue;
      }
      // The subtraction runs on a copy because the restored disc lets a half reach across the line
      // p[4] p[5]. Working on the output directly would subtract the shared strip twice.
      AreaMask temporary{};
      if (qfmAreaMaskCreate(memory, &temporary, &warped) != kOk) {
        qfmAreaMaskRelease(memory, &output);
        return kErrOutOfMemory;
      }
      for (int32_t y = warped.top; y < warped.bottom; ++y) {
        for (int32_t x = warped.left; x < warped.right; ++x) at(temporary, x, y) = at(output, x, y);
      }
      if (const int32_t result = qfmDeformMaskByThreePts(
              memory, &scratch, halves_t[half], halves_p[half], &temporary, qfmfunSub, 0)) {
        qfmAreaMaskRelease(memory, &temporary);
        qfmAreaMaskRelease(memory, &output);
        return result;
      }
      const Point line = p[5] - p[4];
      for (int32_t y = warped.top; y < warped.bottom; ++y) {
        for (int32_t x = warped.left; x < warped.right; ++x) {
          const int64_t side = cross(line, Point{x, y} - p[4]);
          // Copies back the pixels on this half's own side. Half 1 includes the line itself, so no
          // pixel is taken twice. If p[4] and p[5] coincide, side is 0 everywhere and half 1 alone
          // writes.
          if ((half == 0 && side > 0) || (half == 1 && side <= 0)) {
            at(output, x, y) = at(temporary, x, y);
          }
        }
      }
      qfmAreaMaskRelease(memory, &temporary);
    }
  }
  *out = output;
  return kOk;
}

// Draws the closed polygon of a fixed-point curve into a mask and fills from its border, leaving
// 255 outside the polygon and 0 on and inside it.
int32_t outside_of(MemHandle memory, const Curve& curve, int32_t scale, const AreaMask& mask) {
  qfmAreaMaskSet(&mask, 0);
  const int32_t w = mask.rect.width(), h = mask.rect.height();
  const Point shift = {mask.rect.left * scale, mask.rect.top * scale};
  for (int32_t i = 0; i < curve.count; ++i) {
    const Point from = curve.points[i] - shift;
    // The modulo joins the last point to the first; an open outline would let the fill run inside.
    const Point to = curve.points[(i + 1) % curve.count] - shift;
    qfmDrawFloatLineInGray(mask.data, mask.pitch, w, h, from, to, scale, 255);
  }
  MakeupMask plane{};
  qfmAreaMask2Mask(&plane, &mask);
  const auto fill = [&](int32_t x, int32_t y) {
    // A fill turns the connected outside to 255. Starting again from such a pixel would invert it
    // back to 0, hence the skip. Border pixels the earlier fills did not reach get a fill of their
    // own.
    if (plane.data[static_cast<ptrdiff_t>(y) * plane.pitch + x] == 255) return kOk;
    return qfmFillInvertUphill(memory, &plane, x, y);
  };
  for (int32_t x = 0; x < w; ++x) {
    if (fill(x, 0) != kOk || fill(x, h - 1) != kOk) return kErrOutOfMemory;
  }
  for (int32_t y = 1; y + 1 < h; ++y) {
    if (fill(0, y) != kOk || fill(w - 1, y) != kOk) return kErrOutOfMemory;
  }
  return kOk;
}

}  // namespace

extern "C" {

int32_t qfmCreateOuterLipCurve(MemHandle memory, const Point* points, int32_t count, Curve* out,
                               int32_t scale) {
  return lip_curve(memory, points, count, out, scale);
}

int32_t qfmCreateInnerLipCurve(MemHandle memory, const Point* points, int32_t count, Curve* out,
                               int32_t scale) {
  return lip_curve(memory, points, count, out, scale);
}

// Clears the side that lies to the left when going from a to b, seen on screen with y pointing
// down; swapping the points clears the other side. With restore set, a disc with the segment a b
// as its diameter is then copied back from source.
void qfmTrimMaskBy2Pt(const AreaMask* mask, Point a, Point b, const AreaMask* source,
                      int32_t restore) {
  if (!mask || !mask->data) return;
  const Rect& r = mask->rect;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    int64_t from = r.left, to = r.left;  // The cleared columns [from, to).
    if (a.y == b.y) {
      const bool clear = b.x < a.x ? y >= a.y : y < a.y;
      if (clear) to = r.right;
    } else {
      // Column where the line crosses row y. For a = (0, 0) and b = (10, 20), row 10 gives 0 +
      // (-10 * 10) / -20 = 5, and as a.y is less than b.y the columns from 5 to the right edge are
      // cleared.
      const int64_t x = a.x + (int64_t{a.x} - b.x) * (int64_t{y} - a.y) / (int64_t{a.y} - b.y);
      if (a.y > b.y) {
        to = std::clamp<int64_t>(x, r.left, r.right);
      } else {
        from = std::clamp<int64_t>(x, r.left, r.right);
        to = r.right;
      }
    }
    if (to > from) {
      std::memset(mask->data + static_cast<ptrdiff_t>(y - r.top) * mask->pitch + (from - r.left), 0,
                  static_cast<size_t>(to - from));
    }
  }
  if (!restore || !source || !source->data) return;
  const Point c = midpoint(a, b);
  const int64_t radius2 = squared_distance(a, c);
  // Apart from rounding, half the sum of both extents is no less than the radius, so the box holds
  // the disc.
  const int64_t half = (std::llabs(int64_t{a.x} - b.x) + std::llabs(int64_t{a.y} - b.y)) / 2;
  for (int64_t y = std::max<int64_t>(c.y - half, r.top);
       y <= std::min<int64_t>(c.y + half, r.bottom - 1); ++y) {
    for (int64_t x = std::max<int64_t>(c.x - half, r.left);
         x <= std::min<int64_t>(c.x + half, r.right - 1); ++x) {
      if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) > radius2) continue;
      // One offset serves both masks, so source must have the same rect and pitch as mask.
      const ptrdiff_t offset = (y - r.top) * mask->pitch + (x - r.left);
      mask->data[offset] = source->data[offset];
    }
  }
}

// Finds, per column, the middle of the dark gap between two bright runs. With the upper run in
// rows 10 to 19 and the lower one starting at 30, the gap begins at 20 and the entry is 25. If no
// column has such a gap, the array is left untouched.
void qfmGetMouthLineProfile(int32_t* profile, const AreaMask* mask, const Point* t) {
  if (!profile || !mask || !mask->data || !t) return;
  const int32_t w = mask->rect.width(), h = mask->rect.height();
  int32_t first = -1, last = -1;
  for (int32_t x = 0; x < w; ++x) {
    int32_t y = 0;
    const auto value = [&](int32_t row) {
      return mask->data[static_cast<ptrdiff_t>(row) * mask->pitch + x];
    };
    while (y < h && value(y) <= 64) ++y;
    while (y < h && value(y) > 64) ++y;
    if (y >= h) continue;
    const int32_t gap = y;
    while (y < h && value(y) <= 64) ++y;
    if (y >= h) continue;
    profile[x] = (gap + y) / 2;
    if (first < 0) first = x;
    last = x;
  }
  if (first < 0) return;
  const int32_t left = mask->rect.left;
  // Columns before the first gap follow the line from that gap to t[0]. In a mask starting at
  // column 0, with first = 20, an entry of 50 there and t[0] = (10, 60), the span is -10 and
  // column 15 gets 50 + (-5 * 10) / -10 = 55. A span of 0 would divide by zero, so the entry is
  // repeated.
  const int64_t left_span = int64_t{t[0].x} - first - left;
  for (int32_t x = 0; x < first; ++x) {
    profile[x] = left_span == 0
                     ? profile[first]
                     : static_cast<int32_t>(profile[first] +
                                            (int64_t{x} - first) *
                                                (int64_t{t[0].y} - profile[first]) / left_span);
  }
  const int64_t right_span = int64_t{t[2].x} - last - left;
  for (int32_t i = 0; last + 1 + i < w; ++i) {
    profile[last + 1 + i] =
        right_span == 0 ? profile[last]
                        : static_cast<int32_t>(profile[last] +
                                               (int64_t{i} + 1) *
                                                   (int64_t{t[2].y} - profile[last]) / right_span);
  }
}

// Searches growing squares around the centre for a pixel of exactly 0. If there is none, out holds
// the last pixel tried; null data or a side shorter than 2 gives (0, 0).
Point* qfmFindCentreSeed(Point* out, const uint8_t* data, int32_t step, int32_t width,
                         int32_t height) {
  if (!out) return out;
  *out = {};
  if (!data) return out;
  const Point c = {width / 2, height / 2};
  // Stopping below half the shorter side keeps the square inside the image: at 10 by 10 the centre
  // is 5 and k ends at 4, which covers 1 to 9.
  for (int32_t k = 0; k < std::min(width, height) / 2; ++k) {
    for (int32_t y = c.y - k; y <= c.y + k; ++y) {
      for (int32_t x = c.x - k; x <= c.x + k; ++x) {
        *out = {x, y};
        if (data[static_cast<ptrdiff_t>(y) * step + x] == 0) return out;
      }
    }
  }
  return out;
}

// Flood fill that inverts what it visits and moves on to neighbours at least as bright as the
// current pixel. In a row 0, 255, 0 entered from the left, the first becomes 255, the second 0,
// and the third is darker than 255 and stays 0. So it stops at an outline and wipes it in passing.
int32_t qfmFillInvertUphill(MemHandle memory, const MakeupMask* mask, int32_t x, int32_t y) {
  if (!mask || !mask->data || mask->width <= 0 || mask->height <= 0) return kErrInvalidParam;
  const int64_t pixels = int64_t{mask->width} * mask->height;
  const int64_t capacity = 4 * pixels;
  auto stack = Buffer<Point>::allocate(memory, capacity);
  auto visited = Buffer<uint8_t>::zeroed(memory, pixels);
  if (!stack || !visited) return kErrOutOfMemory;
  int64_t size = 0;
  if (x < 0 || y < 0 || x >= mask->width || y >= mask->height) return kOk;
  stack[size++] = {x, y};
  while (size > 0) {
    const Point at_point = stack[--size];
    const int64_t index = int64_t{at_point.y} * mask->width + at_point.x;
    // Several neighbours can push the same pixel before it is popped; inverting it a second time
    // would undo the first.
    if (visited[index]) continue;
    uint8_t& value = mask->data[static_cast<ptrdiff_t>(at_point.y) * mask->pitch + at_point.x];
    const uint8_t before = value;
    value = static_cast<uint8_t>(255 - value);
    visited[index] = 1;
    const Point neighbours[4] = {{at_point.x - 1, at_point.y},
                                 {at_point.x + 1, at_point.y},
                                 {at_point.x, at_point.y - 1},
                                 {at_point.x, at_point.y + 1}};
    for (const Point& n : neighbours) {
      if (n.x < 0 || n.y < 0 || n.x >= mask->width || n.y >= mask->height) continue;
      if (visited[int64_t{n.y} * mask->width + n.x] || size >= capacity) continue;
      // An unvisited neighbour still holds its original value, so two originals are compared
      // although the current pixel is already inverted.
      if (mask->data[static_cast<ptrdiff_t>(n.y) * mask->pitch + n.x] >= before) stack[size++] = n;
    }
  }
  return kOk;
}

int32_t qfmCreateLipMask(MemHandle memory, Point* points, AreaMask* out, const MakeupModel* model,
                         int32_t closed) {
  return create_lip_mask(memory, points, out, model, closed, false);
}

int32_t _CreateLipLineMask(MemHandle memory, Point* points, AreaMask* out, const Offscreen* plane,
                           const Point* templ_points) {
  if (!plane || !templ_points) return kErrInvalidParam;
  // The model borrows the plane and the points. The cast only meets the field's type, as
  // create_lip_mask copies the template points and does not write to them.
  MakeupModel model{*plane, const_cast<Point*>(templ_points), 6};
  return create_lip_mask(memory, points, out, &model, 0, true);
}

// Combines the outside masks of both polygons. Failures before ring is finished leave the old mask
// in out; later ones leave out empty.
int32_t qfmCreateLipMaskByCurve(MemHandle memory, const Curve* outer, const Curve* inner,
                                int32_t scale, AreaMask* out) {
  if (!outer || !out) return kErrInvalidParam;
  if (!outer->points || outer->count < 1) return kMakeupBadLipMode;
  if (scale < 1) return kErrInvalidParam;
  int64_t left = std::numeric_limits<int64_t>::max(), top = left;
  int64_t right = std::numeric_limits<int64_t>::min(), bottom = right;
  for (const Curve* curve : {outer, inner}) {
    if (!curve || !curve->points) continue;
    for (int32_t i = 0; i < curve->count; ++i) {
      left = std::min<int64_t>(left, curve->points[i].x / scale);
      top = std::min<int64_t>(top, curve->points[i].y / scale);
      right = std::max<int64_t>(right, curve->points[i].x / scale + 1);
      bottom = std::max<int64_t>(bottom, curve->points[i].y / scale + 1);
    }
  }
  const int64_t diagonal = (right - left) * (right - left) + (bottom - top) * (bottom - top);
  // A margin of at least 2 keeps the outline off the border, from which the outside is filled. A
  // box of 256 by 192 has a diagonal of 320 and gets 320 / 64 = 5.
  const int64_t margin = std::clamp<int64_t>(
      qfmLSQRT(static_cast<uint32_t>(std::min<int64_t>(diagonal, UINT32_MAX))) / 64, 2, 8);
  const int64_t width = right - left + 2 * margin, height = bottom - top + 2 * margin;
  // Besides the area, this bounds the edges so that multiplying them by scale, as outside_of does,
  // cannot overflow int32_t.
  if (round_up<int64_t>(width, 4) * height > std::numeric_limits<int32_t>::max() / 4 ||
      left - margin < std::numeric_limits<int32_t>::min() / scale ||
      right + margin > std::numeric_limits<int32_t>::max() / scale ||
      top - margin < std::numeric_limits<int32_t>::min() / scale ||
      bottom + margin > std::numeric_limits<int32_t>::max() / scale) {
    return kErrOutOfMemory;
  }
  const Rect rect = {static_cast<int32_t>(left - margin), static_cast<int32_t>(top - margin),
                     static_cast<int32_t>(right + margin), static_cast<int32_t>(bottom + margin)};
  AreaMask ring{};
  if (qfmAreaMaskCreate(memory, &ring, &rect) != kOk) return kErrOutOfMemory;
  const ScopeExit release([&] { qfmAreaMaskRelease(memory, &ring); });
  if (inner && inner->points && inner->count > 0) {
    if (outside_of(memory, *inner, scale, ring) != kOk) return kErrOutOfMemory;
  } else {
    qfmAreaMaskSet(&ring, 255);
  }
  qfmAreaMaskRelease(memory, out);
  if (qfmAreaMaskCreate(memory, out, &rect) != kOk) {
    *out = {};
    return kErrOutOfMemory;
  }
  if (outside_of(memory, *outer, scale, *out) != kOk) {
    qfmAreaMaskRelease(memory, out);
    return kErrOutOfMemory;
  }
  for (int32_t y = 0; y < rect.height(); ++y) {
    uint8_t* o = out->data + static_cast<ptrdiff_t>(y) * out->pitch;
    const uint8_t* s = ring.data + static_cast<ptrdiff_t>(y) * ring.pitch;
    // Outside both polygons 255 ^ 255 gives 0, between them 0 ^ 255 gives 255, and inside the
    // inner one 0 ^ 0 gives 0. Without an inner curve ring is 255 throughout, so the whole outer
    // polygon is filled.
    for (int32_t x = 0; x < rect.width(); ++x) o[x] ^= s[x];
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
