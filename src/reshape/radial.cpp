// The radial models: the bubble that enlarges an eye and the sharp chin that slims a face, with the
// regions they work on.
//
// A work region is the square [-1, 1) x [-1, 1) in Q15: a pixel is step u = 65536 / width + 1 wide,
// and the inverse step turns normalised units back into Q15 pixels. Only the right half of a disc
// is computed; the left half is its mirror about width / 2.
#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "base/image/formats.h"
#include "base/numeric.h"
#include "reshape/records.h"
#include "reshape/sampling.h"

namespace quarnel {
namespace {

// Works out which regions a face or eye warp covers and carries out the warp backwards: for a
// destination pixel it finds where in the source to read, samples there, and writes the pixel and
// its mirror image. ozmGetDistortRegion places the regions from the model's landmarks, and the
// ozmInit functions turn a level into strengths. ozmCallForModel then sets the model's steps from
// the region's size and picks a path: bubble for eyes in YUV, generic_radial for RGB, the
// slender-face dispatchers for other YUV work. The first two paths need separate source and
// destination images, because later pixels read source positions that earlier writes would have
// changed.
struct Sample {
  int32_t base;      // Whole pixels.
  int32_t fraction;  // Q15.
};

// The shift rounds down and the mask keeps the matching non-negative remainder, so a position of
// -1 gives base origin - 1 and fraction 32767. The clamp moves the base alone; the fraction stays.
Sample split(int32_t origin, int32_t q15_position, int32_t low, int32_t high) {
  const int32_t base = origin + (q15_position >> 15);
  return {std::clamp(base, low, high), q15_position & 0x7FFF};
}

// The eye warp for the YUV layouts. The destination already holds a copy of the source.
template <Layout L>
void bubble(const WarpModel& model, const ImageView& source, const ImageView& destination) {
  const int w = source.width;
  const int h = source.height;
  // The clamps below run from 1 to w - 2 and from 0 to h - 2, and std::clamp needs a low bound
  // that is not above the high one.
  if (w < 3 || h < 2) return;
  const int32_t strength = model.strength_x;
  const int32_t step_u = model.step_u;
  const int last_row = kPacked<L> ? h - 1 : h - 2;
  const Luma<L> src{source.plane[0], source.pitch[0]};
  const Luma<L> dst{destination.plane[0], destination.pitch[0]};
  // Row 0 has v = -1, so r2 is at least kOne at once and the row stays as copied.
  for (int n = 0; n <= last_row; ++n) {
    const int32_t v = -kOne + n * model.step_v;
    const int32_t rv = q15(v, v);
    for (int x = w / 2; x < w - 1; ++x) {
      const int32_t u = step_u / 2 + (x - w / 2) * step_u;
      const int32_t r2 = rv + q15(u, u);
      if (r2 >= kOne) break;
      // The scale is 1 - strength (1 - r2), with r2 held at 0.7 or more. Strength 19660 (level
      // 100) gives 13762 + 32768 - 19660 = 26870, or 0.82, throughout the core: reading nearer the
      // centre enlarges. At the rim it reaches 1 and meets the untouched pixels.
      const int32_t k = q15(strength, std::max(r2, 22938)) + kOne - strength;
      // Taking off the half step measures from the centre of column w / 2, so a scale of 1 maps a
      // column to itself. The bounds 1 and w - 2 keep the right neighbour and the mirrored pair,
      // columns w - 1 - base and w - base, inside the row.
      const Sample sx = split(w / 2, q15(q15(u, k) - step_u / 2, model.inverse_step_u), 1, w - 2);
      const Sample sy = split(0, q15(q15(v, k) + kOne, model.inverse_step_v), 0, h - 2);
      dst.set(x, n, src.bilinear(sx.base, sy.base, sx.fraction, sy.fraction));
      // Position base + f mirrors to w - base - f, which is column w - 1 - base plus 1 - f; hence
      // the reversed fraction.
      dst.set(w - x, n, src.bilinear(w - 1 - sx.base, sy.base, kOne - sx.fraction, sy.fraction));
      const int mirror_source = w - 1 - sx.base;
      if constexpr (kPacked<L>) {
        copy_packed_chroma<L, PackedChroma::kNearestBytes>(src.row(sy.base), dst.row(n), sx.base,
                                                           x);
        copy_packed_chroma<L, PackedChroma::kNearestBytes>(src.row(sy.base), dst.row(n),
                                                           mirror_source, w - x);
      } else {
        // The odd rows move the chroma of their block: one line in 4:2:0, two in 4:2:2.
        if ((n & 1) == 0) continue;
        constexpr bool kFull = kFullHeightChroma<L>;
        const int chroma_row = kFull ? sy.base : sy.base / 2;
        const int first_row = kFull ? n - 1 : (n - 1) / 2;
        const Chroma<L> from = chroma_of<L>(source.plane, source.pitch);
        const Chroma<L> to = chroma_of<L>(destination.plane, destination.pitch);
        for (int r = 0; r < (kFull ? 2 : 1); ++r) {
          to.copy(from, sx.base / 2, chroma_row, x / 2, first_row + r);
          // The shifted term is negative right of the middle, and the shift rounds it down where a
          // division would round towards zero. With w = 8 and sx.base = 4 it is -1 >> 1 = -1, so
          // column 2 - 1 = 1 is read, the chroma of luma column 3.
          to.copy(from, sx.base / 2 + ((w - 2 * sx.base - 1) >> 1), chroma_row,
                  x / 2 + ((w - 2 * x) >> 1), first_row + r);
        }
      }
    }
  }
}

// Packed RGB 5-6-5 and 24-bit: every channel bilinear, through the model's scale function.
struct Pixels {
  uint8_t* data;
  int32_t pitch;
  uint32_t format;

