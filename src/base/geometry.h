// The algebra of points and rectangles. Nothing here normalises: disjoint rectangles intersect in
// one whose left exceeds its right, which is empty().
#pragma once

#include <algorithm>
#include <span>

#include "quarnel/types.h"

namespace quarnel {

constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// Truncates towards zero.
constexpr Point midpoint(Point a, Point b) {
  return {static_cast<int32_t>((int64_t{a.x} + b.x) / 2),
          static_cast<int32_t>((int64_t{a.y} + b.y) / 2)};
}

// Rounds halves up.
constexpr Point rounded_midpoint(Point a, Point b) {
  return {static_cast<int32_t>((int64_t{a.x} + b.x + 1) >> 1),
          static_cast<int32_t>((int64_t{a.y} + b.y + 1) >> 1)};
}

// The z component of a × b; its sign says on which side of a the point b lies.
constexpr int64_t cross(Point a, Point b) { return int64_t{a.x} * b.y - int64_t{a.y} * b.x; }

constexpr int64_t squared_distance(Point a, Point b) {
  const int64_t dx = int64_t{a.x} - b.x;
  const int64_t dy = int64_t{a.y} - b.y;
  return dx * dx + dy * dy;
}

constexpr Rect rect_of_size(int width, int height) { return {0, 0, width, height}; }

constexpr Point top_left(const Rect& rect) { return {rect.left, rect.top}; }

constexpr Point centre(const Rect& rect) {
  return midpoint({rect.left, rect.top}, {rect.right, rect.bottom});
}

constexpr int64_t area(const Rect& rect) {
  return rect.empty() ? 0 : int64_t{rect.width()} * rect.height();
}

constexpr Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

constexpr Rect unite(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

constexpr Rect translate(const Rect& rect, Point by) {
  return {rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y};
}

constexpr Rect inflate(const Rect& rect, int margin_x, int margin_y) {
  return {rect.left - margin_x, rect.top - margin_y, rect.right + margin_x, rect.bottom + margin_y};
}

constexpr bool contains(const Rect& rect, Point point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

constexpr bool contains(const Rect& outer, const Rect& inner) {
  return intersect(outer, inner) == inner;
}

// The nearest pixel of a rectangle that is not empty.
constexpr Point clamp_into(Point point, const Rect& rect) {
  return {std::clamp(point.x, rect.left, rect.right - 1),
          std::clamp(point.y, rect.top, rect.bottom - 1)};
}

// The least and greatest coordinates of at least one point: right and bottom are inclusive.
constexpr Rect extremes(std::span<const Point> points) {
  Rect bounds{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Point& point : points) bounds = unite(bounds, {point.x, point.y, point.x, point.y});
  return bounds;
}

}  // namespace quarnel
