// Skin beauty: a luma lift and foundation in one pass over the skin, in every layout, through the
// per-pixel mask walker; optionally cut into pieces for the workers, with the seams redone.
#include <algorithm>
#include <cstdlib>

#include "base/buffer.h"
#include "base/colour/colour.h"
#include "base/image/formats.h"
#include "base/image/image.h"
#include "base/layout.h"
#include "skin/pool.h"
#include "skin/soften/colour.h"
#include "skin/soften/entry.h"
#include "skin/soften/mask_walk.h"

namespace quarnel {
namespace {

// Sizes the fixed arrays of PL31SkinBeauty_Parallel, which clamps its piece count to it.
constexpr int32_t kMaxPieces = 8;

struct Target {
  int32_t y, u, v;
};

// Swaps the lowest and third bytes before the conversion and drops the top one: 0x00112233 goes in
// as 0x00332211. The result holds Y in bits 16 to 23, U in 8 to 15 and V in 0 to 7.
Target target_of(uint32_t colour) {
  uint32_t yuv = 0;
  PL31RGB2YUV((colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF), &yuv);
  return {static_cast<int32_t>(yuv >> 16 & 255), static_cast<int32_t>(yuv >> 8 & 255),
          static_cast<int32_t>(yuv & 255)};
}

// Moves the value toward the target by a step that is largest at a distance of 60 and zero again
// at 120, where the first factor changes sign. From 100 toward 160 with amount 100, the step is
// (60 * 100 * 60) >> 15 = 10. The shift rounds down, so a tiny downward step still moves by 1
// while a tiny upward one is lost.
inline uint8_t pull(int32_t value, int64_t amount, int32_t target) {
  const int64_t moved =
      value + (((120 - std::abs(value - target)) * amount * (target - value)) >> 15);
  return static_cast<uint8_t>(std::clamp<int64_t>(moved, 0, 255));
}

struct Strengths {
  int64_t lift;
  int64_t foundation;
  Target target;
};

// The lift adds a part of the distance to white that also shrinks with the luma, so both ends of
// the range hardly move. With lift 128, mask 255 and luma 128, w is 127, t is 63 and the result is
// 159. The foundation then works on the lifted luma, so the order of the two steps matters.
inline void luma_step(uint8_t& luma, int32_t m, const Strengths& k) {
  if (luma == 0 || m == 0) return;
  if (k.lift * m > 255) {
    const int64_t w = (k.lift * m) >> 8;
    const int64_t t = (luma * w) >> 8;
    luma = static_cast<uint8_t>(std::clamp<int64_t>((luma * (256 - t) + 256 * t) >> 8, 0, 255));
  }
  if (k.foundation * m > 255) {
    const int64_t w = (k.foundation * m) >> 8;
    // The amount is scaled by the luma itself, so dark pixels take less foundation.
    luma = pull(luma, (luma * w) >> 8, k.target.y);
  }
}

// Divides by 100 where the luma step shifts by 8, and does not scale by brightness, so chroma
// follows the foundation colour more strongly than luma: strength 50 at mask 255 gives 127.
inline void chroma_step(uint8_t& u, uint8_t& v, int32_t m, const Strengths& k) {
  const int64_t c = k.foundation * m / 100;
  if (c < 1) return;
  u = pull(u, c, k.target.u);
  v = pull(v, c, k.target.v);
}

// One pass over a layout with a kernel: whole pairs of columns, luma per pixel and the pair's
// chroma once (on the odd rows only where chroma is shared by two rows).
template <Layout L>
void layout_kernel(const ImageView& image, const Mask& mask, int32_t s, const Rect& columns,
                   const Strengths& k) {
  constexpr LayoutInfo kInfo = describe(L);
  MaskWalk walk(mask, s);
  for (int32_t y = columns.top; y < columns.bottom; ++y) {
    walk.row(y);
    const PixelRow row = image.row(kInfo, y);
    // Chroma shared by two rows must be pulled once, or the foundation would be applied twice. It
    // takes its weight from the odd row's mask.
    const bool chroma_row = kInfo.chroma_shift_y == 0 || (y & 1) != 0;
    // Pairs start at `columns.left`, which the caller rounds to a multiple of 4, so they line up
    // with the shared chroma samples. A last column without a partner is left untouched.
    for (int32_t x = columns.left; x + 1 < columns.right; x += 2) {
      const int32_t m0 = walk.value(x);
      const int32_t m1 = walk.value(x + 1);
      if ((m0 | m1) == 0) continue;
      luma_step(row.y[kInfo.y_at(x)], m0, k);
      luma_step(row.y[kInfo.y_at(x + 1)], m1, k);
      if (chroma_row) chroma_step(row.u[kInfo.u_at(x)], row.v[kInfo.v_at(x)], (m0 + m1) / 2, k);
    }
  }
}

// The layouts with a kernel of their own; false for the rest.
bool run_layout_kernel(const SkinImage& image, const Mask& mask, int32_t s, const Rect& columns,
                       const Strengths& k) {
  const ImageView view = view_of_skin(image);
  return with_layout<Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u, Layout::kI422, Layout::kNv16,
                     Layout::kI420, Layout::kNv12, Layout::kNv21>(
      view.layout, [&]<Layout L>() { layout_kernel<L>(view, mask, s, columns, k); });
}

// Any layout, through the pixel words, with 8-bit fractions of the mask cells.
void generic_kernel(const SkinImage& image, const Mask& mask, int32_t s, const Rect& columns,
                    const Strengths& k, int32_t flatten) {
  int32_t largest = 0;
  // The flattening reference is the largest U found at the mask's grid points over the whole
  // image, not just the skin. Pieces of an image could each find a different one.
  if (flatten != 0) {
    for (int32_t cy = 0; cy < mask.height; ++cy) {
      for (int32_t cx = 0; cx < mask.width; ++cx) {
        if (s * cx >= image.width || s * cy >= image.height) continue;
        largest = std::max(
            largest, static_cast<int32_t>(PL31ImgGetPixel(&image, s * cx, s * cy) >> 8 & 255));
      }
    }
  }
  const int32_t floor_u = std::min(largest, 128);
  auto cell = [&](int32_t x, int32_t y) {
    return int32_t{mask.data[ptrdiff_t{y} * mask.pitch + x]};
  };
  for (int32_t y = columns.top; y < columns.bottom; ++y) {
    const int32_t cy = std::min(y / s, std::max(mask.height - 2, 0));
    const int32_t ny = std::min(cy + 1, mask.height - 1);
    // The position inside the cell in 1/256 steps: with s = 4, y = 6 gives 384 - 256 = 128,
    // halfway down.
    const int32_t fy = (y * 256) / s - 256 * (y / s);
    for (int32_t x = columns.left; x < columns.right; ++x) {
      const int32_t cx = std::min(x / s, std::max(mask.width - 2, 0));
      const int32_t nx = std::min(cx + 1, mask.width - 1);
      const int32_t fx = (x * 256) / s - 256 * (x / s);
      const int32_t c00 = cell(cx, cy), c10 = cell(nx, cy), c01 = cell(cx, ny), c11 = cell(nx, ny);
      // Bilinear blend of the four cells. Halfway both ways with only c11 at 255, the cross term
      // is 16320 and m is 63.
      const int32_t m = std::clamp(c00 + ((fx * (c10 - c00) + fy * (c01 - c00) +
                                           (((c11 + c00 - c10 - c01) * fx * fy) >> 8)) >>
                                          8),
                                   0, 255);
      if (m == 0) continue;
      const uint32_t word = PL31ImgGetPixel(&image, x, y);
      uint8_t luma = static_cast<uint8_t>(word >> 16);
      uint8_t u = static_cast<uint8_t>(word >> 8);
      uint8_t v = static_cast<uint8_t>(word);
      luma_step(luma, m, k);
      const int64_t e = int64_t{flatten} * m / 100;
      if (e >= 1) {
        // Within 64 of the reference the last factor is negative and U moves toward it: U 100,
        // reference 128 and e 100 give a step of 3. This runs before the foundation, which then
        // pulls the flattened U.
        const int64_t d = u - floor_u;
        u = static_cast<uint8_t>(
            std::clamp<int64_t>(u + ((e * d * (std::abs(d) - 64)) >> 15), 0, 255));
      }
      chroma_step(u, v, m, k);
      PL31ImgSetPixel(&image, x, y, static_cast<uint32_t>(luma) << 16 | u << 8 | v);
    }
  }
}

// A view on the same pixels, not a copy: writing through it changes the original image, and it
// must not be released.
SkinImage rows_of(const SkinImage& image, int32_t row, int32_t height) {
  SkinImage view = image;
  PL31ImgOffset(&view, 0, row);
  view.height = height;
  return view;
}

// The valid rectangle is reset to the whole view, because the original one counts rows from the
// full mask's top.
Mask mask_rows(const Mask& mask, int32_t row, int32_t height) {
  Mask view = mask;
  view.data = mask.data + ptrdiff_t{row} * mask.pitch;
  view.height = height;
  view.valid = {0, 0, mask.width, height};
  return view;
}

// Holds its views and mask by value, so a job does not depend on the locals it was built from.
// Jobs are filled by position, so the field order must match the initialisers below.
struct BeautyJob {
  MemHandle memory;
  SkinImage source;
  SkinImage destination;
  Mask mask;
  int32_t scale, lift, flatten, strength;
  uint32_t colour;
  int32_t result;
};

}  // namespace

extern "C" {

// Edits the destination in place. The source is only checked for its size, so the pixels to
// beautify must already be in the destination.
int32_t PL31SkinBeautyByMaskEx(MemHandle, const SkinImage* source, const SkinImage* destination,
                               const Mask* mask, int32_t s, int32_t lift, int32_t flatten,
                               int32_t strength, uint32_t colour) {
  if (source == nullptr || destination == nullptr || mask == nullptr) return kErrInvalidParam;
  if (source->width != destination->width || source->height != destination->height) {
    return kErrInvalidParam;
  }
  if (mask->data == nullptr || s < 1 || (lift == 0 && strength == 0 && flatten == 0)) return kOk;
  Rect box = skin_box(*mask);
  if (box.left >= box.right) return kOk;
  // One more cell on each side, since interpolation spreads a skin cell's weight into its
  // neighbours.
  box = {std::max(box.left - 1, 0), std::max(box.top - 1, 0), std::min(box.right + 1, mask->width),
         std::min(box.bottom + 1, mask->height)};
  // From mask cells to pixels, widened outward to multiples of 4: with s = 3, cells 3 to 7 cover
  // pixels 9 to 21 and become 8 to 24. Only the right end needs capping at the image width.
  const int64_t x0 = (int64_t{s} * box.left) & ~int64_t{3};
  const int64_t x1 =
      std::min<int64_t>((int64_t{s} * box.right + 3) & ~int64_t{3}, destination->width);
  const Rect columns = {static_cast<int32_t>(x0), s * box.top, static_cast<int32_t>(x1),
                        std::min(s * box.bottom, destination->height)};
  if (columns.left >= columns.right || columns.top >= columns.bottom) return kOk;
  const Strengths k = {std::clamp(lift, 0, 256), std::max(strength, 0), target_of(colour)};
  // Only the generic kernel flattens, so a nonzero `flatten` bypasses the layout kernels. Exactly
  // one of the two paths runs; running both would apply the effect twice.
  if (flatten != 0 || !run_layout_kernel(*destination, *mask, s, columns, k)) {
    generic_kernel(*destination, *mask, s, columns, k, flatten);
  }
  return kOk;
}

int32_t PL31SkinBeauty_Job(void* job) {
  auto& record = *static_cast<BeautyJob*>(job);
  record.result = PL31SkinBeautyByMaskEx(record.memory, &record.source, &record.destination,
                                         &record.mask, record.scale, record.lift, record.flatten,
                                         record.strength, record.colour);
  return record.result;
}

// Runs in two passes: the pieces are done in the destination, then the seam bands in private
// copies, which finally overwrite the rows around each seam. The copies must be taken before the
// first pass, or those rows would be lifted twice.
int32_t PL31SkinBeauty_Parallel(PL31Pool* pool, MemHandle memory, const SkinImage* source,
                                const SkinImage* destination, const Mask* mask, int32_t s,
                                int32_t lift, int32_t strength, uint32_t colour) {
  if (source == nullptr || destination == nullptr || mask == nullptr) return kErrInvalidParam;
  const int32_t n = std::clamp(PL31Thread_GetCounts(), 1, kMaxPieces);
  if (source->width != destination->width || source->height != destination->height) {
    return kErrInvalidParam;
  }
  if (mask->data == nullptr || s < 1) return kOk;
  Rect box = skin_box(*mask);
  if (box.left >= box.right) return kOk;
  box = {std::max(box.left - 1, 0), std::max(box.top - 1, 0), std::min(box.right + 1, mask->width),
         std::min(box.bottom + 1, mask->height)};
  const int64_t pixels = int64_t{source->width} * source->height;
  // Bytes per piece, growing with the photo: up to 0x200000 pixels each piece gets 0x380000, so
  // eight pieces take 28 MiB.
  const int32_t pool_size = pixels > 0x1000000   ? 0xA00000
                            : pixels > 0x500000  ? 0x800000
                            : pixels <= 0x200000 ? 0x380000
                                                 : 0x400000;
  Buffer<uint8_t> blocks = Buffer<uint8_t>::allocate(memory, int64_t{n} * pool_size);
  // The first n entries serve the pieces, the last n the seams.
  Buffer<BeautyJob> jobs = Buffer<BeautyJob>::zeroed(memory, 2 * n);
  if (!blocks || !jobs) return kErrOutOfMemory;
  MemHandle pools[kMaxPieces] = {};
  SkinImage seams[kMaxPieces] = {};
  // Declared after `blocks`, so it runs before that buffer is freed; the pools live inside it. The
  // null checks let it clean up after a setup that stopped halfway.
  ScopeExit release([&] {
    for (int32_t i = 0; i < n; ++i) {
      if (pools[i] != nullptr) MMemMgrDestroy(pools[i]);
      if (seams[i].plane[0] != nullptr) PL31ImgRelease(memory, &seams[i]);
    }
  });
  for (int32_t i = 0; i < n; ++i) {
    pools[i] = MMemMgrCreate(blocks.data() + int64_t{i} * pool_size, pool_size);
    if (pools[i] == nullptr) return kErrOutOfMemory;
  }
  // Pieces of whole mask rows; the two mask rows at each seam are redone from the first pass's
  // input, since a piece cannot blend across its last row.
  const int32_t rows = box.height();
  int32_t starts[kMaxPieces + 1];
  // Ten rows in four pieces start at 0, 2, 5, 7 and end at 10. With fewer rows than pieces some
  // starts coincide, and those empty pieces are skipped below.
  for (int32_t i = 0; i <= n; ++i) starts[i] = box.top + rows * i / n;
  void* first[kMaxPieces];
  void* second[kMaxPieces];
  int32_t seam_count = 0;
  for (int32_t i = 1; i < n; ++i) {
    const int32_t seam = starts[i];
    // A seam needs a mask row of the box on both sides and all its 2 * s image rows. The copy-back
    // loop repeats this test and must stay identical, or bands would land on the wrong seam.
    if (seam - 1 < box.top || seam + 1 > box.bottom || s * (seam + 1) > source->height) continue;
    SkinImage& copy = seams[seam_count];
    int32_t result = PL31ImgCreate(memory, &copy, destination->format, destination->width, 2 * s);
    if (result != kOk) return result;
    PL31ImgChunky2Plannar(&copy);
    const SkinImage band = rows_of(*destination, s * (seam - 1), 2 * s);
    if ((result = PL31ImgCpy(&band, &copy)) != kOk) return result;
    // Source and destination are both the private copy. The pool is one a piece used in the first
    // pass, so the two passes must not overlap.
    jobs[n + seam_count] = {
        pools[seam_count], copy,   copy, mask_rows(*mask, seam - 1, 2), s, lift, 0,
        strength,          colour, kOk};
    second[seam_count] = &jobs[n + seam_count];
    ++seam_count;
  }
  int32_t pieces = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t top = starts[i];
    const int32_t height = starts[i + 1] - top;
    if (height <= 0) continue;
    // The last mask row may reach past the image: with s = 4 and 10 image rows, the mask row
    // starting at pixel 8 has only 2 left.
    const int32_t image_rows = std::min(s * height, source->height - s * top);
    jobs[pieces] = {pools[pieces],
                    rows_of(*source, s * top, image_rows),
                    rows_of(*destination, s * top, image_rows),
                    mask_rows(*mask, top, height),
                    s,
                    lift,
                    0,
                    strength,
                    colour,
                    kOk};
    first[pieces] = &jobs[pieces];
    ++pieces;
  }
  PL31DoWork_Parallel(pool, PL31SkinBeauty_Job, first, pieces);
  for (int32_t i = 0; i < pieces; ++i) {
    // An error here leaves the destination partly processed, as other pieces have already written
    // to it.
    if (jobs[i].result != kOk) return jobs[i].result;
  }
  PL31DoWork_Parallel(pool, PL31SkinBeauty_Job, second, seam_count);
  for (int32_t i = 0; i < seam_count; ++i) {
    const BeautyJob& job = jobs[n + i];
    if (job.result != kOk) return job.result;
  }
  // `k` counts the packed copies and `i` the seams, so skipped seams do not shift the pairing.
  for (int32_t i = 0, k = 0; i + 1 < n && k < seam_count; ++i) {
    const int32_t seam = starts[i + 1];
    if (seam - 1 < box.top || seam + 1 > box.bottom || s * (seam + 1) > source->height) continue;
    const SkinImage band = rows_of(*destination, s * (seam - 1), 2 * s);
    const int32_t result = PL31ImgCpy(&seams[k++], &band);
    if (result != kOk) return result;
  }
  return kOk;
}

int32_t PL31SkinBeautyByMask(SkinEngine* engine, const SkinImage* source,
                             const SkinImage* destination) {
  if (const int32_t result = check_images(engine, source, destination)) return result;
  const SkinLevels& levels = engine->levels;
  // A complexion of 50 gives a lift of 96 and 100 gives 192; from 134 on it stays at 256. The
  // product is taken in 64 bits so that a large level cannot overflow before the clamp.
  const int32_t lift =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{levels.complexion} * 96 / 50, 0, 256));
  const int32_t strength = foundation_strength(levels.complexion_colour_level);
  const Mask mask = engine->mask;
  if (engine->multi_thread != 0) {
    return PL31SkinBeauty_Parallel(engine->pool, engine->memory, source, destination, &mask,
                                   engine->mask_scale, lift, strength, levels.complexion_colour);
  }
  return PL31SkinBeautyByMaskEx(engine->memory, source, destination, &mask, engine->mask_scale,
                                lift, 0, strength, levels.complexion_colour);
}

}  // extern "C"
}  // namespace quarnel
