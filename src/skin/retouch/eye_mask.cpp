// Eye masks: high on the visible eye, zero on skin.
//
// On the face reduced to at most 65,536 pixels, a skin map grows from skin-colour seeds; the
// non-skin pixels that skin surrounds on three or four sides are the holes of eyes, brows and
// mouth. Inside each eye rectangle the holes are shaped by a blue-to-red ratio against its local
// mean, the component around the rectangle's centre, a radial cap and smoothing.
#include <algorithm>
#include <cmath>

#include "base/buffer.h"
#include "base/image/image.h"
#include "base/mask/stack_fill.h"
#include "base/memory/memory_names.h"
#include "base/numeric.h"
#include "base/reduce/reduce.h"
#include "base/resize/resize.h"
#include "base/seeds/seeds.h"
#include "skin/retouch/spots.h"

namespace quarnel {
namespace {

// The row offset is computed in ptrdiff_t so that a large mask cannot overflow a 32-bit product.
uint8_t& at(const Mask& mask, int32_t x, int32_t y) {
  return mask.data[static_cast<ptrdiff_t>(y) * mask.pitch + x];
}

// Floods outwards from each seed and keeps, per pixel, the best score over the seeds so far. A
// pixel passes the flood on only if this seed improves its score, which stops later seeds from
// walking again over skin that is already better matched.
void grow_skin(const SkinImage& reduced, const SeedList& seeds, Mask& skin, uint8_t* visited,
               StackPoint<int32_t>* stack) {
  const int32_t w = skin.width;
  const int32_t h = skin.height;
  const int64_t n = int64_t{w} * h;
  // Starting at 2 forces a clear before the first seed, as the buffer arrives unfilled. Later
  // clears are skipped when the last seed counted at most one pixel, since at most one mark is
  // then left over.
  int64_t previous = 2;
  for (int32_t s = 0; s < seeds.count; ++s) {
    if (previous > 1) std::fill_n(visited, n, 0);
    const uint32_t colour = seeds.colours[s];
    const int32_t yr = (colour >> 16) & 0xFF, ur = (colour >> 8) & 0xFF, vr = colour & 0xFF;
    int64_t counted = 0;
    stack_fill(
        stack, n, seeds.points[s].x, seeds.points[s].y,
        [&](int32_t x, int32_t y) {
          uint8_t& seen = visited[int64_t{y} * w + x];
          if (seen != 0) return false;
          uint8_t& value = at(skin, x, y);
          // Strong skin is counted but not entered, so the flood ends there.
          if (value >= 220) {
            seen = 1;
            ++counted;
            return false;
          }
          const uint8_t* pixel =
              reduced.plane[0] + static_cast<ptrdiff_t>(y) * reduced.pitch[0] + 3 * x;
          const int32_t py = pixel[0], pu = pixel[1], pv = pixel[2];
          if (pu < 75 || pu > 140 || pv < 128 || pv > 189 || py < 32 || pu > pv) return false;
          // Chroma distance weighs far more than brightness, so shaded skin still matches its
          // seed. Differences of 5 in v, 5 in u and 16 in y give 255 - 50 - 25 - 8 = 172. Accepted
          // scores are above 63, which keeps skin clearly apart from the zero of non-skin.
          const int32_t score =
              255 - 2 * square(pv - vr) - square(pu - ur) - (square(py - yr) >> 5);
          if (score <= 63 || value >= score) return false;
          value = static_cast<uint8_t>(score);
          ++counted;
          seen = 1;
          return true;
        },
        [&](int32_t x, int32_t y) {
          return x >= 0 && y >= 0 && x < w && y < h && visited[int64_t{y} * w + x] == 0;
        });
    previous = counted;
  }
}

// Skin map to holes: 0 only on non-skin pixels with skin on three or four sides.
int32_t mark_holes(MemHandle memory, Mask& skin) {
  const int32_t w = skin.width;
  const int32_t h = skin.height;
  // Counts go to a separate buffer, so the four passes all see the same skin map. Non-skin starts
  // at 0 and gathers one count per side; skin starts at its score of 64 or more.
  auto enclosure = Buffer<uint8_t>::allocate(memory, int64_t{w} * h);
  if (!enclosure) return kErrOutOfMemory;
  auto e = [&](int32_t x, int32_t y) -> uint8_t& { return enclosure[int64_t{y} * w + x]; };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) e(x, y) = at(skin, x, y);
  }
  auto pass = [&](int32_t lines, int32_t length, auto&& coordinate) {
    for (int32_t line = 0; line < lines; ++line) {
      bool seen_skin = false;
      bool previous_skin = false;
      for (int32_t i = 0; i < length; ++i) {
        const auto [x, y] = coordinate(line, i);
        const bool is_skin = at(skin, x, y) != 0;
        // For a non-skin pixel the first condition means that skin was met earlier on this line,
        // at whatever distance. Each of the four directions can add one, so a count of 3 means
        // enclosure on three sides.
        if ((!is_skin && seen_skin) || (is_skin && previous_skin)) ++e(x, y);
        seen_skin |= is_skin;
        previous_skin = is_skin;
      }
    }
  };
  pass(h, w, [](int32_t line, int32_t i) { return Point{i, line}; });
  pass(h, w, [w](int32_t line, int32_t i) { return Point{w - 1 - i, line}; });
  pass(w, h, [](int32_t line, int32_t i) { return Point{line, i}; });
  pass(w, h, [h](int32_t line, int32_t i) { return Point{line, h - 1 - i}; });
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Open background becomes 255, like strong skin, and enclosed pixels keep their 0. A skin
      // score near 255 can wrap round in the eight-bit count, but the pixel then becomes 255 here
      // and still reads as skin.
      if (e(x, y) < 3) at(skin, x, y) = 255;
    }
  }
  return kOk;
}

