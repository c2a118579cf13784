// The lip gloss mask: the brightest lip pixels inside the bands that the gloss template marks on
// each lip. The lip mask is cleaned of what lies outside the lips and of the open mouth, the
// template's upper and lower halves are bent onto the lips by thin-plate splines, and the luma
// under both is stretched so that the brightest share, set by the weight, carries the gloss.
#include <cstring>

#include "base/buffer.h"
#include "base/mask/fill.h"
#include "base/resize/resize.h"
#include "makeup/lip.h"

namespace quarnel {
namespace {

// Coordinates count from the mask's own top left corner, not the image's, so callers holding image
// coordinates subtract rect.left and rect.top first. Nothing is range-checked here.
uint8_t& at(const AreaMask& mask, int32_t x, int32_t y) {
  return mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x];
}

// Whether walking from (x, y) by (dx, dy) through values below g meets a 0 before a value of g.
bool open_towards(const AreaMask& mask, int32_t x, int32_t y, int dx, int dy, int32_t g) {
  // The start pixel itself is not tested, and a walk that leaves the mask without meeting a 0
  // counts as closed.
  const int32_t w = mask.rect.width(), h = mask.rect.height();
  for (x += dx, y += dy; x >= 0 && y >= 0 && x < w && y < h; x += dx, y += dy) {
    const int32_t value = at(mask, x, y);
    if (value == 0) return true;
    if (value >= g) return false;
  }
  return false;
}

// kErrOutOfMemory when a flood cannot have its span table: the outside would then stay in the mask.
[[nodiscard]] int32_t clear_outside(MemHandle memory, const AreaMask& out, const AreaMask& lips,
                                    int32_t g, Point mouth) {
  MakeupMask plane{};
  qfmAreaMask2Mask(&plane, &out);
  const int32_t w = plane.width, h = plane.height;
  // Lips that touch an edge of the rectangle can split the outside into separate regions, so each
  // corner seeds its own flood over values below g / 2.
  const Point corners[4] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
  int32_t written = 0;
  for (const Point& corner : corners) {
    if (const int32_t result = fill_by_seed(memory, &plane, &plane, nullptr, corner.x, corner.y,
                                            qfmfunIsLess, g / 2, nullptr, 1, &written)) {
      return result;
    }
  }
  // The zeroed border gives the walks below a 0 to end on. Pixel (1, 1), if it holds 1, finds it
  // at once to the left and above, which makes two open sides.
  for (int32_t x = 0; x < w; ++x) at(out, x, 0) = at(out, x, h - 1) = 0;
  for (int32_t y = 0; y < h; ++y) at(out, 0, y) = at(out, w - 1, y) = 0;
  for (int32_t y = 1; y + 1 < h; ++y) {
    for (int32_t x = 1; x + 1 < w; ++x) {
      if (at(out, x, y) != 1) continue;
      const int open = open_towards(out, x, y, -1, 0, g) + open_towards(out, x, y, 1, 0, g) +
                       open_towards(out, x, y, 0, -1, g) + open_towards(out, x, y, 0, 1, g);
      // Clearing in place matters: later walks in the same scan see this 0, so the cleared area
      // grows rightwards and downwards from the border.
      if (open >= 2) at(out, x, y) = 0;
    }
  }
  // Pixels still at 1 are closed in by lip on at least three sides, so they get their original
  // value back. This needs out and lips to share one rectangle.
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (at(out, x, y) == 1) at(out, x, y) = at(lips, x, y);
    }
  }
  // The mouth is flooded last, since the restoring loop above would otherwise undo it.
  return fill_by_seed(memory, &plane, &plane, nullptr, mouth.x, mouth.y, qfmfunIsLess, g / 2,
                      nullptr, 1, &written);
}

