// The mask and luma routines of shine removal.
#include <algorithm>
#include <cstdlib>

#include "base/buffer.h"
#include "base/mask/stack_fill.h"
#include "skin/soften/antishine.h"
#include "skin/soften/bright_holes.h"

namespace quarnel {
namespace {

// Coordinates count from the mask's own corner, not from `valid`. The row is widened to ptrdiff_t
// before the multiplication, so a large mask does not overflow 32 bits.
uint8_t* at(const Mask& mask, int32_t x, int32_t y) {
  return mask.data + ptrdiff_t{y} * mask.pitch + x;
}

int32_t luma_at(const LumaPlane& luma, int32_t x, int32_t y) {
  return luma.data[ptrdiff_t{y} * luma.step * luma.pitch + ptrdiff_t{x} * luma.step];
}

// Scans only the valid rectangle and hands the visitor a reference to the pixel, so the visitor
// can relabel while the scan runs. The label is tested before the visit and a pixel is met once,
// so a new label does not bring it back in the same pass.
template <typename Visit>
void for_label(const Mask& mask, int32_t label, Visit visit) {
  const Rect& r = mask.valid;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* row = at(mask, 0, y);
    for (int32_t x = r.left; x < r.right; ++x) {
      if (row[x] == label) visit(x, y, row[x]);
    }
  }
}

}  // namespace

extern "C" {

// Mean luma of the labelled pixels, rounded down, or 0 when none counts. With lumas 90, 120 and
// 141 the 90 is dropped and the result is 261 / 2 = 130.
int32_t PL31MidBrightByMask(const LumaPlane* luma, const Mask* mask, int32_t label) {
  int64_t sum = 0;
  int64_t count = 0;
  for_label(*mask, label, [&](int32_t x, int32_t y, uint8_t&) {
    const int32_t value = luma_at(*luma, x, y);
    // Dark pixels under the label would drag the mean down. As 100 itself is dropped too, a result
    // is either 0 or at least 101.
    if (value <= 100) return;
    sum += value;
    ++count;
  });
  return count == 0 ? 0 : static_cast<int32_t>(sum / count);
}

// The comparison is strict: a pixel exactly at the threshold keeps its old label.
void PL31ReflectMaskBySkin(const LumaPlane* luma, const Mask* mask, int32_t label,
                           int32_t new_label, int32_t threshold) {
  for_label(*mask, label, [&](int32_t x, int32_t y, uint8_t& pixel) {
    if (luma_at(*luma, x, y) > threshold) pixel = static_cast<uint8_t>(new_label);
  });
}

// Unlike PL31ReflectMaskBySkin, this gives every pixel of the label a new value, bright above the
// threshold and dark at or below it.
void PL31ReflectMaskBySkin_Spec(const LumaPlane* luma, const Mask* mask, int32_t label,
                                int32_t bright_label, int32_t threshold, int32_t dark_label) {
  for_label(*mask, label, [&](int32_t x, int32_t y, uint8_t& pixel) {
    pixel = static_cast<uint8_t>(luma_at(*luma, x, y) > threshold ? bright_label : dark_label);
  });
}

// Counts contacts, not pixels: a region pixel with two skin neighbours adds 2 to `skin`. With 40
// skin contacts the limit is 40 / 8 = 5, so up to 4 other contacts still pass as shine. Below 8
// skin contacts the limit is 0 and the answer is 0, which is what a lone pixel with its 4 contacts
// gets.
int32_t PL31IsReflectArea(const Mask* mask, int32_t skin_label, int32_t region_label) {
  int64_t skin = 0;
  int64_t other = 0;
  int64_t missing = 0;
  const Rect& r = mask->valid;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint8_t* row = at(*mask, 0, y);
    for (int32_t x = r.left; x < r.right; ++x) {
      if (row[x] != region_label) continue;
      const int32_t dx[4] = {-1, 1, 0, 0};
      const int32_t dy[4] = {0, 0, -1, 1};
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t nx = x + dx[k];
        const int32_t ny = y + dy[k];
        // Neighbours are checked against the whole mask, so a region at the edge of `valid` still
        // sees the labels beyond it. A side past the mask itself counts against shine.
        if (nx < 0 || ny < 0 || nx >= mask->width || ny >= mask->height) {
          ++missing;
          continue;
        }
        const int32_t value = *at(*mask, nx, ny);
        if (value == skin_label) {
          ++skin;
        } else if (value != region_label) {
          ++other;
        }
      }
    }
  }
  return missing + other < skin / 8 ? 1 : 0;
}

void PL31Trans2SkinVal(const Mask* mask, int32_t threshold) {
  for (int32_t y = 0; y < mask->height; ++y) {
    uint8_t* row = at(*mask, 0, y);
    for (int32_t x = 0; x < mask->width; ++x) {
      row[x] = static_cast<uint8_t>(row[x] < threshold ? kShineNotSkin : kShineSkin);
    }
  }
}

// Finds the mean of the region's border, then moves the whole region 5/8 of the way to it. With a
// mean of 160, a pixel of 240 becomes (800 + 720) >> 3 = 190. Block and labels are indexed alike
// from (0, 0), so the label mask must cover the whole block.
int32_t PL31MeanBrightBorder(MemHandle, const PL31B* block, const Mask* labels, int32_t label) {
  const int32_t width = block->width;
  const int32_t height = block->height;
  auto inside = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < width && y < height && *at(*labels, x, y) == label;
  };
  int64_t pixels = 0;
  int64_t sum = 0;
  int64_t border = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (!inside(x, y)) continue;
      ++pixels;
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1 ||
                        !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) ||
                        !inside(x, y + 1);
      if (!edge) continue;
      sum += block->data[ptrdiff_t{y} * block->pitch + x];
      ++border;
    }
  }
  // Blocks of up to 16 pixels stay as they are. The border count is 0 only when the label is
  // absent, and the test also guards the division below.
  if (int64_t{width} * height <= 16 || border == 0) return 0;
  const int32_t mean = static_cast<int32_t>(sum / border);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = block->data + ptrdiff_t{y} * block->pitch;
    for (int32_t x = 0; x < width; ++x) {
      if (inside(x, y)) row[x] = static_cast<uint8_t>((5 * mean + 3 * row[x]) >> 3);
    }
  }
  return mean;
}

