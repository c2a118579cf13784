/*
 * Works on 8-bit masks that carry a valid rectangle: bounding boxes, copies, set operations,
 * erosion and dilation, rescaling and shifting. Creating a mask leaves its pixels uninitialised
 * and its rectangle empty, so both have to be filled in, the rectangle for instance by the
 * non-zero range search, before the set operations, which take an empty rectangle as a mask
 * without content. Copies carry the rectangle along with the pixels, and the in-place filters
 * count on this to keep it. Work that reads neighbouring pixels, or moves them, writes to a second
 * mask first, as pixels already changed would otherwise feed into later results.
 */
#include "base/mask/mask.h"

#include <algorithm>

#include "base/memory/memory_names.h"
#include "base/resize/resample.h"

namespace quarnel {
namespace {

bool shares_data(const Mask& a, const Mask& b) { return &a == &b || a.data == b.data; }

// The box of the non-zero pixels, right and bottom exclusive; all zero when there is none.
Rect box_of_non_zero(ConstByteView plane) {
  // Starts inverted, hence empty, so that without any non-zero pixel the box still tests as empty
  // at the end.
  Rect box{plane.width, plane.height, 0, 0};
  for (int y = 0; y < plane.height; ++y) {
    const uint8_t* row = plane.row(y);
    for (int x = 0; x < plane.width; ++x) {
      if (row[x] != 0) box = unite(box, {x, y, x + 1, y + 1});
    }
  }
  return box.empty() ? Rect{} : box;
}

// Pixels beyond the clipped window count as the neutral value.
template <typename Pick>
uint8_t window_extreme(ConstByteView plane, int x, int y, int radius, uint8_t start, Pick pick) {
  // The start must be neutral for the pick: 255 for a minimum, 0 for a maximum. Rows and columns
  // are not clipped here, so the caller keeps (x, y) at least the radius away from every border.
  uint8_t extreme = start;
  for (int dy = -radius; dy <= radius; ++dy) {
    const uint8_t* row = plane.row(y + dy);
    for (int dx = -radius; dx <= radius; ++dx) extreme = pick(extreme, row[x + dx]);
  }
  return extreme;
}

// The interior at least `radius` from every border takes the window's extreme; the rest keeps
// the source, which the result already holds. A negative size, like 0 and 1, only copies.
template <typename Pick>
[[nodiscard]] int32_t square_morphology(MemHandle memory, const Mask& source, Mask& destination,
                                        int size, uint8_t start, Pick pick) {
  // Sizes 4 and 5 both give radius 2, a 5 x 5 window; in a mask 10 wide, columns 2 to 7 are then
  // filtered.
  const int radius = std::max(size / 2, 0);
  Mask temporary{};
  // Tells by the record's address, not its data, so two different records passed here need
  // separate pixels.
  const bool in_place = &source == &destination;
  if (in_place && PL31MaskCreate(memory, &temporary, source.width, source.height) != kOk) {
    return kErrOutOfMemory;
  }
  Mask& result = in_place ? temporary : destination;
  // The masks of a filter, its temporary included, share one size, so the copies cannot refuse.
  (void)PL31MaskCpy(&source, &result);
  const ConstByteView from = view_of(source);
  const ByteView to = view_of(result);
  for (int y = radius; y < source.height - radius; ++y) {
    for (int x = radius; x < source.width - radius; ++x) {
      to.at(x, y) = window_extreme(from, x, y, radius, start, pick);
    }
  }
  // The temporary took over the source's valid rectangle in the first copy, so copying back
  // restores it unchanged.
  if (in_place) {
    (void)PL31MaskCpy(&temporary, &destination);
    PL31MaskRelease(memory, &temporary);
  }
  return kOk;
}

// The mask that the set operations combine with the destination. Unless the destination is `a`,
// it first becomes a copy of `b`. The set operations take three masks of one size on trust, so
// their copies' answers are dropped.
const Mask& other_operand(const Mask& a, const Mask& b, Mask& destination) {
  // The destination already holds `a`, so `b` is what remains to combine. Swapping the operands in
  // the other case is harmless only for symmetric picks such as minimum and maximum.
  if (shares_data(destination, a)) return b;
  if (!shares_data(destination, b)) (void)PL31MaskCpy(&b, &destination);
  return a;
}

// The destination's value is the first argument of `combine`, which matters for subtraction. The
// rectangle is not clipped and must lie inside both planes.
template <typename Combine>
void combine_inside(const Rect& rect, ConstByteView other, ByteView destination, Combine combine) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* from = other.row(y);
    uint8_t* to = destination.row(y);
    for (int x = rect.left; x < rect.right; ++x) to[x] = combine(to[x], from[x]);
  }
}

}  // namespace

