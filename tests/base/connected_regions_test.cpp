// Base's 8-connected labelling against the plain body that the mask regions had before it, over
// random masks, sizes and rectangles, and with tables that run out.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/mask/fill.h"
#include "base/mask_support.h"

namespace quarnel {
namespace {

// Follows table entries while an entry is smaller than its index, then points the whole chain at
// the root.
int32_t find_root(int32_t* table, int32_t label) {
  int32_t root = label;
  while (table[root] < root) root = table[root];
  while (table[label] < label) label = std::exchange(table[label], root);
  return root;
}

int32_t plain_union(int32_t* table, int32_t a, int32_t b) {
  const int32_t root_a = find_root(table, a);
  const int32_t root_b = find_root(table, b);
  const int32_t root = std::min(root_a, root_b);
  table[root_a] = root;
  table[root_b] = root;
  return root;
}

int32_t plain_all_connected_regions(MemHandle memory, const Mask* mask, int32_t background,
                                    int32_t* labels, ConnectedRegion** regions, int64_t room) {
  if (!mask || !labels || !regions) return kErrInvalidParam;
  const Rect rect = mask->valid;
  if (!mask->data) return kErrInvalidParam;
  const int width = rect.width();
  const int height = rect.height();
  if (width <= 0 || height <= 0) return 0;
  auto table = Buffer<int32_t>::zeroed(memory, room);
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

  int32_t next = 0;
  for (int y = 1; y < height; ++y) {
    const uint8_t* row = copy.row(y);
    const uint8_t* above = copy.row(y - 1);
    int32_t* label_row = labels + ptrdiff_t{y} * width;
    const int32_t* label_above = label_row - width;
    for (int x = 1; x < width; ++x) {
      if (row[x] == back) continue;
      int32_t label;
      if (above[x] != back) {
        label = label_above[x];
      } else if (above[x + 1] == back) {
        if (above[x - 1] != back) {
          label = label_above[x - 1];
        } else if (row[x - 1] == back) {
          if (++next >= table.size()) return kErrUnknown;
          label = table[next] = next;
        } else {
          label = label_row[x - 1];
        }
      } else if (above[x - 1] != back) {
        label = plain_union(table.data(), label_above[x - 1], label_above[x + 1]);
      } else if (row[x - 1] == back) {
        label = label_above[x + 1];
      } else {
        label = plain_union(table.data(), label_above[x + 1], label_row[x - 1]);
      }
      label_row[x] = label;
    }
  }

  int32_t count = 0;
  for (int32_t label = 1; label <= next; ++label) {
    table[label] = table[label] == label ? ++count : table[table[label]];
  }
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

struct Labelling {
  int32_t result;
  std::vector<int32_t> labels;
  std::vector<int32_t> regions;  // Each record's five fields in turn.
};

template <typename Label>
Labelling run(const Mask* mask, Label label) {
  Labelling out{0, std::vector<int32_t>(static_cast<size_t>(mask->width) * mask->height), {}};
  ConnectedRegion* regions = nullptr;
  out.result = label(mask, out.labels.data(), &regions);
  for (int32_t i = 0; i < out.result; ++i) {
    const ConnectedRegion& r = regions[i];
    out.regions.insert(out.regions.end(), {r.left, r.top, r.right, r.bottom, r.count});
  }
  if (out.result > 0) MMemFree(nullptr, regions);
  return out;
}

TEST(ConnectedRegions, EightConnectedLabellingMatchesThePlainBody) {
  std::mt19937 random(27);
  int runs_out = 0, labelled = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int width = 1 + static_cast<int>(random() % 90);
    const int height = 1 + static_cast<int>(random() % 70);
    TestMask mask(width, height);
    const int density = static_cast<int>(random() % 100);
    const uint8_t background = trial % 3 == 0 ? 7 : 0;
    // Every fifth mask is a lattice of lone dots, which opens as many labels as a mask can.
    const bool dots = trial % 5 == 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool lattice = !dots || (x % 2 == 1 && y % 2 == 1);
        mask.at(x, y) =
            lattice && static_cast<int>(random() % 100) < density + dots * 100 ? 200 : background;
      }
    const int left = static_cast<int>(random() % width), top = static_cast<int>(random() % height);
    mask->valid = trial % 2
                      ? Rect{0, 0, width, height}
                      : Rect{left, top, left + 1 + static_cast<int>(random() % (width - left)),
                             top + 1 + static_cast<int>(random() % (height - top))};
    const Labelling base =
        run(mask.get(), [&](const Mask* m, int32_t* labels, ConnectedRegion** r) {
          return PL31GetAllConnectRgn(nullptr, m, background, labels, r);
        });
    const int64_t pixels = int64_t{mask->valid.width()} * mask->valid.height();
    const Labelling plain =
        run(mask.get(), [&](const Mask* m, int32_t* labels, ConnectedRegion** r) {
          return plain_all_connected_regions(nullptr, m, background, labels, r,
                                             std::max(pixels / 32, int64_t{1000}));
        });
    ASSERT_EQ(base.result, plain.result) << trial;
    EXPECT_EQ(base.regions, plain.regions) << trial;
    if (base.result >= 0) {
      EXPECT_EQ(base.labels, plain.labels) << trial;
    }
    runs_out += base.result == kErrUnknown;
    labelled += base.result > 1;
  }
  EXPECT_GT(labelled, 100);
  EXPECT_GT(runs_out, 0);
}

}  // namespace
}  // namespace quarnel
