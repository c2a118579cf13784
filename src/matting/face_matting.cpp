// Photo face matting: a shape prior from the landmarks, an initial region grown from a colour
// Gaussian, a grab-cut over the whole image, and clean-up.
//
// The prior map is 200 inside the face ellipse and the chin disc and 0 or 100 elsewhere; its
// signed city-block distance (negative inside) adds a cost towards the background for pixels
// outside it. The mask handed to the cut is 255 for the initial region and 100 or 50 for the
// probable-face ellipse. The chin disc's radius and offset of 128 pixels are absolute: they fit
// the face sizes to which the extractor reduces faces.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/colour/colour.h"
#include "base/geometry.h"
#include "base/landmark_slots.h"
#include "base/maths/maths.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// Decides which pixels of one reduced face crop are skin, starting from whatever landmarks the
// face has. qfvideomskd_Facematting_Img drives the work: it draws the prior and the probable
// ellipse, has qfvideomskd_Init_Face_Rgn seed the mask by shape and colour, and then cuts,
// smooths, filters and fills that same mask in place. The mask is the state that the steps share,
// and 255 marks accepted face pixels in it, so their order matters. The number of points selects
// the geometry at each stage, with the rectangle as the fallback.
enum class Kind { kRect, kFour, kSixteen, kNinetyFive };

// The chin disc's radius, and its centre's distance beyond the mouth, in pixels.
constexpr int32_t kChinDiscRadius = 128;

// Any other count falls back to the rectangle even when points are present. extend_head_top still
// tells that case from a face without points, and leaves its mask alone.
Kind kind_of(const SkinOneFace& face) {
  if (!face.points) return Kind::kRect;
  switch (face.point_count) {
    case 4:
      return Kind::kFour;
    case 16:
      return Kind::kSixteen;
    case 95:
      return Kind::kNinetyFive;
    default:
      return Kind::kRect;
  }
}

float length_of(Point a, Point b) {
  const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
  return FSQRT(dx * dx + dy * dy);
}

// At 135, 225 and 315 degrees the face counts as sideways here, whereas face_size_of counts it as
// upright or upside down.
bool is_upright_or_down(int32_t roll) {
  return roll <= 45 || (roll >= 136 && roll <= 224) || roll >= 316;
}

// Two points sit a tenth of the face inside opposite sides, and the middle one a fifth beyond the
// rectangle. An upright 100 x 100 face at the origin gives (10, 50), (50, 120) and (90, 50).
ThreePointEllipse rect_ellipse(const Rect& r, int32_t roll) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (is_upright_or_down(roll)) {
    return {{r.left + w / 10, (r.top + r.bottom) / 2},
            {(r.left + r.right) / 2, r.bottom + h / 5},
            {r.right - w / 10, (r.top + r.bottom) / 2}};
  }
  return {{(r.left + r.right) / 2, r.bottom - h / 10},
          {r.right + w / 5, (r.top + r.bottom) / 2},
          {(r.left + r.right) / 2, r.top + h / 10}};
}

void fill_bytes(PlainImage& image, uint8_t value) {
  for (int32_t y = 0; y < image.height; ++y) std::memset(image.rows[y], value, image.width);
}

// The signed distance to the prior's boundary: negative inside the pixels above 100.
void prior_distance(const PlainImage& prior, PlainImage& distance) {
  const int32_t w = prior.width, h = prior.height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) word_at(distance, x, y) = kFarAway;
  // The outermost pixels are never seeds, because the 3 x 3 test would read outside the image
  // there. A seed is an inside pixel with an outside neighbour, diagonals included, so the zero
  // line runs along the inner edge and the next pixel outward is at 1.
  for (int32_t y = 1; y < h - 1; ++y) {
    for (int32_t x = 1; x < w - 1; ++x) {
      if (byte_at(prior, x, y) <= 100) continue;
      bool edge = false;
      for (int32_t v = -1; v <= 1; ++v)
        for (int32_t u = -1; u <= 1; ++u) edge = edge || byte_at(prior, x + u, y + v) <= 100;
      if (edge) word_at(distance, x, y) = 0;
    }
  }
  relax_city_block(distance);
  // The sign goes on after relaxing, which needs plain distances growing from the seeds. A pixel
  // three steps inside the edge ends at -3.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (byte_at(prior, x, y) > 100) word_at(distance, x, y) = -word_at(distance, x, y);
}

// A half-open box: columns x0..x1 - 1, rows y0..y1 - 1.
struct Box {
  int32_t x0, y0, x1, y1;
};

