// The open mouth on the reduced face crop: what is not skin but is enclosed by skin in the lower
// half of the face, nearest the mouth landmarks.
//
// A skin-likeness grid grows from the border lines of the half by hue similarity (bit 0 of a grid
// value is its visited flag), is thresholded at 64, and every non-skin pixel that skin closes in
// from three or four sides becomes a candidate; the chosen 4-connected region is the mouth.
#include <algorithm>

#include "base/arithmetic/arithmetic.h"
#include "base/buffer.h"
#include "base/mask/stack_fill.h"
#include "base/seeds/seeds.h"
#include "skin/retouch/spots.h"

namespace quarnel {
namespace {

// Does no range check, so callers test the coordinates first. The mask is const, but its pixels
// can be written through the returned reference.
uint8_t& at(const Mask& mask, int32_t x, int32_t y) {
  return mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x];
}

// A window onto the same pixels with its own origin. It owns nothing: only the parent mask is
// released, and writes through the window change the parent.
Mask sub_mask(const Mask& mask, int32_t x, int32_t y, int32_t width, int32_t height) {
  return {&at(mask, x, y), mask.pitch, width, height, {0, 0, width, height}};
}

// PL31ImgThresh's mode that gives 255 above the threshold and 0 elsewhere.
constexpr int32_t kThreshBinary = 0;

// True when the half is cut across its height, so that its border lines are the top and bottom
// rows; the sideways codes use the left and right columns.
bool by_rows_for(int32_t roll_code) {
  switch (roll_code) {
    case 1:
    case 4:
    case 5:
    case 8:
    case 9:
    case 12:
      return true;
    default:
      return false;
  }
}

// The visited flags are cleared only when the growth counted more than one pixel. A seed that is
// refused keeps its bit 0, and a later growth that meets the flag passes over it.
void grow_and_clear(const ByteView* hue, Point seed, Mask* grid, Point16* stack, int32_t bytes) {
  if (PL31TW_GrowFromSeed(hue, seed, grid, stack, bytes) > 1) PL31ClearMaskFlag(grid);
}

// Adds 1 to the off pixels that an on pixel faces along each line, within `reach`.
template <typename At>
void enclosure_pass(int32_t lines, int32_t length, int32_t reach, At&& at_line) {
  // Counts stay far below 64, so a counted pixel still reads as off and a second pass can run over
  // the same values. In 255 0 0 255 with a reach of 2 or more, the left edge adds 1 to both middle
  // pixels and the right edge adds 1 again, giving 2 each.
  for (int32_t line = 0; line < lines; ++line) {
    auto on = [&](int32_t i) { return at_line(line, i) > 64; };
    for (int32_t j = 1; j < length; ++j) {
      const bool was = on(j - 1);
      const bool is = on(j);
      if (was && !is) {
        for (int32_t k = j; k < std::min(j + reach, length) && !on(k); ++k) ++at_line(line, k);
      } else if (!was && is) {
        for (int32_t k = j - 1; k >= std::max(j - reach, 0) && !on(k); --k) ++at_line(line, k);
      }
    }
  }
}

}  // namespace

