// Grey-level morphology and smoothing of 8-bit masks, in place through a work image.
//
// The box mean is (k * S) >> 16 with k = 65536 / (2r + 1)^2 truncated, so a window of all 255
// gives 254; it is kept so, as the thresholds after it expect. Border pixels within r of the
// edge keep their value.
#include <algorithm>
#include <cstring>

#include "matting/pixels.h"

namespace quarnel {
namespace {

// Maximum (dilate) or minimum over the window clipped to the image, stopping at the extreme.
void square_pass(const PlainImage& from, PlainImage& to, int32_t r, bool dilate) {
  // Source and target must be different images, since later windows read pixels this walk has
  // already passed. The window is cut at the edges, not padded: with r = 2 the corner pixel looks
  // at a 3 by 3 block.
  for (int32_t y = 0; y < from.height; ++y) {
    for (int32_t x = 0; x < from.width; ++x) {
      // The start value is the neutral one for the operation. For r >= 0 the clipped window
      // contains the pixel itself, so the result is a value really found in the image.
      int32_t extreme = dilate ? 0 : 255;
      const int32_t stop = dilate ? 255 : 0;
      for (int32_t v = std::max(y - r, 0); v <= std::min(from.height - 1, y + r) && extreme != stop;
           ++v) {
        for (int32_t u = std::max(x - r, 0); u <= std::min(from.width - 1, x + r); ++u) {
          const int32_t value = byte_at(from, u, v);
          extreme = dilate ? std::max(extreme, value) : std::min(extreme, value);
          if (extreme == stop) break;
        }
      }
      byte_at(to, x, y) = static_cast<uint8_t>(extreme);
    }
  }
}

// Reads from the image and writes into a copy, so a result cannot feed the next pixel's window. As
// the copy starts with the image's bytes, the frame of width r that the loops skip comes back
// unchanged. With r = 1 a lone 255 in a black interior dilates to a plus of five pixels. If 2r
// reaches either side length, the loops are empty and the image stays as it was.
[[nodiscard]] int32_t cross(MemHandle memory, PlainImage* image, int32_t r, bool dilate) {
  if (!image) return kSkinExtractNull;
  PlainOwner work(memory, qfvideomskd_CopyImg(memory, image));
  if (!work) return kErrOutOfMemory;
  const int32_t stop = dilate ? 255 : 0;
  for (int32_t y = r; y < image->height - r; ++y) {
    for (int32_t x = r; x < image->width - r; ++x) {
      int32_t extreme = dilate ? 0 : 255;
      for (int32_t v = y - r; v <= y + r && extreme != stop; ++v) {
        const int32_t value = byte_at(*image, x, v);
        extreme = dilate ? std::max(extreme, value) : std::min(extreme, value);
      }
      // The row arm is skipped once the column arm has met the extreme, as nothing can beat 255
      // for a maximum or 0 for a minimum.
      for (int32_t u = x - r; u <= x + r && extreme != stop; ++u) {
        const int32_t value = byte_at(*image, u, y);
        extreme = dilate ? std::max(extreme, value) : std::min(extreme, value);
      }
      byte_at(*work, x, y) = static_cast<uint8_t>(extreme);
    }
  }
  // A single block copy of image->size bytes, row padding included, which relies on the copy
  // having the same layout as the image.
  std::memcpy(image->data, work->data, image->size);
  return kOk;
}

}  // namespace

extern "C" {

// Closes over a square window on a canvas r pixels larger on each side. The margin lets the
// dilation spread past the image's edge and gives the erosion a full window at every image pixel:
// with r = 2 the image's corner sits at (2, 2) and its window starts at (0, 0). The margin is not
// written before the dilation, which therefore reads it as create_bytes left it.
int32_t qfvideomskd_CloseOperation3(MemHandle memory, PlainImage* image, int32_t r) {
  PlainOwner padded(memory, create_bytes(memory, image->width + 2 * r, image->height + 2 * r));
  PlainOwner closed(memory, create_bytes(memory, image->width + 2 * r, image->height + 2 * r));
  if (!padded || !closed) return kErrOutOfMemory;
  for (int32_t y = 0; y < image->height; ++y) {
    std::memcpy(padded->rows[y + r] + r, image->rows[y], image->width);
  }
  // Dilation must come first: with r = 1 a dark gap two pixels wide between bright areas is filled
  // by it and survives the erosion. The reverse order would instead remove thin bright parts. The
  // second call reuses padded as its target, so the result is read from there.
  square_pass(*padded.get(), *closed.get(), r, true);
  square_pass(*closed.get(), *padded.get(), r, false);
  for (int32_t y = 0; y < image->height; ++y) {
    std::memcpy(image->rows[y], padded->rows[y + r] + r, image->width);
  }
  return kOk;
}

// Builds a table of sums over the rectangles from (0, 0) to each pixel, then takes each window's
// sum from at most four entries, so the cost does not grow with r. The means can be written
// straight into the image because the table is complete by then. With several channels the first
// one alone is smoothed.
int32_t qfvideomskd_AverageFilter_Fast(MemHandle memory, PlainImage* image, int32_t r) {
  if (!image || !image->data) return kSkinExtractInvalid;
  const int32_t w = image->width, h = image->height;
  const int32_t side = 2 * r + 1;
  // For r = 2 this is 65536 / 25 = 2621, and a window of 255s gives 6375 * 2621 >> 16 = 254. The
  // factor stays above zero up to r = 127, where the side is 255.
  const int64_t k = 65536 / (side * side);
  Buffer<int32_t> integral = Buffer<int32_t>::zeroed(memory, int64_t{w} * h);
  if (!integral) return kErrOutOfMemory;
  const auto at = [&](int32_t x, int32_t y) -> int32_t& { return integral[int64_t{y} * w + x]; };
  const int32_t step = std::max(image->channels, 1);
  for (int32_t y = 0; y < h; ++y) {
    int32_t row_sum = 0;
    for (int32_t x = 0; x < w; ++x) {
      row_sum += image->rows[y][x * step];
      // The entry is this row's running sum plus the entry above, which already covers the earlier
      // rows. An int32_t holds the total of about 8.4 million pixels of 255.
      at(x, y) = row_sum + (y > 0 ? at(x, y - 1) : 0);
    }
  }
  for (int32_t y = r; y < h - r; ++y) {
    for (int32_t x = r; x < w - r; ++x) {
      // Takes the rectangle up to the window's far corner, removes the part above and the part to
      // the left, and adds back their overlap, which went twice. At x = r or y = r the window
      // touches the edge and has no such part; the tests also keep the index from going to -1. For
      // r = 1, pixel (1, 1) needs at(2, 2) alone.
      int64_t sum = at(x + r, y + r);
      if (y > r) sum -= at(x + r, y - r - 1);
      if (x > r) sum -= at(x - r - 1, y + r);
      if (y > r && x > r) sum += at(x - r - 1, y - r - 1);
      image->rows[y][x * step] = static_cast<uint8_t>((k * sum) >> 16);
    }
  }
  return kOk;
}

// Repeats a blur and a two-sided threshold: a mean above high sets 255, one below low sets 0, and
// one from low to high leaves the mask pixel alone. With r = 1 a lone 255 has the mean 28 and a
// lone hole in a 255 area 226, so limits of 100 and 150 remove the first and fill the second.
int32_t qfvideomskd_SmoothBinaryImg(MemHandle memory, PlainImage* mask, int32_t r, int32_t passes,
                                    int32_t low, int32_t high) {
  if (!mask) return kSkinExtractNull;
  PlainOwner work(memory, create_bytes(memory, mask->width, mask->height));
  if (!work) return kErrOutOfMemory;
  for (int32_t pass = 0; pass < passes; ++pass) {
    // The blur is in place, so each pass starts from a new copy of the mask, holding the previous
    // pass's decisions. The mask itself must stay sharp for the pixels that keep their value.
    copy_rows(*mask, *work.get());
    // A failure here leaves the mask with the earlier passes applied.
    if (const int32_t result = qfvideomskd_AverageFilter_Fast(memory, work.get(), r)) return result;
    for (int32_t y = 0; y < mask->height; ++y) {
      for (int32_t x = 0; x < mask->width; ++x) {
        const int32_t value = byte_at(*work, x, y);
        if (value > high) {
          byte_at(*mask, x, y) = 255;
        } else if (value < low) {
          byte_at(*mask, x, y) = 0;
        }
      }
    }
  }
  return kOk;
}

int32_t qfvideomskd_Dilate_cross(MemHandle memory, PlainImage* image, int32_t r) {
  return cross(memory, image, r, true);
}

int32_t qfvideomskd_Erosion_cross(MemHandle memory, PlainImage* image, int32_t r) {
  return cross(memory, image, r, false);
}

}  // extern "C"
}  // namespace quarnel