// The parabola-bounded region of a face given by its rectangle alone, vertex on the chin side.
Box rect_region(PlainImage& mask, const Rect& r, int32_t roll) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const int32_t mw = mask.width, mh = mask.height;
  const auto clip_start = [](int32_t v, int32_t size) { return std::clamp(v, 0, size - 1); };
  const auto clip_end = [](int32_t v, int32_t size) { return std::clamp(v, 0, size); };
  // The chin points right from 46 to 134 degrees and left from 225 to 315.
  const bool sideways = !(roll < 46 || roll > 315 || (roll >= 135 && roll <= 224));
  if (!sideways) {
    const int32_t xa = r.left + w / 6, xb = r.right - w / 6;
    const int32_t lo = std::min(xa, xb), hi = std::max(xa, xb);
    const int32_t half = (hi - lo) / 2;
    const int32_t xc = (xa + xb) / 2;
    const bool down = roll >= 135 && roll <= 224;
    // A quarter of the height is left out on the forehead side and a twentieth on the chin side,
    // and the two swap when the face is upside down.
    const int32_t ya = r.top + static_cast<int32_t>((down ? 0.05 : 0.25) * h);
    const int32_t yb = r.bottom - static_cast<int32_t>((down ? 0.25 : 0.05) * h);
    Box box = {clip_start(lo + (hi - lo) / 6, mw), clip_start(ya, mh),
               clip_end(hi - (hi - lo) / 6, mw), clip_end(yb, mh)};
    // A face too narrow for a parabola marks nothing, and k below would divide by zero. With the
    // empty box, the colour trim in qfvideomskd_Init_Face_Rgn visits no pixels.
    if (half == 0) return {0, 0, 0, 0};
    const int32_t vertex = down ? box.y0 : box.y1;
    const float k = static_cast<float>((down ? box.y1 - box.y0 : box.y0 - box.y1)) /
                    static_cast<float>(half * half);
    // Held with 12 fraction bits. For an upright 120 x 100 face at the origin, half is 40, the
    // centre column 60 and the box rows 25 to 94, so k is -70 / 1600 and curve -179. Twenty
    // columns off centre the bound is 95 - 17.5 = 77.5, and rows 25 to 77 are marked.
    const int64_t curve = static_cast<int32_t>(k * 4096);
    for (int32_t y = box.y0; y < box.y1; ++y) {
      for (int32_t x = box.x0; x < box.x1; ++x) {
        const int64_t dx = x - xc;
        const int64_t bound = curve * dx * dx + 4096 * int64_t{vertex};
        if (down ? bound < 4096 * int64_t{y} : 4096 * int64_t{y} < bound) byte_at(mask, x, y) = 255;
      }
    }
    return box;
  }
  const int32_t ya = r.top + h / 6, yb = r.bottom - h / 6;
  const int32_t lo = std::min(ya, yb), hi = std::max(ya, yb);
  const int32_t yc = (ya + yb) / 2;
  // Negative for an ordinary rectangle, which does no harm: only its square and the test for zero
  // use it.
  const int32_t half = ya - yc;
  const bool left = roll >= 225;
  const int32_t xs = r.left + static_cast<int32_t>((left ? 0.05 : 0.25) * w);
  const int32_t xe = r.right - static_cast<int32_t>((left ? 0.25 : 0.05) * w);
  Box box = {clip_start(xs, mw), clip_start(lo + (hi - lo) / 6, mh), clip_end(xe, mw),
             clip_end(hi - (hi - lo) / 6, mh)};
  if (half == 0) return {0, 0, 0, 0};
  const int32_t vertex = left ? xs : xe;
  const float k = static_cast<float>(left ? box.x1 - vertex : box.x0 - vertex) /
                  static_cast<float>(half * half);
  const int64_t curve = static_cast<int32_t>(k * 4096);
  for (int32_t y = box.y0; y < box.y1; ++y) {
    for (int32_t x = box.x0; x < box.x1; ++x) {
      const int64_t dy = y - yc;
      const int64_t bound = curve * dy * dy + 4096 * int64_t{vertex};
      if (left ? bound < 4096 * int64_t{x} : 4096 * int64_t{x} < bound) byte_at(mask, x, y) = 255;
    }
  }
  return box;
}

