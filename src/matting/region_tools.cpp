// Region helpers of plain images: Gaussians of labelled pixels, keeping the largest central
// region, short-run erasing, filling, contact smoothing and region histograms.
#include <algorithm>
#include <cstring>

#include "matting/pixels.h"

namespace quarnel {
namespace {

// Holds the count of selected pixels with per-channel totals. The squares are squared distances
// from the truncated mean, not of the raw values, so dividing them by n gives a variance directly.
struct Moments {
  int64_t n = 0;
  int64_t sum[3] = {};
  int64_t squares[3] = {};
};

// Mean and variance of the selected pixels, two passes, 64-bit sums.
template <typename Select>
Moments moments(const PlainImage& image, Rect area, Select select) {
  // The selector runs twice per pixel, once for the sums and once for the squares, so it must
  // answer the same both times.
  Moments m;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      if (select(x, y)) {
        const uint8_t* p = pixel_at(image, x, y);
        ++m.n;
        for (int c = 0; c < 3; ++c) m.sum[c] += p[c];
      }
  // An empty selection returns zeros before the mean below divides by n. Callers that can select
  // nothing test n themselves.
  if (m.n == 0) return m;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      if (select(x, y)) {
        const uint8_t* p = pixel_at(image, x, y);
        for (int c = 0; c < 3; ++c) {
          // The mean is cut to a whole number first: values 10 and 11 give mean 10, distances 0
          // and 1, and a squares total of 1.
          const int64_t d = p[c] - m.sum[c] / m.n;
          m.squares[c] += d * d;
        }
      }
  return m;
}

// A region replaces the best so far when it is this much larger, or nearer the reference's centre
// and more than kComparableArea of its area.
constexpr double kClearlyLargerArea = 1.8;
constexpr double kComparableArea = 0.8;

// Labels a copy of the image, picks one region and rewrites the image in place as 255 inside it
// and others elsewhere. Returns the number of pixels kept; 0 also stands for a null argument, a
// failed allocation or no region, and in those cases image and box stay as they were.
int32_t keep_one_region(MemHandle memory, PlainImage* image, int32_t key, int32_t* box,
                        const Rect* reference, bool second, uint8_t others) {
  if (!image || !box || !reference) return 0;
  PlainOwner copy(memory, qfvideomskd_CopyImg(memory, image));
  PlainOwner labels(memory, create_words(memory, image->width, image->height));
  if (!copy || !labels) return 0;
  MattingRegion* regions = nullptr;
  const int32_t count =
      second ? qfvideomskd_Connectivity_labeling(memory, copy.get(), key, labels.get(), &regions)
             : qfvideomskd_Connectivity_labeling2(memory, copy.get(), key, labels.get(), &regions);
  if (count <= 0) return 0;
  const int64_t cx = (reference->left + reference->right) / 2;
  const int64_t cy = (reference->top + reference->bottom) / 2;
  // Starting at 1 lets a first region of two pixels or more win by area alone, as 2 exceeds 1.8.
  // If no region passes the test, the first one is kept.
  int64_t best_area = 1;
  // The squared diagonal of the image is the starting distance, 640000 for 640 by 480. Distances
  // stay squared throughout because they are only compared.
  int64_t best_distance =
      int64_t{image->width} * image->width + int64_t{image->height} * image->height;
  int32_t best = 0;
  for (int32_t i = 0; i < count; ++i) {
    const MattingRegion& region = regions[i];
    const int64_t distance = (region.centre_x - cx) * (region.centre_x - cx) +
                             (region.centre_y - cy) * (region.centre_y - cy);
    // Regions are compared with the current best, so their order matters. Against a best of 100,
    // an area of 180 wins at any distance, while 150 or 81 wins only when nearer and 80 never
    // does.
    if (region.area >= kClearlyLargerArea * best_area ||
        (region.area > kComparableArea * best_area && distance < best_distance)) {
      best = i;
      best_area = region.area;
      best_distance = distance;
    }
  }
  const MattingRegion& kept = regions[best];
  box[0] = kept.min_x;
  box[1] = kept.min_y;
  box[2] = kept.max_x;
  box[3] = kept.max_y;
  int32_t kept_pixels = 0;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x) {
      // The copy still holds the input values, so a pixel equal to key is left out whatever its
      // label says.
      const bool in = word_at(*copy, x, y) != key && word_at(*labels, x, y) == kept.number;
      word_at(*image, x, y) = in ? 255 : others;
      kept_pixels += in;
    }
  // kept refers into this table, so the table is released after the last use of it.
  free_records(memory, regions);
  return kept_pixels;
}

}  // namespace

