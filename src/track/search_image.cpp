// The search-image primitives, one body per family over the formats' traits; the exported names
// are forwards.
#include "track/search_image.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "base/numeric.h"
#include "base/resize/zoom.h"

namespace quarnel {
namespace {

// Where a format keeps pixel x's luma in a row, or how it is computed.
using UyvyLuma = LayoutLuma<Layout::kUyvy>;
// Inverts each sample as it is read, so a stored 20 counts as 235 and the zoom and crop loops need
// no negative case of their own.
struct NegUyvyLuma {
  static int luma(const uint8_t* row, int x) { return 255 - UyvyLuma::luma(row, x); }
};

// Channels are held as int because the chroma formulas subtract luma from them and the difference
// can be negative.
struct Rgb {
  int r, g, b;
};

// 8-bit R, G, B in a pixel of the layout's bytes; red where the layout keeps it, blue at 2 - kRed.
template <Layout L>
struct Rgb8 {
  static constexpr int kBytes = describe(L).pixel_bytes;
  // The byte order follows from this one value: green is byte 1 and blue mirrors red, so red at
  // byte 2 puts blue at byte 0. The assertion below turns away layouts for which red_place gives
  // no byte.
  static constexpr int kRed = red_place(L).byte;
  static_assert(kRed >= 0);

  static Rgb rgb(const uint8_t* row, int x) {
    const uint8_t* pixel = row + kBytes * x;
    return {pixel[kRed], pixel[1], pixel[2 - kRed]};
  }
  // Has the same signature as the luma readers of the YUV formats, which lets zoom_luma_row and
  // crop_nearest take any of them as Format.
  static int luma(const uint8_t* row, int x) {
    const Rgb c = rgb(row, x);
    return search_luma(c.r, c.g, c.b);
  }
  // The constant 131072 is 128 * 1024, the neutral chroma in Q10. For grey the difference is 0 and
  // the result 128; for pure blue 255, luma is 29 and (226 * 578 + 131072) >> 10 = 255.
  static int cb(const Rgb& c) {
    return clamp_u8(((c.b - search_luma(c.r, c.g, c.b)) * 578 + 131072) >> 10);
  }
  // The same form for red: pure red 255 has luma 76, and (179 * 730 + 131072) >> 10 = 255.
  static int cr(const Rgb& c) {
    return clamp_u8(((c.r - search_luma(c.r, c.g, c.b)) * 730 + 131072) >> 10);
  }
};

// A little-endian 5-6-5 word per pixel; kRedHigh: red in bits 15-11, else blue there.
template <Layout L>
struct Rgb16 {
  // The only thing that differs between the two 16-bit layouts is which colour sits in the top
  // five bits; it also selects the chroma formulas below.
  static constexpr bool kRedHigh = red_place(L).shift == 11;
  static_assert(red_place(L).shift >= 0);

