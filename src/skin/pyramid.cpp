// The block pyramid: Gaussian levels and Laplacian bands of one tile per plane.
//
// A plane's levels and bands live in one zeroed frame of 2 x levels - 1 cursor blocks. Behind the
// blocks the frame keeps the byte capacity of every buffer that a level allocated, so that a
// reused pyramid and a placement never make a block larger than its buffer. An image pyramid's
// plane array has room for four planes.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/memory/memory_names.h"
#include "skin/blocks.h"

namespace quarnel {
namespace {

// Builds, places, fills and releases the levels of a tile pyramid. Initialisation lays out the
// frame and gives the levels their buffers, and the placement calls move the windows of all levels
// together. Analysis then walks from fine to coarse, reducing a level and turning the finer one
// into a band, and synthesis walks back from the coarsest level. A band may live inside its
// Gaussian level's buffer; both directions detect that by comparing the addresses of the first
// valid samples and then work in place. Release relies on the capacities kept in the frame to tell
// owned buffers from shared ones.
constexpr int32_t kPlaneSlots = 4;

// The distance from gauss to band is the level count that the frame was allocated for. With 4
// levels, gauss takes blocks 0 to 3 and band 4 to 6, so 4 * 2 - 1 = 7.
int32_t frame_blocks(const PL31PB& pyramid) {
  return static_cast<int32_t>(pyramid.band - pyramid.gauss) * 2 - 1;
}

// Capacities in bytes, one per block of the frame, in frame order; 0 for a block that owns none.
int32_t* capacities(const PL31PB& pyramid) {
  return reinterpret_cast<int32_t*>(pyramid.gauss + frame_blocks(pyramid));
}

// May exceed pyramid.levels when a frame is reused for fewer levels. Offsets into the capacities
// and the release must go by this count.
int32_t frame_levels(const PL31PB& pyramid) {
  return static_cast<int32_t>(pyramid.band - pyramid.gauss);
}

MarginRect widest(const MarginRect& a, const MarginRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Address of the first sample inside the margins. Two blocks that give the same address share
// their storage.
uint8_t* valid_start(const PL31CB& block) {
  return block.data +
         (block.left + ptrdiff_t{block.top} * block.pitch) * block_element_size(block.format);
}

// The pitch stays fixed once a buffer exists, so width is checked against it and height against
// the bytes. A capacity of 4096 at pitch 64 with one-byte samples allows 64 rows. Capacity 0 means
// that no buffer is recorded, and only the positive size is checked.
bool fits(const PL31CB& block, int32_t capacity, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  if (capacity == 0) return true;
  return width <= block.pitch &&
         int64_t{height} * block.pitch * std::max(block_element_size(block.format), 1) <= capacity;
}

// Initialises one level block, allocating unless it has a buffer; a reused buffer must hold it.
[[nodiscard]] int32_t init_level(MemHandle memory, PL31CB& block, int32_t& capacity,
                                 uint32_t format, const MarginRect& margins, const int32_t* size,
                                 int32_t image_width, int32_t image_height) {
  const bool had_buffer = block.data != nullptr;
  // Checked before the block is touched, so a refused size leaves the old geometry in place.
  if (had_buffer && !fits(block, capacity, margins.left + size[0] + margins.right,
                          margins.top + size[1] + margins.bottom)) {
    return kErrInvalidParam;
  }
  const int32_t result =
      PL31CB_Init_Ex(memory, &block, format, &margins, size, image_width, image_height);
  if (result == kOk && !had_buffer) {
    // Recorded only for a buffer allocated here; one handed in by the caller keeps the capacity it
    // came with. The pitch is read after initialisation, when it is known.
    capacity = block.pitch * block.height * std::max(block_element_size(format), 1);
  }
  return result;
}

// First in-image column and row of a block's window.
int32_t first_in_image(int32_t position, int32_t margin) { return std::max(position - margin, 0); }

// A fine level's window over its coarse level, in fine samples counted from the fine position of
// the coarse block's first sample: from (first_x, first_y) on, as far as the level's image, its
// block and twice the coarse block go.
struct FineWindow {
  int32_t x0, x1, y0, y1;
};

FineWindow fine_window(const PL31CB& level, const PL31CB& coarse, int32_t first_x,
                       int32_t first_y) {
  // With coarse x 8 and left 2 the origin is fine column 12. A level with x 16, left 4, width 40
  // and image width 100 then ends at min(100, 52) - 12 = 40, which a coarse width of 20 also
  // allows.
  const int32_t origin_x = 2 * (coarse.x - coarse.left);
  const int32_t origin_y = 2 * (coarse.y - coarse.top);
  return {std::max(0, first_x - origin_x),
          std::min(std::min(level.image_width, level.x - level.left + level.width) - origin_x,
                   2 * coarse.width),
          std::max(0, first_y - origin_y),
          std::min(std::min(level.image_height, level.y - level.top + level.height) - origin_y,
                   2 * coarse.height)};
}

// Where the fine position of the coarse block's first sample lies in a level's buffer.
ptrdiff_t coarse_origin_in(const PL31CB& level, const PL31CB& coarse) {
  // Can be negative when twice the coarse margin is wider than the level's own. With level x 16
  // and left 4 and coarse x 8 and left 4 it is -4, and a window start of 4 brings the first access
  // back to column 0.
  return (level.left - level.x + 2 * (coarse.x - coarse.left)) +
         ptrdiff_t{level.top - level.y + 2 * (coarse.y - coarse.top)} * level.pitch;
}

}  // namespace

extern "C" {

int32_t PL31PB_CreateFrame(MemHandle memory, PL31PB* pyramid, int32_t levels) {
  if (pyramid == nullptr) return kErrInvalidParam;
  // An existing frame is kept whatever its level count; PL31PB_Init_Ex checks whether it has room.
  if (pyramid->gauss != nullptr) return kOk;
  if (levels > 0) {
    const int32_t blocks = 2 * levels - 1;
    const int64_t bytes = int64_t{blocks} * static_cast<int64_t>(sizeof(PL31CB) + sizeof(int32_t));
    if (bytes > INT32_MAX) return kErrOutOfMemory;
    void* frame = allocate_aligned(memory, bytes, 1, alignof(PL31CB));
    if (frame == nullptr) return kErrOutOfMemory;
    // Null data and zero capacity are what init_level and the release read as a level without a
    // buffer.
    std::memset(frame, 0, static_cast<size_t>(bytes));
    pyramid->gauss = static_cast<PL31CB*>(frame);
    pyramid->band = pyramid->gauss + levels;
  }
  pyramid->levels = levels;
  return kOk;
}

int32_t PL31IPB_CreateFrame(MemHandle memory, PL31IPB* pyramid, int32_t planes, int32_t luma_levels,
                            int32_t chroma_levels) {
  if (pyramid == nullptr) return kErrInvalidParam;
  if (pyramid->plane != nullptr) return kOk;
  if (planes < 1 || planes > kPlaneSlots) return kErrInvalidParam;
  auto* array =
      static_cast<PL31PB*>(allocate_aligned(memory, kPlaneSlots, sizeof(PL31PB), alignof(PL31PB)));
  // All four slots are allocated and cleared whatever the plane count, so a later initialisation
  // with more planes finds empty slots to build in.
  if (array == nullptr) return kErrOutOfMemory;
  std::memset(array, 0, kPlaneSlots * sizeof(PL31PB));
  // Attached before the frames are made, so that a release after a failure below finds the ones
  // that exist.
  pyramid->plane = array;
  pyramid->planes = planes;
  for (int32_t p = 0; p < planes; ++p) {
    const int32_t result =
        PL31PB_CreateFrame(memory, &array[p], p == 0 ? luma_levels : chroma_levels);
    if (result != kOk) return result;
  }
  return kOk;
}

int32_t PL31PB_Init_Ex(MemHandle memory, PL31PB* pyramid, uint32_t format, int32_t image_width,
                       int32_t image_height, const int32_t* block_size, const MarginRect* margins,
                       const MarginRect* minimum, int32_t levels, int32_t share) {
  if (pyramid == nullptr) return kErrInvalidParam;
  if (levels < 1) return kOk;
  if (pyramid->gauss == nullptr) {
    const int32_t result = PL31PB_CreateFrame(memory, pyramid, levels);
    if (result != kOk) return result;
  }
  // A frame can be reused for fewer levels but not for more, since its blocks and capacities sit
  // in one allocation.
  if (levels > frame_levels(*pyramid)) return kErrInvalidParam;
  pyramid->levels = levels;
  int32_t* capacity = capacities(*pyramid);
  // Band capacities start after the frame's levels, not after the levels in use. A frame of 4 used
  // for 3 keeps band 0 at index 4.
  const int32_t bands = frame_levels(*pyramid);
  int32_t size[2] = {block_size != nullptr ? block_size[0] : image_width,
                     block_size != nullptr ? block_size[1] : image_height};
  MarginRect m = margins != nullptr ? *margins : MarginRect{};
  const MarginRect least = minimum != nullptr ? *minimum : MarginRect{};
  for (int32_t i = 0; i + 1 < levels; ++i) {
    // Widening at each level undoes halving below the minimum, and it keeps the offsets of a
    // shared band from going negative.
    m = widest(m, least);
    PL31CB& gauss = pyramid->gauss[i];
    PL31CB& band = pyramid->band[i];
    int32_t result =
        init_level(memory, gauss, capacity[i], format, m, size, image_width, image_height);
    if (result != kOk) return result;
    if (share != 0) {
      band.pitch = gauss.pitch;
      // The band has only the minimum margins, so its start moves in until both valid areas
      // coincide. With gauss.left 16 and least.left 2 it begins 14 columns in, and column 2 of the
      // band is column 16 of the level.
      band.data =
          gauss.data + (gauss.left - least.left) + ptrdiff_t{gauss.top - least.top} * gauss.pitch;
      // Capacity 0 marks the buffer as not owned, so the release leaves it to the Gaussian level.
      capacity[bands + i] = 0;
    }
    result = init_level(memory, band, capacity[bands + i], format | kBlockSigned, least, size,
                        image_width, image_height);
    if (result != kOk) return result;
    // Sizes round up so that an odd last column keeps a coarse sample: 101 becomes 51, then 26.
    for (int32_t* value : {&size[0], &size[1], &image_width, &image_height}) {
      *value = (*value + 1) >> 1;
    }
    // Left and top round down while right and bottom round up: 5 on both sides becomes 2 and 3.
    m = {m.left / 2, m.top / 2, (m.right + 1) / 2, (m.bottom + 1) / 2};
  }
  // The coarsest level has no band, which is why it stands outside the loop.
  m = widest(m, least);
  return init_level(memory, pyramid->gauss[levels - 1], capacity[levels - 1], format, m, size,
                    image_width, image_height);
}

int32_t PL31PB_Create(MemHandle memory, PL31PB* pyramid, uint32_t format, int32_t image_width,
                      int32_t image_height, const int32_t* block_size, const MarginRect* margins,
                      const MarginRect* minimum, int32_t levels, int32_t share) {
  return PL31PB_Init_Ex(memory, pyramid, format, image_width, image_height, block_size, margins,
                        minimum, levels, share);
}

int32_t PL31IPB_Init_Ex(MemHandle memory, PL31IPB* pyramid, uint32_t format, int32_t image_width,
                        int32_t image_height, const int32_t* block_size, const MarginRect* margins,
                        const MarginRect* minimum, int32_t luma_levels, int32_t chroma_levels,
                        int32_t share) {
  if (pyramid == nullptr) return kErrInvalidParam;
  // Without chroma levels only the first plane is built; otherwise the low four bits of the format
  // give the count.
  const int32_t planes = chroma_levels > 0 ? static_cast<int32_t>(format & 0xF) : 1;
  if (planes < 1 || planes > kPlaneSlots) return kErrInvalidParam;
  int32_t result = PL31IPB_CreateFrame(memory, pyramid, planes, luma_levels, chroma_levels);
  if (result != kOk) return result;
  // An existing frame keeps its old plane count, so the count is set again here.
  pyramid->planes = planes;
  // The plane count in the low bits and the subsampling in the top three are left out of the
  // format that the blocks receive.
  const uint32_t block_format = format & 0xFFF0;
  const uint32_t subsampling = format >> 29;
  for (int32_t p = 0; p < planes; ++p) {
    PL31PB& plane = pyramid->plane[p];
    if (p == 0) {
      result = PL31PB_Init_Ex(memory, &plane, block_format, image_width, image_height, block_size,
                              margins, minimum, luma_levels, share);
    } else {
      int32_t size[2];
      PL31GetPlaneSize(size, block_size, format);
      MarginRect plane_margins;
      PL31GetPlaneRect(&plane_margins, margins, format);
      // Subsampling 1 halves the width and 2 halves both directions, rounding down. The minimum
      // margins go to the chroma planes unhalved.
      const int32_t width = subsampling == 1 || subsampling == 2 ? image_width / 2 : image_width;
      const int32_t height = subsampling == 2 ? image_height / 2 : image_height;
      result = PL31PB_Init_Ex(memory, &plane, block_format, width, height,
                              block_size != nullptr ? size : nullptr, &plane_margins, minimum,
                              chroma_levels, share);
    }
    if (result != kOk) return result;
  }
  return kOk;
}

int32_t PL31IPB_Create(MemHandle memory, PL31IPB* pyramid, uint32_t format, int32_t image_width,
                       int32_t image_height, const int32_t* block_size, const MarginRect* margins,
                       const MarginRect* minimum, int32_t luma_levels, int32_t chroma_levels,
                       int32_t share) {
  return PL31IPB_Init_Ex(memory, pyramid, format, image_width, image_height, block_size, margins,
                         minimum, luma_levels, chroma_levels, share);
}

int32_t PL31PB_SetPosEx(PL31PB* pyramid, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t limit_width, int32_t limit_height) {
  if (pyramid == nullptr || pyramid->gauss == nullptr || pyramid->levels < 1) return 0;
  const int32_t* capacity = capacities(*pyramid);
  const int32_t bands = frame_levels(*pyramid);
  // Every level must fit before any moves.
  for (int pass = 0; pass < 2; ++pass) {
    int32_t w = width;
    int32_t h = height;
    int32_t limit_w = limit_width;
    int32_t limit_h = limit_height;
    for (int32_t i = 0; i < pyramid->levels; ++i) {
      // Shifting a 32-bit value by 32 or more is undefined, so deep levels stop at 31.
      const int32_t shift = std::min(i, 31);
      const int32_t level_x = x >> shift;
      const int32_t level_y = y >> shift;
      // The valid part is cut at the limit. For x 64, width 64 and limit 100, level 0 keeps
      // min(64, 36) = 36 samples; level 1 has x 32, width 32 and limit 50 and keeps 18.
      const int32_t valid_w = std::min(w, limit_w - level_x);
      const int32_t valid_h = std::min(h, limit_h - level_y);
      for (int b = 0; b < (i + 1 < pyramid->levels ? 2 : 1); ++b) {
        PL31CB& block = b == 0 ? pyramid->gauss[i] : pyramid->band[i];
        const int32_t block_w = block.left + block.right + valid_w;
        const int32_t block_h = block.top + block.bottom + valid_h;
        const int32_t own = capacity[b == 0 ? i : bands + i];
        if (pass == 0) {
          // The first pass only tests, so a refusal returns 0 with no block of this plane changed.
          // A shared band has capacity 0, and its Gaussian level, tested just before with margins
          // at least as wide, stands for it.
          if (valid_w <= 0 || valid_h <= 0 || !fits(block, own, block_w, block_h)) return 0;
          continue;
        }
        block.x = level_x;
        block.y = level_y;
        block.width = block_w;
        block.height = block_h;
      }
      // Sizes round down here while limits round up, as the image sizes do in PL31PB_Init_Ex.
      w >>= 1;
      h >>= 1;
      limit_w = (limit_w + 1) >> 1;
      limit_h = (limit_h + 1) >> 1;
    }
  }
  return pyramid->levels;
}

int32_t PL31IPB_SetPosEx(PL31IPB* pyramid, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t limit_width, int32_t limit_height) {
  if (pyramid == nullptr || pyramid->plane == nullptr || pyramid->plane[0].levels < 1) return 0;
  const PL31CB& base = pyramid->plane[0].gauss[0];
  for (int32_t p = 0; p < pyramid->planes; ++p) {
    PL31PB& plane = pyramid->plane[p];
    if (plane.levels < 1) continue;
    const PL31CB& own = plane.gauss[0];
    if (own.image_width <= 0 || own.image_height <= 0) return 0;
    // The ratio comes from the image sizes rather than the format: 1920 against 960 gives 2, and
    // equal sizes give 1. The lower bound of 1 keeps the divisions below valid.
    const int32_t rx = std::max(base.image_width / own.image_width, 1);
    const int32_t ry = std::max(base.image_height / own.image_height, 1);
    // The test before moving covers one plane, so planes ahead of a refusing one keep their new
    // position.
    if (PL31PB_SetPosEx(&plane, x / rx, y / ry, width / rx, height / ry, limit_width / rx,
                        limit_height / ry) == 0) {
      return 0;
    }
  }
  return 1;
}

// Moves the blocks with the size they have and only trims what runs past the image. No capacity
// check is needed because a block can shrink here but not grow; PL31PB_SetPosEx sets sizes anew.
int32_t PL31PB_SetPos(PL31PB* pyramid, int32_t x, int32_t y) {
  if (pyramid == nullptr || pyramid->gauss == nullptr) return 0;
  for (int32_t i = 0; i < pyramid->levels; ++i) {
    const int32_t shift = std::min(i, 31);
    for (int b = 0; b < (i + 1 < pyramid->levels ? 2 : 1); ++b) {
      PL31CB& block = b == 0 ? pyramid->gauss[i] : pyramid->band[i];
      block.x = x >> shift;
      block.y = y >> shift;
      // The excess is where the valid part ends minus the image width. With x 96, width 40,
      // margins of 4 and an image of 120 it is 8, so the width becomes 32 and the valid part ends
      // at 120.
      block.width -=
          std::max(0, block.width + block.x - block.right - block.image_width - block.left);
      block.height -=
          std::max(0, block.height + block.y - block.bottom - block.image_height - block.top);
    }
  }
  return pyramid->levels;
}

int32_t PL31IPB_SetPos(PL31IPB* pyramid, int32_t x, int32_t y) {
  if (pyramid == nullptr || pyramid->plane == nullptr) return 0;
  const PL31CB& base = pyramid->plane[0].gauss[0];
  PL31PB_SetPos(&pyramid->plane[0], x, y);
  for (int32_t p = 1; p < pyramid->planes; ++p) {
    const PL31CB& own = pyramid->plane[p].gauss[0];
    // A plane's position is halved only when its image is exactly half the first plane's, rounded
    // down: 50 against 101 counts as half.
    PL31PB_SetPos(&pyramid->plane[p], own.image_width == base.image_width / 2 ? x / 2 : x,
                  own.image_height == base.image_height / 2 ? y / 2 : y);
  }
  return 1;
}

int32_t PL31IPB_UpdateBlock(PL31IPB* pyramid, const SkinImage* image, int32_t direction) {
  if (pyramid == nullptr || image == nullptr || pyramid->plane == nullptr) return kOk;
  // The full transfer needs as many planes as the image has channels; any other pyramid exchanges
  // luminance alone.
  if (pyramid->planes == channel_count(image->format)) {
    // At most three planes take part, and one without levels stays null in the array.
    PL31CB* blocks[3] = {};
    for (int32_t p = 0; p < std::min(pyramid->planes, 3); ++p) {
      if (pyramid->plane[p].levels > 0) blocks[p] = &pyramid->plane[p].gauss[0];
    }
    PL31IPB_AccessAllChannels(blocks, nullptr, image, direction);
  } else if (pyramid->plane[0].levels > 0) {
    PL31IPB_AccessLuminance(&pyramid->plane[0].gauss[0], nullptr, image, direction);
  }
  return kOk;
}

// Gives the first column and row to compute. With a tail the loop object decides; without one it
// is the block's first sample, moved to 0 if the margin reaches outside the image, so x 8 with
// left 12 gives 0.
void PL31CB_GetLT(const PL31CB* block, const PL31LoopTail* tail, int32_t* x, int32_t* y) {
  if (block == nullptr || x == nullptr || y == nullptr) return;
  if (tail != nullptr) {
    PL31CL loop;
    PL31CL_Init(&loop, block, tail);
    int32_t start[2];
    PL31CL_GetLoopLT(start, &loop);
    *x = start[0];
    *y = start[1];
    return;
  }
  *x = first_in_image(block->x, block->left);
  *y = first_in_image(block->y, block->top);
}

// Columns are counted from the coarse sample that matches the fine buffer's first one. With fine x
// 64 and left 16 that is fine column 48 and coarse column 24; with coarse x 32 and left 8, the
// output starts at the buffer's first column.
int32_t PL31PB_ReduceLevel(MemHandle memory, PL31CB* coarse, PL31LoopTail* tail, PL31CB* fine) {
  if (coarse == nullptr || fine == nullptr) return kErrInvalidParam;
  const int32_t fine_x = fine->x - fine->left;
  const int32_t fine_y = fine->y - fine->top;
  uint8_t* out = coarse->data + (coarse->left - coarse->x + fine_x / 2) +
                 ptrdiff_t{coarse->top - coarse->y + fine_y / 2} * coarse->pitch;
  int32_t lx;
  int32_t ly;
  PL31CB_GetLT(coarse, tail, &lx, &ly);
  // At the image edge the fine buffer starts outside: x 0 with left 16 gives fine_x / 2 = -8, so
  // the window begins at 8 and the margin is left to the border fill.
  const int32_t x0 = std::max(0, lx - fine_x / 2);
  const int32_t y0 = std::max(0, ly - fine_y / 2);
  int32_t x1 = std::min(coarse->x - coarse->left + coarse->width, coarse->image_width) - fine_x / 2;
  int32_t y1 =
      std::min(coarse->y - coarse->top + coarse->height, coarse->image_height) - fine_y / 2;
  // The coarse window must not ask for more than the fine block holds, where an odd last column
  // still counts: width 91 gives at most 46.
  if (fine->width < 2 * x1) x1 = (fine->width + 1) / 2;
  if (fine->height < 2 * y1) y1 = (fine->height + 1) / 2;
  const int32_t result = PL31ReduceBlock(memory, fine->data, fine->pitch, fine->width, fine->height,
                                         x0, x1, y0, y1, out, coarse->pitch, coarse->format);
  if (result == kOk) {
    // Borders come after the samples they are derived from, and are skipped when the reduction
    // failed.
    PL31CB_UpdateLoopBorder(coarse, tail);
    PL31CB_AutoMirrorFill(coarse, 0, 0);
  }
  return result;
}

// The band is the fine level minus the expanded coarse level, so the coarse level must already be
// reduced from this fine one.
int32_t PL31PB_AnalysisLevel(MemHandle memory, PL31CB* band, PL31LoopTail* tail, PL31CB* fine,
                             PL31CB* coarse) {
  if (band == nullptr || fine == nullptr || coarse == nullptr) return kErrInvalidParam;
  int32_t lx;
  int32_t ly;
  PL31CB_GetLT(band, tail, &lx, &ly);
  const auto [x0, x1, y0, y1] = fine_window(*band, *coarse, lx, ly);
  const ptrdiff_t band_offset = coarse_origin_in(*band, *coarse);
  int32_t result = kOk;
  // Expanding into a shared buffer would overwrite the fine samples before they were subtracted,
  // so that case goes to a single in-place call.
  if (valid_start(*fine) == valid_start(*band)) {
    result =
        PL31AnalysisBlock(memory, band->data + band_offset, fine->pitch, x0, x1, y0, y1,
                          coarse->data, coarse->pitch, coarse->width, coarse->height, fine->format);
  } else {
    result = PL31ExpandBlock(band->data + band_offset, band->pitch, x0, x1, y0, y1, coarse->data,
                             coarse->pitch, coarse->width, coarse->height, coarse->format);
    const ptrdiff_t fine_offset = coarse_origin_in(*fine, *coarse);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* from = fine->data + fine_offset + ptrdiff_t{y} * fine->pitch;
      uint8_t* to = band->data + band_offset + ptrdiff_t{y} * band->pitch;
      for (int32_t x = x0; x < x1; ++x) {
        // to[x] still holds the expanded value here. Fine 50 against 60 gives -10, stored as byte
        // 246 and read back as signed in synthesis; 200 against 50 is cut from 150 to 127.
        to[x] = static_cast<uint8_t>(std::clamp(from[x] - to[x], -128, 127));
      }
    }
  }
  if (result != kOk) return result;
  PL31CB_UpdateLoopBorder(band, tail);
  PL31CB_AutoMirrorFill(band, 0, 0);
  return kOk;
}

// Undoes PL31PB_AnalysisLevel: the coarse level is expanded over the Gaussian window and the band
// is added. In shared storage the level's buffer holds the band on entry and the rebuilt samples
// on return.
int32_t PL31PB_SynthesisLevel(MemHandle memory, PL31CB* gauss, PL31CB* band, PL31CB* coarse) {
  if (gauss == nullptr || band == nullptr || coarse == nullptr) return kErrInvalidParam;
  const auto [x0, x1, y0, y1] = fine_window(*gauss, *coarse, first_in_image(gauss->x, gauss->left),
                                            first_in_image(gauss->y, gauss->top));
  const ptrdiff_t offset = coarse_origin_in(*gauss, *coarse);
  int32_t result = kOk;
  if (valid_start(*gauss) == valid_start(*band)) {
    result =
        PL31SynthesisBlock(memory, gauss->data + offset, gauss->pitch, x0, x1, y0, y1, coarse->data,
                           coarse->pitch, coarse->width, coarse->height, gauss->format);
  } else {
    result = PL31ExpandBlock(gauss->data + offset, gauss->pitch, x0, x1, y0, y1, coarse->data,
                             coarse->pitch, coarse->width, coarse->height, coarse->format);
    // The band adds only where it has samples.
    const ptrdiff_t band_offset = coarse_origin_in(*band, *coarse);
    // Both windows are counted from the same coarse origin, so they can be intersected directly.
    // Outside the overlap the expanded value stands alone.
    const FineWindow own = fine_window(*band, *coarse, first_in_image(band->x, band->left),
                                       first_in_image(band->y, band->top));
    const int32_t band_x0 = std::max(x0, own.x0);
    const int32_t band_y0 = std::max(y0, own.y0);
    const int32_t band_x1 = std::min(x1, own.x1);
    const int32_t band_y1 = std::min(y1, own.y1);
    for (int32_t y = band_y0; y < band_y1; ++y) {
      const auto* from =
          reinterpret_cast<const int8_t*>(band->data + band_offset + ptrdiff_t{y} * band->pitch);
      uint8_t* to = gauss->data + offset + ptrdiff_t{y} * gauss->pitch;
      // The sum is limited to a byte. An expanded 50 with the cut band value 127 gives 177, so a
      // difference clamped in analysis is not fully restored.
      for (int32_t x = band_x0; x < band_x1; ++x) to[x] = clamp_u8(to[x] + from[x]);
    }
  }
  if (result != kOk) return result;
  // The next finer level expands from this one, so its borders must be filled before returning.
  PL31CB_AutoMirrorFill(gauss, 0, 0);
  return kOk;
}

void PL31PB_SaveLevel(PL31CB* save, const PL31CB* level) {
  if (save == nullptr || level == nullptr || save->data == nullptr || level->data == nullptr) {
    return;
  }
  const int32_t width = level->width - level->left - level->right;
  const int32_t height = level->height - level->top - level->bottom;
  // The saved block keeps its width, and its right margin takes up the rest: width 100, left 8 and
  // 64 valid samples leave 28. A negative rest means that the level does not fit, and nothing is
  // copied.
  save->right = save->width - save->left - width;
  save->bottom = save->height - save->top - height;
  if (save->right < 0 || save->bottom < 0) return;
  // The smallest of the four margins exists on both sides of both blocks. Margins 16 and 16
  // against 8 and 28 give 8, so a row copies 64 + 16 = 80 bytes at one byte per sample.
  const int32_t border_x = std::min({level->left, save->left, level->right, save->right});
  const int32_t border_y = std::min({level->top, save->top, level->bottom, save->bottom});
  const int32_t row_bytes = width + 2 * border_x;
  for (int32_t y = -border_y; y < height + border_y; ++y) {
    std::memcpy(save->data + save->left - border_x + ptrdiff_t{save->top + y} * save->pitch,
                level->data + level->left - border_x + ptrdiff_t{level->top + y} * level->pitch,
                static_cast<size_t>(row_bytes));
  }
}

// save may be null; otherwise it needs an entry for each level, and entries without data are
// skipped.
int32_t PL31PB_Analysis(MemHandle memory, PL31PB* pyramid, PL31CB* save) {
  if (pyramid == nullptr) return kErrInvalidParam;
  // Level 0 is saved before the loop because a shared band overwrites it in the first round.
  // Coarser levels are likewise saved before the round that turns them into bands.
  if (save != nullptr && save[0].data != nullptr && pyramid->levels > 0) {
    PL31PB_SaveLevel(&save[0], &pyramid->gauss[0]);
  }
  for (int32_t i = 0; i + 1 < pyramid->levels; ++i) {
    // The reduction must read gauss[i] before the analysis step, which needs the coarse result and
    // may replace gauss[i] with its band.
    int32_t result =
        PL31PB_ReduceLevel(memory, &pyramid->gauss[i + 1], nullptr, &pyramid->gauss[i]);
    if (result != kOk) return result;
    if (save != nullptr && save[i + 1].data != nullptr) {
      PL31PB_SaveLevel(&save[i + 1], &pyramid->gauss[i + 1]);
    }
    result = PL31PB_AnalysisLevel(memory, &pyramid->band[i], nullptr, &pyramid->gauss[i],
                                  &pyramid->gauss[i + 1]);
    if (result != kOk) return result;
  }
  return kOk;
}

int32_t PL31IPB_Analysis(MemHandle memory, PL31IPB* pyramid) {
  if (pyramid == nullptr) return kErrInvalidParam;
  for (int32_t p = 0; p < pyramid->planes && pyramid->plane != nullptr; ++p) {
    if (const int32_t result = PL31PB_Analysis(memory, &pyramid->plane[p], nullptr)) return result;
  }
  return kOk;
}

int32_t PL31PB_Synthesis(MemHandle memory, PL31PB* pyramid) {
  if (pyramid == nullptr || pyramid->levels < 1) return kErrInvalidParam;
  // The level rebuilt in one round is the coarse input of the next: with 4 levels, i runs 2, 1, 0.
  // A single level leaves nothing to do and answers kOk.
  for (int32_t i = pyramid->levels - 2; i >= 0; --i) {
    const int32_t result = PL31PB_SynthesisLevel(memory, &pyramid->gauss[i], &pyramid->band[i],
                                                 &pyramid->gauss[i + 1]);
    if (result != kOk) return result;
  }
  return kOk;
}

int32_t PL31CB_Synthesis(MemHandle memory, PL31CB* gauss, PL31CB* band, PL31CB* coarse) {
  if (gauss == nullptr || band == nullptr) return kErrInvalidParam;
  // The view has the band's window over the Gaussian level's memory, so the result covers only the
  // band's area and the level's own block fields stay as they are.
  PL31CB view = *band;
  view.format = gauss->format;
  view.pitch = gauss->pitch;
  // Shifts the view so that its valid part starts where the level's does: left 16 against 2 moves
  // it 14 samples in. This presumes that both blocks stand at the same position.
  view.data = gauss->data +
              (gauss->left - band->left + ptrdiff_t{gauss->pitch} * (gauss->top - band->top)) *
                  block_element_size(gauss->format);
  return PL31PB_SynthesisLevel(memory, &view, band, coarse);
}

// Frees the frame alone. Level buffers must be released first, because their pointers and
// capacities are stored in it.
void PL31PB_ReleaseFrame(MemHandle memory, PL31PB* pyramid) {
  if (pyramid == nullptr) return;
  free_aligned(memory, pyramid->gauss, alignof(PL31CB));
  *pyramid = {};
}

void PL31PB_Release(MemHandle memory, PL31PB* pyramid) {
  if (pyramid == nullptr || pyramid->gauss == nullptr) return;
  // Goes by the frame's levels, since one allocated for 5 and reused for 3 may still own buffers
  // in the last two.
  const int32_t levels = frame_levels(*pyramid);
  const int32_t* capacity = capacities(*pyramid);
  for (int32_t i = 0; i + 1 < levels; ++i) {
    PL31CB& gauss = pyramid->gauss[i];
    PL31CB& band = pyramid->band[i];
    // A band is released only if it has a recorded buffer of its own that does not start with the
    // Gaussian level's samples. The test needs the level's data pointer, so the band comes before
    // the level.
    if (band.data != nullptr && capacity[levels + i] != 0 &&
        valid_start(band) != valid_start(gauss)) {
      PL31CB_Release(memory, &band);
    }
    band.data = nullptr;
    PL31CB_Release(memory, &gauss);
  }
  PL31CB_Release(memory, &pyramid->gauss[levels - 1]);
  PL31PB_ReleaseFrame(memory, pyramid);
}

void PL31IPB_ReleaseFrame(MemHandle memory, PL31IPB* pyramid) {
  if (pyramid == nullptr) return;
  if (pyramid->plane != nullptr) {
    // Walks all slots rather than planes, because a reuse with fewer planes leaves frames behind
    // in the higher ones.
    for (int32_t p = 0; p < kPlaneSlots; ++p) PL31PB_ReleaseFrame(memory, &pyramid->plane[p]);
  }
  free_aligned(memory, pyramid->plane, alignof(PL31PB));
  pyramid->plane = nullptr;
  pyramid->planes = 0;
}

void PL31IPB_Release(MemHandle memory, PL31IPB* pyramid) {
  if (pyramid == nullptr) return;
  if (pyramid->plane != nullptr) {
    // Releasing a plane also clears its frame pointer, so the frame release below finds these
    // slots empty and frees just the array.
    for (int32_t p = 0; p < kPlaneSlots; ++p) PL31PB_Release(memory, &pyramid->plane[p]);
  }
  PL31IPB_ReleaseFrame(memory, pyramid);
}

int32_t* PL31GetPlaneSize(int32_t* size, const int32_t* source, uint32_t format) {
  if (size == nullptr) return size;
  if (source == nullptr) {
    size[0] = size[1] = 0;
    return size;
  }
  // Subtraction wraps for smaller formats, so one comparison tests a range: 0x20000000 to
  // 0x5FFFFFFF, which is subsampling 1 or 2 in the top three bits. The next line accepts only
  // 0x40000000 to 0x5FFFFFFF, subsampling 2. Halves round down, 33 to 16.
  size[0] = format - 0x20000000u < 0x40000000u ? source[0] / 2 : source[0];
  size[1] = format - 0x40000000u < 0x20000000u ? source[1] / 2 : source[1];
  return size;
}

// Halves margins by the same subsampling rule as PL31GetPlaneSize, also rounding down, so a margin
// of 5 becomes 2. A missing source gives zero margins.
MarginRect* PL31GetPlaneRect(MarginRect* rect, const MarginRect* source, uint32_t format) {
  if (rect == nullptr) return rect;
  if (source == nullptr) {
    *rect = {};
    return rect;
  }
  *rect = *source;
  const uint32_t subsampling = format >> 29;
  if (subsampling == 1 || subsampling == 2) {
    rect->left /= 2;
    rect->right /= 2;
  }
  if (subsampling == 2) {
    rect->top /= 2;
    rect->bottom /= 2;
  }
  return rect;
}

}  // extern "C"
}  // namespace quarnel
