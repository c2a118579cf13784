// QPL_Antishine, its setters, and the per-face detection and correction of shine.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/image/formats.h"
#include "base/image/image.h"
#include "base/layout.h"
#include "base/mask/fill.h"
#include "base/memory/memory_names.h"
#include "base/numeric.h"
#include "skin/masks.h"
#include "skin/soften/antishine.h"
#include "skin/soften/entry.h"

namespace quarnel {
namespace {

// Finds shiny patches of skin on each face and pulls them back towards the brightness around them,
// in place in the destination image. For a face, a skin mask and a luma plane are sampled at work
// resolution and bright skin is marked as candidate; a copy of that mask is then walked to judge
// which patches are shine, and the original is walked to correct them. Both walks share the region
// stack and its labels: filling moves a patch from its label to label + 1, and a split moves the
// brighter part on to label + 2. The judging walk has to finish first, because the correcting walk
// reads its verdicts.
constexpr int32_t kMaxRegions = 1024;

// One entry of the walk's stack: the pixels carrying `label` inside mask.valid that are still to
// be visited. The mask's pixels are shared with the walked mask, so a label written through either
// one is seen by both.
struct Region {
  Mask mask;  // The work mask (or its copy) with the region's rectangle.
  int32_t label;
  // The luma that the correction blends towards: the mean of the larger region this one was split
  // from, or the starting mean for the first record.
  int32_t mean;
};

// The layouts whose luma the shine search reads.
bool reads_luma(Layout layout) {
  // The visitor is empty because only the answer matters, namely whether the layout is among those
  // listed.
  return with_layout<Layout::kYuyv, Layout::kY1vy0u, Layout::kUyvy, Layout::kI422, Layout::kNv16,
                     Layout::kI420, Layout::kNv12, Layout::kNv21>(layout, []<Layout>() {});
}

// The mouth's four points, in the outline's layout.
void mouth_of(const Point* points, int32_t count, Point mouth[4]) {
  // With no outline, or a point count not handled below, the four points coincide. Each cross
  // product in exclude_mouth is then 0, below its threshold, and no pixel is excluded.
  for (int i = 0; i < 4; ++i) mouth[i] = {0, 0};
  if (points == nullptr) return;
  if (count == 95) {
    const int slots[4] = {75, 78, 81, 84};
    for (int i = 0; i < 4; ++i) mouth[i] = points[slots[i]];
  } else if (count == 16) {
    for (int i = 0; i < 4; ++i) mouth[i] = points[8 + i];
  } else if (count == 4) {
    mouth[0] = points[2];
    mouth[1] = points[3];
  }
}

// Marks as not skin the pixels lying at least a little inside all four edges of the mouth. The box
// only bounds the scan; the edge test decides. The points must run clockwise as seen on screen,
// since the opposite winding makes the sum of the four cross products negative and nothing can
// pass.
void exclude_mouth(Mask& mask, const Point mouth[4]) {
  const Rect box = extremes({mouth, 4});
  const int32_t left = std::max(box.left - 20, 0), top = std::max(box.top - 20, 0);
  const int32_t right = std::min(box.right + 21, mask.width);
  const int32_t bottom = std::min(box.bottom + 21, mask.height);
  const int order[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
  for (int32_t y = top; y < bottom; ++y) {
    uint8_t* row = mask.data + ptrdiff_t{y} * mask.pitch;
    for (int32_t x = left; x < right; ++x) {
      bool inside = true;
      for (const auto& edge : order) {
        const Point a = mouth[edge[0]];
        const Point b = mouth[edge[1]];
        const int64_t cross = int64_t{b.x - a.x} * (y - a.y) - int64_t{b.y - a.y} * (x - a.x);
        // The cross product is edge length times distance, so the inset shrinks as the edge grows.
        // For an edge from (0, 0) to (10, 0), a pixel at y = 1 gives 10 and stays outside, while y
        // = 2 gives 20 and passes.
        inside = inside && cross >= 20;
      }
      if (inside) row[x] = kShineNotSkin;
    }
  }
}

// The soft face mask sampled bilinearly at an image position.
struct SoftMask {
  const Mask& mask;
  int32_t scale;
  // Works in 8.8 fixed point. At scale 4, x = 6 gives fx = 384, that is column 1 with fraction
  // 128, halfway to column 2. Positions past the last cell are clamped to it, and scale must be at
  // least 1.
  int32_t at(int32_t x, int32_t y) const {
    const int32_t fx = std::clamp(x * 256 / scale, 0, (mask.width - 1) * 256);
    const int32_t fy = std::clamp(y * 256 / scale, 0, (mask.height - 1) * 256);
    const int32_t cx = fx >> 8, cy = fy >> 8, ix = fx & 255, iy = fy & 255;
    const int32_t nx = std::min(cx + 1, mask.width - 1), ny = std::min(cy + 1, mask.height - 1);
    const uint8_t* r0 = mask.data + ptrdiff_t{cy} * mask.pitch;
    const uint8_t* r1 = mask.data + ptrdiff_t{ny} * mask.pitch;
    const int32_t top = r0[cx] * (256 - ix) + r0[nx] * ix;
    const int32_t bottom = r1[cx] * (256 - ix) + r1[nx] * ix;
    // Each pair of weights sums to 256, so the two passes together scale by 65536 and the shift
    // brings the result back to 0..255.
    return (top * (256 - iy) + bottom * iy) >> 16;
  }
};

// The state shared by both walks over one face. The two masks are released by PL31FaceDereflect's
// scope guard, and `luma` points into `luma_data`, so that buffer has to live as long as the plane
// is used.
struct Face {
  MemHandle memory;
  const SkinImage& image;
  const Mask& soft;  // The face's own skin mask.
  int32_t scale;     // Image pixels per face-mask pixel.
  // 0 or 1: a work pixel covers 1 << work_shift image pixels in each direction.
  int32_t work_shift;
  Point origin;  // The box's image corner.
  int32_t level;
  // The share of the work mask, in 1/4096, above which a region is split in the correcting walk.
  int32_t area;
  Mask work;  // 0, 128 and the labels, at work resolution.
  Mask first_pass;
  Buffer<uint8_t> luma_data;
  LumaPlane luma;
  // Scratch for the scanline fill, sized once per face and reused for each region.
  Buffer<int32_t> spans;
};

PL31B view_of_block(const PL31CB& block) {
  PL31B view;
  PL31BE_ValidBlock(&view, &block);
  return view;
}

// Limits the luma detail of the region's pixels at each band.
void limit_detail(PL31PB& luma, const Mask& work, const Rect& region, int32_t label,
                  int32_t shift) {
  // Band k is finer than the work mask by shift - k halvings, so one work pixel covers a square of
  // c by c band samples. The region's corner must be the one the pyramid was placed at, or labels
  // and samples would no longer line up.
  for (int32_t k = 0; k + 1 < luma.levels; ++k) {
    const PL31B band = view_of_block(luma.band[k]);
    const int32_t c = 1 << (shift - k);
    auto value = [&](int32_t x, int32_t y) -> int8_t& {
      return reinterpret_cast<int8_t*>(band.data)[ptrdiff_t{y} * band.pitch + x];
    };
    int64_t sum = 0, count = 0;
    int32_t largest = 0;
    for (int32_t y = region.top; y < region.bottom; ++y) {
      const uint8_t* row = work.data + ptrdiff_t{y} * work.pitch;
      for (int32_t x = region.left; x < region.right; ++x) {
        if (row[x] != label) continue;
        const int32_t bx = (x - region.left) * c, by = (y - region.top) * c;
        if (bx >= band.width || by >= band.height) continue;
        // The statistics take one sample per work pixel, the corner of its square; the clamping
        // below covers the whole square. Band samples are signed, hence the magnitude.
        const int32_t d = std::abs(int32_t{value(bx, by)});
        sum += d;
        ++count;
        largest = std::max(largest, d);
      }
    }
    if (count == 0) continue;
    const auto mean = static_cast<int32_t>(sum / count);
    // A strong peak earns the looser limit. With mean 5 and largest 30, 10 < 15 gives a limit of
    // 10; with mean 5 and largest 18, 10 is not below 9 and the limit is 5. A mean that truncates
    // to 0 flattens the band in this region.
    const int32_t limit = 2 * mean < largest / 2 ? 2 * mean : mean;
    for (int32_t y = region.top; y < region.bottom; ++y) {
      const uint8_t* row = work.data + ptrdiff_t{y} * work.pitch;
      for (int32_t x = region.left; x < region.right; ++x) {
        if (row[x] != label) continue;
        for (int32_t j = 0; j < c; ++j) {
          for (int32_t i = 0; i < c; ++i) {
            const int32_t bx = (x - region.left) * c + i, by = (y - region.top) * c + j;
            if (bx >= band.width || by >= band.height) continue;
            int8_t& d = value(bx, by);
            d = static_cast<int8_t>(std::clamp(int32_t{d}, -limit, limit));
          }
        }
      }
    }
  }
}

// Corrects one region through a small pyramid laid over its rectangle: the coarsest luma level is
// blended towards `mean`, the chroma is evened out, the finer detail is limited, and the synthesis
// puts the luma together again. The region must still carry `label` in the work mask, because all
// three steps select pixels by it.
int32_t correct_region(Face& face, Rect region, int32_t label, int32_t mean) {
  const SkinImage& image = face.image;
  const int32_t p = face.work_shift;
  // The rounded corner serves as the common origin of the pyramid, the chroma labels and
  // limit_detail, so it must be changed before anything is derived from it.
  region.left &= ~1;
  region.top &= ~1;
  const int32_t x0 = face.origin.x + (region.left << p);
  const int32_t y0 = face.origin.y + (region.top << p);
  const int32_t x1 = std::min(face.origin.x + (region.right << p), image.width);
  const int32_t y1 = std::min(face.origin.y + (region.bottom << p), image.height);
  const int32_t width = (x1 - x0) & ~1;
  const int32_t height = (y1 - y0) & ~1;
  // A region that rounding to even sizes or the image edge reduces to nothing is left as it is,
  // and that is not a failure.
  if (width <= 0 || height <= 0) return kOk;
  PL31IPB pyramid{};
  // Registered before the creation, so that the early returns below, including a failed creation,
  // pass through the release as well.
  ScopeExit release([&] { PL31IPB_Release(face.memory, &pyramid); });
  const int32_t size[2] = {width, height};
  const MarginRect margins = {8, 8, 8, 8};
  int32_t result = PL31IPB_Create(face.memory, &pyramid, image.format & ~0xF000u, image.width,
                                  image.height, size, &margins, &margins, p + 1, 1, 0);
  if (result != kOk) return result;
  if (PL31IPB_SetPosEx(&pyramid, x0, y0, width, height, image.width, image.height) == 0) {
    return kOk;
  }
  PL31IPB_UpdateBlock(&pyramid, &image, 1);
  PL31PB& luma = pyramid.plane[0];
  if ((result = PL31PB_Analysis(face.memory, &luma, nullptr)) != kOk) return result;

  const SoftMask soft{face.soft, face.scale};
  // The level as a 16.16 factor, where 100 is full strength and gives 65536.
  const int64_t q = int64_t{face.level} * 65536 / 100;
  // The loop indexes this level with work-mask offsets, so the coarsest level has to be at work
  // resolution; that is why the level count passed at creation follows from p.
  const PL31B coarse = view_of_block(luma.gauss[luma.levels - 1]);
  for (int32_t y = region.top; y < region.bottom; ++y) {
    const uint8_t* row = face.work.data + ptrdiff_t{y} * face.work.pitch;
    for (int32_t x = region.left; x < region.right; ++x) {
      if (row[x] != label) continue;
      const int32_t cx = x - region.left, cy = y - region.top;
      if (cx >= coarse.width || cy >= coarse.height) continue;
      uint8_t& pixel = coarse.data[ptrdiff_t{cy} * coarse.pitch + cx];
      const int64_t m = soft.at(x0 + (cx << p), y0 + (cy << p));
      // Brighter pixels and surer skin are pulled harder. At level 50 with m = 255, pixel 240 and
      // mean 150, the scaled weight is 127, t is 119 and the pixel becomes 198. Levels above 100
      // can push t past 256; the clamp then yields the mean itself.
      const int64_t t = std::clamp<int64_t>((pixel * ((m * q) >> 16)) >> 8, 0, 256);
      pixel = static_cast<uint8_t>((mean * t + pixel * (256 - t)) >> 8);
    }
  }

  // Chroma is touched only when the region's rectangle exceeds 100 work pixels; smaller ones get
  // the luma correction alone.
  if (pyramid.planes >= 3 && int64_t{region.width()} * region.height() > 100) {
    const PL31B u = view_of_block(pyramid.plane[1].gauss[0]);
    const PL31B v = view_of_block(pyramid.plane[2].gauss[0]);
    if (u.width == v.width && u.height == v.height && u.width > 0 && u.height > 0) {
      const int32_t sx = width / u.width, sy = height / u.height;
      const int32_t pitch = PL31JMemLength(u.width);
      // One allocation holds three planes of chroma size, one after another: blend weights, the
      // untouched chroma, and the labels.
      Buffer<uint8_t> work = Buffer<uint8_t>::allocate(face.memory, int64_t{pitch} * u.height * 3);
      if (!work) return kErrOutOfMemory;
      PL31B weights = {work.data(), kBlockU8, u.width, u.height, pitch};
      PL31B copy = {work.data() + ptrdiff_t{pitch} * u.height, kBlockU8, u.width, u.height, pitch};
      Mask labels = {work.data() + 2 * ptrdiff_t{pitch} * u.height,
                     pitch,
                     u.width,
                     u.height,
                     {0, 0, u.width, u.height}};
      for (int32_t y = 0; y < u.height; ++y) {
        for (int32_t x = 0; x < u.width; ++x) {
          const int32_t ix = x0 + x * sx, iy = y0 + y * sy;
          weights.data[ptrdiff_t{y} * pitch + x] = static_cast<uint8_t>(soft.at(ix, iy));
          // Converts the chroma sample's image position back to a work pixel; the minimum keeps
          // samples at the far edge on the last column or row.
          const int32_t wx = std::min((ix - face.origin.x) >> p, face.work.width - 1);
          const int32_t wy = std::min((iy - face.origin.y) >> p, face.work.height - 1);
          labels.data[ptrdiff_t{y} * pitch + x] =
              face.work.data[ptrdiff_t{wy} * face.work.pitch + wx];
        }
      }
      for (const PL31B* chroma : {&u, &v}) {
        // The copy has to be taken before the border mean overwrites the chroma, as the blend
        // needs the original values beside the filled ones.
        PL31JImgMemCpy(copy.data, copy.pitch, chroma->data, chroma->pitch, chroma->width,
                       chroma->height);
        // The border mean is already written over the region; its value is not needed here.
        (void)PL31MeanBrightBorder(face.memory, chroma, &labels, label);
        PL31BlendByMask(&weights, chroma, &copy, face.level);
      }
    }
  }

  // Must come after the coarse level is blended and before the synthesis, which builds the result
  // from that level and these bands.
  limit_detail(luma, face.work, region, label, p);
  if ((result = PL31PB_Synthesis(face.memory, &luma)) != kOk) return result;
  return PL31IPB_UpdateBlock(&pyramid, &image, 0);
}

// Fills the region of a pixel from `label` to label + 1 inside the record's rectangle.
int32_t fill_region(Face& face, Mask& mask, const Rect& rect, int32_t x, int32_t y, int32_t label,
                    Rect& region) {
  // A local copy of the header limits the fill to `rect` and receives the region's own rectangle,
  // leaving the valid rectangle of `mask` alone.
  Mask view = mask;
  view.valid = rect;
  const int32_t count = PL31MaskFillBySeed_ScanLine_Spec(&view, x, y, label, label + 1,
                                                         face.spans.data(), face.spans.size());
  region = view.valid;
  return count;
}

void relabel(Mask& mask, const Rect& rect, int32_t from, int32_t to) {
  Mask view = mask;
  view.valid = rect;
  PL31MaskFill_Spec(&view, from, to);
}

// Tells whether at least one pixel labelled `label` in `labels` holds `value` at the same place in
// `mask`. Both masks need the same size and `rect` must lie inside them.
bool touches(const Mask& mask, const Rect& rect, const Mask& labels, int32_t label, int32_t value) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const uint8_t* own = labels.data + ptrdiff_t{y} * labels.pitch;
    const uint8_t* other = mask.data + ptrdiff_t{y} * mask.pitch;
    for (int32_t x = rect.left; x < rect.right; ++x) {
      if (own[x] == label && other[x] == value) return true;
    }
  }
  return false;
}

// Splits a large region at its own mean; false when the stack is full.
void split(Face& face, Mask& mask, const Rect& region, int32_t label, Buffer<Region>& stack,
           int32_t& depth) {
  Mask view = mask;
  view.valid = region;
  // Reads label + 1 because fill_region has just moved the region there; label + 2 is what the new
  // record will look for.
  const int32_t mean = PL31MidBrightByMask(&face.luma, &view, label + 1);
  PL31ReflectMaskBySkin_Spec(&face.luma, &view, label + 1, label + 2, mean, kShineSkin);
  // With the stack full no record is queued for this split, and the walk carries on without an
  // error.
  if (depth < kMaxRegions) stack[depth++] = {view, label + 2, mean};
}

// Walks the regions labelled kShineCandidate in `mask`'s valid rectangle. A region of more than
// `limit` / 4096 pixels is split at its own mean and what the split marks is walked again under
// label + 2; every other region goes to `visit(region, label, count, mean)`, which relabels it,
// with the mean of the split it came from (`mean` for the first walk). Gives the first failure.
template <typename Visit>
int32_t walk_regions(Face& face, Mask& mask, int64_t limit, int32_t mean, Visit visit) {
  Buffer<Region> stack = Buffer<Region>::allocate(face.memory, kMaxRegions);
  if (!stack) return kErrOutOfMemory;
  int32_t depth = 0;
  stack[depth++] = {mask, kShineCandidate, mean};
  while (depth > 0) {
    // Last in, first out: the newest split is taken next. Each split raises the label by 2 and
    // splitting ends above 253, so the walk terminates.
    const Region record = stack[--depth];
    const Rect rect = record.mask.valid;
    const int32_t label = record.label;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      for (int32_t x = rect.left; x < rect.right; ++x) {
        if (mask.data[ptrdiff_t{y} * mask.pitch + x] != label) continue;
        Rect region;
        const int32_t count = fill_region(face, mask, rect, x, y, label, region);
        // The label bound keeps label + 2 within a byte. With a limit of 40 * 100 * 100 = 400000,
        // a region of 97 pixels (397312) is visited whole and one of 98 (401408) is split. Past
        // the bound a region is visited whatever its size.
        if (label <= 253 && int64_t{count} * 4096 > limit) {
          split(face, mask, region, label, stack, depth);
          continue;
        }
        if (const int32_t result = visit(region, label, count, record.mean)) return result;
      }
    }
  }
  return kOk;
}

