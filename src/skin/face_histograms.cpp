// One face at a time: its part of the skin mask, and the cumulative red, green and blue
// histograms of its central half.
#include <algorithm>
#include <cstring>

#include "base/colour/colour.h"
#include "base/image/image.h"
#include "base/mask/stack_fill.h"
#include "skin/context.h"
#include "skin/masks.h"
#include "skin/region_fills.h"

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
  // Left, right, above, below; a neighbour finds no room once the stack holds capacity - 4
  // entries, so a capacity below 4 leaves the seed alone.
  auto fill = [](Point* stack, int64_t capacity, int32_t x, int32_t y, auto& visit, auto& wanted) {
    stack_fill_with(PointEntries<Point>{stack}, capacity, x, y, visit, wanted,
                    FillOrder::kLeftFirst, per_push(4));
  };
  return move_face_mask(memory, skin, face, rect, fill);
}

}  // extern "C"
}  // namespace quarnel
