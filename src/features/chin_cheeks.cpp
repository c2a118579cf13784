#include "features/chin_cheeks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "features/point_set.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

uint8_t saturate(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A triplet image of the rectangle, filled by `pixel`(row, x, out) for each of its pixels.
template <class Pixel>
QfImage* triplets(QfMemManager* manager, const uint8_t* data, int32_t pitch, const Rect& rect,
                  Pixel pixel) {
  const int32_t w = rect.right - rect.left + 1, h = rect.bottom - rect.top + 1;
  QfImage* out = w > 0 && h > 0 ? qfCreateImage(w, h, kDepth8u, 3, manager) : nullptr;
  if (!out) return nullptr;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = data + ptrdiff_t{rect.top + y} * pitch;
    uint8_t* to = out->imageData + ptrdiff_t{y} * out->widthStep;
    for (int32_t x = 0; x < w; ++x) pixel(row, rect.left + x, to + 3 * x);
  }
  return out;
}

// B, G, R of a 5-6-5 word (red on top) or of three bytes, at 8-bit scale.
void bgr_of(const uint8_t* row, int32_t x, int32_t bits, int32_t* b, int32_t* g, int32_t* r) {
  if (bits == 16) {
    const int32_t p = row[2 * x] | row[2 * x + 1] << 8;
    *b = (p << 3) & 0xFF, *g = (p >> 3) & 0xFC, *r = (p >> 8) & 0xF8;
  } else {
    *b = row[3 * x], *g = row[3 * x + 1], *r = row[3 * x + 2];
  }
}

QfImage* triplets_of(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                     uint32_t format, const Rect& rect) {
  switch (format) {
    case kFormatGray:
      return GrayToYuvTriplet(manager, data, pitch, bits, &rect);
    case kFormatYuyv:
    case kFormatYvyu:
    case kFormatNv12:
    case kFormatNv21:
      return YuyvToYuvTriplet(manager, data, pitch, bits, &rect);
    case kFormatUyvy:
    case kFormatUyvyAlt:
      return UyvyToYuvTriplet(manager, data, pitch, bits, &rect);
    default:
      return RgbToYuvTriplet(manager, data, pitch, bits, &rect);
  }
}

// The colour curve between the chin and a cheek candidate: x^p a for p = 2 and 3, through the chin
// at the origin and the candidate at (dx, dy). The sum of the cosines above 0.95 between the
// curve's normal and the strongest channel gradient along it, the better of the two exponents.
int32_t curve_support(const QfImage* region, int32_t kx, int32_t ky, int32_t dx, int32_t dy,
                      int32_t side) {
  const int32_t m = std::abs(dx);
  double best = 0;
  for (int32_t power = 2; power <= 3; ++power) {
    const double a = dy / std::pow(double(dx), power);
    const auto x_at = [&](int32_t k) { return side == 0 ? dx + k : k; };
    const auto y_at = [&](int32_t k) {
      return static_cast<int32_t>(std::pow(double(x_at(k)), power) * a);
    };
    double sum = 0;
    for (int32_t k = 1; k < m; ++k) {
      const int32_t nx = y_at(k - 1) - y_at(k + 1), ny = x_at(k + 1) - x_at(k - 1);
      const int32_t px = kx + x_at(k), py = ky + y_at(k);
      if (px < 1 || py < 1 || px >= region->width - 1 || py >= region->height - 1) continue;
      const auto channel = [&](int32_t x, int32_t y, int32_t c) {
        return int32_t{region->imageData[ptrdiff_t{y} * region->widthStep + 3 * x + c]};
      };
      int32_t gx = 0, gy = 0;
      int64_t strongest = 0;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t cx = channel(px + 1, py, c) - channel(px - 1, py, c);
        const int32_t cy = channel(px, py + 1, c) - channel(px, py - 1, c);
        const int64_t length = int64_t{cx} * cx + int64_t{cy} * cy;
        if (length > strongest) strongest = length, gx = cx, gy = cy;
      }
      if (strongest == 0) continue;
      const double cosine =
          std::fabs(double(nx) * gx + double(ny) * gy) /
          (std::hypot(double(nx), double(ny)) * std::hypot(double(gx), double(gy)));
      if (cosine > 0.95) sum += cosine;
    }
    best = std::max(best, std::trunc(sum));
  }
  return static_cast<int32_t>(best);
}

