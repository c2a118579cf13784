// Under-eye de-pouch: a pouch-shaped weight mask placed below each eye from its two corners, and
// a block pyramid of the area whose coarsest level is lifted towards a brightened local mean and
// whose middle luma bands have their dark and bright specks damped under the mask.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/buffer.h"
#include "base/image/image.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "base/resize/resize.h"
#include "base/seeds/seeds.h"
#include "skin/blocks.h"
#include "skin/masks.h"
#include "skin/retouch/pouch_template.h"
#include "skin/retouch/retouch_entry.h"
#include "skin/retouch/spots.h"

namespace quarnel {
namespace {

// exp and ln by series, for the brightening curves at compile time.
constexpr double series_exp(double x) {
  // Each pass turns the previous term into the next by multiplying by x / n, so no power or
  // factorial is formed on its own. The curves call this with arguments from about -5.1 up to 0,
  // where 59 added terms are far more than eight-bit output needs.
  double term = 1, sum = 1;
  for (int n = 1; n < 60; ++n) sum += term *= x / n;
  return sum;
}
// Needs x > 0: at 0, t becomes -1 and the series diverges. The smallest argument used here is 1 /
// 255, where t is -254 / 256 and the terms shrink slowly, so this loop needs many more terms than
// series_exp.
constexpr double series_ln(double x) {
  // ln x = 2 atanh((x - 1) / (x + 1)).
  const double t = (x - 1) / (x + 1);
  double power = t, sum = 0;
  for (int n = 1; n < 400; n += 2, power *= t * t) sum += power / n;
  return 2 * sum;
}
// T(x) = 255 (x / 255)^gamma, rounded.
constexpr std::array<uint8_t, 256> make_curve(double gamma) {
  // The zero fill supplies entry 0. The loop starts at 1 because ln 0 does not exist.
  std::array<uint8_t, 256> curve{};
  for (int x = 1; x < 256; ++x) {
    curve[x] = static_cast<uint8_t>(to_int(255 * series_exp(gamma * series_ln(x / 255.0)) + 0.5));
  }
  return curve;
}
// An exponent below 1 raises the mid-tones and leaves 0 and 255 in place. The smaller the exponent
// the stronger the lift, so 0.80 brightens more than 0.92.
constexpr std::array<uint8_t, 256> kCurve92 = make_curve(0.92);
constexpr std::array<uint8_t, 256> kCurve88 = make_curve(0.88);
constexpr std::array<uint8_t, 256> kCurve80 = make_curve(0.80);
// Spot checks of the series at compile time: 255 * (128 / 255)^0.8 is about 146.9, which rounds to
// 147.
static_assert(kCurve80[255] == 255 && kCurve80[128] == 147 && kCurve92[0] == 0);

uint8_t& at(const Mask& mask, int32_t x, int32_t y) {
  return mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x];
}

// The level's share of the effect in 1/256 (100 gives 256), in 64 bits: levels are unclamped.
int64_t lift_share(int32_t level) { return int64_t{level} * 256 / 100; }

// In 64 bits and saturated, as everywhere below: outline points may lie anywhere.
void pouch_points(Point a, Point b, Point* q) {
  // Moves a point outwards along the line from the other corner. The formula equals from + (from -
  // away) * share / (whole - share), so a share of 20 adds a quarter of the eye's length and 26
  // adds about 35 percent.
  auto shifted = [](int64_t from, int64_t away, int64_t share, int64_t whole) {
    return saturate<int32_t>((whole * from - share * away) / (whole - share));
  };
  // With corners at x = 100 and x = 200, q[0].x is (10000 - 2000 * 2) / 80 = 75 and q[2].x is
  // (20000 - 2600) / 74 = 235 after truncation.
  q[0] = {shifted(a.x, b.x, 20, 100), shifted(a.y, b.y, 20, 100)};
  q[2] = {shifted(b.x, a.x, 26, 100), shifted(b.y, a.y, 26, 100)};
  // A double holds the difference of two 32-bit coordinates exactly, where an int32_t could
  // overflow.
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  const double n = std::sqrt(dx * dx + dy * dy);
  const double length = static_cast<float>(n);
  const Point m{static_cast<int32_t>((int64_t{a.x} + b.x + 1) / 2),
                static_cast<int32_t>((int64_t{a.y} + b.y + 1) / 2)};
  // The middle points leave the midpoint along (-dy, dx), which points down the image when b lies
  // to the right of a. The order of the corners therefore decides on which side the pouch falls.
  // For corners (100, 100) and (200, 100), q[1] is (150, 130) and q[3] is (150, 190).
  for (const auto& [index, share] : {std::pair{1, 0.3}, std::pair{3, 0.9}}) {
    // Coinciding corners have no direction, and dividing by n would fail. All four points then
    // fall on the same spot, so the determinant in _SetMaskByThreePts_Arm is zero and no pouch is
    // drawn.
    if (n == 0) {
      q[index] = {m.x, saturate<int32_t>(m.y - int64_t{to_int(share * length + 0.5)})};
    } else {
      q[index] = {to_int(m.x - share * length * dy / n + 0.5),
                  to_int(m.y + share * length * dx / n + 0.5)};
    }
  }
}

// Keeps one side of the template's split line: sign * (line value) >= 0 stays.
Buffer<uint8_t> template_half(MemHandle memory, bool mirrored, bool first_half) {
  auto copy = Buffer<uint8_t>::allocate(memory, kPouchWidth * kPouchHeight);
  if (!copy) return copy;
  for (int y = 0; y < kPouchHeight; ++y) {
    for (int x = 0; x < kPouchWidth; ++x) {
      // Mirroring is done while reading the source, so the copy and the split line below are both
      // in mirrored coordinates.
      const int source_x = mirrored ? kPouchWidth - 1 - x : x;
      // Unmirrored the line is y + 51x = 3089; mirrored it reads 51x - y = 2980.
      const int side = mirrored ? 51 * x - y - 2980 : y + 51 * x - 3089;
      // Pixels exactly on the line pass both tests and appear in both halves. That closes the
      // seam, and the overlap does no harm because drawing keeps the larger value instead of
      // adding.
      const bool keep = first_half ? side <= 0 : side >= 0;
      copy[y * kPouchWidth + x] = keep ? kPouchTemplate[y * kPouchWidth + source_x] : 0;
    }
  }
  return copy;
}

// Warps the template with two affine maps, since three point pairs fix one affine map and the
// pouch has four points. Both triangles share the edge K1 K3, so the maps agree along it and the
// halves meet. The caller must clear out and set its valid rectangle first, because drawing walks
// that rectangle and merges with what is there.
[[nodiscard]] int32_t draw_pouch(MemHandle memory, const Point* q, bool left_eye, Mask& out) {
  // K1 and K3 lie on the split line of template_half: 29 + 51 * 60 and 80 + 51 * 59 both give
  // 3089, and the mirrored pair gives 2980. Changing these points means changing those line
  // constants too.
  const Point unmirrored[4] = {{0, 5}, {60, 29}, {119, 11}, {59, 80}};
  const Point mirrored[4] = {{119, 5}, {59, 29}, {0, 11}, {60, 80}};
  const Point* k = left_eye ? unmirrored : mirrored;
  for (const bool first : {true, false}) {
    // The mask below borrows this buffer, so the half has to outlive the drawing call in the same
    // pass.
    Buffer<uint8_t> half = template_half(memory, !left_eye, first);
    if (!half) return kErrOutOfMemory;
    const Mask templ{
        half.data(), kPouchWidth, kPouchWidth, kPouchHeight, {0, 0, kPouchWidth, kPouchHeight}};
    // Left eye: outer part K0 K1 K3 -> Q0 Q1 Q3, inner part K1 K2 K3 -> Q1 Q2 Q3. Mirrored, the
    // outer end is on the right, and the parts keep the same destination points.
    const Point from_first[3] = {left_eye ? k[0] : k[2], k[1], k[3]};
    const Point from_second[3] = {k[1], left_eye ? k[2] : k[0], k[3]};
    const Point to_first[3] = {q[0], q[1], q[3]};
    const Point to_second[3] = {q[1], q[2], q[3]};
    _SetMaskByThreePts_Arm(&templ, first ? from_first : from_second, first ? to_first : to_second,
                           &out);
  }
  return kOk;
}

// Pyramid settings for one work area: the number of levels for luma and for chroma, and the margin
// passed for all four sides.
struct Depth {
  int32_t luma;
  int32_t chroma;
  int32_t margin;
};

// Counts the area in cells of 8 by 8 pixels, each side rounded, and gives larger areas a deeper
// pyramid. The limits equal 24 * 24 and 48 * 48 cells. An area of 192 by 160 gives 24 * 20 = 480
// cells and so three levels.
Depth depth_of(int32_t width, int32_t height) {
  const int64_t cells = int64_t{(width + 4) >> 3} * ((height + 4) >> 3);
  if (cells < 576) return {3, 3, 8};
  if (cells < 2304) return {4, 3, 8};
  return {5, 4, 16};
}

// S: the weight mask at the band's size; T: the selection.
int32_t damp_band(MemHandle memory, const PL31B& band, const Mask& weight, int32_t level) {
  Mask s{};
  Mask t{};
  ScopeExit release([&] {
    PL31MaskRelease(memory, &s);
    PL31MaskRelease(memory, &t);
  });
  if (PL31MaskCreate(memory, &s, band.width, band.height) != kOk ||
      PL31MaskCreate(memory, &t, band.width, band.height) != kOk) {
    return kErrOutOfMemory;
  }
  // Steps in 16.16 fixed point from band pixels to weight pixels. They are rounded down, so for x
  // below band.width the product stays below weight.width and the nearest-pixel read remains in
  // range. The band must not be empty, or these divisions fail.
  const int64_t sx = int64_t{weight.width} * 65536 / band.width;
  const int64_t sy = int64_t{weight.height} * 65536 / band.height;
  for (int32_t y = 0; y < band.height; ++y) {
    for (int32_t x = 0; x < band.width; ++x)
      at(s, x, y) = at(weight, (x * sx) >> 16, (y * sy) >> 16);
  }
  s.valid = {0, 0, s.width, s.height};
  PL31MaskRange(&s);
  Rect& r = s.valid;
  // Widens the box outwards to multiples of four, with the far edges held to the band. Left 5 and
  // right 9 become 4 and 12. Since r refers to s.valid, this is also the area PL31DP_DampBand
  // walks later.
  r = {r.left & ~3, r.top & ~3, std::min((r.right + 3) & ~3, band.width),
       std::min((r.bottom + 3) & ~3, band.height)};
  if (r.empty()) return kOk;
  // Band samples are signed differences kept in a byte buffer, hence the cast to int8_t.
  auto value = [&](int32_t x, int32_t y) -> int8_t& {
    return reinterpret_cast<int8_t*>(band.data)[static_cast<ptrdiff_t>(y) * band.pitch + x];
  };
  // Dark and bright specks go through separate passes, so that touching specks of opposite sign
  // are not joined into one spot when their size is judged. Values from -1 to 2 are selected by
  // neither pass and stay as they are.
  for (const bool dark : {true, false}) {
    PL31MaskSet(&t, 0);
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) {
        if (at(s, x, y) != 0 && (dark ? value(x, y) < -1 : value(x, y) > 2)) at(t, x, y) = 255;
      }
    }
    // PL31DP_DropSmallSpots takes its scan area from valid, so this must be set before the call.
    t.valid = r;
    if (const int32_t code = PL31DP_DropSmallSpots(memory, &t); code != kOk) return code;
    PL31DP_DampBand(reinterpret_cast<int8_t*>(band.data), band.pitch, level, &s, &t);
  }
  return kOk;
}

}  // namespace

