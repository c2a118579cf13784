// Brightening and ruddiness: per-channel curves around the face's skin colour over the whole
// photo, and a rosy cast where the skin mask is.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/layout.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "base/vectorise.h"
#include "skin/soften/colour.h"

namespace quarnel {
namespace {

constexpr uint32_t kDefaultReference = 150u << 16 | 128u << 8 | 100u;

struct Rgb {
  int32_t r, g, b;
};

// The integer BT.601 inverse and forward pair of the skin engine, full range.
inline Rgb rgb_of(int32_t y, int32_t u, int32_t v) {
  const int32_t luma = y * 32768 + 16384;
  u -= 128;
  v -= 128;
  return {std::clamp((luma + 45941 * v) >> 15, 0, 255),
          std::clamp((luma - 23401 * v - 11277 * u) >> 15, 0, 255),
          std::clamp((luma + 58065 * u) >> 15, 0, 255)};
}

struct Yuv {
  int32_t y, u, v;
};

inline Yuv yuv_of(int32_t r, int32_t g, int32_t b) {
  const int32_t luma = 9798 * r + 19235 * g + 3736 * b;
  const int32_t luma_q7 = luma >> 8;
  const int32_t u = (18492 * (128 * b - luma_q7)) >> 7;
  const int32_t v = (23372 * (128 * r - luma_q7)) >> 7;
  return {(luma + 16384) >> 15, std::clamp(((u + 16384) >> 15) + 128, 0, 255),
          std::clamp(((v + 16384) >> 15) + 128, 0, 255)};
}

uint32_t clamp_reference(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(std::clamp(r, 30, 230)) << 16 |
         static_cast<uint32_t>(std::clamp(g, 25, 225)) << 8 |
         static_cast<uint32_t>(std::clamp(b, 20, 210));
}

// Sums of Y, U and V over the grid of mask cells in `r` whose mask is above 149. A packed pixel is
// read as its pair, luma from the pair's first pixel.
template <Layout L>
int64_t sum_skin(const ImageView& image, const Mask& mask, const Rect& r, int32_t s,
                 int64_t (&sums)[3]) {
  constexpr LayoutInfo kInfo = describe(L);
  constexpr int32_t kLumaColumn = kInfo.plane_count == 1 ? ~((1 << kInfo.chroma_shift_x) - 1) : ~0;
  int64_t kept = 0;
  for (int32_t y = r.top; y < r.bottom; y += s) {
    for (int32_t x = r.left; x < r.right; x += s) {
      const int32_t cx = x / s;
      const int32_t cy = y / s;
      if (cx >= mask.width || cy >= mask.height) continue;
      if (mask.data[ptrdiff_t{cy} * mask.pitch + cx] <= 149) continue;
      const PixelRow row = image.row(kInfo, y);
      sums[0] += row.y[kInfo.y_at(x & kLumaColumn)];
      sums[1] += row.u[kInfo.u_at(x)];
      sums[2] += row.v[kInfo.v_at(x)];
      ++kept;
    }
  }
  return kept;
}

// The mean colour of the skin of the largest face, on a grid of mask cells. Of the layouts that
// brightening serves, only packed Y0 U Y1 V and NV21 are read; the others take the default.
uint32_t reference_colour(const SkinEngine& engine, const SkinImage& image) {
  if (engine.face_count <= 0 || engine.rects == nullptr) return kDefaultReference;
  const Rect* face = &engine.rects[0];
  for (int32_t i = 1; i < engine.face_count; ++i) {
    if (int64_t{engine.rects[i].width()} * engine.rects[i].height() >
        int64_t{face->width()} * face->height()) {
      face = &engine.rects[i];
    }
  }
  const int32_t s = engine.mask_scale;
  Rect r = {face->left & ~3, face->top, (face->right + 3) & ~3, face->bottom};
  if (r.right > image.width || r.bottom > image.height || r.top < 0 || r.left < 0 ||
      r.left >= r.right || r.top >= r.bottom || s < 1) {
    return kDefaultReference;
  }
  r = {r.left / s * s, r.top / s * s, r.right / s * s, r.bottom / s * s};
  const ImageView view = view_of_skin(image);
  int64_t sums[3] = {};
  int64_t kept = 0;
  with_layout<Layout::kYuyv, Layout::kNv21>(
      view.layout, [&]<Layout L>() { kept = sum_skin<L>(view, engine.mask, r, s, sums); });
  if (kept == 0) return kDefaultReference;
  const Rgb rgb = rgb_of(static_cast<int32_t>(sums[0] / kept), static_cast<int32_t>(sums[1] / kept),
                         static_cast<int32_t>(sums[2] / kept));
  return clamp_reference(rgb.r, rgb.g, rgb.b);
}

struct WhitenTables {
  int32_t t0[256];
  int32_t red[256];
  int32_t green[256];
  int32_t blue[256];
  int32_t ruddy;  // r255.
};

int32_t build_tables(MemHandle memory, int32_t bright, int32_t ruddy, uint32_t reference,
                     WhitenTables& t) {
  const int32_t ruddy255 = std::min<int32_t>(
      static_cast<int32_t>(std::min<int64_t>(int64_t{ruddy} * 255 / 100, 255)), 255);
  t.ruddy =
      ruddy255 <= 0
          ? 0
          : static_cast<int32_t>(255.0f * PL31FPOW(static_cast<float>(ruddy255) / 255.0f, 0.7f));
  const float gain = 1.0f + 0.6f * static_cast<float>(bright) / 255.0f;
  const int32_t gain256 = static_cast<int32_t>(256.0f * gain);
  int32_t offsets[3];
  const int32_t channels[3] = {static_cast<int32_t>(reference >> 16 & 255),
                               static_cast<int32_t>(reference >> 8 & 255),
                               static_cast<int32_t>(reference & 255)};
  for (int c = 0; c < 3; ++c) {
    offsets[c] = static_cast<int32_t>(static_cast<float>(channels[c]) -
                                      gain * static_cast<float>(channels[c]));
  }
  const int32_t result = _QuadBezierLUT(memory, 0, 0, 100, 250, 250, 255, t.t0);
  if (result != kOk) return result;
  const int32_t e = std::min<int32_t>(
      static_cast<int32_t>(std::min<int64_t>(int64_t{bright} * 255 / 100, 255)), 255);
  int32_t* tables[3] = {t.red, t.green, t.blue};
  for (int32_t x = 0; x < 256; ++x) {
    const int32_t o = (x * (256 - e) + e * t.t0[x]) >> 8;
    const int32_t g = static_cast<int32_t>((int64_t{gain256} * o) >> 8);
    for (int c = 0; c < 3; ++c) {
      tables[c][x] = ((256 - e) * o + e * static_cast<int32_t>(std::clamp<int64_t>(
                                              int64_t{offsets[c]} + g, 0, 255))) >>
                     8;
    }
  }
  return kOk;
}

// The chroma's part of the inverse, shared by the pixels of a sample.
struct ChromaTerms {
  int32_t red, green, blue;
};

inline ChromaTerms terms_of(int32_t u, int32_t v) {
  u -= 128;
  v -= 128;
  return {45941 * v + 16384, -23401 * v - 11277 * u + 16384, 58065 * u + 16384};
}

// One pixel through ruddiness (mask value m) and the channel curves. A weight of zero leaves a
// channel as it is, so every pixel takes one path and a row vectorises.
inline Yuv whiten(const WhitenTables& t, int32_t y, const ChromaTerms& chroma, int32_t m) {
  const int32_t luma = y * 32768;
  Rgb c = {std::clamp((luma + chroma.red) >> 15, 0, 255),
           std::clamp((luma + chroma.green) >> 15, 0, 255),
           std::clamp((luma + chroma.blue) >> 15, 0, 255)};
  const int32_t k = (m * t.ruddy) >> 8;
  const int32_t rosy = ((k > 0) & (c.r > c.g) & (c.r > c.b) & (c.b > 20)) ? k : 0;
  const int32_t red_weight = (20 * rosy) >> 8;
  const int32_t blue_weight = (std::clamp(((c.g - c.b) * 715) >> 8, 0, 200) * rosy) >> 8;
  c.r = (c.r * (256 - red_weight) + t.t0[c.r] * red_weight) >> 8;
  c.b = (c.b * (256 - blue_weight) + t.t0[c.b] * blue_weight) >> 8;
  return yuv_of(t.red[c.r], t.green[c.g], t.blue[c.b]);
}

// The mask at x, or none when ruddiness is off and no pixel reads it.
template <bool kMasked>
inline int32_t mask_at(const uint8_t* __restrict row, int32_t x) {
  if constexpr (kMasked) {
    return row[x];
  } else {
    return 0;
  }
}

// A row of a packed 4:2:2 layout: both pixels of a pair take its chroma, which then becomes the
// mean of theirs.
template <Layout L, bool kMasked>
void whiten_packed_row(const WhitenTables& t, uint8_t* __restrict row, const uint8_t* __restrict m,
                       int32_t width) {
  constexpr LayoutInfo kInfo = describe(L);
  static_assert(kInfo.plane_count == 1 && kInfo.chroma_shift_x == 1);
  for (int32_t pair = 0; 2 * pair + 1 < width; ++pair) {
    const int32_t x = 2 * pair;
    uint8_t& y0 = row[kInfo.y.at(x)];
    uint8_t& y1 = row[kInfo.y.at(x + 1)];
    uint8_t& u = row[kInfo.u.at(pair)];
    uint8_t& v = row[kInfo.v.at(pair)];
    const ChromaTerms chroma = terms_of(u, v);
    const Yuv a = whiten(t, y0, chroma, mask_at<kMasked>(m, x));
    const Yuv b = whiten(t, y1, chroma, mask_at<kMasked>(m, x + 1));
    y0 = static_cast<uint8_t>(a.y);
    y1 = static_cast<uint8_t>(b.y);
    u = static_cast<uint8_t>((a.u + b.u) >> 1);
    v = static_cast<uint8_t>((a.v + b.v) >> 1);
  }
}

// Two luma rows and the chroma row they share, of a 4:2:0 layout whose chroma lies in one plane:
// each 2 x 2 block takes its chroma pair, which then becomes the mean of the four pixels'.
template <Layout L, bool kMasked>
void whiten_semi_planar_rows(const WhitenTables& t, uint8_t* __restrict top,
                             uint8_t* __restrict bottom, uint8_t* __restrict chroma,
                             const uint8_t* __restrict m0, const uint8_t* __restrict m1,
                             int32_t width) {
  constexpr LayoutInfo kInfo = describe(L);
  static_assert(kInfo.plane_count == 2 && kInfo.chroma_shift_x == 1 && kInfo.chroma_shift_y == 1);
  for (int32_t pair = 0; 2 * pair + 1 < width; ++pair) {
    const int32_t x = 2 * pair;
    uint8_t& u = chroma[kInfo.u.at(pair)];
    uint8_t& v = chroma[kInfo.v.at(pair)];
    const ChromaTerms terms = terms_of(u, v);
    const Yuv a = whiten(t, top[x], terms, mask_at<kMasked>(m0, x));
    const Yuv b = whiten(t, top[x + 1], terms, mask_at<kMasked>(m0, x + 1));
    const Yuv c = whiten(t, bottom[x], terms, mask_at<kMasked>(m1, x));
    const Yuv d = whiten(t, bottom[x + 1], terms, mask_at<kMasked>(m1, x + 1));
    top[x] = static_cast<uint8_t>(a.y);
    top[x + 1] = static_cast<uint8_t>(b.y);
    bottom[x] = static_cast<uint8_t>(c.y);
    bottom[x + 1] = static_cast<uint8_t>(d.y);
    u = static_cast<uint8_t>((a.u + b.u + c.u + d.u) >> 2);
    v = static_cast<uint8_t>((a.v + b.v + c.v + d.v) >> 2);
  }
}

// The rows that share a chroma row at a time: one of a packed 4:2:2 layout, two of a 4:2:0 one.
template <Layout L, bool kMasked>
void whiten_band(const WhitenTables& t, const ImageView& image, const Mask& mask, int32_t y) {
  constexpr LayoutInfo kInfo = describe(L);
  const auto mask_row = [&](int32_t r) {
    return kMasked ? mask.data + ptrdiff_t{r} * mask.pitch : nullptr;
  };
  if constexpr (kInfo.plane_count == 1) {
    whiten_packed_row<L, kMasked>(t, image.plane_row(0, y), mask_row(y), image.width);
  } else {
    whiten_semi_planar_rows<L, kMasked>(t, image.plane_row(0, y), image.plane_row(0, y + 1),
                                        image.row(kInfo, y).u, mask_row(y), mask_row(y + 1),
                                        image.width);
  }
}

template <Layout L>
void whiten_image(const WhitenTables& tables, const ImageView& image, const Mask& mask) {
  constexpr int32_t kRows = 1 << describe(L).chroma_shift_y;
  const bool masked = tables.ruddy > 0;
  vectorised([&] {
    // A copy that the compiler knows no pixel store can reach, so that it may gather from it.
    const WhitenTables t = tables;
    for (int32_t y = 0; y + kRows <= image.height; y += kRows) {
      if (masked) {
        whiten_band<L, true>(t, image, mask, y);
      } else {
        whiten_band<L, false>(t, image, mask, y);
      }
    }
  });
}

int32_t whiten_kernel(MemHandle memory, const SkinImage* source, const SkinImage* destination,
                      const Mask* mask, const int32_t* arguments) {
  return PL31SkinWhitenByMaskEx(memory, source, destination, mask, arguments[0], arguments[1],
                                static_cast<uint32_t>(arguments[2]));
}

}  // namespace

extern "C" {

int32_t _QuadBezierLUT(MemHandle memory, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, int32_t* table) {
  if (table == nullptr) return kErrInvalidParam;
  Buffer<int32_t> hit = Buffer<int32_t>::zeroed(memory, 256);
  if (!hit) return kErrOutOfMemory;
  for (int32_t x = 0; x < 256; ++x) table[x] = x;
  for (int64_t i = 0; i < 256; ++i) {
    const int64_t x =
        (int64_t{x0} * 65536 + 32768) + i * (x1 - x0) * 512 + i * i * (x0 + x2 - 2 * x1);
    const int64_t y =
        (int64_t{y0} * 65536 + 32768) + i * (y1 - y0) * 512 + i * i * (y0 + y2 - 2 * y1);
    if (x < 0 || x >= (1 << 24)) continue;
    hit[x >> 16] = 1;
    if (y >= 0 && y < (1 << 24)) table[x >> 16] = static_cast<int32_t>(y >> 16);
  }
  for (int32_t x = 1; x < 256; ++x) {
    if (hit[x] != 0) continue;
    int32_t next = x + 1;
    while (next < 256 && hit[next] == 0) ++next;
    if (next == 256) {
      for (int32_t i = x; i < 256; ++i) table[i] = table[x - 1];
      break;
    }
    table[x] = ((next - x) * table[x - 1] + table[next]) / (next - x + 1);
  }
  return kOk;
}

int32_t PL31SkinWhitenByMaskEx(MemHandle memory, const SkinImage* source,
                               const SkinImage* destination, const Mask* mask, int32_t bright,
                               int32_t ruddy, uint32_t reference) {
  if (bright == 0 && ruddy == 0) return kOk;
  if (source == nullptr || destination == nullptr || mask == nullptr) return kErrInvalidParam;
  if (source->width != destination->width || source->height != destination->height) {
    return kErrInvalidParam;
  }
  const Layout layout = layout_of_skin(source->format);
  return serve_layout<Layout::kYuyv, Layout::kNv12, Layout::kNv21>(layout, [&]<Layout L>() {
    if (!destination_fits<L>(*destination)) return kErrInvalidParam;
    Owned<WhitenTables> tables = Owned<WhitenTables>::create(memory);
    if (!tables) return kErrOutOfMemory;
    const int32_t result =
        build_tables(memory, std::max(bright, 0), std::max(ruddy, 0), reference, *tables);
    if (result != kOk) return result;
    if (tables->ruddy > 0 && mask->data == nullptr) return kErrInvalidParam;
    whiten_image<L>(*tables, served_view(*destination, layout), *mask);
    return kOk;
  });
}

int32_t PL31SkinWhitenByMask(SkinEngine* engine, const SkinImage* source,
                             const SkinImage* destination) {
  if (engine == nullptr || source == nullptr || destination == nullptr) return kErrInvalidParam;
  if (source->width != destination->width || source->height != destination->height) {
    return kErrSizeMismatch;
  }
  const Mask& mask = engine->mask;
  const int32_t s = engine->mask_scale;
  if (int64_t{source->width} < int64_t{s} * mask.width ||
      int64_t{source->height} < int64_t{s} * mask.height) {
    return kErrInvalidParam;
  }
  if (source->format != destination->format) return kErrUnsupportedFormat;
  const SkinLevels& levels = engine->levels;
  if (levels.complexion <= 0 && levels.ruddy <= 0) return kOk;
  // Levels saturate: the curves stop changing long before these limits.
  const int32_t bright =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{levels.complexion} * 60 / 100, 0, 100000));
  const int32_t ruddy =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{levels.ruddy} * 60 / 100, 0, 100000));
  if (bright == 0 && ruddy == 0) return kOk;
  if (mask.width <= 0 || mask.height <= 0) return kOk;
  const int32_t arguments[1][4] = {
      {bright, ruddy, static_cast<int32_t>(reference_colour(*engine, *source)), 0}};
  const StripKernel kernels[1] = {whiten_kernel};
  // Ruddiness off: no pixel reads the mask, so it is not zoomed.
  const bool ruddiness = ruddy * 255 / 100 > 0;
  const StripWalk walk = {engine,
                          source,
                          destination,
                          {0, 0, mask.width, mask.height},
                          (engine->flags & kSkinWholeImage) != 0,
                          ruddiness};
  return walk_strips(walk, kernels, arguments, 1);
}

int32_t PL31SkinWhiten_Job(void* job) {
  auto& record = *static_cast<ColourJob*>(job);
  record.result = PL31SkinWhitenByMaskEx(record.memory, &record.source, &record.destination,
                                         &record.mask, record.arguments[0], record.arguments[1],
                                         static_cast<uint32_t>(record.arguments[2]));
  return record.result;
}

}  // extern "C"
}  // namespace quarnel
