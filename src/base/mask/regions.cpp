// Connected regions: 4-connected labelling into a caller's region table, and base's 8-connected
// labelling over a table of parents.
#include <algorithm>
#include <limits>

#include "base/mask/connected8.h"
#include "base/mask/fill.h"
#include "base/mask/pixel_rule.h"

namespace quarnel {
namespace {

// Root fields hold an index below the border bit, so a table holds at most this many entries.
constexpr int kMostRegions = kTouchesBorder;
constexpr int16_t kIndexBits = kTouchesBorder - 1;

int16_t add_sizes(int a, int b) {
  return static_cast<int16_t>(std::min(a + b, int{std::numeric_limits<int16_t>::max()}));
}

int root_of(const RegionEntry* table, int index) {
  while (table[index].root < 0) index = ~table[index].root & kIndexBits;
  return index;
}

// Follows table entries while an entry is smaller than its index, then points the whole chain at
// the root.
int32_t find_root(int32_t* table, int32_t label) {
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
  void open(int32_t label, int32_t, int32_t) const { parents[label] = label; }
  int32_t join(int32_t a, int32_t b) const { return PL31UnionLabel(parents, a, b); }
  void take(int32_t, int32_t, int32_t) const {}
  int64_t capacity() const { return size; }
};

}  // namespace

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
      const int left = x > 0 && matches(row[x - 1]) ? label_row[x - 1] - 1 : -1;
      const int up = y > 0 && matches(row[x - pitch]) ? label_row[x - width] - 1 : -1;
      const int left_root = left >= 0 ? root_of(table, left) : -1;
      const int up_root = up >= 0 ? root_of(table, up) : -1;
      if (left_root < 0 && up_root < 0) {
        if (used == most) continue;
        table[used] = {1, static_cast<int16_t>(used | border)};
        label_row[x] = static_cast<int16_t>(++used);
        continue;
      }
      int survivor = left_root < 0 ? up_root
                     : up_root < 0 ? left_root
                                   : std::min(left_root, up_root);
      const int other = std::max(left_root, up_root);
      if (left_root >= 0 && up_root >= 0 && other != survivor) {
        table[survivor].size = add_sizes(table[survivor].size, table[other].size);
        table[survivor].root |= table[other].root & kTouchesBorder;
        table[other].root = static_cast<int16_t>(~table[survivor].root);
      }
      table[survivor].size = add_sizes(table[survivor].size, 1);
      table[survivor].root |= border;
      label_row[x] = static_cast<int16_t>(survivor + 1);
    }
  }
  for (int index = 0; index < used; ++index) {
    if (table[index].root < 0) table[index] = table[root_of(table, index)];
  }
}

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
  if (!mask || !labels || !regions) return kErrInvalidParam;
  const Rect rect = mask->valid;
  if (!mask->data) return kErrInvalidParam;
  const int width = rect.width();
  const int height = rect.height();
  if (width <= 0 || height <= 0) return 0;
  auto table =
      Buffer<int32_t>::zeroed(memory, std::max(int64_t{width} * height / 32, int64_t{1000}));
  // The working copy has a background first row and column, and one beyond the last column.
  auto copy = Plane<uint8_t>::allocate(memory, width + 1, height);
  if (!table || !copy) return kErrOutOfMemory;
  const auto back = static_cast<uint8_t>(background);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = copy.row(y);
    std::copy_n(view_of(*mask).row(rect.top + y) + rect.left, width, row);
    row[0] = back;
    row[width] = back;
  }
  std::fill_n(copy.row(0), width + 1, back);

  ParentLabels parents{table.data(), table.size()};
  const int32_t next = label_first_pass(
      width, height, [&](int x, int y) { return copy.at(x, y) != back; },
      [&](int x, int y) -> int32_t& { return labels[ptrdiff_t{y} * width + x]; }, parents);
  if (next < 0) return kErrUnknown;
  const int32_t count =
      resolve_labels(parents, next, [&](int32_t label, int32_t number) { table[label] = number; });
  for (int y = 1; y < height; ++y) {
    for (int x = 1; x < width; ++x) {
      int32_t& label = labels[ptrdiff_t{y} * width + x];
      if (copy.at(x, y) != back) label = table[label];
    }
  }
  if (count == 0) return 0;
  auto found = Buffer<ConnectedRegion>::allocate(memory, count);
  if (!found) return kErrOutOfMemory;
  std::fill(found.begin(), found.end(), ConnectedRegion{mask->width, mask->height, 0, 0, 0});
  for (int y = 1; y < height; ++y) {
    for (int x = 1; x < width; ++x) {
      if (copy.at(x, y) == back) continue;
      ConnectedRegion& region = found[labels[ptrdiff_t{y} * width + x] - 1];
      const int column = rect.left + x, row = rect.top + y;
      region.left = std::min(region.left, column);
      region.right = std::max(region.right, column);
      region.top = std::min(region.top, row);
      region.bottom = std::max(region.bottom, row);
      ++region.count;
    }
  }
  *regions = found.release();
  return count;
}

}  // namespace quarnel