Box landmark_region(PlainImage& mask, const SkinOneFace& face, Kind kind) {
  const Point* p = face.points;
  ThreePointEllipse e;
  if (kind == Kind::kFour) {
    const Point e0 = p[0], e1 = p[1], m = midpoint(p[2], p[3]), ec = midpoint(e0, e1);
    // The ends move out by a sixth of the distance between the first two points, and the middle
    // point goes two fifths past the midpoint of the last two. Points (40, 50) and (100, 50) with
    // midpoint (70, 110) give (30, 50), (70, 134) and (110, 50).
    e = {{e0.x + (e0.x - e1.x) / 6, e0.y + (e0.y - e1.y) / 6},
         {m.x + 2 * (m.x - ec.x) / 5, m.y + 2 * (m.y - ec.y) / 5},
         {e1.x + (e1.x - e0.x) / 6, e1.y + (e1.y - e0.y) / 6}};
  } else {
    const bool full = kind == Kind::kNinetyFive;
    const Point a = p[full ? kLeftEyeOuter : 0], b = p[full ? kRightEyeOuter : 7];
    const Point chin = p[full ? kChin : 14];
    e = {{a.x + (a.x - b.x) / 6, a.y + (a.y - b.y) / 6},
         chin,
         {b.x + (b.x - a.x) / 6, b.y + (b.y - a.y) / 6}};
  }
  qfvideomskd_FillEllipseHalf(&mask, &e, 255);
  const int32_t x0 = std::min({e.a.x, e.b.x, e.c.x}), x1 = std::max({e.a.x, e.b.x, e.c.x});
  const int32_t y0 = std::min({e.a.y, e.b.y, e.c.y}), y1 = std::max({e.a.y, e.b.y, e.c.y});
  // The added 1 keeps the extreme points inside the half-open box, which bounds the later colour
  // trim.
  return {std::clamp(x0, 0, mask.width - 1), std::clamp(y0, 0, mask.height - 1),
          std::clamp(x1 + 1, 0, mask.width), std::clamp(y1 + 1, 0, mask.height)};
}

// The variance fields must already be scaled by thresholds, so each is a limit on a squared
// deviation. With a limit of 0, the strict test refuses even the mean colour, while the other
// accepts exactly that.
bool fits(const int32_t* c, const ColourGaussian& box, bool strict) {
  for (int k = 0; k < 3; ++k) {
    const int64_t d = c[k] - box.mean[k];
    if (strict ? d * d >= box.variance[k] : d * d > box.variance[k]) return false;
  }
  return true;
}

// Walks the pixels of a half-open box with their colours; Y0 U Y1 V in whole pairs from the
// even column at or left of x0.
template <typename Visit>
void visit_box(const Offscreen& image, Box box, Visit visit) {
  const uint8_t* plane = image.ppu8Plane[0];
  const ptrdiff_t pitch = image.pi32Pitch[0];
  if (image.format == kMattingYuyv) {
    for (int32_t y = box.y0; y < box.y1; ++y) {
      const uint8_t* row = plane + y * pitch;
      // The visitor can receive one column outside the box on either side, because two pixels
      // share U and V. Columns 5 to 6 are visited as 4 to 7. In an image of odd width the last
      // column is not visited.
      for (int32_t x = 2 * (box.x0 / 2); x < box.x1 && x + 1 < image.width; x += 2) {
        const uint8_t* quad = row + 2 * x;
        const int32_t first[3] = {quad[0], quad[1], quad[3]};
        const int32_t second[3] = {quad[2], quad[1], quad[3]};
        visit(x, y, first);
        visit(x + 1, y, second);
      }
    }
    return;
  }
  for (int32_t y = box.y0; y < box.y1; ++y) {
    const uint8_t* row = plane + y * pitch;
    for (int32_t x = box.x0; x < box.x1; ++x) {
      const int32_t c[3] = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
      visit(x, y, c);
    }
  }
}

// Adds each pixel of the rectangle whose colour fits; it does not ask for a connection to the
// existing region. Pixels are only ever set to 255, so the order of two calls with fixed
// thresholds does not change the result. The mask must cover the image, as the area is clamped to
// the image's size and not to the mask's.
[[nodiscard]] int32_t grow(const Offscreen* image, const Rect* rect, const ColourGaussian* box,
                           PlainImage* mask, bool yuyv) {
  if (!image || !rect || !box || !mask) return kSkinExtractNull;
  if (yuyv ? image->format != kMattingYuyv
           : image->format != kMattingBgr && image->format != kMattingYuv) {
    return kSkinExtractUnsupportedFormat;
  }
  const Box area = {std::max(rect->left, 0), std::max(rect->top, 0),
                    std::min(rect->right, image->width), std::min(rect->bottom, image->height)};
  visit_box(*image, area, [&](int32_t x, int32_t y, const int32_t* c) {
    uint8_t& m = byte_at(*mask, x, y);
    if (m == 255) return;
    // Y0 U Y1 V pixels must also be brighter than 15, whatever the Gaussian allows.
    if (yuyv ? c[0] > 15 && fits(c, *box, false) : fits(c, *box, true)) m = 255;
  });
  return kOk;
}

