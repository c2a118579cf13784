// Three-point template mapping: the affine transform that takes a template triple onto a face
// triple, and the warps that render a template through it into a mask or an image.
//
// The warps map backwards: each destination pixel finds its template position in Q16 (positions
// in 64 bits, so that large photos cannot overflow them) and interpolates the 2 x 2 cell whose
// top-left corner it falls in; pixels whose cell leaves the template keep their prior byte. A
// triple whose points are collinear or repeated has no transform: every warp then draws nothing
// and the builders make no mask, which is success.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/buffer.h"
#include "base/numeric.h"
#include "base/resize/resize.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// Stands for x' = a * x + b * y + c and y' = d * x + e * y + f. The zero default takes every point
// to the origin.
struct Affine {
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// The cross product of the two edges from the first point is exactly zero when the triple spans no
// area. For (0, 0), (2, 2), (5, 5) it is 2 * 5 - 2 * 5 = 0. The products are formed in 64 bits,
// with no tolerance: a very thin triangle still counts as valid.
bool degenerate(const Point* triple) {
  const int64_t ux = int64_t{triple[1].x} - triple[0].x, uy = int64_t{triple[1].y} - triple[0].y;
  const int64_t vx = int64_t{triple[2].x} - triple[0].x, vy = int64_t{triple[2].y} - triple[0].y;
  return ux * vy - uy * vx == 0;
}

// False, with a zero transform, when either triple is degenerate.
bool affine_of(const Point* from, const Point* to, Affine& out) {
  out = {};
  if (degenerate(from) || degenerate(to)) return false;
  // The zeros are needed, because qfmGetAffineByThreePts adds its result to what the array holds.
  float coefficients[6] = {};
  qfmGetAffineByThreePts(from, to, coefficients);
  out = {coefficients[0], coefficients[1], coefficients[2],
         coefficients[3], coefficients[4], coefficients[5]};
  return true;
}

int64_t to_q16(float coefficient) {
  constexpr double kLimit = 1e12;
  const double scaled = static_cast<double>(coefficient) * 65536.0;
  // Only NaN differs from itself; it becomes 0. The clamp then brings infinities and huge values
  // into a range that the cast to 64 bits can hold. A coefficient of 1.5 becomes 98304.
  if (!(scaled == scaled)) return 0;
  return static_cast<int64_t>(std::clamp(scaled, -kLimit, kLimit));
}

// The first three entries give the x position and the last three the y position, in the order of
// Affine's fields.
struct FixedAffine {
  int64_t f[6];
};

FixedAffine fixed_of(const Affine& affine) {
  return {{to_q16(affine.a), to_q16(affine.b), to_q16(affine.c), to_q16(affine.d), to_q16(affine.e),
           to_q16(affine.f)}};
}

int32_t round_coordinate(float value) { return to_int(static_cast<double>(value) + 0.5); }

// The bilinear value of the cell at (sx, sy) of rows that start at `origin`.
inline int32_t sample_cell(const uint8_t* cell, int32_t pitch, int32_t fx, int32_t fy) {
  // Reads the right, lower and diagonal neighbours too, so the caller must have checked that they
  // exist. fx and fy are fractions from 0 to 65535: between 10 and 20 with fx = 32768 the result
  // is 15. The products stay below 2^24 in magnitude and fit in 32 bits.
  const int32_t p00 = cell[0], p10 = cell[1], p01 = cell[pitch], p11 = cell[pitch + 1];
  const int32_t top = p00 + ((fx * (p10 - p00)) >> 16);
  const int32_t bottom = p01 + ((fx * (p11 - p01)) >> 16);
  return top + ((fy * (bottom - top)) >> 16);
}

// No combiner means overwrite. Two known combiners are recognised by address and computed in
// place, so a change inside those functions has no effect here. Subtraction stops at 0: 50 less 80
// gives 0. The result of any other combiner is cut to its low byte.
inline uint8_t combined(CombineByte combine, uint8_t old_value, int32_t value) {
  if (!combine) return static_cast<uint8_t>(value);
  if (combine == qfmfunMax) return static_cast<uint8_t>(std::max<int32_t>(old_value, value));
  if (combine == qfmfunSub) return static_cast<uint8_t>(std::max<int32_t>(old_value - value, 0));
  return static_cast<uint8_t>(combine(old_value, value));
}

// The map must lead from destination to template coordinates. Both rectangles are in absolute
// coordinates, while each data pointer belongs to its rectangle's top-left pixel, hence the
// subtractions of left and top.
void warp_mask(const AreaMask& templ, const FixedAffine& map, const AreaMask& destination,
               CombineByte combine) {
  const Rect& source = templ.rect;
  const Rect& target = destination.rect;
  for (int32_t y = target.top; y < target.bottom; ++y) {
    uint8_t* out = destination.data + static_cast<ptrdiff_t>(y - target.top) * destination.pitch;
    // The position is computed afresh for each row and then advanced by the map's x coefficients.
    // These are integer additions, so no rounding error builds up along a row.
    int64_t position_x = map.f[0] * target.left + map.f[1] * y + map.f[2];
    int64_t position_y = map.f[3] * target.left + map.f[4] * y + map.f[5];
    // The positions and the output pointer advance in the loop header so that a skipped pixel
    // moves them as well.
    for (int32_t x = target.left; x < target.right;
         ++x, position_x += map.f[0], position_y += map.f[3], ++out) {
      // The shift rounds down for negative positions too, so a point just left of 0 falls in cell
      // -1 and is rejected. The masked low bits below are the matching fraction.
      const int64_t sx = position_x >> 16, sy = position_y >> 16;
      // The last column and row cannot start a cell, as the sample reads one pixel further. A
      // template spanning 0 to 10 allows sx from 0 to 8, and one that is a single pixel wide or
      // high draws nothing.
      if (sx < source.left || sx >= int64_t{source.right} - 1 || sy < source.top ||
          sy >= int64_t{source.bottom} - 1) {
        continue;
      }
      const uint8_t* cell = templ.data + (sy - source.top) * templ.pitch + (sx - source.left);
      const int32_t value =
          sample_cell(cell, templ.pitch, static_cast<int32_t>(position_x & 0xFFFF),
                      static_cast<int32_t>(position_y & 0xFFFF));
      *out = combined(combine, *out, value);
    }
  }
}

// Mode 3: the template reduced by whole box cells to about the destination's size, then warped.
[[nodiscard]] int32_t warp_reduced(MemHandle memory, const AreaMask& templ,
                                   const Point* templ_points, const Point* face_points,
                                   const AreaMask& destination, CombineByte combine) {
  const int32_t tw = templ.rect.width(), th = templ.rect.height();
  // A template 100 wide on a destination 30 wide gives a factor of 3 and a reduced width of 33.
  // The caller has made sure that the destination is not empty, so the divisor is not zero.
  const int32_t rw = std::max(1, tw / destination.rect.width());
  const int32_t rh = std::max(1, th / destination.rect.height());
  // The corner is divided by the same factors as the size and the points, which keeps the reduced
  // mask and its triple in one coordinate system.
  const Rect reduced = {templ.rect.left / rw, templ.rect.top / rh, templ.rect.left / rw + tw / rw,
                        templ.rect.top / rh + th / rh};
  AreaMask temporary{};
  if (qfmAreaMaskCreate(memory, &temporary, &reduced) != kOk) return kErrOutOfMemory;
  qfmAreaMaskSet(&temporary, 255);
  qfmGrayResize(templ.data, templ.pitch, tw, th, temporary.data, temporary.pitch, reduced.width(),
                reduced.height(), 3);
  Point reduced_points[3];
  for (int k = 0; k < 3; ++k) {
    // The division truncates, so points close together can merge. If the triple becomes collinear,
    // the warp below draws nothing and the result is still success.
    reduced_points[k] = {templ_points[k].x / rw, templ_points[k].y / rh};
  }
  qfmDeformByThreePts_Arm(&temporary, reduced_points, face_points, &destination, combine);
  qfmAreaMaskRelease(memory, &temporary);
  return kOk;
}

// Mode 4: each template pixel spread over the four destination pixels round its image.
[[nodiscard]] int32_t splat(MemHandle memory, const AreaMask& templ, const Point* templ_points,
                            const Point* face_points, const AreaMask& destination) {
  // Here the map runs forwards, from template to face, the opposite of warp_mask.
  Affine forward;
  if (!affine_of(templ_points, face_points, forward)) return kOk;
  const int32_t dw = destination.rect.width(), dh = destination.rect.height();
  // Each destination pixel collects a sum of weights and a sum of weighted values, so both buffers
  // must start at zero.
  auto weights = Buffer<uint64_t>::zeroed(memory, int64_t{dw} * dh);
  auto values = Buffer<uint64_t>::zeroed(memory, int64_t{dw} * dh);
  if (!weights || !values) return kErrOutOfMemory;
  const Rect& source = templ.rect;
  for (int32_t y = source.top; y < source.bottom; ++y) {
    const uint8_t* row = templ.data + static_cast<ptrdiff_t>(y - source.top) * templ.pitch;
    for (int32_t x = source.left; x < source.right; ++x) {
      const float mapped_x = (forward.a * x + forward.b * y) + forward.c;
      const float mapped_y = (forward.d * x + forward.e * y) + forward.f;
      // Positions relative to the destination's corner, in units of 1/256 pixel: 10.25 becomes
      // 2624, that is pixel 10 with fraction 64.
      const int64_t t = to_int((mapped_y - destination.rect.top) * 256.0f);
      const int64_t u = to_int((mapped_x - destination.rect.left) * 256.0f);
      // A template pixel is dropped whole unless all four receiving cells lie inside the
      // destination.
      if (t < 0 || (t >> 8) + 1 >= dh || u < 0 || (u >> 8) + 1 >= dw) continue;
      const int64_t xi = u >> 8, fx = u - 256 * xi, yi = t >> 8, fy = t - 256 * yi;
      const uint64_t value = row[x - source.left];
      const int64_t cell = yi * dw + xi;
      // The four shares add up to 65536. With fx = 64 and fy = 0 they are 49152, 16384, 0 and 0.
      const uint64_t share[4] = {
          static_cast<uint64_t>((256 - fx) * (256 - fy)), static_cast<uint64_t>(fx * (256 - fy)),
          static_cast<uint64_t>((256 - fx) * fy), static_cast<uint64_t>(fx * fy)};
      const int64_t cells[4] = {cell, cell + 1, cell + dw, cell + dw + 1};
      for (int k = 0; k < 4; ++k) {
        weights[cells[k]] += share[k];
        values[cells[k]] += value * share[k];
      }
    }
  }
  for (int32_t y = 0; y < dh; ++y) {
    uint8_t* out = destination.data + static_cast<ptrdiff_t>(y) * destination.pitch;
    for (int32_t x = 0; x < dw; ++x) {
      const uint64_t weight = weights[int64_t{y} * dw + x];
      // A pixel that received nothing has weight 0 and keeps its prior byte, which also avoids
      // dividing by zero. A weight above the upper bound leaves the byte alone too.
      if (weight >= 1 && weight <= 0xFFFFFE) {
        out[x] = static_cast<uint8_t>(values[int64_t{y} * dw + x] / weight);
      }
    }
  }
  return kOk;
}

// The mapped rectangle with a negative left or top raised to 0.
Rect clipped_target(const Rect& source, const Point* templ_points, const Point* face_points) {
  // Right and bottom are not limited here, so the target may reach beyond the photo. One lying
  // wholly at negative coordinates ends up with right or bottom below the raised edge, so callers
  // test for an empty rectangle.
  Rect target = qfmDeformRectByThreePts(source, templ_points, face_points);
  target.left = std::max(target.left, 0);
  target.top = std::max(target.top, 0);
  return target;
}

// A rectangle whose width, height or area cannot be held.
bool oversized(const Rect& rect) {
  // Rows are counted at a width rounded up to a multiple of 4, and the limit of 3 below the
  // maximum leaves room for that rounding. A target of 50000 by 50000 needs 2500000000 bytes and
  // is refused.
  const int64_t width = int64_t{rect.right} - rect.left, height = int64_t{rect.bottom} - rect.top;
  return width > std::numeric_limits<int32_t>::max() - 3 ||
         height > std::numeric_limits<int32_t>::max() ||
         round_up<int64_t>(width, 4) * height > std::numeric_limits<int32_t>::max();
}

// The floating-point warp of any other image layout, through the pixel words.
void warp_words(const Offscreen& templ, int32_t x0, int32_t y0, const Affine& back,
                const Offscreen& destination, int32_t dx0, int32_t dy0, CombineByte combine) {
  // (dx0, dy0) and (x0, y0) place the first pixels of destination and template in face and
  // template coordinates. They are added before mapping and taken off again when a pixel is
  // fetched.
  for (int32_t j = 0; j < destination.height; ++j) {
    for (int32_t i = 0; i < destination.width; ++i) {
      const float x =
          (back.a * static_cast<float>(i + dx0) + back.b * static_cast<float>(j + dy0)) + back.c;
      const float y =
          (back.d * static_cast<float>(i + dx0) + back.e * static_cast<float>(j + dy0)) + back.f;
      // Written as negated comparisons so that a NaN position is skipped as well.
      if (!(x >= static_cast<float>(x0)) || !(y >= static_cast<float>(y0))) continue;
      const int32_t ix = to_int(x), iy = to_int(y);
      if (int64_t{ix} + 1 >= int64_t{x0} + templ.width ||
          int64_t{iy} + 1 >= int64_t{y0} + templ.height) {
        continue;
      }
      // For x = 10.25 the left column weighs 0.75 and the right 0.25. In the names below, the
      // first digit is the x step and the second the y step.
      const float wx1 = x - static_cast<float>(ix), wx0 = static_cast<float>(ix + 1) - x;
      const float wy1 = y - static_cast<float>(iy), wy0 = static_cast<float>(iy + 1) - y;
      const uint32_t p00 = qfmImgGetPixel(&templ, ix - x0, iy - y0);
      const uint32_t p01 = qfmImgGetPixel(&templ, ix - x0, iy + 1 - y0);
      const uint32_t p10 = qfmImgGetPixel(&templ, ix + 1 - x0, iy - y0);
      const uint32_t p11 = qfmImgGetPixel(&templ, ix + 1 - x0, iy + 1 - y0);
      uint32_t word = 0;
      // The low three bytes are blended separately, since blending the word as one number would
      // carry between channels. The top byte stays zero.
      for (int shift = 0; shift < 24; shift += 8) {
        const float blend = wx0 * wy0 * static_cast<float>((p00 >> shift) & 0xFF) +
                            wx0 * wy1 * static_cast<float>((p01 >> shift) & 0xFF) +
                            wx1 * wy0 * static_cast<float>((p10 >> shift) & 0xFF) +
                            wx1 * wy1 * static_cast<float>((p11 >> shift) & 0xFF) + 0.5f;
        word |= (static_cast<uint32_t>(to_int(blend)) & 0xFF) << shift;
      }
      if (combine) {
        // The combiner receives whole pixel words here, not single channels as in the mask warp.
        word = static_cast<uint32_t>(combine(
            static_cast<int32_t>(qfmImgGetPixel(&destination, i, j)), static_cast<int32_t>(word)));
      }
      qfmImgSetPixel(&destination, i, j, word);
    }
  }
}

}  // namespace