// One lip's half of the template, bent from four template points onto four lip points.
int32_t bend_half(MemHandle memory, const Offscreen& templ, bool upper, const Point* from,
                  const Point* to, Offscreen& out, Point& origin) {
  // The half keeps the full template size, so the template points need no shift. With 8 rows, the
  // upper half fills rows 0 to 3 and the lower rows 4 to 7; the rest stays 0.
  Offscreen half{};
  if (const int32_t result =
          qfmImgCreate(memory, &half, kInteriorGray, templ.width, templ.height)) {
    return result;
  }
  qfmImgSet(&half, 0);
  const int32_t middle = templ.height / 2;
  for (int32_t y = upper ? 0 : middle; y < (upper ? middle : 2 * middle); ++y) {
    std::memcpy(half.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * half.pi32Pitch[0],
                templ.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * templ.pi32Pitch[0],
                static_cast<size_t>(templ.width));
  }
  const int32_t result = qfmDeformation(memory, &half, &out, &origin, from, to, 4, 0, 3);
  qfmImgRelease(memory, &half);
  return result;
}

}  // namespace

extern "C" {

// Creates out over the rectangle of lips, and the caller owns it. If that creation fails out is
// emptied, but a later error leaves it allocated for the caller to release. Without a template the
// result is the cleaned lip mask itself.
int32_t qfmCreateLipGlossMask(MemHandle memory, const Offscreen* image, const Point* p,
                              const AreaMask* lips, int32_t weight, const MakeupModel* model,
                              AreaMask* out) {
  if (!image || !p || !lips || !lips->data || !out) return kErrInvalidParam;
  const bool has_template = model && model->image.format != 0;
  if (has_template) {
    // The point sets below index t[0] to t[5], so any other count is refused.
    if (model->count != 6 || !model->points) return kMakeupBadPointCount;
    if (!readable_gray(model->image)) return kMakeupTemplateFormat;
  }
  if (qfmAreaMaskCreate(memory, out, &lips->rect) != kOk) {
    *out = {};
    return kErrOutOfMemory;
  }
  qfmAreaMaskCpy(lips, out);
  const Rect& r = out->rect;
  const Rect inside = intersect(r, {0, 0, image->width, image->height});
  int64_t sum = 0, count = 0;
  for (int32_t y = inside.top; y < inside.bottom; ++y) {
    for (int32_t x = inside.left; x < inside.right; ++x) {
      const int32_t value = at(*out, x - r.left, y - r.top);
      sum += value;
      count += value != 0;
    }
  }
  if (count == 0) return kOk;
  // The mean of the non-zero values only: 0, 100 and 200 give 150. The check above rules out a
  // division by zero and makes g at least 1.
  const int32_t g = static_cast<int32_t>(sum / count);
  const Point mouth = midpoint(p[4], p[5]) - top_left(r);
  if (const int32_t result = clear_outside(memory, *out, *lips, g, mouth)) return result;
  if (!has_template) return kOk;

  const Point* t = model->points;
  // Both halves share points 0 and 2, so the two separately bent pieces still meet there.
  const Point upper_from[4] = {t[0], t[1], t[2], t[4]}, upper_to[4] = {p[0], p[1], p[2], p[4]};
  const Point lower_from[4] = {t[0], t[2], t[3], t[5]}, lower_to[4] = {p[0], p[2], p[3], p[5]};
  Offscreen upper{}, lower{};
  Point upper_origin{}, lower_origin{};
  AreaMask joined{};
  // Covers every return from here on. The mask out is left alone because it belongs to the caller.
  const ScopeExit release([&] {
    qfmImgRelease(memory, &upper);
    qfmImgRelease(memory, &lower);
    qfmAreaMaskRelease(memory, &joined);
  });
  if (const int32_t result =
          bend_half(memory, model->image, true, upper_from, upper_to, upper, upper_origin)) {
    return result;
  }
  if (const int32_t result =
          bend_half(memory, model->image, false, lower_from, lower_to, lower, lower_origin)) {
    return result;
  }
  const AreaMask upper_mask = {upper.ppu8Plane[0],
                               upper.pi32Pitch[0],
                               {upper_origin.x, upper_origin.y, upper_origin.x + upper.width,
                                upper_origin.y + upper.height}};
  const AreaMask lower_mask = {lower.ppu8Plane[0],
                               lower.pi32Pitch[0],
                               {lower_origin.x, lower_origin.y, lower_origin.x + lower.width,
                                lower_origin.y + lower.height}};
  const Rect both = unite(upper_mask.rect, lower_mask.rect);
  // The product is taken in 64 bits so that it cannot wrap before it is compared.
  if (both.empty() || int64_t{both.width()} * both.height() > INT32_MAX / 2) return kErrOutOfMemory;
  if (qfmAreaMaskCreate(memory, &joined, &both) != kOk) return kErrOutOfMemory;
  qfmAreaMaskSet(&joined, 0);
  if (upper_mask.data) qfmAreaMaskCpy(&upper_mask, &joined);
  if (lower_mask.data) {
    const Rect overlap = intersect(lower_mask.rect, joined.rect);
    for (int32_t y = overlap.top; y < overlap.bottom; ++y) {
      for (int32_t x = overlap.left; x < overlap.right; ++x) {
        uint8_t& value = at(joined, x - both.left, y - both.top);
        // The larger value wins, because the two rectangles may overlap and a plain copy of the
        // lower piece would erase the upper one with its zeros.
        value = std::max(
            value,
            lower_mask.data[static_cast<ptrdiff_t>(y - lower_mask.rect.top) * lower_mask.pitch +
                            (x - lower_mask.rect.left)]);
      }
    }
  }
  Rect valid{};
  qfmAreaMaskValid(&valid, &joined, qfmfunIsMore, 0);
  AreaMask smooth_part{};
  qfmAreaMaskTrim(&smooth_part, &joined, &valid);
  // The smoothing works in place on the part of joined that holds non-zero values, and the result
  // is read through joined below.
  if (qfmSmoothBlock(memory, smooth_part.data, smooth_part.pitch, kBlockU8, smooth_part.data,
                     smooth_part.pitch, kBlockU8, smooth_part.rect.width(),
                     smooth_part.rect.height(), 5) != kOk) {
    return kErrOutOfMemory;
  }
  const Rect luma_area = intersect(intersect(r, both), {0, 0, image->width, image->height});
  int64_t histogram[256] = {};
  int64_t n = 0;
  for (int32_t y = luma_area.top; y < luma_area.bottom; ++y) {
    for (int32_t x = luma_area.left; x < luma_area.right; ++x) {
      uint8_t& value = at(*out, x - r.left, y - r.top);
      // Both masks must exceed 4, which also drops pixels marked 1. From here out holds luma
      // instead of coverage, with 0 for a pixel left out.
      const bool keep = value > 4 && at(joined, x - both.left, y - both.top) > 4;
      value = keep ? static_cast<uint8_t>(qfmImgGetY(image, x, y)) : 0;
      if (value != 0) {
        ++histogram[value];
        ++n;
      }
    }
  }
  const int64_t a = std::clamp(weight, 0, 256);
  int32_t e = 255, d = 255;
  bool found_e = false, found_d = false;
  int64_t running = 0;
  // Counts down from the brightest level. At weight 256, e is where the brightest eighth of the n
  // pixels is reached and d where the brightest 1/64 is: 200 and 25 pixels of 1600. So d is never
  // below e.
  for (int32_t level = 255; level >= 0 && !(found_e && found_d); --level) {
    running += histogram[level];
    if (!found_e && running * 2048 >= a * n) e = level, found_e = true;
    if (!found_d && running * 16384 >= a * n) d = level, found_d = true;
  }
  // Keeps the divisor below non-zero. At weight 0 both stop at 255, d becomes 256 and the whole
  // table is 0, so no gloss remains.
  if (d == e) d = e + 1;
  uint8_t table[256];
  for (int32_t level = 0; level < 256; ++level) {
    // With e = 180 and d = 220, level 200 gives 20 * 220 / 40 = 110, and levels from 220 up give
    // 220. Level 0 stays 0 because e is at least 1, so pixels left out remain empty.
    table[level] = static_cast<uint8_t>(level < e   ? 0
                                        : level < d ? (level - e) * d / (d - e)
                                                    : std::min(d, 255));
  }
  for (int32_t y = luma_area.top; y < luma_area.bottom; ++y) {
    for (int32_t x = luma_area.left; x < luma_area.right; ++x) {
      uint8_t& value = at(*out, x - r.left, y - r.top);
      value = table[value];
    }
  }
  if (qfmSmoothBlock(memory, out->data, out->pitch, kBlockU8, out->data, out->pitch, kBlockU8,
                     r.width(), r.height(), 3) != kOk) {
    return kErrOutOfMemory;
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