extern "C" {

// Builds a box around q[1] whose half-size v is the mean distance to the other three points,
// stretches it to hold all four, adds the margin and aligns it outwards to 16. With x values 75,
// 150, 235 and 150 from the example corners and a margin of 6, it runs from 64 to 256 in an image
// at least that wide.
Rect* PL31DP_WorkRect(Rect* out, const Point* q, int32_t width, int32_t height, int32_t margin) {
  auto distance = [&](Point a) -> int64_t {
    const int64_t dx = int64_t{a.x} - q[1].x;
    const int64_t dy = int64_t{a.y} - q[1].y;
    return to_int(PL31FSQRT(static_cast<float>(dx * dx + dy * dy)));
  };
  const int64_t v = (distance(q[0]) + distance(q[2]) + distance(q[3])) / 3;
  const int64_t cx = q[1].x;
  const int64_t cy = q[1].y;
  const int64_t min_x =
      std::min<int64_t>({std::max<int64_t>(cx - v, 0), cx, q[0].x, q[2].x, q[3].x});
  const int64_t min_y =
      std::min<int64_t>({std::max<int64_t>(cy - v, 0), cy, q[0].y, q[2].y, q[3].y});
  const int64_t max_x =
      std::max<int64_t>({std::min<int64_t>(cx + v, width), cx, q[0].x, q[2].x, q[3].x});
  const int64_t max_y =
      std::max<int64_t>({std::min<int64_t>(cy + v, height), cy, q[0].y, q[2].y, q[3].y});
  // Clearing the low four bits rounds down for negative values as well; the far edges add 15 first
  // and so round up. Clamping follows, so an edge cut by the image border need not be a multiple
  // of 16.
  constexpr int64_t kSixteen = ~int64_t{15};
  // An area that ends up empty is also held inside the image.
  auto inside = [](int64_t value, int32_t limit) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max(limit, 0)));
  };
  *out = {inside((min_x - margin) & kSixteen, width), inside((min_y - margin) & kSixteen, height),
          inside((max_x + margin + 15) & kSixteen, width),
          inside((max_y + margin + 15) & kSixteen, height)};
  return out;
}

