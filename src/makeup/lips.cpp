// Lipstick with gloss, and lip tattoos, through the lip mask.
//
// The lipstick keeps the lips' texture: mode 5 weighs the colour by how far the lips' mean luma
// lies from it and shifts the luma instead of replacing it. The gloss blends white through the
// gloss mask. A tattoo is a colour pattern bent onto the six lip points by moving least squares
// and laid on by hard light, faded to neutral grey where the lip mask is weak.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/buffer.h"
#include "base/colour/colour.h"
#include "base/image/formats.h"
#include "base/mask/fill.h"
#include "base/maths/maths.h"
#include "makeup/lip.h"

namespace quarnel {
namespace {

constexpr int32_t kFixedScale = 0x8000;
constexpr int32_t kLipstickMode = kLipModeAdaptive | kLipModeShift;
constexpr int32_t kGlossMode = 0;

// Turns a fixed-point curve point into whole pixels, dropping the fraction towards zero: 98303 /
// 32768 gives 2. Comparisons with key points are therefore made at pixel precision.
Point unscaled(Point p) { return {p.x / kFixedScale, p.y / kFixedScale}; }

// The lip mask restricted to the image, as a view.
AreaMask inside_image(const AreaMask& mask, const Offscreen& image) {
  // The view owns no pixels, so it must not outlive the mask it was trimmed from.
  AreaMask view{};
  const Rect bounds = {0, 0, image.width, image.height};
  qfmAreaMaskTrim(&view, &mask, &bounds);
  return view;
}

uint8_t& pixel_at(const Offscreen& image, int32_t x, int32_t y, int32_t bytes) {
  return image.ppu8Plane[0][static_cast<ptrdiff_t>(y) * image.pi32Pitch[0] +
                            static_cast<ptrdiff_t>(x) * bytes];
}

// A pattern value of 128 returns c unchanged, which is why grey pattern pixels have no effect.
// Lower values darken and higher ones lighten: c = 200 becomes 100 at t = 64 and 255 - 55 * 63 /
// 128 = 228 at t = 192.
int32_t hard_light(int32_t c, int32_t t) {
  return t <= 128 ? (c * t) >> 7 : 255 - (255 - c) * (255 - t) / 128;
}

// The tattoo pattern laid onto one RGB pixel by hard light.
struct Rgb {
  int32_t r, g, b;
};
// An alpha of 256 gives the full hard light, and larger values push beyond it: at alpha 512, c =
// 100 and h = 120 give 140. The clamp is needed for that overshoot. The pattern is stored blue
// first, hence the reversed indices.
Rgb tattooed(Rgb in, const uint8_t* pattern, int64_t alpha, bool round) {
  const auto channel = [&](int32_t c, int32_t t) {
    const int64_t h = hard_light(c, t);
    const int64_t mix = (256 - alpha) * c + alpha * h;
    return clamp_u8(round ? (mix + 128) / 256 : mix / 256);
  };
  return {channel(in.r, pattern[2]), channel(in.g, pattern[1]), channel(in.b, pattern[0])};
}

Rgb rgb_of(uint32_t word) {
  return {static_cast<int32_t>((word >> 16) & 0xFF), static_cast<int32_t>((word >> 8) & 0xFF),
          static_cast<int32_t>(word & 0xFF)};
}
uint32_t word_of(Rgb rgb) {
  return static_cast<uint32_t>(rgb.r) << 16 | static_cast<uint32_t>(rgb.g) << 8 |
         static_cast<uint32_t>(rgb.b);
}

void blend_pattern(const Offscreen& image, const Offscreen& pattern, Point origin, int32_t f) {
  if (colour_space(image.format) != kSpaceYuv) return;
  Rect region = intersect({origin.x, origin.y, origin.x + pattern.width, origin.y + pattern.height},
                          {0, 0, image.width, image.height});
  // The region shrinks inwards to even edges, so columns 5 to 11 become 6 to 10. The packed branch
  // below handles two pixels at a time and must not start or end in the middle of a pair.
  region.left = round_up(region.left, 2);
  region.top = round_up(region.top, 2);
  region.right &= ~1;
  region.bottom &= ~1;
  const auto pattern_at = [&](int32_t x, int32_t y) {
    return &pixel_at(pattern, x - origin.x, y - origin.y, 3);
  };
  if (image.format == kInteriorYuyv) {
    for (int32_t y = region.top; y < region.bottom; ++y) {
      uint8_t* row = image.ppu8Plane[0] + static_cast<ptrdiff_t>(y) * image.pi32Pitch[0];
      for (int32_t x = region.left; x < region.right; x += 2) {
        uint8_t* pair = row + 2 * x;
        // Both pixels share pair[1] and pair[3]. Their new chroma is held back until both are
        // computed, since writing it earlier would feed altered chroma into the second pixel; the
        // mean of the two is stored.
        uint32_t chroma[2];
        for (int i = 0; i < 2; ++i) {
          const int32_t luma = pair[2 * i];
          const Rgb in =
              rgb_of(qfmYUV2RGB(uint32_t(luma) << 16 | uint32_t{pair[1]} << 8 | pair[3]));
          // The strength follows the luma, so dark pixels take less of the pattern. At luma 128
          // alpha equals f, at luma 64 it is half of f.
          const uint32_t out = qfmRGB2YUV(
              word_of(tattooed(in, pattern_at(x + i, y), (int64_t{luma} * f) >> 7, false)));
          pair[2 * i] = static_cast<uint8_t>(out >> 16);
          chroma[i] = out & 0xFFFF;
        }
        pair[1] = static_cast<uint8_t>((((chroma[0] >> 8) & 0xFF) + ((chroma[1] >> 8) & 0xFF)) / 2);
        pair[3] = static_cast<uint8_t>(((chroma[0] & 0xFF) + (chroma[1] & 0xFF)) / 2);
      }
    }
    return;
  }
  for (int32_t y = region.top; y < region.bottom; ++y) {
    for (int32_t x = region.left; x < region.right; ++x) {
      const uint32_t word = qfmImgGetPixel(&image, x, y);
      const int64_t alpha = ((int64_t{word} >> 16 & 0xFF) * f) >> 7;
      const uint32_t out =
          qfmRGB2YUV(word_of(tattooed(rgb_of(qfmYUV2RGB(word)), pattern_at(x, y), alpha, true)));
      qfmImgSetPixel(&image, x, y, out);
    }
  }
}

// Fades the warped pattern to neutral grey where the lip mask is weak, or over the open mouth.
int32_t prepare_pattern(MemHandle memory, const Offscreen& pattern, Point origin, bool grey_backed,
                        const AreaMask& lips, const Offscreen& image, const Point* p) {
  const Rect placed = {origin.x, origin.y, origin.x + pattern.width, origin.y + pattern.height};
  const Rect r = intersect(placed, lips.rect);
  // Mask values from 85 up keep the pattern at full strength; below that it falls off linearly.
  // For k = 40 the strength is 120, and a pattern value of 200 fades to (120 * 200 + 135 * 128) /
  // 255 = 161.
  const auto strength = [](int32_t k) { return k < 85 ? 3 * k : 255; };
  const auto fade = [&](int32_t x, int32_t y, int32_t k) {
    uint8_t* c = &pixel_at(pattern, x - origin.x, y - origin.y, 3);
    const int32_t l = strength(k);
    for (int i = 0; i < 3; ++i) c[i] = static_cast<uint8_t>((l * c[i] + (255 - l) * 128) / 255);
  };
  const auto lip_at = [&](int32_t x, int32_t y) {
    return lips.data[static_cast<ptrdiff_t>(y - lips.rect.top) * lips.pitch + (x - lips.rect.left)];
  };
  if (!grey_backed) {
    for (int32_t y = 0; y < pattern.height; ++y) {
      for (int32_t x = 0; x < pattern.width; ++x) {
        const Point at = {x + origin.x, y + origin.y};
        if (contains(r, at) && contains(Rect{0, 0, image.width, image.height}, at)) {
          fade(at.x, at.y, lip_at(at.x, at.y));
        } else {
          // Outside the lip mask or the image the pattern becomes neutral, which also avoids
          // reading the lip mask beyond its rect.
          uint8_t* c = &pixel_at(pattern, x, y, 3);
          c[0] = c[1] = c[2] = 0x80;
        }
      }
    }
    return kOk;
  }
  if (r.empty()) return kOk;
  MakeupMask marks{}, lip_copy{}, kept{};
  const ScopeExit release([&] {
    qfmMaskRelease(memory, &marks);
    qfmMaskRelease(memory, &lip_copy);
    qfmMaskRelease(memory, &kept);
  });
  if (qfmMaskCreate(memory, &marks, r.width(), r.height()) != kOk ||
      qfmMaskCreate(memory, &lip_copy, r.width(), r.height()) != kOk ||
      qfmMaskCreate(memory, &kept, r.width(), r.height()) != kOk) {
    return kErrOutOfMemory;
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint8_t* c = &pixel_at(pattern, x - origin.x, y - origin.y, 3);
      // A small tolerance of 2 around 128 still counts as background, so slight deviations from
      // grey do not mark a pixel as part of the design.
      const bool marked =
          std::abs(c[0] - 128) > 2 || std::abs(c[1] - 128) > 2 || std::abs(c[2] - 128) > 2;
      const ptrdiff_t offset = static_cast<ptrdiff_t>(y - r.top) * marks.pitch + (x - r.left);
      marks.data[offset] = marked ? 255 : 0;
      lip_copy.data[offset] = lip_at(x, y);
      kept.data[offset] = 255;
    }
  }
  // The seed is the middle of the mouth opening, relative to r like the three masks. From there
  // the fill looks for lip values below 85 and writes 0 into kept, which starts at 255.
  const Point seed = midpoint(p[4], p[5]) - top_left(r);
  const MakeupPixelValue own_value = [](int32_t pixel) { return pixel; };
  int32_t reached = 0;
  if (const int32_t result =
          fill_by_seed_within(memory, &lip_copy, &kept, nullptr, &marks, seed.x, seed.y,
                              qfmfunIsLess, 85, own_value, 0, &reached)) {
    return result;
  }
  for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, image.height); ++y) {
    for (int32_t x = std::max(r.left, 0); x < std::min(r.right, image.width); ++x) {
      // Here kept decides, not the lip mask itself: 255 leaves a pixel as it is and 0 turns it to
      // grey. The design may therefore extend past the lips, while the open mouth stays clear of
      // it.
      fade(x, y, kept.data[static_cast<ptrdiff_t>(y - r.top) * kept.pitch + (x - r.left)]);
    }
  }
  return kOk;
}