// Judges the candidates on the copy, so that the labels in the work mask survive for correct().
// Regions above 100/4096 of the mask, about 2.4 percent, are split first. No luma is changed here,
// so the mean passed in is a plain 0.
int32_t classify(Face& face) {
  Mask& copy = face.first_pass;
  const int64_t limit = int64_t{100} * copy.width * copy.height;
  return walk_regions(face, copy, limit, 0,
                      [&](const Rect& region, int32_t label, int32_t, int32_t) {
                        Mask view = copy;
                        view.valid = region;
                        const bool shine = PL31IsReflectArea(&view, kShineSkin, label + 1) != 0;
                        // Moving the region off label + 1 keeps it apart from the next one filled
                        // in the same rectangle, which would otherwise be judged together with it.
                        relabel(copy, region, label + 1, shine ? kShineDone : kShineRejected);
                        return kOk;
                      });
}

// Walks the original candidates again, this time with the caller's area as the split limit, so its
// regions need not match those of classify().
int32_t correct(Face& face, int32_t mean) {
  Mask& work = face.work;
  const int64_t limit = int64_t{face.area} * work.width * work.height;
  return walk_regions(
      face, work, limit, mean,
      [&](const Rect& region, int32_t label, int32_t count, int32_t region_mean) {
        // Regions of fewer than 10 pixels are skipped, and a single pixel rejected in the first
        // pass is enough to spare the whole region.
        if (count > 9 && !touches(face.first_pass, region, work, label + 1, kShineRejected)) {
          const int32_t result = correct_region(face, region, label + 1, region_mean);
          if (result != kOk) return result;
        }
        // Done for skipped regions too, and only after the correction, which still selects its
        // pixels by label + 1.
        relabel(work, region, label + 1, kShineDone);
        return kOk;
      });
}

}  // namespace

