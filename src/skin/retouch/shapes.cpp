// The drawing primitives with which deblemish cuts the face's features out of its skin mask.
// Every primitive writes only pixels inside the map.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/geometry.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

// Points may lie anywhere: positions are 64-bit here, loops are limited to the map and results
// saturate to 32 bits.
void put(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int64_t x, int64_t y,
         int32_t value) {
  // The bounds tests run on the 64-bit values before any cast, so a far-off coordinate is dropped
  // instead of wrapping back into the map. The cast keeps the low 8 bits of value, so 256 would be
  // stored as 0.
  if (x >= 0 && y >= 0 && x < width && y < height) {
    map[static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x)] =
        static_cast<uint8_t>(value);
  }
}

int32_t trunc_int(float value) { return to_int(value); }

float distance(float x0, float y0, float x1, float y1) {
  return PL31FSQRT((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1));
}

// The part of [from, to] that lies in [0, size).
struct Span {
  // Both ends are inclusive. A first greater than last stands for an empty span, and loops that
  // run while the index is <= last then do nothing.
  int64_t first;
  int64_t last;
};
// With size 4, [-3, 5] becomes [0, 3], while [6, 9] becomes first 6, last 3, which is empty.
Span within(int64_t from, int64_t to, int32_t size) {
  return {std::max<int64_t>(from, 0), std::min<int64_t>(to, int64_t{size} - 1)};
}

Point middle(Point u, Point v) {
  return {static_cast<int32_t>((int64_t{u.x} + v.x) / 2),
          static_cast<int32_t>((int64_t{u.y} + v.y) / 2)};
}

// Whether dx^2 + dy^2 < limit (limit below 2^62), without overflowing.
bool nearer_than(int64_t dx, int64_t dy, int64_t limit) {
  // The two squares are compared in turn and their sum is not formed. With dx 3, dy 4 and limit
  // 25, 9 < 25 holds but 16 < 16 fails, so a pixel exactly on the radius stays out.
  const int64_t across = dx * dx;
  return across < limit && dy * dy < limit - across;
}

// Pixels of the box centre +- r whose distances to the foci sum to at most 2r.
void fill_foci(uint8_t* map, int32_t pitch, int32_t width, int32_t height, Point centre, Point end0,
               Point end1, int64_t r, int64_t s, int32_t value) {
  if (r <= 0) return;
  // Distance from the centre to each focus: r 5 and s 3 give 4. The caller must pass the longer
  // half axis as r, or the root gets a negative number; equal axes give 0 and both foci fall on
  // the centre.
  const int64_t c = trunc_int(PL31FSQRT(static_cast<float>(r * r - s * s)));
  // An end lies about r from the centre, so (end - centre) c stays within 64 bits.
  auto focus = [&](Point end) {
    // Shortens the offset from centre to end by c / r, multiplying first so that the integer
    // division loses less: an end 10 to the right with r 10 and c 8 puts the focus 8 to the right.
    return Point{saturate<int32_t>(centre.x + (int64_t{end.x} - centre.x) * c / r),
                 saturate<int32_t>(centre.y + (int64_t{end.y} - centre.y) * c / r)};
  };
  const Point f0 = focus(end0);
  const Point f1 = focus(end1);
  const Span rows = within(centre.y - r, centre.y + r, height);
  const Span columns = within(centre.x - r, centre.x + r, width);
  for (int64_t y = rows.first; y <= rows.last; ++y) {
    for (int64_t x = columns.first; x <= columns.last; ++x) {
      // The rim counts as inside here, unlike in nearer_than. With r 5 and foci 4 either side of
      // the centre, the pixel 3 above the centre has distances 5 + 5 = 10 and is filled.
      const float sum = distance(static_cast<float>(x), static_cast<float>(y), f0.x, f0.y) +
                        distance(static_cast<float>(x), static_cast<float>(y), f1.x, f1.y);
      if (sum <= 2.0f * static_cast<float>(r)) put(map, pitch, width, height, x, y, value);
    }
  }
}

}  // namespace

