// Bronzer, foundation and skin tone: the strip kernels that act where the skin mask is.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/buffer.h"
#include "base/colour/colour.h"
#include "base/image/formats.h"
#include "base/layout.h"
#include "skin/soften/colour.h"

namespace quarnel {
namespace {

// Foundation and tone colours arrive as 0x00BBGGRR.
uint32_t target_of(uint32_t colour) {
  // Swaps red and blue before the conversion: 0x00102030 becomes 0x00302010. The result is packed
  // with Y in bits 16 to 23, U in 8 to 15 and V in 0 to 7, as the callers unpack it.
  uint32_t yuv = 0;
  PL31RGB2YUV((colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF), &yuv);
  return yuv;
}

bool same_size(const SkinImage* a, const SkinImage* b) {
  return a->width == b->width && a->height == b->height;
}

inline uint8_t blend(int32_t value, int32_t weight, const uint8_t* table) {
  // Weight 0 returns the value unchanged, and 128 goes halfway: value 100 with table entry 140
  // gives 120. Weights must stay within 0 to 256.
  return static_cast<uint8_t>((value * (256 - weight) + table[value] * weight) >> 8);
}

// The pull toward a target: v + ((120 - |v - t|) amount (t - v)) >> 15, clamped.
inline uint8_t pull(int32_t value, int64_t amount, int32_t target) {
  // The step is 0 at the target and again at distance 120, and largest at 60. Value 110, target
  // 130 and amount 153 give 100 * 153 * 20 >> 15 = 9, so 119. Negative products round down, so the
  // mirrored case moves by 10. The 64-bit amount keeps large strengths from overflowing.
  const int64_t moved =
      value + (((120 - std::abs(value - target)) * amount * (target - value)) >> 15);
  return static_cast<uint8_t>(std::clamp<int64_t>(moved, 0, 255));
}

// Tone over a 4:2:0 layout whose chroma lies in one plane, U and V bytes alternating (NV12, NV21).
// Rows go in pairs: groups of four chroma pairs where any of their sixteen mask values is set,
// each chroma byte weighed by the upper row's mask at its column, then the last pairs one 2 x 2
// block at a time where all four are set, its chroma the mean of the four pixels' blends.
template <Layout L>
void tone_semi_planar(const ImageView& image, const uint8_t* mask, int32_t mask_pitch,
                      const uint8_t* ty, const uint8_t* tu, const uint8_t* tv, int32_t fy,
                      int32_t fc) {
  constexpr LayoutInfo kInfo = describe(L);
  static_assert(kInfo.chroma_shift_y == 1 && kInfo.u.plane == kInfo.v.plane);
  constexpr int32_t kUByte = kInfo.u.offset;
  const int32_t pairs = image.width / 2;
  // Two luma rows share one chroma row, so an odd last row is left alone.
  for (int32_t y = 0; y + 1 < image.height; y += 2) {
    uint8_t* luma[2] = {image.plane_row(0, y), image.plane_row(0, y + 1)};
    uint8_t* chroma = image.row(kInfo, y).u;
    const uint8_t* m[2] = {mask + ptrdiff_t{y} * mask_pitch, mask + ptrdiff_t{y + 1} * mask_pitch};
    int32_t pair = 0;
    // Stops while fewer than four pairs remain; pair keeps its place for the loop below. Width 22
    // has 11 pairs: groups start at 0 and 4, and pairs 8, 9 and 10 are left.
    for (; pair < pairs - 3; pair += 4) {
      const int32_t x0 = 2 * pair;
      int32_t any = 0;
      for (int32_t i = 0; i < 8; ++i) any |= m[0][x0 + i] | m[1][x0 + i];
      if (any == 0) continue;
      for (int32_t r = 0; r < 2; ++r) {
        for (int32_t i = 0; i < 8; ++i) {
          // Pixels of the group with mask 0 get weight 0, so the blend leaves them as they are.
          luma[r][x0 + i] = blend(luma[r][x0 + i], (fy * m[r][x0 + i]) >> 8, ty);
        }
      }
      for (int32_t i = 0; i < 8; ++i) {
        // A pair's two chroma bytes span the same two columns as its pixels, so one index serves
        // both. U and V of a pair therefore take different mask values.
        chroma[x0 + i] = blend(chroma[x0 + i], (fc * m[0][x0 + i]) >> 8, i % 2 == kUByte ? tu : tv);
      }
    }
    for (; pair < pairs; ++pair) {
      const int32_t x = 2 * pair;
      const int32_t w[4] = {m[0][x], m[0][x + 1], m[1][x], m[1][x + 1]};
      // Stricter than the groups above: a single zero skips the whole block, luma included.
      if (w[0] == 0 || w[1] == 0 || w[2] == 0 || w[3] == 0) continue;
      for (int32_t i = 0; i < 4; ++i) {
        uint8_t& sample = luma[i / 2][x + i % 2];
        sample = blend(sample, (fy * w[i]) >> 8, ty);
      }
      for (int32_t c = 0; c < 2; ++c) {
        const uint8_t* table = c == kUByte ? tu : tv;
        int32_t sum = 0;
        // Each blend reads the byte as it was, because the mean is stored only after all four are
        // summed.
        for (int32_t i = 0; i < 4; ++i) sum += blend(chroma[x + c], (fc * w[i]) >> 8, table);
        chroma[x + c] = static_cast<uint8_t>(sum >> 2);
      }
    }
  }
}

// Calls pair(row, x, m0, m1) for every whole pair of columns x, x + 1 of every row, with the mask
// values of its two pixels.
template <Layout L, typename Pair>
void each_pair(const ImageView& image, const uint8_t* mask, int32_t mask_pitch, Pair pair) {
  constexpr LayoutInfo kInfo = describe(L);
  for (int32_t y = 0; y < image.height; ++y) {
    const PixelRow row = image.row(kInfo, y);
    const uint8_t* m = mask + ptrdiff_t{y} * mask_pitch;
    // An odd last column has no partner and is not visited, so the mask needs width rounded down
    // to even bytes a row.
    for (int32_t x = 0; x + 1 < image.width; x += 2) pair(row, x, m[x], m[x + 1]);
  }
}

// Tone over a packed 4:2:2 layout: a pair changes only where both its mask values are set, its
// chroma the mean of its two pixels' blends.
template <Layout L>
void tone_packed(const ImageView& image, const uint8_t* mask, int32_t mask_pitch, const uint8_t* ty,
                 const uint8_t* tu, const uint8_t* tv, int32_t fy, int32_t fc) {
  constexpr LayoutInfo kInfo = describe(L);
  static_assert(kInfo.plane_count == 1 && kInfo.chroma_shift_y == 0);
  each_pair<L>(
      image, mask, mask_pitch, [&](const PixelRow& row, int32_t x, int32_t m0, int32_t m1) {
        if (m0 == 0 || m1 == 0) return;
        uint8_t& y0 = row.y[kInfo.y_at(x)];
        uint8_t& y1 = row.y[kInfo.y_at(x + 1)];
        uint8_t& u = row.u[kInfo.u_at(x)];
        uint8_t& v = row.v[kInfo.v_at(x)];
        y0 = blend(y0, (fy * m0) >> 8, ty);
        y1 = blend(y1, (fy * m1) >> 8, ty);
        // Both blends start from the old sample; writing the first back would apply the tone
        // twice.
        u = static_cast<uint8_t>((blend(u, (fc * m0) >> 8, tu) + blend(u, (fc * m1) >> 8, tu)) >>
                                 1);
        v = static_cast<uint8_t>((blend(v, (fc * m0) >> 8, tv) + blend(v, (fc * m1) >> 8, tv)) >>
                                 1);
      });
}

// The bronzer's luma step on each pixel that the mask touches.
template <Layout L>
void bronze(const ImageView& image, const Mask& mask, const uint8_t* contrast, const uint8_t* near,
            int64_t f) {
  constexpr LayoutInfo kInfo = describe(L);
  each_pair<L>(image, mask.data, mask.pitch,
               [&](const PixelRow& row, int32_t x, int32_t m0, int32_t m1) {
                 for (int32_t i = 0; i < 2; ++i) {
                   const int32_t weight = i == 0 ? m0 : m1;
                   if (weight == 0) continue;
                   uint8_t& luma = row.y[kInfo.y_at(x + i)];
                   // Two steps: the luma first moves by f / 256 toward its near value, then that
                   // result picks the contrast entry. The mask keeps only the byte range, since f
                   // passes 256 for levels above 160 and the sum can then leave the table.
                   const int64_t index = ((luma * (256 - f) + f * near[luma]) >> 8) & 0xFF;
                   // The mask decides how much of the contrast entry is taken. At level 100 luma
                   // 10 stays 10 in the near table and maps to contrast 0, so weight 128 gives 5.
                   luma = static_cast<uint8_t>(
                       std::min((luma * (256 - weight) + weight * contrast[index]) >> 8, 255));
                 }
               });
}

// The foundation's pull on every pair that the mask touches: each luma by its own weight, the
// pair's chroma by their mean.
template <Layout L>
void pull_toward(const ImageView& image, const uint8_t* mask, int32_t mask_pitch, int32_t strength,
                 uint32_t target) {
  constexpr LayoutInfo kInfo = describe(L);
  const int32_t ty = static_cast<int32_t>(target >> 16 & 255);
  const int32_t tu = static_cast<int32_t>(target >> 8 & 255);
  const int32_t tv = static_cast<int32_t>(target & 255);
  each_pair<L>(image, mask, mask_pitch,
               [&](const PixelRow& row, int32_t x, int32_t m0, int32_t m1) {
                 if ((m0 | m1) == 0) return;
                 for (int32_t i = 0; i < 2; ++i) {
                   // Strength 60 and mask 255 give w = 59; mask 4 gives 0, and that luma is left
                   // alone.
                   const int64_t w = (int64_t{i == 0 ? m0 : m1} * strength) >> 8;
                   if (w <= 0) continue;
                   uint8_t& luma = row.y[kInfo.y_at(x + i)];
                   // The amount also scales with the luma itself, so dark pixels move less. Luma
                   // 100 with w = 59 gives amount 23, and target 140 moves it to 102.
                   luma = pull(luma, (luma * w) >> 8, ty);
                 }
                 // Divided by 100 rather than 256, so chroma is pulled harder than luma: strength
                 // 60 and mean 255 give 153. A faint mask can thus change colour where the luma
                 // step rounds to 0.
                 const int64_t c = (int64_t{(m0 + m1) >> 1} * strength) / 100;
                 if (c > 0) {
                   uint8_t& u = row.u[kInfo.u_at(x)];
                   uint8_t& v = row.v[kInfo.v_at(x)];
                   u = pull(u, c, tu);
                   v = pull(v, c, tv);
                 }
               });
}

}  // namespace

extern "C" {

int32_t _EnhanceContrast(int32_t level, uint8_t* table) {
  if (table == nullptr) return kErrInvalidParam;
  for (int32_t j = 0; j < 128; ++j) {
    const double position = j / 256.0;
    // The offset is j - j * j / 128, scaled by level / 100: 0 at black, largest at 64, almost 0
    // again at 127. Level 50 at j = 64 gives 16, so entry 64 becomes 48 and its mirror 191 becomes
    // 207: darks go down, brights go up.
    const double d = level * (j - 512.0 * position * position) / 100.0;
    table[j] = static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(j - d), 0, 255));
    table[255 - j] =
        static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(255 - j + d), 0, 255));
  }
  return kOk;
}

