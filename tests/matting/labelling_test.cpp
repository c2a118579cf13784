// Matting's labelling against the plain body it had before it took base's 8-connected
// labelling, and its answer for masks of more regions than its first table holds.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "matting/face_matting.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

void grow_box(LabelEntry& entry, const LabelEntry& other) {
  entry.min_x = std::min(entry.min_x, other.min_x);
  entry.min_y = std::min(entry.min_y, other.min_y);
  entry.max_x = std::max(entry.max_x, other.max_x);
  entry.max_y = std::max(entry.max_y, other.max_y);
}

struct LabelRules {
  int32_t table_switch;  // Fewer pixels than this take a table of 1024 labels.
  bool restore;          // Whether the first row and column of the input are put back.
  bool float_centroid;
};

int32_t plain_label(MemHandle memory, PlainImage* input, int32_t key, PlainImage* output,
                    MattingRegion** regions, LabelRules rules, int64_t room_given = 0) {
  if (!input || !output || !regions) return kSkinExtractNull;
  *regions = nullptr;
  const int32_t w = input->width, h = input->height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) word_at(*output, x, y) = key;
  if (w < 1 || h < 1) return 0;
  const int64_t pixels = int64_t{w} * h;
  const int32_t room = room_given                    ? static_cast<int32_t>(room_given)
                       : pixels < rules.table_switch ? 1024
                                                     : static_cast<int32_t>(pixels >> 5);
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
  const auto root_of = [&](int32_t x, int32_t y) { return table[word_at(*output, x, y)].parent; };
  int32_t labels = 0;
  for (int32_t y = 1; y < h; ++y) {
    for (int32_t x = 1; x < w; ++x) {
      if (!foreground(x, y)) continue;
      const bool up = foreground(x, y - 1), up_left = foreground(x - 1, y - 1);
      const bool up_right = x + 1 < w && foreground(x + 1, y - 1), left = foreground(x - 1, y);
      int32_t taken;
      if (up) {
        taken = root_of(x, y - 1);
      } else if (up_right) {
        if (up_left) {
          taken = merge_labels(table.data(), word_at(*output, x + 1, y - 1),
                               word_at(*output, x - 1, y - 1));
        } else if (left) {
          taken = merge_labels(table.data(), word_at(*output, x + 1, y - 1),
                               word_at(*output, x - 1, y));
        } else {
          taken = root_of(x + 1, y - 1);
        }
      } else if (up_left) {
        taken = root_of(x - 1, y - 1);
      } else if (left) {
        taken = root_of(x - 1, y);
      } else {
        if (labels + 1 >= room) {
          restore();
          return 0;
        }
        taken = ++labels;
        table[taken] = {taken, x, y, x, y};
      }
      word_at(*output, x, y) = taken;
      LabelEntry& entry = table[taken];
      grow_box(entry, {0, x, y, x, y});
    }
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
      found[number] = {number, entry.min_x, entry.min_y, entry.max_x, entry.max_y, 0, 0, 0};
    }
    table[l].parent = number;
  }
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

struct Words {
  Words(int w, int h) : image(create_words(nullptr, w, h)) {}
  ~Words() { qfvideomskd_ReleaseImg(nullptr, &image); }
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
    const int w = 1 + static_cast<int>(random() % 80), h = 1 + static_cast<int>(random() % 60);
    const int32_t key = trial % 4 == 0 ? 3 : 0;
    const int density = static_cast<int>(random() % 100);
    Words source(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        source.at(x, y) =
            static_cast<int>(random() % 100) < density ? static_cast<int32_t>(random() % 5) : key;
    for (const Variant& variant : kVariants) {
      const Labelled now = label_copy(source, [&](PlainImage* in, PlainImage* out, auto** r) {
        return variant.labeller(nullptr, in, key, out, r);
      });
      const Labelled before = label_copy(source, [&](PlainImage* in, PlainImage* out, auto** r) {
        return plain_label(nullptr, in, key, out, r, variant.rules);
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
    const int32_t lone = (w / 2) * (h / 2);
    for (const Variant& variant : kVariants) {
      const Labelled now = label_copy(dots, [&](PlainImage* in, PlainImage* out, auto** r) {
        return variant.labeller(nullptr, in, 0, out, r);
      });
      ASSERT_EQ(now.count, lone) << w;
      // As the plain body labels them when its table has room for all.
      const Labelled roomy = label_copy(dots, [&](PlainImage* in, PlainImage* out, auto** r) {
        return plain_label(nullptr, in, 0, out, r, variant.rules, int64_t{lone} + 1);
      });
      EXPECT_EQ(now, roomy) << w;
    }
  }
}

TEST(MattingLabelling, HoleFillingFillsMoreHolesThanTheFirstTableHolds) {
  // 1936 lone holes in a field of 100 x 100, whose first table holds 1024 labels.
  Words field(100, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      field.at(x, y) = x % 2 == 0 && y % 2 == 0 && x > 4 && y > 4 && x < 94 && y < 94 ? 0 : 255;
  ASSERT_EQ(qfvideomskd_Region_Filling(nullptr, field.image, 0), kOk);
  for (int32_t word : field.all()) ASSERT_EQ(word, 255);
}

}  // namespace
}  // namespace quarnel