// Fits the affine map that takes destination pixels back to template positions, then walks the
// destination and samples the template. Going backwards gives each destination pixel one lookup,
// so an enlarged pouch has no holes.
void _SetMaskByThreePts_Arm(const Mask* templ, const Point* template_points,
                            const Point* destination_points, Mask* out) {
  const Point* d = destination_points;
  const Point* t = template_points;
  // In single precision from the start: a difference of two points may not fit 32 bits.
  const float dx[3] = {static_cast<float>(d[0].x), static_cast<float>(d[1].x),
                       static_cast<float>(d[2].x)};
  const float dy[3] = {static_cast<float>(d[0].y), static_cast<float>(d[1].y),
                       static_cast<float>(d[2].y)};
  // This is twice the signed area of the destination triangle. Zero means its points lie on one
  // line and the map has no inverse.
  const float det = dx[0] * (dy[1] - dy[2]) - dx[1] * (dy[0] - dy[2]) + dx[2] * (dy[0] - dy[1]);
  if (det == 0) return;
  // Inverse of [[x0 x1 x2] [y0 y1 y2] [1 1 1]], by cofactors.
  const float inv[3][3] = {
      {(dy[1] - dy[2]) / det, (dx[2] - dx[1]) / det, (dx[1] * dy[2] - dx[2] * dy[1]) / det},
      {(dy[2] - dy[0]) / det, (dx[0] - dx[2]) / det, (dx[2] * dy[0] - dx[0] * dy[2]) / det},
      {(dy[0] - dy[1]) / det, (dx[1] - dx[0]) / det, (dx[0] * dy[1] - dx[1] * dy[0]) / det}};
  float coefficients[2][3];
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      coefficients[row][column] = 0;
      for (int k = 0; k < 3; ++k)
        coefficients[row][column] += (row == 0 ? t[k].x : t[k].y) * inv[k][column];
    }
  }
  const Rect& ov = out->valid;
  // A map that would carry the walk beyond 64 bits draws nothing: it cannot reach the template.
  const double far_x =
      std::max(std::abs(static_cast<double>(ov.left)), std::abs(static_cast<double>(ov.right)));
  const double far_y =
      std::max(std::abs(static_cast<double>(ov.top)), std::abs(static_cast<double>(ov.bottom)));
  int64_t fixed[2][3];
  for (int row = 0; row < 2; ++row) {
    // An upper bound on the size of u and v anywhere in the output rectangle. Writing the test as
    // !(reach < limit) also rejects NaN. Both rows are checked before the first pixel is written,
    // so a rejected map leaves the mask untouched.
    const double reach =
        (std::abs(double{coefficients[row][0]}) * far_x +
         std::abs(double{coefficients[row][1]}) * far_y + std::abs(double{coefficients[row][2]})) *
        65536.0;
    if (!(reach < 0x1p62)) return;
    for (int column = 0; column < 3; ++column)
      fixed[row][column] = static_cast<int64_t>(coefficients[row][column] * 65536.0f);
  }
  const Rect& tv = templ->valid;
  for (int32_t y = ov.top; y < ov.bottom; ++y) {
    int64_t u = fixed[0][0] * ov.left + fixed[0][1] * y + fixed[0][2];
    int64_t v = fixed[1][0] * ov.left + fixed[1][1] * y + fixed[1][2];
    for (int32_t x = ov.left; x < ov.right; ++x, u += fixed[0][0], v += fixed[1][0]) {
      const int64_t iu = u >> 16;
      const int64_t iv = v >> 16;
      // Interpolation reads one pixel to the right and one row below, so the last column and row
      // cannot serve as a base. The right shift rounds down, so a position just left of the
      // template gives -1 and is rejected here.
      if (iu < tv.left || iv < tv.top || iu >= tv.right - 1 || iv >= tv.bottom - 1) continue;
      const int64_t fu = u & 0xFFFF;
      const int64_t fv = v & 0xFFFF;
      const uint8_t* p = templ->data + iv * templ->pitch + iu;
      // Linear blend by the 16-bit fraction: between 100 and 200 with fu = 32768 the result is
      // 150. The same is done on the next row, and fv then blends the two.
      const int64_t top = p[0] + ((fu * (p[1] - p[0])) >> 16);
      const int64_t bottom =
          p[templ->pitch] + ((fu * (p[templ->pitch + 1] - p[templ->pitch])) >> 16);
      const int64_t sample = top + ((fv * (bottom - top)) >> 16);
      uint8_t& o = at(*out, x, y);
      if (sample > o) o = static_cast<uint8_t>(sample);
    }
  }
}

