// Discs and ellipses drawn into masks, and 8-connected component labelling.
//
// A three-point ellipse has its centre O at the midpoint of A and B, a semi-axis g = |A - O| and
// a semi-axis m = |C - O| (integer square roots). A pixel lies inside when it is within the
// minor semi-axis of O, or within the major one and its focal distances sum to at most twice
// the major semi-axis. The half shapes keep the pixels strictly on C's side of the line AB.
//
// Labelling is base's 8-connected labelling, whose table entries here keep each provisional
// label's box, run in the frame of labelling.h: the first row and column count as background, and
// an image that opens more provisional labels than its first table holds is labelled again with a
// table for the most its size allows, so that every region is found.
#include <algorithm>
#include <cstring>

#include "base/geometry.h"
#include "base/mask/connected8.h"
#include "base/maths/maths.h"
#include "matting/labelling.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

int32_t squared(int32_t x, int32_t y) { return x * x + y * y; }

// Pixels strictly on C's side of AB: same sign as C and a different value.
struct HalfPlane {
  int32_t dx, dy, side;
  HalfPlane(const ThreePointEllipse& e)
      : dx(e.b.x - e.a.x), dy(e.b.y - e.a.y), side(dy * (e.c.x - e.a.x) + dx * (e.a.y - e.c.y)) {}
  bool holds(const ThreePointEllipse& e, int32_t x, int32_t y) const {
    return (side ^ (dy * (x - e.a.x) + dx * (e.a.y - y))) > 0;
  }
};

template <typename Inside>
void scan_square(PlainImage& mask, Point centre, int32_t radius, int32_t value, Inside inside) {
  const int32_t x0 = std::max(0, centre.x - radius);
  const int32_t x1 = std::min(centre.x + radius + 1, mask.width);
  const int32_t y0 = std::max(0, centre.y - radius);
  const int32_t y1 = std::min(centre.y + radius + 1, mask.height);
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      if (inside(x, y)) byte_at(mask, x, y) = static_cast<uint8_t>(value);
    }
  }
}

int32_t fill_ellipse(PlainImage* mask, const ThreePointEllipse* e, int32_t value, bool half) {
  if (!mask || !e) return kSkinExtractNull;
  // The semi-axes from the centre of a and b, towards a and towards c.
  const Point centre = midpoint(e->a, e->b);
  const int32_t semi_a = static_cast<int32_t>(LSQRT(squared(e->a.x - centre.x, e->a.y - centre.y)));
  const int32_t semi_c = static_cast<int32_t>(LSQRT(squared(e->c.x - centre.x, e->c.y - centre.y)));
  if (semi_a == 0 || semi_c == 0) return kOk;
  if (semi_a == semi_c) {
    return half ? qfvideomskd_FillCircleHalf(mask, e, value)
                : qfvideomskd_FillCircle(mask, centre.x, centre.y, semi_a, value);
  }
  const int32_t major = std::max(semi_a, semi_c), minor = std::min(semi_a, semi_c);
  const Point end = semi_a > semi_c ? e->a : e->c;
  const int32_t focal = static_cast<int32_t>(LSQRT(major * major - minor * minor));
  const Point to_focus = {focal * (end.x - centre.x) / major, focal * (end.y - centre.y) / major};
  const Point f1 = {centre.x + to_focus.x, centre.y + to_focus.y},
              f2 = {centre.x - to_focus.x, centre.y - to_focus.y};
  const HalfPlane plane(*e);
  scan_square(*mask, centre, major, value, [&](int32_t x, int32_t y) {
    if (half && !plane.holds(*e, x, y)) return false;
    const int32_t distance2 = squared(x - centre.x, y - centre.y);
    if (half ? distance2 < minor * minor : distance2 <= minor * minor) return true;
    if (distance2 > major * major) return false;
    return static_cast<int64_t>(LSQRT(squared(x - f1.x, y - f1.y))) +
               LSQRT(squared(x - f2.x, y - f2.y)) <=
           2 * int64_t{major};
  });
  return kOk;
}

void grow_box(LabelEntry& entry, const LabelEntry& other) {
  entry.min_x = std::min(entry.min_x, other.min_x);
  entry.min_y = std::min(entry.min_y, other.min_y);
  entry.max_x = std::max(entry.max_x, other.max_x);
  entry.max_y = std::max(entry.max_y, other.max_y);
}

}  // namespace

