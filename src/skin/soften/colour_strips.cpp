// The strip walker of the skin-colour family: zoomed strip masks, and the pieces on the workers.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/image/image.h"
#include "skin/pool.h"
#include "skin/soften/colour.h"

namespace quarnel {
namespace {

// Applies a list of pixel kernels to the part of an image that a coarse skin mask covers, one
// horizontal strip at a time. walk_strips cuts the mask rectangle into strips, has _ZoomMaskRect
// enlarge the matching cells to pixel scale, and hands image views and that strip mask to the
// kernels in list order. Full strips go through dispatch_pieces, which splits them again by rows
// among the workers; leftover rows go to the kernels directly. The views alias the caller's
// pixels, so an error part-way leaves the strips already done changed.
constexpr int32_t kStripPixels = 0x300000;
constexpr int32_t kPiecePool = 1 << 20;
constexpr int32_t kMaxPieces = 8;

uint8_t cell(const Mask& mask, int32_t x, int32_t y) {
  return mask.data[ptrdiff_t{y} * mask.pitch + x];
}

// Keeps the kernel's code in the record too, because dispatch_pieces looks for failures there once
// the workers are done.
int32_t colour_job(void* argument) {
  auto& job = *static_cast<ColourJob*>(argument);
  job.result = job.kernel(job.memory, &job.source, &job.destination, &job.mask, job.arguments);
  return job.result;
}

// Works on a copy of the record, so the caller's size and plane pointers stay put while the view
// shares its pixels.
SkinImage view_at(const SkinImage& image, int32_t x, int32_t y, int32_t width, int32_t height) {
  SkinImage view = image;
  PL31ImgOffset(&view, x, y);
  view.width = width;
  view.height = height;
  return view;
}

}  // namespace

// Four pieces of even height on the workers, each with its own 1 MB pool.
int32_t dispatch_pieces(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                        const SkinImage* destination, const Mask* mask, StripKernel kernel,
                        const int32_t* arguments) {
  if (source == nullptr || destination == nullptr || mask == nullptr) return kErrInvalidParam;
  if (source->width != destination->width || source->height != destination->height) {
    return kErrInvalidParam;
  }
  // Held to 1 to 8: records has eight slots, and the row division below needs at least one piece.
  const int32_t pieces = std::clamp(PL31Thread_GetCounts(), 1, kMaxPieces);
  Buffer<ColourJob> jobs = Buffer<ColourJob>::zeroed(memory, pieces);
  Buffer<uint8_t> block = Buffer<uint8_t>::allocate(memory, int64_t{pieces} * kPiecePool);
  if (!jobs || !block) return kErrOutOfMemory;
  void* records[kMaxPieces] = {};
  int32_t made = 0;
  // Declared after jobs and block, so it runs before they are freed, while the pools still lie in
  // live memory. made counts the pools that exist, so a failed create destroys just the earlier
  // ones.
  ScopeExit release([&] {
    for (int32_t i = 0; i < made; ++i) MMemMgrDestroy(jobs[i].memory);
  });
  int32_t row = 0;
  for (int32_t i = 0; i < pieces; ++i) {
    const int32_t left = source->height - row;
    // Even heights keep two rows that share 4:2:0 chroma in one piece. Height 1078 in 4 pieces
    // gives 268, 270, 270 and 270; an odd last row goes to no piece, and a small image can give a
    // piece zero rows.
    const int32_t rows = (i == 0 ? source->height / pieces : left / (pieces - i)) & ~1;
    ColourJob& job = jobs[i];
    job.memory = MMemMgrCreate(block.data() + int64_t{i} * kPiecePool, kPiecePool);
    if (job.memory == nullptr) return kErrOutOfMemory;
    made = i + 1;
    job.source = view_at(*source, 0, row, source->width, rows);
    job.destination = view_at(*destination, 0, row, source->width, rows);
    job.mask = *mask;
    // A walk without zoom has no mask data; the pointer must then stay null rather than become a
    // bare offset.
    if (mask->data != nullptr) job.mask.data = mask->data + ptrdiff_t{row} * mask->pitch;
    job.mask.height = rows;
    std::copy_n(arguments, 4, job.arguments);
    job.kernel = kernel;
    records[i] = &job;
    row += rows;
  }
  // The results are read and the pools destroyed right after this call, so it must not return
  // before each job has finished.
  PL31DoWork_Parallel(pool, colour_job, records, pieces);
  for (int32_t i = 0; i < pieces; ++i) {
    if (jobs[i].result != kOk) return jobs[i].result;
  }
  return kOk;
}

int32_t walk_strips(const StripWalk& walk, const StripKernel* kernels,
                    const int32_t (*arguments)[4], int32_t kernel_count) {
  if (kernel_count <= 0) return kOk;
  SkinEngine& engine = *walk.engine;
  MemHandle memory = engine.memory;
  const Mask& mask = engine.mask;
  const int32_t s = engine.mask_scale;
  const Rect& rect = walk.rect;
  if (s < 1 || rect.left >= rect.right || rect.top >= rect.bottom) return kOk;
  const SkinImage& image = *walk.source;
  // With whole_width the pixels start at column 0, but the zoom writes the cell at rect.left to
  // column 0 as well, so this mode needs rect.left to be 0.
  const int32_t x0 = walk.whole_width ? 0 : s * rect.left;
  const int32_t strip_width = walk.whole_width ? image.width : s * rect.right - x0;
  if (strip_width <= 0) return kOk;
  // Mask rows per strip, bounded by the pixel budget and the image. Width 4000, height 3000 and s
  // = 4 give 3145728 / 4000 = 786 image rows, so 196 mask rows, or 784 image rows a strip.
  const int32_t rows = (std::min(kStripPixels / strip_width, image.height) / s) & ~3;
  Mask strip{};
  ScopeExit release([&] { PL31MaskRelease(memory, &strip); });
  auto run = [&](int32_t top, int32_t bottom, int32_t height, bool pooled) {
    PL31MaskRelease(memory, &strip);
    // Blanked at once, so that a failed create leaves nothing of the previous strip for the scope
    // exit to release.
    strip = Mask{};
    if (walk.zoom) {
      if (PL31MaskCreate(memory, &strip, strip_width, height) != kOk) return kErrOutOfMemory;
      // The zoom does not write each byte: the closing fade skips the right margin, which must
      // read as no skin.
      PL31MaskSet(&strip, 0);
      const int32_t result =
          _ZoomMaskRect(memory, &mask, rect.left, top, rect.right, bottom, s, &strip);
      if (result != kOk) return result;
    } else {
      strip.width = strip_width;
      strip.height = height;
    }
    const int32_t y = s * top;
    const SkinImage source = view_at(*walk.source, x0, y, strip_width, height);
    const SkinImage destination = view_at(*walk.destination, x0, y, strip_width, height);
    for (int32_t k = 0; k < kernel_count; ++k) {
      const int32_t result = pooled
                                 ? dispatch_pieces(engine.pool, memory, &source, &destination,
                                                   &strip, kernels[k], arguments[k])
                                 : kernels[k](memory, &source, &destination, &strip, arguments[k]);
      if (result != kOk) return result;
    }
    return kOk;
  };
  int32_t o = rect.top;
  while (rows > 0) {
    // Multiples of four mask rows make s * v even for any s, so dispatch_pieces drops no row.
    const int32_t v = std::min((rect.bottom - o) & ~3, rows);
    if (v <= 0) break;
    const int32_t result = run(o, o + v, s * v, true);
    if (result != kOk) return result;
    o += v;
  }
  // At most three mask rows are left here, unless rows came out as 0; then the whole rectangle
  // runs here.
  if (o < rect.bottom) {
    const int32_t result = run(o, rect.bottom, s * (rect.bottom - o), false);
    if (result != kOk) return result;
    o = rect.bottom;
  }
  const int32_t even_height = image.height & ~1;
  // Image rows below the last mask cell. With s = 4, 270 mask rows and image height 1083, the even
  // height is 1082, so two rows remain; the empty range o to o asks the zoom for its fade.
  if ((engine.flags & kSkinWholeImage) != 0 && s * o < even_height) {
    const int32_t result = run(o, o, even_height - s * mask.height, false);
    if (result != kOk) return result;
  }
  return kOk;
}

extern "C" {

int32_t _ZoomMaskRect(MemHandle, const Mask* mask, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, int32_t s, Mask* out) {
  if (mask == nullptr || out == nullptr || mask->data == nullptr || out->data == nullptr || s < 1) {
    return kErrInvalidParam;
  }
  const int32_t cells_x = right - left;
  if (out->width < s * cells_x || out->height < s * std::max(bottom - top, 0)) {
    return kErrInvalidParam;
  }
  const int32_t mw = mask->width;
  const int32_t mh = mask->height;
  auto out_row = [&](int32_t y) { return out->data + ptrdiff_t{y} * out->pitch; };
  // An empty row range means the strip lies below the mask: the last mask row is spread across and
  // fades downward. For s = 4, height 2 and cells of 200, m is 512 and the two rows get 200 and
  // 100.
  if (top >= bottom) {
    const int32_t height = out->height;
    if (height <= 0 || mh <= 0) return kOk;
    const int32_t m = 4096 / (s * height);
    for (int32_t x = left; x < right; ++x) {
      const int32_t c = cell(*mask, x, mh - 1);
      const int32_t d = x + 1 < mw ? cell(*mask, x + 1, mh - 1) : 0;
      for (int32_t k = 0; k < height; ++k) {
        uint8_t* row = out_row(k) + s * (x - left);
        for (int32_t i = 0; i < s; ++i) {
          row[i] = static_cast<uint8_t>((m * (s * c + i * (d - c)) * (height - k)) >> 12);
        }
      }
    }
    return kOk;
  }
  // Fixed-point 1 / (s * s). With s = 2 and cells 100 and 200 side by side, the pixel halfway gets
  // 16384 * 600 >> 16 = 150. The division truncates, so s = 3 turns a flat 255 into 254.
  const int32_t per_area = 65536 / (s * s);
  for (int32_t y = top; y < bottom; ++y) {
    // In the last mask row the row below is the row itself, which keeps the read inside the mask
    // and the values level.
    const int32_t below = y + 1 < mh ? y + 1 : y;
    for (int32_t j = 0; j < s; ++j) {
      uint8_t* row = out_row(s * (y - top) + j);
      for (int32_t x = left; x < right; ++x) {
        const int32_t next = x + 1 < mw ? x + 1 : x;
        const bool corner = x + 1 < mw && y + 1 < mh;
        const int32_t c00 = cell(*mask, x, y);
        const int32_t c10 = cell(*mask, next, y);
        const int32_t c01 = cell(*mask, x, below);
        const int32_t c11 = corner ? cell(*mask, x + 1, y + 1) : c10;
        // (s - i)(s - j) c00 + i (s - j) c10 + (s - i) j c01 + i j c11, as s a + i (b - a).
        const int32_t a = (s - j) * c00 + j * c01;
        const int32_t b = (s - j) * c10 + j * c11;
        uint8_t* block = row + s * (x - left);
        for (int32_t i = 0; i < s; ++i) {
          block[i] = static_cast<uint8_t>((per_area * (s * a + i * (b - a))) >> 16);
        }
      }
    }
  }
  // Columns right of the last cell, present when the strip is wider than its cells, fade to the
  // edge. For s = 4, margin 3 and a flat 240, m is 341 and the pixels get 239, 159 and 79.
  const int32_t margin_x = out->width - s * cells_x;
  if (margin_x > 0 && cells_x > 0) {
    const int32_t m = 4096 / (s * margin_x);
    for (int32_t y = top; y < bottom; ++y) {
      const int32_t e = cell(*mask, right - 1, y);
      const int32_t f = y + 1 < mh ? cell(*mask, right - 1, y + 1) : 0;
      for (int32_t j = 0; j < s; ++j) {
        uint8_t* row = out_row(s * (y - top) + j) + s * cells_x;
        for (int32_t k = 0; k < margin_x; ++k) {
          row[k] = static_cast<uint8_t>((m * (s * e + j * (f - e)) * (margin_x - k)) >> 12);
        }
      }
    }
  }
  // walk_strips asks for exactly s rows a cell, so this fade serves callers with a taller output.
  // The corner where both margins meet is not written.
  const int32_t margin_y = out->height - s * (bottom - top);
  if (margin_y > 0) {
    const int32_t m = 4096 / (s * margin_y);
    for (int32_t x = left; x < right; ++x) {
      const int32_t c = cell(*mask, x, bottom - 1);
      const int32_t d = x + 1 < mw ? cell(*mask, x + 1, bottom - 1) : 0;
      for (int32_t k = 0; k < margin_y; ++k) {
        uint8_t* row = out_row(s * (bottom - top) + k) + s * (x - left);
        for (int32_t i = 0; i < s; ++i) {
          row[i] = static_cast<uint8_t>((m * (s * c + i * (d - c)) * (margin_y - k)) >> 12);
        }
      }
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