// Pulls the pixels under the weight towards a smoothed copy of the plane. For luma that copy is
// first brightened by a curve chosen from the mean of the weighted area; chroma goes to the plain
// local mean, in either direction.
int32_t _RegionFill_U8(MemHandle memory, uint8_t* data, int32_t width, int32_t height,
                       int32_t pitch, int32_t level, const Mask* weight, int32_t luma) {
  if (width <= 0 || height <= 0) return kOk;
  const int64_t sx = int64_t{weight->width} * 65536 / width;
  const int64_t sy = int64_t{weight->height} * 65536 / height;
  auto weight_at = [&](int32_t x, int32_t y) {
    return at(*weight, (x * sx) >> 16, (y * sy) >> 16);
  };
  auto smoothed = Plane<uint8_t>::allocate(memory, width, height);
  if (!smoothed) return kErrOutOfMemory;
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(data + static_cast<ptrdiff_t>(y) * pitch, width, smoothed.row(y));
  if (PL31SmoothBlock(memory, smoothed.data(), smoothed.pitch(), kBlockU8, smoothed.data(),
                      smoothed.pitch(), kBlockU8, width, height, 12) != kOk) {
    return kErrOutOfMemory;
  }
  // The mean is taken from the original pixels, before any is changed, and counts each non-zero
  // weight once whatever its size. With no such pixel the function leaves before dividing.
  int64_t sum = 0;
  int64_t count = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (weight_at(x, y) == 0) continue;
      sum += data[static_cast<ptrdiff_t>(y) * pitch + x];
      ++count;
    }
  }
  if (count == 0) return kOk;
  const int64_t mean = (sum + count / 2) / count;
  // The brighter the area under the mask, the stronger the curve: a mean of 105 still takes 0.92,
  // 106 takes 0.88 and 161 takes 0.80.
  const auto& curve = mean <= 105 ? kCurve92 : mean <= 160 ? kCurve88 : kCurve80;
  const int64_t a = lift_share(level);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t w = weight_at(x, y);
      if (w == 0) continue;
      uint8_t& pixel = data[static_cast<ptrdiff_t>(y) * pitch + x];
      const int32_t r = pixel;
      int32_t c = smoothed.at(x, y);
      if (luma != 0) {
        c = curve[c];
        // Luma already brighter than its target is left alone, so bright detail is not pulled
        // down.
        if (c < r) continue;
      }
      // The weight is applied first and the level second. With r = 100, a smoothed value of 110
      // that the 0.92 curve turns into 118, w = 128 and level 50, lifted is 109 and the pixel
      // becomes 105.
      const int32_t lifted = (w * (c - r) + 256 * r + 128) >> 8;
      pixel = clamp_u8((a * lifted + r * (256 - a) + 128) >> 8);
    }
  }
  return kOk;
}

