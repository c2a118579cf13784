// The mask-blended expand, and the luma reduce and expand that work on packed 4:2:2 images
// directly.
//
// E, the expansion with rounding of a fine sample from coarse c: c for even/even, the rounded mean
// of the two neighbours when one coordinate is odd, and of the four when both are. A mask weight v
// blends fine towards E: (E 256 + (256 - v) (fine - E) + 128) >> 8.
#include <algorithm>

#include "base/image/formats.h"
#include "base/image/image.h"
#include "skin/blocks.h"

namespace quarnel {
namespace {

struct Coarse {
  const uint8_t* data;
  int32_t pitch;
  int32_t width;  // 0 when unknown: reads are then not limited.
  int32_t height;

  int32_t at(int32_t q, int32_t k) const {
    if (width > 0) q = std::min(q, width - 1);
    if (height > 0) k = std::min(k, height - 1);
    return data[ptrdiff_t{k} * pitch + q];
  }

  int32_t expanded(int32_t x, int32_t y) const {
    const int32_t q = x >> 1;
    const int32_t k = y >> 1;
    const bool odd_x = (x & 1) != 0;
    const bool odd_y = (y & 1) != 0;
    if (!odd_x && !odd_y) return at(q, k);
    if (!odd_y) return (at(q, k) + at(q + 1, k) + 1) >> 1;
    if (!odd_x) return (at(q, k) + at(q, k + 1) + 1) >> 1;
    return (at(q, k) + at(q + 1, k) + at(q, k + 1) + at(q + 1, k + 1) + 2) >> 2;
  }
};

inline uint8_t blend(int32_t fine, int32_t expanded, int32_t weight) {
  return clamp_u8((expanded * 256 + (256 - weight) * (fine - expanded) + 128) >> 8);
}

// Where the luma of pixel x lies in a row of a packed layout, or -1 for a layout without one.
int32_t luma_offset(uint32_t format, int32_t x) {
  switch (format) {
    case kSkinYuyv:
      return 2 * x;
    case kSkinUyvy:
      return 2 * x + 1;
    case kSkinY1vy0u:
      return 4 * (x >> 1) + ((x & 1) != 0 ? 0 : 2);
    default:
      return -1;
  }
}

bool is_packed_luma(uint32_t format) { return luma_offset(format, 0) >= 0; }

}  // namespace

extern "C" {

int32_t PL31ExpandBlockByMask(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0,
                              int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                              int32_t coarse_width, int32_t coarse_height, const uint8_t* mask,
                              int32_t mask_pitch, int32_t cell_width, int32_t cell_height) {
  if (fine == nullptr || coarse == nullptr || mask == nullptr || cell_width <= 0 ||
      cell_height <= 0) {
    return kErrInvalidParam;
  }
  const Coarse source = {coarse, coarse_pitch, std::max(coarse_width, 0),
                         std::max(coarse_height, 0)};
  const int32_t first_column = x0 / cell_width;
  const int32_t first_row = y0 / cell_height;
  for (int32_t row = first_row; row < y1 / cell_height; ++row) {
    for (int32_t column = first_column; column < x1 / cell_width; ++column) {
      const int32_t weight = mask[ptrdiff_t{row} * mask_pitch + column];
      if (weight <= 5) continue;
      const int32_t top = y0 + (row - first_row) * cell_height;
      const int32_t left = x0 + (column - first_column) * cell_width;
      for (int32_t y = top; y < std::min(top + cell_height, y1); ++y) {
        uint8_t* line = fine + ptrdiff_t{y} * fine_pitch;
        for (int32_t x = left; x < std::min(left + cell_width, x1); ++x) {
          const int32_t e = source.expanded(x, y);
          line[x] = weight >= 250 ? static_cast<uint8_t>(e) : blend(line[x], e, weight);
        }
      }
    }
  }
  return kOk;
}

int32_t PL31ReduceYBlock(MemHandle memory, PL31CB* block, const SkinImage* source) {
  if (block == nullptr || source == nullptr || block->data == nullptr) return kErrInvalidParam;
  SkinImage image = *source;
  PL31ImgChunky2Plannar(&image);
  const int32_t x0 = std::max(block->x - block->left, 0);
  const int32_t y0 = std::max(block->y - block->top, 0);
  const int32_t x1 = std::min(block->x - block->left + block->width, block->image_width);
  const int32_t y1 = std::min(block->y - block->top + block->height, block->image_height);
  // The block sample of coarse image column 0, row 0.
  uint8_t* origin =
      block->data + (block->left - block->x) + ptrdiff_t{block->top - block->y} * block->pitch;
  if (is_planar(image.format)) {
    PL31ReduceBlock(memory, image.plane[0], image.pitch[0], image.width, image.height, x0, x1, y0,
                    y1, origin, block->pitch, kBlockU8);
  } else if (is_packed_luma(image.format)) {
    auto luma = [&](int32_t x, int32_t y) {
      x = std::clamp(x, 0, image.width - 1);
      y = std::clamp(y, 0, image.height - 1);
      return int32_t{image.plane[0][ptrdiff_t{y} * image.pitch[0] + luma_offset(image.format, x)]};
    };
    for (int32_t j = y0; j < y1; ++j) {
      for (int32_t i = x0; i < x1; ++i) {
        int32_t sum = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
          const int32_t wy = dy == 0 ? 2 : 1;
          for (int32_t dx = -1; dx <= 1; ++dx) {
            sum += wy * (dx == 0 ? 2 : 1) * luma(2 * i + dx, 2 * j + dy);
          }
        }
        origin[ptrdiff_t{j} * block->pitch + i] = static_cast<uint8_t>((sum + 8) >> 4);
      }
    }
  } else {
    return kErrUnsupportedFormat;
  }
  const Rect valid = {x0 + block->left - block->x, y0 + block->top - block->y,
                      x1 + block->left - block->x, y1 + block->top - block->y};
  PL31MirrorFill(block->data, block->width, block->height, block->pitch, block->format & 0xFF0,
                 &valid);
  return kOk;
}

int32_t PL31ExpandYBlock(const SkinImage* source, const PL31CB* coarse, int32_t cell_width,
                         int32_t cell_height, const PL31B* mask) {
  if (source == nullptr || coarse == nullptr || mask == nullptr || mask->data == nullptr ||
      cell_width <= 0 || cell_height <= 0) {
    return kErrInvalidParam;
  }
  SkinImage image = *source;
  PL31ImgChunky2Plannar(&image);
  const bool planar = is_planar(image.format);
  if (!planar && !is_packed_luma(image.format)) return kErrUnsupportedFormat;
  const int32_t valid_w = coarse->width - coarse->left - coarse->right;
  const int32_t valid_h = coarse->height - coarse->top - coarse->bottom;
  // Coarse samples by coarse image position, the margins included.
  const Coarse samples = {coarse->data + (coarse->left - coarse->x) +
                              ptrdiff_t{coarse->top - coarse->y} * coarse->pitch,
                          coarse->pitch, 0, 0};
  const int32_t right_limit = coarse->x - coarse->left + coarse->width - 1;
  const int32_t bottom_limit = coarse->y - coarse->top + coarse->height - 1;
  const int32_t x_end = std::min(2 * (coarse->x + valid_w), image.width);
  const int32_t y_end = std::min(2 * (coarse->y + valid_h), image.height);
  for (int32_t y = 2 * coarse->y; y < y_end; y += 2) {
    for (int32_t x = 2 * coarse->x; x < x_end; x += 2) {
      const int32_t weight =
          mask->data[ptrdiff_t{(y + cell_height / 2) / cell_height} * mask->pitch +
                     (x + cell_width / 2) / cell_width];
      if (weight <= 1) continue;
      for (int32_t dy = 0; dy < 2 && y + dy < y_end; ++dy) {
        for (int32_t dx = 0; dx < 2 && x + dx < x_end; ++dx) {
          const int32_t fx = x + dx;
          const int32_t fy = y + dy;
          // Past the block's last sample the expansion repeats the edge.
          const int32_t ex = (fx >> 1) + 1 > right_limit ? fx & ~1 : fx;
          const int32_t ey = (fy >> 1) + 1 > bottom_limit ? fy & ~1 : fy;
          const int32_t e = samples.expanded(ex, ey);
          uint8_t* luma = planar ? image.plane[0] + ptrdiff_t{fy} * image.pitch[0] + fx
                                 : image.plane[0] + ptrdiff_t{fy} * image.pitch[0] +
                                       luma_offset(image.format, fx);
          *luma = clamp_u8(((*luma - e) * (256 - weight) + e * 256 + 128) >> 8);
        }
      }
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
