// The converter kernels: one template for every layout reached from B, G, R, one for the way back.
#include <algorithm>

#include "base/colour/colour.h"
#include "base/vectorise.h"

namespace quarnel {
namespace {

// A pixel's luma byte and its chroma differences in Q15.
struct Analysed {
  int32_t y;
  // Signed and centred on zero: 32768 stands for one chroma step. Neither rounding nor the offset
  // of 128 has been applied yet, so samples can be averaged before precision is lost.
  int32_t u;
  int32_t v;
};

// Inputs must lie in 0..255. The weights add up to 32769, one more than 1.0 in Q15, yet white
// still rounds to 255, so y fits a byte.
constexpr Analysed analyse(int32_t red, int32_t green, int32_t blue) {
  const int32_t luma = 9798 * red + 19235 * green + 3736 * blue;
  // Luma drops to Q7 so that the products below fit 32 bits: the largest is about 535 million. The
  // shift also discards the surplus from the weights, so a grey of value g gives exactly 128 * g
  // here and both differences become zero.
  const int32_t luma_q7 = luma >> 8;
  return {(luma + 16384) >> 15, (18492 * (128 * blue - luma_q7)) >> 7,
          (23372 * (128 * red - luma_q7)) >> 7};
}

// Rounds a Q15 difference and moves zero to 128. The clamp is needed: pure red has a v difference
// of 4177927, which rounds to 128 and would give 256.
constexpr uint8_t chroma_byte(int32_t difference) {
  return clamp_u8(((difference + 16384) >> 15) + 128);
}

// The sample of 1, 2 or 4 pixels.
template <ChromaMean Mean, int kCount>
[[gnu::always_inline]] inline uint8_t chroma_mean(const int32_t* differences) {
  // Equals log2 of the count for 1, 2 and 4 only; a count of 8 would need another formula.
  constexpr int kShift = kCount / 2;
  int32_t sum = 0;
  // The two means can differ because this one rounds twice. Differences 16384 and 0 become bytes
  // 129 and 128, whose mean rounds up to 129; the other branch computes (16384 + 32768) >> 16 = 0
  // and returns 128.
  if constexpr (Mean == ChromaMean::kOfClamped) {
    for (int index = 0; index < kCount; ++index) sum += chroma_byte(differences[index]);
    return static_cast<uint8_t>((sum + kCount / 2) >> kShift);
  } else {
    // The sum stays in Q15 and is rounded once: 16384 << kShift is half of the divisor 1 << (15 +
    // kShift).
    for (int index = 0; index < kCount; ++index) sum += differences[index];
    return clamp_u8(((sum + (16384 << kShift)) >> (15 + kShift)) + 128);
  }
}

// Returned by position from colour_of, so the order of the members must match its braces.
struct Bgr {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
};

// Undoes analyse, up to rounding. With u and v at 128 the chroma terms vanish and all three
// channels equal y.
constexpr Bgr colour_of(int32_t y, int32_t u, int32_t v) {
  // The rounding half is added once here and so serves all three shifts below.
  const int32_t luma = y * 32768 + 16384;
  u -= 128;
  v -= 128;
  return {clamp_u8((luma + 58065 * u) >> 15), clamp_u8((luma - 11277 * u - 23401 * v) >> 15),
          clamp_u8((luma + 45941 * v) >> 15)};
}

// Where red lies in a three-byte pixel of the hub's side.
constexpr int red_at(Layout layout) { return layout == Layout::kRgb ? 0 : 2; }

// Chroma samples in a row, and rows of samples: pairs and row pairs are whole, and Y8U4V4 counts
// whole groups of eight.
int samples_across(const LayoutInfo& info, int width) {
  // The width is rounded down to whole groups. With a chroma shift of 1 and a run shift of 2, a
  // width of 20 gives 20 >> 3 = 2 groups, hence 8 samples covering 16 pixels.
  const int run = info.chroma_shift_x + info.u.run_shift;
  return (width >> run) << info.u.run_shift;
}

// Pixels that a row loop takes at a time: whole Y8U4V4 groups, few enough for the stack. Working
// in runs of plain arrays, one pass per kind of access, lets the loops vectorise.
constexpr int kRun = 256;

// The luma and chroma differences of a run of pixels from B, G, R (or R, G, B).
template <Layout To, int kRed>
void analyse_run(const uint8_t* __restrict pixels, uint8_t* __restrict luma, int32_t* __restrict u,
                 int32_t* __restrict v, int first, int count) {
  constexpr LayoutInfo kOut = describe(To);
  for (int index = 0; index < count; ++index) {
    const uint8_t* pixel = pixels + 3 * index;
    const Analysed analysed = analyse(pixel[kRed], pixel[1], pixel[2 - kRed]);
    // Luma is addressed from the start of the row, hence first + index, while pixels already
    // points at the run and u and v hold just this run.
    luma[kOut.y_at(first + index)] = static_cast<uint8_t>(analysed.y);
    u[index] = analysed.u;
    v[index] = analysed.v;
  }
}

// One row of chroma samples: one or two rows of pixels, `second` and `second_luma` unused for one.
// Luma and chroma of a packed layout share a row but no byte.
template <Layout To, int kRed, ChromaMean Mean>
void to_yuv_row(const uint8_t* __restrict first, const uint8_t* __restrict second,
                uint8_t* __restrict first_luma, uint8_t* __restrict second_luma,
                uint8_t* __restrict u_row, uint8_t* __restrict v_row, int samples) {
  constexpr LayoutInfo kOut = describe(To);
  constexpr int kColumns = 1 << kOut.chroma_shift_x;
  constexpr int kRows = 1 << kOut.chroma_shift_y;
  if constexpr (kColumns == 1) {
    // Every pixel keeps its own chroma: one pass.
    for (int x = 0; x < samples; ++x) {
      const uint8_t* pixel = first + 3 * x;
      const Analysed analysed = analyse(pixel[kRed], pixel[1], pixel[2 - kRed]);
      first_luma[kOut.y_at(x)] = static_cast<uint8_t>(analysed.y);
      // A layout without chroma writes luma alone, and u_row and v_row are left untouched.
      if constexpr (kOut.has_chroma()) {
        u_row[kOut.u.at(x)] = chroma_byte(analysed.u);
        v_row[kOut.v.at(x)] = chroma_byte(analysed.v);
      }
    }
    return;
  }
  const int columns = samples * kColumns;
  // Indexed by pixel row, then by position in the run; with two rows the arrays take 4 KB of stack
  // together.
  int32_t u[kRows][kRun], v[kRows][kRun];
  for (int start = 0; start < columns; start += kRun) {
    // Both columns and kRun are multiples of kColumns, so a shorter last run still holds whole
    // chroma cells.
    const int count = std::min(kRun, columns - start);
    analyse_run<To, kRed>(first + 3 * start, first_luma, u[0], v[0], start, count);
    if constexpr (kRows == 2) {
      analyse_run<To, kRed>(second + 3 * start, second_luma, u[1], v[1], start, count);
    }
    if constexpr (kOut.has_chroma()) {
      // Exact, since start is a multiple of 256.
      const int first_sample = start / kColumns;
      for (int sample = 0; sample < count / kColumns; ++sample) {
        // Gathers the pixels that share a sample into one plain array for chroma_mean. With two
        // columns and two rows, sample 3 takes columns 6 and 7 of both rows.
        int32_t cell_u[kColumns * kRows], cell_v[kColumns * kRows];
        for (int row = 0; row < kRows; ++row) {
          for (int column = 0; column < kColumns; ++column) {
            cell_u[row * kColumns + column] = u[row][sample * kColumns + column];
            cell_v[row * kColumns + column] = v[row][sample * kColumns + column];
          }
        }
        u_row[kOut.u.at(first_sample + sample)] = chroma_mean<Mean, kColumns * kRows>(cell_u);
        v_row[kOut.v.at(first_sample + sample)] = chroma_mean<Mean, kColumns * kRows>(cell_v);
      }
    }
  }
}

template <Layout From, Layout To, ChromaMean Mean>
void to_yuv(const ImageView& source, const ImageView& destination) {
  constexpr LayoutInfo kOut = describe(To);
  constexpr int kRows = 1 << kOut.chroma_shift_y;
  // Without chroma there are no groups to round to, so one sample stands for one pixel and the
  // whole width is converted.
  const int samples = kOut.has_chroma() ? samples_across(kOut, source.width) : source.width;
  vectorised([&] {
    // The shift drops an odd last row when chroma spans two rows: a height of 5 gives two groups.
    for (int group = 0; group < source.height >> kOut.chroma_shift_y; ++group) {
      const int top = group * kRows;
      // With one row per group, bottom equals top and the second pointers repeat the first ones.
      // That respects __restrict because to_yuv_row does not access them then.
      const int bottom = top + kRows - 1;
      const PixelRow out = destination.row(kOut, top);
      to_yuv_row<To, red_at(From), Mean>(source.plane_row(0, top), source.plane_row(0, bottom),
                                         out.y, destination.plane_row(0, bottom), out.u, out.v,
                                         samples);
    }
  });
}

// One row of chroma samples into B, G, R: each run's chroma is first spread to its pixels.
// Forwards, the rows may not overlap.
template <Layout From>
void from_yuv_row(const uint8_t* __restrict first_luma, const uint8_t* __restrict second_luma,
                  const uint8_t* __restrict u_row, const uint8_t* __restrict v_row,
                  uint8_t* __restrict first, uint8_t* __restrict second, int samples) {
  constexpr LayoutInfo kIn = describe(From);
  constexpr int kColumns = 1 << kIn.chroma_shift_x;
  constexpr int kRows = 1 << kIn.chroma_shift_y;
  const int columns = samples * kColumns;
  uint8_t u[kRun], v[kRun];
  for (int start = 0; start < columns; start += kRun) {
    const int count = std::min(kRun, columns - start);
    const int first_sample = start / kColumns;
    for (int sample = 0; sample < count / kColumns; ++sample) {
      for (int column = 0; column < kColumns; ++column) {
        // A sample is repeated for its pixels without interpolation, so the colour loop below can
        // read u and v at the same index as the pixel.
        u[sample * kColumns + column] = u_row[kIn.u.at(first_sample + sample)];
        v[sample * kColumns + column] = v_row[kIn.v.at(first_sample + sample)];
      }
    }
    for (int row = 0; row < kRows; ++row) {
      const uint8_t* __restrict luma = row == 0 ? first_luma : second_luma;
      uint8_t* __restrict out = (row == 0 ? first : second) + 3 * start;
      for (int index = 0; index < count; ++index) {
        const Bgr colour = colour_of(luma[kIn.y_at(start + index)], u[index], v[index]);
        out[3 * index] = colour.blue;
        out[3 * index + 1] = colour.green;
        out[3 * index + 2] = colour.red;
      }
    }
  }
}

// The packed 4:2:2 layouts walk backwards instead, reading a whole pair before writing it, so that
// they may convert in place.
template <Layout From>
void from_packed_pairs_backwards(const ImageView& source, const ImageView& destination) {
  // Pair p is read from bytes 4p to 4p + 3 and written to 6p to 6p + 5. Going backwards, the pairs
  // still unread end before byte 4p, below anything written. In place, both views must start at
  // the same address and the destination pitch must not be smaller than the source pitch, or a row
  // would overwrite unread rows above it.
  constexpr LayoutInfo kIn = describe(From);
  const int pairs = samples_across(kIn, source.width);
  for (int y = source.height - 1; y >= 0; --y) {
    const uint8_t* in = source.plane_row(0, y);
    uint8_t* out = destination.plane_row(0, y);
    for (int pair = pairs - 1; pair >= 0; --pair) {
      // All four bytes are copied out before the first write, because at pair 0 input and output
      // start at the same byte.
      const int y0 = in[kIn.y_at(2 * pair)], y1 = in[kIn.y_at(2 * pair + 1)];
      const int u = in[kIn.u.at(pair)], v = in[kIn.v.at(pair)];
      const Bgr left = colour_of(y0, u, v), right = colour_of(y1, u, v);
      uint8_t* pixels = out + 6 * pair;
      pixels[0] = left.blue, pixels[1] = left.green, pixels[2] = left.red;
      pixels[3] = right.blue, pixels[4] = right.green, pixels[5] = right.red;
    }
  }
}

template <Layout From>
void from_yuv(const ImageView& source, const ImageView& destination) {
  constexpr LayoutInfo kIn = describe(From);
  // Picks single-plane layouts with one U and one V per pixel pair. A nonzero run shift, as in
  // Y8U4V4, goes to from_yuv_row, whose source and destination must not overlap.
  if constexpr (kIn.plane_count == 1 && kIn.chroma_shift_x == 1 && kIn.u.run_shift == 0) {
    from_packed_pairs_backwards<From>(source, destination);
  } else {
    constexpr int kRows = 1 << kIn.chroma_shift_y;
    const int samples = samples_across(kIn, source.width);
    vectorised([&] {
      for (int group = 0; group < source.height >> kIn.chroma_shift_y; ++group) {
        const int top = group * kRows;
        const int bottom = top + kRows - 1;
        const PixelRow in = source.row(kIn, top);
        from_yuv_row<From>(in.y, source.plane_row(0, bottom), in.u, in.v,
                           destination.plane_row(0, top), destination.plane_row(0, bottom),
                           samples);
      }
    });
  }
}

// Three-byte and 16-bit pixels, one at a time. 565 takes the top bits and unpacks without
// replicating them, so white comes back as 248, 252, 248.
template <typename PixelKernel>
void per_pixel(const ImageView& source, const ImageView& destination, int in_bytes, int out_bytes,
               PixelKernel kernel) {
  // The kernel gets pointers to one pixel each, stepped by the given byte sizes. The rows are
  // __restrict, so the images must not overlap.
  vectorised([&] {
    for (int y = 0; y < source.height; ++y) {
      const uint8_t* __restrict in = source.plane_row(0, y);
      uint8_t* __restrict out = destination.plane_row(0, y);
      for (int x = 0; x < source.width; ++x) kernel(in + in_bytes * x, out + out_bytes * x);
    }
  });
}

template <Layout From>
void to_565(const ImageView& source, const ImageView& destination) {
  per_pixel(source, destination, 3, 2, [](const uint8_t* in, uint8_t* out) {
    const uint32_t red = in[red_at(From)], green = in[1], blue = in[2 - red_at(From)];
    // Red 255, green 128 and blue 8 pack as 31 << 11 | 32 << 5 | 1 = 0xFC01.
    store(out, static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3)));
  });
}

