// The one 8-connected labelling: two raster passes with a union-find table of provisional labels.
//
// The first pass visits rows 1..height-1 and columns 1..width-1; the first row and column count as
// background, and so does the column beyond the last. A foreground pixel looks at its up-left, up,
// up-right and left neighbours: with none in the foreground it opens a new provisional label (from
// 1); up gives its label's parent; with up in the background and up-right in the foreground,
// up-right is joined to up-left or else to left when one of them is foreground; otherwise up-left's
// or left's parent. Joining puts the larger root under the smaller, so every class's root is its
// first label in raster order, and resolving labels 1 upward numbers the regions by their first
// pixels.
//
// The table is the caller's, which chooses what an entry holds beside its parent (a box or
// nothing) and what happens when it is full: the pass stops, having written partial labels.
#pragma once

#include <concepts>
#include <cstdint>

namespace quarnel {

// What a table offers the passes. `parent(l)` is l's parent, smaller than l unless l is a root;
// `open(l, x, y)` makes l a root at pixel (x, y); `join(a, b)` unites two classes and gives the
// common root; `take(l, x, y)` sees pixel (x, y) join label l; `capacity()` counts the entries,
// entry 0 unused.
template <typename Table>
concept LabelTable = requires(Table table, int32_t l) {
  { table.parent(l) } -> std::convertible_to<int32_t>;
  table.open(l, l, l);
  { table.join(l, l) } -> std::convertible_to<int32_t>;
  table.take(l, l, l);
  { table.capacity() } -> std::convertible_to<int64_t>;
};

// The number of provisional labels the first pass opened, or -1 when the next one would not fit.
// `foreground(x, y)` is asked for 0 <= x < width and 0 <= y < height; `label(x, y)` is the
// int32_t& of the pixel's provisional label, asked only of foreground pixels.
template <LabelTable Table, typename Foreground, typename Label>
[[nodiscard]] int32_t label_first_pass(int32_t width, int32_t height, Foreground foreground,
                                       Label label, Table& table) {
  const auto on = [&](int32_t x, int32_t y) {
    return x > 0 && y > 0 && x < width && foreground(x, y);
  };
  int32_t opened = 0;
  for (int32_t y = 1; y < height; ++y) {
    for (int32_t x = 1; x < width; ++x) {
      if (!on(x, y)) continue;
      int32_t taken;
      if (on(x, y - 1)) {
        taken = table.parent(label(x, y - 1));
      } else if (on(x + 1, y - 1)) {
        if (on(x - 1, y - 1)) {
          taken = table.join(label(x + 1, y - 1), label(x - 1, y - 1));
        } else if (on(x - 1, y)) {
          taken = table.join(label(x + 1, y - 1), label(x - 1, y));
        } else {
          taken = table.parent(label(x + 1, y - 1));
        }
      } else if (on(x - 1, y - 1)) {
        taken = table.parent(label(x - 1, y - 1));
      } else if (on(x - 1, y)) {
        taken = table.parent(label(x - 1, y));
      } else {
        if (opened + 1 >= table.capacity()) return -1;
        taken = ++opened;
        table.open(taken, x, y);
      }
      label(x, y) = taken;
      table.take(taken, x, y);
    }
  }
  return opened;
}

// Gives each of the `opened` provisional labels its region number, 1 upward in the order of the
// regions' first pixels, through `number_label(l, number)`, which must make parent(l) the number.
// The count of regions.
template <LabelTable Table, typename NumberLabel>
int32_t resolve_labels(Table& table, int32_t opened, NumberLabel number_label) {
  int32_t count = 0;
  for (int32_t l = 1; l <= opened; ++l) {
    const int32_t parent = table.parent(l);
    number_label(l, parent < l ? table.parent(parent) : ++count);
  }
  return count;
}

}  // namespace quarnel
