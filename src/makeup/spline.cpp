// Spline curves: a dense list of integer points along a cubic through a few key points.
//
// Each segment is a Hermite piece over t in [0, 1] whose tangents are scaled from segment to
// segment by the ratio of consecutive chord lengths. The start tangents solve a tridiagonal system
// approximately, by exactly ten Jacobi sweeps, so the curve is fixed by that count. A segment gets
// max(|dx|, |dy|) / 4 steps (at least one); its start point and its end point both stand in the
// output, so each inner key point appears twice. Coordinates are multiplied by the scale and
// rounded by adding 0.5 and truncating.
#include <cmath>
#include <cstdlib>

#include "base/buffer.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// Also false for NaN, since a comparison with NaN fails.
bool divisible(float value) { return std::fabs(static_cast<double>(value)) > 1e-6; }

int32_t scaled(float value, float scale) {
  return to_int(static_cast<double>(value * scale) + 0.5);
}

}  // namespace

extern "C" {

// rhs is both input and result. It is overwritten only after the last sweep, so a failed call
// leaves it as it was. lower[0] and upper[n - 1] lie outside the matrix and are not read.
int32_t qfmSolveTridiagonal(MemHandle memory, float* rhs, int32_t n, const float* lower,
                            const float* main, const float* upper) {
  if (!rhs || !lower || !main || !upper || n < 1) return kErrInvalidParam;
  auto current = Buffer<float>::allocate(memory, n);
  auto previous = Buffer<float>::allocate(memory, n);
  if (!current || !previous) return kErrOutOfMemory;
  for (int32_t i = 0; i < n; ++i) {
    current[i] = divisible(main[i]) ? rhs[i] / main[i] : rhs[i];
    previous[i] = current[i];
  }
  // A sweep reads only the previous values and writes only the current ones, so the order of the
  // rows does not affect the result.
  for (int sweep = 0; sweep < 10; ++sweep) {
    // A single row has no neighbours to read, and the starting guess already solves it.
    if (n == 1) break;
    if (divisible(main[0])) current[0] = (rhs[0] - upper[0] * previous[1]) / main[0];
    for (int32_t i = 1; i < n - 1; ++i) {
      const float value = rhs[i] - lower[i] * previous[i - 1] - upper[i] * previous[i + 1];
      current[i] = divisible(main[i]) ? value / main[i] : value;
    }
    const float last = rhs[n - 1] - lower[n - 1] * previous[n - 2];
    current[n - 1] = divisible(main[n - 1]) ? last / main[n - 1] : last;
    for (int32_t i = 0; i < n; ++i) previous[i] = current[i];
  }
  for (int32_t i = 0; i < n; ++i) rhs[i] = current[i];
  return kOk;
}

// The caller owns the points and frees them with qfmReleaseCurve. A curve already held in out is
// overwritten without being freed, so pass an empty one.
int32_t CreateBSpline(MemHandle memory, const Point* points, int32_t n, Curve* out, int32_t scale) {
  if (!points || !out || n < 2) return kErrInvalidParam;
  // One block holds ten arrays of n floats, carved out below; another array needs a larger factor
  // here.
  auto work = Buffer<float>::zeroed(memory, int64_t{n} * 10);
  if (!work) return kErrOutOfMemory;
  float* dx = work.data();
  float* dy = dx + n;
  float* tangent_x = dy + n;
  float* tangent_y = tangent_x + n;
  float* end_x = tangent_y + n;
  float* end_y = end_x + n;
  float* ratio = end_y + n;
  float* lower = ratio + n;
  float* main = lower + n;
  float* upper = main + n;
  float length[2] = {};
  for (int32_t i = 0; i + 1 < n; ++i) {
    dx[i] = static_cast<float>(points[i + 1].x) - static_cast<float>(points[i].x);
    dy[i] = static_cast<float>(points[i + 1].y) - static_cast<float>(points[i].y);
  }
  auto chord = [&](int32_t i) { return qfmFSQRT(dx[i] * dx[i] + dy[i] * dy[i]); };
  for (int32_t k = 0; k + 2 < n; ++k) {
    length[0] = chord(k);
    length[1] = chord(k + 1);
    // Chords of 10 and 5 give the ratio 2. A next chord of no length gives 0 instead of a division
    // by zero.
    ratio[k] = std::fabs(static_cast<double>(length[1])) < 1e-6 ? 0.0f : length[0] / length[1];
  }
  // The last segment has no successor, so its end tangent is used unscaled. With two points this
  // is the only ratio.
  ratio[n - 2] = 1;
  // The first and last rows ask for zero second derivative at the ends of the curve: 2 * T0 +
  // ratio * T1 = 3 * dx.
  main[0] = 2;
  upper[0] = ratio[0];
  tangent_x[0] = 3 * dx[0];
  tangent_y[0] = 3 * dy[0];
  for (int32_t i = 1; i + 1 < n; ++i) {
    const float r = ratio[i - 1];
    lower[i] = 1;
    // An inner row makes the second derivatives of the two segments agree at their shared point,
    // measured along the chord. For points 0, 10, 20 on a line, the rows are solved exactly by a
    // tangent of 10 everywhere.
    main[i] = 2 * r * (r + 1);
    upper[i] = r * r * ratio[i];
    tangent_x[i] = 3 * (r * r * dx[i] + dx[i - 1]);
    tangent_y[i] = 3 * (r * r * dy[i] + dy[i - 1]);
  }
  lower[n - 1] = 1;
  main[n - 1] = 2 * ratio[n - 2];
  tangent_x[n - 1] = 3 * dx[n - 2];
  tangent_y[n - 1] = 3 * dy[n - 2];
  // Both axes share one matrix, and each right-hand side is replaced by its tangents. The
  // arguments are valid here, so a failure can only be lack of memory.
  if (qfmSolveTridiagonal(memory, tangent_x, n, lower, main, upper) != kOk ||
      qfmSolveTridiagonal(memory, tangent_y, n, lower, main, upper) != kOk) {
    return kErrOutOfMemory;
  }
  int64_t total = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    // The tangent at a segment's end is the next segment's start tangent, rescaled to this
    // segment's chord.
    end_x[i] = ratio[i] * tangent_x[i + 1];
    end_y[i] = ratio[i] * tangent_y[i + 1];
    // From (0, 0) to (40, 10) there are 40 / 4 = 10 steps, hence 11 points. The writing loop must
    // use the same formula, or it would outrun the buffer.
    total += std::max(1, to_int(std::max(std::fabs(static_cast<double>(dx[i])),
                                         std::fabs(static_cast<double>(dy[i]))) *
                                0.25)) +
             1;
  }
  auto output = Buffer<Point>::allocate(memory, total);
  if (!output) {
    out->points = nullptr;
    return kErrOutOfMemory;
  }
  const float factor = static_cast<float>(scale);
  int64_t written = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const int32_t steps = std::max(1, to_int(std::max(std::fabs(static_cast<double>(dx[i])),
                                                      std::fabs(static_cast<double>(dy[i]))) *
                                             0.25));
    const float x0 = static_cast<float>(points[i].x), y0 = static_cast<float>(points[i].y);
    output[written++] = {scaled(x0, factor), scaled(y0, factor)};
    const float step = 1.0f / static_cast<float>(steps);
    for (int32_t k = 1; k <= steps; ++k) {
      const float t = static_cast<float>(k) * step;
      // At t = 0.5 the three weights are 0.5, 0.125 and -0.125. h01 multiplies the chord, not the
      // end point, because x0 is already added in full.
      const float h01 = t * t * (t * -2.0f + 3.0f);
      const float h10 = t * (t - 1) * (t - 1);
      const float h11 = t * t * (t - 1);
      const float x = ((x0 + dx[i] * h01) + tangent_x[i] * h10) + end_x[i] * h11;
      const float y = ((y0 + dy[i] * h01) + tangent_y[i] * h10) + end_y[i] * h11;
      output[written++] = {scaled(x, factor), scaled(y, factor)};
    }
  }
  out->count = static_cast<int32_t>(total);
  out->points = output.release();
  return kOk;
}