// Of several cheek candidates (image columns in scan order, the last the outermost), the one whose
// curve to the chin follows the colour edges best, on a copy of the region between them capped at
// 50 rows and smoothed by a 9 x 9 box. False without memory.
bool colour_curve_choice(MemHandle memory, const uint8_t* data, int32_t pitch, int32_t bits,
                         int32_t w, int32_t h, int32_t side, const int32_t* candidates,
                         int32_t count, Point chin, int32_t side_row, int32_t* chosen) {
  const int32_t last = candidates[count - 1];
  const int32_t x0 = side == 0 ? std::max(0, last - 9) : std::max(0, chin.x - 9);
  const int32_t x1 = side == 0 ? std::min(w - 1, chin.x + 9) : std::min(w - 1, last + 9);
  const int32_t y0 = std::max(0, side_row - 9), y1 = std::min(h - 1, chin.y + 9);
  const int32_t rw = x1 - x0 + 1, rh = y1 - y0 + 1;
  *chosen = candidates[0];
  if (rw < 1 || rh < 1) return true;
  const double f = rh > 50 ? 50.0 / rh : 1.0;
  const int32_t sw = std::max(1, rh > 50 ? static_cast<int32_t>(rw * f) : rw);
  const int32_t sh = rh > 50 ? 50 : rh;
  QfMemManager* manager = STOLVO_qfCreateMemManager(image_width_step(rw, kDepth8u, 3) * rh +
                                                        image_width_step(sw, kDepth8u, 3) * sh +
                                                        2 * static_cast<int32_t>(sizeof(QfImage)),
                                                    memory);
  QfImage* copy = manager ? qfCreateImage(rw, rh, kDepth8u, 3, manager) : nullptr;
  QfImage* region = copy ? qfCreateImage(sw, sh, kDepth8u, 3, manager) : nullptr;
  if (!region) {
    STOLVO_qfDestroyMemManager(&manager);
    return false;
  }
  // Three bytes a pixel, B, G, R: 5-6-5 words are widened first.
  for (int32_t y = 0; y < rh; ++y) {
    const uint8_t* row = data + ptrdiff_t{y0 + y} * pitch;
    uint8_t* out = copy->imageData + ptrdiff_t{y} * copy->widthStep;
    for (int32_t x = 0; x < rw; ++x) {
      int32_t b = 0, g = 0, r = 0;
      bgr_of(row, x0 + x, bits, &b, &g, &r);
      out[3 * x] = uint8_t(b), out[3 * x + 1] = uint8_t(g), out[3 * x + 2] = uint8_t(r);
    }
  }
  qfResize(memory, copy, region, 0);
  STOLVO_qfSmooth(memory, region, region, kSmoothBox, 9, 9);
  const auto kx = static_cast<int32_t>((chin.x - x0) * f);
  const auto ky = static_cast<int32_t>((chin.y - y0) * f);
  static constexpr double kWeights[3] = {1.06, 1.04, 1.02};
  double best = -2147483648.0;
  for (int32_t i = 0; i < count; ++i) {
    const auto dx = static_cast<int32_t>((candidates[i] - x0) * f + 0.5 - kx);
    const auto dy = static_cast<int32_t>((side_row - y0) * f + 0.5 - ky);
    const int32_t m = std::abs(dx);
    const int32_t support = dx == 0 ? 0 : curve_support(region, kx, ky, dx, dy, side);
    // A candidate a pixel from the chin column has no score: 0 / 0.
    const double score = double(support) / (m - 1) * (i < 3 ? kWeights[i] : 0.0);
    if (score > best) best = score, *chosen = candidates[i];
  }
  STOLVO_qfDestroyMemManager(&manager);
  return true;
}

// The RGB layouts choose among cheek candidates by their colour curves.
bool colour_curve(uint32_t format) {
  switch (format) {
    case kFormatYuyv:
    case kFormatYvyu:
    case kFormatUyvy:
    case kFormatUyvyAlt:
    case kFormatGray:
    case kFormatNv12:
    case kFormatNv21:
      return false;
    default:
      return true;
  }
}

