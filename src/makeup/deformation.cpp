// Point-set deformation of a whole template: moving least squares with affine, similarity or
// rigid local transforms (modes 0, 1, 2) and the thin-plate spline (mode 3).
//
// The output covers the deformed template; every output pixel is mapped backward in full (no
// interpolation grid) and sampled bilinearly from the template, whose first row and column are
// reached only by the direct copies at the control points. A thin-plate system that cannot be
// inverted fails, rather than mapping the template somewhere wild.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/buffer.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// Warps a template so that its control points p land on the targets q, and returns a new image
// with its place in the targets' coordinates. qfmDeformation checks the arguments and hands modes
// 0 to 2 to deform_mls and mode 3, through qfmDeformationTPS, to deform_tps. Both drivers first
// map the template's border forward, p to q, to size the output; they then fill it and map its
// pixels backward, q to p, to find what to sample. On kOk from a driver the new image is the
// caller's to release; a failure after its creation releases it first.
int bytes_per_pixel(uint32_t code) {
  if (code == kInteriorGray) return 1;
  if (code == kInteriorBgr || code == kInteriorRgb) return 3;
  // Zero marks a format that cannot be warped; the entry points turn it into kErrUnsupportedFormat
  // before a size is worked out from it.
  return 0;
}

// The sample of the template at u, or nothing when its cell leaves the template's inner part.
void sample(const Offscreen& templ, int bytes, double ux, double uy, uint8_t* out) {
  const int64_t x0 = static_cast<int64_t>(ux), y0 = static_cast<int64_t>(uy);
  // The cell needs a neighbour to the right and one below and starts at 1 or later: with a width
  // of 10, x0 may be 1 to 8. A NaN coordinate also ends here. The output pixel then keeps the fill
  // it already has.
  if (!(ux == ux) || !(uy == uy) || x0 < 1 || x0 + 1 >= templ.width || y0 < 1 ||
      y0 + 1 >= templ.height) {
    return;
  }
  const double fx = ux - static_cast<double>(x0), fy = uy - static_cast<double>(y0);
  const uint8_t* p = templ.ppu8Plane[0] + y0 * templ.pi32Pitch[0] + x0 * bytes;
  const uint8_t* below = p + templ.pi32Pitch[0];
  for (int c = 0; c < bytes; ++c) {
    // The four weights add up to 1, so the value stays within the range of the four pixels. With
    // fx = 0.25, fy = 0 and neighbours 100 and 200 it is 125.
    const double value = (1 - fx) * (1 - fy) * p[c] + fx * (1 - fy) * p[c + bytes] +
                         (1 - fx) * fy * below[c] + fx * fy * below[c + bytes];
    out[c] = static_cast<uint8_t>(static_cast<uint32_t>(value));
  }
}

struct DoublePoint {
  double x, y;
};

// A moving least squares map from controls to targets. It borrows both point arrays, which must
// outlive it, and owns scratch buffers that each call of at() overwrites, so one object cannot
// serve two threads at once.
struct Mls {
  const Point* controls;
  const Point* targets;
  int32_t n;
  Buffer<double> weights, hat_c, hat_t;

  // Allocation failures are not reported here; ready() must be asked before the first at(). The
  // hat buffers hold x at even and y at odd indices.
  static Mls make(MemHandle memory, const Point* controls, const Point* targets, int32_t n) {
    return {controls,
            targets,
            n,
            Buffer<double>::allocate(memory, n),
            Buffer<double>::allocate(memory, 2 * int64_t{n}),
            Buffer<double>::allocate(memory, 2 * int64_t{n})};
  }
  bool ready() const { return weights && hat_c && hat_t; }