// Finds the weighted centre and the mean squared distance r2 from it, then gives far pixels fixed
// values. For an evenly filled disc 2 * r2 is the squared radius, so what sticks out beyond a disc
// of that spread drops to 64. With r2 = 100, squared distances above 200 give 64 and those above
// 150 give 128. Zero pixels stay zero.
void radial_cap(Mask& mask) {
  double s0 = 0, sx = 0, sy = 0, sq = 0;
  for (int32_t y = 0; y < mask.height; ++y) {
    for (int32_t x = 0; x < mask.width; ++x) {
      const double v = at(mask, x, y);
      s0 += v;
      sx += v * x;
      sy += v * y;
      sq += v * (double{1} * x * x + double{1} * y * y);
    }
  }
  if (s0 <= 0) return;
  const double mx = sx / s0;
  const double my = sy / s0;
  const int32_t cx = to_int(mx + 0.5);
  const int32_t cy = to_int(my + 0.5);
  if (cx <= 0 || cy <= 0) return;
  // A lower bound for r2, so that a tiny blob does not shrink the circle to nothing: a 40 by 24
  // mask gives (24 + 4) >> 3 = 3, squared 9.
  const int64_t floor = square<int64_t>((std::min(mask.width, mask.height) + 4) >> 3);
  const int64_t r2 = std::max<int64_t>(
      floor, static_cast<int64_t>(std::trunc(sq / s0 - (mx * mx + my * my) + 0.5)));
  for (int32_t y = 0; y < mask.height; ++y) {
    for (int32_t x = 0; x < mask.width; ++x) {
      uint8_t& value = at(mask, x, y);
      if (value == 0) continue;
      const int64_t d2 = square<int64_t>(x - cx) + square<int64_t>(y - cy);
      if (d2 > 2 * r2) {
        value = 64;
      } else if (d2 > (3 * r2 + 1) >> 1) {
        value = 128;
      }
    }
  }
}

}  // namespace