// Scales variances, not deviations: a variance of 40 with factor 2.5 gives a limit of 100, which
// is 10 levels either side of the mean.
ColourGaussian thresholds(const ColourGaussian& g, float t0, int32_t t1, int32_t t2) {
  return {{g.mean[0], g.mean[1], g.mean[2]},
          {static_cast<int32_t>(t0 * static_cast<float>(g.variance[0])), t1 * g.variance[1],
           t2 * g.variance[2]}};
}

// Quarter turns by chin direction: 0 down, 1 right, 2 up, 3 left.
int32_t face_size_roll(int32_t roll) {
  if (roll < 46 || roll > 315) return 0;
  if (roll <= 135) return 1;
  if (roll <= 225) return 2;
  return 3;
}

// The forehead-side and chin-side rectangles of the growth, clamped into the mask.
void growth_rects(const Box& b, const Rect& face, int32_t roll, int32_t mw, int32_t mh, Rect* out) {
  const int32_t fw = face.right - face.left, fh = face.bottom - face.top;
  switch (face_size_roll(roll)) {
    case 0:
      // For a face spanning rows 100 to 200 with a box of rows 125 to 195, the forehead strip is
      // rows 100 to 139, overlapping the box by a fifth, and the chin strip is rows 195 to 255.
      out[0] = {b.x0, face.top, b.x1, b.y0 + (b.y1 - b.y0) / 5};
      out[1] = {b.x0, b.y1, b.x1, b.y1 + 3 * fh / 5};
      break;
    case 1:
      out[0] = {face.left, b.y0, b.x0 + (b.x1 - b.x0) / 5, b.y1};
      out[1] = {b.x1, b.y0, b.x1 + 3 * fw / 5, b.y1};
      break;
    case 2:
      out[0] = {b.x0, b.y1 - (b.y1 - b.y0) / 5, b.x1, face.bottom};
      out[1] = {b.x0, b.y0 - 3 * fh / 5, b.x1, b.y0};
      break;
    default:
      out[0] = {b.x1 - (b.x1 - b.x0) / 5, b.y0, face.right, b.y1};
      out[1] = {b.x0 - 3 * fw / 5, b.y0, b.x0, b.y1};
      break;
  }
  for (int k = 0; k < 2; ++k) {
    out[k] = {std::clamp(out[k].left, 0, mw - 1), std::clamp(out[k].top, 0, mh - 1),
              std::clamp(out[k].right, 0, mw - 1), std::clamp(out[k].bottom, 0, mh - 1)};
  }
}