  bool is_565() const { return format == kFormatRgb565 || format == kFormatBgr565; }

  void get(int x, int y, int32_t* out) const {
    const uint8_t* p = data + static_cast<ptrdiff_t>(y) * pitch;
    if (is_565()) {
      const uint16_t word = load<uint16_t>(p + 2 * x);
      // The low bits stay zero, so a pixel that is not blended goes back through set unchanged.
      out[0] = (word >> 11 & 31) << 3, out[1] = (word >> 5 & 63) << 2, out[2] = (word & 31) << 3;
    } else {
      out[0] = p[3 * x], out[1] = p[3 * x + 1], out[2] = p[3 * x + 2];
    }
  }

  void set(int x, int y, const int32_t* value) const {
    uint8_t* p = data + static_cast<ptrdiff_t>(y) * pitch;
    if (is_565()) {
      // Rounds to the nearest 5-bit or 6-bit step: 100 has bit 2 set, so it becomes 108 >> 3 = 13.
      // The limit of 255 matters for 252, where 260 >> 3 = 32 would spill into the neighbouring
      // channel.
      const int32_t high = std::min(255, value[0] + ((value[0] & 4) != 0 ? 8 : 0)) >> 3;
      const int32_t middle = std::min(255, value[1] + ((value[1] & 2) != 0 ? 4 : 0)) >> 2;
      const int32_t low = std::min(255, value[2] + ((value[2] & 4) != 0 ? 8 : 0)) >> 3;
      store<uint16_t>(p + 2 * x, static_cast<uint16_t>(high << 11 | middle << 5 | low));
    } else {
      for (int c = 0; c < 3; ++c) p[3 * x + c] = clamp_u8(value[c]);
    }
  }