  // Solves a fresh transform for each v: weights by distance, the two weighted centroids, then the
  // points relative to them. A control lying exactly on v gets weight 0 and has no say there,
  // which is why deform_mls copies the control pixels directly.
  DoublePoint at(Point v, int32_t mode) {
    for (int32_t i = 0; i < n; ++i) weights[i] = qfmMLSWeight(v, controls[i]);
    double c_star[2], t_star[2];
    qfmWeightedCentroid(c_star, controls, weights.data(), n);
    qfmWeightedCentroid(t_star, targets, weights.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      hat_c[2 * i] = controls[i].x - c_star[0];
      hat_c[2 * i + 1] = controls[i].y - c_star[1];
      hat_t[2 * i] = targets[i].x - t_star[0];
      hat_t[2 * i + 1] = targets[i].y - t_star[1];
    }
    double out[2];
    qfmMLSDeformPt(out, v, c_star, t_star, hat_c.data(), hat_t.data(), weights.data(), n, mode);
    return {out[0], out[1]};
  }
};

// Sizes the output with a p to q map, then fills it with a q to p map. The order of writes
// matters: the fill first, the control pixels next, the sampled pixels last and only where no
// control pixel lies.
[[nodiscard]] int32_t deform_mls(MemHandle memory, const Offscreen& templ, Offscreen& out,
                                 Point& origin, const Point* p, const Point* q, int32_t n,
                                 int32_t fill, int32_t mode) {
  Mls forward = Mls::make(memory, p, q, n);
  if (!forward.ready()) return kErrOutOfMemory;
  int64_t min_x = std::numeric_limits<int64_t>::max(), min_y = min_x;
  // For an integer type min() is the lowest value, so the first point taken replaces both limits.
  int64_t max_x = std::numeric_limits<int64_t>::min(), max_y = max_x;
  const auto take = [&](int32_t x, int32_t y) {
    const DoublePoint mapped = forward.at({x, y}, mode);
    const int64_t ix = to_int(mapped.x), iy = to_int(mapped.y);
    min_x = std::min(min_x, ix), max_x = std::max(max_x, ix);
    min_y = std::min(min_y, iy), max_y = std::max(max_y, iy);
  };
  const int32_t w = templ.width, h = templ.height;
  // Only the border is mapped, which costs on the order of w + h solves instead of w * h. Some
  // corners are taken twice, which does not change a minimum or maximum.
  take(0, 0);
  for (int32_t y = 1; y < h; ++y) take(0, y);
  for (int32_t y = 0; y < h; ++y) take(w - 1, y);
  for (int32_t x = 1; x < w; ++x) take(x, 0);
  for (int32_t x = 0; x < w; ++x) take(x, h - 1);
  // The targets must lie inside the box, since they index `covered` and the output below without a
  // further range check.
  for (int32_t i = 0; i < n; ++i) {
    min_x = std::min<int64_t>(min_x, q[i].x), max_x = std::max<int64_t>(max_x, q[i].x);
    min_y = std::min<int64_t>(min_y, q[i].y), max_y = std::max<int64_t>(max_y, q[i].y);
  }
  // The box gains one column on the left and one row on top. With min_x = 10 and max_x = 19 the
  // origin is 9 and the width 11, covering columns 9 to 19.
  const int64_t width = max_x - min_x + 2, height = max_y - min_y + 2;
  // The product is taken in 64 bits, before the sizes are narrowed to int32_t; more than
  // 1073741823 bytes is reported as lack of memory.
  if (width * height * bytes_per_pixel(templ.format) > std::numeric_limits<int32_t>::max() / 2) {
    return kErrOutOfMemory;
  }
  origin = {static_cast<int32_t>(min_x - 1), static_cast<int32_t>(min_y - 1)};
  if (const int32_t result = qfmImgCreate(memory, &out, templ.format, static_cast<int32_t>(width),
                                          static_cast<int32_t>(height))) {
    out = {};
    return result;
  }
  qfmImgSet(&out, fill);
  // One byte per output pixel, set where a target lies, so that the backward pass leaves the
  // copied pixel alone.
  auto covered = Buffer<uint8_t>::zeroed(memory, width * height);
  // The roles are swapped: the targets now act as controls, which leads from an output pixel back
  // to the template.
  Mls backward = Mls::make(memory, q, p, n);
  if (!covered || !backward.ready()) {
    qfmImgRelease(memory, &out);
    return kErrOutOfMemory;
  }
  const int bytes = bytes_per_pixel(templ.format);
  for (int32_t i = 0; i < n; ++i) {
    const int64_t x = int64_t{q[i].x} - origin.x, y = int64_t{q[i].y} - origin.y;
    // The pixel is marked even when p[i] lies outside the template; it then keeps the fill. When
    // two targets coincide, the later valid copy wins.
    covered[y * width + x] = 1;
    if (p[i].x >= 0 && p[i].x < w && p[i].y >= 0 && p[i].y < h) {
      std::memcpy(out.ppu8Plane[0] + y * out.pi32Pitch[0] + x * bytes,
                  templ.ppu8Plane[0] + static_cast<ptrdiff_t>(p[i].y) * templ.pi32Pitch[0] +
                      static_cast<ptrdiff_t>(p[i].x) * bytes,
                  static_cast<size_t>(bytes));
    }
  }
  for (int32_t y = 0; y < out.height; ++y) {
    uint8_t* row = out.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * out.pi32Pitch[0];
    for (int32_t x = 0; x < out.width; ++x) {
      if (covered[int64_t{y} * width + x]) continue;
      // The map works in the targets' coordinates, so the origin is added back to the output's own
      // indices.
      const DoublePoint u = backward.at({x + origin.x, y + origin.y}, mode);
      sample(templ, bytes, u.x, u.y, row + static_cast<ptrdiff_t>(x) * bytes);
    }
  }
  return kOk;
}