Rect box_of_pixels_unlike(ConstByteView plane, uint8_t value, NoneDiffer none) {
  const auto differs = [&](int y) {
    const uint8_t* row = plane.row(y);
    return std::any_of(row, row + plane.width, [&](uint8_t pixel) { return pixel != value; });
  };
  // Rows are searched from the top and then from the bottom, so columns need scanning only between
  // the two hits.
  int first = 0;
  while (first < plane.height && !differs(first)) ++first;
  // The box is empty in both cases, as its top equals its bottom; only the left edge differs, 1 or
  // the width.
  if (first == plane.height) {
    const int left = none == NoneDiffer::kAsScanned ? plane.width : 1;
    return {left, plane.height, 1, plane.height};
  }
  // Row `first` is known to differ, so this search ends there at the latest.
  int last = plane.height - 1;
  while (last > first && !differs(last)) --last;
  int left = plane.width;
  int right = 0;
  for (int y = first; y <= last; ++y) {
    const uint8_t* row = plane.row(y);
    for (int x = 0; x < plane.width; ++x) {
      if (row[x] != value) left = std::min(left, x), right = std::max(right, x + 1);
    }
  }
  return {left, first, right, last + 1};
}

// Only the low byte of the value is compared, so 256 searches for pixels unlike 0. Even the box
// for no difference is moved: with a valid corner at column 5, its left edge 1 becomes 6.
Rect valid_rect(const Mask& mask, int32_t value, NoneDiffer none) {
  const Rect box = box_of_pixels_unlike(view_of(mask), static_cast<uint8_t>(value), none);
  return translate(box, top_left(mask.valid));
}

int32_t copy_mask(const Mask& source, Mask& destination, int32_t size_mismatch) {
  if (source.width != destination.width || source.height != destination.height) {
    return size_mismatch;
  }
  // Sizes are compared before this, so records sharing data but recorded with different sizes
  // still get the mismatch code.
  if (shares_data(source, destination)) return kOk;
  copy_plane<uint8_t>(view_of(source), view_of(destination));
  destination.valid = source.valid;
  return kOk;
}

// The four numbers are edges, not a corner and a size: {2, 3, 20, 8} trimmed to 0, 0, 10, 10
// becomes {2, 3, 10, 8}.
Rect* PL31RectTrim(Rect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  *rect = intersect(*rect, {left, top, right, bottom});
  return rect;
}

Rect* qfmRectTrim(Rect* out, const Rect* rect, int32_t left, int32_t top, int32_t right,
                  int32_t bottom) {
  *out = intersect(*rect, {left, top, right, bottom});
  return out;
}

Rect* PL31RectUnion(Rect* out, const Rect* a, const Rect* b) {
  *out = unite(*a, *b);
  return out;
}

Rect* PL31RectIntersect(Rect* out, const Rect* a, const Rect* b) {
  *out = intersect(*a, *b);
  return out;
}

Rect* qfmRectSet(Rect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  *rect = {left, top, right, bottom};
  return rect;
}

int32_t PL31MaskCreate(MemHandle memory, Mask* mask, int32_t width, int32_t height) {
  if (const int32_t code = allocate_mask(memory, *mask, width, height); code != kOk) return code;
  mask->valid = {};
  return kOk;
}

// Clearing the pointer makes a second release do nothing; the size and valid rectangle stay as
// they were.
void PL31MaskRelease(MemHandle memory, Mask* mask) {
  if (mask && mask->data) MMemFree(memory, std::exchange(mask->data, nullptr));
}

void PL31MaskSet(const Mask* mask, int32_t value) {
  fill_plane(view_of(*mask), static_cast<uint8_t>(value));
}

int32_t PL31MaskCpy(const Mask* source, Mask* destination) {
  return copy_mask(*source, *destination, kErrSizeMismatch);
}

// The image points at the mask's own rows, so it must not be used after the mask is released.
void PL31Mask2Img(const Mask* mask, SkinImage* image) {
  *image = {mask->width, mask->height, kSkinGray, {mask->pitch}, {mask->data}};
}

