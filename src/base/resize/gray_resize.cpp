// 8-bit plane resizes. Divisions truncate; positions are taken in 64 bits, which changes nothing
// for any size whose products fit 31 bits.
#include <algorithm>

#include "base/resize/resample.h"
#include "base/resize/resize.h"

namespace quarnel {
namespace {

// Resizes 8-bit planes by nearest sample, bilinear blend, box mean, or the average of a cell's
// maximum and centre. The exported functions pack their arguments into views and pass them with a
// family to resize_gray, which picks one routine from the mode and from whether either side grows.
// The cell routines rely on that choice, because a cell holds at least one sample only while
// neither side grows. Nothing is allocated or kept between calls, and the caller owns both
// buffers.
int scaled_index(int64_t index, int source_size, int destination_size) {
  return static_cast<int>(index * source_size / destination_size);
}

// Columns from half a pixel in rounded 8.8 steps, clamped to the row when enlarging; rows scaled.
void nearest_fixed(ConstByteView source, ByteView destination) {
  // Adding half the divisor rounds the step to the nearest 1/256: 5 columns into 3 give (1280 + 1)
  // / 3 = 427, where truncation would give 426. A step rounded up can drift past the exact
  // position, so the walk is also given the last valid column.
  const auto step =
      static_cast<int>((int64_t{source.width} * 256 + destination.width / 2) / destination.width);
  resample_nearest(source, destination, Q8CentredWalk{0, step, source.width - 1},
                   ScaledWalk{source.height, destination.height});
}

void nearest_integer(ConstByteView source, ByteView destination) {
  resample_nearest(source, destination, ScaledWalk{source.width, destination.width},
                   ScaledWalk{source.height, destination.height});
}

// Weights in 1/256; a neighbour of weight 0 is read clamped, which changes nothing.
uint8_t blend(ConstByteView source, int64_t sx, int64_t sy) {
  const int ix = static_cast<int>(sx >> 8), iy = static_cast<int>(sy >> 8);
  const int fx = static_cast<int>(sx & 255), fy = static_cast<int>(sy & 255);
  const int ix1 = std::min(ix + 1, source.width - 1), iy1 = std::min(iy + 1, source.height - 1);
  const uint8_t* top = source.row(iy);
  const uint8_t* bottom = source.row(iy1);
  // The two weights of each axis add up to 256, so the two passes scale the result by 65536 and
  // the final shift by 16 removes it. With fx = 64 and neighbours 100 and 200 in both rows, upper
  // and lower are 32000 and the result is 125. The largest sum, 255 * 65536, fits an int.
  const int upper = fx * top[ix1] + (256 - fx) * top[ix];
  const int lower = fx * bottom[ix1] + (256 - fx) * bottom[ix];
  return static_cast<uint8_t>((fy * lower + (256 - fy) * upper) >> 16);
}

void bilinear_reduce(ConstByteView source, ByteView destination) {
  resample_bilinear(source, destination, 1, 8,
                    ScaledTaps{source.width, destination.width, 8, source.width - 1},
                    ScaledTaps{source.height, destination.height, 8, source.height - 1});
}

// The last source row and column are copied, not interpolated.
void bilinear_enlarge(ConstByteView source, ByteView destination) {
  // Truncated steps keep every position inside the source: 3 rows into 5 give a step of 153 and
  // positions 0, 153, 306, 459 and 612, which lie in rows 0, 0, 1, 1 and 2. One axis may shrink
  // while the other grows, so a step can exceed 256.
  const int64_t ystep = (int64_t{source.height} << 8) / destination.height;
  const int64_t xstep = (int64_t{source.width} << 8) / destination.width;
  for (int k = 0; k < destination.height; ++k) {
    const int64_t sy = k * ystep;
    const bool last_row = (sy >> 8) + 1 >= source.height;
    uint8_t* to = destination.row(k);
    for (int l = 0; l < destination.width; ++l) {
      const int64_t sx = l * xstep;
      const bool last_column = (sx >> 8) + 1 >= source.width;
      // Either condition turns off blending on both axes, so a pixel in the last source row is not
      // interpolated along the row either. It also means that blend is called only where the right
      // and lower neighbours exist.
      to[l] = last_row || last_column ? source.row(static_cast<int>(sy >> 8))[sx >> 8]
                                      : blend(source, sx, sy);
    }
  }
}

// Half-open range of source rows or columns behind one destination index.
struct Cell {
  int first;
  int end;
};

// The end of one cell is computed like the start of the next, so cells cover the source without
// gaps or overlaps, though their sizes can differ. Reducing 5 to 3 gives [0, 1), [1, 3) and [3,
// 5).
Cell cell(int index, int source_size, int destination_size) {
  return {scaled_index(index, source_size, destination_size),
          std::min(scaled_index(index + 1, source_size, destination_size), source_size)};
}

void maximum_and_centre(ConstByteView source, ByteView destination) {
  for (int k = 0; k < destination.height; ++k) {
    const Cell rows = cell(k, source.height, destination.height);
    uint8_t* to = destination.row(k);
    for (int l = 0; l < destination.width; ++l) {
      const Cell columns = cell(l, source.width, destination.width);
      int largest = 0;
      for (int y = rows.first; y < rows.end; ++y) {
        const uint8_t* from = source.row(y);
        for (int x = columns.first; x < columns.end; ++x) largest = std::max<int>(largest, from[x]);
      }
      // For an even size this takes the later of the two middle samples: [1, 3) gives 2. The index
      // stays below the end only if the cell is not empty, which is why callers must not enlarge.
      const int centre = source.row((rows.first + rows.end) / 2)[(columns.first + columns.end) / 2];
      // A row cell of 10, 20, 50 has maximum 50 and centre 20, which gives 35.
      to[l] = static_cast<uint8_t>((largest + centre) >> 1);
    }
  }
}

}  // namespace

// 2^23 / area rounded to nearest, so that a mean needs one multiplication and a shift by 23. An
// area of 4 gives 2097152, and a sum of 100 then gives 25. The area must not be 0. It has external
// linkage because the whole-image box mean uses it too.
uint32_t box_reciprocal(uint32_t area) { return (area / 2 + (1u << 23)) / area; }

namespace {

// Whole cells of (W / w) x (H / h); the source beyond them is ignored.
void box_mean(ConstByteView source, ByteView destination) {
  const int cell_width = source.width / destination.width;
  const int cell_height = source.height / destination.height;
  // A zero cell side would make box_reciprocal divide by zero.
  if (cell_width * cell_height == 0) return;
  const uint64_t reciprocal = box_reciprocal(static_cast<uint32_t>(cell_width * cell_height));
  for (int k = 0; k < destination.height; ++k) {
    uint8_t* to = destination.row(k);
    for (int l = 0; l < destination.width; ++l) {
      uint32_t sum = 0;
      for (int y = k * cell_height; y < (k + 1) * cell_height; ++y) {
        const uint8_t* from = source.row(y) + l * cell_width;
        for (int x = 0; x < cell_width; ++x) sum += from[x];
      }
      to[l] = static_cast<uint8_t>((reciprocal * sum) >> 23);
    }
  }
}

}  // namespace

void resize_gray(ConstByteView source, ByteView destination, int32_t mode, ResizeFamily family) {
  // Equal sizes are copied whatever the mode, even one that the family does not know.
  if (source.width == destination.width && source.height == destination.height) {
    copy_plane(source, destination);
    return;
  }
  if (source.empty() || destination.empty()) return;
  // Growth on one axis is enough, even if the other shrinks. The cell modes are then skipped and
  // the destination is left as it was, as it is for an unknown mode.
  const bool enlarging = destination.width > source.width || destination.height > source.height;
  if (family == ResizeFamily::kSkin) {
    if (mode == kResizeNearest) nearest_fixed(source, destination);
    if (mode == kSkinResizeBilinear) {
      (enlarging ? bilinear_enlarge : bilinear_reduce)(source, destination);
    }
    if (mode == kSkinResizeMaxAndCentre && !enlarging) maximum_and_centre(source, destination);
    return;
  }
  if (mode == kResizeNearest) nearest_integer(source, destination);
  if (mode == kInteriorResizeMaxAndCentre && !enlarging) maximum_and_centre(source, destination);
  if (mode == kInteriorResizeBoxMean && !enlarging) box_mean(source, destination);
}

namespace {

void resize_plane(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                  int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                  int32_t destination_width, int32_t destination_height, int32_t mode,
                  ResizeFamily family) {
  // The views take the pitch last, while the exported functions take it before the sizes.
  resize_gray({source, source_width, source_height, source_pitch},
              {destination, destination_width, destination_height, destination_pitch}, mode,
              family);
}

}  // namespace

void GrayResize(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                int32_t destination_width, int32_t destination_height, int32_t mode) {
  resize_plane(source, source_pitch, source_width, source_height, destination, destination_pitch,
               destination_width, destination_height, mode, ResizeFamily::kSkin);
}

void qnvGrayResize(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                   int32_t source_height, uint8_t* destination, int32_t destination_pitch,
                   int32_t destination_width, int32_t destination_height, int32_t mode) {
  resize_plane(source, source_pitch, source_width, source_height, destination, destination_pitch,
               destination_width, destination_height, mode, ResizeFamily::kInterior);
}

}  // namespace quarnel