namespace quarnel {
namespace {

// The cross extreme at (x, y) of half-length r, reading `from`.
int32_t cross_extreme(const PlainImage& from, int32_t x, int32_t y, int32_t r, bool dilate,
                      int32_t start) {
  // There is no clipping, so the caller keeps (x, y) at least r away from the edges. A start of
  // 256 for the minimum still ends as a byte, because both arms include the centre pixel.
  int32_t extreme = start;
  const int32_t stop = dilate ? 255 : 0;
  for (int32_t v = y - r; v <= y + r && extreme != stop; ++v) {
    const int32_t value = byte_at(from, x, v);
    extreme = dilate ? std::max(extreme, value) : std::min(extreme, value);
  }
  for (int32_t u = x - r; u <= x + r && extreme != stop; ++u) {
    const int32_t value = byte_at(from, u, y);
    extreme = dilate ? std::max(extreme, value) : std::min(extreme, value);
  }
  return extreme;
}

// A cross of arm r and its window must fit inside the mask: 1 <= r and 2r + 1 < both sides.
bool band_fits(const MattingMask& mask, int32_t r) {
  // The doubling is done in 64 bits so that a huge r cannot overflow and slip through. For r = 2
  // both sides must be at least 6.
  return r >= 1 && 2 * int64_t{r} + 1 < mask.width && 2 * int64_t{r} + 1 < mask.height;
}

// Finds the source pixels equal to value that have a differing neighbour above, below, left or
// right, and stamps a cross of mark with arms of r on each in the destination. Nothing is clipped:
// area has to stay r >= 1 pixels inside both masks. The masks must be distinct, or fresh marks
// would alter the edge test of later pixels.
void band_crosses(const MattingMask& source, MattingMask& destination, Rect area, int32_t r,
                  int32_t value, int32_t mark) {
  const auto at = [](const MattingMask& m, int32_t x, int32_t y) -> uint8_t& {
    return m.data[static_cast<ptrdiff_t>(y) * m.pitch + x];
  };
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) {
      if (at(source, x, y) != static_cast<uint8_t>(value)) continue;
      const bool edge =
          at(source, x - 1, y) != at(source, x, y) || at(source, x + 1, y) != at(source, x, y) ||
          at(source, x, y - 1) != at(source, x, y) || at(source, x, y + 1) != at(source, x, y);
      if (!edge) continue;
      for (int32_t k = -r; k <= r; ++k) {
        at(destination, x + k, y) = static_cast<uint8_t>(mark);
        at(destination, x, y + k) = static_cast<uint8_t>(mark);
      }
    }
  }
}

}  // namespace

