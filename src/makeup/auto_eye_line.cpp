// The automatic eye line: a band along the upper lid, each pixel darkened towards the darkest
// luma of the band around it, so that the lash line deepens without a template.
#include "base/buffer.h"
#include "base/draw/draw.h"
#include "base/image/formats.h"
#include "base/maths/maths.h"
#include "base/resize/resize.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// Darkens a strip around each upper eyelid curve directly in the image. The entry point fetches
// the curves from the engine and runs the strip routine once for each eye. That routine draws a
// closed outline, floods the outside, inverts and blurs the result into weights, then blends each
// pixel's luma towards a local minimum found in a horizontal and a vertical pass. Layouts whose
// luma byte can be addressed are read and written through a pointer, and the rest go through whole
// pixel words.
bool direct_luma(uint32_t code) {
  return code == kInteriorYuyv || code == kInteriorY1vy0u || code == kInteriorI422 ||
         code == kInteriorNv16 || code == kInteriorI420 || code == kInteriorNv12 ||
         code == kInteriorNv21;
}

uint8_t* luma_at(const ImageView& view, const LayoutInfo& info, int32_t x, int32_t y) {
  // The pointer leads into the image itself, so the same address serves the reads and the final
  // write.
  return view.plane_row(0, y) + info.y_at(x);
}

}  // namespace