extern "C" {

// Breadth-first fill over four neighbours that turns 255 into 128. The first count entries of list
// are the pixels of the component, which callers use to repaint it. The seed is taken whatever its
// value, so a seed inside the mask counts at least 1 when there is capacity; one outside gives 0
// and leaves centroid unwritten.
int32_t PL31EM_FillFromSeed(uint8_t* mask, int32_t pitch, int32_t width, int32_t height, Point seed,
                            Point* list, int32_t capacity, int32_t* count, Point* centroid) {
  int32_t taken = 0;
  int32_t tail = 0;
  int64_t sx = 0;
  int64_t sy = 0;
  auto inside = [&](Point p) { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; };
  if (capacity > 0 && inside(seed)) {
    list[tail++] = seed;
    mask[static_cast<ptrdiff_t>(seed.y) * pitch + seed.x] = 128;
  }
  int32_t counted = 0;
  while (taken < tail) {
    const Point p = list[taken++];
    ++counted;
    sx += p.x;
    sy += p.y;
    const Point next[4] = {{p.x, p.y + 1}, {p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}};
    for (const Point q : next) {
      if (!inside(q) || tail >= capacity) continue;
      uint8_t& value = mask[static_cast<ptrdiff_t>(q.y) * pitch + q.x];
      if (value != 255) continue;
      value = 128;
      list[tail++] = q;
    }
  }
  if (count != nullptr) *count = counted;
  if (centroid != nullptr && counted > 0) {
    *centroid = {static_cast<int32_t>((sx + counted / 2) / counted),
                 static_cast<int32_t>((sy + counted / 2) / counted)};
  }
  return kOk;
}

// Blanks a strip four pixels wide along each side that the content comes close to. The box is
// measured once before clearing, so blanking one side does not affect the decision for another.
// The caller's valid rectangle is put back at the end.
void PL31EM_ClearBorderStrips(Mask* mask) {
  const Rect saved = mask->valid;
  mask->valid = {0, 0, mask->width, mask->height};
  PL31MaskRange(mask);
  const Rect box = mask->valid;
  const int32_t w = mask->width;
  const int32_t h = mask->height;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = mask->data + static_cast<ptrdiff_t>(y) * mask->pitch;
    if (box.left < 3) std::fill(row, row + std::min(4, w), 0);
    if (box.right >= w - 4) std::fill(row + std::max(w - 4, 0), row + w, 0);
    if ((box.top < 3 && y < 4) || (box.bottom >= h - 4 && y >= h - 4)) std::fill(row, row + w, 0);
  }
  mask->valid = saved;
}