extern "C" {

// The three-channel form of qfvideomskd_AverageFilter_Fast, with the same factor, sums and
// untouched frame. The table interleaves three sums per pixel; a fourth channel in the image is
// stepped over and keeps its bytes.
int32_t qfvideomskd_AverageFilterClr_Fast(MemHandle memory, PlainImage* image, int32_t r) {
  if (!image || !image->data) return kSkinExtractInvalid;
  const int32_t w = image->width, h = image->height, step = std::max(image->channels, 3);
  const int32_t side = 2 * r + 1;
  const int64_t k = 65536 / (side * side);
  Buffer<int32_t> integral = Buffer<int32_t>::zeroed(memory, int64_t{w} * h * 3);
  if (!integral) return kErrOutOfMemory;
  const auto at = [&](int32_t x, int32_t y, int c) -> int32_t& {
    return integral[(int64_t{y} * w + x) * 3 + c];
  };
  for (int c = 0; c < 3; ++c) {
    for (int32_t y = 0; y < h; ++y) {
      int32_t row_sum = 0;
      for (int32_t x = 0; x < w; ++x) {
        row_sum += image->rows[y][x * step + c];
        at(x, y, c) = row_sum + (y > 0 ? at(x, y - 1, c) : 0);
      }
    }
  }
  for (int32_t y = r; y < h - r; ++y) {
    for (int32_t x = r; x < w - r; ++x) {
      for (int c = 0; c < 3; ++c) {
        int64_t sum = at(x + r, y + r, c);
        if (y > r) sum -= at(x + r, y - r - 1, c);
        if (x > r) sum -= at(x - r - 1, y + r, c);
        if (y > r && x > r) sum += at(x - r - 1, y - r - 1, c);
        image->rows[y][x * step + c] = static_cast<uint8_t>((k * sum) >> 16);
      }
    }
  }
  return kOk;
}

// Dilates with a cross of arm r, then erodes with one of arm r / 2, so the shape ends up larger
// than a true closing would leave it. For r = 5 the erosion arm is 2, and a straight edge moves
// outwards by 3.
int32_t qfvideomskd_CloseOperation2(MemHandle memory, PlainImage* image, int32_t r) {
  if (!image) return kSkinExtractInvalid;
  PlainOwner work(memory, qfvideomskd_CopyImg(memory, image));
  if (!work) return kErrOutOfMemory;
  for (int32_t y = r; y < image->height - r; ++y)
    for (int32_t x = r; x < image->width - r; ++x)
      byte_at(*work, x, y) = static_cast<uint8_t>(cross_extreme(*image, x, y, r, true, 0));
  // The erosion has to read the dilated image, so the copy goes back between the two walks. The
  // work image still holds the original frame, which neither walk writes.
  std::memcpy(image->data, work->data, image->size);
  // For r = 1 this is 0: the erosion then reads the centre pixel alone and the dilation stands.
  // The loops below keep the wider margin r.
  const int32_t half = r / 2;
  for (int32_t y = r; y < image->height - r; ++y)
    for (int32_t x = r; x < image->width - r; ++x)
      byte_at(*work, x, y) = static_cast<uint8_t>(cross_extreme(*image, x, y, half, false, 256));
  std::memcpy(image->data, work->data, image->size);
  return kOk;
}

// Replaces pixels below the threshold by 204/256 of the brightest value in their square window. A
// pixel beside a 255 becomes 203, and in the next pass one that sees nothing brighter than this
// 203 becomes 161, so the passes build a falling ramp. The window includes the pixel itself, so a
// flat dark area fades: 100 becomes 79.
int32_t qfvideomskd_Dilate(MemHandle memory, PlainImage* image, int32_t r, int32_t passes,
                           int32_t threshold) {
  PlainOwner work(memory, create_bytes(memory, image->width, image->height));
  if (!work) return kErrOutOfMemory;
  for (int32_t pass = 0; pass < passes; ++pass) {
    // The skipped pixels and the frame are not written below, so the work image needs the current
    // values before each pass.
    copy_rows(*image, *work.get());
    for (int32_t y = r; y < image->height - r; ++y)
      for (int32_t x = r; x < image->width - r; ++x) {
        if (byte_at(*image, x, y) >= threshold) continue;
        int32_t most = 0;
        for (int32_t v = y - r; v <= y + r; ++v)
          for (int32_t u = x - r; u <= x + r; ++u)
            most = std::max<int32_t>(most, byte_at(*image, u, v));
        byte_at(*work, x, y) = static_cast<uint8_t>(most * 204 >> 8);
      }
    copy_rows(*work.get(), *image);
  }
  return kOk;
}

// Closes with a disc and means instead of extremes. The first pass gives a dark pixel the mean of
// the bright pixels in its disc, the second gives a bright pixel the mean of the dark ones, where
// dark means below threshold.
int32_t qfvideomskd_CloseOperation(MemHandle memory, PlainImage* image, int32_t r,
                                   int32_t threshold) {
  if (!image) return kSkinExtractInvalid;
  PlainOwner work(memory, qfvideomskd_CopyImg(memory, image));
  Buffer<int32_t> disk = Buffer<int32_t>::allocate(memory, int64_t{2 * r + 1} * (2 * r + 1));
  if (!work || !disk) return kErrOutOfMemory;
  // Marks the cells within r of the centre: 5 of 9 for r = 1, 13 of 25 for r = 2.
  for (int32_t i = -r; i <= r; ++i)
    for (int32_t j = -r; j <= r; ++j) disk[(i + r) * (2 * r + 1) + j + r] = i * i + j * j <= r * r;
  for (int pass = 0; pass < 2; ++pass) {
    const bool fill = pass == 0;
    for (int32_t y = r; y < image->height - r; ++y)
      for (int32_t x = r; x < image->width - r; ++x) {
        if ((byte_at(*image, x, y) < threshold) != fill) continue;
        int64_t sum = 0, count = 0;
        for (int32_t i = -r; i <= r; ++i)
          for (int32_t j = -r; j <= r; ++j) {
            if (!disk[(i + r) * (2 * r + 1) + j + r]) continue;
            const int32_t v = byte_at(*image, x + j, y + i);
            if ((v >= threshold) == fill) {
              sum += v;
              ++count;
            }
          }
        // Without a match in the disc the pixel keeps its value, which also avoids a division by
        // zero. A mean of values at or above the threshold is itself not below it, so what the
        // first pass fills counts as bright in the second.
        if (count) byte_at(*work, x, y) = static_cast<uint8_t>(sum / count);
      }
    std::memcpy(image->data, work->data, image->size);
  }
  return kOk;
}

// Runs steps - 1 rounds that darken the rim of the shape, with a rising level and a milder
// multiplier each time until both settle at 0.9. The first round uses level 102 and multiplier
// 614, turning a rim pixel of 200 into 119. r must be at least 1, since the neighbour loops
// advance by r.
int32_t qfvideomskd_WeakenEdge(MemHandle memory, PlainImage* image, int32_t r, int32_t steps) {
  PlainOwner work(memory, create_bytes(memory, image->width, image->height));
  if (!work) return kErrOutOfMemory;
  float factor = 0.4f;
  for (int32_t i = 1; i < steps; ++i) {
    const float next = static_cast<float>(std::min(static_cast<double>(factor) + 0.2, 0.9));
    qfvideomskd_Thresh_Proces(image, work.get(), static_cast<int32_t>(255 * factor), 2);
    const int32_t multiplier = static_cast<int32_t>(1024 * next);
    for (int32_t y = r; y < image->height - r; ++y)
      for (int32_t x = r; x < image->width - r; ++x) {
        if (!byte_at(*work, x, y)) continue;
        // Looks at just the eight points at distance r along the axes and diagonals. The test
        // reads the work image while the loop darkens the mask, so the visiting order has no
        // effect.
        bool rim = false;
        for (int32_t dy = -r; dy <= r && !rim; dy += r)
          for (int32_t dx = -r; dx <= r; dx += r)
            if ((dx || dy) && !byte_at(*work, x + dx, y + dy)) rim = true;
        if (rim)
          byte_at(*image, x, y) = static_cast<uint8_t>(byte_at(*image, x, y) * multiplier >> 10);
      }
    factor = next;
  }
  return kOk;
}

// Scales the mask about centre and then shifts it, by asking for every target pixel where it came
// from, so enlarging leaves no gaps. With scale 2, centre 50 and dx 10, column 70 reads 50 + (10 *
// 32768 >> 16) = 55. Targets whose source is outside keep what create_bytes gave them. The
// condition on scale also refuses NaN.
int32_t qfvideomskd_TranformMsk(MemHandle memory, PlainImage* mask, const int32_t* centre,
                                int32_t dx, int32_t dy, float scale) {
  if (!mask || !centre || !(scale > 0)) return kSkinExtractNull;
  PlainOwner work(memory, create_bytes(memory, mask->width, mask->height));
  if (!work) return kErrOutOfMemory;
  const int64_t k = static_cast<int64_t>(65536.0f / scale);
  for (int32_t y = 0; y < mask->height; ++y) {
    const int64_t sy = centre[1] + (((y - dy - centre[1]) * k) >> 16);
    // The source row does not decrease as y grows, so a row above the mask is skipped while one
    // past its end finishes the walk.
    if (sy < 0) continue;
    if (sy >= mask->height) break;
    for (int32_t x = 0; x < mask->width; ++x) {
      const int64_t sx = centre[0] + (((x - dx - centre[0]) * k) >> 16);
      if (sx >= 0 && sx < mask->width)
        byte_at(*work, x, y) = byte_at(*mask, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
    }
  }
  copy_rows(*work.get(), *mask);
  return kOk;
}

// Moves the content by (dx, dy): with dx = 3, column 5 reads column 2. The work image keeps source
// pixels from being overwritten before they are read.
int32_t qfvideomskd_TranslateMsk(MemHandle memory, PlainImage* mask, int32_t dx, int32_t dy) {
  if (!mask) return kSkinExtractNull;
  PlainOwner work(memory, create_bytes(memory, mask->width, mask->height));
  if (!work) return kErrOutOfMemory;
  for (int32_t y = 0; y < mask->height; ++y) {
    const int32_t sy = y - dy;
    if (sy >= mask->height) break;
    if (sy < 0) continue;
    for (int32_t x = 0; x < mask->width; ++x) {
      const int32_t sx = x - dx;
      if (sx >= 0 && sx < mask->width) byte_at(*work, x, y) = byte_at(*mask, sx, sy);
    }
  }
  copy_rows(*work.get(), *mask);
  return kOk;
}

// Clears the destination, then marks the band over the whole mask except a frame of r, which the
// arms may reach into but whose own pixels are not tested.
int32_t qfvideomskd_MskBandRegion(const MattingMask* source, MattingMask* destination, int32_t r,
                                  int32_t value, int32_t mark) {
  if (!source || !destination) return kSkinExtractNull;
  if (!band_fits(*source, r)) return kSkinExtractInvalid;
  std::memset(destination->data, 0, static_cast<size_t>(destination->pitch) * destination->height);
  band_crosses(*source, *destination, {r, r, source->width - r, source->height - r}, r, value,
               mark);
  return kOk;
}

// Unlike qfvideomskd_MskBandRegion this does not clear the destination, so bands from several
// rectangles add up. The rectangle limits which edge pixels are tested; their arms can reach r
// pixels beyond it. One lying wholly in the frame of width r marks nothing and still returns kOk.
int32_t qfvideomskd_MskBandRegion_loc(const MattingMask* source, MattingMask* destination,
                                      const Rect* rect, int32_t r, int32_t value, int32_t mark) {
  if (!source || !destination || !rect) return kSkinExtractNull;
  if (!band_fits(*source, r)) return kSkinExtractInvalid;
  band_crosses(
      *source, *destination,
      {std::max(rect->left, r), std::max(rect->top, r), std::min(rect->right, source->width - r),
       std::min(rect->bottom, source->height - r)},
      r, value, mark);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
