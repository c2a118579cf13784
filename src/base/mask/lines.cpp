// Lines into 8-bit planes, and the outline of the envelope of a mask's matching pixels.
#include <algorithm>
#include <cstdlib>

#include "base/mask/fill.h"
#include "base/mask/pixel_rule.h"

namespace quarnel {
namespace {

// The extreme pixels of a set: its first and last column with their first and last rows, and its
// first and last row with their first and last columns.
struct Extremes {
  // Top and bottom differ when the column is matched in several rows: matches at (2, 3) and (2, 7)
  // give column 2, top 3, bottom 7, whatever lies between.
  int left_column, left_top, left_bottom;
  int right_column, right_top, right_bottom;
  int top_row, top_left, top_right;
  int bottom_row, bottom_left, bottom_right;
};

// Finds the extremes in one scan, draws the four edge runs, then links their ends with four
// chains. The chains test the area after the runs have written to it, so the order of these stages
// affects the result.
template <typename NewValue>
void draw_envelope(ByteView area, const PixelMatch& matches, const NewValue& value_of) {
  bool found = false;
  Extremes e{};
  for (int y = 0; y < area.height; ++y) {
    const uint8_t* row = area.row(y);
    for (int x = 0; x < area.width; ++x) {
      if (!matches(row[x])) continue;
      if (!found) {
        // Raster order makes the first match the leftmost of the top row, so top_row and top_left
        // are final here.
        e = {x, y, y, x, y, y, y, x, x, y, x, x};
        found = true;
      }
      // The strict test comes first, so a new extreme column sets its top and, through the
      // equality test, its bottom in the same step. Matches at (5, 0), (3, 2) and (3, 4) end with
      // column 3, rows 2 to 4.
      if (x < e.left_column) e.left_column = x, e.left_top = y;
      if (x == e.left_column) e.left_bottom = y;
      if (x > e.right_column) e.right_column = x, e.right_top = y;
      if (x == e.right_column) e.right_bottom = y;
      if (y == e.top_row) e.top_right = x;
      if (y > e.bottom_row) e.bottom_row = y, e.bottom_left = x;
      if (y == e.bottom_row) e.bottom_right = x;
    }
  }
  // Without this, the zeroed extremes would write pixel (0, 0).
  if (!found) return;
  const auto put = [&](int x, int y) { area.at(x, y) = value_of(area.at(x, y)); };
  // The runs are solid: unmatched pixels between the two ends are written as well.
  for (int x = e.top_left; x <= e.top_right; ++x) put(x, e.top_row);
  for (int x = e.bottom_left; x <= e.bottom_right; ++x) put(x, e.bottom_row);
  for (int y = e.left_top; y <= e.left_bottom; ++y) put(e.left_column, y);
  for (int y = e.right_top; y <= e.right_bottom; ++y) put(e.right_column, y);

  // A chain walks rows from a corner towards a side, joining each row's outermost pixel that does
  // not fall back inside.
  const auto chain = [&](Point start, int end_row, int row_step, int column_step) {
    Point at = start;
    // The scan of a row starts at the extreme column on the chain's side and moves inwards, so its
    // first match is the outermost one.
    const int from_column = column_step > 0 ? e.left_column : e.right_column;
    for (int y = start.y + row_step; row_step > 0 ? y <= end_row : y >= end_row; y += row_step) {
      int x = from_column;
      while (x >= 0 && x < area.width && !matches(area.at(x, y))) x += column_step;
      // A row without a match leaves the chain where it was, and the next line spans it.
      if (x < 0 || x >= area.width) continue;
      // On the left side, with the chain at column 6, rows whose first matches are 7, 4 and 5 join
      // only the 4.
      if (column_step > 0 ? x > at.x : x < at.x) continue;
      draw_line(area, at, {x, y}, value_of);
      at = {x, y};
    }
  };
  // Each chain ends at the near end of a side run, which closes the gap between that run and the
  // top or bottom one.
  chain({e.top_left, e.top_row}, e.left_top, 1, 1);
  chain({e.bottom_left, e.bottom_row}, e.left_bottom, -1, 1);
  chain({e.top_right, e.top_row}, e.right_top, 1, -1);
  chain({e.bottom_right, e.bottom_row}, e.right_bottom, -1, -1);
}

// Truncating division of the line's stepping, with the sign of the numerator.
int64_t divide(int64_t numerator, int64_t denominator) { return numerator / denominator; }

}  // namespace

void PL31MaskConvex(const Mask* mask, PixelTest test, int32_t key, PixelValue value_of,
                    int32_t value) {
  if (mask->valid.empty()) return;
  draw_envelope(view_of(*mask).crop(mask->valid), {test, key}, SkinValue{value_of, value});
}

void qfmMaskConvex(const MakeupMask* mask, PixelTest test, int32_t key, MakeupPixelValue value_of,
                   int32_t value) {
  draw_envelope(view_of(*mask), {test, key}, MakeupValue{value_of, value});
}

void PL31MaskDrawLine(uint8_t* plane, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      PixelValue value_of, int32_t value) {
  // No size is passed in, so these extents bound nothing and both ends must lie in the plane.
  const ByteView view{plane, INT32_MAX, INT32_MAX, pitch};
  draw_line(view, {x0, y0}, {x1, y1}, SkinValue{value_of, value});
}

// Thin lines step in Q15 from the end with the smaller coordinate, one step ahead of the column
// (or row), and end on the far point itself. Thick ones put a run of 2d + 1 across each step.
void qfmDrawLineInGray(uint8_t* plane, int32_t pitch, int32_t width, int32_t height, Point from,
                       Point to, int32_t value, int32_t half_thickness) {
  const auto put = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    plane[y * pitch + x] = static_cast<uint8_t>(value);
  };
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  if (dx == 0 && dy == 0) return;
  // Equal distances count as along y, so the divisor below is the longer distance and never zero.
  const bool along_x = std::abs(dy) < std::abs(dx);
  if (half_thickness <= 0) {
    const Point start = (along_x ? dx > 0 : dy > 0) ? from : to;
    const Point end = (along_x ? dx > 0 : dy > 0) ? to : from;
    const int64_t run = along_x ? end.x - int64_t{start.x} : end.y - int64_t{start.y};
    const int64_t across = along_x ? end.y - int64_t{start.y} : end.x - int64_t{start.x};
    // From (0, 0) to (4, 2) the step is 16384, which puts rows 0, 1, 1, 2 in columns 0 to 3.
    const int64_t step = divide(across * 32768, run);
    const int64_t base = (along_x ? int64_t{start.y} : int64_t{start.x}) * 32768;
    for (int64_t k = 1; k <= run; ++k) {
      const int64_t other = (base + k * step) >> 15;
      along_x ? put(start.x + k - 1, other) : put(other, start.y + k - 1);
    }
    // The loop stops one short of the far end.
    put(end.x, end.y);
    return;
  }
  const int64_t d = half_thickness;
  const auto column_run = [&](int64_t x, int64_t y) {
    // Clamping keeps a large thickness from looping outside the plane: d = 2 at row 1 covers rows
    // 0 to 3. put() still checks the column.
    for (int64_t row = std::max<int64_t>(y - d, 0); row < std::min<int64_t>(y + d + 1, height);
         ++row) {
      put(x, row);
    }
  };
  const auto row_run = [&](int64_t x, int64_t y) {
    for (int64_t column = std::max<int64_t>(x - d, 0); column < std::min<int64_t>(x + d + 1, width);
         ++column) {
      put(column, y);
    }
  };
  if (std::abs(dx) == std::abs(dy)) {
    // An exact diagonal needs no division. From (5, 1) to (2, 4) it starts at (2, 4) with sign -1
    // and reaches (5, 1) at k = 3.
    const int64_t sign = (dx > 0) == (dy > 0) ? 1 : -1;
    const Point left = dx > 0 ? from : to;
    for (int64_t k = 0; k <= std::abs(dx); ++k) column_run(left.x + k, left.y + sign * k);
  } else if (!along_x) {
    for (int64_t y = std::min(from.y, to.y); y <= std::max(from.y, to.y); ++y) {
      // Multiplying before dividing keeps the fraction until the end: from (0, 0) to (2, 4), row 3
      // gives 6 / 4 = 1. The formula is anchored at `from` and holds in either direction.
      row_run(divide(from.x * dy + (y - from.y) * dx, dy), y);
    }
  } else {
    for (int64_t x = std::min(from.x, to.x); x <= std::max(from.x, to.x); ++x) {
      column_run(x, divide(from.y * dx + (x - from.x) * dy, dx));
    }
  }
}