int32_t PL31EM_BuildEyeMask(MemHandle memory, const SkinImage* reduced, const Mask* skin,
                            const Rect* eye, Mask* mask, int32_t ratio) {
  const int32_t w = mask->width;
  const int32_t h = mask->height;
  if (w <= 0 || h <= 0) return kOk;
  auto pixel = [&](int32_t x, int32_t y) {
    const int32_t rx = std::clamp(eye->left + x, 0, reduced->width - 1);
    const int32_t ry = std::clamp(eye->top + y, 0, reduced->height - 1);
    return reduced->plane[0] + static_cast<ptrdiff_t>(ry) * reduced->pitch[0] + 3 * rx;
  };
  // Positions outside the skin map read as 255, which the next loop turns into an empty mask
  // pixel.
  auto skin_at = [&](int32_t x, int32_t y) {
    const int32_t sx = eye->left + x, sy = eye->top + y;
    return sx < 0 || sy < 0 || sx >= skin->width || sy >= skin->height ? 255 : at(*skin, sx, sy);
  };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t s = skin_at(x, y);
      // Inverts the map: a hole gives 255 and weak skin fades out, so a score of 64 gives 191.
      // Scores of 146 and more give 0.
      at(*mask, x, y) = s < 146 ? static_cast<uint8_t>(255 - s) : 0;
    }
  }
  mask->valid = {0, 0, w, h};
  PL31EM_ClearBorderStrips(mask);
  const int32_t stride = PL31JMemLength(w + 1);
  auto sums = Buffer<uint32_t>::allocate(memory, int64_t{stride} * (h + 1));
  auto ratio_map = Buffer<uint8_t>::allocate(memory, int64_t{w} * h);
  if (!sums || !ratio_map) return kErrOutOfMemory;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = pixel(x, y);
      // Full-range YUV to RGB in 15-bit fixed point, with factors of about 1.402 for red and 1.772
      // for blue.
      const int32_t red = clamp_u8((45941 * (p[2] - 128) + 32768 * p[0] + 16384) >> 15);
      const int32_t blue = clamp_u8((32768 * p[0] + 58065 * (p[1] - 128) + 16384) >> 15);
      // Skin is reddish and gets a low ratio, while neutral or bluish pixels saturate at 255. Red
      // 200 and blue 150 give 192. Testing for red above blue keeps the quotient below 256, and
      // the zero test guards the division.
      ratio_map[int64_t{y} * w + x] =
          red == 0 || red <= blue ? 255 : static_cast<uint8_t>(blue * 256 / red);
    }
  }
  // The sums must be taken before the next loop, which overwrites the mask they describe.
  PL31Integral_UINT32(mask->data, mask->pitch, kBlockU8, sums.data(), nullptr, stride, w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t& value = at(*mask, x, y);
      if (value < 180) {
        value = 0;
        continue;
      }
      const int32_t x0 = std::max(x - 30, 0), x1 = std::min(x + 30, w - 1);
      const int32_t y0 = std::max(y - 30, 0), y1 = std::min(y + 30, h - 1);
      if (x1 <= x0 || y1 <= y0) continue;
      // Four-corner lookup for a window of up to 60 by 60 pixels. The sum is of mask values, so
      // the ratio has to exceed the average mask strength around it: ratio 255 against a mean of
      // 140 leaves 115, while 120 leaves 0.
      const uint32_t sum = sums[y1 * stride + x1] - sums[y0 * stride + x1] -
                           sums[y1 * stride + x0] + sums[y0 * stride + x0];
      const int32_t mean = static_cast<int32_t>(sum / static_cast<uint32_t>((x1 - x0) * (y1 - y0)));
      value = static_cast<uint8_t>(std::max(0, ratio_map[int64_t{y} * w + x] - mean));
    }
  }
  Mask holes{};
  if (PL31MaskCreate(memory, &holes, w, h) != kOk) return kErrOutOfMemory;
  ScopeExit release_holes([&] { PL31MaskRelease(memory, &holes); });
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) at(holes, x, y) = at(*mask, x, y) >= 16 ? 255 : 0;
  }
  holes.valid = {0, 0, w, h};
  if (const int32_t code = dilate_mask(memory, holes, holes, 2)) return code;
  const int32_t n_all = w * h;
  auto list = Buffer<Point>::allocate(memory, n_all);
  if (!list) return kErrOutOfMemory;
  const Point centre{(w + 1) / 2, (h + 1) / 2};
  int32_t count = 0;
  PL31EM_FillFromSeed(holes.data, holes.pitch, w, h, centre, list.data(), n_all, &count, nullptr);
  // If the component at the centre covers more than about 5 percent of the rectangle, it is taken
  // as the eye and the rest is dropped. In a 40 by 24 mask that means more than 48 pixels, and
  // above 192 it is also eroded.
  if (count > (5 * n_all + 50) / 100) {
    PL31MaskSet(mask, 0);
    for (int32_t i = 0; i < count; ++i) at(*mask, list[i].x, list[i].y) = 220;
    if (count > (20 * n_all + 50) / 100) {
      if (const int32_t code = erode_mask(memory, *mask, *mask, 2)) return code;
    }
  } else {
    // Otherwise the remaining components are weighted by how near their centroid is to the centre.
    // The fill leaves 128 behind, so none is visited twice. For 40 by 24 the limit is 8 * 13 =
    // 104; a squared distance of 26 gives 191, and 104 or more gives 0.
    const int32_t limit = ((h + 1) / 3) * ((w + 1) / 3);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        if (at(holes, x, y) != 255) continue;
        Point centroid{};
        PL31EM_FillFromSeed(holes.data, holes.pitch, w, h, {x, y}, list.data(), n_all, &count,
                            &centroid);
        if (count == 0 || limit <= 0) continue;
        const int64_t d2 =
            square<int64_t>(centroid.x - centre.x) + square<int64_t>(centroid.y - centre.y);
        const uint8_t value =
            d2 > limit ? 0 : static_cast<uint8_t>(255 + (-255 * d2 - limit / 2) / limit);
        for (int32_t i = 0; i < count; ++i) at(*mask, list[i].x, list[i].y) = value;
      }
    }
  }
  radial_cap(*mask);
  mask->valid = {0, 0, w, h};
  if (const int32_t code = PL31SmoothMask(memory, mask, mask,
                                          ratio <= 2   ? 4
                                          : ratio <= 7 ? 6
                                                       : 10)) {
    return code;
  }
  mask->valid = {0, 0, w, h};
  // Repeated because smoothing can spread values back into the border.
  PL31EM_ClearBorderStrips(mask);
  return kOk;
}