// The curve is cleared after the free, so a second call finds null points and frees nothing.
void qfmReleaseCurve(MemHandle memory, Curve* curve) {
  if (!curve) return;
  if (curve->points) MMemFree(memory, curve->points);
  *curve = {};
}

// Replaces the curve by a chain whose neighbours differ by at most one in each coordinate. On
// failure the old points stay in place.
int32_t qfmGetAllCurvePoints(MemHandle memory, Curve* curve) {
  if (!curve || !curve->points || curve->count < 1) return kErrInvalidParam;
  const Point* points = curve->points;
  // The one is for the final point. Repeated points add nothing, so the doubled inner key points
  // of a spline collapse into one.
  int64_t total = 1;
  for (int32_t i = 0; i + 1 < curve->count; ++i) {
    total += std::max(std::llabs(int64_t{points[i + 1].x} - points[i].x),
                      std::llabs(int64_t{points[i + 1].y} - points[i].y));
  }
  auto chain = Buffer<Point>::allocate(memory, total);
  if (!chain) return kErrOutOfMemory;
  int64_t written = 0;
  for (int32_t i = 0; i + 1 < curve->count; ++i) {
    const int64_t dx = int64_t{points[i + 1].x} - points[i].x;
    const int64_t dy = int64_t{points[i + 1].y} - points[i].y;
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    if (ax < ay) {
      // The longer axis moves by one and the other follows by truncating division: (0, 0) to (3,
      // 6) gives x = 0, 0, 1, 1, 2, 2 for y = 0 to 5. The end point is left to the next segment.
      for (int64_t j = 0; j < ay; ++j) {
        chain[written++] = {static_cast<int32_t>(points[i].x + j * dx / ay),
                            static_cast<int32_t>(points[i].y + j * (dy > 0 ? 1 : -1))};
      }
    } else {
      // Coinciding points come here with ax = 0 and skip the loop, so the division by ax is not
      // reached.
      for (int64_t j = 0; j < ax; ++j) {
        chain[written++] = {static_cast<int32_t>(points[i].x + j * (dx > 0 ? 1 : -1)),
                            static_cast<int32_t>(points[i].y + j * dy / ax)};
      }
    }
  }
  chain[written++] = points[curve->count - 1];
  // The local points pointer refers to this storage, so it may be freed only after the last read
  // above.
  MMemFree(memory, curve->points);
  curve->points = chain.release();
  curve->count = static_cast<int32_t>(total);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
