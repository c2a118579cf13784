// The loop walker: one cursor block moved over an image tile by tile in raster order, with the
// overlap of neighbouring tiles kept in two border strips instead of being loaded again; and the
// loop pyramid, which walks every level of a block pyramid that way.
//
// The strips hold what the previous tile (left strip) and the previous row of tiles (top strip)
// loaded beyond their valid areas. Every strip copy is limited to the strip and the block.
#include <algorithm>
#include <cstring>

#include "base/memory/memory_names.h"
#include "skin/arrays.h"
#include "skin/blocks.h"

namespace quarnel {
namespace {

MarginRect or_zero(const MarginRect* rect) { return rect != nullptr ? *rect : MarginRect{}; }

// The valid area is what the margins leave over: a block 50 wide with margins 2 and 8 has 40 valid
// columns.
int32_t valid_width(const PL31CB& block) { return block.width - block.left - block.right; }
int32_t valid_height(const PL31CB& block) { return block.height - block.top - block.bottom; }

// The image column and row of a block's first sample.
int32_t first_column(const PL31CB& block) { return block.x - block.left; }
int32_t first_row(const PL31CB& block) { return block.y - block.top; }

// A count of zero or less copies nothing. The strip arithmetic can yield negative counts, which
// the cast to size_t would otherwise turn into huge ones.
void copy_bytes(uint8_t* to, const uint8_t* from, int32_t count) {
  if (count > 0) std::memcpy(to, from, static_cast<size_t>(count));
}

}  // namespace

extern "C" {

// Overwrites the block part and the loop state separately. Without a tail the state is reset, and
// strips that the loop held before are dropped without being freed.
PL31CL* PL31CL_Init(PL31CL* loop, const PL31CB* block, const PL31LoopTail* tail) {
  if (loop == nullptr || block == nullptr) return loop;
  static_cast<PL31CB&>(*loop) = *block;
  loop->tail = tail != nullptr ? *tail : PL31LoopTail{};
  return loop;
}

// Chooses the margins for one tile. The left and top sides use the wide outer margins only on the
// first column or row of tiles, because later tiles find that overlap in the strips. The right and
// bottom sides widen wherever the image has samples left, and no side falls below the inner
// margin.
MarginRect* PL31UpdateLoopExt(MarginRect* margins, int32_t image_width, int32_t image_height,
                              const Rect* tile, const Rect* loop, const MarginRect* ext1,
                              const MarginRect* ext2) {
  if (margins == nullptr || tile == nullptr || loop == nullptr) return margins;
  const MarginRect inner = or_zero(ext1);
  const MarginRect outer = or_zero(ext2);
  // With inner margin 2 and outer 8, a loop starting at column 0 gets max(2, min(0, 8)) = 2 on the
  // left, while one starting at column 20 gets 8.
  margins->left = tile->left == loop->left ? std::max(inner.left, std::min(tile->left, outer.left))
                                           : inner.left;
  margins->top =
      tile->top == loop->top ? std::max(inner.top, std::min(tile->top, outer.top)) : inner.top;
  // In an image 100 wide, a tile ending at column 40 gets max(2, min(60, 8)) = 8, and one ending
  // at 100 gets 2, which reaches past the image.
  margins->right = std::max(inner.right, std::min(image_width - tile->right, outer.right));
  margins->bottom = std::max(inner.bottom, std::min(image_height - tile->bottom, outer.bottom));
  return margins;
}

// Raster step: advances the column, and at the loop's right edge moves down a row and returns to
// the left edge. When it returns 0, position has already been moved beyond the loop, so callers
// that need the last tile must pass a copy.
int32_t PL31LoopNext(int32_t* position, const int32_t* step, const Rect* loop) {
  if (position == nullptr || step == nullptr || loop == nullptr) return 0;
  position[0] += step[0];
  if (position[0] < loop->right) return 1;
  position[1] += step[1];
  if (position[1] >= loop->bottom) return 0;
  position[0] = loop->left;
  return 1;
}

// Sets up the walker on the first tile of the loop. A null step makes the whole image one tile,
// and a null loop rectangle means the whole image. ext1 holds the inner margins and ext2 the outer
// ones that also size the strips.
int32_t PL31CL_Create(MemHandle memory, PL31CL* loop, const int32_t* step, const Rect* loop_rect,
                      const MarginRect* ext1, const MarginRect* ext2, uint32_t format,
                      int32_t image_width, int32_t image_height) {
  if (loop == nullptr) return kErrInvalidParam;
  PL31LoopTail& tail = loop->tail;
  tail.step_width = step != nullptr ? step[0] : image_width;
  tail.step_height = step != nullptr ? step[1] : image_height;
  tail.ext1 = or_zero(ext1);
  tail.ext2 = or_zero(ext2);
  tail.loop = loop_rect != nullptr ? *loop_rect : Rect{0, 0, image_width, image_height};
  if (tail.step_width <= 0 || tail.step_height <= 0 || tail.loop.empty()) {
    return kErrInvalidParam;
  }
  // The first tile is cut to the loop rectangle, so a step larger than the loop gives one smaller
  // tile.
  const Rect tile = {tail.loop.left, tail.loop.top,
                     std::min(tail.loop.left + tail.step_width, tail.loop.right),
                     std::min(tail.loop.top + tail.step_height, tail.loop.bottom)};
  MarginRect margins;
  PL31UpdateLoopExt(&margins, image_width, image_height, &tile, &tail.loop, &tail.ext1, &tail.ext2);
  // The step is reduced to the first tile's size, so a step of 200 in a loop 100 wide becomes 100
  // and the next advance ends the row.
  tail.step_width = std::min(tail.step_width, tile.width());
  tail.step_height = std::min(tail.step_height, tile.height());
  const int32_t size[2] = {tail.step_width, tail.step_height};
  const int32_t result =
      PL31CB_Init_Ex(memory, loop, format, &margins, size, image_width, image_height);
  if (result != kOk) return result;
  loop->x = tail.loop.left;
  loop->y = tail.loop.top;
  // The left strip holds the overlap columns for one block height, and the top strip holds the
  // overlap rows for the whole loop width. With outer margins of 8 and a loop 100 wide, the left
  // strip is 16 wide and the top strip 116. At least one column and one row are requested even
  // when the margins are zero.
  const int32_t across = tail.ext2.left + tail.ext2.right;
  return PL31LT_Create(memory, &tail.strips, format, std::max(across, 1), loop->height,
                       across + tail.loop.width(), std::max(tail.ext2.top + tail.ext2.bottom, 1));
}

// Moves the block to the next tile and rebuilds its margins and size. It returns 0 at the end of
// the loop and also when the next tile does not fit; in both cases the cursor stays on the current
// tile, since position is a local copy.
int32_t PL31CL_LoopNext(PL31CL* loop) {
  if (loop == nullptr) return 0;
  PL31LoopTail& tail = loop->tail;
  int32_t position[2] = {loop->x, loop->y};
  const int32_t step[2] = {tail.step_width, tail.step_height};
  if (PL31LoopNext(position, step, &tail.loop) == 0) return 0;
  const Rect tile = {position[0], position[1],
                     std::min(position[0] + tail.step_width, tail.loop.right),
                     std::min(position[1] + tail.step_height, tail.loop.bottom)};
  MarginRect margins;
  PL31UpdateLoopExt(&margins, loop->image_width, loop->image_height, &tile, &tail.loop, &tail.ext1,
                    &tail.ext2);
  const int32_t capacity = loop->pitch * loop->height;
  const int32_t width = margins.left + tile.width() + margins.right;
  const int32_t height = margins.top + tile.height() + margins.bottom;
  // The next block must fit the existing pitch and the area that pitch and current height span.
  // The product is formed in 64 bits so that it cannot overflow before the comparison.
  if (width > loop->pitch || int64_t{height} * loop->pitch > capacity) return 0;
  PL31BE_Init(loop, loop->format, &margins, tile.width(), tile.height());
  loop->x = position[0];
  loop->y = position[1];
  return 1;
}

// Gives the first image column and row that the current tile still has to load. Past the first
// column of tiles, the previous tile has already loaded up to its right outer margin: at x = 40
// with an outer margin of 8, loading starts at 48. On the first column or row it starts at the
// block's own edge, cut to the image.
void PL31CL_GetLoopLT(int32_t* out, const PL31CL* loop) {
  if (out == nullptr || loop == nullptr) return;
  const PL31LoopTail& tail = loop->tail;
  out[0] = tail.loop.left < loop->x ? loop->x + tail.ext2.right : std::max(first_column(*loop), 0);
  out[1] = tail.loop.top < loop->y ? loop->y + tail.ext2.bottom : std::max(first_row(*loop), 0);
}

// Gives the column and row from which the samples must be kept for later tiles. The next tile
// begins ext1.left before its valid area, so a tile covering 0 to 40 with an inner margin of 2
// keeps everything from column 38. On the last column or row the result is the block's end inside
// the image, which leaves nothing to keep.
void PL31CL_GetLoopRB(int32_t* out, const PL31CL* loop) {
  if (out == nullptr || loop == nullptr) return;
  const PL31LoopTail& tail = loop->tail;
  const int32_t width = valid_width(*loop);
  const int32_t height = valid_height(*loop);
  out[0] = loop->x + width < tail.loop.right
               ? loop->x + width - tail.ext1.left
               : std::min(first_column(*loop) + loop->width, loop->image_width);
  out[1] = loop->y + height < tail.loop.bottom
               ? loop->y + height - tail.ext1.top
               : std::min(first_row(*loop) + loop->height, loop->image_height);
}

// Builds a view of the loop's block whose valid area is only the part not yet loaded. The view
// starts as a plain copy of the block and owns nothing, so it must not be released by itself.
PL31CB* PL31CL_GetLoopValid(PL31CB* view, const PL31CL* loop) {
  if (view == nullptr || loop == nullptr) return view;
  int32_t start[2];
  PL31CL_GetLoopLT(start, loop);
  *view = *loop;
  PL31CB_OffSetValidRect(view, start[0], start[1]);
  // The right margin becomes the number of columns that the block reaches past the image: with a
  // first column of 78, a width of 24 and an image 100 wide it is 78 + 24 - 100 = 2.
  view->right = std::max(0, view->x + view->width - view->image_width - view->left);
  view->bottom = std::max(0, view->y + view->height - view->image_height - view->top);
  return view;
}

// Allocates both strips or neither: if one allocation fails, both pointers are released and
// cleared. Earlier strips in the structure are overwritten, so they must be released first.
int32_t PL31LT_Create(MemHandle memory, PL31LT* strips, uint32_t format, int32_t left_width,
                      int32_t left_height, int32_t top_width, int32_t top_height) {
  if (strips == nullptr) return kErrInvalidParam;
  *strips = {};
  const int32_t element = std::max(block_element_size(format), 1);
  // Strip pitches are rounded up to a multiple of 4, so a width of 10 gives 12.
  strips->left_pitch = (left_width + 3) & ~3;
  strips->top_pitch = (top_width + 3) & ~3;
  strips->left_strip =
      allocate_zeroed<uint8_t>(memory, int64_t{left_height} * element * strips->left_pitch);
  strips->top_strip =
      allocate_zeroed<uint8_t>(memory, int64_t{top_height} * element * strips->top_pitch);
  if (strips->left_strip == nullptr || strips->top_strip == nullptr) {
    PL31LT_Release(memory, strips);
    return kErrOutOfMemory;
  }
  return kOk;
}

void PL31LT_Release(MemHandle memory, PL31LT* strips) {
  if (strips == nullptr) return;
  PL31JMemFree(memory, strips->left_strip);
  PL31JMemFree(memory, strips->top_strip);
  strips->left_strip = nullptr;
  strips->top_strip = nullptr;
}

// Copies from the strips into the block, filling the left columns and top rows that earlier tiles
// loaded. The offset is the block's first column relative to the loop's left edge, which is also
// its place in the top strip.
void PL31LT_SaveToBlock(PL31LT* strips, PL31CL* loop, int32_t columns, int32_t rows,
                        int32_t offset) {
  if (strips == nullptr || loop == nullptr || loop->data == nullptr) return;
  const int32_t top_rows = loop->tail.ext2.top + loop->tail.ext2.bottom;
  if (rows >= 1 && strips->top_strip != nullptr) {
    // A block that starts left of the loop has a negative offset. At -2 the copy begins at block
    // column 2 and strip column 0, since the strip has no samples for the two columns before.
    const int32_t block_column = offset < 0 ? -offset : 0;
    const int32_t strip_column = offset < 0 ? 0 : offset;
    const int32_t count = std::min(loop->width - block_column, strips->top_pitch - strip_column);
    // The row limit matches the number of rows allocated for the top strip in PL31CL_Create.
    for (int32_t y = 0; y < std::min(rows, std::max(top_rows, 1)); ++y) {
      copy_bytes(loop->data + ptrdiff_t{y} * loop->pitch + block_column,
                 strips->top_strip + ptrdiff_t{y} * strips->top_pitch + strip_column, count);
    }
  }
  // The left strip is copied last and over the full block height, so in the top left corner its
  // samples replace those from the top strip.
  if (columns >= 1 && strips->left_strip != nullptr) {
    const int32_t count = std::min(columns, strips->left_pitch);
    for (int32_t y = 0; y < loop->height; ++y) {
      copy_bytes(loop->data + ptrdiff_t{y} * loop->pitch,
                 strips->left_strip + ptrdiff_t{y} * strips->left_pitch, count);
    }
  }
}

// The last columns and rows are taken where the block's in-image part ends, so that a tile that
// reaches past the image's edge keeps the samples that the next one needs.
void PL31LT_LoadFromBlockRB(PL31LT* strips, PL31CL* loop, int32_t columns, int32_t rows,
                            int32_t offset) {
  if (strips == nullptr || loop == nullptr || loop->data == nullptr) return;
  // Both ends are relative to the block: a block starting at column 78 with a width of 24 in an
  // image 100 wide ends its in-image part at column 22.
  const int32_t end_column =
      std::min(loop->image_width, first_column(*loop) + loop->width) - first_column(*loop);
  const int32_t end_row =
      std::min(loop->image_height, first_row(*loop) + loop->height) - first_row(*loop);
  const int32_t top_rows = std::max(loop->tail.ext2.top + loop->tail.ext2.bottom, 1);
  if (rows > 0 && strips->top_strip != nullptr) {
    const int32_t block_column = std::max(-offset, 0);
    const int32_t strip_column = std::max(offset, 0);
    // The last columns are left out because the next tile still needs the previous row's samples
    // at that place in the top strip. With width 50, 10 kept columns and offset -2, the copy
    // writes 38 columns, and the next tile reads the strip from column 38 on.
    const int32_t count = std::min(loop->width - std::max(columns, 0) - block_column,
                                   strips->top_pitch - strip_column);
    const int32_t kept = std::min(rows, top_rows);
    for (int32_t y = 0; y < kept; ++y) {
      // Takes the last kept rows of the in-image part: with end_row 50 and 10 rows, block rows 40
      // to 49. Rows that would lie above a short block are skipped.
      const int32_t block_row = std::min(end_row, loop->height) - kept + y;
      if (block_row < 0) continue;
      copy_bytes(strips->top_strip + ptrdiff_t{y} * strips->top_pitch + strip_column,
                 loop->data + ptrdiff_t{block_row} * loop->pitch + block_column, count);
    }
  }
  if (columns >= 1 && strips->left_strip != nullptr) {
    const int32_t count = std::min({columns, strips->left_pitch, end_column});
    for (int32_t y = 0; y < loop->height; ++y) {
      copy_bytes(strips->left_strip + ptrdiff_t{y} * strips->left_pitch,
                 loop->data + ptrdiff_t{y} * loop->pitch + end_column - count, count);
    }
  }
}

// A nonzero flag restores the block from the strips, and zero stores the block's far edges into
// them. The row and column counts come from PL31CL_GetLoopLT and PL31CL_GetLoopRB.
void PL31CL_UpdateLT(PL31CL* loop, int32_t flag) {
  if (loop == nullptr) return;
  const int32_t offset = first_column(*loop) - loop->tail.loop.left;
  if (flag != 0) {
    int32_t start[2];
    PL31CL_GetLoopLT(start, loop);
    // On the first column or row of tiles both terms are equal, so the count is 0 and nothing is
    // restored. For a second tile starting at 40 with margins 2 and 8 it is 48 - 38 = 10 columns.
    PL31LT_SaveToBlock(&loop->tail.strips, loop, start[0] - std::max(first_column(*loop), 0),
                       start[1] - std::max(first_row(*loop), 0), offset);
  } else {
    int32_t end[2];
    PL31CL_GetLoopRB(end, loop);
    // This count matches what the next tile restores: a first block reaching column 48 with an end
    // of 38 stores 10 columns.
    PL31LT_LoadFromBlockRB(&loop->tail.strips, loop,
                           std::min(loop->image_width, first_column(*loop) + loop->width) - end[0],
                           std::min(loop->image_height, first_row(*loop) + loop->height) - end[1],
                           offset);
  }
}

// Restoring must come first. The block needs its left and top samples before its edges are stored,
// because the stored parts can include them, and storing first would overwrite strip samples that
// this tile has not read yet.
void PL31CL_UpdateBlockLoop(PL31CL* loop) {
  PL31CL_UpdateLT(loop, 1);
  PL31CL_UpdateLT(loop, 0);
}

// Direction 0 passes the whole valid area on and leaves the strips alone. Any other direction
// handles only the part not yet loaded and completes the block from the strips, so it has to run
// once for each tile in raster order.
void PL31CL_UpdateBlock(PL31CL* loop, int32_t direction, uint8_t* image, int32_t image_pitch,
                        uint32_t image_format, int32_t channels, int32_t channel_index) {
  if (loop == nullptr) return;
  if (direction == 0) {
    PL31CB_UpdateValid(loop, 0, image, image_pitch, image_format, channels, channel_index);
    return;
  }
  PL31CB view;
  PL31CL_GetLoopValid(&view, loop);
  PL31CB_UpdateValid(&view, direction, image, image_pitch, image_format, channels, channel_index);
  PL31CL_UpdateBlockLoop(loop);
  // The mirror fill runs after the strip exchange, so it works on the completed block and the
  // strips hold the samples from before the fill.
  PL31CB_AutoMirrorFill(loop, 0, 0);
}

void PL31CL_Release(MemHandle memory, PL31CL* loop) {
  if (loop == nullptr) return;
  PL31LT_Release(memory, &loop->tail.strips);
  PL31CB_Release(memory, loop);
}

// Reduces a fine block into a coarse one, with both rectangles in the coordinates of their own
// level. A nonzero flag limits the output to the coarse image.
int32_t PL31CB_Reduce(MemHandle memory, PL31CB* fine, PL31CB* coarse, int32_t flag) {
  if (fine == nullptr || coarse == nullptr) return kErrInvalidParam;
  const Rect source = {first_column(*fine), first_row(*fine), first_column(*fine) + fine->width,
                       first_row(*fine) + fine->height};
  int32_t window[4] = {first_column(*coarse), first_row(*coarse),
                       first_column(*coarse) + coarse->width, first_row(*coarse) + coarse->height};
  // The origin is taken before the window is narrowed, because it describes where the coarse data
  // begins and not where writing begins.
  const int32_t origin[2] = {window[0], window[1]};
  if (flag != 0) {
    window[0] = std::max(window[0], 0);
    window[1] = std::max(window[1], 0);
    window[2] = std::min(window[2], coarse->image_width);
    window[3] = std::min(window[3], coarse->image_height);
  }
  // Coarse column c corresponds to fine column 2c, so the start is rounded up: a fine block
  // starting at column 37 allows coarse columns from 19, which lies at fine column 38.
  window[0] = std::max(window[0], (source.left + 1) / 2);
  window[1] = std::max(window[1], (source.top + 1) / 2);
  return PL31ReduceRect(memory, fine->data, &source, fine->pitch, window, coarse->data, origin,
                        coarse->pitch, fine->format);
}

// Counterpart of PL31CB_Reduce, with the coarse block as the source. A nonzero flag limits the
// output to the fine image.
int32_t PL31CB_Expand(PL31CB* coarse, PL31CB* fine, int32_t flag) {
  if (fine == nullptr || coarse == nullptr) return kErrInvalidParam;
  const int32_t origin[2] = {first_column(*fine), first_row(*fine)};
  int32_t window[4] = {origin[0], origin[1], origin[0] + fine->width, origin[1] + fine->height};
  if (flag != 0) {
    window[0] = std::max(window[0], 0);
    window[1] = std::max(window[1], 0);
    window[2] = std::min(window[2], fine->image_width);
    window[3] = std::min(window[3], fine->image_height);
  }
  const Rect coarse_rect = {first_column(*coarse), first_row(*coarse),
                            first_column(*coarse) + coarse->width,
                            first_row(*coarse) + coarse->height};
  // Output begins no earlier than the coarse data allows: a coarse block starting at column 19
  // supports fine columns from 38.
  window[0] = std::max(window[0], 2 * coarse_rect.left);
  window[1] = std::max(window[1], 2 * coarse_rect.top);
  return PL31ExpandRect(fine->data, origin, fine->pitch, window, coarse->data, &coarse_rect,
                        coarse->pitch, coarse->format);
}

// Computes only the part of the coarse tile that earlier tiles did not produce, then completes it
// from the strips. After a failed reduction the strips are left as they were.
int32_t PL31CL_ReduceLoop(MemHandle memory, PL31CL* coarse, PL31CB* fine) {
  if (coarse == nullptr) return kErrInvalidParam;
  PL31CB view;
  PL31CL_GetLoopValid(&view, coarse);
  const int32_t result = PL31CB_Reduce(memory, fine, &view, 1);
  if (result == kOk) PL31CL_UpdateBlockLoop(coarse);
  return result;
}

// Works as PL31CL_ReduceLoop does, but the fine level is the walker that is filled and the coarse
// block is only the source.
int32_t PL31CL_ExpandLoop(PL31CL* fine, PL31CB* coarse) {
  if (fine == nullptr) return kErrInvalidParam;
  PL31CB view;
  PL31CL_GetLoopValid(&view, fine);
  const int32_t result = PL31CB_Expand(coarse, &view, 1);
  if (result == kOk) PL31CL_UpdateBlockLoop(fine);
  return result;
}

// Builds one walker per level, plus a signed band walker for each level except the coarsest. An
// error returns with the earlier levels still held by the pyramid, so the caller has to release
// it. With fewer than one level it succeeds without touching the pyramid.
int32_t PL31PL_Create(MemHandle memory, PL31PL* pyramid, uint32_t format, int32_t image_width,
                      int32_t image_height, const int32_t* step, const Rect* loop_rect,
                      const MarginRect* outer, const MarginRect* inner, int32_t levels,
                      int32_t share) {
  if (pyramid == nullptr) return kErrInvalidParam;
  if (levels < 1) return kOk;
  // One allocation holds all walkers: for 4 levels there are 7, with gauss at 0 to 3 and band from
  // 4 on. Only gauss may therefore be freed.
  PL31CL* frame = allocate_zeroed<PL31CL>(memory, 2 * levels - 1);
  if (frame == nullptr) return kErrOutOfMemory;
  pyramid->levels = levels;
  pyramid->gauss = frame;
  pyramid->band = frame + levels;
  int32_t size[2] = {step != nullptr ? step[0] : image_width,
                     step != nullptr ? step[1] : image_height};
  Rect loop = loop_rect != nullptr ? *loop_rect : Rect{0, 0, image_width, image_height};
  MarginRect out = or_zero(outer);
  const MarginRect in = or_zero(inner);
  for (int32_t i = 0; i < levels; ++i) {
    // The outer margins shrink from level to level while the inner ones stay, so the larger of the
    // two is taken to keep the outer at least as wide as the inner.
    const MarginRect widest = {std::max(out.left, in.left), std::max(out.top, in.top),
                               std::max(out.right, in.right), std::max(out.bottom, in.bottom)};
    int32_t result = PL31CL_Create(memory, &pyramid->gauss[i], size, &loop, &in, &widest, format,
                                   image_width, image_height);
    if (result != kOk) return result;
    if (i + 1 == levels) break;
    PL31CL& gauss = pyramid->gauss[i];
    PL31CL& band = pyramid->band[i];
    // When sharing, the band's data pointer is set into the gauss block before the band is
    // created. With a gauss margin of 8 and an inner margin of 2 it starts 6 columns in, so both
    // valid areas begin at the same place.
    if (share != 0) {
      band.pitch = gauss.pitch;
      band.data =
          gauss.data + (gauss.left - in.left) + ptrdiff_t{gauss.pitch} * (gauss.top - in.top);
    }
    result = PL31CL_Create(memory, &band, size, &loop, &in, &in, format | kBlockSigned, image_width,
                           image_height);
    if (result != kOk) return result;
    // Sizes and coordinates are halved rounding up, so a width of 101 becomes 51 and then 26. The
    // outer margins below are rounded down instead.
    for (int32_t* value : {&size[0], &size[1], &image_width, &image_height, &loop.left, &loop.top,
                           &loop.right, &loop.bottom}) {
      *value = (*value + 1) >> 1;
    }
    out = {out.left / 2, out.top / 2, out.right / 2, out.bottom / 2};
  }
  return kOk;
}

// Creates one pyramid per plane. The low four bits of the format give the plane count, but without
// chroma levels only plane 0 is built. Plane 0 uses the given geometry as it is, and the other
// planes use step, loop and outer margins converted for the format; the inner margins are the same
// for all.
int32_t PL31IPL_Create(MemHandle memory, PL31IPL* pyramid, uint32_t format, int32_t image_width,
                       int32_t image_height, const int32_t* step, const Rect* loop_rect,
                       const MarginRect* outer, const MarginRect* inner, int32_t luma_levels,
                       int32_t chroma_levels, int32_t share) {
  if (pyramid == nullptr) return kErrInvalidParam;
  const int32_t planes = chroma_levels > 0 ? static_cast<int32_t>(format & 0xF) : 1;
  pyramid->plane = allocate_zeroed<PL31PL>(memory, planes);
  if (pyramid->plane == nullptr) return kErrOutOfMemory;
  pyramid->planes = planes;
  const uint32_t block_format = format & 0xFFF0;
  const uint32_t subsampling = format >> 29;
  for (int32_t p = 0; p < planes; ++p) {
    if (p == 0) {
      const int32_t result =
          PL31PL_Create(memory, &pyramid->plane[0], block_format, image_width, image_height, step,
                        loop_rect, outer, inner, luma_levels, share);
      if (result != kOk) return result;
      continue;
    }
    int32_t plane_step[2];
    PL31GetPlaneSize(plane_step, step, format);
    MarginRect plane_loop;
    PL31GetPlaneRect(&plane_loop, loop_rect, format);
    MarginRect plane_outer;
    PL31GetPlaneRect(&plane_outer, outer, format);
    // Codes 1 and 2 halve the width and code 2 also the height: 640 by 480 becomes 320 by 480 or
    // 320 by 240.
    const int32_t width = subsampling == 1 || subsampling == 2 ? image_width / 2 : image_width;
    const int32_t height = subsampling == 2 ? image_height / 2 : image_height;
    const int32_t result = PL31PL_Create(memory, &pyramid->plane[p], block_format, width, height,
                                         step != nullptr ? plane_step : nullptr,
                                         loop_rect != nullptr ? &plane_loop : nullptr, &plane_outer,
                                         inner, chroma_levels, share);
    if (result != kOk) return result;
  }
  return kOk;
}

// Advances every level by one tile. The coarsest level's result is returned and those of the
// others are dropped, so it alone decides when the walk ends.
int32_t PL31PL_LoopNext(PL31PL* pyramid) {
  if (pyramid == nullptr || pyramid->levels < 1) return 0;
  const int32_t top = pyramid->levels - 1;
  const int32_t result = PL31CL_LoopNext(&pyramid->gauss[top]);
  for (int32_t i = 0; i < top; ++i) {
    PL31CL& gauss = pyramid->gauss[i];
    PL31CL& band = pyramid->band[i];
    // Sharing is not stored, so it is recognised from the data pointer. This must happen before
    // the walkers move, because a move can change the margins that the comparison uses.
    const bool shared = band.data == gauss.data + (gauss.left - band.left) +
                                         ptrdiff_t{gauss.pitch} * (gauss.top - band.top);
    PL31CL_LoopNext(&gauss);
    PL31CL_LoopNext(&band);
    if (shared) {
      // The gauss margins may differ on the new tile, so the band pointer is placed again to keep
      // both valid areas aligned.
      band.data =
          gauss.data + (gauss.left + ptrdiff_t{band.pitch} * (gauss.top - band.top) - band.left);
    }
  }
  return result;
}

// Plane 0 decides when the walk ends; the other planes are advanced along with it and their
// results are ignored.
int32_t PL31IPL_LoopNext(PL31IPL* pyramid) {
  if (pyramid == nullptr || pyramid->planes < 1) return 0;
  const int32_t result = PL31PL_LoopNext(&pyramid->plane[0]);
  for (int32_t p = pyramid->planes - 1; p > 0; --p) PL31PL_LoopNext(&pyramid->plane[p]);
  return result;
}

// Works from fine to coarse: each step first reduces a level into the next one and then forms the
// band from the two. The optional save array needs one entry per level, and entries without data
// are skipped.
int32_t PL31PL_Analysis(MemHandle memory, PL31PL* pyramid, PL31CB* save) {
  if (pyramid == nullptr) return kErrInvalidParam;
  if (save != nullptr && save[0].data != nullptr) PL31PB_SaveLevel(&save[0], &pyramid->gauss[0]);
  for (int32_t i = 0; i + 1 < pyramid->levels; ++i) {
    PL31CL& fine = pyramid->gauss[i];
    PL31CL& coarse = pyramid->gauss[i + 1];
    int32_t result = PL31PB_ReduceLevel(memory, &coarse, &coarse.tail, &fine);
    if (result != kOk) return result;
    // The coarse level is saved before the next step forms its band, which may use the same memory
    // when the pyramid was created with sharing.
    if (save != nullptr && save[i + 1].data != nullptr) PL31PB_SaveLevel(&save[i + 1], &coarse);
    result =
        PL31PB_AnalysisLevel(memory, &pyramid->band[i], &pyramid->band[i].tail, &fine, &coarse);
    if (result != kOk) return result;
  }
  return kOk;
}

// Exchanges the current tile of the finest level with the image. All planes take part when the
// pyramid has as many planes as the image format's low four bits state; otherwise only plane 0
// does. At most three planes are passed on.
int32_t PL31IPL_UpdateBlock(PL31IPL* pyramid, const SkinImage* image, int32_t direction) {
  if (pyramid == nullptr || image == nullptr || pyramid->planes < 1) return kErrInvalidParam;
  if (pyramid->planes == static_cast<int32_t>(image->format & 0xF)) {
    PL31CB* blocks[3] = {};
    PL31LoopTail* tails[3] = {};
    for (int32_t p = 0; p < std::min(pyramid->planes, 3); ++p) {
      blocks[p] = &pyramid->plane[p].gauss[0];
      tails[p] = &pyramid->plane[p].gauss[0].tail;
    }
    PL31IPB_AccessAllChannels(blocks, tails, image, direction);
  } else {
    PL31IPB_AccessLuminance(&pyramid->plane[0].gauss[0], &pyramid->plane[0].gauss[0].tail, image,
                            direction);
  }
  return kOk;
}

// share must match the value given at creation. Shared bands point into the gauss blocks, so only
// their strips are released; otherwise the same memory would be released twice.
void PL31PL_Release(MemHandle memory, PL31PL* pyramid, int32_t share) {
  if (pyramid == nullptr || pyramid->gauss == nullptr) return;
  const int32_t top = pyramid->levels - 1;
  PL31CL_Release(memory, &pyramid->gauss[top]);
  for (int32_t i = 0; i < top; ++i) {
    PL31CL_Release(memory, &pyramid->gauss[i]);
    if (share != 0) {
      PL31LT_Release(memory, &pyramid->band[i].tail.strips);
    } else {
      PL31CL_Release(memory, &pyramid->band[i]);
    }
  }
  // This also frees the band walkers, which lie in the same allocation, so it has to come after
  // the loop. Clearing the structure makes a second call return at once.
  PL31JMemFree(memory, pyramid->gauss);
  *pyramid = {};
}

// Releases the planes before the array that holds them, and passes the same share value to each,
// as PL31IPL_Create did.
void PL31IPL_Release(MemHandle memory, PL31IPL* pyramid, int32_t share) {
  if (pyramid == nullptr || pyramid->plane == nullptr) return;
  for (int32_t p = pyramid->planes - 1; p >= 0; --p)
    PL31PL_Release(memory, &pyramid->plane[p], share);
  PL31JMemFree(memory, pyramid->plane);
  *pyramid = {};
}

}  // extern "C"
}  // namespace quarnel