// Builds a 256-entry curve that gathers values around k and flattens near it. For k = 128, entry
// 64 becomes 112 and entry 192 becomes 144, while k maps to itself. Returns k clamped to a byte,
// or unclamped when there is no table.
int32_t _GetObjNearValue(int32_t k, uint8_t* table) {
  if (table == nullptr) return k;
  k = std::clamp(k, 0, 255);
  const double a = k / 256.0;
  auto store = [&](int32_t i, double value) {
    table[i] = static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(value), 0, 255));
  };
  // With k = 0 there is no lower half, and a * a would be a zero divisor.
  if (k > 0) {
    for (int32_t i = 0; i <= k; ++i) {
      const double x = i / 256.0;
      store(i, std::trunc(256.0 * (a - (a - x) * (a - x) * (a - x) / (a * a)) + 0.5));
    }
  }
  // The lower half has already filled all 256 entries, so there is nothing left above k.
  if (k == 255) return k;
  for (int32_t i = k; i < 256; ++i) {
    const double x = i / 256.0;
    store(i, k + std::trunc(256.0 * (x - a) * (x - a) * (x - a) / ((1 - a) * (1 - a)) + 0.5));
  }
  return k;
}

int32_t PL31SkinBronzerByMaskEx(MemHandle memory, const SkinImage* source,
                                const SkinImage* destination, const Mask* mask, int32_t level) {
  if (source == nullptr || destination == nullptr || mask == nullptr) return kErrInvalidParam;
  if (!same_size(source, destination)) return kErrInvalidParam;
  if (level <= 0) return kOk;
  // The source only supplies the size and format; the pixels are read and changed in the
  // destination, so it must already hold the image.
  const Layout layout = layout_of_skin(source->format);
  return serve_layout<Layout::kYuyv>(layout, [&]<Layout L>() {
    Buffer<uint8_t> tables = Buffer<uint8_t>::allocate(memory, 512);
    if (!tables) return kErrOutOfMemory;
    uint8_t* contrast = tables.data();
    uint8_t* near = tables.data() + 256;
    _EnhanceContrast(std::min(level, 100), contrast);
    _GetObjNearValue(10, near);
    // Contrast stops growing at level 100, while the near weight goes on: level 100 gives 160 of
    // 256, level 200 gives 320.
    bronze<L>(served_view(*destination, layout), *mask, contrast, near, int64_t{level} * 160 / 100);
    return kOk;
  });
}

