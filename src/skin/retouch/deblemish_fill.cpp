// The fill of deblemish: each spot of the label map is replaced by a clean neighbouring patch of
// skin, cloned seamlessly so that it takes on the brightness and colour around the spot.
#include <algorithm>

#include "base/buffer.h"
#include "base/image/image.h"
#include "base/numeric.h"
#include "quarnel/seamless_clone.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

constexpr int32_t kStackEntries = 65536;
constexpr uint32_t kFiveQ16 = 0x50000;
// The mask template's value over a blemish: solved, between kCloneKeepMax and kCloneSolveMax.
constexpr uint8_t kSolveValue = 128;

// The clone engine's enum for the internal formats that reach the fill; any other has none.
constexpr int32_t kNoCloneFormat = -1;
int32_t clone_format(uint32_t format) {
  constexpr struct {
    uint32_t format;
    uint32_t clone;
  } kCloneFormats[] = {
      {kSkinI444, kCloneI444},     {kSkinYuyv, kCloneYuyv}, {kSkinUyvy, kCloneUyvy},
      {kSkinY1vy0u, kCloneY1vy0u}, {kSkinI422, kCloneI422}, {kSkinNv16, kCloneNv16},
      {kSkinI420, kCloneI420},     {kSkinNv12, kCloneNv12}, {kSkinNv21, kCloneNv21}};
  for (const auto& entry : kCloneFormats) {
    if (entry.format == format) return static_cast<int32_t>(entry.clone);
  }
  return kNoCloneFormat;
}

// The cost of a patch of the source map, or -1 when it is not clean; stops at `best`.
int64_t patch_cost(const Mask& source, const uint16_t* gradient, int32_t gradient_pitch,
                   const Rect& patch, int64_t best) {
  if (patch.left < 0 || patch.top < 0 || patch.right > source.width ||
      patch.bottom > source.height) {
    return -1;
  }
  for (int32_t y = patch.top; y < patch.bottom; ++y) {
    const uint8_t* row = source.data + static_cast<ptrdiff_t>(y) * source.pitch;
    for (int32_t x = patch.left; x < patch.right; ++x) {
      if (row[x] == 0 || row[x] == kBlemish) return -1;
    }
  }
  int64_t cost = 0;
  for (int32_t y = patch.top; gradient != nullptr && y < patch.bottom; ++y) {
    const uint16_t* row = gradient + static_cast<ptrdiff_t>(y) * gradient_pitch;
    for (int32_t x = patch.left; x < patch.right; ++x) cost += row[x];
    if (cost >= best) return best;
  }
  return cost;
}

// The patch mask: each image pixel of the patch at (x0, y0) takes the source-map label of the work
// pixel that it lies in, (x0 + i) / sx by (y0 + j) / sy. The patch starts on a multiple of 4 image
// pixels, up to 3 before its work rectangle, so the mask is sampled where it is laid rather than
// from the rectangle's corner; otherwise it lands up to 3 pixels up and left of the blemish and
// leaves its right and lower edge.
void sample_source(const Mask& source, uint32_t sx, uint32_t sy, int32_t x0, int32_t y0,
                   Plane<uint8_t>& patch_mask) {
  for (int32_t j = 0; j < patch_mask.height(); ++j) {
    const int64_t wy = std::min<int64_t>(((int64_t{y0} + j) << 16) / sy, source.height - 1);
    const uint8_t* row = source.data + static_cast<ptrdiff_t>(wy) * source.pitch;
    for (int32_t i = 0; i < patch_mask.width(); ++i) {
      const int64_t wx = std::min<int64_t>(((int64_t{x0} + i) << 16) / sx, source.width - 1);
      patch_mask.at(i, j) = row[wx];
    }
  }
}

void set_rect(const Mask& mask, const Rect& rect, uint8_t value) {
  for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, mask.height); ++y) {
    uint8_t* row = mask.data + static_cast<ptrdiff_t>(y) * mask.pitch;
    std::fill(row + std::max(rect.left, 0), row + std::min(rect.right, mask.width), value);
  }
}

// Clones the view's patch at (from_x, from_y) over (x, y) through the patch mask.
int32_t clone_patch(MemHandle memory, const SkinImage& view, int32_t from_x, int32_t from_y,
                    int32_t x, int32_t y, const Plane<uint8_t>& patch_mask) {
  const int32_t width = patch_mask.width();
  const int32_t height = patch_mask.height();
  CloneEngine* engine = nullptr;
  if (QMRX_Create(memory, kCloneTwoLevel, &engine) != kOk) return kErrOutOfMemory;
  ScopeExit release_engine([&] { QMRX_Release(engine, nullptr); });
  SkinImage patch{};
  if (PL31ImgCreate(memory, &patch, view.format, width, height) != kOk) return kErrOutOfMemory;
  ScopeExit release_patch([&] { PL31ImgRelease(memory, &patch); });
  SkinImage from = view;
  PL31ImgChunky2Plannar(&from);
  PL31ImgOffset(&from, from_x, from_y);
  from.width = width;
  from.height = height;
  if (const int32_t code = PL31ImgCpy(&from, &patch); code != kOk) return code;
  const uint32_t enum_format = static_cast<uint32_t>(clone_format(view.format));
  SkinImage templ = patch;
  templ.format = enum_format;
  int32_t code = QMRX_SetImgTemplate(engine, &templ);
  if (code != kOk) return code;
  auto mask_data = Buffer<uint8_t>::allocate(memory, int64_t{round_up(width, 4)} * height);
  if (!mask_data) return kErrOutOfMemory;
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      mask_data[row * round_up(width, 4) + column] =
          patch_mask.at(column, row) == kBlemish ? kSolveValue : 0;
    }
  }
  SkinImage mask{width, height, kCloneGray, {round_up(width, 4)}, {mask_data.data()}};
  if ((code = QMRX_SetMskTemplate(engine, &mask)) != kOk) return code;
  SkinImage target = view;
  target.format = enum_format;
  return QMRX_Clone(engine, &target, x, y, &target, nullptr, nullptr);
}

}  // namespace