extern "C" {

// Stores the level unchecked for later QPL_Antishine calls. 100 is full strength, and a value
// below 1 makes the effect leave the picture as copied.
int32_t QPL_SetAntishineLevel(SkinEngine* engine, int32_t level) {
  if (engine == nullptr) return kErrInvalidParam;
  engine->levels.antishine = level;
  return kOk;
}

int32_t QPL_SetAntishineArea(SkinEngine* engine, int32_t area) {
  if (engine == nullptr) return kErrInvalidParam;
  engine->levels.antishine_area = area;
  return kOk;
}

// Corrects one face in the pixels of `image`. The soft mask serves twice: thresholded as the
// source of the work mask, and unchanged as the blending weight. A level or area below 1 is a
// successful no-op.
int32_t PL31FaceDereflect(MemHandle memory, const SkinImage* image, const Mask* face_mask,
                          int32_t level, int32_t area, const Point* points, int32_t point_count) {
  if (image == nullptr || face_mask == nullptr || face_mask->data == nullptr) {
    return kErrInvalidParam;
  }
  if (level < 1 || area < 1) return kOk;
  if (face_mask->width <= 0) return kSkinMaskTooCoarse;
  const int32_t scale = image->width / face_mask->width;
  if (scale < 1) return kSkinMaskTooCoarse;
  const int32_t l = log2_floor(scale);
  // Work resolution is at most one halving below the image. At scale 4, l = 2 and p = 1: a mask
  // cell spans 4 image pixels and 2 work pixels, and a box starting at column 10 has its origin at
  // image column 40.
  const int32_t p = std::min(l, 1);
  const ImageView view = view_of_skin(*image);
  if (!reads_luma(view.layout)) return kErrUnsupportedFormat;
  const LayoutInfo info = describe(view.layout);

  Mask binary{};
  if (PL31MaskCreate(memory, &binary, face_mask->width, face_mask->height) != kOk) {
    return kErrOutOfMemory;
  }
  ScopeExit release_binary([&] { PL31MaskRelease(memory, &binary); });
  // Works on a copy because the thresholding below would destroy the soft values that SoftMask
  // reads later.
  PL31JImgMemCpy(binary.data, binary.pitch, face_mask->data, face_mask->pitch, face_mask->width,
                 face_mask->height);
  binary.valid = face_mask->valid;
  PL31MaskRange(&binary);
  Rect box = binary.valid;
  if (box.left >= box.right || box.top >= box.bottom) return kSkinMaskTooCoarse;
  PL31Trans2SkinVal(&binary, 16);
  // Matters only when l is 0, as a shift makes the origin even by itself. An odd column is at
  // least 1, so stepping back stays inside the mask.
  if (((box.left << l) & 1) != 0) --box.left;
  const Point origin = {box.left << l, box.top << l};
  const int32_t source_w = std::min(box.width() << l, image->width - origin.x);
  const int32_t source_h = std::min(box.height() << l, image->height - origin.y);
  const int32_t work_w = source_w >> p;
  const int32_t work_h = source_h >> p;
  if (work_w <= 0 || work_h <= 0) return kErrInvalidParam;

  Face face{memory, *image, *face_mask, scale, p, origin, level, area, {}, {}, {}, {}, {}};
  ScopeExit release([&] {
    PL31MaskRelease(memory, &face.work);
    PL31MaskRelease(memory, &face.first_pass);
  });
  if (PL31MaskCreate(memory, &face.work, work_w, work_h) != kOk ||
      PL31MaskCreate(memory, &face.first_pass, work_w, work_h) != kOk) {
    return kErrOutOfMemory;
  }
  // Nearest samples of the box, in 8.8 fixed point from the half pixel.
  for (int32_t y = 0; y < work_h; ++y) {
    const int32_t sy =
        std::min(box.top + (((2 * y + 1) * box.height() * 128 / work_h) >> 8), box.bottom - 1);
    const uint8_t* row = binary.data + ptrdiff_t{sy} * binary.pitch;
    for (int32_t x = 0; x < work_w; ++x) {
      // With a box 3 cells wide and 6 work pixels, the offsets come out as 0, 0, 1, 1, 2, 2.
      const int32_t sx =
          std::min(box.left + (((2 * x + 1) * box.width() * 128 / work_w) >> 8), box.right - 1);
      face.work.data[ptrdiff_t{y} * face.work.pitch + x] = row[sx];
    }
  }
  face.work.valid = {0, 0, work_w, work_h};

  // The work luma, nearest samples in 16.16 with a 4-pixel margin.
  const int32_t luma_pitch = PL31JMemLength(work_w + 8);
  face.luma_data = Buffer<uint8_t>::zeroed(memory, int64_t{luma_pitch} * (work_h + 8));
  if (!face.luma_data) return kErrOutOfMemory;
  // Points at the first real sample, 4 rows and 4 columns into the buffer, so that small negative
  // offsets still fall in the margin.
  uint8_t* luma_origin = face.luma_data.data() + 4 * ptrdiff_t{luma_pitch} + 4;
  const int64_t step_x = (int64_t{source_w} << 16) / work_w;
  const int64_t step_y = (int64_t{source_h} << 16) / work_h;
  for (int32_t y = 0; y < work_h; ++y) {
    const int32_t sy = origin.y + static_cast<int32_t>((32768 + y * step_y) >> 16);
    const uint8_t* row = view.plane_row(0, sy);
    for (int32_t x = 0; x < work_w; ++x) {
      const int32_t sx = origin.x + static_cast<int32_t>((32768 + x * step_x) >> 16);
      luma_origin[ptrdiff_t{y} * luma_pitch + x] = row[info.y_at(sx)];
    }
  }
  face.luma = {luma_origin, luma_pitch, 1};

  const int32_t mean = PL31MidBrightByMask(&face.luma, &face.work, kShineSkin);
  // A face whose skin averages 100 or less is left alone, and this counts as success.
  if (mean <= 100) return kOk;
  PL31ReflectMaskBySkin(&face.luma, &face.work, kShineSkin, kShineCandidate, mean);
  Point mouth[4];
  mouth_of(points, point_count, mouth);
  // Brings the mouth from image coordinates to those of the work mask, which exclude_mouth
  // expects.
  for (Point& point : mouth) point = {(point.x - origin.x) >> p, (point.y - origin.y) >> p};
  // Comes after the marking, so candidates on the mouth are wiped out, and before the copy below,
  // so both walks see the same exclusion.
  exclude_mouth(face.work, mouth);

  const Rect skin = face.work.valid;
  const int64_t skin_area = int64_t{skin.width()} * skin.height();
  // One int per 32 pixels of skin area, with a floor of 20000; the two meet at 640000 pixels,
  // where 640000 / 32 = 20000.
  const int64_t span_ints = skin_area > 639999 ? std::max<int64_t>(20000, skin_area / 32) : 20000;
  face.spans = Buffer<int32_t>::allocate(memory, span_ints);
  if (!face.spans) return kErrOutOfMemory;
  // Both masks were made at the work size, and only different sizes are refused.
  (void)PL31MaskCpy(&face.work, &face.first_pass);
  int32_t result = classify(face);
  if (result != kOk) return result;
  return correct(face, mean);
}

// Copies the source to the destination and then corrects the faces there one by one, so a later
// face sees the changes of earlier ones. An error in the middle leaves the faces already done
// corrected.
int32_t QPL_Antishine(SkinEngine* engine, const SkinImage* source, SkinImage* destination, void*) {
  EffectImages images;
  int32_t result = open_effect(engine, source, destination, images);
  if (result != kOk) return result;
  if ((result = PL31ImgChunky2Plannar(&images.source)) != kOk) return result;
  if ((result = PL31ImgChunky2Plannar(&images.destination)) != kOk) return result;
  if ((result = QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr)) != kOk) {
    return api_result(result);
  }
  // Also guards the divisions by the mask scale in the loop below.
  if (engine->mask_scale < 1) return kSkinMaskTooCoarse;
  if ((result = PL31ImgCpy(&images.source, &images.destination)) != kOk) return result;
  MemHandle memory = engine->memory;
  const Mask& skin = engine->mask;
  // A mask of the whole image holds skin far from the faces too (hands, a neighbour, a skin-toned
  // tie), which is no face's shine: each face then takes its own part, however many there are.
  const bool own_parts = engine->face_count > 1 || (engine->flags & kSkinWholeImage) != 0;
  Mask own{};
  ScopeExit release([&] { PL31MaskRelease(memory, &own); });
  if (own_parts && PL31MaskCreate(memory, &own, skin.width, skin.height) != kOk) {
    return kErrOutOfMemory;
  }
  for (int32_t i = 0; i < engine->face_count; ++i) {
    const Mask* face = &skin;
    if (own_parts) {
      const Rect r = engine->rects[i];
      const int32_t s = engine->mask_scale;
      const Rect cells = {r.left / s, r.top / s, r.right / s, r.bottom / s};
      // The same mask is reused from face to face, so its valid rectangle is reset to the whole
      // before each part is taken.
      own.valid = {0, 0, own.width, own.height};
      result = PL31MoveFaceMask(memory, &skin, &own, &cells);
      // A face whose part is too coarse is passed over and the others still get their turn; the
      // same code from PL31FaceDereflect ends the call instead.
      if (result == kSkinMaskTooCoarse) continue;
      if (result != kOk) return result;
      face = &own;
    }
    const OutlineEntry* outline = engine->outlines != nullptr ? &engine->outlines[i] : nullptr;
    result = PL31FaceDereflect(
        memory, &images.destination, face, engine->levels.antishine, engine->levels.antishine_area,
        outline != nullptr ? outline->points : nullptr, outline != nullptr ? outline->count : 0);
    if (result != kOk) return result;
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