extern "C" {

int32_t PL31vDistance1L(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return saturate<int32_t>(std::abs(int64_t{x1} - x2) + std::abs(int64_t{y1} - y2));
}

void PL31vLineTo(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t value,
                 int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Vertical lines are drawn apart because the slope below would divide by zero. Both end points
  // are drawn.
  if (x1 == x2) {
    const Span rows = within(std::min(y1, y2), std::max(y1, y2), height);
    for (int64_t y = rows.first; y <= rows.last; ++y) put(map, pitch, width, height, x1, y, value);
    return;
  }
  if (y1 == y2) {
    const Span columns = within(std::min(x1, x2), std::max(x1, x2), width);
    for (int64_t x = columns.first; x <= columns.last; ++x)
      put(map, pitch, width, height, x, y1, value);
    return;
  }
  const float slope = (static_cast<float>(y1) - static_cast<float>(y2)) /
                      (static_cast<float>(x1) - static_cast<float>(x2));
  const float intercept = static_cast<float>(y1) - static_cast<float>(x1) * slope;
  // The loop follows the axis along which the line runs further, so neighbouring steps leave no
  // gaps; slopes of exactly 1 or -1 go by rows. From (0, 0) to (4, 2) the slope is 0.5, and column
  // 2 gets row 1.
  if (slope > -1.0f && slope < 1.0f) {
    const Span columns = within(std::min(x1, x2), std::max(x1, x2), width);
    for (int64_t x = columns.first; x <= columns.last; ++x) {
      put(map, pitch, width, height, x, trunc_int(intercept + static_cast<float>(x) * slope),
          value);
    }
  } else {
    const Span rows = within(std::min(y1, y2), std::max(y1, y2), height);
    for (int64_t y = rows.first; y <= rows.last; ++y) {
      put(map, pitch, width, height, trunc_int((static_cast<float>(y) - intercept) / slope), y,
          value);
    }
  }
}

// Draws the closed outline first, then fills one run per row between the outermost pixels that
// hold value. Notches of a concave outline are therefore filled too, and pixels that already held
// value within the scanned columns count as edges.
void PL31vFillMultiPolygon(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                           const Point* points, int32_t count, int32_t value) {
  if (count < 1) return;
  if (count == 1) {
    put(map, pitch, width, height, points[0].x, points[0].y, value);
    return;
  }
  // This edge closes the polygon from last point to first; with two points it is the whole shape.
  PL31vLineTo(map, pitch, width, height, value, points[0].x, points[0].y, points[count - 1].x,
              points[count - 1].y);
  if (count == 2) return;
  for (int32_t i = 1; i < count; ++i) {
    PL31vLineTo(map, pitch, width, height, value, points[i].x, points[i].y, points[i - 1].x,
                points[i - 1].y);
  }
  const Rect box = extremes({points, static_cast<size_t>(count)});
  const int32_t min_x = box.left, max_x = box.right, min_y = box.top, max_y = box.bottom;
  // A polygon wholly left of the map has nothing of its own to fill.
  if (max_x < 0) return;
  // If the box starts right of the map, from exceeds to and neither scan below reads a pixel.
  const int32_t from = std::max(min_x, 0);
  const int32_t to = static_cast<int32_t>(std::min<int64_t>(int64_t{max_x} + 1, width - 1));
  const Span rows = within(min_y, max_y, height);
  for (int64_t y = rows.first; y <= rows.last; ++y) {
    uint8_t* row = map + static_cast<ptrdiff_t>(y) * pitch;
    int32_t left = from;
    while (left <= to && row[left] != value) ++left;
    int32_t right = to;
    while (right >= from && row[right] != value) --right;
    // The run reaches one pixel past the right edge, held to the last column: edges at 3 and 7
    // fill 3 to 8. In a row without value, left ends above end and nothing is written.
    const int32_t end = std::min(right + 1, width - 1);
    if (left < end) std::fill(row + left, row + end + 1, static_cast<uint8_t>(value));
  }
}

// Least squares for y = slope x + intercept. When vertical comes back as 1, slope and intercept
// are left unwritten, so callers must test it first.
void PL31vFitLine(const Point* points, int32_t count, float* slope, float* intercept,
                  int32_t* vertical) {
  double sx = 0, sxx = 0, sy = 0, sxy = 0;
  for (int32_t i = 0; i < count; ++i) {
    sx += points[i].x;
    // The leading double keeps the product out of 32-bit integer arithmetic, where large
    // coordinates would overflow.
    sxx += double{1} * points[i].x * points[i].x;
    sy += points[i].y;
    sxy += double{1} * points[i].x * points[i].y;
  }
  // Zero when the points share one x. For (0, 1) and (2, 5), d is 4 - 8 = -4, the slope (12 - 20)
  // / -4 = 2 and the intercept (20 - 24) / -4 = 1.
  const double d = sx * sx - count * sxx;
  if (count < 1 || d == 0) {
    *vertical = 1;
    return;
  }
  *vertical = 0;
  *slope = static_cast<float>((sx * sy - count * sxy) / d);
  *intercept = static_cast<float>((sx * sxy - sxx * sy) / d);
}

void PL31vFillCircle(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t cx,
                     int32_t cy, int32_t radius, int32_t value) {
  const int64_t r = radius;
  // Leaving out row cy + r loses nothing, since the strict test rejects offsets of r. Radius 1
  // fills the centre pixel alone; a radius of 0 or less gives empty spans.
  const Span rows = within(cy - r, cy + r - 1, height);
  const Span columns = within(cx - r, cx + r - 1, width);
  for (int64_t y = rows.first; y <= rows.last; ++y) {
    for (int64_t x = columns.first; x <= columns.last; ++x) {
      if (nearer_than(x - cx, y - cy, r * r)) put(map, pitch, width, height, x, y, value);
    }
  }
}

// The points go round the shape: p0 and p2 end one axis, p1 and p3 the other. The longer half axis
// is handed to fill_foci as r, together with the ends that carry the foci.
void PL31vFillEllipse(uint8_t* map, int32_t pitch, int32_t width, int32_t height, Point p0,
                      Point p1, Point p2, Point p3, int32_t value) {
  auto half_axis = [](Point u, Point v) {
    return int64_t{trunc_int(distance(static_cast<float>(u.x), static_cast<float>(u.y),
                                      static_cast<float>(v.x), static_cast<float>(v.y)) *
                             0.5f)};
  };
  const int64_t a = half_axis(p0, p2);
  const int64_t b = half_axis(p1, p3);
  if (a == 0) return;
  if (a == b) {
    const Point centre = middle(p0, p2);
    const Span rows = within(centre.y - a, centre.y + a, height);
    const Span columns = within(centre.x - a, centre.x + a, width);
    for (int64_t y = rows.first; y <= rows.last; ++y) {
      for (int64_t x = columns.first; x <= columns.last; ++x) {
        if (nearer_than(x - centre.x, y - centre.y, a * a))
          put(map, pitch, width, height, x, y, value);
      }
    }
    fill_foci(map, pitch, width, height, middle(p1, p3), p1, p3, b, a, value);
  } else if (a > b) {
    fill_foci(map, pitch, width, height, middle(p0, p2), p0, p2, a, b, value);
  } else {
    fill_foci(map, pitch, width, height, middle(p1, p3), p1, p3, b, a, value);
  }
}

// A line whose two ends coincide has no direction and answers -1, which no real distance can
// equal.
int32_t PL31vDistPt2Line(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2 && y1 == y2) return -1;
  if (x1 == x2) return saturate<int32_t>(std::abs(int64_t{x} - x2));
  if (y1 == y2) return saturate<int32_t>(std::abs(int64_t{y} - y2));
  const float g = (static_cast<float>(y2) - static_cast<float>(y1)) /
                  (static_cast<float>(x2) - static_cast<float>(x1));
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // Takes the vertical gap between point and line, then divides by the root of 1 + g^2 to get the
  // perpendicular distance. For (4, -2) and the line (0, 0) to (4, 3), the gap 5 over 1.25 gives
  // 4.
  const float off = std::abs(static_cast<float>(
      trunc_int(static_cast<float>(y1) + (fx - static_cast<float>(x1)) * g - fy + 0.5f)));
  return trunc_int(off / PL31FSQRT(1.0f + g * g));
}

