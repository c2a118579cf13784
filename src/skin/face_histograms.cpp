// One face at a time: its part of the skin mask, and the cumulative red, green and blue
// histograms of its central half.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/colour/colour.h"
#include "base/image/image.h"
#include "base/mask/stack_fill.h"
#include "skin/context.h"
#include "skin/masks.h"

namespace quarnel {
namespace {

constexpr int32_t kGrid = 128;

// Sample positions along one side: every pixel, or 128 in steps of side x 256 / 128 in 1/256.
int32_t grid_position(int32_t start, int32_t side, int32_t i) {
  if (side <= kGrid) return start + i;
  return start + static_cast<int32_t>(int64_t{side} * 256 / kGrid * i / 256);
}

}  // namespace

extern "C" {

int32_t PL31GetCumulativeHisto(MemHandle memory, const SkinImage* image, const Rect* face,
                               int32_t* histogram) {
  if (image == nullptr || face == nullptr || histogram == nullptr) return kErrInvalidParam;
  const int32_t dx = face->width() / 4;
  const int32_t dy = face->height() / 4;
  Rect centre = {face->left + dx, face->top + dy, face->right - dx, face->bottom - dy};
  centre = intersect(centre, rect_of_size(image->width, image->height));
  if (centre.empty()) return kOk;
  SkinImage part = *image;
  if (int32_t result = PL31ImgOffset(&part, centre.left, centre.top)) return result;
  part.width = centre.width();
  part.height = centre.height();
  SkinImage bgr{};
  if (int32_t result = PL31ImgCreate(memory, &bgr, kSkinBgr, part.width, part.height)) {
    return result;
  }
  int32_t result = PL31ImgFmtTrans(&part, &bgr);
  if (result == kOk) {
    int32_t* red = histogram + kHistogramRed * kHistogramBins;
    int32_t* green = histogram + kHistogramGreen * kHistogramBins;
    int32_t* blue = histogram + kHistogramBlue * kHistogramBins;
    int32_t counts[3][kHistogramBins] = {};
    for (int32_t y = 0; y < bgr.height; ++y) {
      const uint8_t* row = bgr.plane[0] + ptrdiff_t{y} * bgr.pitch[0];
      for (int32_t x = 0; x < bgr.width; ++x) {
        ++counts[2][row[3 * x]];
        ++counts[1][row[3 * x + 1]];
        ++counts[0][row[3 * x + 2]];
      }
    }
    int32_t* channels[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
      int32_t running = 0;
      for (int v = 0; v < kHistogramBins; ++v) {
        running += counts[c][v];
        channels[c][v] += running;
      }
    }
  }
  PL31ImgRelease(memory, &bgr);
  return result;
}

int32_t PL31GetTheRGBHisto(MemHandle memory, const SkinImage* image, const Rect* face,
                           int32_t* histogram) {
  if (image == nullptr || face == nullptr || histogram == nullptr) return kErrInvalidParam;
  const Rect area = intersect(*face, rect_of_size(image->width, image->height));
  if (area.empty()) return kOk;
  const int32_t columns = std::min(area.width(), kGrid);
  const int32_t rows = std::min(area.height(), kGrid);
  SkinImage grid{};
  if (int32_t result = PL31ImgCreate(memory, &grid, kSkinBgr, columns, rows)) return result;
  for (int32_t j = 0; j < rows; ++j) {
    uint8_t* row = grid.plane[0] + ptrdiff_t{j} * grid.pitch[0];
    const int32_t y = grid_position(area.top, area.height(), j);
    for (int32_t i = 0; i < columns; ++i) {
      uint32_t rgb = 0;
      PL31YUV2RGB(PL31ImgGetPixel(image, grid_position(area.left, area.width(), i), y), &rgb);
      row[3 * i] = rgb & 0xFF;
      row[3 * i + 1] = (rgb >> 8) & 0xFF;
      row[3 * i + 2] = (rgb >> 16) & 0xFF;
    }
  }
  const Rect whole = rect_of_size(columns, rows);
  const int32_t result = PL31GetCumulativeHisto(memory, &grid, &whole, histogram);
  PL31ImgRelease(memory, &grid);
  return result;
}

int32_t PL31MoveFaceMask(MemHandle memory, const Mask* skin, Mask* face, const Rect* rect) {
  if (skin == nullptr || face == nullptr || rect == nullptr || skin->data == nullptr ||
      face->data == nullptr) {
    return kErrInvalidParam;
  }
  if (face->width != skin->width || face->height != skin->height) return kErrSizeMismatch;
  const int32_t w = skin->width;
  const int32_t h = skin->height;
  const int32_t half_w = rect->width() / 2;
  const int32_t half_h = rect->height() / 2;
  const int32_t cx = (rect->right + rect->left) / 2;
  const int32_t cy = (rect->bottom + rect->top) / 2;
  Mask work{};
  if (int32_t result = PL31MaskCreate(memory, &work, w, h)) return result;
  (void)PL31MaskCpy(skin, &work);  // Made at the skin mask's size just above.
  const int64_t radius = 2 * square<int64_t>(std::max(half_w, half_h));
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = work.data + ptrdiff_t{y} * work.pitch;
    for (int32_t x = 0; x < w; ++x) {
      if (row[x] <= 14 || square<int64_t>(x - cx) + square<int64_t>(y - cy) > radius) row[x] = 0;
    }
  }
  PL31MaskSet(face, 0);
  face->valid = {cx, cy, cx, cy};
  const int32_t a = half_w / 2;
  const int32_t b = half_h / 2;
  int32_t result = kOk;
  if (a != 0 && b != 0) {
    const int64_t a2 = square<int64_t>(a);
    const int64_t b2 = square<int64_t>(b);
    const int64_t wx = a2 < b2 ? 256 * b2 / a2 : 256;
    const int64_t wy = a2 < b2 ? 256 : 256 * a2 / b2;
    const int64_t limit = a2 < b2 ? 256 * b2 : 256 * a2;
    const int64_t capacity = int64_t{w} * h / 4;
    Buffer<Point> stack = Buffer<Point>::allocate(memory, std::max<int64_t>(capacity, 1));
    if (!stack) {
      PL31MaskRelease(memory, &work);
      return kErrOutOfMemory;
    }
    const Rect area = intersect(*rect, rect_of_size(w, h));
    for (int32_t y = area.top; y < area.bottom; ++y) {
      for (int32_t x = area.left; x < area.right; ++x) {
        if (wx * square<int64_t>(x - cx) + wy * square<int64_t>(y - cy) >= limit) continue;
        uint8_t* start = work.data + ptrdiff_t{y} * work.pitch + x;
        if (*start == 0 || face->data[ptrdiff_t{y} * face->pitch + x] != 0) continue;
        Rect box = {x, y, x + 1, y + 1};
        face->data[ptrdiff_t{y} * face->pitch + x] = *start;
        *start = 0;
        auto visit = [&](int32_t px, int32_t py) {
          box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px + 1),
                 std::max(box.bottom, py + 1)};
          return true;
        };
        auto wanted = [&](int32_t nx, int32_t ny) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) return false;
          uint8_t* value = work.data + ptrdiff_t{ny} * work.pitch + nx;
          if (*value == 0) return false;
          face->data[ptrdiff_t{ny} * face->pitch + nx] = *value;
          *value = 0;
          return true;
        };
        // A neighbour finds no room once the stack holds capacity - 4 entries; a capacity below
        // 4 leaves the seed alone.
        stack_fill_with(PointEntries<Point>{stack.data()}, std::max<int64_t>(capacity, 1), x, y,
                        visit, wanted, FillOrder::kLeftFirst, per_push(4));
        PL31RectUnion(&face->valid, &face->valid, &box);
      }
    }
    face->valid = intersect(face->valid, rect_of_size(w, h));
    if (face->valid.empty()) result = kSkinMaskTooCoarse;
  }
  PL31MaskRelease(memory, &work);
  return result;
}

}  // extern "C"
}  // namespace quarnel
