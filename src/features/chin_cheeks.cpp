#include "features/chin_cheeks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "features/base/owners.h"
#include "features/point_set.h"
#include "features/upright_copy.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

constexpr int32_t kSideRows = 25;    // Rows of a side band around the cheek row.
constexpr int32_t kJawColumns = 13;  // Columns of the sloping jaw mask.
constexpr int32_t kJawMiddle = kJawColumns / 2;
constexpr int32_t kMostCandidates = 10;      // Cheek candidates kept a side.
constexpr int32_t kMostProfile = 1024;       // Longest chin and jaw profiles.
constexpr int32_t kPlaneBytesPerPixel = 24;  // The working planes of a search, a band pixel.
constexpr int32_t kManagerSlack = 4096;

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

// How the stage reads its input, which is a colour stage copy: the pipeline's, in the copy layout
// of the host format, or the face path's (Y U Y V, B G R or 5-6-5). Any other code reads as colour.
enum class StageInput { kGray, kLumaFirstPairs, kChromaFirstPairs, kColour };

StageInput stage_input(uint32_t format) {
  const Layout layout = upright_copy_layout(format);
  if (layout == Layout::kGray) return StageInput::kGray;
  const LayoutInfo info = describe(layout);
  if (info.plane_count != 1 || info.chroma_shift_x != 1) return StageInput::kColour;
  return info.y.offset == 0 ? StageInput::kLumaFirstPairs : StageInput::kChromaFirstPairs;
}

QfImage* triplets_of(QfMemManager* manager, const uint8_t* data, int32_t pitch, int32_t bits,
                     uint32_t format, const Rect& rect) {
  switch (stage_input(format)) {
    case StageInput::kGray:
      return GrayToYuvTriplet(manager, data, pitch, bits, &rect);
    case StageInput::kLumaFirstPairs:
      return YuyvToYuvTriplet(manager, data, pitch, bits, &rect);
    case StageInput::kChromaFirstPairs:
      return UyvyToYuvTriplet(manager, data, pitch, bits, &rect);
    case StageInput::kColour:
      break;
  }
  return RgbToYuvTriplet(manager, data, pitch, bits, &rect);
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
  const QfArena arena(STOLVO_qfCreateMemManager(image_width_step(rw, kDepth8u, 3) * rh +
                                                    image_width_step(sw, kDepth8u, 3) * sh +
                                                    2 * static_cast<int32_t>(sizeof(QfImage)),
                                                memory),
                      memory);
  QfImage* copy = arena ? qfCreateImage(rw, rh, kDepth8u, 3, arena.get()) : nullptr;
  QfImage* region = copy ? qfCreateImage(sw, sh, kDepth8u, 3, arena.get()) : nullptr;
  if (!region) return false;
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
  return true;
}

// The RGB layouts choose among cheek candidates by their colour curves.
bool colour_curve(uint32_t format) { return stage_input(format) == StageInput::kColour; }

// The stage's input image: rows of `pitch` bytes in the layout of `format`.
struct Source {
  const uint8_t* data;
  int32_t pitch, bits;
  uint32_t format;
  int32_t width, height;
};

// The face's measures from the first stage's points, all integers.
struct FaceMeasures {
  int32_t e1, e2;       // The middles of the two eyes.
  int32_t mx, my;       // The middle of the mouth.
  int32_t d, dd;        // The distance of the brow-and-eye midpoints, and 17 / 20 of it.
  int32_t cheek_level;  // Where the side searches aim their votes.
  int32_t side_row;     // The cheek points' row.
  int32_t centre;       // The face's middle column.
};

