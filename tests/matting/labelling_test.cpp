// Matting's labelling pass against the plain one it had before it took base's 8-connected
// labelling, both in the same frame, and its answer for masks of more regions than its first
// table holds.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "matting/face_matting.h"
#include "matting/labelling.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// The labelling pass as it was before it took base's 8-connected labelling: one raster scan over
// rows and columns from 1, then the provisional labels numbered in order.
struct PlainPass {
  // Returns the number of provisional labels, or -1 when the table is full. Label 0 stands for
  // none, so `room` entries hold room - 1 labels. Pixels of row 0 and column 0 get no label, but
  // they are still asked as neighbours: if `foreground` said yes there, their label would be
  // looked up.
  template <typename Foreground, typename Label>
  static int32_t first_pass(int32_t w, int32_t h, Foreground foreground, Label label_of,
                            LabelEntry* table, int64_t room) {
    // A single step, not a walk up a chain: it gives the root only while each parent already is
    // one.
    const auto root_of = [&](int32_t x, int32_t y) { return table[label_of(x, y)].parent; };
    int32_t labels = 0;
    for (int32_t y = 1; y < h; ++y) {
      for (int32_t x = 1; x < w; ++x) {
        if (!foreground(x, y)) continue;
        const bool up = foreground(x, y - 1), up_left = foreground(x - 1, y - 1);
        // x - 1 and y - 1 exist because the scan starts at 1; only the right neighbour can fall
        // outside.
        const bool up_right = x + 1 < w && foreground(x + 1, y - 1), left = foreground(x - 1, y);
        int32_t taken;
        // The pixel above touches the other three neighbours, so any of them in the foreground is
        // already joined to it and no merge is needed.
        if (up) {
          taken = root_of(x, y - 1);
        } else if (up_right) {
          // With the pixel above empty, the right-hand neighbour and the left-hand ones may belong
          // to different regions, and this pixel joins them. Up-left and left touch each other, so
          // merging with one of them is enough.
          if (up_left) {
            taken = merge_labels(table, label_of(x + 1, y - 1), label_of(x - 1, y - 1));
          } else if (left) {
            taken = merge_labels(table, label_of(x + 1, y - 1), label_of(x - 1, y));
          } else {
            taken = root_of(x + 1, y - 1);
          }
        } else if (up_left) {
          taken = root_of(x - 1, y - 1);
        } else if (left) {
          taken = root_of(x - 1, y);
        } else {
          if (labels + 1 >= room) return -1;
          taken = ++labels;
          table[taken] = {taken, x, y, x, y};
        }
        label_of(x, y) = taken;
        LabelEntry& entry = table[taken];
        // The box grows on the label taken now. If that label is merged away later, its box stays
        // behind until resolve() folds it in.
        entry.min_x = std::min(entry.min_x, x);
        entry.min_y = std::min(entry.min_y, y);
        entry.max_x = std::max(entry.max_x, x);
        entry.max_y = std::max(entry.max_y, y);
      }
    }
    return labels;
  }

  // Turns provisional labels into region numbers from 1 without gaps. Labels are visited in
  // ascending order, so a smaller parent already carries its final number. For example, if 2 was
  // merged into 1 and 3 stands alone, then 1 and 2 become 1 and 3 becomes 2. `found` is filled
  // from index 1.
  static int32_t resolve(LabelEntry* table, int32_t labels, MattingRegion* found) {
    int32_t count = 0;
    for (int32_t l = 1; l <= labels; ++l) {
      const LabelEntry& entry = table[l];
      int32_t number;
      if (entry.parent < l) {
        number = table[entry.parent].parent;
        MattingRegion& r = found[number];
        r.min_x = std::min(r.min_x, entry.min_x);
        r.min_y = std::min(r.min_y, entry.min_y);
        r.max_x = std::max(r.max_x, entry.max_x);
        r.max_y = std::max(r.max_y, entry.max_y);
      } else {
        number = ++count;
        // This pass counts no pixels, so the last three fields start at zero.
        found[number] = {number, entry.min_x, entry.min_y, entry.max_x, entry.max_y, 0, 0, 0};
      }
      table[l].parent = number;
    }
    return count;
  }
};

// Uses the same label_regions() frame with only the two passes swapped, so a difference in results
// points to the passes.
int32_t plain_label(PlainImage* input, int32_t key, PlainImage* output, MattingRegion** regions,
                    LabelRules rules) {
  return label_regions<PlainPass>(nullptr, input, key, output, regions, rules);
}

struct Words {
  Words(int w, int h) : image(create_words(nullptr, w, h)) {}
  ~Words() { qfvideomskd_ReleaseImg(nullptr, &image); }
  // A copy would release the same image a second time.
  Words(const Words&) = delete;
  int32_t& at(int x, int y) const { return word_at(*image, x, y); }
  std::vector<int32_t> all() const {
    std::vector<int32_t> words;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) words.push_back(at(x, y));
    return words;
  }
  PlainImage* image;
};