void PL31MaskRange(Mask* mask) {
  if (!mask) return;
  Rect box = mask->height < 1 ? Rect{} : box_of_non_zero(view_of(*mask));
  // In a mask 8 wide, a last non-zero column of 6 or 7 gives right = 7 either way. In a mask one
  // pixel wide the box becomes empty.
  if (box.right >= mask->width) box.right = mask->width - 1;
  if (box.bottom >= mask->height) box.bottom = mask->height - 1;
  mask->valid = box;
}

Rect* PL31MaskValidRect(Rect* out, const Mask* mask, int32_t value) {
  *out = valid_rect(*mask, value, NoneDiffer::kEmptyAtLeftPlusOne);
  return out;
}

// For bytes 0, 0, 200, 210, 0 and threshold 128, first is 2 and last is 3, giving 4 << 16 | 2 =
// 262146. For lengths below 65536, a high half of zero means that nothing was found.
int32_t PL31MaskLineRange(const uint8_t* row, int32_t length, int32_t threshold) {
  int first = 0;
  while (first < length && row[first] < threshold) ++first;
  if (first >= length) return length;
  // Needs no lower bound, since the byte at `first` stops it.
  int last = length - 1;
  while (row[last] < threshold) --last;
  return static_cast<int32_t>(static_cast<uint32_t>(last + 1) << 16 |
                              (static_cast<uint32_t>(first) & 0xFFFF));
}

void qfvideomskd_MaskCenter(int32_t* centre, const Mask* mask, int32_t threshold) {
  // The sums need 64 bits: a full 4000 x 4000 mask adds up to about 32 billion.
  int64_t rows = 0, columns = 0, count = 0;
  for (int y = 0; y < mask->height; ++y) {
    const uint8_t* row = view_of(*mask).row(y);
    for (int x = 0; x < mask->width; ++x) {
      if (row[x] < threshold) continue;
      rows += y, columns += x, ++count;
    }
  }
  // Means are rounded down, and a mask without such pixels gives (0, 0), the same answer as a
  // single pixel in the corner.
  centre[0] = count ? static_cast<int32_t>(rows / count) : 0;
  centre[1] = count ? static_cast<int32_t>(columns / count) : 0;
}

// Steps in Q16, summed from 0, as the original sampling positions are.
int32_t PL31MaskZoomOut(const Mask* source, Mask* destination) {
  if (!source || !destination || destination->width < 1 || destination->height < 1) {
    return kErrInvalidParam;
  }
  // Widening comes before the shift, as a width of 32768 would overflow 32 bits. From 300 to 200
  // columns the step is 98304, or 1.5; rounding down keeps every position below the source's
  // width. The destination's valid rectangle is not updated.
  const int64_t step_x = (int64_t{source->width} << 16) / destination->width;
  const int64_t step_y = (int64_t{source->height} << 16) / destination->height;
  resample_nearest(view_of(*source), view_of(*destination), Q16Walk{step_x}, Q16Walk{step_y});
  return kOk;
}

int32_t qfvideomskd_MaskOffset(MemHandle memory, Mask* mask, int32_t dx, int32_t dy) {
  if (!mask) return kErrInvalidParam;
  Mask moved{};
  if (qfvideomskd_MaskCreate(memory, &moved, mask->width, mask->height) != kOk) {
    return kErrOutOfMemory;
  }
  PL31MaskSet(&moved, 0);
  const Rect bounds = rect_of_size(mask->width, mask->height);
  // With width 10 and dx = 3, columns 3 to 9 are filled from 0 to 6; with dx = -3, columns 0 to 6
  // from 3 to 9. Pixels that nothing moves onto stay 0.
  const Rect inside = intersect(translate(bounds, {dx, dy}), bounds);
  for (int y = inside.top; y < inside.bottom; ++y) {
    std::copy_n(view_of(*mask).row(y - dy) + inside.left - dx, inside.width(),
                view_of(moved).row(y) + inside.left);
  }
  (void)qfvideomskd_MaskCpy(&moved, mask);  // Made at the mask's size: it cannot refuse.
  qfvideomskd_MaskRelease(memory, &moved);
  return kOk;
}