void from_565(const ImageView& source, const ImageView& destination) {
  per_pixel(source, destination, 2, 3, [](const uint8_t* in, uint8_t* out) {
    // Widened from 16 bits, so red needs no mask after the shift by 11. 0xFC01 unpacks to blue 8,
    // green 128, red 248.
    const uint32_t word = load<uint16_t>(in);
    out[0] = static_cast<uint8_t>((word & 31) << 3);
    out[1] = static_cast<uint8_t>(((word >> 5) & 63) << 2);
    out[2] = static_cast<uint8_t>((word >> 11) << 3);
  });
}

// The exchange is its own inverse, so from_bgr and to_bgr both use it.
void swap_red_and_blue(const ImageView& source, const ImageView& destination) {
  per_pixel(source, destination, 3, 3, [](const uint8_t* in, uint8_t* out) {
    const uint8_t first = in[0], second = in[1], third = in[2];
    out[0] = third, out[1] = second, out[2] = first;
  });
}

template <Layout To>
void from_bgr(const ImageView& source, const ImageView& destination, ChromaMean mean) {
  if constexpr (To == Layout::kRgb) {
    swap_red_and_blue(source, destination);
  } else if constexpr (To == Layout::kRgb565) {
    to_565<Layout::kBgr>(source, destination);
  } else if (mean == ChromaMean::kOfClamped) {
    to_yuv<Layout::kBgr, To, ChromaMean::kOfClamped>(source, destination);
  } else {
    to_yuv<Layout::kBgr, To, ChromaMean::kOfUnclamped>(source, destination);
  }
}

