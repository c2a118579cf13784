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

// Where the luma of pixel x lies in a row of a packed 4:2:2 layout.
template <Layout L>
constexpr int32_t luma_offset(int32_t x) {
  return describe(L).y_at(x);
}

// Outputs [x0, x1) of one row: the [1 2 1] x [1 2 1] sum (+8) >> 4 over the luma of three image
// rows. The caller passes the centre row again for a row outside the image; a column outside it
// is replaced by the nearest one, which gives the weights 3 and 1 at the first column.
template <Layout L>
void reduce_luma_row(const uint8_t* above, const uint8_t* centre, const uint8_t* below,
                     int32_t width, int32_t x0, int32_t x1, uint8_t* out) {
  auto column = [&](int32_t x) {
    const int32_t at = luma_offset<L>(std::clamp(x, 0, width - 1));
    return above[at] + 2 * centre[at] + below[at];
  };
  for (int32_t i = x0; i < x1; ++i) {
    out[i] =
        static_cast<uint8_t>((column(2 * i - 1) + 2 * column(2 * i) + column(2 * i + 1) + 8) >> 4);
  }
}

template <Layout L>
void reduce_luma(const uint8_t* image, int32_t pitch, int32_t width, int32_t height, int32_t x0,
                 int32_t x1, int32_t y0, int32_t y1, uint8_t* out, int32_t out_pitch) {
  if (image == nullptr || out == nullptr || width <= 0 || height <= 0) return;
  auto row = [&](int32_t y) { return image + ptrdiff_t{std::clamp(y, 0, height - 1)} * pitch; };
  for (int32_t j = std::max(y0, 0); j < y1; ++j) {
    reduce_luma_row<L>(row(2 * j - 1), row(2 * j), row(2 * j + 1), width, std::max(x0, 0), x1,
                       out + ptrdiff_t{j} * out_pitch);
  }
}

// Fine columns [x0, x1) of one image row, in 2 x 2 groups from an even x0. The coarse rows are
// indexed by coarse image column; `next` is the row below, or `coarse` again for an even fine row
// and past the block's last row, and the column past `last` repeats column `last`. With both rows
// the same the rounded four-sample mean is the rounded two-sample one, so E comes out as its rule
// says. The group's weight is the mask value at its top-left pixel.
template <Layout L>
void expand_luma_row(uint8_t* image_row, int32_t x0, int32_t x1, const uint8_t* coarse,
                     const uint8_t* next, int32_t last, const uint8_t* mask_row, int32_t mask_width,
                     int32_t cell_width) {
  for (int32_t x = x0; x < x1; x += 2) {
    const int32_t weight = mask_row[std::min((x + cell_width / 2) / cell_width, mask_width - 1)];
    if (weight <= 1) continue;
    for (int32_t fx = x; fx < std::min(x + 2, x1); ++fx) {
      const int32_t q = fx >> 1;
      const int32_t right = std::min(q + 1, last);
      const int32_t e = (fx & 1) == 0
                            ? (coarse[q] + next[q] + 1) >> 1
                            : (coarse[q] + coarse[right] + next[q] + next[right] + 2) >> 2;
      uint8_t& luma = image_row[luma_offset<L>(fx)];
      luma = clamp_u8(((luma - e) * (256 - weight) + e * 256 + 128) >> 8);
    }
  }
}

// Where a coarse block lands in the image: fine columns [x0, x1) and rows [y0, y1) from twice its
// position, and its samples by coarse image position, the margins included, up to last_column and
// last_row.
struct Landing {
  const uint8_t* origin;
  int32_t last_column;
  int32_t last_row;
  int32_t x0, x1, y0, y1;
};

// False for a missing image, block or mask, an empty mask or a cell without extent.
bool land(const uint8_t* image, int32_t width, int32_t height, const PL31CB* coarse,
          int32_t cell_width, int32_t cell_height, const PL31B* mask, Landing& landing) {
  if (image == nullptr || coarse == nullptr || coarse->data == nullptr || mask == nullptr ||
      mask->data == nullptr || mask->width <= 0 || mask->height <= 0 || cell_width <= 0 ||
      cell_height <= 0) {
    return false;
  }
  const int32_t valid_w = coarse->width - coarse->left - coarse->right;
  const int32_t valid_h = coarse->height - coarse->top - coarse->bottom;
  landing.origin = coarse->data + (coarse->left - coarse->x) +
                   ptrdiff_t{coarse->top - coarse->y} * coarse->pitch;
  landing.last_column = coarse->x - coarse->left + coarse->width - 1;
  landing.last_row = coarse->y - coarse->top + coarse->height - 1;
  landing.x0 = 2 * coarse->x;
  landing.y0 = 2 * coarse->y;
  landing.x1 = std::min(2 * (coarse->x + valid_w), width);
  landing.y1 = std::min(2 * (coarse->y + valid_h), height);
  return true;
}

template <Layout L>
[[nodiscard]] int32_t expand_luma(uint8_t* image, int32_t pitch, int32_t width, int32_t height,
                                  const PL31CB* coarse, int32_t cell_width, int32_t cell_height,
                                  const PL31B* mask) {
  Landing at{};
  if (!land(image, width, height, coarse, cell_width, cell_height, mask, at)) {
    return kErrInvalidParam;
  }
  for (int32_t y = at.y0; y < at.y1; ++y) {
    const int32_t k = y >> 1;
    const uint8_t* row = at.origin + ptrdiff_t{k} * coarse->pitch;
    const uint8_t* next = (y & 1) != 0 && k + 1 <= at.last_row ? row + coarse->pitch : row;
    const int32_t mask_y = std::min(((y & ~1) + cell_height / 2) / cell_height, mask->height - 1);
    expand_luma_row<L>(image + ptrdiff_t{y} * pitch, at.x0, at.x1, row, next, at.last_column,
                       mask->data + ptrdiff_t{mask_y} * mask->pitch, mask->width, cell_width);
  }
  return kOk;
}