int32_t merge_labels(LabelEntry* table, int32_t a, int32_t b) {
  int32_t root_a = a, root_b = b;
  while (table[root_a].parent < root_a) root_a = table[root_a].parent;
  while (table[root_b].parent < root_b) root_b = table[root_b].parent;
  const int32_t root = std::min(root_a, root_b);
  for (int32_t start : {a, b}) {
    for (int32_t k = start; k != root;) {
      const int32_t next = table[k].parent < k ? table[k].parent : root;
      table[k].parent = root;
      k = next;
    }
  }
  grow_box(table[root], table[root_a]);
  grow_box(table[root], table[root_b]);
  return root;
}

namespace {

// The matting tables: a parent and a box for each provisional label.
struct BoxedLabels {
  LabelEntry* entries;
  int64_t size;
  int32_t parent(int32_t l) const { return entries[l].parent; }
  void open(int32_t l, int32_t x, int32_t y) const { entries[l] = {l, x, y, x, y}; }
  int32_t join(int32_t a, int32_t b) const { return merge_labels(entries, a, b); }
  void take(int32_t l, int32_t x, int32_t y) const { grow_box(entries[l], {0, x, y, x, y}); }
  int64_t capacity() const { return size; }
};

// The pass on base's 8-connected labelling.
struct BaseLabelPass {
  template <typename Foreground, typename Label>
  static int32_t first_pass(int32_t width, int32_t height, Foreground foreground, Label label,
                            LabelEntry* table, int64_t room) {
    BoxedLabels labels{table, room};
    return label_first_pass(width, height, foreground, label, labels);
  }

  static int32_t resolve(LabelEntry* table, int32_t opened, MattingRegion* found) {
    BoxedLabels labels{table, opened + 1};
    return resolve_labels(labels, opened, [&](int32_t l, int32_t number) {
      const LabelEntry& entry = table[l];
      MattingRegion& r = found[number];
      if (entry.parent < l) {
        r.min_x = std::min(r.min_x, entry.min_x);
        r.min_y = std::min(r.min_y, entry.min_y);
        r.max_x = std::max(r.max_x, entry.max_x);
        r.max_y = std::max(r.max_y, entry.max_y);
      } else {
        r = {number, entry.min_x, entry.min_y, entry.max_x, entry.max_y, 0, 0, 0};
      }
      table[l].parent = number;
    });
  }
};

}  // namespace

extern "C" {

int32_t qfvideomskd_MergeLabels(int32_t* table, int32_t a, int32_t b) {
  return merge_labels(reinterpret_cast<LabelEntry*>(table), a, b);
}

int32_t qfvideomskd_FillCircle(PlainImage* mask, int32_t x, int32_t y, int32_t radius,
                               int32_t value) {
  if (!mask) return kSkinExtractNull;
  scan_square(*mask, {x, y}, radius, value,
              [&](int32_t px, int32_t py) { return squared(px - x, py - y) <= radius * radius; });
  return kOk;
}

int32_t qfvideomskd_FillCircleHalf(PlainImage* mask, const ThreePointEllipse* e, int32_t value) {
  if (!mask || !e) return kSkinExtractNull;
  const Point centre = midpoint(e->a, e->b);
  const int32_t radius = static_cast<int32_t>(LSQRT(squared(e->a.x - centre.x, e->a.y - centre.y)));
  const HalfPlane plane(*e);
  scan_square(*mask, centre, radius, value, [&](int32_t x, int32_t y) {
    return plane.holds(*e, x, y) && squared(x - centre.x, y - centre.y) <= radius * radius;
  });
  return kOk;
}

int32_t qfvideomskd_FillEllipse(PlainImage* mask, const ThreePointEllipse* e, int32_t value) {
  return fill_ellipse(mask, e, value, false);
}

int32_t qfvideomskd_FillEllipseHalf(PlainImage* mask, const ThreePointEllipse* e, int32_t value) {
  return fill_ellipse(mask, e, value, true);
}

int32_t qfvideomskd_Connectivity_labeling2(MemHandle memory, PlainImage* input, int32_t key,
                                           PlainImage* output, MattingRegion** regions) {
  return label_regions<BaseLabelPass>(memory, input, key, output, regions, {32800, true, false});
}

int32_t qfvideomskd_Connectivity_labeling(MemHandle memory, PlainImage* input, int32_t key,
                                          PlainImage* output, MattingRegion** regions) {
  return label_regions<BaseLabelPass>(memory, input, key, output, regions, {32768, false, true});
}

}  // extern "C"
}  // namespace quarnel