extern "C" {

// Adds the six coefficients to out, so the caller must clear it first. They are the target
// coordinates times the inverse of the matrix whose columns are (x, y, 1) of the source points.
// Source (0, 0), (1, 0), (0, 1) with target (5, 7), (6, 7), (5, 8) adds 1, 0, 5 and 0, 1, 7.
void qfmGetAffineByThreePts(const Point* source, const Point* target, float* out) {
  if (!source || !target || !out) return;
  float matrix[9] = {static_cast<float>(source[0].x),
                     static_cast<float>(source[1].x),
                     static_cast<float>(source[2].x),
                     static_cast<float>(source[0].y),
                     static_cast<float>(source[1].y),
                     static_cast<float>(source[2].y),
                     1,
                     1,
                     1};
  // A collinear source triple has no inverse; affine_of rejects it before calling.
  qfmMatrixInverse(matrix, matrix, 3);
  for (int c = 0; c < 3; ++c) {
    float sum_x = 0, sum_y = 0;
    for (int k = 0; k < 3; ++k) {
      sum_x += static_cast<float>(target[k].x) * matrix[k * 3 + c];
      sum_y += static_cast<float>(target[k].y) * matrix[k * 3 + c];
    }
    out[c] += sum_x;
    out[3 + c] += sum_y;
  }
}

// Without both triples the point comes back unchanged.
Point qfmDeformPtByThreePts(Point point, const Point* templ, const Point* face) {
  if (!templ || !face) return point;
  Affine map;
  // A degenerate triple leaves the zero transform, which takes every point to the origin.
  (void)affine_of(templ, face, map);
  const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
  return {round_coordinate((map.a * x + map.b * y) + map.c),
          round_coordinate((map.d * x + map.e * y) + map.f)};
}

// All four corners are mapped because a rotation or mirroring can make any of them the extreme. A
// degenerate triple sends them all to (0, 0), which yields an empty rectangle.
Rect qfmDeformRectByThreePts(Rect rect, const Point* templ, const Point* face) {
  const Point corners[4] = {{rect.left, rect.top},
                            {rect.right, rect.bottom},
                            {rect.right, rect.top},
                            {rect.left, rect.bottom}};
  Rect out = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
              std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  for (const Point& corner : corners) {
    const Point mapped = qfmDeformPtByThreePts(corner, templ, face);
    out.left = std::min(out.left, mapped.x);
    out.top = std::min(out.top, mapped.y);
    out.right = std::max(out.right, mapped.x);
    out.bottom = std::max(out.bottom, mapped.y);
  }
  return out;
}

void qfmDeformByThreePts_Arm(const AreaMask* templ, const Point* templ_points,
                             const Point* face_points, const AreaMask* destination,
                             CombineByte combine) {
  if (!templ || !templ_points || !face_points || !destination || !templ->data ||
      !destination->data) {
    return;
  }
  Affine back;
  // The face triple goes in first, which gives the backward map that warp_mask needs.
  if (!affine_of(face_points, templ_points, back)) return;
  warp_mask(*templ, fixed_of(back), *destination, combine);
}

int32_t qfmDeformMaskByThreePts(MemHandle memory, const AreaMask* templ, const Point* templ_points,
                                const Point* face_points, const AreaMask* destination,
                                CombineByte combine, int32_t mode) {
  if (!templ || !templ_points || !face_points || !destination) return kErrInvalidParam;
  if (templ->rect.empty() || destination->rect.empty()) return kOk;
  const int32_t tw = templ->rect.width(), th = templ->rect.height();
  const int32_t dw = destination->rect.width(), dh = destination->rect.height();
  // The special modes apply only when the template is large enough in both directions. A 100 x 40
  // template on a 50 x 50 destination takes the plain warp in either mode.
  if (mode == kWarpReduced && tw >= dw && th >= dh) {
    return warp_reduced(memory, *templ, templ_points, face_points, *destination, combine);
  }
  // Both sides must be strictly larger here, while the reduced mode accepts equal sizes. The splat
  // takes no combiner and overwrites the pixels it reaches.
  if (mode == kWarpSplat && dw < tw && dh < th) {
    return splat(memory, *templ, templ_points, face_points, *destination);
  }
  qfmDeformByThreePts_Arm(templ, templ_points, face_points, destination, combine);
  return kOk;
}

// On success the caller owns the mask in out. Success can also mean that no mask was made, and
// then out is untouched, so clear it beforehand to tell the two apart.
int32_t qfmCreateMaskByThreePts(MemHandle memory, const AreaMask* templ, const Point* templ_points,
                                const Point* face_points, AreaMask* out, int32_t mode,
                                int32_t value) {
  if (!templ || !templ_points || !face_points || !out) return kErrInvalidParam;
  // These two modes branch off before the collinearity test, which concerns only the affine map.
  if (mode == kWarpThinPlate)
    return _DeformMaskByThreePts_TPS(memory, templ, templ_points, face_points, out, value);
  if (mode == kWarpBSpline) {
    Rect reported{};
    return qfmDeformMskByThreePts_BSplin(memory, templ, templ_points, face_points, out, value,
                                         &reported);
  }
  if (degenerate(templ_points) || degenerate(face_points)) return kOk;
  const Rect target = clipped_target(templ->rect, templ_points, face_points);
  if (target.empty()) return kOk;
  if (oversized(target)) return kErrOutOfMemory;
  if (qfmAreaMaskCreate(memory, out, &target) != kOk) {
    *out = {};
    return kErrOutOfMemory;
  }
  // The whole mask gets the background value first, because the warp skips pixels outside the
  // template. With no combiner, the pixels it does reach are simply replaced.
  qfmAreaMaskSet(out, value);
  return qfmDeformMaskByThreePts(memory, templ, templ_points, face_points, out, nullptr, mode);
}

void qfmDeformImgByThreePts_BGR(const Offscreen* templ, int32_t x0, int32_t y0,
                                const Point* templ_points, const Point* face_points,
                                const Offscreen* destination, int32_t dx0, int32_t dy0) {
  if (!templ || !templ_points || !face_points || !destination || !templ->ppu8Plane[0] ||
      !destination->ppu8Plane[0]) {
    return;
  }
  Affine back;
  if (!affine_of(face_points, templ_points, back)) return;
  const FixedAffine map = fixed_of(back);
  // Formed in 64 bits, so an origin near the integer limit cannot overflow.
  const int64_t right = int64_t{x0} + templ->width, bottom = int64_t{y0} + templ->height;
  // Held apart from the records, which the byte stores could otherwise change for the compiler.
  const uint8_t* const source = templ->ppu8Plane[0];
  const ptrdiff_t pitch = templ->pi32Pitch[0];
  const int32_t width = destination->width;
  for (int32_t j = 0; j < destination->height; ++j) {
    uint8_t* out =
        destination->ppu8Plane[0] + static_cast<ptrdiff_t>(j) * destination->pi32Pitch[0];
    const int64_t y = int64_t{dy0} + j;
    // The map is affine, so each step along the row adds its first column, exactly.
    int64_t position_x = map.f[0] * dx0 + map.f[1] * y + map.f[2];
    int64_t position_y = map.f[3] * dx0 + map.f[4] * y + map.f[5];
    for (int32_t i = 0; i < width; ++i, out += 3, position_x += map.f[0], position_y += map.f[3]) {
      const int64_t sx = position_x >> 16, sy = position_y >> 16;
      if (sx < x0 || sx >= right - 1 || sy < y0 || sy >= bottom - 1) continue;
      // Pixels are three bytes wide, so the right neighbour of a channel is three bytes on and the
      // lower one a pitch away.
      const uint8_t* cell = source + (sy - y0) * pitch + (sx - x0) * 3;
      const int32_t fx = static_cast<int32_t>(position_x & 0xFFFF);
      const int32_t fy = static_cast<int32_t>(position_y & 0xFFFF);
      for (int channel = 0; channel < 3; ++channel) {
        const uint8_t* c = cell + channel;
        const int32_t p00 = c[0], p10 = c[3], p01 = c[pitch], p11 = c[pitch + 3];
        const int32_t top = p00 + ((fx * (p10 - p00)) >> 16);
        const int32_t lower = p01 + ((fx * (p11 - p01)) >> 16);
        out[channel] = static_cast<uint8_t>(top + ((fy * (lower - top)) >> 16));
      }
    }
  }
}

// The format picks the path: BGR is warped without the combiner, grey goes through the mask code,
// and the rest use the floating-point warp, which ignores the mode.
int32_t qfmDeformImgByThreePts(MemHandle memory, const Offscreen* templ, int32_t x0, int32_t y0,
                               const Point* templ_points, const Point* face_points,
                               const Offscreen* destination, int32_t dx0, int32_t dy0,
                               CombineByte combine, int32_t mode) {
  if (!templ || !templ_points || !face_points || !destination) return kErrInvalidParam;
  if (templ->format != destination->format) return kErrUnsupportedFormat;
  if (templ->width <= 0 || templ->height <= 0 || destination->width <= 0 ||
      destination->height <= 0) {
    return kOk;
  }
  if (templ->format == kInteriorBgr) {
    const int32_t rw = templ->width / destination->width;
    const int32_t rh = templ->height / destination->height;
    // Any mode but the affine one reduces the template first if it is at least twice the
    // destination in one direction. A 500 x 120 template on 100 x 100 has factors 5 and 1 and
    // becomes 100 x 120.
    if (mode == kWarpAffine || (rw < 2 && rh < 2)) {
      qfmDeformImgByThreePts_BGR(templ, x0, y0, templ_points, face_points, destination, dx0, dy0);
      return kOk;
    }
    // A template smaller than the destination in one direction gives 0 there, which is raised to 1
    // to leave that direction unscaled.
    const int32_t factor_x = std::max(1, rw), factor_y = std::max(1, rh);
    Offscreen reduced{};
    if (const int32_t result = qfmImgCreate(memory, &reduced, kInteriorBgr, templ->width / factor_x,
                                            templ->height / factor_y)) {
      return result;
    }
    qfmImgSet(&reduced, 255);
    qfmImgResize(templ, &reduced, kInteriorResizeBoxMean);
    Point reduced_points[3];
    for (int k = 0; k < 3; ++k) {
      reduced_points[k] = {templ_points[k].x / factor_x, templ_points[k].y / factor_y};
    }
    qfmDeformImgByThreePts_BGR(&reduced, x0 / factor_x, y0 / factor_y, reduced_points, face_points,
                               destination, dx0, dy0);
    qfmImgRelease(memory, &reduced);
    return kOk;
  }
  if (templ->format == kInteriorGray) {
    // The two masks are views of the images' own pixels, so nothing is copied or released.
    const AreaMask source = {
        templ->ppu8Plane[0], templ->pi32Pitch[0], {x0, y0, x0 + templ->width, y0 + templ->height}};
    const AreaMask target = {destination->ppu8Plane[0],
                             destination->pi32Pitch[0],
                             {dx0, dy0, dx0 + destination->width, dy0 + destination->height}};
    return qfmDeformMaskByThreePts(memory, &source, templ_points, face_points, &target, combine,
                                   mode);
  }
  Affine back;
  if (!affine_of(face_points, templ_points, back)) return kOk;
  warp_words(*templ, x0, y0, back, *destination, dx0, dy0, combine);
  return kOk;
}

int32_t qfmCreateImgByThreePts(MemHandle memory, const Offscreen* templ, const Rect* templ_rect,
                               const Point* templ_points, const Point* face_points, Offscreen* out,
                               Rect* out_rect, int32_t fill, int32_t mode) {
  if (!templ || !templ_rect || !templ_points || !face_points || !out || !out_rect) {
    return kErrInvalidParam;
  }
  *out_rect = {};
  // The rectangle was cleared just before, so an early success is seen by the caller as an empty
  // one.
  if (degenerate(templ_points) || degenerate(face_points)) return kOk;
  const Rect target = clipped_target(*templ_rect, templ_points, face_points);
  if (target.empty()) return kOk;
  // Three bytes per pixel are assumed for the size. The tripled width is held at the integer
  // maximum, which the test then refuses, instead of wrapping round.
  if (oversized({0, 0,
                 static_cast<int32_t>(std::min<int64_t>(int64_t{target.width()} * 3,
                                                        std::numeric_limits<int32_t>::max())),
                 target.height()})) {
    return kErrOutOfMemory;
  }
  *out_rect = target;
  if (const int32_t result =
          qfmImgCreate(memory, out, templ->format, target.width(), target.height())) {
    *out = {};
    return result;
  }
  qfmImgSet(out, fill);
  return qfmDeformImgByThreePts(memory, templ, templ_rect->left, templ_rect->top, templ_points,
                                face_points, out, target.left, target.top, nullptr, mode);
}

int32_t _DeformMaskByThreePts_TPS(MemHandle memory, const AreaMask* templ,
                                  const Point* templ_points, const Point* face_points,
                                  AreaMask* out, int32_t fill) {
  if (!templ || !templ_points || !face_points || !out || !templ->data) return kErrInvalidParam;
  if (templ->rect.empty()) return kOk;
  Point moved[3];
  // The image made below starts at (0, 0), so the template points are moved to be relative to the
  // mask's corner. The face points stay in face coordinates.
  for (int k = 0; k < 3; ++k) moved[k] = templ_points[k] - top_left(templ->rect);
  Curve from{}, to{};
  // Both curves start empty, so this release is valid on each return path, even when the second
  // was not built.
  const ScopeExit release([&] {
    qfmReleaseCurve(memory, &from);
    qfmReleaseCurve(memory, &to);
  });
  if (const int32_t result = CreateBSpline(memory, moved, 3, &from, 1)) return result;
  if (const int32_t result = CreateBSpline(memory, face_points, 3, &to, 1)) return result;
  const int32_t n = std::min(from.count, to.count);
  // The curves usually differ in length, but the deformation needs matching pairs, so the longer
  // is thinned to n points. Ten points thinned to four keep entries 0, 3, 5 and 8. The source
  // index is not below k, so working in place reads no overwritten entry. With equal counts the
  // points are copied onto themselves.
  Curve& longer = from.count > n ? from : to;
  for (int32_t k = 0; k < n; ++k) {
    longer.points[k] = longer.points[(int64_t{k} * longer.count + n / 2) / n];
  }
  longer.count = n;
  const Offscreen image = {
      kInteriorGray, templ->rect.width(), templ->rect.height(), {templ->data}, {templ->pitch}};
  Offscreen deformed{};
  Point origin{};
  const int32_t result =
      qfmDeformation(memory, &image, &deformed, &origin, from.points, to.points, n, fill, 0);
  // From here the mask takes over the deformed image's pixels, which is why that image is not
  // released; the caller frees them through out. The returned origin places the mask's rectangle.
  if (result != kOk) return result;
  *out = {deformed.ppu8Plane[0],
          deformed.pi32Pitch[0],
          {origin.x, origin.y, origin.x + deformed.width, origin.y + deformed.height}};
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