// One thin-plate spline: coefficients of the n kernel terms, then the affine part.
struct Spline {
  const Point* controls;
  int32_t n;
  Buffer<double> coefficients;  // (n + 3) x 2.

  double kernel_sum(Point u, int axis) const {
    double sum = 0;
    for (int32_t j = 0; j < n; ++j) {
      // The squared distance is held to the int32_t range because the kernel takes an int32_t; the
      // cast alone could not represent a larger one.
      sum += coefficients[2 * j + axis] *
             static_cast<double>(qfmTPSKernel(static_cast<int32_t>(std::min<int64_t>(
                 squared_distance(u, controls[j]), std::numeric_limits<int32_t>::max()))));
    }
    return sum;
  }
  // Used only to size the output. Its affine part is summed in single precision, unlike that of
  // backward(), which places the pixels, so merging the two can change the box.
  DoublePoint forward(Point u) const {
    double out[2];
    for (int axis = 0; axis < 2; ++axis) {
      const float affine =
          static_cast<float>(coefficients[2 * n + axis]) +
          static_cast<float>(coefficients[2 * (n + 1) + axis]) * static_cast<float>(u.x) +
          static_cast<float>(coefficients[2 * (n + 2) + axis]) * static_cast<float>(u.y);
      out[axis] = static_cast<double>(affine) + kernel_sum(u, axis);
    }
    return {out[0], out[1]};
  }
  DoublePoint backward(Point u) const {
    double out[2];
    for (int axis = 0; axis < 2; ++axis) {
      out[axis] = coefficients[2 * n + axis] + coefficients[2 * (n + 1) + axis] * u.x +
                  coefficients[2 * (n + 2) + axis] * u.y + kernel_sum(u, axis);
    }
    return {out[0], out[1]};
  }
};

// The system has an inverse exactly when the points are distinct and not all on one line.
bool solvable(const Point* c, int32_t n) {
  bool spread = false;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      if (c[i] == c[j]) return false;
      // Once a triangle is found this cubic search stops, but the pairs must still be run through
      // for duplicates.
      for (int32_t k = j + 1; k < n && !spread; ++k) {
        const int64_t cross = (int64_t{c[j].x} - c[i].x) * (int64_t{c[k].y} - c[i].y) -
                              (int64_t{c[j].y} - c[i].y) * (int64_t{c[k].x} - c[i].x);
        spread = cross != 0;
      }
    }
  }
  return spread;
}

