// Stages beside the deblemish path: a [1 2 1] smoothing, a skin-derived face box and a cut of the
// side columns by a column histogram.
#include <algorithm>

#include "base/buffer.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {

extern "C" {

// Smooths in two passes: rows go into a tightly packed temporary, then columns are read from it
// into the destination. The first and last rows of the result are plain copies of the source, and
// the end columns between them are smoothed only vertically.
int32_t PL31GaussSmooth(MemHandle memory, const uint8_t* source, int32_t source_pitch,
                        int32_t width, int32_t height, uint8_t* destination,
                        int32_t destination_pitch) {
  if (width < 1 || height < 1) return kOk;
  auto temporary = Buffer<uint8_t>::allocate(memory, int64_t{width} * height);
  if (!temporary) return kErrOutOfMemory;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = source + static_cast<ptrdiff_t>(y) * source_pitch;
    uint8_t* out = temporary.data() + int64_t{y} * width;
    // The end columns have no two neighbours; they keep the source, so that the vertical pass
    // reads only written samples.
    out[0] = in[0];
    out[width - 1] = in[width - 1];
    for (int32_t x = 1; x < width - 1; ++x)
      out[x] = static_cast<uint8_t>((in[x - 1] + 2 * in[x] + in[x + 1] + 2) >> 2);
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destination_pitch;
    if (y == 0 || y == height - 1) {
      std::copy_n(source + static_cast<ptrdiff_t>(y) * source_pitch, width, out);
      continue;
    }
    const uint8_t* above = temporary.data() + int64_t{y - 1} * width;
    for (int32_t x = 0; x < width; ++x) {
      out[x] =
          static_cast<uint8_t>((above[x] + 2 * above[x + width] + above[x + 2 * width] + 2) >> 2);
    }
  }
  return kOk;
}

// Counts the 255 pixels of each column, smooths the counts and clears the map outside a deep dip
// near either side. A side without such a dip is left as it is.
int32_t PL31VertProject(MemHandle memory, uint8_t* map, int32_t pitch, int32_t width,
                        int32_t height) {
  if (width < 3) return kOk;
  auto counts = Buffer<int32_t>::zeroed(memory, width);
  auto smoothed = Buffer<int32_t>::zeroed(memory, width);
  if (!counts || !smoothed) return kErrOutOfMemory;
  int32_t largest = 0;
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y)
      counts[x] += map[static_cast<ptrdiff_t>(y) * pitch + x] == 255;
    largest = std::max(largest, counts[x]);
  }
  smoothed[0] = counts[0];
  smoothed[width - 1] = counts[width - 1];
  for (int32_t x = 1; x < width - 1; ++x)
    smoothed[x] = (counts[x - 1] + 2 * counts[x] + counts[x + 1]) / 4;
  // A dip is a strict local minimum that is zero or at most a fifth of the tallest raw column:
  // with `largest` at 100, a count of 20 passes (100 / 20 = 5) and 21 does not (100 / 21 = 4). A
  // flat run of equal counts has none.
  auto low = [&](int32_t x) {
    const int32_t c = smoothed[x];
    return c < smoothed[x - 1] && c < smoothed[x + 1] && (c == 0 || largest / c > 4);
  };
  int32_t first = -1;
  for (int32_t x = 1; x < width / 4; ++x) {
    // The last hit is kept, so the innermost dip of the left quarter wins; the right-hand loop
    // stops at its first hit to the same effect.
    if (low(x)) first = x;
  }
  int32_t second = -1;
  for (int32_t x = 3 * width / 4; x <= width - 2 && second < 0; ++x) {
    if (x >= 1 && low(x)) second = x;
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = map + static_cast<ptrdiff_t>(y) * pitch;
    if (first > 0) std::fill(row, row + first, 0);
    if (second >= 0) std::fill(row + second, row + width, 0);
  }
  return kOk;
}

// Thresholds the skin mask inside the extended face box, filters its enclosed holes and returns in
// `out` the bounding box of that skin joined with the face, in image pixels.
int32_t PL31AdjustValidRect(MemHandle memory, Rect* out, const Rect* face, const Mask* skin,
                            Mask* work, int32_t width, int32_t height, int32_t minimum_hole) {
  // Image pixels per mask cell, at least 1: an image 640 wide with a mask 160 wide gives 4.
  const int32_t step = std::max(width / std::max(skin->width, 1), 1);
  Rect area{};
  PL31ExtendFaceRect(&area, face, width, height, step);
  const int32_t w = std::min(area.width() / step, work->width);
  const int32_t h = std::min(area.height() / step, work->height);
  const int32_t left = area.left / step;
  const int32_t top = area.top / step;
  // The box may reach past the skin mask; cells beyond it are not read and keep the zeros written
  // below.
  const int32_t read_w = std::clamp(skin->width - left, 0, w);
  const int32_t read_h = std::clamp(skin->height - top, 0, h);
  for (int32_t y = 0; y < h; ++y)
    std::fill_n(work->data + static_cast<ptrdiff_t>(y) * work->pitch, w, 0);
  PL31Threshold(skin->data + static_cast<ptrdiff_t>(top) * skin->pitch + left, skin->pitch, read_w,
                read_h, work->data, work->pitch, 50);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = work->data + static_cast<ptrdiff_t>(y) * work->pitch;
    // Zeros reaching either end of a row become 1, so that only gaps with skin on both sides are
    // still 0 when the blob filter runs.
    for (int32_t x = 0; x < w && row[x] == 0; ++x) row[x] = 1;
    for (int32_t x = w - 1; x >= 0 && row[x] == 0; --x) row[x] = 1;
  }
  auto stack = Buffer<BlobPoint>::allocate(memory, std::max<int64_t>(int64_t{w} * h, 1));
  if (!stack) return kErrOutOfMemory;
  PL31FilterBlob4Con(work->data, work->pitch, w, h, stack.data(), std::max(w * h, 1), minimum_hole,
                     0, 2);
  // The holes that stayed are marked 2; they are face, not background.
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = work->data + static_cast<ptrdiff_t>(y) * work->pitch;
    std::replace(row, row + w, uint8_t{2}, uint8_t{0});
  }
  Rect box{};
  PL31ExtractValidRC(work->data, work->pitch, w, h, &box, 255);
  // No cell of 255 was found; the box falls back to the single cell at the area's corner.
  if (box.left > box.right || box.top > box.bottom) box = {0, 0, 0, 0};
  // The box is inclusive, hence the + 1: with a step of 4, cells 0 to 9 cover offsets 0 up to 40.
  Rect image_box{area.left + box.left * step, area.top + box.top * step,
                 area.left + (box.right + 1) * step, area.top + (box.bottom + 1) * step};
  image_box = {std::min(image_box.left, face->left) & ~3, std::min(image_box.top, face->top) & ~3,
               std::max(image_box.right, face->right) & ~3,
               std::max(image_box.bottom, face->bottom) & ~3};
  *out = image_box;
  // In cells of `work`, whose cell (0, 0) is the corner of the area, not of the image.
  work->valid = {(image_box.left - area.left) / step, (image_box.top - area.top) / step,
                 (image_box.right - area.left) / step, (image_box.bottom - area.top) / step};
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