// Luma and U - V planes of a band, and their half central gradients with border `border`.
struct Planes {
  int16_t* luma_gx;
  int16_t* luma_gy;
  int16_t* chroma_gx;
  int16_t* chroma_gy;
  int16_t* votes;
  int16_t* luma;
  int32_t width, height;  // Of the gradient planes.
};

bool band_planes(const uint8_t* data, int32_t pitch, int32_t bits, uint32_t format,
                 const Rect& band, int32_t border, bool smooth, MemHandle memory,
                 QfMemManager* manager, Planes* out) {
  const int32_t w = band.right - band.left + 1, h = band.bottom - band.top + 1;
  QfImage* yuv = triplets_of(manager, data, pitch, bits, format, band);
  if (!yuv) return false;
  if (smooth) STOLVO_qfSmooth(memory, yuv, yuv, kSmoothBox, 5, 5);
  const int32_t gw = w - 2 * border, gh = h - 2 * border;
  if (gw < 1 || gh < 1) return false;
  const auto plane = [&](int32_t count) {
    return static_cast<int16_t*>(STOLVO_qfAllocMem(count * 2, manager));
  };
  int16_t* luma = plane(w * h);
  int16_t* chroma = plane(w * h);
  *out = {
      plane(gw * gh), plane(gw * gh), plane(gw * gh), plane(gw * gh), plane(gw * gh), luma, gw, gh};
  if (!luma || !chroma || !out->luma_gx || !out->luma_gy || !out->chroma_gx || !out->chroma_gy ||
      !out->votes)
    return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* t = yuv->imageData + y * yuv->widthStep + 3 * x;
      luma[y * w + x] = t[0];
      chroma[y * w + x] = static_cast<int16_t>(t[1] - t[2]);
    }
  HalfCentralGradient(luma, w, h, border, out->luma_gx, out->luma_gy);
  HalfCentralGradient(chroma, w, h, border, out->chroma_gx, out->chroma_gy);
  return true;
}

}  // namespace

extern "C" {

QfImage* GrayToYuvTriplet(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t,
                          const Rect* rect) {
  return triplets(manager, data, pitch, *rect, [](const uint8_t* row, int32_t x, uint8_t* out) {
    out[0] = out[1] = out[2] = row[x];
  });
}

QfImage* YuyvToYuvTriplet(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                          const Rect* rect) {
  if (bits != 16) return nullptr;
  return triplets(manager, data, pitch, *rect, [](const uint8_t* row, int32_t x, uint8_t* out) {
    out[0] = row[2 * x], out[1] = row[4 * (x >> 1) + 1], out[2] = row[4 * (x >> 1) + 3];
  });
}

QfImage* UyvyToYuvTriplet(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                          const Rect* rect) {
  if (bits != 16) return nullptr;
  return triplets(manager, data, pitch, *rect, [](const uint8_t* row, int32_t x, uint8_t* out) {
    out[0] = row[2 * x + 1], out[1] = row[4 * (x >> 1)], out[2] = row[4 * (x >> 1) + 2];
  });
}

// Y = 0.114 B + 0.587 G + 0.299 R, U = 0.564 (B - Y) + 128, V = 0.713 (R - Y) + 128, in Q10 with
// rounding (131584 = 128.5 x 1024).
QfImage* RgbToYuvTriplet(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                         const Rect* rect) {
  if (bits != 16 && bits != 24) return nullptr;
  return triplets(manager, data, pitch, *rect, [bits](const uint8_t* row, int32_t x, uint8_t* out) {
    int32_t b = 0, g = 0, r = 0;
    bgr_of(row, x, bits, &b, &g, &r);
    const int32_t luma = (117 * b + 601 * g + 306 * r + 512) >> 10;
    out[0] = static_cast<uint8_t>(luma);
    out[1] = saturate((578 * (b - luma) + 131584) >> 10);
    out[2] = saturate((730 * (r - luma) + 131584) >> 10);
  });
}

void HalfCentralGradient(const int16_t* plane, int32_t width, int32_t height, int32_t border,
                         int16_t* gx, int16_t* gy) {
  const int32_t gw = width - 2 * border, gh = height - 2 * border;
  for (int32_t y = 0; y < gh; ++y)
    for (int32_t x = 0; x < gw; ++x) {
      const int16_t* at = plane + ptrdiff_t{y + border} * width + x + border;
      gx[y * gw + x] = static_cast<int16_t>((at[border] - at[-border]) / 2);
      gy[y * gw + x] = static_cast<int16_t>(
          (at[ptrdiff_t{border} * width] - at[-ptrdiff_t{border} * width]) / 2);
    }
}

int32_t RadialGradientVote(int32_t width, int32_t height, int32_t cx, int32_t cy, const int16_t* gx,
                           const int16_t* gy, int16_t* votes) {
  int32_t largest = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int64_t dx = cx - x, dy = cy - y;
      if (dx == 0 && dy == 0) continue;
      const int64_t gxv = gx[y * width + x], gyv = gy[y * width + x];
      const int64_t dot = dx * gxv + dy * gyv;
      if (dot * dot > (955 * (gxv * gxv + gyv * gyv) * (dx * dx + dy * dy)) >> 10) {
        const auto length =
            std::max<int64_t>(1, static_cast<int64_t>(std::sqrt(double(dx * dx + dy * dy))));
        const auto vote = static_cast<int32_t>(std::min<int64_t>(std::abs(dot) / length, 32767));
        votes[y * width + x] = static_cast<int16_t>(vote);
        largest = std::max(largest, vote);
      }
    }
  return largest;
}