// Extends the mask over the top of the head by the foreground colour histogram, in a half disc
// above the eyes. The values written are grey levels.
[[nodiscard]] int32_t extend_head_top(MemHandle memory, const Offscreen& image,
                                      const SkinOneFace& face, PlainImage& mask) {
  PlainOwner disc(memory, create_bytes(memory, image.width, image.height));
  if (!disc) return kErrOutOfMemory;
  const Rect& r = face.rect;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const Point* p = face.points;
  Point centre{};
  int32_t radius = 0;
  switch (kind_of(face)) {
    case Kind::kNinetyFive:
      centre = {
          (p[kLeftEyeOuter].x + p[kLeftEyeInner].x + p[kRightEyeInner].x + p[kRightEyeOuter].x) / 4,
          (p[kLeftEyeOuter].y + p[kLeftEyeInner].y + p[kRightEyeInner].y + p[kRightEyeOuter].y) /
              4};
      radius = static_cast<int32_t>(0.6 * length_of(p[kRightTemple], p[kLeftTemple]));
      break;
    case Kind::kSixteen:
      centre = {(p[0].x + p[3].x + p[4].x + p[7].x) / 4, (p[0].y + p[3].y + p[4].y + p[7].y) / 4};
      radius = static_cast<int32_t>(0.65 * length_of(p[13], p[12]));
      break;
    case Kind::kFour:
      centre = midpoint(p[0], p[1]);
      radius = static_cast<int32_t>(0.8 * length_of(p[1], p[0]));
      break;
    case Kind::kRect:
      // Points are present but their count is not a known one, so there is no agreed place for the
      // eyes.
      if (p) return kOk;
      radius = static_cast<int32_t>(0.22 * (h + w));
      if (face.roll < 45 || face.roll > 315) {
        centre = {(r.left + r.right) / 2, r.top + static_cast<int32_t>(0.4 * h)};
      } else if (face.roll <= 134) {
        centre = {r.left + static_cast<int32_t>(0.4 * w), (r.top + r.bottom) / 2};
      } else if (face.roll <= 224) {
        centre = {(r.left + r.right) / 2, r.bottom - static_cast<int32_t>(0.4 * h)};
      } else {
        centre = {r.right - static_cast<int32_t>(0.4 * w), (r.top + r.bottom) / 2};
      }
      break;
  }
  if (radius <= 0) return kOk;
  // Starts as the disc's bounding square. The roll then removes the chin's half but keeps the row
  // or column through the centre.
  Box half = {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
  const int32_t roll = face.roll;
  // Only rolls within 14 degrees of a right angle are handled, because the half disc is cut along
  // a row or column. At other rolls the mask is returned unchanged.
  if (roll < 15 || roll > 345) {
    half.y1 = centre.y + 1;
  } else if (roll >= 76 && roll <= 104) {
    half.x1 = centre.x + 1;
  } else if (roll >= 166 && roll <= 194) {
    half.y0 = centre.y;
  } else if (roll >= 256 && roll <= 284) {
    half.x0 = centre.x;
  } else {
    return kOk;
  }
  half = {std::max(half.x0, 0), std::max(half.y0, 0), std::min(half.x1, image.width),
          std::min(half.y1, image.height)};
  for (int32_t y = half.y0; y < half.y1; ++y) {
    for (int32_t x = half.x0; x < half.x1; ++x) {
      const int32_t dx = x - centre.x, dy = y - centre.y;
      if (dx * dx + dy * dy <= radius * radius) byte_at(*disc, x, y) = 255;
    }
  }
  ColourHistogram foreground = {4, 16, 16, 0, nullptr}, background = foreground;
  int32_t result = qfvideomskd_HistCreate(memory, &foreground);
  if (result == kOk) result = qfvideomskd_HistCreate(memory, &background);
  if (result == kOk) {
    // Has to follow the cut and its clean-up, as the pixels at 255 in the mask supply the
    // foreground colours.
    result = qfvideomskd_Hist_YUYV_TriLinear(&image, &mask, 255, 0, &foreground, &background);
  }
  const int64_t peak = foreground.total;
  // With no foreground weight there are no colours to compare, and the score below would divide by
  // zero.
  if (result == kOk && peak != 0) {
    const uint8_t* plane = image.ppu8Plane[0];
    for (int32_t y = half.y0; y < half.y1; ++y) {
      const uint8_t* row = plane + static_cast<ptrdiff_t>(y) * image.pi32Pitch[0];
      // Pairs start on an even column, which may lie one left of the half disc's box; the disc
      // test on each pixel keeps that column unchanged.
      for (int32_t x = 2 * (half.x0 / 2); x + 1 < half.x1 && x + 1 < image.width; x += 2) {
        const bool both_face = byte_at(mask, x, y) == 255 && byte_at(mask, x + 1, y) == 255;
        const bool no_disc = byte_at(*disc, x, y) == 0 && byte_at(*disc, x + 1, y) == 0;
        if (both_face || no_disc) continue;
        const uint8_t* quad = row + 2 * x;
        for (int32_t k = 0; k < 2; ++k) {
          uint8_t& m = byte_at(mask, x + k, y);
          if (m == 255 || byte_at(*disc, x + k, y) != 255) continue;
          // Four levels of Y, sixteen of U and sixteen of V make 1024 bins. Y 150, U 110 and V 160
          // give 2 * 256 + 96 + 10 = 618.
          const int32_t bin = (quad[2 * k] >> 6) * 256 + (quad[1] & 0xF0) + (quad[3] >> 4);
          // The score is the bin's share of the foreground total, scaled to 255. It replaces the
          // old value, so it can lower a pixel as well as raise it.
          m = static_cast<uint8_t>(
              std::min<int64_t>(255, foreground.cells[bin] * int64_t{255} / peak));
        }
      }
    }
  }
  qfvideomskd_HistRelease(memory, &foreground);
  qfvideomskd_HistRelease(memory, &background);
  return result;
}

}  // namespace

// Wider and longer than the seed shape of landmark_region. For points (40, 50) and (100, 50) and a
// lower midpoint of (70, 110), the ends are (20, 65) and (120, 65) and the middle point is (70,
// 182).
ThreePointEllipse four_point_ellipse(const Point* p) {
  const Point e0 = p[0], e1 = p[1], m = midpoint(p[2], p[3]), ec = midpoint(e0, e1);
  const Point d = {m.x - ec.x, m.y - ec.y};
  // C = M + 1.2 D, the whole sum in double, truncated.
  return {{e0.x + (e0.x - e1.x) / 3 + d.x / 4, e0.y + (e0.y - e1.y) / 3 + d.y / 4},
          {static_cast<int32_t>(m.x + 1.2 * d.x), static_cast<int32_t>(m.y + 1.2 * d.y)},
          {e1.x + (e1.x - e0.x) / 3 + d.x / 4, e1.y + (e1.y - e0.y) / 3 + d.y / 4}};
}

