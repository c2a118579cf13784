// PL31GetAllConnectRgn around its labelling pass: the working copy the pass reads, the region
// numbers it gives written into the caller's labels, and each region's box and count.
//
// A pass is called as pass(const RegionPass&) and labels the 8-connected regions of the copy's
// foreground, the pixels unlike the background in rows and columns 1 on, into `labels` with
// provisional labels from 1. It answers the number of regions, having set table[l] to the region
// number of each provisional label l, numbered 1 upward in the order of the regions' first pixels;
// or -1 when the table has no room for another label. The library's pass is base's 8-connected
// labelling (connected8.h).
#pragma once

#include <algorithm>

#include "base/buffer.h"
#include "base/mask/fill.h"
#include "base/mask/mask.h"
#include "base/plane.h"

namespace quarnel {

struct RegionPass {
  // width + 1 columns: the first row and column and the column beyond the last are background.
  ConstByteView copy;
  uint8_t background;
  int32_t* labels;  // width to a row.
  int32_t width;
  int32_t height;
  int32_t* table;  // Zeroed.
  int32_t table_size;
};

template <typename Pass>
int32_t all_connected_regions_with(Pass&& pass, MemHandle memory, const Mask* mask,
                                   int32_t background, int32_t* labels, ConnectedRegion** regions) {
  if (!mask || !labels || !regions) return kErrInvalidParam;
  const Rect rect = mask->valid;
  if (!mask->data) return kErrInvalidParam;
  const int width = rect.width();
  const int height = rect.height();
  if (width <= 0 || height <= 0) return 0;
  auto table =
      Buffer<int32_t>::zeroed(memory, std::max(int64_t{width} * height / 32, int64_t{1000}));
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

  const int32_t count =
      pass(RegionPass{copy, back, labels, width, height, table.data(), table.size()});
  if (count < 0) return kErrUnknown;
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
