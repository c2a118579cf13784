// Skin mend and the reflector: luma lifts on the skin of packed Y0 U Y1 V images, through the
// per-pixel mask walker.
#include <algorithm>
#include <cstdlib>

#include "base/colour/colour.h"
#include "base/image/formats.h"
#include "base/image/image.h"
#include "base/layout.h"
#include "skin/soften/colour.h"
#include "skin/soften/entry.h"
#include "skin/soften/mask_walk.h"

namespace quarnel {
namespace {

struct WorkRect {
  Rect cells;     // Mask cells, right edge clamped to the image.
  uint8_t* data;  // The first pixel of the cells.
};

// Mend and the reflector serve packed Y0 U Y1 V only; other layouts are left as they are.
constexpr Layout kServed = Layout::kYuyv;
constexpr LayoutInfo kInfo = describe(kServed);

// 0 with an empty rectangle when there is nothing to do.
int32_t work_rect(const SkinImage& source, const SkinImage& destination, const Mask& mask,
                  int32_t s, WorkRect& out) {
  out = {};
  if (source.width != destination.width || source.height != destination.height) {
    return kErrInvalidParam;
  }
  if (mask.data == nullptr || s < 1 || layout_of_skin(source.format) != kServed) return kOk;
  const Rect box = skin_box(mask);
  const int64_t x0 = (int64_t{s} * box.left) & ~int64_t{3};
  const int64_t x1 = std::min<int64_t>((int64_t{s} * box.right + 3) & ~int64_t{3}, source.width);
  if (x0 >= x1 || box.top >= box.bottom) return kOk;
  out.cells = {static_cast<int32_t>(x0 / s), box.top, static_cast<int32_t>(x1 / s), box.bottom};
  if (out.cells.left >= out.cells.right) {
    out.cells = {};
    return kOk;
  }
  out.data = destination.plane[0] + ptrdiff_t{s} * box.top * destination.pitch[0] +
             ptrdiff_t{s} * out.cells.left * kInfo.pixel_bytes;
  return kOk;
}

// The samples of one pixel pair of the served layout.
struct PairSamples {
  uint8_t& y0;
  uint8_t& y1;
  uint8_t& u;
  uint8_t& v;
};

// Walks the pixel pairs of the rectangle with their mask values; `pair` changes one pair.
template <typename Pair>
void walk_pairs(uint8_t* data, int32_t pitch, const Mask& mask, const Rect& rect, int32_t s,
                Pair pair) {
  MaskWalk walk(mask, s);
  const int32_t x_begin = s * rect.left;
  const int32_t x_end = s * rect.right;
  for (int32_t y = s * rect.top; y < s * rect.bottom; ++y) {
    walk.row(y);
    uint8_t* row = data + ptrdiff_t{y - s * rect.top} * pitch;
    for (int32_t x = x_begin; x < x_end; x += 2) {
      const int32_t m0 = walk.value(x);
      const int32_t m1 = walk.value(x + 1);
      if ((m0 | m1) == 0) continue;
      const int32_t column = x - x_begin;
      pair(PairSamples{row[kInfo.y_at(column)], row[kInfo.y_at(column + 1)],
                       row[kInfo.u_at(column)], row[kInfo.v_at(column)]},
           m0, m1);
    }
  }
}

// What the two cell kernels share: their checks, a curve from a quadratic Bezier through three
// points whose entries from `flat_from` on are 256, and the walk over the pairs.
struct CellCurve {
  int32_t points[6];
  int32_t flat_from;
};

template <typename Pair>
int32_t curve_kernel(MemHandle memory, uint8_t* data, int32_t pitch, const Mask* mask,
                     const Rect* rect, int32_t s, int32_t level, const CellCurve& shape,
                     Pair pair) {
  if (data == nullptr || mask == nullptr || rect == nullptr || s == 0) return kErrInvalidParam;
  if (level == 0) return kOk;
  int32_t curve[256];
  const int32_t* p = shape.points;
  const int32_t result = _QuadBezierLUT(memory, p[0], p[1], p[2], p[3], p[4], p[5], curve);
  if (result != kOk) return result;
  std::fill(curve + shape.flat_from, curve + 256, 256);
  walk_pairs(data, pitch, *mask, *rect, s, [&](const PairSamples& samples, int32_t m0, int32_t m1) {
    pair(samples, m0, m1, curve);
  });
  return kOk;
}

// One mend step on a pixel of the pair; `round` adds the blue blend's rounding term.
void mend_pixel(uint8_t& luma, uint8_t& u, uint8_t& v, int32_t m, int64_t ky, int64_t kc,
                const int32_t* curve, bool round) {
  if (luma == 0) return;
  const int64_t w = (m * ky) >> 8;
  if (w <= 0) return;
  const int64_t t = (luma * w) >> 8;
  const int32_t lifted =
      static_cast<int32_t>(std::clamp<int64_t>((luma * (256 - t) + 256 * t) >> 8, 0, 255));
  uint32_t rgb = 0;
  PL31YUV2RGB(static_cast<uint32_t>(lifted) << 16 | u << 8 | v, &rgb);
  const int32_t r = rgb >> 16 & 255, g = rgb >> 8 & 255;
  int64_t b = rgb & 255;
  const int64_t o = (m * curve[std::abs(g - static_cast<int32_t>(b))] * kc) >> 8;
  b = std::clamp<int64_t>((163 * (g * o + b * (25600 - o)) + (round ? 1 << 21 : 0)) >> 22, 0, 255);
  uint32_t yuv = 0;
  PL31RGB2YUV(
      static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b),
      &yuv);
  luma = static_cast<uint8_t>(yuv >> 16);
  u = static_cast<uint8_t>(yuv >> 8);
  v = static_cast<uint8_t>(yuv);
}

using Worker = int32_t (*)(SkinEngine*, const SkinImage*, const SkinImage*);

// The entry of mend and the reflector; `level` gates it before the mask is built.
int32_t mask_effect(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                    int32_t EffectLevel(const SkinEngine&), Worker worker) {
  EffectImages images;
  int32_t result = open_effect(engine, source, destination, images);
  if (result != kOk) return result;
  if (source != destination) return kErrInvalidParam;
  if (EffectLevel(*engine) <= 0) return kOk;
  if ((result = PL31ImgChunky2Plannar(&images.source)) != kOk) return result;
  if ((result = PL31ImgChunky2Plannar(&images.destination)) != kOk) return result;
  make_even(images);
  result = QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr);
  if (result != kOk) return api_result(result);
  return api_result(worker(engine, &images.source, &images.destination));
}