// Flood-fills the spots of 255 with eight neighbours and erases those of four pixels or fewer.
// Surviving pixels are left at 128, not 255, so readers of the mask must test for non-zero.
int32_t PL31DP_DropSmallSpots(MemHandle memory, Mask* mask) {
  const Rect region = mask->valid;
  const int64_t capacity = std::max<int64_t>(int64_t{region.width()} * region.height() / 2, 1);
  auto walk = Buffer<Point>::allocate(memory, capacity);
  if (!walk) return kErrOutOfMemory;
  for (int32_t y = region.top; y < region.bottom; ++y) {
    for (int32_t x = region.left; x < region.right; ++x) {
      if (at(*mask, x, y) != 255) continue;
      int64_t tail = 0;
      walk[tail++] = {x, y};
      // Marked when queued rather than when taken, so a pixel cannot enter the list twice.
      at(*mask, x, y) = 128;
      for (int64_t taken = 0; taken < tail; ++taken) {
        const Point here = walk[taken];
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t qx = here.x + dx, qy = here.y + dy;
            // A full list stops the growth. Pixels still at 255 are then met later in the scan and
            // start a spot of their own.
            if (qx < 0 || qy < 0 || qx >= mask->width || qy >= mask->height || tail >= capacity)
              continue;
            if (at(*mask, qx, qy) != 255) continue;
            at(*mask, qx, qy) = 128;
            walk[tail++] = {qx, qy};
          }
        }
      }
      if (tail <= 4) {
        for (int64_t i = 0; i < tail; ++i) at(*mask, walk[i].x, walk[i].y) = 0;
      }
    }
  }
  return kOk;
}