extern "C" {

int32_t qfvideomskd_GetChinCircle(const Point* p, int32_t* centre, int32_t* radius) {
  if (!p || !centre || !radius) return kSkinExtractNull;
  const Point m = {(p[8].x + p[9].x + p[10].x + p[11].x) / 4,
                   (p[8].y + p[9].y + p[10].y + p[11].y) / 4};
  const Point ec = {(p[0].x + p[3].x + p[4].x + p[7].x) / 4,
                    (p[0].y + p[3].y + p[4].y + p[7].y) / 4};
  const Point d = {m.x - ec.x, m.y - ec.y};
  const int32_t length = static_cast<int32_t>(LSQRT(static_cast<uint32_t>(d.x * d.x + d.y * d.y)));
  // The added 1 prevents a division by zero when both averages coincide, and shortens the offset
  // slightly. With d = (0, 60) it is 60 * 128 / 61 = 125 pixels, so the disc of radius 128 just
  // covers the mouth's centre.
  centre[0] = m.x + d.x * kChinDiscRadius / (length + 1);
  centre[1] = m.y + d.y * kChinDiscRadius / (length + 1);
  *radius = kChinDiscRadius;
  return kOk;
}

int32_t qfvideomskd_GetFaceEllipse(const Point* p, ThreePointEllipse* e, float a, float b) {
  if (!p || !e) return kSkinExtractNull;
  Point o = {(p[3].x + p[4].x + p[15].x) / 3, (p[3].y + p[4].y + p[15].y) / 3};
  const Point k = {p[13].x - p[12].x, p[13].y - p[12].y};
  const int32_t u = static_cast<int32_t>(LSQRT(static_cast<uint32_t>(k.x * k.x + k.y * k.y)));
  // The two side points coincide, so there is no axis to project on, and the divisions by u need a
  // length of at least 1.
  if (u == 0) return kSkinExtractInvalid;
  const Point km = midpoint(p[12], p[13]);
  // v is how far O lies along K from the midpoint of the side points. Taking it off centres O
  // between them without changing its height on the face. With side points (20, 60) and (120, 60)
  // and O at (76, 70), v is 6 and O moves to (70, 70).
  const int32_t v = (k.x * (o.x - km.x) + k.y * (o.y - km.y)) / u;
  o = {o.x - k.x * v / u, o.y - k.y * v / u};
  // Each end is the whole sum in float, truncated: O + (a + 1) K / 2, O - (a + 1) K / 2 and
  // O + (b + 1) G (-Ky, Kx) / u.
  const auto at = [](int32_t origin, float offset) {
    return static_cast<int32_t>(static_cast<float>(origin) + offset);
  };
  const float half_x = (a + 1) * static_cast<float>(k.x) / 2;
  const float half_y = (a + 1) * static_cast<float>(k.y) / 2;
  // Continuing those numbers with a = 0.2, half_x is 60 and the ends are (130, 70) and (10, 70).
  e->a = {at(o.x, half_x), at(o.y, half_y)};
  e->b = {at(o.x, -half_x), at(o.y, -half_y)};
  const Point chin = p[14];
  const float g = static_cast<float>(LSQRT(
      static_cast<uint32_t>((o.x - chin.x) * (o.x - chin.x) + (o.y - chin.y) * (o.y - chin.y))));
  // K turned by a quarter gives the direction, so an upright face needs point 12 on the image's
  // left and point 13 on its right for this end to fall on the chin side. With the chin at (70,
  // 140) and b = 0.2 it is (70, 154).
  e->c = {at(o.x, (b + 1) * g * static_cast<float>(-k.y) / static_cast<float>(u)),
          at(o.y, (b + 1) * g * static_cast<float>(k.x) / static_cast<float>(u))};
  return kOk;
}

int32_t qfvideomskd_GrowRegion_Gauss3Chnls(const Offscreen* image, const Rect* rect,
                                           const ColourGaussian* box, PlainImage* mask) {
  return grow(image, rect, box, mask, false);
}

int32_t qfvideomskd_GrowRegion_GaussYUYV(const Offscreen* image, const Rect* rect,
                                         const ColourGaussian* box, PlainImage* mask) {
  return grow(image, rect, box, mask, true);
}

// Seeds the mask with a shape, drops the seed pixels whose colour is unusual, measures the colour
// again and uses that to take in matching pixels towards the forehead and the chin. The earlier
// contents of the mask are lost.
int32_t qfvideomskd_Init_Face_Rgn(MemHandle, const Offscreen* image, const SkinOneFace* face,
                                  PlainImage* mask) {
  if (!image || !face || !mask) return kSkinExtractNull;
  fill_bytes(*mask, 0);
  const Kind kind = kind_of(*face);
  const Box box = kind == Kind::kRect ? rect_region(*mask, face->rect, face->roll)
                                      : landmark_region(*mask, *face, kind);
  ColourGaussian g{};
  if (const int32_t result = qfvideomskd_Regn_Gauss(image, mask, &g)) return result;
  const uint32_t format = image->format;
  // Brightness has the loosest limit in YUYV and YUV. A YUYV brightness variance of 25 allows a
  // squared deviation below 150, or 12 levels. qfvideomskd_Facematting_Img passes a YUV copy of a
  // BGR image, so the BGR factors serve direct callers.
  const ColourGaussian trim = format == kMattingBgr   ? thresholds(g, 3, 3, 3)
                              : format == kMattingYuv ? thresholds(g, 4, 3, 3)
                                                      : thresholds(g, 6, 3, 3);
  visit_box(*image, box, [&](int32_t x, int32_t y, const int32_t* c) {
    // Whole-pair visits can run one column past the box, and so past a mask narrower than the
    // image.
    if (x >= mask->width) return;
    uint8_t& m = byte_at(*mask, x, y);
    if (m != 255) return;
    if (!fits(c, trim, true) || (format == kMattingYuyv && c[0] <= 14)) m = 0;
  });
  // Measured afresh on the trimmed region. Growing from the first Gaussian would let the dropped
  // pixels widen the limits.
  g = {};
  if (const int32_t result = qfvideomskd_Regn_Gauss(image, mask, &g)) return result;
  Rect rects[2];
  growth_rects(box, face->rect, face->roll, mask->width, mask->height, rects);
  const bool bgr = format == kMattingBgr;
  const ColourGaussian first = thresholds(g, bgr ? 2.0f : 2.5f, 2, 2);
  const ColourGaussian second = thresholds(g, bgr ? 2.0f : 3.0f, 2, 2);
  const auto grower = format == kMattingYuyv ? qfvideomskd_GrowRegion_GaussYUYV
                                             : qfvideomskd_GrowRegion_Gauss3Chnls;
  if (const int32_t result = grower(image, &rects[0], &first, mask)) return result;
  return grower(image, &rects[1], &second, mask);
}

int32_t qfvideomskd_InitRegion_Hist(MemHandle memory, const Offscreen* image,
                                    const SkinOneFace* face, HistogramPair* pair,
                                    PlainImage** mask) {
  if (!image || !face || !pair || !mask) return kSkinExtractNull;
  // The region passes to the caller only when both steps succeed; on failure *mask is not written.
  PlainOwner region(memory, create_bytes(memory, image->width, image->height));
  if (!region) return kErrOutOfMemory;
  int32_t result = qfvideomskd_Init_Face_Rgn(memory, image, face, region.get());
  if (result == kOk) result = qfvideomskd_GetHistgram(memory, image, region.get(), 255, 0, pair);
  if (result == kOk) *mask = region.release();
  return result;
}

int32_t qfvideomskd_Facematting_Img(MemHandle memory, const Offscreen* image,
                                    const SkinOneFace* face, PlainImage* mask, int32_t fill) {
  if (!image || !face || !mask) return kSkinExtractNull;
  const int32_t w = mask->width, h = mask->height;
  const Kind kind = kind_of(*face);
  // A known landmark count without its points is an error, while any other count without points
  // means a face given by its rectangle.
  if (!face->points &&
      (face->point_count == 4 || face->point_count == 16 || face->point_count == 95)) {
    return kSkinExtractNull;
  }
  fill_bytes(*mask, 0);
  PlainOwner holes(memory, create_words(memory, w, h));
  PlainOwner prior(memory, create_bytes(memory, w, h));
  PlainOwner distance(memory, create_words(memory, w, h));
  PlainOwner ellipse(memory, create_bytes(memory, w, h));
  if (!holes || !prior || !distance || !ellipse) return kErrOutOfMemory;
  const int32_t landmark_mode = kind == Kind::kSixteen ? 1 : kind == Kind::kNinetyFive ? 2 : 0;

  Point sixteen[16];
  const Point* key_points = face->points;
  if (kind == Kind::kNinetyFive) {
    // The chin disc and face ellipse are defined on sixteen points only. Later steps still receive
    // the original 95 through face.
    qfvideomskd_Trans95ptsTo16pts(face->points, sixteen, w, h);
    key_points = sixteen;
  }
  ThreePointEllipse probable{};
  int32_t result = kOk;
  if (kind == Kind::kSixteen || kind == Kind::kNinetyFive) {
    int32_t centre[2], radius;
    qfvideomskd_GetChinCircle(key_points, centre, &radius);
    qfvideomskd_FillCircle(prior.get(), centre[0], centre[1], radius, 200);
    ThreePointEllipse face_ellipse;
    // The prior's ellipse is stretched by a fifth, while the probable one below stays within about
    // 1 percent of the landmarks. Coinciding side points make both fail, which ends the matting.
    if ((result = qfvideomskd_GetFaceEllipse(key_points, &face_ellipse, 0.2f, 0.2f))) return result;
    qfvideomskd_FillEllipse(prior.get(), &face_ellipse, 200);
    if ((result = qfvideomskd_GetFaceEllipse(key_points, &probable, 0.008f, 0.01f))) return result;
    // Both shapes have to be drawn first, since the distance is measured to the edge of their
    // union.
    prior_distance(*prior.get(), *distance.get());
  } else {
    fill_bytes(*prior.get(), 100);
    probable = kind == Kind::kFour ? four_point_ellipse(face->points)
                                   : rect_ellipse(face->rect, face->roll);
    qfvideomskd_FillEllipse(prior.get(), &probable, 200);
  }

  // Only the seeding uses the YUV copy; the cut further down still reads the BGR image.
  if (image->format == kMattingBgr) {
    Offscreen yuv{};
    if ((result = qfvideomskd_ImgCreate(memory, &yuv, kMattingYuv, image->width, image->height))) {
      return result;
    }
    qfvideomskd_BGRIMG2YUV(image->ppu8Plane[0], image->pi32Pitch[0], yuv.ppu8Plane[0],
                           yuv.pi32Pitch[0], image->width, image->height);
    result = qfvideomskd_Init_Face_Rgn(memory, &yuv, face, mask);
    qfvideomskd_ImgRelease(memory, &yuv);
  } else {
    result = qfvideomskd_Init_Face_Rgn(memory, image, face, mask);
  }
  if (result != kOk) return result;

  // A nonzero fill leaves out the probable ellipse here and the head-top extension near the end. A
  // shape guessed from the rectangle gets the weaker mark.
  const int32_t value = fill ? 0 : kind == Kind::kRect ? 50 : 100;
  if (value) qfvideomskd_FillEllipse(ellipse.get(), &probable, value);
  MattingMask from{}, to{};
  qfvideomskd_TranToMyMask(&from, ellipse.get());
  qfvideomskd_TranToMyMask(&to, mask);
  // Nothing copies the union back, and the cut reads it from mask, so `to` has to view the mask's
  // own pixels.
  qfvideomskd_UnionMask(&from, &to);

  qfvideomskd_Set_Foreground(1);
  const Rect& r = face->rect;
  // Spans the full crop along the face's length and only the rectangle's extent across it, leaving
  // room for the forehead and neck.
  const Rect band =
      is_upright_or_down(face->roll) ? Rect{r.left, 0, r.right, h} : Rect{0, r.top, w, r.bottom};
  // The mask is both the starting labels and the result.
  if ((result = qfvideomskd_Grabcuts_Img(memory, image, mask, &band, mask, distance.get()))) {
    return result;
  }
  if ((result = qfvideomskd_SmoothBinaryImg(memory, mask, 2, 1, 100, 130))) return result;
  if ((result = qfvideomskd_Region_Filter(memory, mask, 1, landmark_mode, face))) return result;
  // The filling works on words, so the mask makes a round trip through holes. It comes after the
  // filter, so that holes are filled only in the regions that were kept.
  qfvideomskd_U1to_I32(mask, holes.get());
  if ((result = qfvideomskd_Region_Filling(memory, holes.get(), 0))) return result;
  qfvideomskd_I32to_U1(holes.get(), mask);
  // Crops made by QSE_CropZoomImage from the extractor's formats arrive as YUYV, and extract_face
  // passes fill 0, so its faces take this step.
  if (!fill && image->format == kMattingYuyv) {
    if ((result = extend_head_top(memory, *image, *face, *mask))) return result;
  }
  // Last, so that the closing also covers the grey levels written over the head.
  return qfvideomskd_CloseOperation3(memory, mask, 1);
}

}  // extern "C"
}  // namespace quarnel