// A planar image's luma takes the mask-blended expand, one weight per cell; the window stays
// within the cells that the mask has.
int32_t expand_plane(uint8_t* image, int32_t pitch, int32_t width, int32_t height,
                     const PL31CB* coarse, int32_t cell_width, int32_t cell_height,
                     const PL31B* mask) {
  Landing at{};
  if (!land(image, width, height, coarse, cell_width, cell_height, mask, at)) {
    return kErrInvalidParam;
  }
  return PL31ExpandBlockByMask(image, pitch, at.x0, std::min(at.x1, mask->width * cell_width),
                               at.y0, std::min(at.y1, mask->height * cell_height), at.origin,
                               coarse->pitch, at.last_column + 1, at.last_row + 1, mask->data,
                               mask->pitch, cell_width, cell_height);
}

}  // namespace

extern "C" {

int32_t PL31ExpandBlockByMask(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0,
                              int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                              int32_t coarse_width, int32_t coarse_height, const uint8_t* mask,
                              int32_t mask_pitch, int32_t cell_width, int32_t cell_height) {
  return PL31ExpandBlockByMask_U8(fine, fine_pitch, x0, x1, y0, y1, coarse, coarse_pitch,
                                  coarse_width, coarse_height, mask, mask_pitch, cell_width,
                                  cell_height);
}

int32_t PL31ExpandBlockByMask_U8(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1,
                                 int32_t y0, int32_t y1, const uint8_t* coarse,
                                 int32_t coarse_pitch, int32_t coarse_width, int32_t coarse_height,
                                 const uint8_t* mask, int32_t mask_pitch, int32_t cell_width,
                                 int32_t cell_height) {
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
  const uint8_t* luma = image.plane[0];
  const int32_t pitch = image.pitch[0];
  if (is_planar(image.format)) {
    PL31ReduceBlock(memory, luma, pitch, image.width, image.height, x0, x1, y0, y1, origin,
                    block->pitch, kBlockU8);
  } else if (!with_layout<Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u>(
                 layout_of_skin(image.format), [&]<Layout L>() {
                   reduce_luma<L>(luma, pitch, image.width, image.height, x0, x1, y0, y1, origin,
                                  block->pitch);
                 })) {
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
  if (source == nullptr) return kErrInvalidParam;
  SkinImage image = *source;
  PL31ImgChunky2Plannar(&image);
  uint8_t* luma = image.plane[0];
  const int32_t pitch = image.pitch[0];
  if (is_planar(image.format)) {
    return expand_plane(luma, pitch, image.width, image.height, coarse, cell_width, cell_height,
                        mask);
  }
  int32_t result = kErrUnsupportedFormat;
  with_layout<Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u>(
      layout_of_skin(image.format), [&]<Layout L>() {
        result = expand_luma<L>(luma, pitch, image.width, image.height, coarse, cell_width,
                                cell_height, mask);
      });
  return result;
}

// The packed layouts' names of the luma kernels, one body each.
#define QUARNEL_PACKED_LUMA(suffix, layout)                                                        \
  void PL31ReduceYBlock_##suffix(const uint8_t* image, int32_t pitch, int32_t width,               \
                                 int32_t height, int32_t x0, int32_t x1, int32_t y0, int32_t y1,   \
                                 uint8_t* out, int32_t out_pitch) {                                \
    reduce_luma<layout>(image, pitch, width, height, x0, x1, y0, y1, out, out_pitch);              \
  }                                                                                                \
  void PL31ReduceYRow_##suffix(const uint8_t* above, const uint8_t* centre, const uint8_t* below,  \
                               int32_t width, int32_t x0, int32_t x1, uint8_t* out) {              \
    reduce_luma_row<layout>(above, centre, below, width, x0, x1, out);                             \
  }                                                                                                \
  int32_t PL31ExpandYBlock_##suffix(uint8_t* image, int32_t pitch, int32_t width, int32_t height,  \
                                    const PL31CB* coarse, int32_t cell_width, int32_t cell_height, \
                                    const PL31B* mask) {                                           \
    return expand_luma<layout>(image, pitch, width, height, coarse, cell_width, cell_height,       \
                               mask);                                                              \
  }                                                                                                \
  void PL31ExpandYRow_##suffix(uint8_t* image_row, int32_t x0, int32_t x1, const uint8_t* coarse,  \
                               const uint8_t* next, int32_t last, const uint8_t* mask_row,         \
                               int32_t mask_width, int32_t cell_width) {                           \
    expand_luma_row<layout>(image_row, x0, x1, coarse, next, last, mask_row, mask_width,           \
                            cell_width);                                                           \
  }
QUARNEL_PACKED_LUMA(YUYV, Layout::kYuyv)
QUARNEL_PACKED_LUMA(UYVY, Layout::kUyvy)
QUARNEL_PACKED_LUMA(Y1VY0U, Layout::kY1vy0u)
#undef QUARNEL_PACKED_LUMA

}  // extern "C"
}  // namespace quarnel