template <Layout From>
void to_bgr(const ImageView& source, const ImageView& destination) {
  if constexpr (From == Layout::kRgb) {
    swap_red_and_blue(source, destination);
  } else if constexpr (From == Layout::kRgb565) {
    from_565(source, destination);
  } else {
    from_yuv<From>(source, destination);
  }
}

}  // namespace

// Takes 0xRRGGBB and returns 0xYYUUVV, ignoring the top byte. 0xFF0000 gives 0x4C55FF.
uint32_t rgb_to_yuv(uint32_t rgb) {
  const Analysed analysed = analyse(rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255);
  return static_cast<uint32_t>(analysed.y) << 16 | chroma_byte(analysed.u) << 8 |
         chroma_byte(analysed.v);
}

// The way back is not exact: 0x4C55FF returns 0xFE0000, since red computes to 254.
uint32_t yuv_to_rgb(uint32_t yuv) {
  const Bgr colour = colour_of(yuv >> 16 & 255, yuv >> 8 & 255, yuv & 255);
  return static_cast<uint32_t>(colour.red) << 16 | colour.green << 8 | colour.blue;
}

// Shares analyse with the image kernels, so it matches their luma bytes. Channels must lie in
// 0..255, or the cast wraps.
uint8_t luma_of(int red, int green, int blue) {
  return static_cast<uint8_t>(analyse(red, green, blue).y);
}

