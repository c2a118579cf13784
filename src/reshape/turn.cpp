#include "reshape/turn.h"

#include <algorithm>

#include "reshape/records.h"

namespace quarnel {

extern "C" {

void ozmRotateRectsAndPoints(int32_t width, int32_t height, Rect* rects, int32_t rect_count,
                             int32_t degrees, Point* points, int32_t point_count,
                             int32_t* turned_width, int32_t* turned_height) {
  const FrameTurn turn = FrameTurn::of(degrees, width, height, Rounding::kHalfAway);
  for (int32_t i = 0; rects != nullptr && i < rect_count; ++i) {
    const Point a = turn.apply({rects[i].left, rects[i].top}, Rounding::kHalfAway);
    const Point b = turn.apply({rects[i].right, rects[i].bottom}, Rounding::kHalfAway);
    rects[i] = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  for (int32_t i = 0; points != nullptr && i < point_count; ++i) {
    points[i] = turn.apply(points[i], Rounding::kHalfAway);
  }
  if (turned_width != nullptr) *turned_width = turn.width;
  if (turned_height != nullptr) *turned_height = turn.height;
}

void ozmRotateFaceFeaturesForNose(int32_t width, int32_t height, Rect* rects, int32_t rect_count,
                                  int32_t degrees, Point* points, int32_t point_count,
                                  int32_t q15_points, int32_t* turned_width,
                                  int32_t* turned_height) {
  const FrameTurn turn = FrameTurn::of(degrees, width, height, Rounding::kFloor);
  for (int32_t i = 0; rects != nullptr && i < rect_count; ++i) {
    const Rect& r = rects[i];
    const Point corners[4] = {
        {r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
    Rect box{};
    for (int k = 0; k < 4; ++k) {
      const Point p = turn.apply(corners[k], Rounding::kFloor);
      box = k == 0 ? Rect{p.x, p.y, p.x, p.y}
                   : Rect{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                          std::max(box.bottom, p.y)};
    }
    rects[i] = box;
  }
  const int shift = q15_points != 0 ? 15 : 0;
  for (int32_t i = 0; points != nullptr && i < point_count; ++i) {
    points[i] = turn.apply(points[i], Rounding::kFloor, shift);
  }
  if (turned_width != nullptr) *turned_width = turn.width;
  if (turned_height != nullptr) *turned_height = turn.height;
}

}  // extern "C"
}  // namespace quarnel
