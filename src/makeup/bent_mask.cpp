// Curve-bent mask deformation: the template is carried by the similarity that takes its baseline
// (first to third key point) onto the face's, and every column along the baseline is shifted
// across it by the difference between the two splines through the triples, so that the template's
// middle point lands on the face's.
//
// A face much smaller than the template is drawn at an integer multiple s of its size and
// box-reduced. Positions are fixed point: coefficients in Q8 forward and Q16 backward, curve
// heights in Q8.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/buffer.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// Bends a template mask onto three face points by way of a shared frame in which both baselines
// lie along the x axis. Two splines in that frame are turned into height tables, and their
// difference is the shift for each column. A forward pass over the template's border finds the
// output rectangle, then a backward pass fetches a blended template value for every output pixel.
// If the work was done enlarged, a last step averages blocks down to face size. This conversion to
// fixed point maps NaN to 0 and limits huge values, so the integer code never receives an
// undefined cast.
int64_t fixed(float value, int shift) {
  const double scaled = static_cast<double>(value) * static_cast<double>(int64_t{1} << shift);
  if (!(scaled == scaled)) return 0;
  return static_cast<int64_t>(std::clamp(scaled, -1e15, 1e15));
}

int32_t rounded(float value) { return to_int(static_cast<double>(value) + 0.5); }

// Rasterises a curve into a table of Q8 heights over columns 0..last.
void rasterise(const Curve& curve, int32_t last, int64_t* table) {
  for (int32_t i = 0; i + 1 < curve.count; ++i) {
    Point a = curve.points[i], b = curve.points[i + 1];
    // A segment with either end outside the table is dropped whole, which keeps all writes in
    // range. Columns that no segment reaches keep the zero the caller put there.
    if (a.x < 0 || b.x < 0 || a.x > last || b.x > last) continue;
    if (a.x == b.x) {
      // A vertical segment has two heights for one column, so their mean is stored: 3 and 6 give 9
      // * 128 = 1152, which is 4.5 in Q8.
      table[a.x] = (int64_t{a.y} + b.y) * 128;
      continue;
    }
    if (a.x > b.x) std::swap(a, b);
    // The slope is truncated, so a segment from (0, 0) to (3, 2) steps by 170 and ends at 510
    // instead of 512. The error does not build up, as each segment starts again from its own exact
    // height.
    const int64_t step = ((int64_t{b.y} - a.y) * 256) / (int64_t{b.x} - a.x);
    for (int64_t k = 0; k <= int64_t{b.x} - a.x; ++k)
      table[a.x + k] = int64_t{a.y} * 256 + k * step;
  }
}

// 2 x 2 matrices as {a, b, c, d}, row-major.
struct Matrix2 {
  float m[4];
  Matrix2 inverse() const {
    // The result starts as a copy, so its elements hold defined values whatever the inversion
    // does.
    Matrix2 out = *this;
    qfmMatrixInverse(m, out.m, 2);
    return out;
  }
  // Applied to a point, the right-hand matrix acts first.
  Matrix2 operator*(const Matrix2& other) const {
    Matrix2 out{};
    qfmMatrixMulti(m, 2, 2, other.m, 2, 2, out.m);
    return out;
  }
  float x(float px, float py) const { return m[0] * px + m[1] * py; }
  float y(float px, float py) const { return m[2] * px + m[3] * py; }
};

}  // namespace

