// The drawing primitives with which deblemish cuts the face's features out of its skin mask.
// Every primitive writes only pixels inside the map.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/maths/maths.h"
#include "base/numeric.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

void put(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y,
         int32_t value) {
  if (x >= 0 && y >= 0 && x < width && y < height) {
    map[static_cast<ptrdiff_t>(y) * pitch + x] = static_cast<uint8_t>(value);
  }
}

int32_t trunc_int(float value) { return to_int(value); }

float distance(float x0, float y0, float x1, float y1) {
  return PL31FSQRT((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1));
}

// Pixels of the box centre +- r whose distances to the foci sum to at most 2r.
void fill_foci(uint8_t* map, int32_t pitch, int32_t width, int32_t height, Point centre, Point end0,
               Point end1, int32_t r, int32_t s, int32_t value) {
  if (r <= 0) return;
  const int32_t c = trunc_int(PL31FSQRT(static_cast<float>(r * r - s * s)));
  const Point f0{centre.x + (end0.x - centre.x) * c / r, centre.y + (end0.y - centre.y) * c / r};
  const Point f1{centre.x + (end1.x - centre.x) * c / r, centre.y + (end1.y - centre.y) * c / r};
  for (int32_t y = std::max(centre.y - r, 0); y <= std::min(centre.y + r, height - 1); ++y) {
    for (int32_t x = std::max(centre.x - r, 0); x <= std::min(centre.x + r, width - 1); ++x) {
      const float sum = distance(x, y, f0.x, f0.y) + distance(x, y, f1.x, f1.y);
      if (sum <= 2.0f * r) put(map, pitch, width, height, x, y, value);
    }
  }
}

}  // namespace

extern "C" {

int32_t PL31vDistance1L(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return std::abs(x1 - x2) + std::abs(y1 - y2);
}

void PL31vLineTo(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t value,
                 int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2) {
    for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
      put(map, pitch, width, height, x1, y, value);
    return;
  }
  if (y1 == y2) {
    for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
      put(map, pitch, width, height, x, y1, value);
    return;
  }
  const float slope = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
  const float intercept = y1 - x1 * slope;
  if (slope > -1.0f && slope < 1.0f) {
    for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
      put(map, pitch, width, height, x, trunc_int(intercept + x * slope), value);
    }
  } else {
    for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
      put(map, pitch, width, height, trunc_int((y - intercept) / slope), y, value);
    }
  }
}

void PL31vFillMultiPolygon(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                           const Point* points, int32_t count, int32_t value) {
  if (count < 1) return;
  if (count == 1) {
    put(map, pitch, width, height, points[0].x, points[0].y, value);
    return;
  }
  PL31vLineTo(map, pitch, width, height, value, points[0].x, points[0].y, points[count - 1].x,
              points[count - 1].y);
  if (count == 2) return;
  for (int32_t i = 1; i < count; ++i) {
    PL31vLineTo(map, pitch, width, height, value, points[i].x, points[i].y, points[i - 1].x,
                points[i - 1].y);
  }
  int32_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
  for (int32_t i = 1; i < count; ++i) {
    min_x = std::min(min_x, points[i].x);
    max_x = std::max(max_x, points[i].x);
    min_y = std::min(min_y, points[i].y);
    max_y = std::max(max_y, points[i].y);
  }
  // A polygon wholly left of the map has nothing of its own to fill.
  if (max_x < 0) return;
  const int32_t from = std::max(min_x, 0);
  const int32_t to = std::min(max_x + 1, width - 1);
  for (int32_t y = std::max(min_y, 0); y <= std::min(max_y, height - 1); ++y) {
    uint8_t* row = map + static_cast<ptrdiff_t>(y) * pitch;
    int32_t left = from;
    while (left <= to && row[left] != value) ++left;
    int32_t right = to;
    while (right >= from && row[right] != value) --right;
    const int32_t end = std::min(right + 1, width - 1);
    if (left < end) std::fill(row + left, row + end + 1, static_cast<uint8_t>(value));
  }
}

void PL31vFitLine(const Point* points, int32_t count, float* slope, float* intercept,
                  int32_t* vertical) {
  double sx = 0, sxx = 0, sy = 0, sxy = 0;
  for (int32_t i = 0; i < count; ++i) {
    sx += points[i].x;
    sxx += double{1} * points[i].x * points[i].x;
    sy += points[i].y;
    sxy += double{1} * points[i].x * points[i].y;
  }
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
  for (int32_t y = cy - radius; y < cy + radius; ++y) {
    for (int32_t x = cx - radius; x < cx + radius; ++x) {
      if (square(x - cx) + square(y - cy) < radius * radius)
        put(map, pitch, width, height, x, y, value);
    }
  }
}

void PL31vFillEllipse(uint8_t* map, int32_t pitch, int32_t width, int32_t height, Point p0,
                      Point p1, Point p2, Point p3, int32_t value) {
  const int32_t a = trunc_int(distance(p0.x, p0.y, p2.x, p2.y) * 0.5f);
  const int32_t b = trunc_int(distance(p1.x, p1.y, p3.x, p3.y) * 0.5f);
  if (a == 0) return;
  auto middle = [](Point u, Point v) { return Point{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
  if (a == b) {
    const Point centre = middle(p0, p2);
    for (int32_t y = centre.y - a; y <= centre.y + a; ++y) {
      for (int32_t x = centre.x - a; x <= centre.x + a; ++x) {
        if (square(x - centre.x) + square(y - centre.y) < a * a)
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

int32_t PL31vDistPt2Line(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2 && y1 == y2) return -1;
  if (x1 == x2) return std::abs(x - x2);
  if (y1 == y2) return std::abs(y - y2);
  const float g = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
  const int32_t off = std::abs(trunc_int(y1 + (x - x1) * g - y + 0.5f));
  return trunc_int(off / PL31FSQRT(1.0f + g * g));
}

void PL31vPerpendPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Point* out1, Point* out2,
                       int32_t length) {
  if (out1 == nullptr || out2 == nullptr) return;
  const Point m{(x1 + x2) / 2, (y1 + y2) / 2};
  const int32_t e = length / 2;
  if (x1 == x2) {
    *out1 = {m.x - e, m.y};
    *out2 = {m.x + e, m.y};
    return;
  }
  if (y1 == y2) {
    *out1 = {m.x, m.y - e};
    *out2 = {m.x, m.y + e};
    return;
  }
  const float slope = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
  const float q = m.y - m.x * slope;
  const float r = e * PL31FSQRT(1.0f + slope * slope);
  const float t = -1.0f / slope;
  const float u = m.y - m.x * t - q;
  out2->x = trunc_int(-(r + u) / (t - slope) + 0.5f);
  out1->x = trunc_int(-(u - r) / (t - slope) + 0.5f);
  out2->y = trunc_int(q + out2->x * slope - r + 0.5f);
  out1->y = trunc_int(q + out1->x * slope + r + 0.5f);
}

}  // extern "C"
}  // namespace quarnel
