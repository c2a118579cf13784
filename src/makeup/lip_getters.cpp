// The lip getters: curves, the mouth mask and the lip mask, built on first use and cached until
// the lip points change. The lip mask may be refined by hue: the lips' redness is stretched over
// its robust range and multiplied into the mask, so that teeth and skin inside the lip outline
// drop out.
#include <cstring>

#include "base/buffer.h"
#include "base/colour/colour.h"
#include "base/maths/maths.h"
#include "base/resize/resize.h"
#include "makeup/lip.h"

namespace quarnel {
namespace {

// Turns the lip points held in the engine into curves and masks, stores them there and hands out
// records that share their memory. The two curve getters use one builder and differ in scale and
// cache slot, kFixedScale being the scale of the second. In kMakeupLip14 mode the masks are drawn
// from the fixed-scale curves, in the other modes straight from the points. QFM_GetLipMask refines
// the mask if asked, smooths it and only then caches it. The getters do not notice changed inputs,
// so drop_lip_caches has to run before they build anew.
constexpr int32_t kFixedScale = 0x8000;

[[nodiscard]] int32_t build_curves(MakeupEngine& engine, Curve& outer, Curve& inner,
                                   int32_t scale) {
  if (engine.lipMode == 0) return kMakeupNoPoints;
  if (engine.lipMode == kMakeupLip4) return kMakeupBadLipMode;
  // The curves count as cached only as a pair; if either is missing, both are built again.
  if (outer.points && inner.points) return kOk;
  Curve built_outer{}, built_inner{};
  int32_t result = kOk;
  if (engine.lipMode == kMakeupLip6) {
    const Point* p = engine.lipPts;
    // The inner curve shares the corners P0 and P2 with the outer one and runs corner, inner top,
    // corner, inner bottom.
    const Point inner_points[4] = {p[0], p[4], p[2], p[5]};
    result = qfmCreateOuterLipCurve(engine.hMem, p, 4, &built_outer, scale);
    if (result == kOk)
      result = qfmCreateInnerLipCurve(engine.hMem, inner_points, 4, &built_inner, scale);
  } else {
    result = qfmCreateOuterLipCurve(engine.hMem, engine.lipOuterPts, 7, &built_outer, scale);
    if (result == kOk) {
      result = qfmCreateInnerLipCurve(engine.hMem, engine.lipInnerPts, 7, &built_inner, scale);
    }
  }
  // The outer curve may exist although the inner one failed, so both locals are released. The
  // cached curves have not been touched yet.
  if (result != kOk) {
    qfmReleaseCurve(engine.hMem, &built_outer);
    qfmReleaseCurve(engine.hMem, &built_inner);
    return result;
  }
  qfmReleaseCurve(engine.hMem, &outer);
  qfmReleaseCurve(engine.hMem, &inner);
  outer = built_outer;
  inner = built_inner;
  return kOk;
}

// The lip template as the lip mask takes it: the first plane of a gray one, else none.
bool lip_template(const MakeupEngine& engine, MakeupModel& out) {
  const uint32_t code = engine.lipModel.image.format;
  if (code != kInteriorGray && code != kInteriorGray2) return false;
  out = engine.lipModel;
  // Relabelling the copy makes a kInteriorGray2 template read as its first plane alone; the
  // engine's own record keeps its code.
  out.image.format = kInteriorGray;
  return true;
}

// Stretches the lips' redness over its robust range and multiplies it into the mask.
[[nodiscard]] int32_t refine_by_hue(MakeupEngine& engine, const AreaMask& mask) {
  // Works in two passes: the first collects a histogram of redness under the mask, the second
  // rewrites the mask from it. Needs engine.pImage, which QFM_GetLipMask checks beforehand.
  const Offscreen* image = engine.pImage;
  const int32_t w = mask.rect.width(), h = mask.rect.height();
  const int32_t pitch = round_up(w, 4);
  auto values = Buffer<uint8_t>::zeroed(engine.hMem, int64_t{pitch} * h);
  auto histogram = Buffer<int64_t>::zeroed(engine.hMem, 256);
  if (!values || !histogram) return kErrOutOfMemory;
  int64_t count = 0, sum = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t ix = mask.rect.left + x, iy = mask.rect.top + y;
      // The mask rectangle may reach beyond the image. Pixels out there are not counted and keep
      // the value 0.
      if (mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x] == 0 || ix < 0 || iy < 0 ||
          ix >= image->width || iy >= image->height) {
        continue;
      }
      const uint32_t word = qfmImgGetPixel(image, ix, iy);
      const int32_t v = 255 - qfmYUV2Hue((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
      values[static_cast<ptrdiff_t>(y) * pitch + x] = static_cast<uint8_t>(v);
      ++histogram[v];
      sum += v;
      ++count;
    }
  }
  // With nothing counted, or no redness at all, the mask stays as it is; this also keeps the gain
  // below from dividing by zero.
  if (count == 0 || sum == 0) return kOk;
  int32_t low = 0;
  // `low` is the first level where the running count exceeds 1/1024 of the pixels. Of 2048 pixels,
  // the two lowest are passed over and the third sets it. The loop always breaks, as the full
  // count is reached by level 255.
  for (int64_t running = 0; low < 256; ++low) {
    running += histogram[low];
    if (running * 1024 > count) break;
  }
  // The same share is counted down from 255 to find `high`. If no level down to low + 2 reaches
  // it, `high` stays just above `low`.
  int32_t high = low + 1;
  if (histogram[255] * 1024 > count) {
    high = 255;
  } else {
    int64_t running = histogram[255];
    for (int32_t level = 254; level >= low + 2; --level) {
      running += histogram[level];
      if (running * 1024 > count) {
        high = level;
        break;
      }
    }
  }
  // Keeps `high` a byte value when `low` is 255; the two are then equal, and the step below
  // becomes 0 instead of a division by zero.
  if (low >= 254) high = 255;
  // The gain is 8192 divided by the mean redness, so a low mean is lifted: mean 128 gives 64, mean
  // 64 gives 128.
  const int64_t gain =
      static_cast<int64_t>(8192.0f * static_cast<float>(count) / static_cast<float>(sum) + 0.5f);
  const int64_t step = high > low ? 0x100000 / (high - low) : 0;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = mask.data + static_cast<ptrdiff_t>(y) * mask.pitch;
    for (int32_t x = 0; x < w; ++x) {
      const int64_t m = row[x];
      if (m == 0) continue;
      const int64_t v = values[static_cast<ptrdiff_t>(y) * pitch + x];
      // This also clears the mask pixels outside the image, whose value is still 0.
      if (v <= low) {
        row[x] = 0;
        continue;
      }
      // Maps low..high to 0..255. With low 40 and high 140 the step is 10485, and v = 90 gives 50
      // * 10485 >> 12 = 127.
      const int64_t t = v < high ? ((v - low) * step) >> 12 : 255;
      // With gain 64 and m = 255, t = 127 gives 126 and t = 255 gives 254. Larger gains can pass
      // 255, hence the clamp.
      row[x] = static_cast<uint8_t>(std::clamp<int64_t>((t * m * gain) >> 14, 0, 255));
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

int32_t QFM_GetLipCurve(MakeupEngine* engine, MakeupPoints* outer, MakeupPoints* inner) {
  if (!engine) return kErrInvalidParam;
  const int32_t result = build_curves(*engine, engine->lipOuterCurve, engine->lipInnerCurve, 1);
  if (result != kOk) return result;
  // The caller gets the cached points themselves: it must not free them, and they last only until
  // the cache is dropped.
  if (outer) *outer = engine->lipOuterCurve;
  if (inner) *inner = engine->lipInnerCurve;
  return kOk;
}

int32_t QFM_GetFloatLipCurve(MakeupEngine* engine, MakeupPoints* outer, MakeupPoints* inner) {
  if (!engine) return kErrInvalidParam;
  const int32_t result =
      build_curves(*engine, engine->lipOuterCurveF, engine->lipInnerCurveF, kFixedScale);
  if (result != kOk) return result;
  if (outer) *outer = engine->lipOuterCurveF;
  if (inner) *inner = engine->lipInnerCurveF;
  return kOk;
}

int32_t QFM_GetMouthMask(MakeupEngine* engine, MakeupAreaMask* out) {
  if (!engine) return kErrInvalidParam;
  if (engine->lipMode == 0) return kMakeupNoPoints;
  if (!engine->mouthMask.data) {
    AreaMask built{};
    int32_t result = kOk;
    if (engine->lipMode == kMakeupLip14) {
      result = QFM_GetFloatLipCurve(engine, nullptr, nullptr);
      if (result == kOk) {
        // No inner curve is passed, so the mouth opening stays part of the mask.
        result = qfmCreateLipMaskByCurve(engine->hMem, &engine->lipOuterCurveF, nullptr,
                                         kFixedScale, &built);
      }
    } else {
      Point points[6];
      // A copy is taken because the inner points are changed below and the engine's own must stay
      // as set.
      std::memcpy(points, engine->lipPts, sizeof(points));
      if (engine->lipMode == kMakeupLip4) {
        // Both inner points fall on one spot, which closes the opening between the lips.
        // kMakeupLip4 takes the middle of top and bottom, the other modes the middle of the two
        // inner points.
        points[4] = points[5] = midpoint(points[1], points[3]);
      } else {
        points[4] = points[5] = midpoint(points[4], points[5]);
      }
      MakeupModel templ{};
      const bool has_template = lip_template(*engine, templ);
      result = qfmCreateLipMask(engine->hMem, points, &built, has_template ? &templ : nullptr, 0);
    }
    if (result != kOk) {
      qfmAreaMaskRelease(engine->hMem, &built);
      return result;
    }
    engine->mouthMask = built;
  }
  if (out) *out = engine->mouthMask;
  return kOk;
}

int32_t QFM_GetLipMask(MakeupEngine* engine, MakeupAreaMask* out) {
  if (!engine) return kErrInvalidParam;
  if (engine->lipMode == 0) return kMakeupNoPoints;
  // The cache is consulted before the adaptive flag, so switching the flag has no effect until the
  // cached mask is dropped.
  if (engine->lipMask.data) {
    if (out) *out = engine->lipMask;
    return kOk;
  }
  if (engine->bAdaptiveLipMask && !engine->pImage) return kErrInvalidParam;
  AreaMask built{};
  int32_t result = kOk;
  if (engine->lipMode == kMakeupLip14) {
    result = QFM_GetFloatLipCurve(engine, nullptr, nullptr);
    if (result == kOk) {
      // An adaptive mask starts from the whole outer outline and leaves it to refine_by_hue to
      // remove what lies between the lips.
      result = qfmCreateLipMaskByCurve(engine->hMem, &engine->lipOuterCurveF,
                                       engine->bAdaptiveLipMask ? nullptr : &engine->lipInnerCurveF,
                                       kFixedScale, &built);
    }
  } else {
    MakeupModel templ{};
    const bool has_template = lip_template(*engine, templ);
    Point points[6];
    std::memcpy(points, engine->lipPts, sizeof(points));
    // For kMakeupLip4 the `closed` argument makes the callee set the inner points itself.
    result = qfmCreateLipMask(engine->hMem, points, &built, has_template ? &templ : nullptr,
                              engine->lipMode == kMakeupLip4 ? 1 : 0);
  }
  // `out` is left unwritten here and the cache stays empty, so the next call builds again.
  if (result == kOk && !built.data) return kOk;  // Nothing of the lips to mask.
  // Refining comes before smoothing, so the hard steps it cuts into the mask are softened too.
  if (result == kOk && engine->bAdaptiveLipMask) result = refine_by_hue(*engine, built);
  if (result == kOk) {
    const int32_t w = built.rect.width(), h = built.rect.height();
    const uint32_t diagonal = qfmLSQRT(
        static_cast<uint32_t>(std::min<int64_t>(int64_t{w} * w + int64_t{h} * h, UINT32_MAX)));
    // The smoothing size follows the mask's diagonal: 300 x 100 has diagonal 316, giving s = 4, a
    // threshold of 51 for the edge smoothing or a block of 8. Diagonals under 192 use 2, and those
    // from 512 up use 8.
    const int32_t s = std::clamp(static_cast<int32_t>(diagonal / 64), 2, 8);
    if (engine->lipMode == kMakeupLip14) {
      result = qfmSmoothEdge_U8(engine->hMem, built.data, built.pitch, w, h, 255 / (s + 1), s);
    } else {
      result = qfmSmoothBlock(engine->hMem, built.data, built.pitch, kBlockU8, built.data,
                              built.pitch, kBlockU8, w, h, 2 * s);
    }
  }
  // A failure in building, refining or smoothing ends here, so no half-finished mask reaches the
  // cache.
  if (result != kOk) {
    qfmAreaMaskRelease(engine->hMem, &built);
    return result;
  }
  engine->lipMask = built;
  if (out) *out = engine->lipMask;
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