FaceMeasures face_measures(const int32_t* points) {
  const Point* p = &feature_point(points, kFirstEyeOuter);
  const auto middle = [](int32_t a, int32_t b) { return (a + b + 1) >> 1; };
  FaceMeasures face{};
  face.e1 = middle(p[kFirstEyeOuter].x, p[kFirstEyeInner].x);
  face.e2 = middle(p[kSecondEyeInner].x, p[kSecondEyeOuter].x);
  const int32_t eye_sum = middle(p[kFirstEyeOuter].y, p[kFirstEyeInner].y) +
                          middle(p[kSecondEyeInner].y, p[kSecondEyeOuter].y);
  face.mx = middle(p[kFirstMouthCorner].x, p[kSecondMouthCorner].x);
  face.my = middle(p[kFirstMouthCorner].y, p[kSecondMouthCorner].y);
  const int32_t ddx = middle(p[kSecondEyeInner].x, p[kSecondBrowOuter].x) -
                      middle(p[kFirstEyeOuter].x, p[kFirstBrowInner].x);
  const int32_t ddy = middle(p[kSecondEyeInner].y, p[kSecondBrowOuter].y) -
                      middle(p[kFirstEyeOuter].y, p[kFirstBrowInner].y);
  face.d = static_cast<int32_t>(std::sqrt(double(ddx) * ddx + double(ddy) * ddy));
  face.dd = 17 * face.d / 20;
  face.cheek_level = (6 * face.my + 2 * eye_sum + 5) / 10;
  face.side_row = (9 * face.my + (eye_sum >> 1) + 5) / 10;
  face.centre = (face.mx + 1 + ((face.e1 + face.e2) >> 1)) >> 1;
  return face;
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

bool band_planes(const Source& source, const Rect& band, int32_t border, bool smooth,
                 MemHandle memory, QfMemManager* manager, Planes* out) {
  const int32_t w = band.right - band.left + 1, h = band.bottom - band.top + 1;
  QfImage* yuv = triplets_of(manager, source.data, source.pitch, source.bits, source.format, band);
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

// The chin's row in the chin band's gradient planes: the strongest radial edges under a dark row,
// over a strip of at most 12 columns around the mouth middle; the middle row of a band too low.
int32_t chin_row(const Planes& planes) {
  const int32_t gw = planes.width, gh = planes.height;
  if (gh <= 6) return gh >> 1;
  const int32_t c0 = std::max(0, (gw >> 1) - 6);
  const int32_t c1 = gw <= (gw >> 1) + 6 ? gw - 1 : (gw >> 1) + 6;
  int32_t votes[kMostProfile], lumas[kMostProfile];
  const int32_t used = std::min(gh - 6, kMostProfile);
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
  const auto normalised = [&](const int32_t* sums, int32_t i) {
    const int32_t low = *std::min_element(sums, sums + used);
    const int32_t high = *std::max_element(sums, sums + used);
    return 1000 * (sums[i] - low) / (high + 1 - low);
  };
  int32_t row = gh >> 1, best = INT32_MIN;
  for (int32_t i = 0; i < used; ++i) {
    const auto score =
        static_cast<int16_t>(0.3 * normalised(votes, i) - 0.7 * normalised(lumas, i));
    if (score > best) best = score, row = i + 3;
  }
  return row;
}

// Peaks of a side's jaw profile, in scan order from the mouth outward (side 0 scans leftward),
// as the jaw mask's middle column; at most kMostCandidates.
int32_t profile_peaks(const int32_t* profile, int32_t used, int32_t best, int32_t side,
                      int32_t* candidates) {
  int32_t found = 0;
  if (side == 0) {
    for (int32_t i = used - 1; i >= 0 && found < kMostCandidates;) {
      if (profile[i] > 0.6 * best) {
        int32_t peak = i;
        while (peak > 0 && profile[peak - 1] >= profile[peak]) --peak;
        candidates[found++] = peak + kJawMiddle;
        int32_t j = peak;
        while (j > 0 && (profile[j] > best / 2.0 || peak - j < 0.2 * used)) --j;
        i = j - 1;
      } else {
        --i;
      }
    }
  } else {
    for (int32_t i = 0; i < used && found < kMostCandidates;) {
      if (profile[i] > 3 * best / 5) {
        int32_t peak = i;
        while (peak < used - 1 && profile[peak + 1] >= profile[peak]) ++peak;
        candidates[found++] = peak + kJawMiddle;
        int32_t j = peak;
        while (j < used - 1 && (profile[j] > (best >> 1) || j - peak < used / 5)) ++j;
        i = j + 1;
      } else {
        ++i;
      }
    }
  }
  return found;
}

// A cheek's column on one side of the mouth, columns left..right around the side row: the
// jaw-line peaks of the radial votes under a sloping mask, chosen by colour curve or by nearness
// to the face's middle. `x` keeps the middle of the range when no peak is found. False without
// memory.
bool cheek_column(const Source& source, const FaceMeasures& face, int32_t side, int32_t left,
                  int32_t right, Point chin, MemHandle memory, QfMemManager* manager, int32_t* x) {
  int32_t top = face.side_row - kSideRows / 2, bottom = face.side_row + kSideRows / 2;
  int32_t rows = kSideRows;
  if (top < 0) {
    top = 0;
    if (bottom <= 4)
      bottom = 4, rows = 5;
    else
      rows = bottom + 1;
  }
  if (bottom >= source.height) {
    bottom = source.height - 1;
    top = std::max(0, std::min(top, source.height - 5));
    rows = std::min(5, source.height);
  }
  if (rows <= 4) return true;
  Planes band{};
  const Rect area = {left, top, right, top + rows - 1};
  if (!band_planes(source, area, 2, true, memory, manager, &band)) return false;
  MergeRadialVotes(memory, band.chroma_gx, band.chroma_gy, band.luma_gx, band.luma_gy, band.votes,
                   std::max(0, face.centre - left - 2),
                   std::max(0, face.cheek_level + 10 - face.side_row), band.width, band.height,
                   manager);
  int32_t profile[kMostProfile];
  int32_t best = 0;
  const int32_t used = std::clamp(band.width - kJawColumns + 1, 0, kMostProfile);
  for (int32_t x0 = 0; x0 < used; ++x0) {
    int16_t sum = 0;
    for (int32_t k = 0; k < kJawColumns; ++k) {
      const int32_t c = (side == 0 ? k : kJawColumns - 1 - k) * (rows - 5) / (kJawColumns - 1);
      for (int32_t r = std::max(0, c - 2); r <= std::min(c + 2, rows - 5); ++r)
        sum = static_cast<int16_t>(sum + band.votes[r * band.width + x0 + k]);
    }
    profile[x0] = sum;
    best = std::max(best, int32_t{sum});
  }
  int32_t candidates[kMostCandidates];
  const int32_t found =
      used > 0 && best > 1 ? profile_peaks(profile, used, best, side, candidates) : 0;
  for (int32_t i = 0; i < found; ++i) candidates[i] += left + 2;
  if (found == 1) *x = candidates[0];
  if (found > 1 && colour_curve(source.format))
    return colour_curve_choice(memory, source.data, source.pitch, source.bits, source.width,
                               source.height, side, candidates, found, chin, face.side_row, x);
  if (found > 1) {
    // The YUV and gray layouts take the candidate nearest the face's middle.
    *x = candidates[0];
    for (int32_t i = 1; i < found; ++i)
      if (std::abs(face.centre - candidates[i]) < std::abs(face.centre - *x)) *x = candidates[i];
  }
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
  Point* p = &feature_point(points, kFirstEyeOuter);
  const Source source = {data, (w * (bits / 8) + 3) & ~3, bits, format, w, h};
  const FaceMeasures face = face_measures(points);
  int32_t t = to_int(face.my + 0.45 * face.d + 0.5), v = to_int(face.my + 0.85 * face.d + 0.5);
  if (v >= h) {
    v = h - 1;
    if (t >= h - 1) t = h - 3;
  }
  t = std::max(t, 0);
  const int32_t band_w = p[kSecondMouthCorner].x - p[kFirstMouthCorner].x + 1, band_h = v - t + 1;
  if (band_h <= 2 || band_w <= 2 || p[kFirstMouthCorner].x < 0 || p[kSecondMouthCorner].x >= w) {
    p[kChinPoint] = {face.mx, std::clamp((v + t) / 2, 0, h - 1)};
    return kOk;
  }
  int32_t l0 = std::max(0, p[kFirstMouthCorner].x - 6 - face.dd),
          r0 = p[kFirstMouthCorner].x + 6 - face.dd / 3;
  if (r0 < rect->left) r0 = std::min(face.e1, p[kFirstMouthCorner].x);
  int32_t l1 = p[kSecondMouthCorner].x - 6 + face.dd / 3;
  if (l1 > rect->right) l1 = std::max(face.e2, p[kSecondMouthCorner].x);
  const int32_t r1 = std::min(w - 1, p[kSecondMouthCorner].x + 6 + face.dd);
  const bool sides = r0 - l0 + 1 > 4 && r1 - l1 + 1 > 4;
  const int64_t largest =
      int64_t{std::max({band_w, r0 - l0 + 1, r1 - l1 + 1, 1})} * std::max(band_h, kSideRows);
  const QfArena arena(
      STOLVO_qfCreateMemManager(static_cast<int32_t>(largest * kPlaneBytesPerPixel + kManagerSlack),
                                memory),
      memory);
  if (!arena) return kResultOutOfMemory;
  QfMemManager* manager = arena.get();
  p[kChinPoint].x = face.mx;
  Planes planes{};
  const Rect chin_band = {p[kFirstMouthCorner].x, t, p[kSecondMouthCorner].x, v};
  if (!band_planes(source, chin_band, 1, false, memory, manager, &planes))
    return kResultOutOfMemory;
  MergeRadialVotes(memory, planes.chroma_gx, planes.chroma_gy, planes.luma_gx, planes.luma_gy,
                   planes.votes, std::max(0, face.mx - p[kFirstMouthCorner].x - 1),
                   std::max(0, face.my - t - 1), planes.width, planes.height, manager);
  p[kChinPoint].y = t + 1 + chin_row(planes);
  STOLVO_qfRewindMemManager(manager);
  int32_t result = kOk;
  if (progress && progress(total + 4 * (100 - total) / 10, 0, user) != 0) result = kResultCancelled;
  for (int32_t side = 0; side < 2 && sides && result == kOk; ++side) {
    const int32_t left = side == 0 ? l0 : l1, right = side == 0 ? r0 : r1;
    int32_t x = (left + right) / 2;
    if (!cheek_column(source, face, side, left, right, p[kChinPoint], memory, manager, &x))
      return kResultOutOfMemory;
    p[side == 0 ? kFirstCheek : kSecondCheek] = {x, face.side_row};
    STOLVO_qfRewindMemManager(manager);
    const int32_t report = side == 0 ? total + 7 * (100 - total) / 10 : 100;
    if (progress && progress(report, 0, user) != 0) result = kResultCancelled;
  }
  return result;
}

}  // extern "C"
}  // namespace quarnel
