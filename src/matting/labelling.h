// The frame of matting's 8-connected labelling, over the pass that labels.
//
// The frame clears the output to the key, treats the first row and column of the input as
// background (writing the key there, and putting them back after if the rules say so), sizes the
// table of provisional labels by the image, and, when a pass runs out of room, labels again with a
// table for the most labels an image of its size can open. It then numbers the pixels by region
// and sums each region's area and centre. `Pass` does the labelling itself, the library's on
// base's 8-connected labelling (shapes.cpp) or a test's plain one:
//
//   Pass::first_pass(width, height, foreground, label, table, room): the provisional labels that
//     the pass opened, each entry holding its parent and box, or -1 when the next one would not fit
//     in `room` entries; `foreground(x, y)` and the int32_t& `label(x, y)` as in connected8.h.
//   Pass::resolve(table, opened, found): each provisional label's region number into its parent,
//     and each region's number and box into found[number], numbers 1 upward; the count of regions.
#pragma once

#include <algorithm>
#include <utility>

#include "base/buffer.h"
#include "matting/pixels.h"

namespace quarnel {

struct LabelRules {
  int32_t table_switch;  // Fewer pixels than this take a table of 1024 labels.
  bool restore;          // Whether the first row and column of the input are put back.
  bool float_centroid;
};

// New labels open only at pixels with no foreground neighbour before them, which no two
// 8-neighbours can both be: at most one in each 2 x 2 cell of the labelled rows and columns.
inline int64_t most_labels(int32_t width, int32_t height) {
  return int64_t{width / 2} * (height / 2) + 1;
}

// The count of regions, with their records in *regions for the caller to free, or a failure.
template <typename Pass>
int32_t label_regions(MemHandle memory, PlainImage* input, int32_t key, PlainImage* output,
                      MattingRegion** regions, LabelRules rules) {
  if (!input || !output || !regions) return kSkinExtractNull;
  *regions = nullptr;
  const int32_t w = input->width, h = input->height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) word_at(*output, x, y) = key;
  if (w < 1 || h < 1) return 0;
  const int64_t pixels = int64_t{w} * h;
  int64_t room = pixels < rules.table_switch ? 1024 : pixels >> 5;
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
  int32_t labels = Pass::first_pass(w, h, foreground, label_of, table.data(), room);
  if (labels < 0) {
    table = {};
    room = most_labels(w, h);
    table = Buffer<LabelEntry>::allocate(memory, room);
    if (!table) {
      restore();
      return kErrOutOfMemory;
    }
    labels = Pass::first_pass(w, h, foreground, label_of, table.data(), room);
  }
  Buffer<MattingRegion> found = Buffer<MattingRegion>::zeroed(memory, labels + 1);
  // The second labelling sums x / area and y / area per pixel in single precision.
  Buffer<float> centroid = Buffer<float>::zeroed(memory, 2 * (labels + 1));
  if (!found || !centroid) {
    restore();
    return kErrOutOfMemory;
  }
  const int32_t count = Pass::resolve(table.data(), labels, found.data());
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

}  // namespace quarnel