extern "C" {

int32_t PL31InterPolateByMask(MemHandle memory, const SkinImage* view, const Mask* labels,
                              const uint16_t* gradient, int32_t gradient_pitch) {
  const int32_t w = labels->width;
  const int32_t h = labels->height;
  if (w <= 0 || h <= 0) return kCloneEmptyLabels;
  const uint32_t sx = (static_cast<uint32_t>(view->width) << 16) / static_cast<uint32_t>(w);
  const uint32_t sy = (static_cast<uint32_t>(view->height) << 16) / static_cast<uint32_t>(h);
  const bool fine = sx < kFiveQ16 || sy < kFiveQ16;
  Mask source{};
  if (PL31MaskCreate(memory, &source, w, h) != kOk) return kErrOutOfMemory;
  ScopeExit release_source([&] { PL31MaskRelease(memory, &source); });
  for (int32_t y = 0; y < h; ++y) {
    std::copy_n(labels->data + static_cast<ptrdiff_t>(y) * labels->pitch, w,
                source.data + static_cast<ptrdiff_t>(y) * source.pitch);
  }
  const int32_t window = fine ? 5 : 3;
  if (PL31Dilate_KeepOthers(memory, source.data, source.pitch, w, h, window, window, kBlemish) !=
      0) {
    return kErrOutOfMemory;
  }
  auto stack = Buffer<BlobPoint>::allocate(memory, kStackEntries);
  if (!stack) return kErrOutOfMemory;
  const int32_t margin = fine ? 2 : 1;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* start = labels->data + static_cast<ptrdiff_t>(y) * labels->pitch + x;
      if (*start != kBlemish) continue;
      int32_t count = 0;
      BlobBox box{};
      PL31ExtractBlob_4Con(start, labels->pitch, w, h, stack.data(), kStackEntries, &count,
                           kBlemish, kBlemishTaken, &box, {x, y});
      if (count > kStackEntries - 4) continue;
      const Rect blob{(x + box.min_x - margin) & ~3, (y + box.min_y - margin) & ~3,
                      (x + box.max_x + 3 + margin) & ~3, (y + box.max_y + 3 + margin) & ~3};
      if (!(0 < blob.left && blob.left < blob.right && blob.right < w && 0 < blob.top &&
            blob.top < blob.bottom && blob.bottom < h)) {
        continue;
      }
      const int32_t x0 = static_cast<int32_t>(((int64_t{blob.left} * sx + 32768) >> 16) & ~3);
      const int32_t wi =
          static_cast<int32_t>(((((int64_t{blob.right} * sx + 32768) >> 16) + 3) & ~3) - x0);
      const int32_t y0 = static_cast<int32_t>(((int64_t{blob.top} * sy + 32768) >> 16) & ~3);
      const int32_t hi =
          static_cast<int32_t>(((((int64_t{blob.bottom} * sy + 32768) >> 16) + 3) & ~3) - y0);
      const int32_t pw = static_cast<int32_t>(((sx >> 1) + int64_t{wi} * 65536) / sx);
      const int32_t ph = static_cast<int32_t>(((sy >> 1) + int64_t{hi} * 65536) / sy);
      if (wi <= 0 || hi <= 0 || pw <= 0 || ph <= 0) continue;
      const int32_t directions[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
      int64_t best = 65536;
      int32_t winner = -1;
      for (int32_t d = 0; d < 4; ++d) {
        const int32_t left = blob.left + directions[d][0] * pw;
        const int32_t top = blob.top + directions[d][1] * ph;
        const int64_t cost =
            patch_cost(source, gradient, gradient_pitch, {left, top, left + pw, top + ph}, best);
        if (cost >= 0 && cost < best) {
          best = cost;
          winner = d;
        }
      }
      const Rect& covered = blob;
      if (winner < 0) {
        set_rect(source, covered, kSkinLabel);
        continue;
      }
      // The source patch is held inside the view, short of its last column and row; the
      // rounding to 4 can put a neighbour that lies inside the work map a few pixels past it.
      int32_t xs = std::max(x0 + directions[winner][0] * wi, 0);
      int32_t ys = std::max(y0 + directions[winner][1] * hi, 0);
      if (xs >= view->width - 1 - wi) xs = view->width - 1 - wi;
      if (ys >= view->height - 1 - hi) ys = view->height - 1 - hi;
      // A patch larger than the view, or a blemish whose own patch would leave it, is not taken.
      if (xs < 0 || ys < 0 || x0 + wi > view->width || y0 + hi > view->height ||
          blob.left + pw > w || blob.top + ph > h) {
        continue;
      }
      auto patch_mask = Plane<uint8_t>::allocate(memory, wi, hi);
      if (!patch_mask) return kErrOutOfMemory;
      sample_source(source, sx, sy, x0, y0, patch_mask);
      if (const int32_t code = clone_patch(memory, *view, xs, ys, x0, y0, patch_mask);
          code != kOk) {
        return code;
      }
      set_rect(source, covered, kSkinLabel);
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
