// Base's 8-connected labelling against the plain pass that the mask regions had before it, both
// run through the regions' own driver, over random masks, sizes and rectangles, and with tables
// that run out.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/mask/connected_regions.h"
#include "base/mask/fill.h"
#include "base/mask_support.h"

namespace quarnel {
namespace {

// The root of a label in a table of parents, each smaller than its label unless a root.
int32_t plain_root(const int32_t* table, int32_t label) {
  while (table[label] < label) label = table[label];
  return label;
}

// Puts the larger root under the smaller, which it gives.
int32_t plain_union(int32_t* table, int32_t a, int32_t b) {
  const int32_t root_a = plain_root(table, a);
  const int32_t root_b = plain_root(table, b);
  const int32_t root = std::min(root_a, root_b);
  table[root_a] = table[root_b] = root;
  return root;
}

// The labelling pass as the mask regions had it before base's labelling: each foreground pixel
// takes the label of the pixel above, else joins up-right to up-left or left, else takes up-left,
// left or a new label.
int32_t plain_pass(const RegionPass& pass) {
  const uint8_t back = pass.background;
  int32_t* table = pass.table;
  int32_t next = 0;
  for (int y = 1; y < pass.height; ++y) {
    const uint8_t* row = pass.copy.row(y);
    const uint8_t* above = pass.copy.row(y - 1);
    int32_t* label_row = pass.labels + ptrdiff_t{y} * pass.width;
    const int32_t* label_above = label_row - pass.width;
    for (int x = 1; x < pass.width; ++x) {
      if (row[x] == back) continue;
      int32_t label;
      if (above[x] != back) {
        label = label_above[x];
      } else if (above[x + 1] == back) {
        if (above[x - 1] != back) {
          label = label_above[x - 1];
        } else if (row[x - 1] == back) {
          if (++next >= pass.table_size) return -1;
          label = table[next] = next;
        } else {
          label = label_row[x - 1];
        }
      } else if (above[x - 1] != back) {
        label = plain_union(table, label_above[x - 1], label_above[x + 1]);
      } else if (row[x - 1] == back) {
        label = label_above[x + 1];
      } else {
        label = plain_union(table, label_above[x + 1], label_row[x - 1]);
      }
      label_row[x] = label;
    }
  }
  int32_t count = 0;
  for (int32_t label = 1; label <= next; ++label) {
    table[label] = table[label] == label ? ++count : table[table[label]];
  }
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
    const Labelling plain =
        run(mask.get(), [&](const Mask* m, int32_t* labels, ConnectedRegion** r) {
          return all_connected_regions_with(plain_pass, nullptr, m, background, labels, r);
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