// Shrinks the selected differences towards zero by weight and level. For e = -20, weight 192 and
// level 50, target is -5 and the stored value is -12. The result is saturated because a level
// above 100 makes 256 - a negative.
void PL31DP_DampBand(int8_t* band, int32_t pitch, int32_t level, const Mask* weight,
                     const Mask* selection) {
  const int64_t a = lift_share(level);
  const Rect& r = weight->valid;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      if (at(*selection, x, y) == 0) continue;
      int8_t& value = band[static_cast<ptrdiff_t>(y) * pitch + x];
      const int32_t e = value;
      const int32_t target = (e * (256 - at(*weight, x, y)) + 128) >> 8;
      value = saturate<int8_t>((e * (256 - a) + target * a + 128) >> 8);
    }
  }
}

int32_t PL31DP_WipeEye(MemHandle memory, SkinImage* image, int32_t level, const Rect* work,
                       const Point* pouch, int32_t left_eye) {
  const int32_t width = work->width();
  const int32_t height = work->height();
  if (width <= 0 || height <= 0) return kOk;
  const Depth depth = depth_of(width, height);
  // Each pyramid step halves the size, so this shift brings the pouch mask to about the scale of
  // the coarsest luma level: a quarter of the work area for three levels, a sixteenth for five.
  const int32_t shift = depth.luma - 1;
  const int32_t half = 1 << (shift - 1);
  Point cells[4];
  for (int i = 0; i < 4; ++i) {
    // Rounded conversion from image to mask coordinates. With three levels, x = 235 and a work
    // area starting at 64 give (171 + 2) >> 2 = 43.
    cells[i] = {saturate<int32_t>((int64_t{pouch[i].x} - work->left + half) >> shift),
                saturate<int32_t>((int64_t{pouch[i].y} - work->top + half) >> shift)};
  }
  Mask mask{};
  Mask weight{};
  PL31IPB pyramid{};
  // Registered before anything is allocated, with all three objects zeroed, so that each later
  // return runs the same cleanup.
  ScopeExit release([&] {
    PL31MaskRelease(memory, &mask);
    PL31MaskRelease(memory, &weight);
    PL31IPB_Release(memory, &pyramid);
  });
  const int32_t mask_width = (width + half) >> shift;
  const int32_t mask_height = (height + half) >> shift;
  // A work rectangle thinner than one cell of the pouch mask has no pouch to wipe; the mask would
  // have no pixel for the weights to read.
  if (mask_width < 1 || mask_height < 1) return kOk;
  if (PL31MaskCreate(memory, &mask, mask_width, mask_height) != kOk ||
      PL31MaskCreate(memory, &weight, mask_width, mask_height) != kOk) {
    return kErrOutOfMemory;
  }
  PL31MaskSet(&mask, 0);
  mask.valid = {0, 0, mask_width, mask_height};
  if (const int32_t code = draw_pouch(memory, cells, left_eye != 0, mask); code != kOk) return code;
  // Only the descriptor is copied. The offset moves it to the work area, and the last
  // PL31IPB_UpdateBlock call uses it to put the result back into the caller's image.
  SkinImage crop = *image;
  PL31ImgChunky2Plannar(&crop);
  PL31ImgOffset(&crop, work->left, work->top);
  crop.width = width;
  crop.height = height;
  const MarginRect margins{depth.margin, depth.margin, depth.margin, depth.margin};
  const MarginRect minimum{0, 0, 0, 0};
  const bool colour = channel_count(crop.format) >= 3 && crop.format != kSkinGray;
  if (const int32_t code =
          PL31IPB_Create(memory, &pyramid, crop.format, width, height, nullptr, &margins, &minimum,
                         depth.luma, colour ? depth.chroma : 0, 1);
      code != kOk) {
    return code;
  }
  // Dropped on purpose: placing and filling a pyramid just made refuse nothing.
  (void)PL31IPB_SetPosEx(&pyramid, 0, 0, width, height, width, height);
  (void)PL31IPB_UpdateBlock(&pyramid, &crop, 1);
  if (const int32_t code = PL31IPB_Analysis(memory, &pyramid); code != kOk) return code;
  const int32_t coarse_window = std::clamp((mask_width + mask_height) / 12, 2, 10);
  for (int32_t plane_index = 0; plane_index < pyramid.planes; ++plane_index) {
    PL31PB& plane = pyramid.plane[plane_index];
    const int32_t levels = plane.levels;
    // Weights are rebuilt from the untouched mask at each level, so smoothing does not pile up.
    // The copy matters with three levels or fewer, where the finer levels skip smoothing and would
    // otherwise inherit the wide blur of the coarsest one.
    for (int32_t j = levels - 1; j >= 0; --j) {
      (void)PL31MaskCpy(&mask, &weight);  // Made at the mask's size: it cannot refuse.
      if (j == levels - 1) {
        if (const int32_t code = PL31SmoothMask(memory, &mask, &weight, coarse_window)) return code;
        PL31B inner{};
        PL31BE_ValidBlock(&inner, &plane.gauss[j]);
        if (const int32_t code =
                _RegionFill_U8(memory, inner.data, inner.width, inner.height, inner.pitch, level,
                               &weight, plane_index == 0 ? 1 : 0);
            code != kOk) {
          return code;
        }
        continue;
      }
      if (levels > 3) {
        if (const int32_t code = PL31SmoothMask(memory, &mask, &weight, 4)) return code;
      }
      // Selects level 1 of three, levels 1 and 2 of four, and levels 2 and 3 of five. The finest
      // band is left out in each case, which preserves fine skin texture.
      const bool middle = levels < 5 ? (j >= 1 && j <= levels - 2) : (j == 2 || j == 3);
      if (plane_index != 0 || !middle) continue;
      PL31B inner{};
      PL31BE_ValidBlock(&inner, &plane.band[j]);
      // damp_band divides by both sizes, so an empty block must not reach it.
      if (inner.width <= 0 || inner.height <= 0) continue;
      if (const int32_t code = damp_band(memory, inner, weight, level); code != kOk) return code;
    }
    // Runs after all edits to the plane and from coarse to fine, because each gauss level is
    // rebuilt from its band and the coarser level just finished.
    for (int32_t j = levels - 2; j >= 0; --j) {
      if (const int32_t code =
              PL31CB_Synthesis(memory, &plane.gauss[j], &plane.band[j], &plane.gauss[j + 1]);
          code != kOk) {
        return code;
      }
    }
  }
  (void)PL31IPB_UpdateBlock(&pyramid, &crop, 0);  // Refuses only a null pyramid or image.
  return kOk;
}

