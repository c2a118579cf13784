// Turning the frame of an image by an angle: the turned corners' least coordinates become the new
// origin, and their spans the new size.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "quarnel/types.h"

namespace quarnel {

enum class Rounding { kHalfAway, kFloor, kHalfUp };

inline int32_t rounded(float value, Rounding rounding) {
  switch (rounding) {
    case Rounding::kHalfAway:
      return to_int(std::round(value));
    case Rounding::kFloor:
      return to_int(std::floor(value));
    case Rounding::kHalfUp:
      break;
  }
  return to_int(std::floor(value + 0.5f));
}

struct FrameTurn {
  float cosine = 1;
  float sine = 0;
  Point offset{};
  int32_t width = 0;
  int32_t height = 0;

  // Single precision throughout, as the regions have always been computed.
  static FrameTurn of(int32_t degrees, int32_t frame_width, int32_t frame_height,
                      Rounding corners) {
    FrameTurn turn;
    const float radians = static_cast<float>(degrees) * 0.017453292f;
    turn.cosine = std::cos(radians);
    turn.sine = std::sin(radians);
    const Point corner[4] = {
        {0, 0}, {frame_width, 0}, {0, frame_height}, {frame_width, frame_height}};
    Point low = turn.raw(corner[0], corners), high = low;
    for (const Point& point : corner) {
      const Point turned = turn.raw(point, corners);
      low = {std::min(low.x, turned.x), std::min(low.y, turned.y)};
      high = {std::max(high.x, turned.x), std::max(high.y, turned.y)};
    }
    turn.offset = low;
    turn.width = high.x - low.x;
    turn.height = high.y - low.y;
    return turn;
  }

  Point raw(Point point, Rounding rounding) const {
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    return {rounded(x * cosine - y * sine, rounding), rounded(x * sine + y * cosine, rounding)};
  }

  Point apply(Point point, Rounding rounding, int offset_shift = 0) const {
    const Point turned = raw(point, rounding);
    return {turned.x - (offset.x << offset_shift), turned.y - (offset.y << offset_shift)};
  }
};

}  // namespace quarnel