extern "C" {

int32_t qfmFixEyeLineSkin(MemHandle memory, const Offscreen* image, const Point* c, int32_t n) {
  if (!image || !c || n < 2) return kErrInvalidParam;
  // The distance between the curve's ends sets the size of everything below. Its square is capped
  // because the root takes 32 bits.
  const uint32_t d = qfmLSQRT(
      static_cast<uint32_t>(std::min<int64_t>(squared_distance(c[0], c[n - 1]), UINT32_MAX)));
  // Eyes under 32 pixels across are left alone and count as success. Beyond that, v is the half
  // thickness: 100 pixels give 3, and from 256 on it stays at 8.
  if (d < 32) return kOk;
  const int32_t v = d > 255 ? 8 : static_cast<int32_t>(d / 32);
  const Point chord = c[n - 1] - c[0];
  // The strip widens across the chord's main direction, so a mostly level eye is shifted up and
  // down and a steep one sideways.
  const Point shift = std::abs(chord.x) < std::abs(chord.y) ? Point{v, 0} : Point{0, v};
  Rect box = {c[0].x, c[0].y, c[0].x, c[0].y};
  const auto take = [&](Point p) {
    box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
           std::max(box.bottom, p.y)};
  };
  for (int32_t i = 0; i < n; ++i) {
    take(c[i] + shift);
    take(c[i] - shift);
  }
  take(c[n - 1]);
  // The extra margin leaves a ring around the outline for the flood to start in, and room for the
  // blur. Clipping to the image keeps every later pixel access inside it.
  const Rect r = intersect(inflate(box, v, v), {0, 0, image->width, image->height});
  if (r.empty()) return kOk;
  Offscreen band{};
  if (qfmImgCreate(memory, &band, kInteriorGray, r.width(), r.height()) != kOk)
    return kErrOutOfMemory;
  // Zero stands for a pixel outside the mask, which the vertical pass relies on, so this buffer
  // must start cleared. The luma buffer is filled completely instead.
  auto minimum = Buffer<uint8_t>::zeroed(memory, int64_t{r.width()} * r.height());
  auto lumas = Buffer<uint8_t>::allocate(memory, int64_t{r.width()} * r.height());
  const ScopeExit release([&] { qfmImgRelease(memory, &band); });
  if (!minimum || !lumas) return kErrOutOfMemory;
  qfmImgSet(&band, 0);
  const Point origin = top_left(r);
  const auto line = [&](Point from, Point to) {
    return qfmDrawLineInImage(&band, from - origin, to - origin, 0xFFFFFF, 0);
  };
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (const int32_t result = line(c[i] + shift, c[i + 1] + shift)) return result;
    if (const int32_t result = line(c[i] - shift, c[i + 1] - shift)) return result;
  }
  // The two end strokes close the outline. Without them the flood would run in between the shifted
  // curves.
  if (const int32_t result = line(c[0] + shift, c[0] - shift)) return result;
  if (const int32_t result = line(c[n - 1] + shift, c[n - 1] - shift)) return result;
  MakeupMask plane{};
  qfmImg2Mask(&band, &plane);
  const int32_t w = r.width(), h = r.height();
  const auto at = [&](int32_t x, int32_t y) -> uint8_t& {
    return plane.data[static_cast<ptrdiff_t>(y) * plane.pitch + x];
  };
  int32_t flooded = kOk;
  const auto flood = [&](int32_t x, int32_t y) {
    // Pixels already drawn or filled are skipped, and after one failure no further fill starts.
    if (flooded != kOk || at(x, y) != 0) return;
    int32_t written = 0;
    flooded =
        fill_by_seed(memory, &plane, &plane, nullptr, x, y, nullptr, 0, nullptr, 254, &written);
  };
  // Seeds go along all four borders, because an outline that meets the clipped edge can cut the
  // outside into separate regions.
  for (int32_t x = 0; x < w; ++x) flood(x, 0), flood(x, h - 1);
  for (int32_t y = 1; y + 1 < h; ++y) flood(0, y), flood(w - 1, y);
  // A flood cut short would leave the outside to be darkened as the line.
  if (flooded != kOk) return flooded;
  for (int32_t y = 0; y < h; ++y) {
    // Only the flooded outside turns to 0; the outline and all it encloses become 255.
    for (int32_t x = 0; x < w; ++x) at(x, y) = at(x, y) == 254 ? 0 : 255;
  }
  // The blur turns the hard edge into weights, so the darkening fades out instead of ending in a
  // step.
  if (const int32_t result = qfmSmoothBlock(memory, plane.data, plane.pitch, kBlockU8, plane.data,
                                            plane.pitch, kBlockU8, w, h, 2 * v)) {
    return result;
  }
  const ImageView view = view_of_interior(*image);
  const LayoutInfo info = describe(view.layout);
  const bool direct = direct_luma(image->format);
  // All lumas are copied before the first write, so minima come from the untouched image and not
  // from neighbours already darkened.
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      lumas[int64_t{y} * w + x] =
          direct ? *luma_at(view, info, x + r.left, y + r.top)
                 : static_cast<uint8_t>(qfmImgGetY(image, x + r.left, y + r.top));
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (at(x, y) == 0) continue;
      uint8_t darkest = 255;
      // Masked neighbours within v columns count, the pixel itself included. The next pass repeats
      // this over rows, which costs far less than searching a full square for each pixel.
      for (int32_t u = std::max(0, x - v); u <= std::min(w - 1, x + v); ++u) {
        if (at(u, y) > 0) darkest = std::min(darkest, lumas[int64_t{y} * w + u]);
      }
      minimum[int64_t{y} * w + x] = darkest;
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t m = at(x, y);
      if (m == 0) continue;
      int32_t darkest = 255;
      for (int32_t t = std::max(0, y - v); t <= std::min(h - 1, y + v); ++t) {
        const int32_t value = minimum[int64_t{t} * w + x];
        if (value != 0) darkest = std::min(darkest, value);
      }
      if (darkest == 255) continue;
      const int32_t luma = lumas[int64_t{y} * w + x];
      // The weight m pulls luma towards the minimum: luma 120, minimum 40 and m = 128 give 80,
      // while m = 255 gives 40.
      const int32_t fixed = (luma * (256 - m) + darkest * m) / 256;
      if (fixed == 0) continue;
      if (direct) {
        *luma_at(view, info, x + r.left, y + r.top) = static_cast<uint8_t>(fixed);
      } else {
        // Luma sits in bits 16 to 23 of the pixel word; the mask keeps the other three bytes.
        const uint32_t word = qfmImgGetPixel(image, x + r.left, y + r.top);
        qfmImgSetPixel(image, x + r.left, y + r.top, (word & 0xFF00FFFF) | uint32_t(fixed) << 16);
      }
    }
  }
  return kOk;
}

int32_t QFM_AutoEyeLineFix(MakeupEngine* engine, const Offscreen* image) {
  if (!engine || !image) return kErrInvalidParam;
  if (!engine->bEyePts) return kMakeupNoPoints;
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  MakeupPoints curves[2] = {};
  if (const int32_t result = QFM_GetEyeCurve(engine, &curves[0], &curves[1])) return result;
  // Only the leading points of each curve are used, as many as the upper lid has.
  const int32_t uppers[2] = {engine->leftEyeUpperCount, engine->rightEyeUpperCount};
  for (int side = 0; side < 2; ++side) {
    // An error on the first eye ends the call before the second is touched.
    if (const int32_t result =
            qfmFixEyeLineSkin(engine->hMem, &interior, curves[side].points, uppers[side])) {
      return result;
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