// Builds the spline; kMakeupFailed for a system that has no inverse.
[[nodiscard]] int32_t build_spline(MemHandle memory, const Point* c, const Point* t, int32_t n,
                                   Spline& spline) {
  const int32_t order = n + 3;
  // Allows at most 253 control points, as the affine part takes three more rows.
  if (order > 256) return kErrInvalidParam;
  if (!solvable(c, n)) return kMakeupFailed;
  auto matrix = Buffer<float>::zeroed(memory, int64_t{order} * order);
  auto inverse = Buffer<float>::allocate(memory, int64_t{order} * order);
  spline = {c, n, Buffer<double>::zeroed(memory, 2 * int64_t{order})};
  if (!matrix || !inverse || !spline.coefficients) return kErrOutOfMemory;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      // The diagonal is the kernel at distance 0, which is 0 and already there from the zeroed
      // buffer, as is the 3 x 3 corner of the affine rows.
      if (i == j) continue;
      matrix[i * order + j] = qfmTPSKernel(static_cast<int32_t>(
          std::min<int64_t>(squared_distance(c[i], c[j]), std::numeric_limits<int32_t>::max())));
    }
    const float column[3] = {1, static_cast<float>(c[i].x), static_cast<float>(c[i].y)};
    for (int k = 0; k < 3; ++k) {
      matrix[(n + k) * order + i] = column[k];
      matrix[i * order + n + k] = column[k];
    }
  }
  qfmMatrixInverse(matrix.data(), inverse.data(), order);
  for (int32_t row = 0; row < order; ++row) {
    for (int axis = 0; axis < 2; ++axis) {
      double sum = 0;
      // The right-hand side is the targets followed by three zeros, the side conditions on the
      // kernel terms, so the last three columns of the inverse add nothing.
      for (int32_t k = 0; k < n; ++k) {
        sum += static_cast<double>(inverse[row * order + k]) * (axis == 0 ? t[k].x : t[k].y);
      }
      spline.coefficients[2 * row + axis] = sum;
    }
  }
  return kOk;
}

// Moves the value half a unit away from zero before to_int: 2.5 is passed as 3.0 and -2.5 as -3.0.
// NaN gives 0 and never reaches to_int.
int64_t round_half_away(double value) {
  if (!(value == value)) return 0;
  return to_int(value + (value >= 0 ? 0.5 : -0.5));
}