int32_t _SkinFoundationByMask_YUYV(MemHandle, uint8_t* data, int32_t pitch, const uint8_t* mask,
                                   int32_t mask_pitch, int32_t width, int32_t height,
                                   int32_t strength, uint32_t target) {
  // Wraps the raw pointer in a one-plane view and checks nothing, so the caller vouches for the
  // pointers, the pitches and a mask that covers the image.
  const ImageView image{Layout::kYuyv, width, height, {data}, {pitch}};
  pull_toward<Layout::kYuyv>(image, mask, mask_pitch, strength, target);
  return kOk;
}

int32_t PL31SkinFoundationByMaskEx(MemHandle memory, const SkinImage* source,
                                   const SkinImage* destination, const Mask* mask, int32_t strength,
                                   uint32_t colour) {
  if (source == nullptr || destination == nullptr || mask == nullptr) return kErrInvalidParam;
  if (!same_size(source, destination)) return kErrInvalidParam;
  if (strength <= 0) return kOk;
  return serve_layout<Layout::kYuyv>(layout_of_skin(source->format), [&]<Layout>() {
    return _SkinFoundationByMask_YUYV(memory, destination->plane[0], destination->pitch[0],
                                      mask->data, mask->pitch, destination->width,
                                      destination->height, strength, target_of(colour));
  });
}

