// What the fills, searches and lines of the mask family do to one pixel: the test that selects it
// and the value that it gets. The copies differ only in the callbacks they take.
#pragma once

#include "base/mask/mask.h"

namespace quarnel {

struct PixelMatch {
  PixelTest test;
  int32_t key;

  bool operator()(uint8_t pixel) const { return test ? test(pixel, key) != 0 : pixel == key; }
};

struct SkinValue {
  PixelValue callback;
  int32_t value;

  uint8_t operator()(uint8_t pixel) const {
    return static_cast<uint8_t>(callback ? callback(pixel, value) : value);
  }
};

struct MakeupValue {
  MakeupPixelValue callback;
  int32_t value;

  uint8_t operator()(uint8_t pixel) const {
    return static_cast<uint8_t>(callback ? callback(pixel) : value);
  }
};

// An integer line, both ends included, one pixel per step of the longer axis and one division
// per pixel; nothing when the ends coincide.
template <typename NewValue>
void draw_line(ByteView plane, Point from, Point to, const NewValue& value_of) {
  const auto put = [&](int64_t x, int64_t y) {
    uint8_t& pixel = plane.row(static_cast<int>(y))[x];
    pixel = value_of(pixel);
  };
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  if (dx == 0 && dy == 0) return;
  if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
    const Point left = dx > 0 ? from : to;
    const Point right = dx > 0 ? to : from;
    const int64_t run = int64_t{right.x} - left.x;
    for (int64_t k = 0; k <= run; ++k) {
      put(left.x + k, (int64_t{left.y} * run + k * (int64_t{right.y} - left.y)) / run);
    }
  } else {
    const Point upper = dy > 0 ? from : to;
    const Point lower = dy > 0 ? to : from;
    const int64_t run = int64_t{lower.y} - upper.y;
    for (int64_t k = 0; k <= run; ++k) {
      put((int64_t{upper.x} * run + k * (int64_t{lower.x} - upper.x)) / run, upper.y + k);
    }
  }
}

}  // namespace quarnel
