// Whole-image resizes of the interior copies, through the pixel words where no path is dedicated.
#include <algorithm>

#include "base/resize/resample.h"
#include "base/resize/resize.h"

namespace quarnel {
namespace {

// Through the interior accessors' rules.
class Pixels {
 public:
  // The view is made once here, and every later access goes through it without consulting the
  // Offscreen again.
  explicit Pixels(const Offscreen& image) : view_(view_of_interior(image)) {}
  uint32_t get(int x, int y) const { return get_interior_pixel(view_, x, y); }
  // Const because it changes the samples that the view refers to, not the view itself.
  void set(int x, int y, uint32_t pixel) const { set_interior_pixel(view_, x, y, pixel); }
  const ImageView& view() const { return view_; }

 private:
  ImageView view_;
};

// Returned signed, since enlarge subtracts these bytes and the differences can be negative.
int byte_of(uint32_t word, int shift) { return static_cast<int>(word >> shift & 255); }

// Each source cell spreads over the destination pixels that it covers, interpolating towards its
// right and lower neighbours (itself at the last column and row).
void enlarge(const Pixels& source, const Pixels& destination) {
  const int source_width = source.view().width, source_height = source.view().height;
  const int width = destination.view().width, height = destination.view().height;
  for (int source_y = 0; source_y < source_height; ++source_y) {
    // A cell ends where the next one starts, so the destination is covered exactly once: 3 rows
    // into 5 start at 0, 1 and 3 and have heights 1, 2 and 2.
    const int row_first = static_cast<int>(int64_t{source_y} * height / source_height);
    const int cell_height =
        static_cast<int>(int64_t{source_y + 1} * height / source_height) - row_first;
    const int below = std::min(source_y + 1, source_height - 1);
    for (int source_x = 0; source_x < source_width; ++source_x) {
      const int column_first = static_cast<int>(int64_t{source_x} * width / source_width);
      const int cell_width =
          static_cast<int>(int64_t{source_x + 1} * width / source_width) - column_first;
      const int right = std::min(source_x + 1, source_width - 1);
      const uint32_t top_left = source.get(source_x, source_y);
      const uint32_t top_right = source.get(right, source_y);
      const uint32_t bottom_left = source.get(source_x, below);
      const uint32_t bottom_right = source.get(right, below);
      // If one axis shrinks while the other grows, some cells have no width or height. Their area
      // is 0, but the loops below then do not run, so nothing is divided by it.
      const int64_t area = int64_t{cell_width} * cell_height;
      for (int dy = 0; dy < cell_height; ++dy) {
        for (int dx = 0; dx < cell_width; ++dx) {
          uint32_t word = 0;
          // The three low bytes are interpolated separately, whatever channels they hold, and the
          // top byte of the word stays 0.
          for (int shift : {16, 8, 0}) {
            const int tl = byte_of(top_left, shift), tr = byte_of(top_right, shift);
            const int bl = byte_of(bottom_left, shift), br = byte_of(bottom_right, shift);
            // Bilinear interpolation with all terms multiplied by the area, so that there is one
            // truncating division at the end. In a cell 4 wide and 1 high with tl = 100 and tr =
            // 200, dx = 1 gives (400 + 100) / 4 = 125. The neighbour's own value is not reached
            // here but starts the next cell.
            const int64_t value =
                (area * tl + int64_t{dy} * cell_width * (bl - tl) +
                 int64_t{dx} * cell_height * (tr - tl) + int64_t{dy} * dx * (tl + br - bl - tr)) /
                area;
            word |= static_cast<uint32_t>(value & 255) << shift;
          }
          destination.set(column_first + dx, row_first + dy, word);
        }
      }
    }
  }
}

// Y(x0), U, Y(x1), V, with the chroma of the pair that holds x1; an odd last column is left.
void reduce_yuyv(const ImageView& source, const ImageView& destination) {
  // Steps in 1/65536, widened first because a width of 32768 or more would overflow 32 bits when
  // shifted. Truncation keeps the multiples inside the source: 5 columns into 3 give a step of
  // 109226, whose multiples fall in columns 0, 1 and 3.
  const int64_t hstep = (int64_t{source.width} << 16) / destination.width;
  const int64_t vstep = (int64_t{source.height} << 16) / destination.height;
  resample_yuyv_pairs(source.bytes(0), destination.bytes(0), destination.width, Q16Walk{hstep},
                      Q16Walk{vstep});
}

// Means of each byte of the pixel words over whole cells, as the gray box mean.
void reduce_box(const Pixels& source, const Pixels& destination) {
  const int w = destination.view().width, h = destination.view().height;
  const int cell_width = source.view().width / w, cell_height = source.view().height / h;
  // Must come before box_reciprocal, which divides by this area.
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
        // Channel 0 was summed from bits 16-23 and returns there, channel 1 to bits 8-15 and
        // channel 2 to bits 0-7.
        word |= static_cast<uint32_t>((reciprocal * sums[channel]) >> 23) << (16 - 8 * channel);
      }
      destination.set(l, k, word);
    }
  }
}

// Takes the source pixel at the truncated scaled position, so 5 columns into 3 read columns 0, 1
// and 3. Equal sizes map each pixel to itself. The word is passed on unchanged, with no colour
// conversion at this level even if the two formats differ.
void reduce_nearest(const Pixels& source, const Pixels& destination) {
  const int source_width = source.view().width, source_height = source.view().height;
  const int width = destination.view().width, height = destination.view().height;
  for (int y = 0; y < height; ++y) {
    const auto from_y = static_cast<int>(int64_t{y} * source_height / height);
    for (int x = 0; x < width; ++x) {
      destination.set(x, y,
                      source.get(static_cast<int>(int64_t{x} * source_width / width), from_y));
    }
  }
}

}  // namespace

void qnvImgResize(const Offscreen* source, const Offscreen* destination, int32_t mode) {
  // Two gray images follow the plane rules, where an unsupported mode writes nothing. This branch
  // can precede the check for empty images because resize_gray makes its own.
  if (source->format == kInteriorGray && destination->format == kInteriorGray) {
    resize_gray(view_of_interior(*source).bytes(0), view_of_interior(*destination).bytes(0), mode,
                ResizeFamily::kInterior);
    return;
  }
  const Pixels from(*source), to(*destination);
  // The routines below divide by the source or destination sizes, so empty images must stop here.
  if (from.view().bounds().empty() || to.view().bounds().empty()) return;
  // Growth on either axis selects interpolation and ignores the mode: 100x100 into 200x50 is
  // enlarged.
  if (to.view().width > from.view().width || to.view().height > from.view().height) {
    enlarge(from, to);
  } else if (mode == kInteriorResizeBoxMean && source->format == kInteriorBgr &&
             destination->format == kInteriorBgr) {
    reduce_box(from, to);
  } else if (mode == kResizeNearest && source->format == kInteriorYuyv &&
             destination->format == kInteriorYuyv) {
    reduce_yuyv(from.view(), to.view());
  } else {
    // Also the fallback for any other mode or pair of formats, so a box mean asked of images that
    // are not both kInteriorBgr becomes a nearest reduction.
    reduce_nearest(from, to);
  }
}

}  // namespace quarnel
