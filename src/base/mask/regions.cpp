// Connected regions: 4-connected labelling into a caller's region table, and base's 8-connected
// labelling over a table of parents.
#include <algorithm>
#include <limits>

#include "base/mask/connected8.h"
#include "base/mask/connected_regions.h"
#include "base/mask/fill.h"
#include "base/mask/pixel_rule.h"

namespace quarnel {
namespace {

// Root fields hold an index below the border bit, so a table holds at most this many entries.
constexpr int kMostRegions = kTouchesBorder;
// Relies on kTouchesBorder being a single bit: one less than it sets all the bits below, which are
// the ones that hold an index.
constexpr int16_t kIndexBits = kTouchesBorder - 1;

// Saturates instead of wrapping, since a size is an int16_t: 32760 + 10 gives 32767, so a size of
// 32767 means at least that many pixels.
int16_t add_sizes(int a, int b) {
  return static_cast<int16_t>(std::min(a + b, int{std::numeric_limits<int16_t>::max()}));
}

// A negative root marks a merged entry and is the complement of the root field it was joined to:
// ~3 is stored as -4 and reads back as 3. The mask drops the border bit copied along with it.
// Links lead to smaller indices, so the loop ends.
int root_of(const RegionEntry* table, int index) {
  while (table[index].root < 0) index = ~table[index].root & kIndexBits;
  return index;
}

// Follows table entries while an entry is smaller than its index, then points the whole chain at
// the root.
int32_t find_root(int32_t* table, int32_t label) {
  // With parents {0, 0, 1, 2} and label 3, the first loop climbs 2, 1, 0. The second then sets
  // entries 3, 2 and 1 to 0; exchange hands back the old parent before it is lost.
  int32_t root = label;
  while (table[root] < root) root = table[root];
  while (table[label] < label) label = std::exchange(table[label], root);
  return root;
}

// A table of parents alone, joined by PL31UnionLabel.
struct ParentLabels {
  int32_t* parents;
  int32_t size;
  int32_t parent(int32_t label) const { return parents[label]; }
  // A new label is its own parent, which is the condition that stops find_root.
  void open(int32_t label, int32_t, int32_t) const { parents[label] = label; }
  int32_t join(int32_t a, int32_t b) const { return PL31UnionLabel(parents, a, b); }
  // Empty because parents alone keep no sizes or boxes that a pixel could update.
  void take(int32_t, int32_t, int32_t) const {}
  int64_t capacity() const { return size; }
};

// Base's 8-connected labelling over a table of parents.
int32_t label_eight_connected(const RegionPass& pass) {
  ParentLabels parents{pass.table, pass.table_size};
  const int32_t next = label_first_pass(
      pass.width, pass.height, [&](int x, int y) { return pass.copy.at(x, y) != pass.background; },
      [&](int x, int y) -> int32_t& { return pass.labels[ptrdiff_t{y} * pass.width + x]; },
      parents);
  if (next < 0) return -1;
  // The caller's table is reused: the final number replaces the parent stored for a label.
  return resolve_labels(parents, next,
                        [&](int32_t label, int32_t number) { pass.table[label] = number; });
}

}  // namespace

// One pass over the pixels. A label is a table index plus one, with 0 for no region, and labels
// are packed by width while data steps by pitch. Labels are not rewritten after a merge, so
// regions must be compared through their table entries.
void PL31MaskColor(const uint8_t* data, int32_t width, int32_t height, int32_t pitch,
                   PixelTest test, int32_t key, int16_t* labels, RegionEntry* table,
                   int32_t capacity) {
  const PixelMatch matches{test, key};
  std::fill_n(labels, ptrdiff_t{width} * height, 0);
  const int most = std::min(capacity, kMostRegions);
  int used = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + ptrdiff_t{y} * pitch;
    int16_t* label_row = labels + ptrdiff_t{y} * width;
    for (int x = 0; x < width; ++x) {
      if (!matches(row[x])) continue;
      const bool on_border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      const int16_t border = on_border ? kTouchesBorder : 0;
      // A matching neighbour that found no room has label 0, which becomes -1 here and counts as
      // no neighbour.
      const int left = x > 0 && matches(row[x - 1]) ? label_row[x - 1] - 1 : -1;
      const int up = y > 0 && matches(row[x - pitch]) ? label_row[x - width] - 1 : -1;
      const int left_root = left >= 0 ? root_of(table, left) : -1;
      const int up_root = up >= 0 ? root_of(table, up) : -1;
      if (left_root < 0 && up_root < 0) {
        // With the table full the pixel stays 0, but later pixels can still join regions already
        // open.
        if (used == most) continue;
        table[used] = {1, static_cast<int16_t>(used | border)};
        label_row[x] = static_cast<int16_t>(++used);
        continue;
      }
      int survivor = left_root < 0 ? up_root
                     : up_root < 0 ? left_root
                                   : std::min(left_root, up_root);
      // If both sides already share a root, merging again would add the region's size to itself.
      const int other = std::max(left_root, up_root);
      if (left_root >= 0 && up_root >= 0 && other != survivor) {
        table[survivor].size = add_sizes(table[survivor].size, table[other].size);
        table[survivor].root |= table[other].root & kTouchesBorder;
        // Must come after the border bit of the other entry is read, as it overwrites that field.
        // The complement is negative even for index 0, where a minus sign would not be.
        table[other].root = static_cast<int16_t>(~table[survivor].root);
      }
      table[survivor].size = add_sizes(table[survivor].size, 1);
      table[survivor].root |= border;
      label_row[x] = static_cast<int16_t>(survivor + 1);
    }
  }
  for (int index = 0; index < used; ++index) {
    // Merged entries become copies of their root, so summing sizes over the table counts such
    // regions repeatedly. Going upwards is fine for chains: in 2 to 1 to 0, entry 1 is already a
    // copy of 0 when 2 stops there.
    if (table[index].root < 0) table[index] = table[root_of(table, index)];
  }
}

// The smaller root wins, so a parent never exceeds its label, as find_root requires. Roots 5 and 2
// leave both entries at 2.
int32_t PL31UnionLabel(int32_t* table, int32_t a, int32_t b) {
  const int32_t root_a = find_root(table, a);
  const int32_t root_b = find_root(table, b);
  const int32_t root = std::min(root_a, root_b);
  table[root_a] = root;
  table[root_b] = root;
  return root;
}

int32_t PL31GetAllConnectRgn(MemHandle memory, const Mask* mask, int32_t background,
                             int32_t* labels, ConnectedRegion** regions) {
  return all_connected_regions_with(label_eight_connected, memory, mask, background, labels,
                                    regions);
}

}  // namespace quarnel
