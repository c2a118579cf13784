// The seamless clone engine: regions of the mask, channel blocks and the boundary band.
#include <algorithm>

#include "base/arithmetic/arithmetic.h"
#include "base/buffer.h"
#include "base/image/image.h"
#include "base/mask/stack_fill.h"
#include "base/numeric.h"
#include "skin/retouch/channel_access.h"
#include "skin/retouch/clone.h"

namespace quarnel {
namespace {

constexpr Version kCloneVersion = {
    2, 0, 0, 4, "0.0.4", "08/09/2011", "Copyright 2026 The Quarnel Authors"};

// The skin engine's code of each clone format; any other value passes unchanged.
constexpr struct {
  uint32_t clone;
  uint32_t interior;
} kInteriorOfClone[] = {
    {kCloneGray, kSkinGray}, {kCloneBgr, kSkinBgr},       {kCloneBgrAlt, kSkinBgr},
    {kCloneYuyv, kSkinYuyv}, {kCloneUyvy, kSkinUyvy},     {kCloneYuv, kSkinYuv},
    {kCloneI422, kSkinI422}, {kCloneI420, kSkinI420},     {kCloneNv16, kSkinNv16},
    {kCloneNv12, kSkinNv12}, {kCloneY1vy0u, kSkinY1vy0u}, {kCloneI444, kSkinI444},
    {kCloneNv21, kSkinNv21}};

uint32_t interior_clone_code(uint32_t external) {
  for (const auto& entry : kInteriorOfClone) {
    if (entry.clone == external) return entry.interior;
  }
  return external;
}

// Columns (x) and rows (y) of margin around a region, so that subsampled chroma stays aligned.
Point block_extension(uint32_t format) {
  // PL31BlkExt writes into the local and hands back a pointer, so the point is copied out before
  // the local goes away.
  Point extension;
  return *PL31BlkExt(&extension, format);
}

// Nothing is checked here: x and y must lie inside the block. The row offset is widened before the
// multiplication so that a large block does not overflow 32 bits.
uint8_t* block_pixel(const PL31B& block, int32_t x, int32_t y) {
  return block.data + static_cast<ptrdiff_t>(y) * block.pitch + x;
}

// The view shares the parent's pixels and pitch. Whatever is written through it lands in the
// parent, which must outlive it.
PL31B block_view(const PL31B& block, int32_t x, int32_t y, int32_t width, int32_t height) {
  return {block_pixel(block, x, y), block.format, width, height, block.pitch};
}

// The view's valid rectangle is its whole area in its own coordinates; the parent's valid
// rectangle is not carried over.
Mask mask_view(const Mask& mask, int32_t x, int32_t y, int32_t width, int32_t height) {
  return {mask.data + static_cast<ptrdiff_t>(y) * mask.pitch + x,
          mask.pitch,
          width,
          height,
          {0, 0, width, height}};
}

int32_t channel_transfer_check(const SkinImage& image, const PL31B& block) {
  if (image.width != block.width || image.height != block.height) return kErrSizeMismatch;
  // A channel block's format is the image's, less its top 16 bits and its channel count.
  constexpr uint32_t kBlockFormatBits = 0xFFF0;
  if (block.format != (image.format & kBlockFormatBits)) return kCloneFormatMismatch;
  return kOk;
}

// Moves image rows to block rows (load) or back.
[[nodiscard]] int32_t transfer_channel(const SkinImage& image, const PL31B& block, int32_t channel,
                                       bool load) {
  // Equal sizes are what lets the loops below use the block's width and height for both sides.
  if (const int32_t result = channel_transfer_check(image, block); result != kOk) return result;
  const ChannelAccess access(image);
  // At most three channels are moved, so a fourth channel of a pixel is never loaded or saved
  // here.
  if (!access.known() || channel >= std::min(channel_count(image.format), 3)) {
    return kErrUnsupportedFormat;
  }
  const LayoutInfo& info = access.info;
  const int32_t direction = load ? 1 : 0;
  for (int32_t y = 0; y < block.height; ++y) {
    uint8_t* out = block_pixel(block, 0, y);
    // This layout swaps the two luma bytes of each pixel pair, so luma needs its own copy routine;
    // its chroma goes through the branches below.
    if (channel == 0 && access.view.layout == Layout::kY1vy0u) {
      PL31ChannelCopyY1VY0U(access.sample(0, 0, y), out, block.width, direction);
    } else if (channel > 0 && info.chroma_shift_x == 1 && info.chroma_shift_y == 1) {
      // An odd row shares its chroma row with the even row above, which has already handled both.
      if ((y & 1) != 0) continue;
      // On the last row of an odd-height block there is no row below. A distance of 0 makes the
      // second write fall on the same row instead of past the block.
      const int32_t pair = y + 1 < block.height ? block.pitch : 0;
      PL31ChannelCopy420(access.sample(channel, 0, y), (channel == 1 ? info.u : info.v).run_step,
                         out, pair, block.width, direction);
    } else if (channel > 0 && info.chroma_shift_x == 1 && info.u.run_shift == 0) {
      PL31ChannelCopy422(access.sample(channel, 0, y), (channel == 1 ? info.u : info.v).run_step,
                         out, block.width, direction);
    } else {
      // The remaining layouts go sample by sample. On a save, a sample shared by several columns
      // is written from the first column of its group only: with a shift of 1 that is every even
      // x, with a shift of 0 every x.
      for (int32_t x = 0; x < block.width; ++x) {
        uint8_t* sample = access.sample(channel, x, y);
        if (load) {
          out[x] = *sample;
        } else if (channel == 0 || (x & ((1 << info.chroma_shift_x) - 1)) == 0) {
          *sample = out[x];
        }
      }
    }
  }
  return kOk;
}

// Copies block row by row into the second, both of one size.
void copy_block(const PL31B& source, const PL31B& destination) {
  for (int32_t y = 0; y < source.height; ++y) {
    std::copy_n(block_pixel(source, 0, y), source.width, block_pixel(destination, 0, y));
  }
}

// The region at or below *row: moved from `pending` into `region`, which holds its box.
bool next_region(MemHandle memory, Mask& pending, Mask& region, int32_t* row, int32_t* result) {
  // *row is not advanced after a find, because the same row may hold the start of another region.
  // The next call searches it again, and the pixels already taken are 0 by then.
  for (; *row < pending.height; ++*row) {
    uint8_t* line = pending.data + static_cast<ptrdiff_t>(*row) * pending.pitch;
    const uint8_t* found = std::find_if(line, line + pending.width, [](uint8_t v) { return v; });
    if (found == line + pending.width) continue;
    // Room for one stack entry per mask pixel, computed in 64 bits.
    const int64_t capacity = static_cast<int64_t>(pending.width) * pending.height;
    auto stack = Buffer<StackPoint<int32_t>>::allocate(memory, capacity);
    if (!stack) {
      *result = kErrOutOfMemory;
      // False means both "no region left" and "failed"; the caller tells them apart by *result,
      // which is written only on failure.
      return false;
    }
    // The box starts inside out, so the first pixel taken sets all four sides. Right and bottom
    // are one past the last pixel.
    Rect box{pending.width, pending.height, 0, 0};
    auto at = [&](const Mask& mask, int32_t x, int32_t y) -> uint8_t& {
      return mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x];
    };
    auto inside = [&](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < pending.width && y < pending.height && at(pending, x, y);
    };
    // Taking a pixel clears it in `pending`, and that is also the visited mark: a second visit
    // finds 0 and returns false, so the fill ends and no pixel belongs to two regions. The mask
    // value itself is carried into `region`, not just a flag.
    stack_fill(
        stack.data(), capacity, static_cast<int32_t>(found - line), *row,
        [&](int32_t x, int32_t y) {
          if (!inside(x, y)) return false;
          at(region, x, y) = at(pending, x, y);
          at(pending, x, y) = 0;
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
          return true;
        },
        inside);
    region.valid = box;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

// A non-zero direction loads: block pixels 2k and 2k + 1 both get sample k. Zero saves, taking
// sample k from pixel 2k and ignoring pixel 2k + 1. An odd width of 5 touches samples 0 to 2, so
// the row needs (width + 1) / 2 of them.
void PL31ChannelCopy422(uint8_t* samples, int32_t sample_step, uint8_t* block, int32_t width,
                        int32_t direction) {
  for (int32_t x = 0; x < width; ++x) {
    uint8_t& sample = samples[(x >> 1) * sample_step];
    if (direction != 0) {
      block[x] = sample;
    } else if ((x & 1) == 0) {
      sample = block[x];
    }
  }
}

// Works like the 4:2:2 copy, but a load fills two block rows, block_pitch apart. A save reads only
// the row it is given, so the values of the lower row are dropped.
void PL31ChannelCopy420(uint8_t* samples, int32_t sample_step, uint8_t* block, int32_t block_pitch,
                        int32_t width, int32_t direction) {
  for (int32_t x = 0; x < width; ++x) {
    uint8_t& sample = samples[(x >> 1) * sample_step];
    if (direction != 0) {
      block[x] = sample;
      block[block_pitch + x] = sample;
    } else if ((x & 1) == 0) {
      sample = block[x];
    }
  }
}

// Even pixels take byte 2 of their four-byte group and odd pixels byte 0: x = 0, 1, 2, 3 map to
// bytes 2, 0, 6, 4. The row must therefore start at an even pixel. Luma is not shared, so a save
// writes every pixel.
void PL31ChannelCopyY1VY0U(uint8_t* row, uint8_t* block, int32_t width, int32_t direction) {
  for (int32_t x = 0; x < width; ++x) {
    uint8_t& sample = row[(x >> 1) * 4 + ((x & 1) ? 0 : 2)];
    if (direction != 0) {
      block[x] = sample;
    } else {
      sample = block[x];
    }
  }
}

int32_t PL31ImgLoadChannel(const SkinImage* image, PL31B* block, int32_t channel) {
  return transfer_channel(*image, *block, channel, true);
}

int32_t PL31ImgSaveChannel(const SkinImage* image, const PL31B* block, int32_t channel) {
  return transfer_channel(*image, *block, channel, false);
}

// Reads one byte from plane 0, taking channel_count bytes as the distance between pixels. The
// coordinates are not checked.
int32_t PL31ImgGetPixelV(const SkinImage* image, int32_t x, int32_t y, int32_t channel) {
  return image->plane[0][static_cast<ptrdiff_t>(image->pitch[0]) * y +
                         x * channel_count(image->format) + channel];
}

// The loop follows the mask's size, so the template must be at least that large. PL31MX_Clone
// ensures this by creating the mask with the template's own size.
int32_t PL31SetMskClone(const SkinImage* mask_template, Mask* mask) {
  const uint32_t format = mask_template->format;
  const int32_t channels = channel_count(format);
  if (!is_planar(format) && channels > 1 && (format >> 29) != 0) return kErrUnsupportedFormat;
  // Only the first byte of each pixel counts: plane 0 of a planar format, the first channel of an
  // interleaved one.
  const int32_t step = is_planar(format) ? 1 : std::max(channels, 1);
  for (int32_t y = 0; y < mask->height; ++y) {
    const uint8_t* row =
        mask_template->plane[0] + static_cast<ptrdiff_t>(y) * mask_template->pitch[0];
    uint8_t* out = mask->data + static_cast<ptrdiff_t>(y) * mask->pitch;
    for (int32_t x = 0; x < mask->width; ++x) out[x] = row[x * step];
  }
  mask->valid = {0, 0, mask->width, mask->height};
  return kOk;
}

// Builds the block the solver works on: the result's pixels everywhere, then the image's pixels
// where the mask selects them. (x, y) is where mask pixel (0, 0) falls on the result, and the
// block is the mask's size plus the format's margin on each side.
int32_t PL31SetInitBlk(const SkinImage* result, int32_t x, int32_t y, const SkinImage* image,
                       const Mask* mask, PL31B* block, PL31B* second, int32_t channel) {
  const Point ext = block_extension(result->format);
  const Rect area{std::max(x - ext.x, 0), std::max(y - ext.y, 0),
                  std::min(x + mask->width + ext.x, result->width),
                  std::min(y + mask->height + ext.y, result->height)};
  const Rect inner{std::max(x, 0), std::max(y, 0), std::min(x + mask->width, result->width),
                   std::min(y + mask->height, result->height)};
  // Judged without the margin: when only the margin touches the result there is nothing to clone,
  // and the block is left as it was.
  if (inner.empty()) return kOk;
  SkinImage part = *result;
  PL31ImgChunky2Plannar(&part);
  PL31ImgOffset(&part, area.left, area.top);
  part.width = area.width();
  part.height = area.height();
  // How many block columns and rows were cut off at the left and top. With x = -5 and a margin of
  // 1 the block starts at -6, the loaded area at 0, and bx is 6.
  const int32_t bx = area.left - (x - ext.x);
  const int32_t by = area.top - (y - ext.y);
  PL31B loaded = block_view(*block, bx, by, area.width(), area.height());
  if (const int32_t code = PL31ImgLoadChannel(&part, &loaded, channel); code != kOk) return code;
  // Outside the image the block repeats the nearest loaded sample.
  for (int32_t row = 0; row < block->height; ++row) {
    // Clamping finds the nearest loaded pixel: with by = 6, rows 0 to 5 repeat row 6. The loaded
    // pixels are skipped, so this can run in place without changing its own sources.
    const int32_t from_row = std::clamp(row, by, by + area.height() - 1);
    for (int32_t column = 0; column < block->width; ++column) {
      const int32_t from_column = std::clamp(column, bx, bx + area.width() - 1);
      if (from_row != row || from_column != column) {
        *block_pixel(*block, column, row) = *block_pixel(*block, from_column, from_row);
      }
    }
  }
  // The copy must be made before the image's pixels go in, since PL31MixBlkWithMask needs the
  // untouched result as its base.
  if (second != nullptr) copy_block(*block, *second);
  const ChannelAccess access(*image);
  if (!access.known()) return kErrUnsupportedFormat;
  // Also bounded by the image: where the mask reaches past it, the block keeps the result's
  // pixels.
  for (int32_t row = 0; row < mask->height && row < image->height; ++row) {
    const uint8_t* mask_row = mask->data + static_cast<ptrdiff_t>(row) * mask->pitch;
    for (int32_t column = 0; column < mask->width && column < image->width; ++column) {
      if (mask_row[column] > kCloneKeepMax) {
        *block_pixel(*block, column + ext.x, row + ext.y) = *access.sample(channel, column, row);
      }
    }
  }
  return kOk;
}

// Writes back the block without its margin, clipped to the result. The margin was loaded only to
// give the solver its surroundings.
int32_t PL31SetBlk2Img(const SkinImage* result, int32_t x, int32_t y, const PL31B* block,
                       int32_t channel) {
  const Point ext = block_extension(result->format);
  const Rect inner{std::max(x, 0), std::max(y, 0),
                   std::min(x + block->width - 2 * ext.x, result->width),
                   std::min(y + block->height - 2 * ext.y, result->height)};
  if (inner.empty()) return kOk;
  SkinImage part = *result;
  PL31ImgChunky2Plannar(&part);
  PL31ImgOffset(&part, inner.left, inner.top);
  part.width = inner.width();
  part.height = inner.height();
  // Skips the part cut off by the result's edge and then the margin: with x = -5 and a margin of 1
  // the first saved block column is 6.
  const PL31B saved = block_view(*block, inner.left - x + ext.x, inner.top - y + ext.y,
                                 inner.width(), inner.height());
  return PL31ImgSaveChannel(&part, &saved, channel);
}

// Makes the weights for PL31MixBlkWithMask. Alpha has a one-pixel frame around the region, so
// region pixel (x, y) is alpha pixel (x + 1, y + 1), and it must be two larger than the region
// each way.
int32_t PL31SetBoundarySmoothMask(MemHandle memory, const Mask* region, int32_t width,
                                  PL31B* alpha) {
  Mask band{};
  if (PL31MaskCreate(memory, &band, region->width, region->height) != kOk) return kErrOutOfMemory;
  PL31MaskSet(&band, 0);
  band.valid = {0, 0, region->width, region->height};
  // Marks the pixels near either end of each run of selected pixels, first along rows and then
  // along columns, so the band follows the outline in both directions.
  auto mark_runs = [&](int32_t lines, int32_t length, auto&& at) {
    for (int32_t line = 0; line < lines; ++line) {
      int32_t start = -1;
      // Runs one step past the end so that a run touching the mask's edge is closed too.
      for (int32_t i = 0; i <= length; ++i) {
        const bool inside = i < length && at(region, line, i) > kCloneKeepMax;
        if (inside && start < 0) start = i;
        if (inside || start < 0) continue;
        const int32_t run = i - start;
        for (int32_t k = start; k < i; ++k) {
          // With width 2, the run 10 to 19 ends at i = 20 and marks 10, 11, 18 and 19; a run of 4
          // or fewer is marked whole. The value 128 lies in the solver's free range, so exactly
          // the band gets solved.
          if (run <= 2 * int64_t{width} || k - start < width || i - k <= width) {
            at(&band, line, k) = 128;
          }
        }
        start = -1;
      }
    }
  };
  mark_runs(region->height, region->width, [](const Mask* m, int32_t line, int32_t i) -> uint8_t& {
    return m->data[static_cast<ptrdiff_t>(line) * m->pitch + i];
  });
  mark_runs(region->width, region->height, [](const Mask* m, int32_t line, int32_t i) -> uint8_t& {
    return m->data[static_cast<ptrdiff_t>(i) * m->pitch + line];
  });
  // Before the solve alpha is 0 outside the region and 255 inside. Pixels off the band are fixed
  // and keep these values.
  for (int32_t y = 0; y < alpha->height; ++y)
    std::fill_n(block_pixel(*alpha, 0, y), alpha->width, 0);
  for (int32_t y = 0; y < region->height; ++y) {
    for (int32_t x = 0; x < region->width; ++x) {
      if (region->data[static_cast<ptrdiff_t>(y) * region->pitch + x] > kCloneKeepMax) {
        *block_pixel(*alpha, x + 1, y + 1) = 255;
      }
    }
  }
  int32_t result =
      PL31CGUsingThomas(memory, alpha, &band, saturate<int32_t>(4 * int64_t{width}), alpha);
  // An empty band is no failure: alpha then stays at plain 0 and 255.
  if (result == kCloneNothingToSolve) result = 0;
  PL31MaskRelease(memory, &band);
  return result;
}

// Rounded weighted mean: base 100, solution 200 and alpha 128 give (12700 + 25600 + 127) / 255 =
// 150. Alpha 0 returns the base exactly and 255 the solution. Each pixel is read before it is
// written, so `out` may be the solution itself, as clone_region passes it.
void PL31MixBlkWithMask(const PL31B* solution, const PL31B* base, const PL31B* alpha, PL31B* out) {
  for (int32_t y = 0; y < out->height; ++y) {
    for (int32_t x = 0; x < out->width; ++x) {
      const int32_t a = *block_pixel(*alpha, x, y);
      *block_pixel(*out, x, y) = static_cast<uint8_t>(
          (*block_pixel(*base, x, y) * (255 - a) + a * *block_pixel(*solution, x, y) + 127) / 255);
    }
  }
}

// The mode is stored unchecked. On success the caller owns the engine and frees it with
// PL31MX_Release; with a null `engine` the new context is dropped on return.
int32_t PL31MX_Create(MemHandle memory, int32_t mode, CloneEngine** engine) {
  auto context = Owned<CloneEngine>::create(memory);
  if (!context) {
    if (engine != nullptr) *engine = nullptr;
    return kErrOutOfMemory;
  }
  context->memory = memory;
  context->mode = mode;
  if (engine != nullptr) *engine = context.release();
  return kOk;
}

void PL31MX_Release(CloneEngine* engine) {
  if (engine == nullptr) return;
  // The handle is read first because the record that holds it is freed last, by the owner that
  // adopts it below.
  const MemHandle memory = engine->memory;
  PL31MaskRelease(memory, &engine->region);
  PL31ReleaseSampleCloneMsk(memory, &engine->sample);
  PL31B_Release(memory, &engine->alpha);
  Owned<CloneEngine>::adopt(memory, engine);
}

// Copies the record, not the pixels: the image's planes must stay alive until the last clone that
// uses them. The image must not be null here; QMRX_SetImgTemplate checks that for its callers.
int32_t PL31MX_SetImgTemplate(CloneEngine* engine, const SkinImage* image) {
  if (engine == nullptr) return kCloneNullHandle;
  engine->image_template = *image;
  return kOk;
}

int32_t PL31MX_SetMskTemplate(CloneEngine* engine, const SkinImage* mask) {
  if (engine == nullptr) return kCloneNullHandle;
  engine->mask_template = *mask;
  return kOk;
}

// Used twice over: a caller sets the width, which is only stored while there is no region, and
// clone_region calls again with the stored width to build alpha for the current region.
int32_t PL31MX_SetBoundary(CloneEngine* engine, int32_t width) {
  if (engine == nullptr) return kCloneNullHandle;
  engine->boundary = width;
  if (width < 1 || engine->region.width <= 0 || engine->region.height <= 0) return kOk;
  // Alpha is rebuilt for each region, so the previous one has to go first.
  PL31B_Release(engine->memory, &engine->alpha);
  if (PL31B_Create(engine->memory, &engine->alpha, kBlockU8, engine->region.width + 2,
                   engine->region.height + 2) != kOk) {
    return kErrOutOfMemory;
  }
  return PL31SetBoundarySmoothMask(engine->memory, &engine->region, width, &engine->alpha);
}

// One region of the region mask, every channel. A failure code, or 0.
static int32_t clone_region(CloneEngine* engine, int32_t x, int32_t y, SkinImage* result,
                            bool* stop) {
  const MemHandle memory = engine->memory;
  const Rect box = engine->region.valid;
  // Rounding the corner down to a multiple of 4 keeps it on a whole group of subsampled chroma: a
  // box starting at 13 is treated as starting at 12, and the width grows to match.
  const int32_t left = box.left & ~3;
  const int32_t top = box.top & ~3;
  const int32_t width = box.right - left;
  const int32_t height = box.bottom - top;
  const Mask mask = mask_view(engine->region, left, top, width, height);
  SkinImage image = engine->image_template;
  PL31ImgChunky2Plannar(&image);
  PL31ImgOffset(&image, left, top);
  // The mask may reach past the image template, so the image part is cut to what the template
  // still holds.
  image.width = std::min(width, engine->image_template.width - left);
  image.height = std::min(height, engine->image_template.height - top);
  if (engine->mode == kCloneOneLevel) {
    engine->cx = engine->cy = 1;
    engine->hint = width + height;
  } else if (engine->mode == kCloneTwoLevel) {
    // A side up to 50 is kept; a longer one gets the smallest divisor from 2 up that brings it to
    // 50 or less. 120 gives 3, since 120 / 2 is 60 and 120 / 3 is 40. A 120 by 40 region thus has
    // factors 3 and 1 and a hint of (40 + 40) / 2 = 40.
    auto factor = [](int32_t side) {
      int32_t f = 1;
      if (side > 50)
        for (f = 2; side / f > 50; ++f) {
        }
      return f;
    };
    engine->cx = factor(width);
    engine->cy = factor(height);
    engine->hint = (width / engine->cx + height / engine->cy) / 2;
  } else {
    engine->cx = engine->cy = engine->hint = -1;
  }
  int32_t code = PL31CreateSampleCloneMsk(memory, &engine->sample, &mask, engine->cx, engine->cy);
  // Declared after `mask`, so on every return the sample record is released while the mask view it
  // was made from still exists.
  ScopeExit release_sample([&] { PL31ReleaseSampleCloneMsk(memory, &engine->sample); });
  if (code != kOk) return code;
  if ((code = PL31MX_SetBoundary(engine, engine->boundary)) != kOk) return code;
  // A format mismatch would repeat for every region, so it stops the whole clone, unlike the other
  // failures.
  if (engine->image_template.format != result->format) {
    *stop = true;
    return kErrUnsupportedFormat;
  }
  const Point ext = block_extension(result->format);
  const int32_t block_width = width + 2 * ext.x;
  const int32_t block_height = height + 2 * ext.y;
  const bool band = engine->boundary >= 1;
  auto solved = Buffer<uint8_t>::zeroed(
      memory, static_cast<int64_t>(round_up(block_width, 4)) * block_height);
  // The second block is needed only for blending the boundary band; without a band it has no size
  // and its absence is not an error.
  auto base = Buffer<uint8_t>::zeroed(
      memory, band ? static_cast<int64_t>(round_up(block_width, 4)) * block_height : 0);
  if (!solved || (band && !base)) return kErrOutOfMemory;
  PL31B p{solved.data(), kBlockU8, block_width, block_height, round_up(block_width, 4)};
  PL31B second{base.data(), kBlockU8, block_width, block_height, p.pitch};
  // In 64 bits: the position may be anything. A region that lands wholly off the result loads
  // and writes nothing, so its solve is skipped.
  int64_t wide_x = int64_t{x} + left;
  int64_t wide_y = int64_t{y} + top;
  // A margin of 2 means subsampled chroma, so an odd position moves up to the next even one, 5 to
  // 6 and -3 to -2. Otherwise chroma samples would straddle pixel pairs.
  if (ext.x == 2) wide_x += wide_x & 1;
  if (ext.y == 2) wide_y += wide_y & 1;
  if (wide_x >= result->width || wide_x + width <= 0 || wide_y >= result->height ||
      wide_y + height <= 0) {
    return kOk;
  }
  // The range check above has bounded both positions by the result's size and the region's, so
  // they fit 32 bits again.
  const auto at_x = static_cast<int32_t>(wide_x);
  const auto at_y = static_cast<int32_t>(wide_y);
  const int32_t channels = std::min(channel_count(result->format), 3);
  for (int32_t channel = 0; channel < channels; ++channel) {
    code = PL31SetInitBlk(result, at_x, at_y, &image, &mask, &p, band ? &second : nullptr, channel);
    if (code != kOk) return code;
    // The solver wants mask pixel (0, 0) at block pixel (1, 1), so the window starts one pixel
    // before the end of the margin. It is a view of p, which means the solution and the blend are
    // written straight into p for PL31SetBlk2Img.
    PL31B q = block_view(p, ext.x - 1, ext.y - 1, width + 2, height + 2);
    if ((code = PL31SampleClone_I(memory, &q, &q, &engine->sample, engine->hint)) != kOk)
      return code;
    if (band) {
      const PL31B window = block_view(second, ext.x - 1, ext.y - 1, width + 2, height + 2);
      // Alpha covers the whole region mask plus its frame, so starting at (left, top) puts region
      // pixel (left, top) at (1, 1), in line with the two windows.
      const PL31B alpha = block_view(engine->alpha, left, top, width + 2, height + 2);
      PL31MixBlkWithMask(&q, &window, &alpha, &q);
    }
    if ((code = PL31SetBlk2Img(result, at_x, at_y, &p, channel)) != kOk) return code;
  }
  return kOk;
}

int32_t PL31MX_Clone(CloneEngine* engine, const SkinImage* base, int32_t x, int32_t y,
                     SkinImage* result) {
  if (engine == nullptr || base == nullptr || result == nullptr) return kCloneNullHandle;
  if (base->width != result->width || base->height != result->height) return kErrSizeMismatch;
  if (base->format != result->format) return kErrUnsupportedFormat;
  // The result starts as a copy of the base and the regions are then cloned into it one after
  // another, so a later region sees the earlier ones.
  if (const int32_t code = PL31ImgCpy(base, result); code != kOk) return code;
  const MemHandle memory = engine->memory;
  Mask pending{};
  const int32_t width = engine->mask_template.width;
  const int32_t height = engine->mask_template.height;
  if (PL31MaskCreate(memory, &pending, width, height) != kOk) return kErrOutOfMemory;
  ScopeExit release_pending([&] { PL31MaskRelease(memory, &pending); });
  PL31MaskRelease(memory, &engine->region);
  if (PL31MaskCreate(memory, &engine->region, width, height) != kOk) return kErrOutOfMemory;
  // The region mask lives only for this call and is released on every return, while alpha stays
  // with the engine until it is rebuilt or the engine is released.
  ScopeExit release_region([&] { PL31MaskRelease(memory, &engine->region); });
  // next_region writes only the pixels it moves, so everything else must be 0 beforehand.
  PL31MaskSet(&engine->region, 0);
  if (const int32_t code = PL31SetMskClone(&engine->mask_template, &pending); code != kOk) {
    return code;
  }
  int32_t outcome = 0;
  int32_t row = 0;
  int32_t found = 0;
  while (next_region(memory, pending, engine->region, &row, &found)) {
    bool stop = false;
    const int32_t code = clone_region(engine, x, y, result, &stop);
    if (stop) return code;
    // The first failure is remembered, but the remaining regions are still cloned.
    if (outcome == 0) outcome = code;
    const Rect box = engine->region.valid;
    // Clears the area clone_region looked at, from the same rounded corner, so this region's
    // pixels do not count as part of the next one.
    for (int32_t line = box.top & ~3; line < box.bottom; ++line) {
      std::fill(
          engine->region.data + static_cast<ptrdiff_t>(line) * engine->region.pitch +
              (box.left & ~3),
          engine->region.data + static_cast<ptrdiff_t>(line) * engine->region.pitch + box.right, 0);
    }
  }
  // Running out of memory while searching for regions takes precedence over a region's own
  // failure.
  return found != 0 ? found : outcome;
}

int32_t QMRX_Create(MemHandle memory, int32_t mode, CloneEngine** engine) {
  return PL31MX_Create(memory, mode, engine);
}
// The second argument is ignored, and a null engine is accepted.
void QMRX_Release(CloneEngine* engine, void*) { PL31MX_Release(engine); }
int32_t QMRX_SetImgTemplate(CloneEngine* engine, const SkinImage* image) {
  if (engine == nullptr || image == nullptr) return kCloneNullHandle;
  SkinImage interior;
  // The format is translated first, so the record is checked under the skin engine's code rather
  // than the caller's.
  if (!skin_record_fits(*QMRX_TransToInteriorImgFmt(&interior, image))) return kErrInvalidParam;
  return PL31MX_SetImgTemplate(engine, &interior);
}
int32_t QMRX_SetMskTemplate(CloneEngine* engine, const SkinImage* mask) {
  if (engine == nullptr || mask == nullptr) return kCloneNullHandle;
  SkinImage interior;
  if (!skin_record_fits(*QMRX_TransToInteriorImgFmt(&interior, mask))) return kErrInvalidParam;
  return PL31MX_SetMskTemplate(engine, &interior);
}
int32_t QMRX_SetBoundary(CloneEngine* engine, int32_t width) {
  return PL31MX_SetBoundary(engine, width);
}
// The two trailing pointers are ignored. Both records are translated into local copies that still
// point at the caller's planes, so the cloned pixels reach the caller's result while its record,
// format included, stays unchanged.
int32_t QMRX_Clone(CloneEngine* engine, const SkinImage* base, int32_t x, int32_t y,
                   SkinImage* result, void*, void*) {
  if (engine == nullptr || base == nullptr || result == nullptr) return kCloneNullHandle;
  SkinImage interior_base;
  SkinImage interior_result;
  QMRX_TransToInteriorImgFmt(&interior_base, base);
  QMRX_TransToInteriorImgFmt(&interior_result, result);
  if (!skin_record_fits(interior_base) || !skin_record_fits(interior_result))
    return kErrInvalidParam;
  return PL31MX_Clone(engine, &interior_base, x, y, &interior_result);
}
// Only the format changes; the plane pointers are shared with the source. Returning `out` lets the
// callers check the record in the same expression.
SkinImage* QMRX_TransToInteriorImgFmt(SkinImage* out, const SkinImage* image) {
  *out = *image;
  out->format = interior_clone_code(image->format);
  return out;
}
// Points to a constant that lives as long as the program; the caller must not free it.
const Version* QMRX_GetVersion() { return &kCloneVersion; }

}  // extern "C"
}  // namespace quarnel
