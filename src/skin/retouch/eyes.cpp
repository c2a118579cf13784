// Eye brightening: eye rectangles from the eye centres, and the tuning that amplifies the bright
// detail of the luma inside each eye's mask through a three-level block pyramid.
//
// Each row of a level is smoothed by a recursive filter run backwards and forwards, whose weight
// falls with the difference it meets (an edge-stopping filter); what lies above the mean of the
// two passes is detail, and is raised by gain * mask / 2048.
#include <algorithm>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/image/image.h"
#include "base/numeric.h"
#include "skin/blocks.h"
#include "skin/masks.h"
#include "skin/retouch/retouch_entry.h"
#include "skin/retouch/spots.h"
#include "skin/retouch/tuning_tables.h"

namespace quarnel {
namespace {

// Sorts the direction from the first centre to the second by its longer axis. The diagonals are
// not shared evenly: dx = 10 with dy = 10 or -10 is upright, while dx = -10 with dy = 10 or -10
// falls through to kOrient180, as do two coinciding centres. A step of (4, -50) gives kOrient90.
int32_t orientation_of(Point left, Point right) {
  const int64_t dx = int64_t{right.x} - left.x;
  const int64_t dy = int64_t{right.y} - left.y;
  if (dx > 0 && dx >= std::abs(dy)) return kOrientUpright;
  if (dy < 0 && -dy > std::abs(dx)) return kOrient90;
  if (dy > 0 && dy > std::abs(dx)) return kOrient270;
  return kOrient180;
}

// In 64 bits: the level is stored unclamped.
int64_t gain_for(int32_t level_index, int32_t ratio, int32_t level) {
  // The finest band has a fixed gain; the coarser two take a rounded percentage of the level.
  // Level 50 gives (24 * 50 + 50) / 100 = 12 at index 1 and 8 at index 2, or 7 there when ratio is
  // 2.
  if (level_index == 0) return 4;
  const int64_t percent = level_index == 1 ? 24 : ratio == 2 ? 14 : 16;
  return (percent * level + 50) / 100;
}

// One row of a level: p is a copy of the row, out the row itself.
template <typename T>
void tune_row(const T* p, T* out, int32_t width, const uint8_t* weights, const uint8_t* table,
              int64_t gain, bool band, int32_t* back) {
  const int32_t low = band ? -128 : 0;
  const int32_t high = band ? 127 : 255;
  int32_t r = p[width - 1];  // NOLINT(bugprone-signed-char-misuse): band values are signed.
  // k is the share kept from the running value r, looked up by its distance from the pixel. The
  // backward results are stored because the forward pass needs both values at the same pixel.
  for (int32_t i = width - 1; i >= 0; --i) {
    const int32_t k = table[std::min(std::abs(r - p[i]), 255)];
    r = (p[i] * (255 - k) + r * k + 128) >> 8;
    back[i] = std::clamp(r, low, high);
  }
  r = p[0];  // NOLINT(bugprone-signed-char-misuse): band values are signed.
  for (int32_t i = 0; i < width; ++i) {
    const int32_t m = weights[i];
    // In a band the filter also runs through unmasked pixels. In the coarse level it stands still
    // there, so r carries the last masked result, or p[0] at the start, over the gap and the
    // surroundings do not feed into it.
    if (band || m != 0) {
      const int32_t k = table[std::min(std::abs(r - p[i]), 255)];
      r = (p[i] * (255 - k) + r * k + 128) >> 8;
    }
    if (m == 0) continue;
    const int32_t diff = p[i] - ((r + back[i]) >> 1);
    // A band raises positive detail only. The coarse level also lets -2 and -1 through, which
    // lowers the pixel slightly instead of cutting off sharply at the mean.
    if (band ? diff > 0 : diff > -3) {
      // The shifts by 3 and 8 make up the division by 2048. With p = 100, diff = 10, gain = 12 and
      // m = 255: 30604 >> 3 = 3825, and (25600 + 3825) >> 8 = 114.
      out[i] = static_cast<T>(
          std::clamp<int64_t>((p[i] * 256 + ((diff * gain * m + 4) >> 3)) >> 8, low, high));
    }
  }
}

// Tunes one pyramid level in place, row by row. The mask must be at least one pixel wide, since
// its width is a divisor below; PL31EyeTuningByMask returns before calling when it is not.
[[nodiscard]] int32_t tune_level(MemHandle memory, const PL31CB& block, bool band, const Mask& eye,
                                 int64_t gain) {
  PL31B inner{};
  PL31BE_ValidBlock(&inner, &block);
  if (inner.width <= 0 || inner.height <= 0) return kOk;
  const bool steep = band && inner.width / eye.width >= 2;
  const uint8_t* table = (steep ? kSteepWeights : kGentleWeights).data();
  auto row_copy = Buffer<uint8_t>::allocate(memory, inner.width);
  auto back = Buffer<int32_t>::allocate(memory, inner.width);
  auto weights = Buffer<uint8_t>::allocate(memory, inner.width);
  if (!row_copy || !back || !weights) return kErrOutOfMemory;
  // Steps of 16.16 fixed point pick the nearest mask pixel for each block pixel. A 30-wide mask
  // over 60 columns gives sx = 32768, so column 59 reads mask column 29. Rounding the step down
  // keeps the index inside the mask.
  const int64_t sx = int64_t{eye.width} * 65536 / inner.width;
  const int64_t sy = int64_t{eye.height} * 65536 / inner.height;
  for (int32_t y = 0; y < inner.height; ++y) {
    const uint8_t* mask_row = eye.data + static_cast<ptrdiff_t>((y * sy) >> 16) * eye.pitch;
    for (int32_t x = 0; x < inner.width; ++x) weights[x] = mask_row[(x * sx) >> 16];
    uint8_t* row = inner.data + static_cast<ptrdiff_t>(y) * inner.pitch;
    std::copy_n(row, inner.width, row_copy.data());
    // Band samples are signed bytes held in unsigned storage; read as unsigned, a detail of -1
    // would count as 255.
    if (band) {
      tune_row(reinterpret_cast<const int8_t*>(row_copy.data()), reinterpret_cast<int8_t*>(row),
               inner.width, weights.data(), table, gain, true, back.data());
    } else {
      tune_row(row_copy.data(), row, inner.width, weights.data(), table, gain, false, back.data());
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

// Finds the power of two by which both sides are divided until the area fits the limit. For 1000 x
// 800 and 65536, ratio 2 leaves 200000, still too many, and ratio 4 leaves 250 * 200 = 50000, so
// the answer is 4.
int32_t PL31_GetReduceRatio(const Rect* rect, int32_t limit) {
  const int64_t w = rect->width();
  const int64_t h = rect->height();
  if (w * h <= limit) return 1;
  int32_t ratio = 2;
  while ((w / ratio) * (h / ratio) > limit) ratio *= 2;
  return ratio;
}

// Narrows the image record itself, so callers pass a copy when they still need the whole image.
// The offset is taken before the width and height are replaced by those of the rectangle.
int32_t PL31SetRectOnImg(SkinImage* image, const Rect* rect) {
  PL31ImgChunky2Plannar(image);
  const int32_t code = PL31ImgOffset(image, rect->left, rect->top);
  image->width = rect->width();
  image->height = rect->height();
  return code;
}

// Puts a box around each centre, sized as a fraction of the face, with other fractions when the
// head lies sideways. The memory handle and the image are not used. If the second centre is
// refused, the first rectangle has already been written.
int32_t PL31SetEyeRect(MemHandle, const SkinImage*, const Rect* face, int32_t orientation,
                       const Point* centres, Rect* left, Rect* right) {
  if (centres == nullptr) return kSkinEyeNotFound;
  const bool turned = orientation == kOrient90 || orientation == kOrient270;
  const int32_t gx = turned ? (face->width() + 5) / 10 : (face->width() + 3) / 6;
  const int32_t gy = turned ? (face->height() + 4) / 8 : (face->height() + 5) / 10;
  Rect* out[2] = {left, right};
  for (int i = 0; i < 2; ++i) {
    const Point c = centres[i];
    if (c.x < face->left || c.x > face->right || c.y < face->top || c.y > face->bottom) {
      return kSkinCentreOutsideFace;
    }
    Rect& r = *out[i];
    // The start is rounded up and the size down to multiples of 4, so the box never grows past the
    // face. For a face from 0 to 600, gx = 100 and c.x = 201: left = 104 and right = 104 + 196 =
    // 300.
    r.left = (std::max(c.x - gx, face->left) + 3) & ~3;
    r.right = r.left + ((std::min(c.x + gx, face->right) - r.left) & ~3);
    r.top = (std::max(c.y - gy, face->top) + 3) & ~3;
    r.bottom = r.top + ((std::min(c.y + gy, face->bottom) - r.top) & ~3);
  }
  return kOk;
}

// Reads eight points, four for each eye, and boxes each group. The box is widened outwards to
// multiples of 4, then by the margin e, and cut to the face, so an edge that meets the face border
// may lose the alignment.
int32_t PL31SetRtEyeByOutline(const Rect* face, const Point* points, Rect* left, Rect* right) {
  // A 600 x 800 face gives 600 / 32 = 18, rounded up to 20. The margin stops at 32 and is 0 when
  // the shorter side is below 32.
  const int32_t e = std::min(((std::min(face->width(), face->height()) / 32) + 3) & ~3, 32);
  Rect* out[2] = {left, right};
  for (int i = 0; i < 2; ++i) {
    const Rect box = extremes({points + 4 * i, 4});
    const int32_t min_x = box.left, max_x = box.right, min_y = box.top, max_y = box.bottom;
    *out[i] = {std::max(face->left, (min_x & ~3) - e), std::max(face->top, (min_y & ~3) - e),
               std::min(face->right, ((max_x + 3) & ~3) + e),
               std::min(face->bottom, ((max_y + 3) & ~3) + e)};
  }
  return kOk;
}

// The mask is smaller than the view by ratio, so the block is the mask size times ratio. Only
// plane 0 is analysed and tuned.
int32_t PL31EyeTuningByMask(MemHandle memory, SkinImage* view, int32_t level, const Mask* eye,
                            int32_t ratio) {
  const int32_t width = eye->width * ratio;
  const int32_t height = eye->height * ratio;
  if (width < 1 || height < 1 || eye->width < 1 || eye->height < 1) return kOk;
  PL31IPB pyramid{};
  // Registered before the pyramid is created, so every later return, including a failed creation,
  // releases it.
  ScopeExit release([&] { PL31IPB_Release(memory, &pyramid); });
  const int32_t block[2] = {width, height};
  const MarginRect margins{16, 16, 16, 16};
  const MarginRect minimum{8, 8, 8, 8};
  if (const int32_t code = PL31IPB_Create(memory, &pyramid, view->format, view->width, view->height,
                                          block, &margins, &minimum, 3, 0, 1);
      code != kOk) {
    return code;
  }
  if (PL31IPB_SetPosEx(&pyramid, 0, 0, width, height, view->width, view->height) == 0) return kOk;
  PL31IPB_UpdateBlock(&pyramid, view, 1);
  PL31PB& luma = pyramid.plane[0];
  if (const int32_t code = PL31PB_Analysis(memory, &luma, nullptr); code != kOk) return code;
  // With a reduced mask the finest band is left alone and tuning starts at index 1. Index 2 is the
  // coarse remainder, which is tuned as unsigned pixels rather than as a band.
  for (int32_t j = ratio == 1 ? 0 : 1; j <= 2; ++j) {
    const bool band = j < 2;
    const int32_t code = tune_level(memory, band ? luma.band[j] : luma.gauss[j], band, *eye,
                                    gain_for(j, ratio, level));
    if (code != kOk) return code;
  }
  // Must run from coarse to fine: gauss[1] is rebuilt from the tuned gauss[2], and gauss[0] then
  // needs that new gauss[1].
  for (int32_t j = 1; j >= 0; --j) {
    if (const int32_t code =
            PL31CB_Synthesis(memory, &luma.gauss[j], &luma.band[j], &luma.gauss[j + 1]);
        code != kOk) {
      return code;
    }
  }
  PL31IPB_UpdateBlock(&pyramid, view, 0);
  return kOk;
}

// The source serves only to build the masks; the tuning reads and writes the destination, which
// must therefore already hold the picture to brighten.
int32_t PL31EyeShining(MemHandle memory, const SkinImage* source, const Rect* face,
                       int32_t orientation, const Point* centres, int32_t level,
                       SkinImage* destination) {
  const int32_t ratio = PL31_GetReduceRatio(face, 65536);
  Mask masks[2] = {};
  ScopeExit release([&] {
    PL31MaskRelease(memory, &masks[0]);
    PL31MaskRelease(memory, &masks[1]);
  });
  const Rect aligned{(face->left + 3) & ~3, (face->top + 3) & ~3, face->right & ~3,
                     face->bottom & ~3};
  // Small faces are left as they are: 100 x 100 still passes, 100 x 96 does not. The empty test
  // also catches an inverted rectangle, where -200 * -100 would look like a large area.
  if (int64_t{aligned.width()} * aligned.height() <= 9999 || aligned.empty()) return kOk;
  Rect eyes[2] = {};
  if (const int32_t code =
          PL31SetEyeRect(memory, source, &aligned, orientation, centres, &eyes[0], &eyes[1]);
      code != kOk) {
    return code;
  }
  if (const int32_t code = PL31DoubleEyeMask(memory, source, &aligned, orientation, ratio, &eyes[0],
                                             &eyes[1], &masks[0], &masks[1]);
      code != kOk) {
    return code;
  }
  for (int i = 0; i < 2; ++i) {
    if (masks[i].data == nullptr || eyes[i].empty()) continue;
    // Copies the record, not the pixels, so the view can be narrowed to one eye while the writes
    // still reach the destination.
    SkinImage view = *destination;
    (void)PL31SetRectOnImg(&view, &eyes[i]);  // Answers the offset's kOk.
    if (const int32_t code = PL31EyeTuningByMask(memory, &view, level, &masks[i], ratio);
        code != kOk) {
      return code;
    }
  }
  return kOk;
}

// A level of 0 or below is accepted here and makes run_effect return early later.
int32_t QPL_SetEyeBrightLevel(SkinEngine* engine, int32_t level) {
  return set_level(engine, &SkinLevels::eye_bright, level);
}

}  // extern "C"

namespace {

// The eyes of each face with an eye-centre rule for its landmark set brightened at `level`.
int32_t brighten_eyes(const SkinEngine& engine, const SkinImage& from, SkinImage& to,
                      int32_t level) {
  int32_t result = kOk;
  // Stops at the first face whose result is not kOk. The two codes for nothing found are turned
  // into kOk at the end; others, such as kSkinCentreOutsideFace, reach the caller.
  for (int32_t i = 0; i < engine.face_count && result == kOk; ++i) {
    if (engine.outlines == nullptr) continue;
    const OutlineEntry& outline = engine.outlines[i];
    const Point* points = outline.points;
    if (points == nullptr) continue;
    Point centres[2];
    // The small set gives each centre as the mean of the two eye corners; the full set also uses
    // the top and bottom points. The left eye must come first, because the orientation is read
    // from the first centre to the second.
    if (outline.count == kKeyPointCount) {
      centres[0] = landmark_mean(points, {place_in(kKeyPointSlots, kLeftEyeOuter),
                                          place_in(kKeyPointSlots, kLeftEyeInner)});
      centres[1] = landmark_mean(points, {place_in(kKeyPointSlots, kRightEyeInner),
                                          place_in(kKeyPointSlots, kRightEyeOuter)});
    } else if (outline.count == kLandmarkCount) {
      centres[0] =
          landmark_mean(points, {kLeftEyeOuter, kLeftEyeInner, kLeftEyeTop, kLeftEyeBottom});
      centres[1] =
          landmark_mean(points, {kRightEyeInner, kRightEyeOuter, kRightEyeTop, kRightEyeBottom});
    } else {
      continue;  // No eye centres are defined for other landmark sets.
    }
    const Rect face = clip_to_image(engine.rects[i], from);
    result = PL31EyeShining(engine.memory, &from, &face, orientation_of(centres[0], centres[1]),
                            centres, level, &to);
  }
  return result == kSkinEyeNotFound || result == kSkinNoSkin ? kOk : result;
}

}  // namespace

extern "C" {

int32_t QPL_Eye_Brightening(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                            void*) {
  return run_effect(engine, source, destination, &SkinLevels::eye_bright, brighten_eyes);
}

}  // extern "C"
}  // namespace quarnel
