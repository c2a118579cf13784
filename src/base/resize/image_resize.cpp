// Whole-image resizes of the interior copies, through the pixel words where no path is dedicated.
#include <algorithm>

#include "base/resize/resize.h"

namespace quarnel {
namespace {

// Through the interior accessors' rules.
class Pixels {
 public:
  explicit Pixels(const Offscreen& image) : view_(view_of_interior(image)) {}
  uint32_t get(int x, int y) const { return get_interior_pixel(view_, x, y); }
  void set(int x, int y, uint32_t pixel) const { set_interior_pixel(view_, x, y, pixel); }
  const ImageView& view() const { return view_; }

 private:
  ImageView view_;
};

int byte_of(uint32_t word, int shift) { return static_cast<int>(word >> shift & 255); }

// Each source cell spreads over the destination pixels that it covers, interpolating towards its
// right and lower neighbours (itself at the last column and row).
void enlarge(const Pixels& source, const Pixels& destination) {
  const int W = source.view().width, H = source.view().height;
  const int w = destination.view().width, h = destination.view().height;
  for (int g = 0; g < H; ++g) {
    const int row_first = static_cast<int>(int64_t{g} * h / H);
    const int cell_height = static_cast<int>(int64_t{g + 1} * h / H) - row_first;
    const int below = std::min(g + 1, H - 1);
    for (int t = 0; t < W; ++t) {
      const int column_first = static_cast<int>(int64_t{t} * w / W);
      const int cell_width = static_cast<int>(int64_t{t + 1} * w / W) - column_first;
      const int right = std::min(t + 1, W - 1);
      const uint32_t u = source.get(t, g), b = source.get(right, g);
      const uint32_t v = source.get(t, below), c = source.get(right, below);
      const int64_t area = int64_t{cell_width} * cell_height;
      for (int a = 0; a < cell_height; ++a) {
        for (int offset = 0; offset < cell_width; ++offset) {
          uint32_t word = 0;
          for (int shift : {16, 8, 0}) {
            const int pu = byte_of(u, shift), pb = byte_of(b, shift);
            const int pv = byte_of(v, shift), pc = byte_of(c, shift);
            const int64_t value = (area * pu + int64_t{a} * cell_width * (pv - pu) +
                                   int64_t{offset} * cell_height * (pb - pu) +
                                   int64_t{a} * offset * (pu + pc - pv - pb)) /
                                  area;
            word |= static_cast<uint32_t>(value & 255) << shift;
          }
          destination.set(column_first + offset, row_first + a, word);
        }
      }
    }
  }
}

// Y(x0), U, Y(x1), V, with the chroma of the pair that holds x1; an odd last column is left.
void reduce_yuyv(const ImageView& source, const ImageView& destination) {
  const int64_t hstep = (int64_t{source.width} << 16) / destination.width;
  const int64_t vstep = (int64_t{source.height} << 16) / destination.height;
  for (int k = 0; k < destination.height; ++k) {
    const uint8_t* from = source.plane_row(0, static_cast<int>((k * vstep) >> 16));
    uint8_t* to = destination.plane_row(0, k);
    for (int j = 0; j < destination.width / 2; ++j) {
      const auto x0 = static_cast<int>((2 * j * hstep) >> 16);
      const auto x1 = static_cast<int>((2 * j * hstep + hstep) >> 16);
      const uint8_t* pair = from + (x1 & ~1) * 2;
      to[4 * j] = from[2 * x0];
      to[4 * j + 1] = pair[1];
      to[4 * j + 2] = from[2 * x1];
      to[4 * j + 3] = pair[3];
    }
  }
}

// Means of each byte of the pixel words over whole cells, as the gray box mean.
void reduce_box(const Pixels& source, const Pixels& destination) {
  const int w = destination.view().width, h = destination.view().height;
  const int cell_width = source.view().width / w, cell_height = source.view().height / h;
  if (cell_width * cell_height == 0) return;
  const uint64_t reciprocal = box_reciprocal(static_cast<uint32_t>(cell_width * cell_height));
  for (int k = 0; k < h; ++k) {
    for (int l = 0; l < w; ++l) {
      uint32_t sums[3] = {};
      for (int y = k * cell_height; y < (k + 1) * cell_height; ++y) {
        for (int x = l * cell_width; x < (l + 1) * cell_width; ++x) {
          const uint32_t word = source.get(x, y);
          sums[0] += word >> 16 & 255, sums[1] += word >> 8 & 255, sums[2] += word & 255;
        }
      }
      uint32_t word = 0;
      for (int channel = 0; channel < 3; ++channel) {
        word |= static_cast<uint32_t>((reciprocal * sums[channel]) >> 23) << (16 - 8 * channel);
      }
      destination.set(l, k, word);
    }
  }
}

void reduce_nearest(const Pixels& source, const Pixels& destination) {
  const int W = source.view().width, H = source.view().height;
  const int w = destination.view().width, h = destination.view().height;
  for (int y = 0; y < h; ++y) {
    const auto from_y = static_cast<int>(int64_t{y} * H / h);
    for (int x = 0; x < w; ++x) {
      destination.set(x, y, source.get(static_cast<int>(int64_t{x} * W / w), from_y));
    }
  }
}

}  // namespace

void qnvImgResize(const Offscreen* source, const Offscreen* destination, int32_t mode) {
  if (source->format == kInteriorGray && destination->format == kInteriorGray) {
    resize_gray(view_of_interior(*source).bytes(0), view_of_interior(*destination).bytes(0), mode,
                ResizeFamily::kInterior);
    return;
  }
  const Pixels from(*source), to(*destination);
  if (from.view().bounds().empty() || to.view().bounds().empty()) return;
  if (to.view().width > from.view().width || to.view().height > from.view().height) {
    enlarge(from, to);
  } else if (mode == 3 && source->format == kInteriorBgr && destination->format == kInteriorBgr) {
    reduce_box(from, to);
  } else if (mode == 0 && source->format == kInteriorYuyv && destination->format == kInteriorYuyv) {
    reduce_yuyv(from.view(), to.view());
  } else {
    reduce_nearest(from, to);
  }
}

}  // namespace quarnel