void MergeRadialVotes(MemHandle, const int16_t* chroma_gx, const int16_t* chroma_gy,
                      const int16_t* luma_gx, const int16_t* luma_gy, int16_t* out, int32_t cx,
                      int32_t cy, int32_t width, int32_t height, QfMemManager* manager) {
  const size_t count = size_t(width) * size_t(height);
  std::memset(out, 0, count * 2);
  auto* scratch =
      static_cast<int16_t*>(STOLVO_qfAllocMem(static_cast<int32_t>(count * 2), manager));
  if (!scratch) return;
  std::memset(scratch, 0, count * 2);
  const int32_t chroma_peak = RadialGradientVote(width, height, cx, cy, chroma_gx, chroma_gy, out);
  const int32_t luma_peak =
      std::max(1, RadialGradientVote(width, height, cx, cy, luma_gx, luma_gy, scratch));
  for (size_t i = 0; i < count; ++i) {
    const int32_t c = out[i], l = scratch[i];
    if (c == 0 && l == 0) continue;
    if (chroma_peak == 0)
      out[i] = static_cast<int16_t>(l);
    else if (int64_t{c} * luma_peak < int64_t{l} * chroma_peak)
      out[i] = static_cast<int16_t>(int64_t{l} * chroma_peak / luma_peak);
  }
}