void PL31vPerpendPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Point* out1, Point* out2,
                       int32_t length) {
  if (out1 == nullptr || out2 == nullptr) return;
  const Point m = middle({x1, y1}, {x2, y2});
  const int32_t e = length / 2;
  if (x1 == x2) {
    *out1 = {saturate<int32_t>(int64_t{m.x} - e), m.y};
    *out2 = {saturate<int32_t>(int64_t{m.x} + e), m.y};
    return;
  }
  if (y1 == y2) {
    *out1 = {m.x, saturate<int32_t>(int64_t{m.y} - e)};
    *out2 = {m.x, saturate<int32_t>(int64_t{m.y} + e)};
    return;
  }
  const float slope = (static_cast<float>(y1) - static_cast<float>(y2)) /
                      (static_cast<float>(x1) - static_cast<float>(x2));
  const float mx = static_cast<float>(m.x), my = static_cast<float>(m.y);
  const float q = my - mx * slope;
  // r is the vertical shift that moves the line sideways by e. The answers are where the
  // perpendicular through the middle crosses the two shifted lines. For (0, 10) to (8, 16) and
  // length 10, the middle is (4, 13), r is 6.25, and the points are (1, 17) and (7, 9).
  const float r = static_cast<float>(e) * PL31FSQRT(1.0f + slope * slope);
  const float t = -1.0f / slope;
  const float u = my - mx * t - q;
  out2->x = trunc_int(-(r + u) / (t - slope) + 0.5f);
  out1->x = trunc_int(-(u - r) / (t - slope) + 0.5f);
  // The rows are computed from the columns already rounded above, so the x values must be set
  // first.
  out2->y = trunc_int(q + static_cast<float>(out2->x) * slope - r + 0.5f);
  out1->y = trunc_int(q + static_cast<float>(out1->x) * slope + r + 0.5f);
}

}  // extern "C"
}  // namespace quarnel
