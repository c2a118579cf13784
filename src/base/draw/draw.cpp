/*
 * Draws rectangles, discs, lines and elliptical rings into an image, and finds the box around
 * whatever differs from a background colour. Each drawing call works out its bounds in 64-bit
 * arithmetic and hands pixels or runs to a short-lived Painter, which holds a view of the image
 * and the colour. Painter's runs clip themselves but its single-pixel write does not, so the disc
 * and ellipse loops first cut their scan area to the image. The background search only reads
 * pixels.
 */
#include "base/draw/draw.h"

#include <algorithm>
#include <cmath>

#include "base/maths/maths.h"

namespace quarnel {
namespace {

// Writes through the interior setter's rules: RGB565 is not written.
class Painter {
 public:
  Painter(const Offscreen& image, uint32_t colour)
      : view_(view_of_interior(image)), colour_(colour) {}

  // The half-open run [from, to) of row y, clipped.
  void row_run(int y, int64_t from, int64_t to) const {
    if (y < 0 || y >= view_.height) return;
    // Clipping comes before the narrowing to int. A run from -2 to 3 paints columns 0, 1 and 2,
    // and one that ends at or before its start paints nothing.
    const auto first = static_cast<int>(std::max<int64_t>(from, 0));
    const auto last = static_cast<int>(std::min<int64_t>(to, view_.width));
    for (int x = first; x < last; ++x) paint(x, y);
  }

  void column_run(int x, int64_t from, int64_t to) const {
    if (x < 0 || x >= view_.width) return;
    const auto first = static_cast<int>(std::max<int64_t>(from, 0));
    const auto last = static_cast<int>(std::min<int64_t>(to, view_.height));
    for (int y = first; y < last; ++y) paint(x, y);
  }

  // Checks no bounds: x and y must already lie inside the view.
  void paint(int x, int y) const {
    if (view_.layout == Layout::kGray) {
      // A gray sample takes bits 16 to 23 of the colour, so 0x00804020 writes 0x80.
      view_.plane_row(0, y)[x] = static_cast<uint8_t>(colour_ >> 16);
    } else {
      set_interior_pixel(view_, x, y, colour_);
    }
  }

  const ImageView& view() const { return view_; }