int32_t _SkinToneByMask_YUV420_VUVU(const SkinImage* destination, const uint8_t* mask,
                                    int32_t mask_pitch, const uint8_t* ty, const uint8_t* tu,
                                    const uint8_t* tv, int32_t luma_weight, int32_t chroma_weight) {
  // Serves one chroma order only; the weights are used directly as 0 to 255, not converted from
  // levels.
  if (destination == nullptr || layout_of_skin(destination->format) != Layout::kNv21) {
    return kErrInvalidParam;
  }
  tone_semi_planar<Layout::kNv21>(view_of_skin(*destination), mask, mask_pitch, ty, tu, tv,
                                  luma_weight, chroma_weight);
  return kOk;
}

int32_t PL31SkinToneByMaskEx(MemHandle memory, const SkinImage* source,
                             const SkinImage* destination, const Mask* mask, uint32_t colour,
                             int32_t bright_level, int32_t colour_level) {
  // Comes before the pointer checks, so a call with both levels off succeeds even on null images.
  if (bright_level < 1 && colour_level < 1) return kOk;
  if (source == nullptr || destination == nullptr || mask == nullptr) return kErrInvalidParam;
  const Layout layout = layout_of_skin(source->format);
  return serve_layout<Layout::kYuyv, Layout::kNv12, Layout::kNv21>(layout, [&]<Layout L>() {
    // One block holds three 256-byte curves, for Y, U and V, each centred on that component of the
    // target colour.
    Buffer<uint8_t> tables = Buffer<uint8_t>::allocate(memory, 768);
    if (!tables) return kErrOutOfMemory;
    const uint32_t target = target_of(colour);
    uint8_t* ty = tables.data();
    uint8_t* tu = ty + 256;
    uint8_t* tv = tu + 256;
    _GetObjNearValue(static_cast<int32_t>(target >> 16 & 255), ty);
    _GetObjNearValue(static_cast<int32_t>(target >> 8 & 255), tu);
    _GetObjNearValue(static_cast<int32_t>(target & 255), tv);
    if (!same_size(source, destination)) return kErrInvalidParam;
    // Weights saturate at 255 for levels above 100.
    const int32_t fy =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{bright_level} * 255 / 100, 0, 255));
    // Level 40 gives weight 102. A negative level clamps to 0, which leaves that component
    // unchanged while the other is still toned.
    const int32_t fc =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{colour_level} * 255 / 100, 0, 255));
    if (fy <= 0 && fc <= 0) return kOk;
    if (!destination_fits<L>(*destination)) return kErrInvalidParam;
    const ImageView image = served_view(*destination, layout);
    // Chosen at compile time per layout: the semi-planar code needs chroma shared by two rows and
    // would fail its static_assert for a packed layout.
    if constexpr (describe(L).chroma_shift_y == 1) {
      tone_semi_planar<L>(image, mask->data, mask->pitch, ty, tu, tv, fy, fc);
    } else {
      tone_packed<L>(image, mask->data, mask->pitch, ty, tu, tv, fy, fc);
    }
    return kOk;
  });
}

}  // extern "C"
}  // namespace quarnel