int32_t LocateChinAndCheeks(MemHandle memory, const uint8_t* data, int32_t w, int32_t h,
                            int32_t bits, uint32_t format, const Rect* rect, int32_t* points,
                            ProgressCallback progress, void* user, int32_t total) {
  Point* p = &feature_point(points, 0);
  const int32_t bytes = bits / 8;
  const int32_t pitch = (w * bytes + 3) & ~3;
  const int32_t e1 = (p[0].x + p[3].x + 1) >> 1, e2 = (p[4].x + p[7].x + 1) >> 1;
  const int32_t eye_sum = ((p[0].y + p[3].y + 1) >> 1) + ((p[4].y + p[7].y + 1) >> 1);
  const int32_t mx = (p[8].x + p[10].x + 1) >> 1, my = (p[8].y + p[10].y + 1) >> 1;
  const int32_t ddx = ((p[4].x + p[6].x + 1) >> 1) - ((p[0].x + p[2].x + 1) >> 1);
  const int32_t ddy = ((p[4].y + p[6].y + 1) >> 1) - ((p[0].y + p[2].y + 1) >> 1);
  const auto d = static_cast<int32_t>(std::sqrt(double(ddx) * ddx + double(ddy) * ddy));
  const int32_t dd = 17 * d / 20;
  const int32_t cheek_level = (6 * my + 2 * eye_sum + 5) / 10;
  const int32_t side_row = (9 * my + (eye_sum >> 1) + 5) / 10;
  const int32_t centre = (mx + 1 + ((e1 + e2) >> 1)) >> 1;
  int32_t t = to_int(my + 0.45 * d + 0.5), v = to_int(my + 0.85 * d + 0.5);
  if (v >= h) {
    v = h - 1;
    if (t >= h - 1) t = h - 3;
  }
  t = std::max(t, 0);
  const int32_t band_w = p[10].x - p[8].x + 1, band_h = v - t + 1;
  if (band_h <= 2 || band_w <= 2 || p[8].x < 0 || p[10].x >= w) {
    p[14] = {mx, std::clamp((v + t) / 2, 0, h - 1)};
    return kOk;
  }
  int32_t l0 = std::max(0, p[8].x - 6 - dd), r0 = p[8].x + 6 - dd / 3;
  if (r0 < rect->left) r0 = std::min(e1, p[8].x);
  int32_t l1 = p[10].x - 6 + dd / 3;
  if (l1 > rect->right) l1 = std::max(e2, p[10].x);
  const int32_t r1 = std::min(w - 1, p[10].x + 6 + dd);
  const bool sides = r0 - l0 + 1 > 4 && r1 - l1 + 1 > 4;
  const int64_t largest =
      int64_t{std::max({band_w, r0 - l0 + 1, r1 - l1 + 1, 1})} * std::max(band_h, 25);
  QfMemManager* manager =
      STOLVO_qfCreateMemManager(static_cast<int32_t>(largest * 24 + 4096), memory);
  if (!manager) return kResultOutOfMemory;
  p[14].x = mx;
  Planes planes{};
  const Rect chin_band = {p[8].x, t, p[10].x, v};
  if (!band_planes(data, pitch, bits, format, chin_band, 1, false, memory, manager, &planes)) {
    STOLVO_qfDestroyMemManager(&manager);
    return kResultOutOfMemory;
  }
  MergeRadialVotes(memory, planes.chroma_gx, planes.chroma_gy, planes.luma_gx, planes.luma_gy,
                   planes.votes, std::max(0, mx - p[8].x - 1), std::max(0, my - t - 1),
                   planes.width, planes.height, manager);
  const int32_t gw = planes.width, gh = planes.height;
  int32_t chin_row = gh >> 1;
  if (gh > 6) {
    const int32_t c0 = std::max(0, (gw >> 1) - 6);
    const int32_t c1 = gw <= (gw >> 1) + 6 ? gw - 1 : (gw >> 1) + 6;
    const int32_t count = gh - 6;
    int32_t votes[1024], lumas[1024];
    const int32_t used = std::min(count, 1024);
    for (int32_t i = 0; i < used; ++i) {
      const int32_t k = i + 3;
      int16_t vote_sum = 0, luma_sum = 0;
      for (int32_t r = k - 3; r <= k + 3; ++r)
        for (int32_t c = c0; c < c1; ++c) {
          vote_sum = static_cast<int16_t>(vote_sum + planes.votes[r * gw + c]);
          luma_sum = static_cast<int16_t>(luma_sum + planes.luma[(r + 1) * (gw + 2) + c + 1]);
        }
      votes[i] = vote_sum, lumas[i] = luma_sum;
    }
    const auto normalised = [&](const int32_t* s, int32_t i) {
      const int32_t low = *std::min_element(s, s + used), high = *std::max_element(s, s + used);
      return 1000 * (s[i] - low) / (high + 1 - low);
    };
    int32_t best = INT32_MIN;
    for (int32_t i = 0; i < used; ++i) {
      const auto score =
          static_cast<int16_t>(0.3 * normalised(votes, i) - 0.7 * normalised(lumas, i));
      if (score > best) best = score, chin_row = i + 3;
    }
  }
  p[14].y = t + 1 + chin_row;
  STOLVO_qfRewindMemManager(manager);
  int32_t result = kOk;
  if (progress && progress(total + 4 * (100 - total) / 10, 0, user) != 0) result = kResultCancelled;
  for (int32_t side = 0; side < 2 && sides && result == kOk; ++side) {
    const int32_t left = side == 0 ? l0 : l1, right = side == 0 ? r0 : r1;
    int32_t top = side_row - 12, bottom = side_row + 12, rows = 25;
    if (top < 0) {
      top = 0;
      if (bottom <= 4)
        bottom = 4, rows = 5;
      else
        rows = bottom + 1;
    }
    if (bottom >= h) {
      bottom = h - 1;
      top = std::max(0, std::min(top, h - 5));
      rows = std::min(5, h);
    }
    int32_t x = (left + right) / 2;
    Planes band{};
    const Rect area = {left, top, right, top + rows - 1};
    if (rows > 4 && band_planes(data, pitch, bits, format, area, 2, true, memory, manager, &band)) {
      MergeRadialVotes(memory, band.chroma_gx, band.chroma_gy, band.luma_gx, band.luma_gy,
                       band.votes, std::max(0, centre - left - 2),
                       std::max(0, cheek_level + 10 - side_row), band.width, band.height, manager);
      const int32_t mask_rows = rows - 4, len = band.width - 12;
      int32_t profile[1024];
      int32_t best = 0;
      const int32_t used = std::clamp(len, 0, 1024);
      for (int32_t x0 = 0; x0 < used; ++x0) {
        int16_t sum = 0;
        for (int32_t k = 0; k <= 12; ++k) {
          const int32_t c = (side == 0 ? k : 12 - k) * (rows - 5) / 12;
          for (int32_t r = std::max(0, c - 2); r <= std::min(c + 2, rows - 5) && r < mask_rows; ++r)
            sum = static_cast<int16_t>(sum + band.votes[r * band.width + x0 + k]);
        }
        profile[x0] = sum;
        best = std::max(best, int32_t{sum});
      }
      int32_t candidates[10], found = 0;
      if (used > 0 && best > 1) {
        if (side == 0) {
          for (int32_t i = used - 1; i >= 0 && found < 10;) {
            if (profile[i] > 0.6 * best) {
              int32_t peak = i;
              while (peak > 0 && profile[peak - 1] >= profile[peak]) --peak;
              candidates[found++] = peak + 6;
              int32_t j = peak;
              while (j > 0 && (profile[j] > best / 2.0 || peak - j < 0.2 * used)) --j;
              i = j - 1;
            } else {
              --i;
            }
          }
        } else {
          for (int32_t i = 0; i < used && found < 10;) {
            if (profile[i] > 3 * best / 5) {
              int32_t peak = i;
              while (peak < used - 1 && profile[peak + 1] >= profile[peak]) ++peak;
              candidates[found++] = peak + 6;
              int32_t j = peak;
              while (j < used - 1 && (profile[j] > (best >> 1) || j - peak < used / 5)) ++j;
              i = j + 1;
            } else {
              ++i;
            }
          }
        }
      }
      for (int32_t i = 0; i < found; ++i) candidates[i] += left + 2;
      if (found == 1) x = candidates[0];
      if (found > 1 && colour_curve(format)) {
        if (!colour_curve_choice(memory, data, pitch, bits, w, h, side, candidates, found, p[14],
                                 side_row, &x)) {
          STOLVO_qfDestroyMemManager(&manager);
          return kResultOutOfMemory;
        }
      } else if (found > 1) {
        // The YUV and gray layouts take the candidate nearest the face centre.
        x = candidates[0];
        for (int32_t i = 1; i < found; ++i)
          if (std::abs(centre - candidates[i]) < std::abs(centre - x)) x = candidates[i];
      }
    }
    p[side == 0 ? 12 : 13] = {x, side_row};
    STOLVO_qfRewindMemManager(manager);
    const int32_t report = side == 0 ? total + 7 * (100 - total) / 10 : 100;
    if (progress && progress(report, 0, user) != 0) result = kResultCancelled;
  }
  STOLVO_qfDestroyMemManager(&manager);
  return result;
}

}  // extern "C"
}  // namespace quarnel