 private:
  ImageView view_;
  uint32_t colour_;
};

// Clips [from, to) to [0, size).
struct Span {
  int first;
  int last;
};

// A reversed range stays reversed or empty, and the callers' loops then do nothing: 12 to 5 with
// size 10 gives 10 and 5.
Span clip(int64_t from, int64_t to, int size) {
  return {static_cast<int>(std::clamp<int64_t>(from, 0, size)),
          static_cast<int>(std::clamp<int64_t>(to, 0, size))};
}

}  // namespace

void qnvDrawRectInImage(const Offscreen* image, const Rect* rect, uint32_t colour,
                        int32_t thickness) {
  const Painter painter(*image, colour);
  const int64_t t = thickness;
  const Span columns = clip(rect->left, rect->right, image->width);
  for (int x = columns.first; x < columns.last; ++x) {
    // With top 10, bottom 20 and thickness 1, the two bands cover rows 9 to 11 and 18 to 20.
    painter.column_run(x, rect->top - t, rect->top + t + 1);
    // Widened before the subtraction, which could overflow in 32 bits.
    painter.column_run(x, int64_t{rect->bottom} - 1 - t, rect->bottom + t);
  }
  const Span rows = clip(rect->top, rect->bottom, image->height);
  for (int y = rows.first; y < rows.last; ++y) {
    painter.row_run(y, rect->left - t, rect->left + t + 1);
    painter.row_run(y, int64_t{rect->right} - 1 - t, rect->right + t);
  }
}

void qnvDrawPointInImage(const Offscreen* image, Point centre, uint32_t colour, int32_t radius) {
  const Painter painter(*image, colour);
  const int64_t r = radius;
  const Span rows = clip(centre.y - r, centre.y + r + 1, image->height);
  const Span columns = clip(centre.x - r, centre.x + r + 1, image->width);
  for (int y = rows.first; y < rows.last; ++y) {
    for (int x = columns.first; x < columns.last; ++x) {
      // Radius 2 accepts the offset (1, 1), as 2 < 4, but not (2, 0), which leaves a 3 x 3 block.
      // A radius of zero or less paints nothing.
      if (squared_distance({x, y}, centre) < r * r) painter.paint(x, y);
    }
  }
}

int32_t qnvDrawLineInImage(const Offscreen* image, Point start, Point end, uint32_t colour,
                           int32_t thickness) {
  const Rect bounds = rect_of_size(image->width, image->height);
  if (!contains(bounds, start) || !contains(bounds, end)) return kErrLineOutsideImage;
  // A line without length succeeds unpainted. Leaving here also keeps both divisors below from
  // being zero.
  if (start == end) return kOk;
  const Painter painter(*image, colour);
  const int64_t t = thickness;
  const int64_t dx = int64_t{end.x} - start.x;
  const int64_t dy = int64_t{end.y} - start.y;
  // Stepping along the longer axis gives each step its own run, so the line has no gaps. Equal
  // lengths step along x.
  if ((dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy)) {
    for (int y = std::min(start.y, end.y); y <= std::max(start.y, end.y); ++y) {
      // The crossing is rounded down, as coordinates inside the image are not negative: from (0,
      // 0) to (2, 4), row 3 gives 6 / 4 = 1. Swapping the ends gives the same quotient.
      const int64_t centre = (dy * start.x + dx * (y - start.y)) / dy;
      painter.row_run(y, centre - t, centre + t + 1);
    }
  } else {
    for (int x = std::min(start.x, end.x); x <= std::max(start.x, end.x); ++x) {
      const int64_t centre = (dx * start.y + dy * (x - start.x)) / dx;
      painter.column_run(x, centre - t, centre + t + 1);
    }
  }
  return kOk;
}

void draw_ellipse(const Offscreen& image, const Ellipse& ellipse, uint32_t colour,
                  Trigonometry trigonometry) {
  const Painter painter(image, colour);
  const float angle = static_cast<float>(ellipse.angle) * 3.1415927f / 180.0f;
  float cosine = 0, sine = 0;
  if (trigonometry == Trigonometry::kLibrary) {
    cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
    sine = static_cast<float>(std::sin(static_cast<double>(angle)));
  } else {
    cosine = table_cos(angle);
    sine = table_sin(angle);
  }
  const int64_t a2 = int64_t{ellipse.semi_axis_a} * ellipse.semi_axis_a;
  const int64_t b2 = int64_t{ellipse.semi_axis_b} * ellipse.semi_axis_b;
  const auto a2_f = static_cast<float>(a2);
  const auto b2_f = static_cast<float>(b2);
  const auto area_f = static_cast<float>(a2 * b2);
  const int64_t reach = std::max(ellipse.semi_axis_a, ellipse.semi_axis_b);
  const Span rows = clip(ellipse.centre_y - reach, ellipse.centre_y + reach + 1, image.height);
  const Span columns = clip(ellipse.centre_x - reach, ellipse.centre_x + reach + 1, image.width);
  for (int y = rows.first; y < rows.last; ++y) {
    const auto dy = static_cast<float>(y - ellipse.centre_y);
    for (int x = columns.first; x < columns.last; ++x) {
      const auto dx = static_cast<float>(x - ellipse.centre_x);
      // Turns the offset into the ellipse's own axes: u runs along semi-axis a and v along b. The
      // sign of v does not matter, since it is squared.
      const float u = cosine * dx + sine * dy;
      const float v = sine * dx - cosine * dy;
      // This is (u / a)^2 + (v / b)^2 over a common denominator. With a = 10, b = 5 and no turn,
      // the offset (10, 0) gives 2500 / 2500 = 1 and is painted, while (9, 0) gives 0.81 and is
      // not. A zero semi-axis divides by zero, and the infinity or NaN fails the range test.
      const double q = (a2_f * v * v + b2_f * u * u) / area_f;
      if (q >= 0.9 && q <= 1.1) painter.paint(x, y);
    }
  }
}

void qnvDrawEllipseInImage(const Offscreen* image, const Ellipse* ellipse, uint32_t colour) {
  draw_ellipse(*image, *ellipse, colour, Trigonometry::kLibrary);
}

Rect* qnvImgGetValidRect(Rect* rect, const Offscreen* image, uint32_t background) {
  *rect = {};
  if (image->format != kInteriorBgr) return rect;
  const ImageView view = view_of_interior(*image);
  const auto differs = [&](int x, int y) { return get_pixel(view, x, y) != background; };
  // The width stands for "nothing found yet", since no column can have that index.
  int left = view.width;
  int right = 0;  // The last differing column, inclusive.
  int top = 0;
  for (; top < view.height; ++top) {
    for (int x = 0; x < view.width; ++x) {
      // This row is scanned to its end, so it sets both left and right.
      if (differs(x, top)) left = std::min(left, x), right = std::max(right, x);
    }
    if (left < view.width) break;
  }
  const auto row_differs = [&](int y) {
    for (int x = 0; x < view.width; ++x) {
      if (differs(x, y)) return true;
    }
    return false;
  };
  // The search stops at top, which is already known to differ. If no row differs, top equals the
  // height and the loops below do not run.
  int bottom = view.height - 1;
  while (bottom > top && !row_differs(bottom)) --bottom;
  for (int y = top; y <= bottom && y < view.height; ++y) {
    // Only columns outside the current bounds are read, as those inside cannot widen them. If left
    // is 5 and this row differs at column 3, left becomes 3.
    for (int x = 0; x < left; ++x) {
      if (differs(x, y)) {
        left = x;
        break;
      }
    }
    for (int x = view.width - 1; x > right; --x) {
      if (differs(x, y)) {
        right = x;
        break;
      }
    }
  }
  *rect = {left, top, right + 1, bottom + 1};
  return rect;
}

}  // namespace quarnel