struct Labelled {
  int32_t count;
  std::vector<int32_t> output, input, regions;
  bool operator==(const Labelled&) const = default;
};

// Labels a copy of `source`, keeping what the call left in the input and the output.
template <typename Label>
Labelled label_copy(const Words& source, Label label) {
  const int w = source.image->width, h = source.image->height;
  Words input(w, h), output(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) input.at(x, y) = source.at(x, y);
  MattingRegion* regions = nullptr;
  // Braces evaluate from left to right: the labeller runs before output.all() and input.all() read
  // what it left.
  Labelled out{label(input.image, output.image, &regions), output.all(), input.all(), {}};
  for (int32_t i = 0; i < out.count; ++i) {
    const MattingRegion& r = regions[i];
    out.regions.insert(out.regions.end(), {r.number, r.min_x, r.min_y, r.max_x, r.max_y, r.area,
                                           r.centre_x, r.centre_y});
  }
  free_records(nullptr, regions);
  return out;
}

using Labeller = int32_t (*)(MemHandle, PlainImage*, int32_t, PlainImage*, MattingRegion**);
// `rules` must be the ones that go with `labeller`, or the two sides of the comparison would
// follow different rules.
struct Variant {
  Labeller labeller;
  LabelRules rules;
};
const Variant kVariants[] = {{qfvideomskd_Connectivity_labeling2, {32800, true, false}},
                             {qfvideomskd_Connectivity_labeling, {32768, false, true}}};

// Lone pixels at every odd column and row: the most regions a mask of its size can hold.
void draw_lattice(const Words& dots) {
  for (int y = 0; y < dots.image->height; ++y)
    for (int x = 0; x < dots.image->width; ++x) dots.at(x, y) = x % 2 == 1 && y % 2 == 1;
}

TEST(MattingLabelling, MatchesThePlainBodyOverRandomMasks) {
  std::mt19937 random(114);
  for (int trial = 0; trial < 300; ++trial) {
    // Sides start at 1, so masks of a single row or column, where nothing can be labelled, come up
    // too.
    const int w = 1 + static_cast<int>(random() % 80), h = 1 + static_cast<int>(random() % 60);
    const int32_t key = trial % 4 == 0 ? 3 : 0;
    const int density = static_cast<int>(random() % 100);
    Words source(w, h);
    // random() % 5 can also draw the key, so the foreground is thinner than `density` says: at 50
    // about 40 pixels in 100. With key 3 the value 0 counts as foreground.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        source.at(x, y) =
            static_cast<int>(random() % 100) < density ? static_cast<int32_t>(random() % 5) : key;
    for (const Variant& variant : kVariants) {
      const Labelled now = label_copy(source, [&](PlainImage* in, PlainImage* out, auto** r) {
        return variant.labeller(nullptr, in, key, out, r);
      });
      const Labelled before = label_copy(source, [&](PlainImage* in, PlainImage* out, auto** r) {
        return plain_label(in, key, out, r, variant.rules);
      });
      ASSERT_EQ(now, before) << trial;
    }
  }
}

TEST(MattingLabelling, MasksOfMoreRegionsThanTheFirstTableFindThemAll) {
  // 80 x 80 takes 1024 labels and opens 1600; 200 x 200 takes 1250 and opens 10000.
  for (const auto& [w, h] : {std::pair{80, 80}, std::pair{200, 200}, std::pair{81, 41}}) {
    const Words dots(w, h);
    draw_lattice(dots);
    // w / 2 is the number of odd columns below w, for odd widths too: 81 x 41 gives 40 * 20 = 800.
    const int32_t lone = (w / 2) * (h / 2);
    for (const Variant& variant : kVariants) {
      const Labelled now = label_copy(dots, [&](PlainImage* in, PlainImage* out, auto** r) {
        return variant.labeller(nullptr, in, 0, out, r);
      });
      // Checked apart from the comparison below, which would also hold if both sides lost the same
      // regions.
      ASSERT_EQ(now.count, lone) << w;
      // As the plain pass labels them.
      const Labelled plain = label_copy(dots, [&](PlainImage* in, PlainImage* out, auto** r) {
        return plain_label(in, 0, out, r, variant.rules);
      });
      EXPECT_EQ(now, plain) << w;
    }
  }
}

TEST(MattingLabelling, HoleFillingFillsMoreHolesThanTheFirstTableHolds) {
  // 1936 lone holes in a field of 100 x 100, whose first table holds 1024 labels.
  Words field(100, 100);
  // The holes lie at the even coordinates 6 to 92, 44 each way, two apart so that no two touch,
  // and well away from the border.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      field.at(x, y) = x % 2 == 0 && y % 2 == 0 && x > 4 && y > 4 && x < 94 && y < 94 ? 0 : 255;
  ASSERT_EQ(qfvideomskd_Region_Filling(nullptr, field.image, 0), kOk);
  for (int32_t word : field.all()) ASSERT_EQ(word, 255);
}

}  // namespace
}  // namespace quarnel