extern "C" {

// Fits the Gaussian to pixels whose mask byte equals key, leaving out a one-pixel border of the
// image.
int32_t qfvideomskd_Region_Gaussian_BGR(const PlainImage* image, const PlainImage* mask,
                                        int32_t key, ColourGaussian* out) {
  if (!image || !mask || !out) return kSkinExtractNull;
  // Two rows or fewer have no interior. A width that small makes the loops empty and is caught by
  // the zero count instead.
  if (image->height <= 2) return kSkinExtractNoExtent;
  const Moments m = moments(*image, {1, 1, image->width - 1, image->height - 1},
                            [&](int32_t x, int32_t y) { return *pixel_at(*mask, x, y) == key; });
  if (m.n == 0) return kSkinExtractNoExtent;
  // In 16.16 as 65536 / n; beyond 65,536 pixels that reciprocal would be 0, so divide instead.
  const auto divide = [&](int64_t total) {
    // The product is formed before the shift. With n = 3 the reciprocal is 21845, so a total of
    // 300 gives 6553500 >> 16 = 99.
    return static_cast<int32_t>(m.n <= 65536 ? total * (65536 / m.n) >> 16 : total / m.n);
  };
  for (int c = 0; c < 3; ++c) out->mean[c] = divide(m.sum[c]);
  Moments around = m;
  for (int c = 0; c < 3; ++c) around.squares[c] = 0;
  // The squares are gathered again around the mean just stored, since it can differ from the plain
  // quotient that moments used.
  for (int32_t y = 1; y < image->height - 1; ++y)
    for (int32_t x = 1; x < image->width - 1; ++x)
      if (*pixel_at(*mask, x, y) == key) {
        const uint8_t* p = pixel_at(*image, x, y);
        for (int c = 0; c < 3; ++c) {
          const int64_t d = p[c] - out->mean[c];
          around.squares[c] += d * d;
        }
      }
  for (int c = 0; c < 3; ++c) out->variance[c] = divide(around.squares[c]);
  return kOk;
}

int32_t qfvideomskd_ColorGauss(const PlainImage* image, ColourGaussian* out) {
  if (!image || !out) return kSkinExtractNull;
  // An image without pixels is refused here because the divisions below have no check on n.
  if (image->width * image->height == 0) return kSkinExtractInvalid;
  const Moments m =
      moments(*image, {0, 0, image->width, image->height}, [](int32_t, int32_t) { return true; });
  for (int c = 0; c < 3; ++c) {
    out->mean[c] = static_cast<int32_t>(m.sum[c] / m.n);
    out->variance[c] = static_cast<int32_t>(m.squares[c] / m.n);
  }
  return kOk;
}

// Measures the pixels of one label inside rect. The label image has its origin at the rectangle's
// corner, and io is both read and written.
int32_t qfvideomskd_Region_Colorgaussian_Local(const PlainImage* image, const PlainImage* labels,
                                               int32_t label, ColourGaussian* io,
                                               const Rect* rect) {
  if (!image || !labels || !io || !rect) return kSkinExtractNull;
  const Rect area = {std::max(rect->left, 0), std::max(rect->top, 0),
                     std::min(rect->right, image->width), std::min(rect->bottom, image->height)};
  const Moments m = moments(*image, area, [&](int32_t x, int32_t y) {
    // Offsets are taken from the unclipped rectangle so that labels stay aligned: with left = -5,
    // image column 0 reads label column 5.
    return word_at(*labels, x - rect->left, y - rect->top) == label;
  });
  if (m.n == 0) return kSkinExtractNoExtent;
  for (int c = 0; c < 3; ++c) {
    // What io already holds is added to the totals before the division, so an io of zeros yields
    // the plain mean and variance of the label.
    io->mean[c] = static_cast<int32_t>((io->mean[c] + m.sum[c]) / m.n);
    io->variance[c] = static_cast<int32_t>((io->variance[c] + m.squares[c]) / m.n);
  }
  return kOk;
}

int32_t qfvideomskd_Maxregion_labeling(MemHandle memory, PlainImage* image, int32_t key,
                                       int32_t* box, const Rect* reference) {
  return keep_one_region(memory, image, key, box, reference, false, 0);
}

int32_t qfvideomskd_Maxregion_labeling2(MemHandle memory, PlainImage* image, int32_t key,
                                        int32_t* box, const Rect* reference) {
  // Unlike the function above, this one labels with qfvideomskd_Connectivity_labeling and marks
  // the rest of the image 64.
  return keep_one_region(memory, image, key, box, reference, true, 64);
}

// Clears runs of at most n pixels, rows first and then columns of the result. A long horizontal
// line one pixel thick survives the row pass but falls to the column pass, unless it lies on the
// last row.
int32_t qfvideomskd_Line_Erase2(PlainImage* mask, int32_t n) {
  if (!mask) return kSkinExtractNull;
  const int32_t w = mask->width, h = mask->height;
  for (int32_t y = 0; y < h; ++y) {
    for_each_run(
        w, [&](int32_t x) { return byte_at(*mask, x, y); },
        [&](int32_t start, int32_t end) {
          // The end is exclusive, and a run reaching the right edge is spared. With n = 3 and w =
          // 10, a run from 4 to 7 is cleared and one from 7 to 10 stays.
          if (end < w && end - start <= n) std::memset(mask->rows[y] + start, 0, end - start);
        });
  }
  for (int32_t x = 0; x < w; ++x) {
    for_each_run(
        h, [&](int32_t y) { return byte_at(*mask, x, y); },
        [&](int32_t start, int32_t end) {
          if (end < h && end - start <= n)
            for (int32_t y = start; y < end; ++y) byte_at(*mask, x, y) = 0;
        });
  }
  return kOk;
}

int32_t qfvideomskd_RotatePts(int32_t roll, int32_t width, int32_t height, Point* points,
                              int32_t count) {
  if (!points) return kSkinExtractNull;
  // Points are turned in place, with no rectangle passed. A count of zero or less changes nothing
  // and still returns kOk.
  for (int32_t i = 0; i < count; ++i)
    qfvideomskd_RotateRectPt(roll, width, height, nullptr, &points[i]);
  return kOk;
}

int32_t qfvideomskd_Fill_FaceRegion(MemHandle memory, PlainImage* image, int32_t value,
                                    const PlainImage* reference) {
  if (!image || !reference) return kSkinExtractNull;
  return fill_enclosed(memory, *image, value, reference);
}

// Grows the areas of value by a disc of radius 3, then shrinks them again by the same disc, which
// closes narrow gaps. A gap 6 pixels wide between two large areas is filled from both sides and
// stays filled.
int32_t qfvideomskd_Region_Contact(MemHandle memory, PlainImage* image, int32_t value) {
  if (!image) return kSkinExtractNull;
  const int32_t w = image->width, h = image->height;
  PlainOwner first(memory, qfvideomskd_CopyImg(memory, image));
  PlainOwner second(memory, qfvideomskd_CopyImg(memory, image));
  // Exactly 29 whole-number offsets satisfy the test below: (3, 0) gives 9 and is in, (3, 1) gives
  // 10 and is out. A larger disc needs a larger buffer.
  Buffer<Point> disc = Buffer<Point>::allocate(memory, 29);
  if (!first || !second || !disc) return kErrOutOfMemory;
  int32_t offsets = 0;
  for (int32_t dy = -3; dy <= 3; ++dy)
    for (int32_t dx = -3; dx <= 3; ++dx)
      if (dx * dx + dy * dy < 10) disc[offsets++] = {dx, dy};
  const auto touches = [&](const PlainImage& from, int32_t x, int32_t y, int32_t v) {
    for (int32_t k = 0; k < offsets; ++k)
      if (byte_at(from, x + disc[k].x, y + disc[k].y) == v) return true;
    return false;
  };
  // The margin of 3 keeps all disc offsets inside the image; with h = 10, y runs from 3 to 6.
  // Reading the image while writing first stops new pixels from spreading within the pass.
  for (int32_t y = 3; y <= h - 4; ++y)
    for (int32_t x = 3; x <= w - 4; ++x)
      if (touches(*image, x, y, value)) byte_at(*first, x, y) = static_cast<uint8_t>(value);
  // The shrinking pass reads first and writes second, so second must start as the grown mask.
  std::memcpy(second->data, first->data, first->size);
  for (int32_t y = 3; y <= h - 4; ++y)
    for (int32_t x = 3; x <= w - 4; ++x)
      if (touches(*first, x, y, 0)) byte_at(*second, x, y) = 0;
  std::memcpy(image->data, second->data, image->size);
  return kOk;
}

int32_t qfvideomskd_Region_Histgram(MemHandle memory, const PlainImage* image,
                                    const PlainImage* mask, int32_t value,
                                    RegionHistogram* histogram) {
  // A bin count outside 1 to 256 returns the same code as a null pointer. The upper limit keeps
  // the bin width s at 1 or more.
  if (!image || !mask || !histogram || histogram->bins < 1 || histogram->bins > 256) {
    return kSkinExtractNull;
  }
  const int32_t k = histogram->bins, s = 256 / k;
  // The cells are allocated here and left in the histogram for the caller, k * k * k counters in
  // one block.
  histogram->cells = allocate_records<int32_t>(memory, int64_t{k} * k * k);
  if (!histogram->cells) return kErrOutOfMemory;
  std::memset(histogram->cells, 0, sizeof(int32_t) * k * k * k);
  histogram->count = 0;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x) {
      if (byte_at(*mask, x, y) != value) continue;
      const uint8_t* p = pixel_at(*image, x, y);
      // The third channel varies slowest. With 8 bins s is 32, so a pixel (10, 100, 200) falls in
      // bins 0, 3 and 6, which is cell 6 * 64 + 3 * 8 + 0 = 408.
      ++histogram->cells[(p[2] / s) * k * k + (p[1] / s) * k + p[0] / s];
      ++histogram->count;
    }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
