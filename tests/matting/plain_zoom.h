// The matting resamplers' kernels as they were before they took base's resamplers and the layout
// description: the oracle of zoom_oracle_test.cpp, run by the library's own frame functions.
#pragma once

#include <algorithm>
#include <cstring>

#include "base/geometry.h"
#include "matting/matting.h"
#include "matting/zoom_driver.h"

namespace quarnel::plain {
namespace {

// The offset is worked out in ptrdiff_t, so a large plane does not overflow int. Neither plane nor
// y is checked. The image is const, yet the bytes behind its plane pointers can be written, and
// the loops below get their destination rows this way too.
uint8_t* row_of(const Offscreen& image, int plane, int y) {
  return image.ppu8Plane[plane] + static_cast<ptrdiff_t>(y) * image.pi32Pitch[plane];
}

// The source index of sample k of a centred walk.
int32_t centred(int32_t origin, int64_t k, int32_t step, int32_t size) {
  // Steps carry 8 fraction bits, and the 128 rounds to the nearest sample. With step 384, one and
  // a half samples, k = 1, 2, 3 give 512 >> 8 = 2, 896 >> 8 = 3 and 1280 >> 8 = 5. The origin is
  // added after the shift, so it counts whole samples. The clamp holds the end of the walk inside
  // the source, and an empty source gives index 0.
  return std::clamp(static_cast<int32_t>(origin + ((128 + k * step) >> 8)), 0,
                    std::max(size - 1, 0));
}

// sample_integral goes by this to read one interleaved chroma plane or two separate ones; a format
// not listed here is read there as two.
bool is_semi_planar(uint32_t format) {
  return format == kMattingNv21 || format == kMattingNv12 || format == kMattingNv16;
}

// Luma of a planar or semi-planar image by the centred walk, origin (left, top).
void sample_luma(const Offscreen& source, Offscreen& destination, Point origin, int32_t step_x,
                 int32_t step_y) {
  for (int y = 0; y < destination.height; ++y) {
    // Row and column are clamped apart, so a walk that passes an edge repeats the last row or
    // column instead of reading beyond it.
    const uint8_t* from = row_of(source, 0, centred(origin.y, y, step_y, source.height));
    uint8_t* to = row_of(destination, 0, y);
    for (int x = 0; x < destination.width; ++x) {
      to[x] = from[centred(origin.x, x, step_x, source.width)];
    }
  }
}

// The interleaved chroma plane of a semi-planar image: rows of its own count, pairs at half the
// luma's. The chroma origin is in chroma samples.
void sample_chroma_pairs(const Offscreen& source, Offscreen& destination, Point origin,
                         int32_t step_x, int32_t step_y) {
  // NV16 keeps a chroma row for each luma row, the 4:2:0 formats one for two. The halves round
  // down, so a source of five luma rows is walked as two chroma rows.
  const bool full_height = source.format == kMattingNv16;
  const int32_t source_rows = full_height ? source.height : source.height / 2;
  const int32_t rows = full_height ? destination.height : destination.height / 2;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* from = row_of(source, 1, centred(origin.y, y, step_y, source_rows));
    uint8_t* to = row_of(destination, 1, y);
    for (int pair = 0; pair < destination.width / 2; ++pair) {
      // The index is clamped in pairs and doubled afterwards, so `at` is even and no pair is
      // split. In a source 8 wide the last pair is 3, bytes 6 and 7. Both bytes keep their order,
      // so NV21 and NV12 need no case of their own.
      const int32_t at = 2 * centred(origin.x, pair, step_x, source.width / 2);
      to[2 * pair] = from[at];
      to[2 * pair + 1] = from[at + 1];
    }
  }
}

void sample_chroma_planes(const Offscreen& source, Offscreen& destination, Point origin,
                          int32_t step_x, int32_t step_y) {
  // U and V take the same walk, so both samples of a pixel come from the same place. The origin
  // counts chroma samples here too.
  for (int plane = 1; plane <= 2; ++plane) {
    for (int y = 0; y < destination.height / 2; ++y) {
      const uint8_t* from = row_of(source, plane, centred(origin.y, y, step_y, source.height / 2));
      uint8_t* to = row_of(destination, plane, y);
      for (int x = 0; x < destination.width / 2; ++x) {
        to[x] = from[centred(origin.x, x, step_x, source.width / 2)];
      }
    }
  }
}

// YUYV by the 16.16 walk: pair j takes its luma at 2j s and (2j + 1) s from `origin_x`, and the
// chroma of the source pair that holds the second.
void sample_yuyv(const Offscreen& source, Offscreen& destination, int32_t origin_x,
                 int32_t origin_y, int64_t step_x, int64_t step_y) {
  for (int y = 0; y < destination.height; ++y) {
    // Nothing is clamped in this walk: origin and size times step must stay inside the source,
    // which is for the caller to ensure.
    const uint8_t* from = row_of(source, 0, origin_y + static_cast<int32_t>((y * step_y) >> 16));
    uint8_t* to = row_of(destination, 0, y);
    for (int pair = 0; pair < destination.width / 2; ++pair) {
      // With a step of 1.5 (98304), pair 1 starts at 196608, so x0 = 3, and x1 = 294912 >> 16 = 4.
      // Its luma is read at bytes 6 and 8, and its chroma from source pair 4 / 2 = 2, which begins
      // at byte 8.
      const int64_t first = 2 * pair * step_x;
      const int32_t x0 = origin_x + static_cast<int32_t>(first >> 16);
      const int32_t x1 = origin_x + static_cast<int32_t>((first + step_x) >> 16);
      const uint8_t* chroma = from + 4 * (x1 / 2);
      to[4 * pair] = from[2 * x0];
      to[4 * pair + 1] = chroma[1];
      to[4 * pair + 2] = from[2 * x1];
      to[4 * pair + 3] = chroma[3];
    }
  }
}

// Luma (i, j) from (i * step_y, j * step_x), and the chroma samples likewise in their planes.
void sample_integral(const Offscreen& source, Offscreen& destination, int32_t step_x,
                     int32_t step_y) {
  for (int y = 0; y < destination.height; ++y) {
    // The steps are whole samples and are not clamped, so (height - 1) * step_y and (width - 1) *
    // step_x must lie inside the source.
    const uint8_t* from = row_of(source, 0, y * step_y);
    uint8_t* to = row_of(destination, 0, y);
    for (int x = 0; x < destination.width; ++x) to[x] = from[x * step_x];
  }
  const bool full_height = source.format == kMattingNv16;
  // The luma steps serve for chroma as well, since source and destination have their chroma
  // reduced by the same ratio.
  const int rows = full_height ? destination.height : destination.height / 2;
  if (is_semi_planar(source.format)) {
    for (int y = 0; y < rows; ++y) {
      const uint8_t* from = row_of(source, 1, y * step_y);
      uint8_t* to = row_of(destination, 1, y);
      for (int pair = 0; pair < destination.width / 2; ++pair) {
        // The step moves by whole pairs: with step 2, pair 3 is read from bytes 12 and 13 and
        // written to 6 and 7.
        to[2 * pair] = from[2 * pair * step_x];
        to[2 * pair + 1] = from[2 * pair * step_x + 1];
      }
    }
    return;
  }
  // NV16 has returned by now, so `rows` is half the height here.
  for (int plane = 1; plane <= 2; ++plane) {
    for (int y = 0; y < rows; ++y) {
      const uint8_t* from = row_of(source, plane, y * step_y);
      uint8_t* to = row_of(destination, plane, y);
      for (int x = 0; x < destination.width / 2; ++x) to[x] = from[x * step_x];
    }
  }
}

// Y0 U Y1 V from luma and one chroma row per pixel row. u_at and v_at are the bytes of the pair
// in the chroma row, or for planar chroma the planes to read.
void to_yuyv(const Offscreen& source, Offscreen& destination) {
  const bool planar = source.format == kMattingI420;
  const bool full_height = source.format == kMattingNv16;
  // NV21 stores V before U, so U is byte 1 of the pair; 1 - u_byte then picks V in either order.
  const int u_byte = source.format == kMattingNv21 ? 1 : 0;
  // 4:2:0 rows are converted in twos: a height of 3 gives 2, and the last destination row keeps
  // its old bytes. The halved width leaves an odd last column alone in the same way. Both limits
  // come from the source, so the destination must be at least that large.
  const int rows = full_height ? source.height : source.height / 2 * 2;
  for (int y = 0; y < rows; ++y) {
    // Rows 0 and 1 both take chroma row 0, rows 2 and 3 row 1; NV16 has a row for each.
    const int chroma_y = full_height ? y : y / 2;
    const uint8_t* luma = row_of(source, 0, y);
    uint8_t* to = row_of(destination, 0, y);
    for (int pair = 0; pair < source.width / 2; ++pair) {
      uint8_t u, v;
      if (planar) {
        u = row_of(source, 1, chroma_y)[pair];
        v = row_of(source, 2, chroma_y)[pair];
      } else {
        const uint8_t* chroma = row_of(source, 1, chroma_y) + 2 * pair;
        u = chroma[u_byte];
        v = chroma[1 - u_byte];
      }
      to[4 * pair] = luma[2 * pair];
      to[4 * pair + 1] = u;
      to[4 * pair + 2] = luma[2 * pair + 1];
      to[4 * pair + 3] = v;
    }
  }
}

// Bilinear BGR with 8-bit weights, the four neighbours clamped into the source.
void bilinear_bgr(const Offscreen& source, Offscreen& destination) {
  for (int y = 0; y < destination.height; ++y) {
    // The position has 8 fraction bits: from 3 rows to 2, y = 1 gives 768 / 2 = 384, which is row
    // 1 and a fraction of 128. The 64-bit product keeps large frames from overflowing.
    const int64_t position_y = int64_t{y} * source.height * 256 / std::max(destination.height, 1);
    const int top = std::min(static_cast<int>(position_y >> 8), std::max(source.height - 2, 0));
    // A source of one row has top and bottom both 0, and the blend gives that row back.
    const int bottom = std::min(top + 1, source.height - 1);
    const int fraction_y = static_cast<int>(position_y & 255);
    uint8_t* to = row_of(destination, 0, y);
    for (int x = 0; x < destination.width; ++x) {
      const int64_t position_x = int64_t{x} * source.width * 256 / std::max(destination.width, 1);
      const int left = std::min(static_cast<int>(position_x >> 8), std::max(source.width - 2, 0));
      const int right = std::min(left + 1, source.width - 1);
      const int fraction_x = static_cast<int>(position_x & 255);
      for (int channel = 0; channel < 3; ++channel) {
        const auto at = [&](int row, int column) {
          return int32_t{row_of(source, 0, row)[3 * column + channel]};
        };
        const int32_t upper = at(top, left) * (256 - fraction_x) + at(top, right) * fraction_x;
        const int32_t lower =
            at(bottom, left) * (256 - fraction_x) + at(bottom, right) * fraction_x;
        // The weights add up to 256 in each direction, so the sum is scaled by 65536 and the shift
        // by 16 undoes it, dropping the remainder. Neighbours 10 and 20 at fraction 128 give 3840
        // in both rows, then 983040 >> 16 = 15. The largest sum, 255 * 65536, fits int32_t.
        to[3 * x + channel] =
            static_cast<uint8_t>((upper * (256 - fraction_y) + lower * fraction_y) >> 16);
      }
    }
  }
}

// Bilinear on plain images: `shift` bits of fraction; the last row and column interpolate in one
// direction only.
void bilinear_plain(const PlainImage& source, PlainImage& destination, int channels, int shift) {
  const int32_t one = 1 << shift;
  for (int y = 0; y < destination.height; ++y) {
    const int64_t position_y =
        (int64_t{y} * source.height << shift) / std::max(destination.height, 1);
    // From 2 rows to 4 with shift 7, y = 3 gives 768 / 4 = 192: row 1 with fraction 64. bottom is
    // held at row 1 as well, so the fraction has no effect there.
    const int top = std::min(static_cast<int>(position_y >> shift), source.height - 1);
    const int bottom = std::min(top + 1, source.height - 1);
    // `one` is a power of two, so the mask keeps just the fraction bits: 0 to 127 for shift 7.
    const int32_t fraction_y = static_cast<int32_t>(position_y & (one - 1));
    for (int x = 0; x < destination.width; ++x) {
      const int64_t position_x =
          (int64_t{x} * source.width << shift) / std::max(destination.width, 1);
      const int left = std::min(static_cast<int>(position_x >> shift), source.width - 1);
      const int right = std::min(left + 1, source.width - 1);
      const int32_t fraction_x = static_cast<int32_t>(position_x & (one - 1));
      for (int channel = 0; channel < channels; ++channel) {
        const auto at = [&](int row, int column) {
          return int32_t{source.rows[row][channels * column + channel]};
        };
        const int32_t upper = at(top, left) * (one - fraction_x) + at(top, right) * fraction_x;
        const int32_t lower =
            at(bottom, left) * (one - fraction_x) + at(bottom, right) * fraction_x;
        // Each direction scales by `one`, hence twice the shift. A shift of 8 still fits int32_t;
        // a much larger one would overflow the sums.
        destination.rows[y][channels * x + channel] =
            static_cast<uint8_t>((upper * (one - fraction_y) + lower * fraction_y) >> (2 * shift));
      }
    }
  }
}

}  // namespace