// One side must be kBgr, apart from the direct step from kRgb to kRgb565. Other pairs, such as
// kRgb to kI420, return false with nothing written. The loops take their bounds from the source,
// so the destination must have room for that size. The mean matters only when converting from
// kBgr.
bool convert_image(const ImageView& source, const ImageView& destination, ChromaMean mean) {
  bool served = false;
  if (source.layout == Layout::kBgr) {
    // Each listed layout instantiates its own kernel, so a new layout must be added here and, for
    // the way back, in the list below. kGray appears only as a destination.
    served =
        with_layout<Layout::kYuv, Layout::kGray, Layout::kRgb, Layout::kRgb565, Layout::kYuyv,
                    Layout::kUyvy, Layout::kYyuv, Layout::kY1vy0u, Layout::kY8u4v4, Layout::kI444,
                    Layout::kI422, Layout::kNv16, Layout::kI420, Layout::kNv12, Layout::kNv21>(
            destination.layout, [&]<Layout To>() { from_bgr<To>(source, destination, mean); });
  } else if (source.layout == Layout::kRgb && destination.layout == Layout::kRgb565) {
    to_565<Layout::kRgb>(source, destination);
    served = true;
  } else if (destination.layout == Layout::kBgr) {
    served = with_layout<Layout::kYuv, Layout::kRgb, Layout::kRgb565, Layout::kYuyv, Layout::kUyvy,
                         Layout::kYyuv, Layout::kY1vy0u, Layout::kY8u4v4, Layout::kI444,
                         Layout::kI422, Layout::kNv16, Layout::kI420, Layout::kNv12, Layout::kNv21>(
        source.layout, [&]<Layout From>() { to_bgr<From>(source, destination); });
  }
  return served;
}

ImageView packed_view(Layout layout, const uint8_t* data, int32_t pitch, int32_t width,
                      int32_t height) {
  // The view has one pointer type for reading and writing, hence the cast. A view of data that is
  // really const may be used only as a source.
  return {layout, width, height, {const_cast<uint8_t*>(data)}, {pitch}};
}

ImageView planar_view(Layout layout, uint8_t* const* planes, const int32_t* pitches, int32_t width,
                      int32_t height) {
  ImageView view{layout, width, height};
  // Just this many entries are read from planes and pitches, so the caller's arrays need be no
  // longer than the layout's plane count.
  const int count = describe(layout).plane_count;
  std::copy_n(planes, count, view.plane);
  std::copy_n(pitches, count, view.pitch);
  return view;
}

}  // namespace quarnel