// A YUYV kernel over the mask cells of `rect`, writing in place at `data`.
using CellKernel = int32_t (*)(MemHandle memory, uint8_t* data, int32_t pitch, const Mask* mask,
                               const Rect* rect, int32_t s, int32_t level);
// An effect on images with a given mask, scale and level.
using MaskedEffect = int32_t (*)(MemHandle memory, const SkinImage* source,
                                 const SkinImage* destination, const Mask* mask, int32_t s,
                                 int32_t level);

// Runs the kernel over the cells of the mask's skin that lie in the image.
int32_t on_skin_cells(MemHandle memory, const SkinImage* source, const SkinImage* destination,
                      const Mask* mask, int32_t s, int32_t level, CellKernel kernel) {
  if (source == nullptr || destination == nullptr || mask == nullptr) return kErrInvalidParam;
  WorkRect work;
  const int32_t result = work_rect(*source, *destination, *mask, s, work);
  if (result != kOk || work.data == nullptr) return result;
  return kernel(memory, work.data, destination->pitch[0], mask, &work.cells, s, level);
}

// Runs the effect with the context's mask and scale.
int32_t with_context_mask(SkinEngine* engine, const SkinImage* source, const SkinImage* destination,
                          int32_t SkinLevels::*level, MaskedEffect effect) {
  const int32_t result = check_images(engine, source, destination);
  if (result != kOk) return result;
  const Mask mask = engine->mask;
  return effect(engine->memory, source, destination, &mask, engine->mask_scale,
                engine->levels.*level);
}

}  // namespace

extern "C" {

int32_t _SkinMendByMask_YUYV(MemHandle memory, uint8_t* data, int32_t pitch, const Mask* mask,
                             const Rect* rect, int32_t s, int32_t level) {
  const auto ky = static_cast<int64_t>(1.6 * level);
  const auto kc = static_cast<int64_t>(0.6 * level);
  return curve_kernel(memory, data, pitch, mask, rect, s, level, {{0, 0, 25, 255, 50, 255}, 50},
                      [&](const PairSamples& pair, int32_t m0, int32_t m1, const int32_t* curve) {
                        mend_pixel(pair.y0, pair.u, pair.v, m0, ky, kc, curve, true);
                        mend_pixel(pair.y1, pair.u, pair.v, m1, ky, kc, curve, false);
                      });
}

int32_t PL31SkinMendByMaskEx(MemHandle memory, const SkinImage* source,
                             const SkinImage* destination, const Mask* mask, int32_t s,
                             int32_t level) {
  return on_skin_cells(memory, source, destination, mask, s, level, _SkinMendByMask_YUYV);
}

int32_t PL31SkinMendByMask(SkinEngine* engine, const SkinImage* source,
                           const SkinImage* destination) {
  return with_context_mask(engine, source, destination, &SkinLevels::mend, PL31SkinMendByMaskEx);
}

int32_t QPL_SkinMend(SkinEngine* engine, const SkinImage* source, SkinImage* destination, void*) {
  return mask_effect(
      engine, source, destination, [](const SkinEngine& e) { return e.levels.mend; },
      PL31SkinMendByMask);
}

int32_t _ReflectorEffect_YUYV(MemHandle memory, uint8_t* data, int32_t pitch, const Mask* mask,
                              const Rect* rect, int32_t s, int32_t level) {
  return curve_kernel(memory, data, pitch, mask, rect, s, level, {{0, 0, 50, 170, 255, 210}, 256},
                      [&](const PairSamples& pair, int32_t m0, int32_t m1, const int32_t* curve) {
                        auto light = [&](uint8_t& luma, int32_t m) {
                          if (luma == 0 || m <= 0) return;
                          const int64_t w = int64_t{level} * m;
                          luma = static_cast<uint8_t>(std::clamp<int64_t>(
                              (163 * (luma * (25600 - w) + curve[luma] * w)) >> 22, 0, 255));
                        };
                        light(pair.y0, m0);
                        light(pair.y1, m1);
                      });
}

int32_t PL31ReflectorEffectEx(MemHandle memory, const SkinImage* source,
                              const SkinImage* destination, const Mask* mask, int32_t s,
                              int32_t level) {
  return on_skin_cells(memory, source, destination, mask, s, level, _ReflectorEffect_YUYV);
}

int32_t PL31ReflectorEffect(SkinEngine* engine, const SkinImage* source,
                            const SkinImage* destination) {
  return with_context_mask(engine, source, destination, &SkinLevels::reflector,
                           PL31ReflectorEffectEx);
}

int32_t QPL_ReflectorEffect(SkinEngine* engine, const SkinImage* source, SkinImage* destination,
                            void*) {
  return mask_effect(
      engine, source, destination, [](const SkinEngine& e) { return e.levels.reflector; },
      PL31ReflectorEffect);
}

}  // extern "C"
}  // namespace quarnel