// The lips' six key points, from the fourteen-point curves in that lip mode.
int32_t six_lip_points(MakeupEngine* engine, Point (&six)[6]) {
  MakeupPoints outer{}, inner{};
  // The other modes go on with empty curves, which qfmTuneLipPtsToSix does not look at for them.
  if (engine->lipMode == kMakeupLip14) {
    if (const int32_t result = QFM_GetFloatLipCurve(engine, &outer, &inner)) return result;
  }
  return qfmTuneLipPtsToSix(engine->lipOuterPts, engine->lipInnerPts, engine->lipPts,
                            engine->lipMode, &outer, &inner, six);
}

}  // namespace

extern "C" {

// Reduces each point layout to the six-point order used by the lip mask and the template. Six
// points are copied; four points get a closed mouth, with both inner points midway between points
// 1 and 3; fourteen points take two of the six from the curves.
int32_t qfmTuneLipPtsToSix(const Point* outer, const Point* inner, const Point* lip_points,
                           int32_t lip_mode, const Curve* outer_curve, const Curve* inner_curve,
                           Point* out) {
  if (!out || !lip_points) return kErrInvalidParam;
  if (lip_mode == kMakeupLip6) {
    std::memcpy(out, lip_points, sizeof(Point) * 6);
    return kOk;
  }
  if (lip_mode == kMakeupLip4) {
    std::memcpy(out, lip_points, sizeof(Point) * 4);
    out[4] = out[5] = midpoint(lip_points[1], lip_points[3]);
    return kOk;
  }
  if (lip_mode != kMakeupLip14) return kMakeupBadLipMode;
  if (!outer || !inner || !outer_curve || !inner_curve) return kErrInvalidParam;
  out[0] = outer[0];
  out[1] = outer[2];
  out[2] = outer[4];
  out[4] = inner[2];
  // Fallback in case no curve point lies on the positive side of the chord below.
  out[3] = outer[0];
  int64_t farthest = 0;
  const Point line = outer[4] - outer[0];
  for (int32_t i = 0; i < outer_curve->count; ++i) {
    const Point x = unscaled(outer_curve->points[i]);
    // The cross product grows with the distance from the chord, and its sign tells the side. With
    // the chord from (0, 0) to (100, 0), a point (50, 30) gives 3000 and qualifies, while (50,
    // -20) gives -2000 and is ignored. Of equal distances the last one wins.
    const int64_t d = cross(line, x - outer[0]);
    if (d > 0 && d >= farthest) farthest = d, out[3] = x;
  }
  const Point m = midpoint(inner[5], inner[6]);
  const Point direction = inner[6] - inner[5];
  // Measures how far a point is from the perpendicular bisector of inner[5] and inner[6], scaled
  // by their distance. It is 0 on the bisector, wherever the point lies along it.
  const auto distance = [&](Point x) {
    return std::llabs(int64_t{direction.x} * (x.x - m.x) + int64_t{direction.y} * (x.y - m.y));
  };
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < inner_curve->count; ++i) {
    const Point x = unscaled(inner_curve->points[i]);
    if (x == inner[5] || x == inner[6]) {
      if (first < 0 && i > 0) first = i;
      last = i;
    }
  }
  // The plain midpoint stands if the curve does not pass through both positions or offers no
  // better point.
  out[5] = m;
  if (first < 0 || last <= first) return kOk;
  int32_t from = first, to = last;
  if (inner_curve->count < 2 * (last - first))
    from = inner_curve->count - last, to = inner_curve->count - first;
  // Starting from the value at an end point means that only points nearer to the bisector count.
  // For (60, 50) and (40, 50) the start is 200; a curve point (52, 54) scores 40 and is taken.
  int64_t best = distance(inner[5]);
  for (int32_t i = std::max(from, 0); i < std::min(to, inner_curve->count); ++i) {
    const Point x = unscaled(inner_curve->points[i]);
    if (distance(x) < best) best = distance(x), out[5] = x;
  }
  return kOk;
}