// The members of ZoomKernels, each the plain loop over the matting codes.
struct PlainKernels {
  // A 16.16 walk that truncates: step 98304 takes columns 0, 1, 3, 4. There is no clamp, so the
  // steps must keep the last row and column inside the source.
  static void sample_bgr(const Offscreen& source, Offscreen& destination, int64_t step_x,
                         int64_t step_y) {
    for (int y = 0; y < destination.height; ++y) {
      const uint8_t* from = row_of(source, 0, static_cast<int32_t>((y * step_y) >> 16));
      uint8_t* to = row_of(destination, 0, y);
      for (int x = 0; x < destination.width; ++x) {
        std::memcpy(to + 3 * x, from + 3 * ((x * step_x) >> 16), 3);
      }
    }
  }
  // The step counts whole pixels in both directions; with step 3, pixel 2 is copied from bytes 18
  // to 20.
  static void sample_bgr_every(const Offscreen& source, Offscreen& destination, int32_t step) {
    for (int y = 0; y < destination.height; ++y) {
      const uint8_t* from = row_of(source, 0, y * step);
      uint8_t* to = row_of(destination, 0, y);
      for (int x = 0; x < destination.width; ++x) std::memcpy(to + 3 * x, from + 3 * x * step, 3);
    }
  }
  static void sample_yuyv(const Offscreen& source, Offscreen& destination, int32_t origin_x,
                          int32_t origin_y, int64_t step_x, int64_t step_y) {
    // The qualified name is needed: inside the struct a bare sample_yuyv finds this member, which
    // would call itself without end. The same holds for the other forwarding members that share a
    // name with a loop above.
    plain::sample_yuyv(source, destination, origin_x, origin_y, step_x, step_y);
  }
  static void sample_centred(const Offscreen& source, Offscreen& destination, Point origin,
                             Point chroma_origin, int32_t step_x, int32_t step_y) {
    sample_luma(source, destination, origin, step_x, step_y);
    // Whatever is not I420 is taken as interleaved chroma, so packed formats must not be sent
    // here.
    if (source.format == kMattingI420) {
      sample_chroma_planes(source, destination, chroma_origin, step_x, step_y);
    } else {
      sample_chroma_pairs(source, destination, chroma_origin, step_x, step_y);
    }
  }
  static void sample_every(const Offscreen& source, Offscreen& destination, int32_t step_x,
                           int32_t step_y) {
    sample_integral(source, destination, step_x, step_y);
  }
  static void to_yuyv(const Offscreen& source, Offscreen& destination) {
    plain::to_yuyv(source, destination);
  }
  static void bilinear_bgr(const Offscreen& source, Offscreen& destination) {
    plain::bilinear_bgr(source, destination);
  }
  static void bilinear_plain(const PlainImage& source, PlainImage& destination, int channels,
                             int shift) {
    plain::bilinear_plain(source, destination, channels, shift);
  }
  static void sample_block(const MattingBlock& source, MattingBlock& destination, int32_t step_x,
                           int32_t step_y) {
    for (int y = 0; y < destination.height; ++y) {
      // A block has one data pointer and one pitch instead of planes, so the row is found without
      // row_of. The walk is the centred one from origin 0, clamped at the block's edges.
      const uint8_t* from =
          source.data + static_cast<ptrdiff_t>(centred(0, y, step_y, source.height)) * source.pitch;
      uint8_t* to = destination.data + static_cast<ptrdiff_t>(y) * destination.pitch;
      for (int x = 0; x < destination.width; ++x) to[x] = from[centred(0, x, step_x, source.width)];
    }
  }
};

using PlainZoom = MattingZoom<PlainKernels>;

}  // namespace quarnel::plain
