// Colour by mask: a colour laid onto the image in place wherever an 8-bit mask says, at a weight of
// 0..256, by multiply, screen, shade, add or dodge, or by the lip colour modes (lip_colour.cpp).
//
// The dedicated kernels walk the region in horizontal pairs, which share their chroma; for 4:2:0
// the chroma is written from the second row of each block alone. Multiply stays in YUV: the
// per-channel product of the pixel's RGB with (kR, kG, kB) / 256 is folded into Q23 constants of
// Y and centred chroma (Q15 for colour templates, whose colours change per pixel). The other
// modes go through RGB per pixel. Layouts without a kernel take the per-pixel path.
#include "base/colour/colour.h"
#include "base/image/image.h"
#include "base/numeric.h"
#include "makeup/colour_kernels.h"

namespace quarnel {
namespace {

// The fraction bits of the multiply's constants: Q23 for one colour, Q15 for a template's.
constexpr int kColourBits = 23;
// Eight bits fewer than kColourBits leave a template's products 256 times as large. That takes the
// place of the mask factor in blend_luma, so the final shift by 16 is the same in both.
constexpr int kTemplateBits = 15;
// The stored value of zero chroma.
constexpr int32_t kChromaCentre = 128;

// The multiply's constants for one colour.
struct Product {
  // The name before the underscore is the output and the one after it the input: luma_v is what
  // centred V adds to the product's luma.
  int64_t luma_y, luma_v, luma_u;
  int64_t u_y, u_v, u_u;
  int64_t v_y, v_v, v_u;
};

// Each factor is a Q15 coefficient times an 8-bit colour, which gives Q23 when the colour is read
// as a fraction of 256. The luma coefficients add up to 32766, just under one. Those of u_y and
// v_y add up to 1, so a gray colour darkens the pixel and adds almost no chroma.
Product product_of(int32_t red, int32_t green, int32_t blue) {
  return {9797 * red + 19234 * green + 3735 * blue,
          11169 * red - 11175 * green,
          7590 * blue - 7578 * green,
          -4816 * red - 9469 * green + 14286 * blue,
          5502 * green - 5491 * red,
          29030 * blue + 3731 * green,
          20152 * red - 16875 * green - 3276 * blue,
          22973 * red + 9804 * green,
          6648 * green - 6658 * blue};
}

struct Rgb {
  int32_t r, g, b;
};

// Red is in the high byte here, the reverse of the colour words that colour_of reads. Mixing the
// two up swaps red and blue.
Rgb rgb_of_word(uint32_t word) {
  return {static_cast<int32_t>((word >> 16) & 0xFF), static_cast<int32_t>((word >> 8) & 0xFF),
          static_cast<int32_t>(word & 0xFF)};
}
// Each channel must already be within 0 to 255, or its bits spill into the neighbouring channel.
uint32_t word_of_rgb(Rgb rgb) {
  return static_cast<uint32_t>(rgb.r) << 16 | static_cast<uint32_t>(rgb.g) << 8 |
         static_cast<uint32_t>(rgb.b);
}

// `u` and `v` must be centred, with 128 already taken off, while `y` is the stored luma.
int32_t luma_product(const Product& p, int32_t y, int32_t u, int32_t v, int shift) {
  return static_cast<int32_t>((y * p.luma_y + v * p.luma_v + u * p.luma_u) >> shift);
}

// Mixes twice in one step: product against luma by the mask, then that against luma by the weight,
// both out of 256. For gray 128 and luma 200 the product is 99; with mask 255 and weight 256 the
// result is 256 * (255 * 99 + 200) >> 16 = 99.
uint8_t blend_luma(int64_t weight, int64_t m, int64_t product, int64_t luma) {
  return clamp_u8((weight * (m * product + (256 - m) * luma) + (256 - weight) * 256 * luma) >> 16);
}
// The mixing is done on centred, signed chroma. The centre is added after the shift and before the
// clamp, so negative values survive until then.
uint8_t blend_chroma(int64_t weight, int64_t m, int64_t product, int64_t centred) {
  return clamp_u8(
      ((weight * (m * product + (256 - m) * centred) + (256 - weight) * 256 * centred) >> 16) +
      kChromaCentre);
}

// The RGB blends of modes 32, 48, 64 and 80 for one channel.
struct RgbBlend {
  int32_t mode;
  int32_t weight;
  int32_t strength;  // Of the shade: the pair's W.