int32_t qfmLipStick(MemHandle, const Offscreen* image, const AreaMask* lip_mask, uint32_t colour,
                    int32_t intensity) {
  if (!image || !lip_mask) return kErrInvalidParam;
  if (intensity < 1) return kOk;
  qfmImgColorByMask(image, lip_mask, colour, linear_weight(intensity, kFullStrength),
                    kLipstickMode);
  return kOk;
}

int32_t qfmLipGloss(MemHandle memory, const Offscreen* image, const AreaMask* lip_mask,
                    const Point* points, int32_t intensity, const MakeupModel* model) {
  if (!image || !lip_mask || !points) return kErrInvalidParam;
  if (intensity < 1) return kOk;
  const int32_t weight = linear_weight(intensity, kFullStrength);
  AreaMask gloss{};
  const int32_t result =
      qfmCreateLipGlossMask(memory, image, points, lip_mask, weight, model, &gloss);
  // The blend is skipped if the mask could not be made, but the release below runs either way.
  if (result == kOk) qfmImgColorByMask(image, &gloss, 0xFFFFFF, weight, kGlossMode);
  qfmAreaMaskRelease(memory, &gloss);
  return result;
}

// Unites the same two warped rectangles as create_lip_mask does for its target, but without
// clipping, so left and top can be negative. Of the template only its size and points are used.
int32_t qfmLipArea(const Point* points, const MakeupModel* model, Rect* out) {
  if (!points || !out) return kErrInvalidParam;
  if (!model) return kMakeupNoTemplate;
  if (model->count != 6 || !model->points) return kMakeupBadPointCount;
  const Point* t = model->points;
  const Rect whole = {0, 0, model->image.width, model->image.height};
  const Point upper_t[3] = {t[0], t[1], t[2]}, upper_p[3] = {points[0], points[1], points[2]};
  const Point lower_t[3] = {t[0], t[3], t[2]}, lower_p[3] = {points[0], points[3], points[2]};
  *out = unite(qfmDeformRectByThreePts(whole, upper_t, upper_p),
               qfmDeformRectByThreePts(whole, lower_t, lower_p));
  return kOk;
}