extern "C" {

// Spreads from the seed over pixels whose hue is near that of the seed itself, not of the
// neighbour, so the growth cannot drift along a gradient. Scores from earlier seeds stay in the
// grid and are replaced only by equal or better ones.
int32_t PL31TW_GrowFromSeed(const ByteView* hue, Point seed, Mask* grid, Point16* stack,
                            int32_t stack_bytes) {
  const int32_t reference = hue->at(seed.x, seed.y);
  Rect box{grid->width, grid->height, -1, -1};
  auto* points = reinterpret_cast<StackPoint<int16_t>*>(stack);
  const int64_t count = stack_fill(
      points, stack_bytes / 4, seed.x, seed.y,
      [&](int32_t x, int32_t y) {
        uint8_t& m = at(*grid, x, y);
        if ((m & 1) != 0) return false;
        const int32_t before = m;
        // The flag is set before the tests, so a refused pixel is not scored again in this growth.
        m |= 1;
        if (before > 219) return false;
        const int32_t d = reference - hue->at(x, y);
        // The score falls with the square of the hue difference: d = 5 gives 224, d = 12 gives 75
        // and d = 13 gives 44, which is refused. A pixel already above 219 is settled and stops
        // the growth.
        const int32_t score = 255 - ((5 * d * d) >> 2);
        if (score <= 63 || before > score) return false;
        m = static_cast<uint8_t>(score | 1);
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
        return true;
      },
      [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < grid->width && y < grid->height &&
               (at(*grid, x, y) & 1) == 0;
      });
  // When the seed itself was refused the box is still at its start values, so a single pixel at
  // the seed stands in for it.
  grid->valid = box.right < 0 ? Rect{seed.x, seed.y, seed.x + 1, seed.y + 1}
                              : Rect{box.left, box.top, box.right + 1, box.bottom + 1};
  return static_cast<int32_t>(count);
}

// Uses each pixel between the first and last face pixel of one border line as a seed, gaps
// included. On a line without face pixels first stays at length and last at -1, so nothing is
// grown. The step is 1 along a row and the mask pitch down a column.
int32_t PL31TW_SeedAlongLine(const ByteView* hue, const uint8_t* face_line, int32_t length,
                             int32_t fixed, int32_t step, int32_t by_rows, Point16* stack,
                             int32_t stack_bytes, Mask* grid) {
  int32_t first = length;
  int32_t last = -1;
  for (int32_t p = 0; p < length; ++p) {
    if (face_line[static_cast<ptrdiff_t>(p) * step] == 0) continue;
    first = std::min(first, p);
    last = p;
  }
  for (int32_t p = first; p <= last; ++p) {
    grow_and_clear(hue, by_rows ? Point{p, fixed} : Point{fixed, p}, grid, stack, stack_bytes);
  }
  return kOk;
}

// Seeds the lines between the two borders from where the face begins and ends on each. The first
// and last lines are left out because PL31TW_SeedAlongLine covers them.
int32_t PL31TW_SeedFromLineEnds(const ByteView* hue, const uint8_t* face_mask, int32_t pitch,
                                int32_t width, int32_t height, int32_t by_rows, Point16* stack,
                                int32_t stack_bytes, Mask* grid) {
  const int32_t lines = by_rows ? height : width;
  const int32_t length = by_rows ? width : height;
  if (length < 2) return kOk;
  auto face = [&](int32_t line, int32_t p) {
    return by_rows ? face_mask[static_cast<ptrdiff_t>(line) * pitch + p]
                   : face_mask[static_cast<ptrdiff_t>(p) * pitch + line];
  };
  auto point = [&](int32_t line, int32_t p) { return by_rows ? Point{p, line} : Point{line, p}; };
  for (int32_t line = 1; line < lines - 1; ++line) {
    // Stopping at length - 2 keeps the seed at p + 1 inside the line. With face values above 219
    // from 5 to 20 in a line of 30, the seeds are 6 and 20.
    for (int32_t p = 0; p <= length - 2; ++p) {
      if (face(line, p) <= 219) continue;
      grow_and_clear(hue, point(line, p + 1), grid, stack, stack_bytes);
      break;
    }
    for (int32_t p = length - 2; p >= 0; --p) {
      if (face(line, p) <= 219) continue;
      grow_and_clear(hue, point(line, p), grid, stack, stack_bytes);
      break;
    }
  }
  return kOk;
}

// The hue plane, the face mask and the mouth points must share the pixel grid of the output, since
// the same coordinates index them all. The output is written only on the empty exit and at the
// end.
int32_t PL31TW_GetMouthMask(MemHandle memory, const SkinImage* hue, const Mask* face_mask,
                            int32_t roll_code, const Point* mouth, int32_t count, Mask* out) {
  Mask grid{};
  if (const int32_t code = PL31MaskCreate(memory, &grid, out->width, out->height); code != kOk)
    return code;
  ScopeExit release_grid([&] { PL31MaskRelease(memory, &grid); });
  PL31MaskSet(&grid, 0);
  Rect r = face_mask->valid;
  r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, grid.width),
       std::min(r.bottom, grid.height)};
  // Taken before the rectangle is halved, so the stack has an entry for each pixel of the whole
  // face area and more than the half needs.
  const int64_t entries = std::max<int64_t>(int64_t{r.width()} * r.height(), 1);
  // Keeps the half where the mouth lies for this roll: the upper, left or right half for the
  // listed codes, the lower one for the rest.
  switch (roll_code) {
    case 4:
    case 8:
    case 9:
      r.bottom = (r.top + r.bottom) / 2;
      break;
    case 3:
    case 10:
    case 11:
      r.right = (r.left + r.right) / 2;
      break;
    case 2:
    case 6:
    case 7:
      r.left = (r.left + r.right) / 2;
      break;
    default:
      r.top = (r.top + r.bottom) / 2;
      break;
  }
  if (r.empty()) {
    PL31MaskSet(out, 0);
    PL31MaskRange(out);
    return kOk;
  }
  {
    // Lives in its own block so that this stack is freed before the labels and the larger stack
    // are allocated.
    auto stack = Buffer<Point16>::allocate(memory, entries);
    if (!stack) return kErrOutOfMemory;
    const int32_t bytes = static_cast<int32_t>(std::min<int64_t>(entries * 4, INT32_MAX));
    const int32_t u = r.width();
    const int32_t v = r.height();
    const ByteView hue_view =
        ByteView{hue->plane[0], hue->width, hue->height, hue->pitch[0]}.crop(r);
    Mask view = sub_mask(grid, r.left, r.top, u, v);
    const uint8_t* face =
        face_mask->data + static_cast<ptrdiff_t>(r.top) * face_mask->pitch + r.left;
    const int32_t fp = face_mask->pitch;
    if (by_rows_for(roll_code)) {
      PL31TW_SeedAlongLine(&hue_view, face, u, 0, 1, 1, stack.data(), bytes, &view);
      PL31TW_SeedAlongLine(&hue_view, face + static_cast<ptrdiff_t>(v - 1) * fp, u, v - 1, 1, 1,
                           stack.data(), bytes, &view);
    } else {
      PL31TW_SeedAlongLine(&hue_view, face, v, 0, fp, 0, stack.data(), bytes, &view);
      PL31TW_SeedAlongLine(&hue_view, face + u - 1, v, u - 1, fp, 0, stack.data(), bytes, &view);
    }
    PL31TW_SeedFromLineEnds(&hue_view, face, fp, u, v, by_rows_for(roll_code), stack.data(), bytes,
                            &view);
  }
  // Makes skin exactly 255 and the rest 0, which the enclosure count relies on: it starts from 0
  // and tells skin by values above 64.
  PL31ImgThresh(grid.data, grid.pitch, grid.data, grid.pitch, grid.width, grid.height, 64,
                kThreshBinary);
  const int32_t reach = std::min(grid.width, grid.height) / 2;
  const Mask view = sub_mask(grid, r.left, r.top, r.width(), r.height());
  // One pass along the rows and one along the columns, each adding at most 2, so a pixel with skin
  // on all four sides within reach ends at 4.
  enclosure_pass(view.height, view.width, reach,
                 [&](int32_t line, int32_t i) -> uint8_t& { return at(view, i, line); });
  enclosure_pass(view.width, view.height, reach,
                 [&](int32_t line, int32_t i) -> uint8_t& { return at(view, line, i); });
  for (int32_t y = 0; y < view.height; ++y) {
    for (int32_t x = 0; x < view.width; ++x) {
      uint8_t& value = at(view, x, y);
      // Counts of 3 and 4 become candidates, while skin at 255 and weaker counts drop to 0.
      value = value >= 3 && value <= 254 ? 255 : 0;
    }
  }
  // Everything outside the half holds skin (255) or nothing; neither is a candidate.
  for (int32_t y = 0; y < grid.height; ++y) {
    for (int32_t x = 0; x < grid.width; ++x) {
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) at(grid, x, y) = 0;
    }
  }
  Point reference{grid.width / 2, grid.height / 2};
  if (mouth != nullptr && count > 0) {
    int64_t sx = 0, sy = 0;
    for (int32_t i = 0; i < count; ++i) {
      sx += mouth[i].x;
      sy += mouth[i].y;
    }
    reference = {static_cast<int32_t>(sx / count), static_cast<int32_t>(sy / count)};
  }
  const int64_t n = int64_t{grid.width} * grid.height;
  auto labels = Buffer<uint16_t>::zeroed(memory, n);
  auto stack = Buffer<StackPoint<int32_t>>::allocate(memory, n);
  if (!labels || !stack) return kErrOutOfMemory;
  int32_t next = 0;
  int32_t chosen = 0;
  int64_t best = -1;
  auto label = [&](int32_t x, int32_t y) -> uint16_t& {
    return labels[int64_t{y} * grid.width + x];
  };
  for (int32_t y = 0; y < grid.height; ++y) {
    for (int32_t x = 0; x < grid.width; ++x) {
      if (at(grid, x, y) == 0 || label(x, y) != 0) continue;
      ++next;
      // The sums start with the seed, because wanted adds only the neighbours it accepts. Divided
      // by the size they give the centre of the region.
      int64_t sum_x = x;
      int64_t sum_y = y;
      auto wanted = [&](int32_t px, int32_t py) {
        if (px < 0 || py < 0 || px >= grid.width || py >= grid.height) return false;
        if (at(grid, px, py) == 0 || label(px, py) != 0) return false;
        sum_x += px;
        sum_y += py;
        return true;
      };
      const int64_t size = stack_fill(
          stack.data(), n, x, y,
          [&](int32_t px, int32_t py) {
            if (at(grid, px, py) == 0 || label(px, py) != 0) return false;
            label(px, py) = static_cast<uint16_t>(next);
            return true;
          },
          wanted);
      // Ignores specks: in a 256 x 200 crop, regions of 400 pixels or fewer are passed over. They
      // keep their label, so the scan does not fill them again.
      if (size <= n / 128) continue;
      // With landmarks, best is the smallest squared distance from the region's centre to the mean
      // mouth point; without them it is the largest size. Both comparisons are strict, so the
      // region met first wins a tie.
      if (mouth != nullptr && count > 0) {
        const int64_t d =
            square(sum_x / size - reference.x) + square(sum_y / size - reference.y) + 1;
        if (best < 0 || d < best) {
          best = d;
          chosen = next;
        }
      } else if (size > best) {
        best = size;
        chosen = next;
      }
    }
  }
  PL31MaskSet(out, 0);
  // Label 0 means that no region qualified; the loop is then skipped and the mask stays empty,
  // still with kOk.
  for (int32_t y = 0; y < grid.height && chosen != 0; ++y) {
    for (int32_t x = 0; x < grid.width; ++x) {
      if (label(x, y) == chosen) at(*out, x, y) = 255;
    }
  }
  PL31MaskRange(out);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