extern "C" {

void qfmNormalizeVector(int32_t dx, int32_t dy, float* out_x, float* out_y) {
  if (!out_x || !out_y) return;
  // The squares are summed in 64 bits, since pixel distances can overflow 32. A zero vector has no
  // direction and would divide by zero, so callers must rule it out.
  const float length = qfmFSQRT(static_cast<float>(int64_t{dx} * dx + int64_t{dy} * dy));
  *out_x = static_cast<float>(dx) / length;
  *out_y = static_cast<float>(dy) / length;
}

int32_t qfmDeformMskByThreePts_BSplin(MemHandle memory, const AreaMask* templ,
                                      const Point* templ_points, const Point* face_points,
                                      AreaMask* out, int32_t fill, Rect* out_rect) {
  if (!templ || !templ_points || !face_points || !out || !templ->data) return kErrInvalidParam;
  const Point* p = templ_points;
  // Different x values at the baseline ends also guarantee nonzero lengths, which the scale and
  // both normalisations below divide by.
  if (p[0].x == p[2].x || face_points[0].x == face_points[2].x) return kErrInvalidParam;
  // Template length over face length, so values above 1 mean that the template has to shrink.
  float scale = qfmFSQRT(static_cast<float>(squared_distance(p[2], p[0]))) /
                qfmFSQRT(static_cast<float>(squared_distance(face_points[2], face_points[0])));
  if (!(scale == scale) || scale <= 0 || scale > 1e4f) return kErrInvalidParam;
  int32_t s = 1;
  // The whole part becomes the enlargement and the rest stays in scale: a template of 350 on a
  // face of 100 gives 3.5, so s = 3 and scale is about 1.17. Shrinking by the rest alone skips few
  // template pixels, and the averaging at the end does the remainder.
  if (scale > 2.0f) {
    s = static_cast<int32_t>(scale);
    scale /= static_cast<float>(s);
  }
  Point q[3];
  for (int k = 0; k < 3; ++k) {
    const int64_t x = int64_t{face_points[k].x} * s, y = int64_t{face_points[k].y} * s;
    // Half the 32-bit range is the limit, so that differences between two of these points still
    // fit in 32 bits.
    if (x < INT32_MIN / 2 || x > INT32_MAX / 2 || y < INT32_MIN / 2 || y > INT32_MAX / 2) {
      return kErrInvalidParam;
    }
    q[k] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
  const Point pt[3] = {{0, 0}, p[1] - p[0], p[2] - p[0]};
  const Point qt[3] = {{0, 0}, q[1] - q[0], q[2] - q[0]};
  float cp, sp, cq, sq;
  qfmNormalizeVector(pt[2].x, pt[2].y, &cp, &sp);
  qfmNormalizeVector(qt[2].x, qt[2].y, &cq, &sq);
  // r turns the template baseline onto the positive x axis: for (3, 4), cp = 0.6 and sp = 0.8 give
  // (5, 0). m does the same for the face and also scales it to the template's length, so both
  // curves span the same columns.
  const Matrix2 r = {{cp, sp, -sp, cp}};
  const Matrix2 m = {{scale * cq, scale * sq, -scale * sq, scale * cq}};
  const auto apply = [](const Matrix2& matrix, Point point) {
    return Point{rounded(matrix.x(static_cast<float>(point.x), static_cast<float>(point.y))),
                 rounded(matrix.y(static_cast<float>(point.x), static_cast<float>(point.y)))};
  };
  const Point a[3] = {{0, 0}, apply(r, pt[1]), apply(r, pt[2])};
  Point b[3] = {{0, 0}, apply(m, qt[1]), apply(m, qt[2])};
  const int32_t low = b[2].x / 8, high = b[2].x - b[2].x / 8;
  // The face's middle point is held an eighth of the baseline away from either end: for a length
  // of 80 it stays within 10 to 70. This keeps the three spline points in order along x.
  b[1].x = std::clamp(b[1].x, std::min(low, high), std::max(low, high));
  Curve ca{}, cb{};
  // The guard is set before either curve is made, so a failure of the second still releases the
  // first.
  const ScopeExit release_curves([&] {
    qfmReleaseCurve(memory, &ca);
    qfmReleaseCurve(memory, &cb);
  });
  if (const int32_t result = CreateBSpline(memory, a, 3, &ca, 1)) return result;
  if (const int32_t result = CreateBSpline(memory, b, 3, &cb, 1)) return result;
  int32_t last = 0;
  // The template curve alone sets the table length. Parts of the face curve beyond it are dropped
  // by rasterise.
  for (int32_t i = 0; i < ca.count; ++i) last = std::max(last, ca.points[i].x);
  if (last > (1 << 24)) return kErrOutOfMemory;
  auto table_a = Buffer<int64_t>::zeroed(memory, int64_t{last} + 1);
  auto table_b = Buffer<int64_t>::zeroed(memory, int64_t{last} + 1);
  auto difference = Buffer<int64_t>::allocate(memory, int64_t{last} + 1);
  if (!table_a || !table_b || !difference) return kErrOutOfMemory;
  rasterise(ca, last, table_a.data());
  rasterise(cb, last, table_b.data());
  // Template height minus face height in Q8. The backward pass adds this amount across the
  // baseline and the forward pass subtracts it.
  for (int32_t x = 0; x <= last; ++x) difference[x] = table_a[x] - table_b[x];

  const Matrix2 m_inverse = m.inverse(), r_inverse = r.inverse();
  // t leads from template to output through the shared frame, and back is the reverse route.
  // Neither includes the bend, which is added separately through a column of the inverse matrices.
  const Matrix2 t = m_inverse * r, back = r_inverse * m;
  // Forward, Q8.
  const float rp0x = r.x(static_cast<float>(p[0].x), static_cast<float>(p[0].y));
  const float rp0y = r.y(static_cast<float>(p[0].x), static_cast<float>(p[0].y));
  const float mq0x = m.x(static_cast<float>(q[0].x), static_cast<float>(q[0].y));
  const float mq0y = m.y(static_cast<float>(q[0].x), static_cast<float>(q[0].y));
  const int64_t r_q8[4] = {fixed(r.m[0], 8), fixed(r.m[1], 8), fixed(r.m[2], 8), fixed(r.m[3], 8)};
  const int64_t t_q8[4] = {fixed(t.m[0], 8), fixed(t.m[1], 8), fixed(t.m[2], 8), fixed(t.m[3], 8)};
  const int64_t rp0x_q8 = fixed(rp0x, 8);
  // The offset makes t carry p[0] exactly onto q[0], because m_inverse undoes mq0 and the rotated
  // p[0] cancels out.
  const int64_t forward_offset[2] = {fixed(m_inverse.x(mq0x - rp0x, mq0y - rp0y), 8),
                                     fixed(m_inverse.y(mq0x - rp0x, mq0y - rp0y), 8)};
  // The second column of the inverse tells how far one unit across the baseline moves x and y in
  // the output.
  const int64_t m_inverse_column[2] = {fixed(m_inverse.m[1], 8), fixed(m_inverse.m[3], 8)};
  // Looks up the shift for a Q8 position along the baseline. Positions before the first point use
  // the mirrored column with the opposite sign, and those past the table get no shift. The plain
  // lookup serves the forward pass and the blended one the backward pass, which is why their signs
  // differ. A position of 640 is column 2 with fraction 128, so it averages columns 2 and 3.
  const auto offset_of = [&](int64_t aligned_q8, bool interpolate) -> int64_t {
    const int64_t magnitude = aligned_q8 < 0 ? -aligned_q8 : aligned_q8;
    if (!interpolate) {
      const int64_t column = magnitude >> 8;
      const int64_t value = column <= last ? -difference[column] : 0;
      return aligned_q8 < 0 ? -value : value;
    }
    const int64_t column = magnitude >> 8, frac = magnitude & 255;
    if (column + 1 > last) return 0;
    const int64_t value = (difference[column] * (256 - frac) + difference[column + 1] * frac) >> 8;
    return aligned_q8 < 0 ? -value : value;
  };
  int64_t min_x = 0x0FFFFFFF, min_y = 0x0FFFFFFF, max_x = -1, max_y = -1;
  const Rect& tr = templ->rect;
  const auto visit = [&](int32_t x, int32_t y) {
    const int64_t aligned = r_q8[0] * x + r_q8[1] * y - rp0x_q8;
    const int64_t offset = offset_of(aligned, false);
    const int64_t dx = ((t_q8[0] * x + t_q8[1] * y + forward_offset[0]) >> 8) +
                       ((m_inverse_column[0] * offset) >> 16);
    const int64_t dy = ((t_q8[2] * x + t_q8[3] * y + forward_offset[1]) >> 8) +
                       ((m_inverse_column[1] * offset) >> 16);
    min_x = std::min(min_x, dx), max_x = std::max(max_x, dx);
    min_y = std::min(min_y, dy), max_y = std::max(max_y, dy);
  };
  // An empty template is a success that leaves out and out_rect as the caller passed them.
  if (tr.empty()) return kOk;
  // The border is enough: the shift is constant along a line across the baseline, so an inner
  // pixel lands between the two border points on its line.
  for (int32_t y = tr.top; y < tr.bottom; ++y) visit(tr.left, y), visit(tr.right - 1, y);
  for (int32_t x = tr.left; x < tr.right; ++x) visit(x, tr.top), visit(x, tr.bottom - 1);
  const Rect work_rect = {static_cast<int32_t>(std::max<int64_t>(min_x, 0)),
                          static_cast<int32_t>(std::max<int64_t>(min_y, 0)),
                          static_cast<int32_t>(std::min<int64_t>(max_x, INT32_MAX)),
                          static_cast<int32_t>(std::min<int64_t>(max_y, INT32_MAX))};
  if (work_rect.empty()) return kOk;
  // The size is checked in 64 bits, with rows rounded up to four bytes, before anything is
  // allocated.
  if (round_up<int64_t>(work_rect.width(), 4) * work_rect.height() >
      std::numeric_limits<int32_t>::max() / 2) {
    return kErrOutOfMemory;
  }
  AreaMask work{};
  if (qfmAreaMaskCreate(memory, &work, &work_rect) != kOk) return kErrOutOfMemory;
  const ScopeExit release_work([&] { qfmAreaMaskRelease(memory, &work); });
  // Pixels that the template does not cover keep this value.
  qfmAreaMaskSet(&work, fill);
  // Backward, Q16 positions and Q8 blends.
  const int64_t s_q16[4] = {fixed(back.m[0], 16), fixed(back.m[1], 16), fixed(back.m[2], 16),
                            fixed(back.m[3], 16)};
  const int64_t backward_offset[2] = {fixed(r_inverse.x(rp0x - mq0x, rp0y - mq0y), 16),
                                      fixed(r_inverse.y(rp0x - mq0x, rp0y - mq0y), 16)};
  const int64_t r_inverse_column[2] = {fixed(r_inverse.m[1], 8), fixed(r_inverse.m[3], 8)};
  const int64_t cq_q8 = fixed(cq, 8), sq_q8 = fixed(sq, 8), scale_q8 = fixed(scale, 8);
  for (int32_t y = work_rect.top; y < work_rect.bottom; ++y) {
    uint8_t* row = work.data + static_cast<ptrdiff_t>(y - work_rect.top) * work.pitch;
    for (int32_t x = work_rect.left; x < work_rect.right; ++x) {
      // Q8 direction times Q8 scale gives Q16, so the lookup shifts by 8 to return to Q8. The
      // result is the same coordinate along the baseline that the template uses, which lets one
      // table serve both directions.
      const int64_t aligned =
          (cq_q8 * (int64_t{x} - q[0].x) + sq_q8 * (int64_t{y} - q[0].y)) * scale_q8;
      const int64_t offset = offset_of(aligned >> 8, true);
      // The straight part drops from Q16 to Q8, and the bend, a product of two Q8 values, is
      // brought to Q8 as well, so the low eight bits are the blend fraction.
      const int64_t tx = ((s_q16[0] * x + s_q16[1] * y + backward_offset[0]) >> 8) +
                         ((r_inverse_column[0] * offset) >> 8);
      const int64_t ty = ((s_q16[2] * x + s_q16[3] * y + backward_offset[1]) >> 8) +
                         ((r_inverse_column[1] * offset) >> 8);
      const int64_t ix = tx >> 8, iy = ty >> 8, fx = tx & 255, fy = ty & 255;
      // Blending reads a 2 x 2 cell, so its right and lower neighbours must lie inside the
      // template too.
      if (ix < tr.left || ix + 1 >= tr.right || iy < tr.top || iy + 1 >= tr.bottom) continue;
      const uint8_t* cell = templ->data + (iy - tr.top) * templ->pitch + (ix - tr.left);
      const int64_t left = (256 - fy) * cell[0] + fy * cell[templ->pitch];
      const int64_t right = (256 - fy) * cell[1] + fy * cell[templ->pitch + 1];
      // Both blends have weights that sum to 256, hence the shift by 16. With both fractions at
      // 128, a left side of 0 and a right side of 100 give 50.
      row[x - work_rect.left] = clamp_u8(((256 - fx) * left + fx * right) >> 16);
    }
  }
  const auto floor_div = [](int64_t value, int64_t divisor) {
    // Division in C++ rounds towards zero, so negative values need this form to round down.
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
  };
  // Left and top round up while right and bottom round down: with s = 3, a span from 7 to 20
  // becomes 3 to 6.
  const Rect result_rect = {static_cast<int32_t>(-floor_div(-work_rect.left, s)),
                            static_cast<int32_t>(-floor_div(-work_rect.top, s)),
                            static_cast<int32_t>(floor_div(work_rect.right, s)),
                            static_cast<int32_t>(floor_div(work_rect.bottom, s))};
  // Reported before the mask is created, so it is set even when the result is empty or the
  // creation fails.
  if (out_rect) *out_rect = result_rect;
  if (result_rect.empty()) return kOk;
  if (qfmAreaMaskCreate(memory, out, &result_rect) != kOk) {
    *out = {};
    return kErrOutOfMemory;
  }
  // At s = 1 both rectangles are equal, so the rows match and one copy moves them all.
  if (s == 1) {
    std::memcpy(out->data, work.data, static_cast<size_t>(work.pitch) * work_rect.height());
    return kOk;
  }
  qfmAreaMaskSet(out, 255);
  // Replaces a division per pixel with a Q16 factor. For s = 3 it is 7281, and nine samples of 200
  // give 1800 * 7281, which rounds to 200 after the shift.
  const int64_t reciprocal = 65536 / (int64_t{s} * s);
  for (int32_t j = 0; j < result_rect.height(); ++j) {
    for (int32_t i = 0; i < result_rect.width(); ++i) {
      int64_t sum = 0;
      for (int32_t v = 0; v < s; ++v) {
        const int64_t wy = int64_t{j} * s + v;
        if (wy >= work_rect.height()) break;
        for (int32_t u = 0; u < s; ++u) {
          const int64_t wx = int64_t{i} * s + u;
          if (wx >= work_rect.width()) break;
          sum += work.data[wy * work.pitch + wx];
        }
      }
      out->data[static_cast<ptrdiff_t>(j) * out->pitch + i] =
          static_cast<uint8_t>(std::min<int64_t>((sum * reciprocal + 0x8000) >> 16, 255));
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