  int32_t operator()(int32_t x, int32_t k, int32_t m) const {
    const int64_t w = weight;
    switch (mode) {
      // Inverts both values, multiplies and inverts back. With x = 100, k = 200 and a mask of 255,
      // 55 * 155 / 255 = 33 gives 222; a weight of 128 then gives 161.
      case kBlendScreen: {
        const int64_t s = 255 - ((255 - m * k / 255) * (255 - x)) / 255;
        return clamp_u8((w * s + (256 - w) * x) / 256);
      }
      case kBlendShade: {
        // The divisor is at least 1, since `k` is at most 255 and `x` at least 0. For x = 100 and
        // k = 50 the target is 5000 / 306 = 16; a mask of 255 and a strength of 256 bring the
        // pixel to 17.
        const int64_t t = std::min<int64_t>(255, int64_t{k} * x / (x + 256 - k));
        return clamp_u8(x - ((int64_t{m} * strength * (x - t)) >> 16));
      }
      case kBlendAdd: {
        const int64_t a = std::min<int64_t>(255, x + m * k / 255);
        return clamp_u8((w * a + (256 - w) * x) / 256);
      }
      default: {
        const int64_t d = m * k / 255;
        // A `d` of 255 would divide by zero, so that case keeps `x`. Otherwise x = 100 and d = 100
        // give 25500 / 155 = 164.
        const int64_t a = d == 255 ? x : std::min<int64_t>(255, int64_t{x} * 255 / (255 - d));
        return clamp_u8(((256 - w) * x + w * a) / 256);
      }
    }
  }
};

struct Colour {
  int32_t r, g, b;
  int32_t mean() const { return (r + g + b) / 3; }
};

// Red is the low byte: 0x3060C0 gives r = 192, g = 96 and b = 48, with a mean of 112.
Colour colour_of(uint32_t bgr) {
  return {static_cast<int32_t>(bgr & 0xFF), static_cast<int32_t>((bgr >> 8) & 0xFF),
          static_cast<int32_t>((bgr >> 16) & 0xFF)};
}

// Takes image coordinates and checks no bounds. The callers stay inside mask.rect because
// even_region only ever shrinks it.
inline uint8_t mask_at(const AreaMask& mask, int32_t x, int32_t y) {
  return mask.data[static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch + (x - mask.rect.left)];
}

// Two neighbouring pixels of a row: their lumas and the chroma they share.
struct PixelPair {
  // The members are references into the image row, so assigning to them writes the picture, and
  // reading one after an assignment gives the new value.
  uint8_t& y0;
  uint8_t& y1;
  uint8_t& u;
  uint8_t& v;
};

// Visits the region in pairs: fn(pair, x, y, chroma_row), chroma_row false on the first row of a
// 4:2:0 block.
template <Layout L, typename Fn>
void for_pairs(const ImageView& image, const Rect& region, Fn&& fn) {
  constexpr LayoutInfo kInfo = describe(L);
  for (int32_t y = region.top; y < region.bottom; ++y) {
    const PixelRow row = image.row(kInfo, y);
    // Both rows of a 4:2:0 block must be blended from the original chroma, so it is replaced only
    // on the second row, after that row's lumas are done. The parity is counted from region.top,
    // which is even, so it matches the blocks.
    const bool chroma_row = kInfo.chroma_shift_y == 0 || ((y - region.top) & 1) == 1;
    // Reading x + 1 stays inside the region because even_region makes both of its side edges even.
    for (int32_t x = region.left; x < region.right; x += 2) {
      const PixelPair pair{row.y[kInfo.y_at(x)], row.y[kInfo.y_at(x + 1)], row.u[kInfo.u_at(x)],
                           row.v[kInfo.v_at(x)]};
      fn(pair, x, y, chroma_row);
    }
  }
}

template <Layout L>
void multiply(const ImageView& image, const Rect& region, const AreaMask& mask, const Colour& k,
              int32_t weight) {
  const Product p = product_of(k.r, k.g, k.b);
  for_pairs<L>(image, region, [&](const PixelPair& pair, int32_t x, int32_t y, bool chroma_row) {
    const int32_t m0 = mask_at(mask, x, y), m1 = mask_at(mask, x + 1, y);
    // Mask values of 0 and 1 count as empty, but the pair is skipped only when both are, as the
    // two pixels share chroma.
    if (m0 <= 1 && m1 <= 1) return;
    auto& [y0, y1, u, v] = pair;
    const int32_t cu = u - kChromaCentre, cv = v - kChromaCentre;
    // Kept because y0 and y1 are overwritten next, while the chroma below still needs the original
    // lumas.
    const int32_t luma0 = y0, luma1 = y1;
    y0 = blend_luma(weight, m0, luma_product(p, luma0, cu, cv, kColourBits), luma0);
    y1 = blend_luma(weight, m1, luma_product(p, luma1, cu, cv, kColourBits), luma1);
    if (!chroma_row) return;
    const int64_t mean_luma = (luma0 + luma1) >> 1;
    // The shared chroma has one mask value, the mean of the pair's two. In 4:2:0 that pair is the
    // block's second row, and the first row's mask and lumas play no part.
    const int32_t m = (m0 + m1) >> 1;
    const int64_t pu = (mean_luma * p.u_y + cv * p.u_v + cu * p.u_u) >> kColourBits;
    const int64_t pv = (mean_luma * p.v_y + cv * p.v_v + cu * p.v_u) >> kColourBits;
    u = blend_chroma(weight, m, pu, cu);
    v = blend_chroma(weight, m, pv, cv);
  });
}

template <Layout L>
void blend_rgb(const ImageView& image, const Rect& region, const AreaMask& mask, const Colour& k,
               int32_t weight, int32_t mode) {
  const int32_t mean = k.mean();
  for_pairs<L>(image, region, [&](const PixelPair& pair, int32_t x, int32_t y, bool chroma_row) {
    const int32_t m0 = mask_at(mask, x, y), m1 = mask_at(mask, x + 1, y);
    // The test differs by mode: screen still paints at a mask value of 1, and add visits every
    // pair.
    const bool skip = mode == kBlendScreen ? (m0 == 0 && m1 == 0)
                      : mode == kBlendAdd  ? false
                                           : (m0 <= 1 && m1 <= 1);
    if (skip) return;
    auto& [y0, y1, u, v] = pair;
    // The shade grows with a darker colour and with a brighter pixel. For weight 256, mean 100 and
    // luma 128 it is 51 + 177 = 228. It must be taken before the loop below, which overwrites y0,
    // and the pair's first luma serves both pixels.
    const int64_t strength =
        int64_t{weight} * (255 - mean) / 765 + ((int64_t{y0} * weight * (mean + 255)) >> 16);
    const RgbBlend blend{mode, weight, static_cast<int32_t>(strength)};
    uint32_t chroma[2];
    uint8_t* lumas[2] = {&y0, &y1};
    const int32_t masks[2] = {m0, m1};
    // Both pixels are converted with the same stored chroma, so `u` and `v` must not be written
    // until the loop has ended.
    for (int i = 0; i < 2; ++i) {
      const Rgb in = rgb_of_word(qfmYUV2RGB(uint32_t{*lumas[i]} << 16 | uint32_t{u} << 8 | v));
      const Rgb out = {blend(in.r, k.r, masks[i]), blend(in.g, k.g, masks[i]),
                       blend(in.b, k.b, masks[i])};
      const uint32_t yuv = qfmRGB2YUV(word_of_rgb(out));
      *lumas[i] = static_cast<uint8_t>(yuv >> 16);
      chroma[i] = yuv & 0xFFFF;
    }
    if (!chroma_row) return;
    // Each pixel yields its own chroma after the blend, and the pair stores the mean rounded down:
    // 120 and 131 give 125.
    u = static_cast<uint8_t>((((chroma[0] >> 8) & 0xFF) + ((chroma[1] >> 8) & 0xFF)) >> 1);
    v = static_cast<uint8_t>(((chroma[0] & 0xFF) + (chroma[1] & 0xFF)) >> 1);
  });
}

// Colour templates: a multiply with a full mask whose colour is the template's pixel.
template <Layout L>
void multiply_by_template(const ImageView& image, const Rect& region, const Offscreen& templ,
                          int32_t x_origin, int32_t y_origin, int32_t weight) {
  for_pairs<L>(image, region, [&](const PixelPair& pair, int32_t x, int32_t y, bool chroma_row) {
    // Six bytes are read from here, the template pixels under both image pixels.
    const uint8_t* colours = templ.ppu8Plane[0] +
                             static_cast<ptrdiff_t>(y - y_origin) * templ.pi32Pitch[0] +
                             static_cast<ptrdiff_t>(x - x_origin) * 3;
    // The limit is 254 and not 255 because the eye cut in the blush job leaves 254 where the eye
    // mask is full. The left pixel decides for the pair.
    if (colours[0] >= 254 && colours[1] >= 254 && colours[2] >= 254) return;
    auto& [y0, y1, u, v] = pair;
    const int32_t cu = u - kChromaCentre, cv = v - kChromaCentre;
    const int32_t luma0 = y0, luma1 = y1;
    // Template bytes are stored B, G, R, while product_of takes red first, hence the falling
    // indices.
    const Product first = product_of(colours[2], colours[1], colours[0]);
    const Product second = product_of(colours[5], colours[4], colours[3]);
    const int64_t w = weight;
    // With no mask to apply, the weight alone does the mixing. For a gray template pixel of 128,
    // luma 200 and weight 256, the product is 25598 and the result 99, the same as blend_luma
    // gives for that gray.
    y0 = clamp_u8(
        (w * luma_product(first, luma0, cu, cv, kTemplateBits) + (256 - w) * 256 * luma0) >> 16);
    y1 = clamp_u8(
        (w * luma_product(second, luma1, cu, cv, kTemplateBits) + (256 - w) * 256 * luma1) >> 16);
    if (!chroma_row) return;
    const int64_t mean_luma = (luma0 + luma1) >> 1;
    // The shared chroma takes its colour from the first template pixel alone, with the mean of the
    // two original lumas.
    const int64_t pu = (mean_luma * first.u_y + cv * first.u_v + cu * first.u_u) >> kTemplateBits;
    const int64_t pv = (mean_luma * first.v_y + cv * first.v_v + cu * first.v_u) >> kTemplateBits;
    u = clamp_u8(((w * pu + (256 - w) * 256 * cu) >> 16) + kChromaCentre);
    v = clamp_u8(((w * pv + (256 - w) * 256 * cv) >> 16) + kChromaCentre);
  });
}

// The per-pixel path of modes 16 to 64 (80 and the lip modes go to lip_colour.cpp).
void blend_per_pixel(const Offscreen& image, bool yuv, const Rect& region, const AreaMask& mask,
                     const Colour& k, int32_t weight, int32_t mode) {
  if (mode == kBlendMultiply || mode == kBlendScreen || mode == kBlendAdd) {
    weight = std::min(weight, 256);
  }
  const int64_t w = weight;
  const int32_t mean = k.mean();
  for (int32_t y = region.top; y < region.bottom; ++y) {
    for (int32_t x = region.left; x < region.right; ++x) {
      const int32_t m = mask_at(mask, x, y);
      const uint32_t word = qfmImgGetPixel(&image, x, y);
      // The top byte of the stored word is Y for a YUV image and blue for a BGR one. Only the
      // shade uses it, to set its strength.
      const int64_t stored_high = (word >> 16) & 0xFF;
      // A BGR word holds B, G, R from the high byte down.
      const Rgb in =
          yuv ? rgb_of_word(qfmYUV2RGB(word))
              : Rgb{static_cast<int32_t>(word & 0xFF), static_cast<int32_t>((word >> 8) & 0xFF),
                    static_cast<int32_t>((word >> 16) & 0xFF)};
      auto channel = [&](int32_t value, int32_t key) -> int32_t {
        switch (mode) {
          case kBlendMultiply: {
            // The key moves towards white as the mask falls, so a mask of 0 leaves the value
            // unchanged. With mask 255, key 100 and value 200, c is 100 and a is 78; a weight of
            // 128 gives 139.
            const int64_t c = (int64_t{m} * key + (256 - m) * 255) >> 8;
            const int64_t a = c * value / 255;
            return clamp_u8((w * a + (256 - w) * value) / 256);
          }
          case kBlendScreen: {
            const int64_t s = 255 - ((255 - m * key / 255) * (255 - value)) / 255;
            return clamp_u8((w * s + (256 - w) * value) / 256);
          }
          case kBlendAdd: {
            // Divides by 256 where the kernels divide by 255, so results can differ by a step:
            // mask 255 with key 200 adds 199 here and 200 there.
            const int64_t a = std::min<int64_t>(255, value + ((m * key) >> 8));
            return clamp_u8((w * a + (256 - w) * value) / 256);
          }
          default: {
            const int64_t t = std::min<int64_t>(255, int64_t{key} * value / (value + 256 - key));
            // For mask values from 1 up the two shares add up to 255: a mask of 1 gives the value
            // back, and 255 gives almost all of `t`.
            const int64_t e = ((256 - m) * int64_t{value} + (m - 1) * t) / 255;
            const int64_t strength =
                w * (mean + 255) * stored_high / 65025 + w * (255 - mean) / 765;
            return clamp_u8(((256 - strength) * value + strength * e) / 256);
          }
        }
      };
      const Rgb out = {channel(in.r, k.r), channel(in.g, k.g), channel(in.b, k.b)};
      qfmImgSetPixel(&image, x, y,
                     yuv ? qfmRGB2YUV(word_of_rgb(out))
                         : static_cast<uint32_t>(out.b) << 16 | static_cast<uint32_t>(out.g) << 8 |
                               static_cast<uint32_t>(out.r));
    }
  }
}

// The region of a blend: the rectangle inside the image, left and top up to even, right and
// bottom down to even.
Rect even_region(const Rect& rect, int32_t width, int32_t height) {
  // Clips before rounding, so rounding cannot lead outside the image. Columns 3 to 11 become 4 to
  // 10, and a region one pixel wide comes out empty, which callers must test.
  Rect region = {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
                 std::min(rect.bottom, height)};
  region.left = round_up(region.left, 2);
  region.top = round_up(region.top, 2);
  region.right &= ~1;
  region.bottom &= ~1;
  return region;
}

template <Layout L>
void dedicated(const ImageView& view, const Offscreen& image, const Rect& region,
               const AreaMask& mask, uint32_t colour, int32_t weight, int32_t mode) {
  const Colour k = colour_of(colour);
  if (mode == kBlendMultiply) return multiply<L>(view, region, mask, k, weight);
  if (mode == kBlendShade) return blend_rgb<L>(view, region, mask, k, weight, mode);
  if (mode == kBlendScreen || mode == kBlendAdd || mode == kBlendDodge) {
    // Of the layouts handled here only YUYV blends these three modes through RGB pairs. On the
    // others screen and add return without painting, and dodge goes on to the lip colour path.
    if constexpr (L == Layout::kYuyv) return blend_rgb<L>(view, region, mask, k, weight, mode);
    if (mode != kBlendDodge) return;
  }
  lip_colour_by_mask(image, mask, qfmBGR2YUV(colour), weight, mode);
}

// A blend of one layout called by its own name: nothing for an image of another layout.
template <Layout L>
void named_blend(const Offscreen* image, const AreaMask* mask, uint32_t colour, int32_t weight,
                 int32_t mode) {
  if (!image || !mask || !mask->data) return;
  const ImageView view = view_of_interior(*image);
  // Both the layout and the colour space must match before the kernel may treat the planes as luma
  // and chroma.
  if (view.layout != L || colour_space(image->format) != kSpaceYuv) return;
  const Rect region = even_region(mask->rect, image->width, image->height);
  if (region.empty()) return;
  blend_rgb<L>(view, region, *mask, colour_of(colour), std::clamp(weight, 0, 256), mode);
}

}  // namespace

extern "C" {

// The shade and dodge kernels under their own names; qfmImgColorByMask picks the same bodies.
#define QUARNEL_NAMED_BLEND(name, layout, mode)                                              \
  void name(const Offscreen* image, const AreaMask* mask, uint32_t colour, int32_t weight) { \
    named_blend<layout>(image, mask, colour, weight, mode);                                  \
  }
QUARNEL_NAMED_BLEND(ImgDodgeByMask_YUYV, Layout::kYuyv, kBlendDodge)
QUARNEL_NAMED_BLEND(ImgShadeByMask_YUV422LP, Layout::kNv16, kBlendShade)
QUARNEL_NAMED_BLEND(ImgShadeByMask_YUV420, Layout::kI420, kBlendShade)
QUARNEL_NAMED_BLEND(ImgShadeByMask_YUV420LP, Layout::kNv12, kBlendShade)
QUARNEL_NAMED_BLEND(ImgShadeByMask_YUV420_VUVU, Layout::kNv21, kBlendShade)
#undef QUARNEL_NAMED_BLEND

// The per-pixel shade, for any YUV or BGR image.
void ImgShadeByMask(const Offscreen* image, const AreaMask* mask, uint32_t colour, int32_t weight) {
  if (!image || !mask || !mask->data) return;
  const int32_t space = colour_space(image->format);
  if (space != kSpaceYuv && space != kSpaceBgr) return;
  const Rect region = even_region(mask->rect, image->width, image->height);
  if (region.empty()) return;
  // Takes the per-pixel path even for layouts that have a kernel. Each pixel's strength then comes
  // from its own stored word and not from the first of its pair, so the two paths can differ
  // slightly.
  blend_per_pixel(*image, space == kSpaceYuv, region, *mask, colour_of(colour),
                  std::clamp(weight, 0, 256), kBlendShade);
}

void qfmImgColorByMask(const Offscreen* image, const AreaMask* mask, uint32_t colour,
                       int32_t weight, int32_t mode) {
  if (!image || !mask || !mask->data) return;
  const int32_t space = colour_space(image->format);
  if (space != kSpaceYuv && space != kSpaceBgr) return;
  const Rect region = even_region(mask->rect, image->width, image->height);
  if (region.empty()) return;
  weight = std::clamp(weight, 0, 256);
  const ImageView view = view_of_interior(*image);
  // `handled` tells whether the layout was in the list, not whether anything was painted, so a
  // mode that dedicated leaves alone does not fall through to the per-pixel path.
  const bool handled = with_layout<Layout::kYuyv, Layout::kY1vy0u, Layout::kI422, Layout::kNv16,
                                   Layout::kI420, Layout::kNv12, Layout::kNv21>(
      view.layout,
      [&]<Layout L>() { dedicated<L>(view, *image, region, *mask, colour, weight, mode); });
  if (handled) return;
  if (mode == kBlendMultiply || mode == kBlendScreen || mode == kBlendShade || mode == kBlendAdd) {
    return blend_per_pixel(*image, space == kSpaceYuv, region, *mask, colour_of(colour), weight,
                           mode);
  }
  // The remaining modes need a YUV image; a BGR image is left unchanged by them.
  if (space == kSpaceYuv) lip_colour_by_mask(*image, *mask, qfmBGR2YUV(colour), weight, mode);
}

void qfmImgColorByMaskEx(const Offscreen* image, const Offscreen* templ, int32_t x, int32_t y,
                         int32_t weight, uint32_t colour, int32_t mode) {
  if (!image || !templ || !templ->ppu8Plane[0] || templ->width <= 0 || templ->height <= 0) return;
  // The far edges are added in 64 bits and held at INT32_MAX, so a large offset cannot wrap round
  // to a negative edge.
  const Rect placed = {
      x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + templ->width, INT32_MAX)),
      static_cast<int32_t>(std::min<int64_t>(int64_t{y} + templ->height, INT32_MAX))};
  const Rect region = even_region(placed, image->width, image->height);
  if (region.empty()) return;
  weight = std::clamp(weight, 0, 256);
  // A gray template serves as the mask itself, placed at (x, y), and this is the one case that
  // uses `colour`.
  if (templ->format == kInteriorGray) {
    const AreaMask mask = {templ->ppu8Plane[0], templ->pi32Pitch[0], placed};
    return qfmImgColorByMask(image, &mask, colour, weight, mode);
  }
  if (templ->format != kInteriorBgr || mode != kBlendMultiply) return;
  const ImageView view = view_of_interior(*image);
  // The result is not used: a colour template has no per-pixel fallback, so an image of another
  // layout is left as it was.
  with_layout<Layout::kYuyv, Layout::kY1vy0u, Layout::kI422, Layout::kNv16, Layout::kI420,
              Layout::kNv12, Layout::kNv21>(view.layout, [&]<Layout L>() {
    multiply_by_template<L>(view, region, *templ, x, y, weight);
  });
}

}  // extern "C"
}  // namespace quarnel