int32_t PL31PouchWiper(MemHandle memory, SkinImage* destination, const Point* corners,
                       int32_t level) {
  if (corners == nullptr) return kOk;
  // The eyes are handled one after the other on the same image, so where their work areas overlap
  // the second sees the first one's result. Corner pairs must run from left to right in the image
  // for the pouch to fall below the eye.
  for (int eye = 0; eye < 2; ++eye) {
    const Point a = corners[2 * eye];
    const Point b = corners[2 * eye + 1];
    Point q[4];
    pouch_points(a, b, q);
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const int32_t length = to_int(std::sqrt(dx * dx + dy * dy));
    Rect work{};
    PL31DP_WorkRect(&work, q, destination->width, destination->height, length / 16);
    if (const int32_t code = PL31DP_WipeEye(memory, destination, level, &work, q, eye == 0 ? 1 : 0);
        code != kOk) {
      return code;
    }
  }
  return kOk;
}

int32_t QPL_SetDepouchLevel(SkinEngine* engine, int32_t level) {
  return set_level(engine, &SkinLevels::depouch, level);
}

int32_t QPL_DePouch(SkinEngine* engine, const SkinImage* source, SkinImage* destination, void*,
                    void*) {
  if (engine == nullptr || destination == nullptr) return kErrInvalidParam;
  SkinImage from;
  SkinImage to;
  if (const int32_t code = translate_pair(source, destination, &from, &to); code != kOk)
    return code;
  // The copy comes before the level and outline checks, so at level 0, or when the outlines are
  // refused, the destination already holds the unretouched picture.
  if (const int32_t code = PL31ImgCpy(&from, &to); code != kOk) return code;
  const int32_t level = engine->levels.depouch;
  if (level <= 0) return kOk;
  const int32_t faces = engine->face_count;
  auto corners = Buffer<Point>::zeroed(engine->memory, int64_t{std::max(faces, 1)} * 4);
  if (!corners) return kErrOutOfMemory;
  if (engine->outlines == nullptr) return kSkinNoLandmarks;
  // Corners of all faces are gathered before any face is retouched, so an unsupported outline on a
  // later face cannot leave earlier ones half done.
  for (int32_t i = 0; i < faces; ++i) {
    static constexpr int k95[4] = {kLeftEyeOuter, kLeftEyeInner, kRightEyeInner, kRightEyeOuter};
    static constexpr std::array<int, 4> k16 = places_in(kKeyPointSlots, k95);
    // The eye corners of the 24-point set.
    static constexpr int k24[4] = {0, 6, 12, 18};
    const OutlineEntry& outline = engine->outlines[i];
    const int* slots = outline.count == kLandmarkCount   ? k95
                       : outline.count == kKeyPointCount ? k16.data()
                       : outline.count == 24             ? k24
                                                         : nullptr;
    if (slots == nullptr || outline.points == nullptr) return kSkinUnsupportedLandmarks;
    for (int k = 0; k < 4; ++k) corners[i * 4 + k] = outline.points[slots[k]];
  }
  for (int32_t i = 0; i < faces; ++i) {
    const Rect& face = engine->rects[i];
    const Point* c = corners.data() + i * 4;
    // A face is skipped, without an error, if one of its four corners lies outside its rectangle.
    // Points on the edges count as inside.
    const bool inside = std::all_of(c, c + 4, [&](Point p) {
      return p.x >= face.left && p.x <= face.right && p.y >= face.top && p.y <= face.bottom;
    });
    if (!inside) continue;
    if (const int32_t code = PL31PouchWiper(engine->memory, &to, c, level); code != kOk)
      return code;
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