int32_t qfmLipTattoos(MemHandle memory, const Offscreen* image, const Point* p,
                      const MakeupModel* model, const AreaMask* lip_mask, int32_t intensity) {
  if (!image || !p || !lip_mask) return kErrInvalidParam;
  // An intensity of 125 gives 256, and the cap of 1024 is reached at 500. Values that end below 1
  // return before the template is checked, so a disabled tattoo succeeds without one.
  const int32_t f =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{intensity} * 20480 / 10000, 0, 256 * 4));
  if (f < 1) return kOk;
  if (!model || model->image.format == 0) return kMakeupNoTemplate;
  if (model->count != 6 || !model->points) return kMakeupBadPointCount;
  const Offscreen& source = model->image;
  if (source.format != kInteriorBgr) return kMakeupTemplateFormat;
  if (source.width <= 0 || source.height <= 0 || !source.ppu8Plane[0] ||
      source.pi32Pitch[0] < int64_t{source.width} * 3) {
    return kMakeupTemplateFormat;
  }
  Offscreen templ{};
  if (const int32_t result =
          qfmImgCreate(memory, &templ, kInteriorBgr, source.width, source.height)) {
    return result;
  }
  Offscreen warped{};
  const ScopeExit release([&] {
    qfmImgRelease(memory, &templ);
    qfmImgRelease(memory, &warped);
  });
  // Dropped on purpose: the copy was made in the template's format and size, whose plane was
  // checked.
  (void)qfmImgCpy(&source, &templ);
  Point t[6];
  // Copied because the points may be moved below, and the model must keep its own.
  std::memcpy(t, model->points, sizeof(t));
  const auto grey = [&](int32_t x, int32_t y) { return qfmImgGetPixel(&templ, x, y) == 0x808080; };
  const int32_t w = templ.width - 1, h = templ.height - 1;
  const bool corners_grey[4] = {grey(0, 0), grey(w, 0), grey(0, h), grey(w, h)};
  const bool grey_backed = corners_grey[0] && corners_grey[1] && corners_grey[2] && corners_grey[3];
  // Grey in some corners but not all leaves both flags false: the points stay as they are and the
  // pattern is faded by the lip mask.
  const bool none_grey =
      !corners_grey[0] && !corners_grey[1] && !corners_grey[2] && !corners_grey[3];
  if (none_grey) {
    const auto length = [](Point a, Point b) {
      return static_cast<int64_t>(
          qfmLSQRT(static_cast<uint32_t>(std::min<int64_t>(squared_distance(a, b), UINT32_MAX))));
    };
    const int64_t ut = length(t[1], t[4]), lt = length(t[3], t[5]);
    const int64_t uf = length(p[1], p[4]), lf = length(p[3], p[5]);
    // Compares the upper to lower lip thickness ratio of face and template without dividing. With
    // ut = lt = 40, uf = 10 and lf = 20, 400 is less than 800, so t[1] moves towards t[4] until
    // the upper lip measures 20 and both ratios are 1 to 2. In the opposite case t[3] moves
    // towards t[5].
    if (uf * lt < lf * ut) {
      if (lf != 0 && ut != 0) {
        t[1] = {static_cast<int32_t>(t[4].x + (int64_t{t[1].x} - t[4].x) * (uf * lt) / lf / ut),
                static_cast<int32_t>(t[4].y + (int64_t{t[1].y} - t[4].y) * (uf * lt) / lf / ut)};
      }
    } else if (uf != 0 && lt != 0) {
      t[3] = {static_cast<int32_t>(t[5].x + (int64_t{t[3].x} - t[5].x) * (lf * ut) / uf / lt),
              static_cast<int32_t>(t[5].y + (int64_t{t[3].y} - t[5].y) * (lf * ut) / uf / lt)};
    }
  }
  Point origin{};
  if (const int32_t result = qfmDeformation(memory, &templ, &warped, &origin, t, p, 6, 128, 0)) {
    return result;
  }
  // Has to come before the blend, which has no mask of its own and relies on grey to leave pixels
  // alone. The origin from the deformation ties the pattern to image coordinates.
  if (const int32_t result =
          prepare_pattern(memory, warped, origin, grey_backed, *lip_mask, *image, p)) {
    return result;
  }
  blend_pattern(*image, warped, origin, f);
  return kOk;
}