// The mask is the weight of the destination: where it is 0 the source replaces the pixel. At level
// 50, a mask of 200 gives w = 100, so a destination of 180 over a source of 100 becomes (18000 +
// 15600) >> 8 = 131.
void PL31BlendByMask(const PL31B* mask, const PL31B* destination, const PL31B* source,
                     int32_t level) {
  const int64_t k = int64_t{level} * 65536 / 100;
  for (int32_t y = 0; y < destination->height; ++y) {
    const uint8_t* m = mask->data + ptrdiff_t{y} * mask->pitch;
    const uint8_t* s = source->data + ptrdiff_t{y} * source->pitch;
    uint8_t* d = destination->data + ptrdiff_t{y} * destination->pitch;
    for (int32_t x = 0; x < destination->width; ++x) {
      const int64_t w = std::clamp<int64_t>((m[x] * k) >> 16, 0, 256);
      d[x] = static_cast<uint8_t>(std::clamp<int64_t>((d[x] * w + s[x] * (256 - w)) >> 8, 0, 255));
    }
  }
}

int32_t PL31IsReflectAreaByLumin(const Mask* mask, int32_t label, const LumaPlane* luma) {
  const Rect& r = mask->valid;
  int64_t pixels = 0, region_sum = 0, border = 0, edge = 0, outside = 0, outside_sum = 0;
  const int32_t dx[4] = {-1, 1, 0, 0};
  const int32_t dy[4] = {0, 0, -1, 1};
  // The outermost ring of the rectangle is skipped, so the four neighbours can be read without
  // bounds checks.
  for (int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
    for (int32_t x = r.left + 1; x < r.right - 1; ++x) {
      if (*at(*mask, x, y) != label) continue;
      const int32_t value = luma_at(*luma, x, y);
      ++pixels;
      region_sum += value;
      bool on_border = false;
      int32_t around = 0;
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t neighbour = luma_at(*luma, x + dx[k], y + dy[k]);
        around += neighbour;
        if (*at(*mask, x + dx[k], y + dy[k]) != label) {
          on_border = true;
          outside_sum += neighbour;
          ++outside;
        }
      }
      if (!on_border) continue;
      ++border;
      edge += std::abs(4 * value - around);
    }
  }
  if (pixels == 0) return 0;
  if (border == pixels) return 1;
  const bool flat = edge < 32 * border;
  // Compares the two means by cross-multiplying, without rounding. Ten region pixels summing to
  // 2000 and 12 outside contacts summing to 2280 give 22800 < 1940 * 12 = 23280, so the outside is
  // darker.
  const bool darker = outside > 0 && outside_sum * pixels < (region_sum - 6 * pixels) * outside;
  return flat && darker ? 1 : 0;
}

int32_t PL31ShinkMask(MemHandle memory, Mask* mask, int32_t label, int32_t new_label) {
  const Rect r = mask->valid;
  if (r.left >= r.right || r.top >= r.bottom) return kOk;
  // The border is marked first and relabelled afterwards. Relabelling during the scan would turn
  // the next pixel into border as well and eat through the region.
  Buffer<uint8_t> marks = Buffer<uint8_t>::zeroed(memory, int64_t{r.width()} * r.height());
  if (!marks) return kErrOutOfMemory;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      if (*at(*mask, x, y) != label) continue;
      const bool edge = x == r.left || y == r.top || x == r.right - 1 || y == r.bottom - 1 ||
                        *at(*mask, x - 1, y) != label || *at(*mask, x + 1, y) != label ||
                        *at(*mask, x, y - 1) != label || *at(*mask, x, y + 1) != label;
      marks[int64_t{y - r.top} * r.width() + (x - r.left)] = edge ? 1 : 0;
    }
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      if (marks[int64_t{y - r.top} * r.width() + (x - r.left)] != 0) {
        *at(*mask, x, y) = static_cast<uint8_t>(new_label);
      }
    }
  }
  // The max keeps the rectangle from turning inside out: one or two columns shrink to an empty
  // range.
  mask->valid = {r.left + 1, r.top + 1, std::max(r.left + 1, r.right - 1),
                 std::max(r.top + 1, r.bottom - 1)};
  return kOk;
}

// The area limit is relative to the valid rectangle: in one of 20 by 20 pixels, a hole of 25 is
// filled and one of 26 is left.
int32_t PL31FillBrightHole(MemHandle memory, Mask* mask, const LumaPlane* luma, int32_t label,
                           int32_t threshold) {
  // Left, right, above, below; nothing is pushed twice, so nothing is refused for room.
  auto fill = [](int32_t* stack, int64_t capacity, int32_t width, int32_t x, int32_t y, auto& visit,
                 auto& wanted) {
    stack_fill_with(IndexEntries{stack, width}, capacity, x, y, visit, wanted,
                    FillOrder::kLeftFirst, per_push(0));
  };
  return fill_bright_holes(memory, mask, luma, label, threshold, fill);
}

}  // extern "C"
}  // namespace quarnel