  static Rgb rgb(const uint8_t* row, int x) {
    // The word is put together byte by byte, so the source needs no alignment and the host's byte
    // order does not matter.
    const int word = row[2 * x] | (row[2 * x + 1] << 8);
    // Channels are shifted up to 8 bits and their low bits stay 0, so full white reads as 248,
    // 252, 248 and has luma 250, not 255.
    const int high = (word >> 11) << 3;
    const int green = ((word >> 5) & 63) << 2;
    const int low = (word & 31) << 3;
    return kRedHigh ? Rgb{high, green, low} : Rgb{low, green, high};
  }
  static int luma(const uint8_t* row, int x) {
    const Rgb c = rgb(row, x);
    return search_luma(c.r, c.g, c.b);
  }
  // The two word orders use different arithmetic, and the branches cannot be merged without
  // changing output. For green 252 alone, the red-high form goes through the truncated luma 147
  // and gives 45, while the direct weights give (131072 - 338 * 252) >> 10 = 44.
  static int cb(const Rgb& c) {
    if constexpr (kRedHigh) {
      return clamp_u8(((c.b - search_luma(c.r, c.g, c.b)) * 578 + 131072) >> 10);
    } else {
      return clamp_u8((512 * c.b - 338 * c.g - 172 * c.r + 131072) >> 10);
    }
  }
  // As in cb, the branches round differently: green 252 alone gives 23 in the red-high form and 22
  // with the direct weights.
  static int cr(const Rgb& c) {
    if constexpr (kRedHigh) {
      return clamp_u8(((c.r - search_luma(c.r, c.g, c.b)) * 730 + 131072) >> 10);
    } else {
      return clamp_u8((512 * c.r - 428 * c.g - 82 * c.b + 131072) >> 10);
    }
  }
};

using Bgr = Rgb8<Layout::kBgr>;
using RgbBytes = Rgb8<Layout::kRgb>;
using Bgra = Rgb8<Layout::kBgra>;
using Rgb565 = Rgb16<Layout::kRgb565>;
using Bgr565 = Rgb16<Layout::kBgr565>;

// The row number is widened before the multiplication, so the offset is not limited to 32 bits on
// 64-bit targets. A negative pitch works too.
const uint8_t* row_of(const uint8_t* data, int pitch, int row) {
  return data + static_cast<ptrdiff_t>(row) * pitch;
}
uint8_t* row_of(uint8_t* data, int pitch, int row) {
  return data + static_cast<ptrdiff_t>(row) * pitch;
}

// Which source pair gives chroma column c of a packed zoom: the pair that holds zoomed pixel 2c
// (YUYV), or pair c zoomed at the luma step as though pairs were pixels (UYVY).
enum class PairColumn { kOfZoomedPixel, kZoomedPair };

// A negative frame's chroma is read as 255 - s too.
template <typename Format, Layout L, PairColumn kColumn, bool kNegative = false>
void zoom_packed(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int chroma_pitch, int src_pitch,
                 int step, int dst_pitch, const uint8_t* src, int width, int height) {
  constexpr LayoutInfo kInfo = describe(L);
  for (int i = 0; i < height; ++i) {
    const uint8_t* row = row_of(src, src_pitch, zoom_q10(i, step));
    zoom_luma_row<Format>(row_of(dst_y, dst_pitch, i), row, step, width);
    // Luma is written for every row, chroma only on odd ones, from the source row just used for
    // luma. Output row 1 fills chroma row 0 and row 3 fills chroma row 1; a last row without a
    // partner adds no chroma.
    if ((i & 1) == 0) continue;
    uint8_t* out_u = row_of(dst_u, chroma_pitch, i >> 1);
    uint8_t* out_v = row_of(dst_v, chroma_pitch, i >> 1);
    for (int c = 0; c < width / 2; ++c) {
      // The two rules pick different pairs once the step is not 1024. At step 1536 and c = 1,
      // zoomed pixel 2 comes from source pixel 3, which is in pair 1, whereas zooming the pair
      // number itself gives pair 2.
      const int pair =
          kColumn == PairColumn::kOfZoomedPixel ? zoom_q10(2 * c, step) >> 1 : zoom_q10(c, step);
      // Pair p starts at pixel 2 * p; u_at and v_at turn that even pixel into the byte offsets of
      // its samples in this layout.
      int u = row[kInfo.u_at(2 * pair)];
      int v = row[kInfo.v_at(2 * pair)];
      if constexpr (kNegative) u = 255 - u, v = 255 - v;
      out_u[c] = static_cast<uint8_t>(u);
      out_v[c] = static_cast<uint8_t>(v);
    }
  }
}

// Chroma rows are the odd ones for the 8-bit formats, the even ones for the 16-bit formats; the
// chroma of a pair is the odd column's.
template <typename Format>
void zoom_rgb(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int chroma_pitch, int src_pitch,
              int step, int dst_pitch, const uint8_t* src, int width, int height,
              int chroma_parity) {
  // One pass over the output rows. Rows of the other parity need luma only and take the short path
  // through zoom_luma_row.
  for (int i = 0; i < height; ++i) {
    const uint8_t* row = row_of(src, src_pitch, zoom_q10(i, step));
    uint8_t* out = row_of(dst_y, dst_pitch, i);
    // With parity 1, rows 1 and 3 fill chroma rows 0 and 1; with parity 0, rows 0 and 2 do. At
    // parity 0 an odd height of 5 also fills chroma row 2 from row 4, so the chroma planes then
    // need their height rounded up.
    if ((i & 1) != chroma_parity) {
      zoom_luma_row<Format>(out, row, step, width);
      continue;
    }
    uint8_t* out_u = row_of(dst_u, chroma_pitch, i >> 1);
    uint8_t* out_v = row_of(dst_v, chroma_pitch, i >> 1);
    int c = 0;
    for (; 2 * c + 1 < width; ++c) {
      out[2 * c] = static_cast<uint8_t>(Format::luma(row, zoom_q10(2 * c, step)));
      // The odd pixel is decoded once and serves both its own luma and the chroma of the pair. The
      // even pixel's colour has no influence on the chroma.
      const Rgb colour = Format::rgb(row, zoom_q10(2 * c + 1, step));
      out[2 * c + 1] = static_cast<uint8_t>(search_luma(colour.r, colour.g, colour.b));
      out_u[c] = static_cast<uint8_t>(Format::cb(colour));
      out_v[c] = static_cast<uint8_t>(Format::cr(colour));
    }
    // An odd width leaves one pixel without a partner: at width 5 the loop ends with c = 2, and
    // pixel 4 gets luma but no chroma.
    if (2 * c < width) out[2 * c] = static_cast<uint8_t>(Format::luma(row, zoom_q10(2 * c, step)));
  }
}

// left and top are the source position of output pixel (0, 0) and may be negative. x0 to x1 and y0
// to y1 bound the output pixels to write, with the end excluded; the crop functions leave all
// others in the buffer as they were.
struct CropGeometry {
  int step, left, top, x0, y0, x1, y1;
};

// Works out which part of an output of the given size, centred on source pixel (cx, cy), falls
// inside the source. factor is in source pixels per output pixel and must be above 0, since its
// inverse is needed as well.
CropGeometry crop_geometry(int src_width, int src_height, int width, int height, float factor,
                           int cx, int cy, bool bilinear) {
  // Both values are truncated to Q10: a factor of 1.5 gives step 1536 and inverse 682. The step
  // turns output distances into source distances, the inverse turns them back.
  const int step = static_cast<int>(factor * 1024.0);
  const int inverse = static_cast<int>(1024.0 / factor);
  // Half the output's width measured in source pixels. Comparing it with cx and cy shows which
  // sides of the crop overhang the source.
  const int half = zoom_q11(width, step);
  CropGeometry crop{
      step, cx - zoom_q10(width >> 1, step), cy - zoom_q10(height >> 1, step), 0, 0, width, height};
  // The nearest members start at the multiple of 4 above qL, the bilinear one at qL rounded up.
  const int extra = bilinear ? 0 : 1;
  // The overhang on the left is converted to output columns, then aligned. If first is 12, the
  // nearest crop starts at column 16 and the bilinear one at 12.
  if (cx < half) {
    const int first = zoom_q10(half - cx + 1, inverse);
    crop.x0 = (first + 3 + extra) & ~3;
  }
  // Rows are not aligned to 4: an overhang of 12 output rows starts the nearest crop at row 13 and
  // the bilinear one at row 12.
  if (cy < half) crop.y0 = zoom_q10(half - cy + 1, inverse) + extra;
  // With a source 100 wide, cx = 80, half = 32, an output 64 wide and a factor of 1, the overhang
  // is 13, so x1 is 50 for the nearest crop and 51 for the bilinear one.
  if (cx + half >= src_width)
    crop.x1 = width - extra - zoom_q10(cx + half - src_width + 1, inverse);
  // The same rule for the lower edge. When the crop overhangs both edges of an axis, both ends of
  // the range move inwards, and an empty range writes nothing.
  if (cy + half >= src_height)
    crop.y1 = height - extra - zoom_q10(cy + half - src_height + 1, inverse);
  return crop;
}

// Every sample position is clamped to the source.
template <typename Format>
void crop_nearest(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int src_width,
                  int src_height, int width, int height, float factor, int cx, int cy) {
  const CropGeometry crop =
      crop_geometry(src_width, src_height, width, height, factor, cx, cy, false);
  for (int y = crop.y0; y < crop.y1; ++y) {
    // The clamp absorbs what rounding in the Q10 conversions may leave outside the source. It
    // requires src_height to be at least 1, as std::clamp needs ordered bounds; the column clamp
    // requires the same of src_width.
    const int source_row = std::clamp(crop.top + zoom_q10(y, crop.step), 0, src_height - 1);
    const uint8_t* row = row_of(src, src_pitch, source_row);
    uint8_t* out = row_of(dst, dst_pitch, y);
    // Output columns stay relative to the whole crop, so pixel x keeps its place in dst even when
    // the columns before it are skipped.
    for (int x = std::max(crop.x0, 0); x < crop.x1; ++x) {
      out[x] = static_cast<uint8_t>(
          Format::luma(row, std::clamp(crop.left + zoom_q10(x, crop.step), 0, src_width - 1)));
    }
  }
}

// ((a 1024 + fx (b - a)) 1024 + fy (u - t)) >> 20, truncated; a neighbour of weight 0 is not read.
int bilinear_at(const uint8_t* src, int pitch, int x, int y, int fx, int fy, int max_x, int max_y) {
  // x and y are whole source positions, fx and fy the fractions in 1024ths. Clamping each
  // neighbour on its own repeats the border pixel for positions just outside the source.
  const int x0 = std::clamp(x, 0, max_x);
  const int x1 = fx ? std::clamp(x + 1, 0, max_x) : x0;
  const int y0 = std::clamp(y, 0, max_y);
  const int y1 = fy ? std::clamp(y + 1, 0, max_y) : y0;
  const uint8_t* upper = row_of(src, pitch, y0);
  const uint8_t* lower = row_of(src, pitch, y1);
  // Blends along the upper and lower row first, then between the two. With 100 and 200 in both
  // rows and fx = 512, t and u are 153600, and 153600 * 1024 >> 20 is 150.
  const int64_t t = upper[x0] * 1024 + fx * (upper[x1] - upper[x0]);
  const int64_t u = lower[x0] * 1024 + fx * (lower[x1] - lower[x0]);
  return static_cast<int>((t * 1024 + fy * (u - t)) >> 20);
}

}  // namespace

// Zooms chroma and clears labels in the same pass. width and height count chroma samples, and
// label byte (i, j) belongs to output sample (i, j), so a label image needs at least that size.
// Note that step comes before dst_pitch here and after it in zoom_chroma.
void zoom_chroma_gated(const ChromaZoom& zoom, uint8_t* dst_u, uint8_t* dst_v, int step,
                       int dst_pitch, const uint8_t* src_u, const uint8_t* src_v, int width,
                       int height, int src_pitch, uint8_t* label, int label_pitch) {
  zoom_chroma(zoom, dst_u, dst_v, dst_pitch, src_u, src_v, src_pitch, step, width, height,
              [&](int i, const uint8_t* out_u, const uint8_t* out_v) {
                // Without a label image this is a plain chroma zoom; build_search_set uses it that
                // way when there is nothing to test.
                if (label == nullptr) return;
                uint8_t* labels = row_of(label, label_pitch, i);
                // The test sees the zoomed samples, centred on 0, not the source ones. It can only
                // clear a label, so the fill and the track squares have to be written before the
                // zoom.
                auto clear_if_not_skin = [&](int j) {
                  if (not_skin_gated(out_u[j] - 128, out_v[j] - 128)) labels[j] = 0;
                };
                int j = 0;
                for (; j + 3 < width; j += 4) {
                  // A group is gated on its first byte: inside a track (2 or more) it stays.
                  if (labels[j] >= 2) continue;
                  for (int k = 0; k < 4; ++k) clear_if_not_skin(j + k);
                }
                // Unlike mask_labels, which zeroes the columns after the last full group, this
                // tests them one by one and without the track gate. At a width of 10, columns 8
                // and 9 keep their label unless their chroma is not skin.
                for (; j < width; ++j) clear_if_not_skin(j);
              });
}

extern "C" {

// The exported order has src_pitch and step ahead of dst_pitch, while zoom_plane pairs each
// pointer with its pitch. All of these are integers, so the compiler will not notice a swap.
void ZoomYUV420Y(uint8_t* dst, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                 const uint8_t* src, int32_t width, int32_t height) {
  zoom_plane(dst, dst_pitch, src, src_pitch, step, width, height);
}
// This and the three forwards below differ from ZoomYUV420Y in name only: in all these layouts
// luma is a plane of its own with one byte per pixel, and just the chroma is stored differently.
void ZoomYUV422HY(uint8_t* dst, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                  const uint8_t* src, int32_t width, int32_t height) {
  ZoomYUV420Y(dst, src_pitch, step, dst_pitch, src, width, height);
}
void ZoomLPYIUV420Y(uint8_t* dst, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                    const uint8_t* src, int32_t width, int32_t height) {
  ZoomYUV420Y(dst, src_pitch, step, dst_pitch, src, width, height);
}
void ZoomLPYUV420Y(uint8_t* dst, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                   const uint8_t* src, int32_t width, int32_t height) {
  ZoomYUV420Y(dst, src_pitch, step, dst_pitch, src, width, height);
}
void ZoomLPYIUV422Y(uint8_t* dst, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                    const uint8_t* src, int32_t width, int32_t height) {
  ZoomYUV420Y(dst, src_pitch, step, dst_pitch, src, width, height);
}

void ZoomYUV420Y_bilinear(uint8_t* dst, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                          const uint8_t* src, int32_t width, int32_t height) {
  for (int i = 0; i < height; ++i) {
    // Aligns pixel centres: half a step in, less half a source pixel. At step 2048 the first
    // sample is at 512, halfway between rows 0 and 1. At step 512 it is at -256, which splits into
    // row -1 and fraction 768; both rows then clamp to row 0.
    const int py = i * step + (step >> 1) - 512;
    uint8_t* out = row_of(dst, dst_pitch, i);
    for (int j = 0; j < width; ++j) {
      // The same centring for columns. The limits passed below are too large to bind, so only the
      // clamp at 0 acts and the right and lower edges are up to the caller.
      const int px = j * step + (step >> 1) - 512;
      // No source size: the callers keep every sample inside, and a weight of 0 reads nothing.
      out[j] = static_cast<uint8_t>(bilinear_at(src, src_pitch, px >> 10, py >> 10, px & 1023,
                                                py & 1023, INT32_MAX - 1, INT32_MAX - 1));
    }
  }
}

// step, width and height are those of the chroma output: a caller zooming luma at step s passes 2
// * s and half the luma size, as PlanarFormat does. Both source planes share src_pitch.
void ZoomYUV420UV(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_pitch,
                  const uint8_t* src_u, const uint8_t* src_v, int32_t width, int32_t height,
                  int32_t src_pitch) {
  zoom_chroma(chroma_zoom_of(describe(Layout::kI420)), dst_u, dst_v, dst_pitch, src_u, src_v,
              src_pitch, step, width, height);
}
// Differs from the 4:2:0 version only in the layout description, from which chroma_zoom_of takes
// the sampling.
void ZoomYUV422HUV(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_pitch,
                   const uint8_t* src_u, const uint8_t* src_v, int32_t width, int32_t height,
                   int32_t src_pitch) {
  zoom_chroma(chroma_zoom_of(describe(Layout::kI422)), dst_u, dst_v, dst_pitch, src_u, src_v,
              src_pitch, step, width, height);
}
// Semi-planar layouts have U and V interleaved in one plane, so there is no second source pointer
// and null goes in its place.
void ZoomLPYIUV420UV(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_pitch,
                     const uint8_t* src_uv, int32_t width, int32_t height, int32_t src_pitch) {
  zoom_chroma(chroma_zoom_of(describe(Layout::kNv12)), dst_u, dst_v, dst_pitch, src_uv, nullptr,
              src_pitch, step, width, height);
}
// Same plane shape as the function above; only the layout given to describe differs.
void ZoomLPYUV420UV(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_pitch,
                    const uint8_t* src_uv, int32_t width, int32_t height, int32_t src_pitch) {
  zoom_chroma(chroma_zoom_of(describe(Layout::kNv21)), dst_u, dst_v, dst_pitch, src_uv, nullptr,
              src_pitch, step, width, height);
}
void ZoomLPYIUV422UV(uint8_t* dst_u, uint8_t* dst_v, int32_t step, int32_t dst_pitch,
                     const uint8_t* src_uv, int32_t width, int32_t height, int32_t src_pitch) {
  zoom_chroma(chroma_zoom_of(describe(Layout::kNv16)), dst_u, dst_v, dst_pitch, src_uv, nullptr,
              src_pitch, step, width, height);
}

// The label pointer sits between step and the sources, and its pitch comes last, so the arguments
// are reordered for zoom_chroma_gated. A null label gives the plain zoom.
void ZoomYUV420UV_WithSkin(uint8_t* dst_u, uint8_t* dst_v, int32_t step, uint8_t* label,
                           const uint8_t* src_u, const uint8_t* src_v, int32_t width,
                           int32_t height, int32_t src_pitch, int32_t dst_pitch,
                           int32_t label_pitch) {
  zoom_chroma_gated(chroma_zoom_of(describe(Layout::kI420)), dst_u, dst_v, step, dst_pitch, src_u,
                    src_v, width, height, src_pitch, label, label_pitch);
}
void ZoomYUV422HUV_WithSkin(uint8_t* dst_u, uint8_t* dst_v, int32_t step, uint8_t* label,
                            const uint8_t* src_u, const uint8_t* src_v, int32_t width,
                            int32_t height, int32_t src_pitch, int32_t dst_pitch,
                            int32_t label_pitch) {
  zoom_chroma_gated(chroma_zoom_of(describe(Layout::kI422)), dst_u, dst_v, step, dst_pitch, src_u,
                    src_v, width, height, src_pitch, label, label_pitch);
}
// The semi-planar variants take one interleaved source, which moves every later argument up by one
// place compared with the planar ones.
void ZoomLPYIUV420UV_WithSkin(uint8_t* dst_u, uint8_t* dst_v, int32_t step, uint8_t* label,
                              const uint8_t* src_uv, int32_t width, int32_t height,
                              int32_t src_pitch, int32_t dst_pitch, int32_t label_pitch) {
  zoom_chroma_gated(chroma_zoom_of(describe(Layout::kNv12)), dst_u, dst_v, step, dst_pitch, src_uv,
                    nullptr, width, height, src_pitch, label, label_pitch);
}
void ZoomLPYUV420UV_WithSkin(uint8_t* dst_u, uint8_t* dst_v, int32_t step, uint8_t* label,
                             const uint8_t* src_uv, int32_t width, int32_t height,
                             int32_t src_pitch, int32_t dst_pitch, int32_t label_pitch) {
  zoom_chroma_gated(chroma_zoom_of(describe(Layout::kNv21)), dst_u, dst_v, step, dst_pitch, src_uv,
                    nullptr, width, height, src_pitch, label, label_pitch);
}
void ZoomLPYIUV422UV_WithSkin(uint8_t* dst_u, uint8_t* dst_v, int32_t step, uint8_t* label,
                              const uint8_t* src_uv, int32_t width, int32_t height,
                              int32_t src_pitch, int32_t dst_pitch, int32_t label_pitch) {
  zoom_chroma_gated(chroma_zoom_of(describe(Layout::kNv16)), dst_u, dst_v, step, dst_pitch, src_uv,
                    nullptr, width, height, src_pitch, label, label_pitch);
}

// Chroma comes from the pair that holds the zoomed even pixel, so it stays with the luma at any
// step. The UYVY zoomers below use the other rule.
void ZoomYUV_YUV422(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t chroma_pitch,
                    int32_t src_pitch, int32_t step, int32_t dst_pitch, const uint8_t* src,
                    int32_t width, int32_t height) {
  zoom_packed<YuyvLuma, Layout::kYuyv, PairColumn::kOfZoomedPixel>(
      dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width, height);
}
void ZoomYUV_UYV422(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t chroma_pitch,
                    int32_t src_pitch, int32_t step, int32_t dst_pitch, const uint8_t* src,
                    int32_t width, int32_t height) {
  zoom_packed<UyvyLuma, Layout::kUyvy, PairColumn::kZoomedPair>(
      dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width, height);
}
// Both inversions have to be asked for: NegUyvyLuma inverts the luma, and the last template
// argument inverts U and V.
void ZoomYUV_NEGUYV422(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t chroma_pitch,
                       int32_t src_pitch, int32_t step, int32_t dst_pitch, const uint8_t* src,
                       int32_t width, int32_t height) {
  zoom_packed<NegUyvyLuma, Layout::kUyvy, PairColumn::kZoomedPair, true>(
      dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width, height);
}
// The pixels are zoomed just like plain UYVY. The separate name lets MonoUyvyFormat pair this zoom
// with the mono skin mask.
void ZoomYUV_MONOUYV422(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t chroma_pitch,
                        int32_t src_pitch, int32_t step, int32_t dst_pitch, const uint8_t* src,
                        int32_t width, int32_t height) {
  ZoomYUV_UYV422(dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width, height);
}

// The last argument, 1, takes chroma from the odd rows. The two chroma planes have separate
// pointers but share one pitch.
void ZoomYUV_B8G8R8_still(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t chroma_pitch,
                          int32_t src_pitch, int32_t step, int32_t dst_pitch, const uint8_t* src,
                          int32_t width, int32_t height) {
  zoom_rgb<Bgr>(dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width, height,
                1);
}
void ZoomYUV_R8G8B8_still(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t chroma_pitch,
                          int32_t src_pitch, int32_t step, int32_t dst_pitch, const uint8_t* src,
                          int32_t width, int32_t height) {
  zoom_rgb<RgbBytes>(dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width,
                     height, 1);
}
void ZoomYUV_B8G8R8A8_still(uint8_t* dst_y, uint8_t* dst_u, uint8_t* dst_v, int32_t chroma_pitch,
                            int32_t src_pitch, int32_t step, int32_t dst_pitch, const uint8_t* src,
                            int32_t width, int32_t height) {
  zoom_rgb<Bgra>(dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width, height,
                 1);
}
// Takes the chroma planes as image headers and unpacks them for the pointer version. Only u's
// widthStep is read and it is used for v as well, so both planes must have the same pitch.
void ZoomYUV_B8G8R8(uint8_t* dst_y, QfImage* u, QfImage* v, int32_t src_pitch, int32_t step,
                    int32_t dst_pitch, const uint8_t* src, int32_t width, int32_t height) {
  ZoomYUV_B8G8R8_still(dst_y, u->imageData, v->imageData, u->widthStep, src_pitch, step, dst_pitch,
                       src, width, height);
}
void ZoomYUV_R8G8B8(uint8_t* dst_y, QfImage* u, QfImage* v, int32_t src_pitch, int32_t step,
                    int32_t dst_pitch, const uint8_t* src, int32_t width, int32_t height) {
  ZoomYUV_R8G8B8_still(dst_y, u->imageData, v->imageData, u->widthStep, src_pitch, step, dst_pitch,
                       src, width, height);
}
void ZoomYUV_B8G8R8A8(uint8_t* dst_y, QfImage* u, QfImage* v, int32_t src_pitch, int32_t step,
                      int32_t dst_pitch, const uint8_t* src, int32_t width, int32_t height) {
  ZoomYUV_B8G8R8A8_still(dst_y, u->imageData, v->imageData, u->widthStep, src_pitch, step,
                         dst_pitch, src, width, height);
}
// The chroma pointers come last in this signature, which is why format_traits.h wraps it in
// zoom_rgb16. Parity 0 takes chroma from the even rows, unlike the 8-bit formats.
void ZoomR5G6B5_YUV(uint8_t* dst_y, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                    int32_t chroma_pitch, const uint8_t* src, int32_t width, int32_t height,
                    uint8_t* dst_u, uint8_t* dst_v) {
  zoom_rgb<Rgb565>(dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width,
                   height, 0);
}
// Uses the direct chroma weights of Rgb16, so its output can differ by rounding from
// zoom_bgr565_mid, which derives chroma from luma.
void ZoomB5G6R5_YUV(uint8_t* dst_y, int32_t src_pitch, int32_t step, int32_t dst_pitch,
                    int32_t chroma_pitch, const uint8_t* src, int32_t width, int32_t height,
                    uint8_t* dst_u, uint8_t* dst_v) {
  zoom_rgb<Bgr565>(dst_y, dst_u, dst_v, chroma_pitch, src_pitch, step, dst_pitch, src, width,
                   height, 0);
}

// The source argument is an expression that is expanded inside the generated function and refers
// to its src parameter, so renaming that parameter breaks every use. The signature matches
// PackedZoomers::crop, which lets packed_zoomers hand these functions out.
#define QUARNEL_CROP_NEAREST(name, format, source)                                            \
  void name(uint8_t* dst, int32_t dst_pitch, const void* src, int32_t src_pitch,              \
            int32_t src_width, int32_t src_height, int32_t dst_width, int32_t dst_height,     \
            float factor, int32_t centre_x, int32_t centre_y) {                               \
    crop_nearest<format>(dst, dst_pitch, source, src_pitch, src_width, src_height, dst_width, \
                         dst_height, factor, centre_x, centre_y);                             \
  }
#define QUARNEL_PIXELS static_cast<const uint8_t*>(src)
// These take src as the first pixel of the frame, not of the crop; crop_nearest finds the region
// from the centre and the factor.
QUARNEL_CROP_NEAREST(ZoomR5G6B5Y_NN_rect, Rgb565, QUARNEL_PIXELS)
QUARNEL_CROP_NEAREST(ZoomB5G6R5Y_NN_rect, Bgr565, QUARNEL_PIXELS)
QUARNEL_CROP_NEAREST(ZoomB8G8R8Y_NN_rect, Bgr, QUARNEL_PIXELS)
QUARNEL_CROP_NEAREST(ZoomR8G8B8Y_NN_rect, RgbBytes, QUARNEL_PIXELS)
QUARNEL_CROP_NEAREST(ZoomB8G8R8A8Y_NN_rect, Bgra, QUARNEL_PIXELS)
QUARNEL_CROP_NEAREST(ZoomYUV422Y_NN_rect, YuyvLuma, QUARNEL_PIXELS)
QUARNEL_CROP_NEAREST(ZoomUYV422Y_NN_rect, UyvyLuma, QUARNEL_PIXELS)
QUARNEL_CROP_NEAREST(ZoomNEGUYV422Y_NN_rect, NegUyvyLuma, QUARNEL_PIXELS)
// The planar and semi-planar formats hand over the tracker's image descriptor; its plane 0 is read.
QUARNEL_CROP_NEAREST(ZoomYUV420Y_NN_rect, PlaneLuma, static_cast<const TrackerImage*>(src)->plane0)
#undef QUARNEL_PIXELS
#undef QUARNEL_CROP_NEAREST

void ZoomYUV420Y_bilinear_rect(uint8_t* dst, int32_t dst_pitch, const void* src, int32_t src_pitch,
                               int32_t src_width, int32_t src_height, int32_t dst_width,
                               int32_t dst_height, float factor, int32_t centre_x,
                               int32_t centre_y) {
  // Asks for the bilinear bounds, which are not pulled in by the extra pixel of the nearest crops.
  const CropGeometry crop =
      crop_geometry(src_width, src_height, dst_width, dst_height, factor, centre_x, centre_y, true);
  // src is the pixel plane itself here, whereas ZoomYUV420Y_NN_rect expects a TrackerImage behind
  // the same void pointer. The compiler accepts either one in both places.
  const uint8_t* pixels = static_cast<const uint8_t*>(src);
  for (int y = crop.y0; y < crop.y1; ++y) {
    const int py = y * crop.step + (crop.step >> 1) - 512;
    uint8_t* out = row_of(dst, dst_pitch, y);
    for (int x = std::max(crop.x0, 0); x < crop.x1; ++x) {
      // At step 1536 column 0 is at 768 - 512 = 256, a quarter pixel to the right of crop.left. A
      // negative px still splits correctly, since the shift rounds down and the masked fraction is
      // counted up from there.
      const int px = x * crop.step + (crop.step >> 1) - 512;
      out[x] = static_cast<uint8_t>(bilinear_at(pixels, src_pitch, crop.left + (px >> 10),
                                                crop.top + (py >> 10), px & 1023, py & 1023,
                                                src_width - 1, src_height - 1));
    }
  }
}

}  // extern "C"
}  // namespace quarnel
