// Discs and ellipses drawn into masks, and 8-connected component labelling.
//
// A three-point ellipse has its centre O at the midpoint of A and B, a semi-axis g = |A - O| and
// a semi-axis m = |C - O| (integer square roots). A pixel lies inside when it is within the
// minor semi-axis of O, or within the major one and its focal distances sum to at most twice
// the major semi-axis. The half shapes keep the pixels strictly on C's side of the line AB.
//
// Labelling is base's 8-connected labelling, whose table entries here keep each provisional
// label's box. The first row and column count as background. The table is sized by the image;
// an image that opens more provisional labels than it holds is labelled again with a table for
// the most its size allows, so that every region is found.
#include <algorithm>
#include <cstring>

#include "base/geometry.h"
#include "base/mask/connected8.h"
#include "base/maths/maths.h"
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

// New labels open only at pixels with no foreground neighbour before them, which no two
// 8-neighbours can both be: at most one in each 2 x 2 cell of the labelled rows and columns.
int64_t most_labels(int32_t width, int32_t height) { return int64_t{width / 2} * (height / 2) + 1; }

struct LabelRules {
  int32_t table_switch;  // Fewer pixels than this take a table of 1024 labels.
  bool restore;          // Whether the first row and column of the input are put back.
  bool float_centroid;
};

int32_t label(MemHandle memory, PlainImage* input, int32_t key, PlainImage* output,
              MattingRegion** regions, LabelRules rules) {
  if (!input || !output || !regions) return kSkinExtractNull;
  *regions = nullptr;
  const int32_t w = input->width, h = input->height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) word_at(*output, x, y) = key;
  if (w < 1 || h < 1) return 0;
  const int64_t pixels = int64_t{w} * h;
  const int32_t room = pixels < rules.table_switch ? 1024 : static_cast<int32_t>(pixels >> 5);
  Buffer<int32_t> saved = Buffer<int32_t>::allocate(memory, w + h);
  Buffer<LabelEntry> table = Buffer<LabelEntry>::allocate(memory, room);
  if (!saved || !table) return kErrOutOfMemory;
  for (int32_t x = 0; x < w; ++x) saved[x] = std::exchange(word_at(*input, x, 0), key);
  for (int32_t y = 0; y < h; ++y) saved[w + y] = std::exchange(word_at(*input, 0, y), key);
  const auto restore = [&] {
    if (!rules.restore) return;
    for (int32_t y = h - 1; y >= 0; --y) word_at(*input, 0, y) = saved[w + y];
    for (int32_t x = w - 1; x >= 0; --x) word_at(*input, x, 0) = saved[x];
  };
  const auto foreground = [&](int32_t x, int32_t y) {
    return x < w && word_at(*input, x, y) != key;
  };
  const auto label_of = [&](int32_t x, int32_t y) -> int32_t& { return word_at(*output, x, y); };
  BoxedLabels labels_table{table.data(), room};
  int32_t labels = label_first_pass(w, h, foreground, label_of, labels_table);
  if (labels < 0) {
    // Run out of provisional labels: again with room for the most an image of this size can open.
    table = {};
    table = Buffer<LabelEntry>::allocate(memory, most_labels(w, h));
    if (!table) {
      restore();
      return kErrOutOfMemory;
    }
    labels_table = {table.data(), table.size()};
    labels = label_first_pass(w, h, foreground, label_of, labels_table);
  }
  // Resolve the provisional labels into region numbers in raster order of first pixels; the
  // table's parent field then holds the region number.
  Buffer<MattingRegion> found = Buffer<MattingRegion>::zeroed(memory, labels + 1);
  // The second labelling sums x / area and y / area per pixel in single precision.
  Buffer<float> centroid = Buffer<float>::zeroed(memory, 2 * (labels + 1));
  if (!found || !centroid) {
    restore();
    return kErrOutOfMemory;
  }
  const int32_t count = resolve_labels(labels_table, labels, [&](int32_t l, int32_t number) {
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
  Buffer<int64_t> sums = Buffer<int64_t>::zeroed(memory, 2 * (count + 1));
  if (!sums) {
    restore();
    return kErrOutOfMemory;
  }
  for (int32_t y = 1; y < h; ++y) {
    for (int32_t x = 1; x < w; ++x) {
      if (!foreground(x, y)) continue;
      const int32_t number = table[word_at(*output, x, y)].parent;
      word_at(*output, x, y) = number;
      ++found[number].area;
      sums[2 * number] += x;
      sums[2 * number + 1] += y;
    }
  }
  if (rules.float_centroid) {
    for (int32_t y = 1; y < h; ++y) {
      for (int32_t x = 1; x < w; ++x) {
        if (!foreground(x, y)) continue;
        const int32_t number = word_at(*output, x, y);
        centroid[2 * number] += static_cast<float>(x) / found[number].area;
        centroid[2 * number + 1] += static_cast<float>(y) / found[number].area;
      }
    }
  }
  restore();
  if (count == 0) return 0;
  MattingRegion* out = allocate_records<MattingRegion>(memory, count);
  if (!out) return kErrOutOfMemory;
  for (int32_t n = 1; n <= count; ++n) {
    MattingRegion r = found[n];
    if (rules.float_centroid) {
      r.centre_x = static_cast<int32_t>(centroid[2 * n]);
      r.centre_y = static_cast<int32_t>(centroid[2 * n + 1]);
    } else {
      r.centre_x = static_cast<int32_t>(static_cast<uint64_t>(sums[2 * n]) / r.area);
      r.centre_y = static_cast<int32_t>(static_cast<uint64_t>(sums[2 * n + 1]) / r.area);
    }
    out[n - 1] = r;
  }
  *regions = out;
  return count;
}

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
  return label(memory, input, key, output, regions, {32800, true, false});
}

int32_t qfvideomskd_Connectivity_labeling(MemHandle memory, PlainImage* input, int32_t key,
                                          PlainImage* output, MattingRegion** regions) {
  return label(memory, input, key, output, regions, {32768, false, true});
}

}  // extern "C"
}  // namespace quarnel