int32_t PL31DoubleEyeMask(MemHandle memory, const SkinImage* source, const Rect* face, int32_t,
                          int32_t ratio, const Rect* left, const Rect* right, Mask* left_mask,
                          Mask* right_mask) {
  SkinImage view = *source;
  PL31ImgChunky2Plannar(&view);
  PL31ImgOffset(&view, face->left, face->top);
  // Whole blocks only: the remainder of the division is dropped, and the view is later trimmed to
  // w * ratio by h * ratio to match. A face smaller than one block returns kOk before either eye
  // mask is created.
  const int32_t w = face->width() / ratio;
  const int32_t h = face->height() / ratio;
  if (w <= 0 || h <= 0) return kOk;
  SkinImage reduced{};
  Mask skin{};
  ScopeExit release([&] {
    PL31ImgRelease(memory, &reduced);
    PL31MaskRelease(memory, &skin);
  });
  if (PL31ImgCreate(memory, &reduced, kSkinYuv, w, h) != kOk ||
      PL31MaskCreate(memory, &skin, w, h) != kOk) {
    return kErrOutOfMemory;
  }
  view.width = w * ratio;
  view.height = h * ratio;
  PL31ReduceImage(&view, &reduced, ratio, ratio);
  PL31MaskSet(&skin, 0);
  constexpr int32_t kSeeds = 256;
  auto points = Buffer<Point16>::allocate(memory, kSeeds);
  auto colours = Buffer<uint32_t>::allocate(memory, kSeeds);
  auto visited = Buffer<uint8_t>::allocate(memory, int64_t{w} * h);
  auto stack = Buffer<StackPoint<int32_t>>::allocate(memory, int64_t{w} * h);
  if (!points || !colours || !visited || !stack) return kErrOutOfMemory;
  SeedList seeds{points.data(), colours.data(), 0};
  const Rect whole{0, 0, w, h};
  if (PL31GenerateSeeds(&reduced, &whole, &seeds, 2) != kOk || seeds.count == 0) return kSkinNoSkin;
  // A representative colour has 2 in the low bits of its chroma, so 0 means it had no buffer.
  const uint32_t reference = PL31MidColor(memory, seeds.colours, seeds.count);
  if (reference == 0) return kErrOutOfMemory;
  if (const int32_t code = PL31FilterSeeds(memory, reference, &seeds, 0)) return code;
  // Filtering can remove seeds, so the count is tested a second time.
  if (seeds.count == 0) return kSkinNoSkin;
  grow_skin(reduced, seeds, skin, visited.data(), stack.data());
  if (const int32_t code = mark_holes(memory, skin); code != kOk) return code;
  const Rect* rects[2] = {left, right};
  Mask* masks[2] = {left_mask, right_mask};
  for (int i = 0; i < 2; ++i) {
    const Rect& r = *rects[i];
    // The eye masks are not covered by the cleanup above. They stay with the caller, including on
    // an error return after the first one was made.
    if (PL31MaskCreate(memory, masks[i], r.width() / ratio, r.height() / ratio) != kOk)
      return kErrOutOfMemory;
    PL31MaskSet(masks[i], 0);
    // Only the corner position is used by PL31EM_BuildEyeMask, which takes the size from the mask.
    // With ratio 4, an eye at x = 180 in a face starting at 100 lands at 20.
    const Rect eye{(r.left - face->left) / ratio, (r.top - face->top) / ratio, 0, 0};
    if (const int32_t code = PL31EM_BuildEyeMask(memory, &reduced, &skin, &eye, masks[i], ratio);
        code != kOk) {
      return code;
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