  // Reads columns x and x + 1 of rows y and y + 1, so the caller must keep both pairs inside the
  // image. A mirrored sample may pass a weight of exactly kOne, which selects the far neighbour
  // alone.
  void blend(int x, int y, int32_t fx, int32_t fy, int32_t* out) const {
    int32_t a[3], b[3], c[3], d[3];
    get(x, y, a), get(x + 1, y, b), get(x, y + 1, c), get(x + 1, y + 1, d);
    for (int k = 0; k < 3; ++k) {
      // The rows stay in Q15 until the end, and their difference times fy can pass 2^31, hence 64
      // bits.
      const int64_t top = int64_t{a[k]} * kOne + int64_t{b[k] - a[k]} * fx;
      const int64_t bottom = int64_t{c[k]} * kOne + int64_t{d[k] - c[k]} * fx;
      out[k] = static_cast<int32_t>((top + (((bottom - top) * fy) >> 15)) >> 15);
    }
  }
};

int32_t generic_radial(const WarpModel& model, const Offscreen& source,
                       const Offscreen& destination, ScaleFunction scale) {
  const int w = source.width;
  const int h = source.height;
  int start_x = 0, start_y = 0;
  int32_t start_u = -kOne, start_v = -kOne;
  // With mirroring, the loop starts at the middle, half a step out, and the other half is written
  // as a reflection. Otherwise it covers the whole region from -1.
  if (model.mirror == 1) {
    start_x = w / 2, start_u = model.step_u / 2;
  } else if ((model.mirror & 2) != 0) {
    start_y = h / 2, start_v = model.step_v / 2;
  }
  const Pixels src{source.ppu8Plane[0], source.pi32Pitch[0], source.format};
  const Pixels dst{destination.ppu8Plane[0], destination.pi32Pitch[0], source.format};
  for (int y = start_y; y < h; ++y) {
    const int32_t v = start_v + (y - start_y) * model.step_v;
    const int32_t v2 = q15(v, v);
    for (int x = start_x; x < w; ++x) {
      const int32_t u = start_u + (x - start_x) * model.step_u;
      const int32_t u2 = q15(u, u);
      // Pixels outside the disc are not written, so the destination must already hold the picture
      // there.
      if (u2 + v2 >= kOne) continue;
      int32_t rho = std::max(u2 + v2, 16384);
      // In this band u2 + v2 stays below 16384, so rho starts from the floor. The addition weakens
      // the warp slightly: at v2 = 0 and u2 = 6555 it is 174 >> 1 = 87, and it fades out towards
      // v2 = 1747 and u2 = 9830.
      if (v2 < 1747 && u2 >= 6555 && u2 < 9830) rho += q15(1747 - v2, 9830 - u2) >> 1;
      int32_t su = u, sv = v;
      scale(rho, &su, &sv, &model);
      const int32_t px = q15(su - start_u, model.inverse_step_u);
      const int32_t py = q15(sv - start_v, model.inverse_step_v);
      const int xs = start_x + (px >> 15), ys = start_y + (py >> 15);
      const int32_t fx = px & 0x7FFF, fy = py & 0x7FFF;
      // blend needs a neighbour to the right and below, so a position without one leaves the
      // destination pixel as it was.
      if (xs < 0 || xs >= w - 1 || ys < 0 || ys >= h - 1) continue;
      int32_t value[3];
      src.blend(xs, ys, fx, fy, value);
      dst.set(x, y, value);
      if (model.mirror == 1 && x > 0 && xs >= 1) {
        src.blend(w - 1 - xs, ys, kOne - fx, fy, value);
        dst.set(w - x, y, value);
      } else if ((model.mirror & 2) != 0 && y > 0 && ys >= 1 && model.mirror != 1) {
        // Rows mirror about h / 2, as columns do about w / 2.
        src.blend(xs, h - 1 - ys, fx, kOne - fy, value);
        dst.set(x, h - y, value);
      }
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

void ozmInitBubble(int32_t level, WarpModel* model) {
  model->strength_x = model->strength_y = level * 0x30000 / 1000;
}

void ozmGetCenterBubble(int32_t* u, int32_t* v) { *u = 0, *v = 0; }

// Unlike bubble, this sets no floor on r2; generic_radial passes at least 16384. At level 100 the
// core scale is then 9830 + 32768 - 19660 = 22938, or 0.7.
void ozmUpdateValueBubble(int32_t r2, int32_t* u, int32_t* v, const WarpModel* model) {
  const int32_t strength = model->strength_x;
  const int32_t k = q15(strength, r2) + kOne - strength;
  *u = q15(*u, k);
  *v = q15(*v, k);
}

void ozmInitSharpChin(int32_t level, WarpModel* model) {
  // Level 100 gives 26214, or 0.8. The orientation decides which axis gets only half of it, so
  // model->orientation must be set before this call.
  const int32_t strength = level * kOne / 125;
  const bool upright = model->orientation == kOrientUpright || model->orientation == kOrient180;
  model->strength_x = upright ? strength / 2 : strength;
  model->strength_y = upright ? strength : strength / 2;
}

void ozmGetCenterSharpChin(int32_t* u, int32_t* v) { *u = 0, *v = q15_of(0.2); }

// v grows by sy v (1 - r2) / 32, u by sx u (1 - r2) (0.6 + v / 2).
void ozmUpdateValueSharpChin(int32_t r2, int32_t* u, int32_t* v, const WarpModel* model) {
  const int32_t sx = model->strength_x;
  const int32_t sy = model->strength_y;
  const int32_t u0 = *u;
  const int32_t v0 = *v;
  *v = q15(v0, kOne + ((sy - q15(sy, r2)) >> 5));
  // Uses v as it came in, not the value just scaled. Growth rises with v, so the pull is stronger
  // lower down. With r2 = 16384, u = 8192, v = 16384 and sx = 13107, growth is 13926 + 32768 =
  // 46694 and u becomes 8192 + 1392 = 9584: reading further out makes the face narrower.
  const int32_t growth = q15(kOne - r2, q15_of(0.6) + (v0 >> 1)) + kOne;
  *u = u0 + q15(sx, q15(u0, growth) - u0);
}

void ozmCalcEyeRect(const Point* a, const Point* b, Rect* rect) {
  const double dx = b->x - a->x;
  const double dy = b->y - a->y;
  double distance = std::sqrt(dy * dy + dx * dx);
  if (std::isnan(distance)) distance = 0;
  // The box is 1.2 by 0.8 corner distances, the factors in Q10 against the distance in Q10.
  const int64_t distance_q10 = to_int(distance * 1024 + 0.5);
  // Despite their names these are full side lengths; the halving comes with the centring below.
  // Corners at (100, 200) and (200, 200) give sides of 120 and 79, so the box runs from 90 to 210
  // and from 161 to 240.
  const int32_t half_y = static_cast<int32_t>((819 * distance_q10) >> 20);
  const int32_t half_x = static_cast<int32_t>((1229 * distance_q10) >> 20);
  rect->top = (a->y + b->y - half_y + 1) >> 1;
  rect->bottom = rect->top + half_y;
  rect->left = (a->x + b->x - half_x + 1) >> 1;
  rect->right = rect->left + half_x;
}

void ozmCalcBubbleRect(Point* left_outer, Point* left_inner, Point* right_inner, Point* right_outer,
                       int32_t eye_level, Rect* rects) {
  Point* spans[2][2] = {{left_outer, left_inner}, {right_inner, right_outer}};
  for (auto& span : spans) {
    int32_t span_width = span[1]->x - span[0]->x;
    if (span_width <= 0) span_width = 1;
    // Level 50 moves both corners out by a sixteenth of the span, 5 pixels for a span of 80. The
    // caller's points are changed, and the boxes are computed from the moved ones.
    const int32_t widen =
        to_int(static_cast<float>(eye_level) / 50.0f * static_cast<float>(span_width) * 0.0625f);
    span[0]->x -= widen;
    span[1]->x += widen;
  }
  ozmCalcEyeRect(left_outer, left_inner, &rects[0]);
  ozmCalcEyeRect(right_inner, right_outer, &rects[1]);
  // Overlapping boxes are cut at the middle of the overlap: edges 200 and 190 both become 195.
  if (rects[0].right > rects[1].left) {
    rects[0].right = rects[1].left = (rects[0].right + rects[1].left) >> 1;
  }
}

void ozmGetDistortRegion(int32_t image_width, int32_t image_height, int32_t slender, int32_t eye,
                         WarpModel* model, Rect* rects, int32_t* count) {
  Rect box = model->face;
  const float level = static_cast<float>(slender);
  // The three lines meet at levels 65 (0.91) and 85 (1.07), so the region grows without a jump as
  // the level rises.
  const float widen = slender >= 86   ? (407.5f + 1.5f * level) / 500.0f
                      : slender <= 65 ? 7.0f * level / 500.0f
                                      : (4.0f * level + 195.0f) / 500.0f;
  const int32_t grow = to_int(static_cast<float>(box.right - box.left) * widen * 0.125f);
  box.left = std::max(box.left - grow, 0);
  box.right = std::min(box.right + grow, image_width);
  int32_t width = box.right - box.left;
  const float grow_y = static_cast<float>(box.bottom - box.top) * (7.0f * level / 500.0f);
  box.top = std::max(box.top - to_int(grow_y * 0.125f), 0);
  box.bottom = std::min(box.bottom + to_int(grow_y / 6.0f), image_height);
  int32_t height = box.bottom - box.top;
  int32_t u, v;
  ozmGetCenterSharpChin(&u, &v);
  // The span of 2.0 covers the whole box, so the centre's v of 0.2 slides the box down by a tenth
  // of its height: 40 rows for 400. The size is then cut to what the image still holds.
  box.left += static_cast<int32_t>((int64_t{u} * width + 0x8000) / 65536);
  box.top += static_cast<int32_t>((int64_t{v} * height + 0x8000) / 65536);
  width = std::min(width, image_width - box.left);
  height = std::min(height, image_height - box.top);
  box.left &= ~1;
  box.top &= ~1;
  width &= ~3;
  height &= ~3;
  const Rect region{box.left, box.top, box.left + width, box.top + height};
  // Replaces the face box that came in, so calling again without resetting it would grow the
  // region a second time.
  model->face = region;
  model->mirror = 1;
  rects[0] = region;
  *count = 1;
  // The count stays 1 even when the eye boxes are written to rects[1] and rects[2]; the array
  // needs room for three, and the caller must go by the eye level.
  if (eye == 0) return;
  const Point origin{region.left, region.top};
  Point outer_left = model->points[0] - origin;
  Point inner_left = model->points[6] - origin;
  Point inner_right = model->points[7] - origin;
  Point outer_right = model->points[1] - origin;
  Rect eyes[2];
  ozmCalcBubbleRect(&outer_left, &inner_left, &inner_right, &outer_right, eye, eyes);
  for (int i = 0; i < 2; ++i) {
    const auto place = [](int32_t low, int32_t high, int32_t extent, int32_t start) {
      // The span is measured before the low edge is clipped, so a box that starts too far left
      // slides inwards. With low = -5, high = 58, extent = 200 and start = 40, the result is 40 to
      // 100.
      const int32_t first = std::max(0, low);
      int32_t span = high - low;
      if (first + span > extent) span = extent - first - 1;
      const int32_t begin = start + (first & ~1);
      return std::pair{begin, begin + (span & ~3)};
    };
    const auto [left, right] = place(eyes[i].left, eyes[i].right, width, region.left);
    const auto [top, bottom] = place(eyes[i].top, eyes[i].bottom, height, region.top);
    rects[1 + i] = {left, top, right, bottom};
  }
}

// The pixel size and the level are not read: the format gives the one, and the model already
// holds its strength from the other.
int32_t ozmCallForModel(MemHandle memory, WarpModel* model, const Rect* region,
                        const Offscreen* source, const Offscreen* destination,
                        int32_t /*pixel_bytes*/, int32_t kind, int32_t mode, int32_t /*level*/,
                        uint32_t format) {
  if (model == nullptr || source == nullptr) return kResultInvalidParam;
  const int w = source->width;
  const int h = source->height;
  if (w <= 0 || h <= 0) return kResultInvalidParam;
  // The added 1 makes w steps cover at least the full 2.0: for w = 100, 656 * 100 = 65600. The
  // steps belong to this source size and are set anew on every call.
  model->step_u = 65536 / w + 1;
  model->step_v = 65536 / h + 1;
  model->inverse_step_u = OZM_Inverse(model->step_u);
  model->inverse_step_v = OZM_Inverse(model->step_v);
  const bool eye = kind == kModelEye;
  if (eye &&
      (is_reshape_yuv(format) || format == kFormatRgb565 || format == kFormatBgr565 ||
       format == kFormatBgr || format == kFormatRgb) &&
      destination == nullptr) {
    return kResultInvalidParam;
  }
  const Offscreen* d = destination;
  const Layout layout = layout_of_reshape(format);
  if (eye && layout != Layout::kUnknown) {
    // A known layout has already passed the destination check above, so d is not null here.
    ImageView from = view_of_host(*source), to = view_of_host(*d);
    from.layout = to.layout = layout;
    with_warp_layout(layout, [&]<Layout L>() { bubble<L>(*model, from, to); });
    return kOk;
  }
  const int plane_count = describe(layout).plane_count;
  // A kind other than kModelEye is handled as a slender face from here on, and a null destination
  // is passed on as null planes. One chroma pitch serves both U and V, so planes 1 and 2 must
  // share it.
  if (plane_count == 3) {
    return ozmDistortSlimface_YUVPlanar(
        memory, model, source->ppu8Plane[0], source->pi32Pitch[0], source->ppu8Plane[1],
        source->ppu8Plane[2], source->pi32Pitch[1], w, h, format, d ? d->ppu8Plane[0] : nullptr,
        d ? d->pi32Pitch[0] : 0, d ? d->ppu8Plane[1] : nullptr, d ? d->ppu8Plane[2] : nullptr,
        d ? d->pi32Pitch[1] : 0, model->orientation, nullptr, nullptr, 0);
  }
  if (plane_count == 2) {
    return ozmDistortSlimface_YUV_LP(
        memory, model, region, source->ppu8Plane[0], source->pi32Pitch[0], source->ppu8Plane[1],
        source->pi32Pitch[1], w, h, format, d ? d->ppu8Plane[0] : nullptr, d ? d->pi32Pitch[0] : 0,
        d ? d->ppu8Plane[1] : nullptr, d ? d->pi32Pitch[1] : 0, model->orientation, mode);
  }
  if (plane_count == 1) {
    return ozmDistortSlimface_YUVChunky(memory, model, source->ppu8Plane[0], w, h,
                                        source->pi32Pitch[0], d ? d->ppu8Plane[0] : nullptr,
                                        d ? d->pi32Pitch[0] : 0, model->orientation,
                                        layout == Layout::kY1vy0u ? 1 : 0, nullptr, nullptr, 0);
  }
  if (format == kFormatRgb565 || format == kFormatBgr565 || format == kFormatBgr ||
      format == kFormatRgb) {
    // The RGB path cannot work in place, so the chin needs a destination here as well.
    if (destination == nullptr) return kResultInvalidParam;
    return generic_radial(*model, *source, *destination,
                          eye ? ozmUpdateValueBubble : ozmUpdateValueSharpChin);
  }
  return kResultInvalidParam;
}

}  // extern "C"
}  // namespace quarnel