// Follows the same two passes as deform_mls but copies no control pixels: the spline itself passes
// through its control points, up to rounding.
[[nodiscard]] int32_t deform_tps(MemHandle memory, const Offscreen& templ, Offscreen& out,
                                 Point& origin, const Point* p, const Point* q, int32_t n,
                                 int32_t fill) {
  int64_t min_x = std::numeric_limits<int64_t>::max(), min_y = min_x;
  int64_t max_x = std::numeric_limits<int64_t>::min(), max_y = max_x;
  {
    // The block ends the forward spline's life before the output and the second system are
    // allocated.
    Spline forward;
    if (const int32_t result = build_spline(memory, p, q, n, forward)) return result;
    const auto take = [&](int32_t x, int32_t y) {
      const DoublePoint mapped = forward.forward({x, y});
      const int64_t ix = round_half_away(mapped.x), iy = round_half_away(mapped.y);
      min_x = std::min(min_x, ix), max_x = std::max(max_x, ix);
      min_y = std::min(min_y, iy), max_y = std::max(max_y, iy);
    };
    const int32_t w = templ.width, h = templ.height;
    take(0, 0);
    for (int32_t x = 0; x < w; ++x) take(x, 0);
    for (int32_t x = 0; x < w; ++x) take(x, h - 1);
    for (int32_t y = 1; y < h; ++y) take(0, y);
    for (int32_t y = 1; y < h; ++y) take(w - 1, y);
  }
  // The upper limits are exclusive here, unlike in deform_mls: limits of 10 and 20 give ten
  // columns, 10 to 19.
  const int64_t width = max_x - min_x, height = max_y - min_y;
  if (width * height * bytes_per_pixel(templ.format) > std::numeric_limits<int32_t>::max() / 2) {
    return kErrOutOfMemory;
  }
  origin = {static_cast<int32_t>(min_x), static_cast<int32_t>(min_y)};
  if (const int32_t result = qfmImgCreate(memory, &out, templ.format, static_cast<int32_t>(width),
                                          static_cast<int32_t>(height))) {
    out = {};
    return result;
  }
  qfmImgSet(&out, fill);
  Spline backward;
  // The targets need to be distinct and not on one line as well. Sources that pass can still have
  // two equal targets, so this may fail with the output already created.
  if (const int32_t result = build_spline(memory, q, p, n, backward)) {
    qfmImgRelease(memory, &out);
    return result;
  }
  const int bytes = bytes_per_pixel(templ.format);
  for (int32_t y = 0; y < out.height; ++y) {
    uint8_t* row = out.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * out.pi32Pitch[0];
    for (int32_t x = 0; x < out.width; ++x) {
      const DoublePoint u = backward.backward({x + origin.x, y + origin.y});
      sample(templ, bytes, u.x, u.y, row + static_cast<ptrdiff_t>(x) * bytes);
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

// The inverse squared distance: an offset of (3, 4) gives 1/25 = 0.04. The 0 at distance 0 avoids
// a division by zero.
double qfmMLSWeight(Point v, Point c) {
  const int64_t dx = int64_t{v.x} - c.x, dy = int64_t{v.y} - c.y;
  const int64_t d = dx * dx + dy * dy;
  return d == 0 ? 0.0 : 1.0 / static_cast<double>(d);
}

// Weights of 0.04 at x = 10 and 0.01 at x = 20 give 0.6 / 0.05 = 12. With no points or a total
// weight below 1e-6 the result is (0, 0).
void qfmWeightedCentroid(double* out, const Point* points, const double* weights, int32_t n) {
  out[0] = out[1] = 0;
  if (n <= 0) return;
  double sum = 0, x = 0, y = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += weights[i];
    x += weights[i] * points[i].x;
    y += weights[i] * points[i].y;
  }
  if (sum < 1e-6) return;
  out[0] = x / sum;
  out[1] = y / sum;
}

void qfmMLSDeformPt(double* out, Point v, const double* c_star, const double* t_star,
                    const double* hat_c, const double* hat_t, const double* w, int32_t n,
                    int32_t mode) {
  // The target centroid is the answer for the early returns below, so it has to be written first.
  out[0] = t_star[0];
  out[1] = t_star[1];
  const double vx = v.x - c_star[0], vy = v.y - c_star[1];
  double p = 0, q = 0;
  if (mode == 0) {
    double a = 0, b = 0, c = 0, d = 0;
    for (int32_t i = 0; i < n; ++i) {
      a += w[i] * hat_c[2 * i] * hat_c[2 * i];
      b += w[i] * hat_c[2 * i] * hat_c[2 * i + 1];
      c += w[i] * hat_c[2 * i] * hat_c[2 * i + 1];
      d += w[i] * hat_c[2 * i + 1] * hat_c[2 * i + 1];
    }
    const double det = a * d - c * b;
    double m[4] = {a, b, c, d};
    // The inverse of the 2 x 2 weighted moments of the controls, stored by rows: a = 4, d = 2, b =
    // c = 0 gives det = 8 and {0.25, 0, 0, 0.5}.
    if (std::fabs(det) >= 1e-6) m[0] = d / det, m[1] = -b / det, m[2] = -c / det, m[3] = a / det;
    const double u0 = vx * m[0] + vy * m[2], u1 = vx * m[1] + vy * m[3];
    for (int32_t i = 0; i < n; ++i) {
      // v's offset, as a row vector times the inverse, is projected onto each control's offset;
      // the targets' offsets are then summed with these weights.
      const double weight = w[i] * (u0 * hat_c[2 * i] + u1 * hat_c[2 * i + 1]);
      p += weight * hat_t[2 * i];
      q += weight * hat_t[2 * i + 1];
    }
  } else if (mode == 1 || mode == 2) {
    double mu = 0;
    for (int32_t i = 0; i < n; ++i) {
      mu += w[i] * (hat_c[2 * i] * hat_c[2 * i] + hat_c[2 * i + 1] * hat_c[2 * i + 1]);
    }
    // Only mode 1 divides by mu. Mode 2 rescales its sum afterwards, so any common factor drops
    // out.
    if (mode == 1 && mu <= 1e-6) return;
    for (int32_t i = 0; i < n; ++i) {
      // s and r are the dot and cross products of the control's offset and v's. They turn v's
      // offset as the control turned: a control at (1, 0) with its target at (0, 1) takes (vx, vy)
      // to (-vy, vx).
      const double s = hat_c[2 * i] * vx + hat_c[2 * i + 1] * vy;
      const double r = hat_c[2 * i + 1] * vx - hat_c[2 * i] * vy;
      const double dp = w[i] * (hat_t[2 * i] * s + hat_t[2 * i + 1] * r);
      const double dq = w[i] * (-hat_t[2 * i] * r + hat_t[2 * i + 1] * s);
      p += mode == 1 ? dp / mu : dp;
      q += mode == 1 ? dq / mu : dq;
    }
    if (mode == 2) {
      if (std::fabs(p) < 1e-6 && std::fabs(q) < 1e-6) return;
      // Gives the turned offset the length v had from the control centroid, which makes the map
      // rigid. For an offset (3, 4) and a sum (6, 8), k is 25 / 100 and a factor of 0.5 brings
      // back (3, 4).
      const double k = (vx * vx + vy * vy) / (p * p + q * q);
      const double s = static_cast<double>(qfmFSQRT(static_cast<float>(k)));
      out[0] = p * s + t_star[0];
      out[1] = q * s + t_star[1];
      return;
    }
  } else {
    return;
  }
  if (std::fabs(p) < 1e-6 && std::fabs(q) < 1e-6) return;
  out[0] = p + t_star[0];
  out[1] = q + t_star[1];
}

// d is a squared distance. Both 0 and 1 give 0, the limit of d log d at 0 and its value at 1, so
// the logarithm is not asked for 0.
float qfmTPSKernel(int32_t d) { return d >= 2 ? static_cast<float>(d) * qfmLLOG(d) : 0.0f; }

int32_t qfmDeformationTPS(MemHandle memory, const Offscreen* templ, Offscreen* out, Point* origin,
                          const Point* p, const Point* q, int32_t n, int32_t fill, int32_t) {
  if (!templ || !out || !origin || !p || !q || n < 1) return kErrInvalidParam;
  if (bytes_per_pixel(templ->format) == 0 || !templ->ppu8Plane[0]) return kErrUnsupportedFormat;
  if (templ->width <= 0 || templ->height <= 0) return kErrInvalidParam;
  return deform_tps(memory, *templ, *out, *origin, p, q, n, fill);
}

int32_t qfmDeformation(MemHandle memory, const Offscreen* templ, Offscreen* out, Point* origin,
                       const Point* p, const Point* q, int32_t n, int32_t fill, int32_t mode) {
  if (mode == 3) return qfmDeformationTPS(memory, templ, out, origin, p, q, n, fill, mode);
  // An unknown mode returns kOk before the arguments are looked at and leaves `out` and `origin`
  // untouched, so kOk alone does not tell a caller that an image was made.
  if (mode < 0 || mode > 2) return kOk;
  if (!templ || !out || !origin || !p || !q || n < 1) return kErrInvalidParam;
  if (bytes_per_pixel(templ->format) == 0 || !templ->ppu8Plane[0]) return kErrUnsupportedFormat;
  if (templ->width <= 0 || templ->height <= 0) return kErrInvalidParam;
  return deform_mls(memory, *templ, *out, *origin, p, q, n, fill, mode);
}

}  // extern "C"
}  // namespace quarnel