// Only pixels inside the resulting valid rectangle are sure to hold the minimum: {0, 0, 6, 6} with
// {4, 4, 10, 10} rewrites just {4, 4, 6, 6}. If the rectangles do not meet, the pixels stay and
// the rectangle alone becomes empty.
void PL31MaskIntersect(const Mask* a, const Mask* b, Mask* destination) {
  const Mask& other = other_operand(*a, *b, *destination);
  if (destination->valid.empty()) return;
  // This clears every pixel but leaves the destination's rectangle as it was.
  if (other.valid.empty()) return PL31MaskSet(destination, 0);
  destination->valid = intersect(destination->valid, other.valid);
  if (destination->valid.empty()) return;
  combine_inside(destination->valid, view_of(other), view_of(*destination), min_u8);
}

void PL31MaskUnion(const Mask* a, const Mask* b, Mask* destination) {
  const Mask& other = other_operand(*a, *b, *destination);
  if (other.valid.empty()) return;
  if (destination->valid.empty()) {
    (void)PL31MaskCpy(&other, destination);
    return;
  }
  // The rectangle grows to enclose both, yet only the other mask's part is combined: {0, 0, 4, 4}
  // with {6, 6, 8, 8} gives {0, 0, 8, 8}, where the area in neither keeps the destination's
  // pixels.
  destination->valid = unite(destination->valid, other.valid);
  combine_inside(other.valid, view_of(other), view_of(*destination), max_u8);
}

void PL31MaskSub(const Mask* a, const Mask* b, Mask* destination) {
  // Set separately because the copy skips the rectangle when both share data. The copy also runs
  // before `b` is read, so `b` needs pixels apart from the destination's.
  destination->valid = a->valid;
  (void)PL31MaskCpy(a, destination);
  const Rect rect = a->valid;
  // Clamps at 0 instead of wrapping: 200 less 50 gives 150, and 50 less 200 gives 0. The valid
  // rectangle of `b` plays no part.
  combine_inside(rect, view_of(*b), view_of(*destination), [](uint8_t kept, uint8_t taken) {
    if (taken == 0) return kept;
    return static_cast<uint8_t>(taken < kept ? kept - taken : 0);
  });
}

int32_t erode_mask(MemHandle memory, const Mask& source, Mask& destination, int32_t size) {
  return square_morphology(memory, source, destination, size, 255, min_u8);
}

int32_t dilate_mask(MemHandle memory, const Mask& source, Mask& destination, int32_t size) {
  return square_morphology(memory, source, destination, size, 0, max_u8);
}

// These names give nothing back: a mask whose temporary cannot be had is left as it was.
void PL31MaskErode(MemHandle memory, const Mask* source, Mask* destination, int32_t size) {
  (void)erode_mask(memory, *source, *destination, size);
}

void PL31MaskDilate(MemHandle memory, const Mask* source, Mask* destination, int32_t size) {
  (void)dilate_mask(memory, *source, *destination, size);
}

// Takes the minimum over a row and a column through the pixel, not a full square. Pixels nearer
// the border than the radius become 0, whereas the square erosion keeps them.
int32_t PL31MaskErod_Cross(MemHandle memory, const Mask* source, Mask* destination,
                           int32_t radius) {
  if (!source || !destination) return kErrInvalidParam;
  const bool in_place = source == destination;
  Mask temporary{};
  if (in_place) {
    const int32_t result = PL31MaskCreate(memory, &temporary, source->width, source->height);
    if (result != kOk) return result;
    // Creation left this empty, and the final copy would otherwise wipe the mask's own rectangle.
    temporary.valid = source->valid;
  }
  // Covers each return below; when not in place, the temporary has no data and the release does
  // nothing.
  const ScopeExit release([&] { PL31MaskRelease(memory, &temporary); });
  // A negative radius has no window: nothing is written, as for a mask too small for it.
  if (radius < 0 || radius >= source->width - radius || radius >= source->height - radius) {
    return kOk;
  }

  Mask& result = in_place ? temporary : *destination;
  PL31MaskSet(&result, 0);
  const ConstByteView from = view_of(*source);
  for (int y = radius; y < source->height - radius; ++y) {
    for (int x = radius; x < source->width - radius; ++x) {
      // Both loops stop at 0, since nothing can lower the minimum further.
      uint8_t least = 255;
      for (int dy = -radius; dy <= radius && least > 0; ++dy)
        least = std::min(least, from.at(x, y + dy));
      for (int dx = -radius; dx <= radius && least > 0; ++dx)
        least = std::min(least, from.at(x + dx, y));
      view_of(result).at(x, y) = least;
    }
  }
  if (in_place) (void)PL31MaskCpy(&temporary, destination);  // One size: it cannot refuse.
  return kOk;
}

}  // namespace quarnel