int32_t QFM_SetLipMask(MakeupEngine* engine, const MakeupAreaMask* mask) {
  if (!engine || !mask) return kErrInvalidParam;
  // Handing back the engine's own mask changes nothing; going on would release the very pixels the
  // caller's record points to.
  if (mask->data == engine->lipMask.data) return kOk;
  if (!mask->data || mask->rect.empty()) return kErrInvalidParam;
  AreaMask copy{};
  // The copy is complete before the old mask is released, so running out of memory keeps the old
  // mask in use.
  if (qfmAreaMaskCreate(engine->hMem, &copy, &mask->rect) != kOk) return kErrOutOfMemory;
  qfmAreaMaskCpy(mask, &copy);
  qfmAreaMaskRelease(engine->hMem, &engine->lipMask);
  engine->lipMask = copy;
  return kOk;
}

int32_t QFM_GetLipArea(MakeupEngine* engine, Rect* area) {
  if (!engine || !area) return kErrInvalidParam;
  if (engine->lipMode == 0) return kMakeupNoPoints;
  return qfmLipArea(engine->lipPts, engine->lipModel.image.format ? &engine->lipModel : nullptr,
                    area);
}

int32_t QFM_LipStick(MakeupEngine* engine, const Offscreen* image) {
  if (!engine || !image) return kErrInvalidParam;
  if (engine->lipMode == 0) return kMakeupNoPoints;
  if (engine->lipStickIntensity < 1 && engine->lipGlossIntensity < 1 &&
      engine->lipSmoothIntensity < 1) {
    return kOk;
  }
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  AreaMask lips{};
  if (const int32_t result = QFM_GetLipMask(engine, &lips)) return result;
  if (!lips.data) return kOk;
  // The mask may extend beyond the right and bottom of the image, so it is trimmed before it is
  // used for painting.
  const AreaMask view = inside_image(lips, interior);
  if (view.rect.empty()) return kOk;
  Point six[6];
  if (const int32_t result = six_lip_points(engine, six)) return result;
  // The gloss comes first, so its mask is made from the image before the lipstick colours it. A
  // failure here returns with no lipstick applied.
  if (const int32_t result = qfmLipGloss(engine->hMem, &interior, &view, six,
                                         engine->lipGlossIntensity, &engine->glossModel)) {
    return result;
  }
  return qfmLipStick(engine->hMem, &interior, &view, engine->lipStickColor,
                     engine->lipStickIntensity);
}

int32_t QFM_LipTattoos(MakeupEngine* engine, const Offscreen* image) {
  if (!engine || !image) return kErrInvalidParam;
  if (engine->lipMode == 0) return kMakeupNoPoints;
  if (engine->tattooIntensity < 1) return kOk;
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  const MakeupModel templ = engine->tattooModel;
  AreaMask lips{};
  if (const int32_t result = QFM_GetLipMask(engine, &lips)) return result;
  if (!lips.data) {
    // Nothing to paint, but a missing or unusable template is still reported.
    if (templ.image.format == 0) return kMakeupNoTemplate;
    return templ.count != 6 || !templ.points ? kMakeupBadPointCount : kOk;
  }
  Point six[6];
  if (const int32_t result = six_lip_points(engine, six)) return result;
  // The mask goes in untrimmed, unlike for the lipstick, because the pattern steps check the image
  // bounds themselves.
  return qfmLipTattoos(engine->hMem, &interior, six, &templ, &lips, engine->tattooIntensity);
}

}  // extern "C"
}  // namespace quarnel