void qfmDrawFloatLineInGray(uint8_t* plane, int32_t pitch, int32_t, int32_t, Point from, Point to,
                            int32_t scale, int32_t value) {
  // Adding half the scale rounds: at scale 10, 14 becomes 1 and 15 becomes 2. The scale must not
  // be zero.
  const auto pixel_of = [&](int64_t c) {
    return c >= 0 ? (c + scale / 2) / scale : (c - scale / 2 - 1) / scale;
  };
  const int64_t x0 = pixel_of(from.x), y0 = pixel_of(from.y);
  const int64_t x1 = pixel_of(to.x), y1 = pixel_of(to.y);
  const auto put = [&](int64_t x, int64_t y) {
    plane[y * pitch + x] = static_cast<uint8_t>(value);
  };
  const int64_t dx = x1 - x0, dy = y1 - y0;
  // Ends that round to the same pixel still draw it, unlike in qfmDrawLineInGray.
  if (dx == 0 && dy == 0) return put(x0, y0);
  const bool along_x = std::abs(dx) > std::abs(dy);
  const bool forward = along_x ? dx > 0 : dy > 0;
  const int64_t start_x = forward ? x0 : x1, start_y = forward ? y0 : y1;
  const int64_t run = std::abs(along_x ? dx : dy);
  // Starting from the other end reverses the cross movement too.
  const int64_t across = (along_x ? dy : dx) * (forward ? 1 : -1);
  // Half the run, signed like `across`, makes the truncating division round to nearest: 1 across 3
  // gives 32769 / 3 = 10923.
  const int64_t half = across < 0 ? -(run / 2) : run / 2;
  const int64_t step = (across * 32768 + half) / run;
  // The added 16384 is half a pixel in Q15, so the shift below rounds instead of flooring.
  const int64_t base = (along_x ? start_y : start_x) * 32768 + 16384;
  // Both ends are drawn by the loop. For runs below 32768 the step's accumulated error stays under
  // half a pixel, so the last step lands on the far end.
  for (int64_t k = 0; k <= run; ++k) {
    const int64_t other = (base + k * step) >> 15;
    along_x ? put(start_x + k, other) : put(other, start_y + k);
  }
}

}  // namespace quarnel
