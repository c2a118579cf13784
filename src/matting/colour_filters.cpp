// Region filters by colour, position and shape: growing or trimming a face region by the
// frequency of its colours or by its colour Gaussian, judging components by where they lie
// against the face, cutting the silhouette where it widens, and a region's centre and radius.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/maths/maths.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

// Grows and trims a mask by the colours of its own region, drops connected components by their
// place against a face box, and measures a region. The colour filters share two templates, which
// take the statistics of the region labelled 255 first and scan the image afterwards, so pixels
// changed early in a scan don't sway later verdicts. The component filters label the mask, mark
// the rejected components in a byte array and erase them from out in a last pass. Image and mask
// must agree in size, since the same coordinates index both.
int32_t colour_bin(const uint8_t* p) { return (p[2] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[0] >> 3); }

// Applies change(x, y, frequency) to every pixel, with its colour's share of the region.
template <typename Change>
[[nodiscard]] int32_t by_frequency(MemHandle memory, const PlainImage* image, PlainImage* mask,
                                   Change change) {
  if (!image || !mask) return kSkinExtractNull;
  // The 32 bins a channel must match the 5 bits a channel that colour_bin keeps: a pixel with
  // bytes 8, 16, 255 reads cell 31 * 1024 + 2 * 32 + 1 = 31809.
  RegionHistogram histogram = {32, 0, nullptr};
  if (const int32_t result = qfvideomskd_Region_Histgram(memory, image, mask, 255, &histogram)) {
    return result;
  }
  // At least 1, so an empty region doesn't divide by zero.
  const double count = std::max(histogram.count, 1);
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x) {
      change(x, y, histogram.cells[colour_bin(pixel_at(*image, x, y))] / count);
    }
  free_records(memory, histogram.cells);
  return kOk;
}

// Clears the mask pixels for which fails(d2, g) holds, d2 being each channel's squared distance
// from the mean. Statistics are asked for label 255, yet any nonzero mask byte is tested.
template <typename Fails>
[[nodiscard]] int32_t remove_by_gauss(const PlainImage* image, PlainImage* mask, Fails fails) {
  if (!image || !mask) return kSkinExtractNull;
  ColourGaussian g{};
  const int32_t result = qfvideomskd_Region_Gaussian_BGR(image, mask, 255, &g);
  if (result < 0) return result;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x) {
      uint8_t& m = byte_at(*mask, x, y);
      if (!m) continue;
      const uint8_t* p = pixel_at(*image, x, y);
      int64_t d2[3];
      for (int c = 0; c < 3; ++c) d2[c] = int64_t{p[c] - g.mean[c]} * (p[c] - g.mean[c]);
      if (fails(d2, g)) m = 0;
    }
  return kOk;
}

// Work images and region list of one labelling pass. The constructor reports no failed allocation,
// so label_components tests both images before use; the destructor frees the regions on early
// returns too.
struct Components {
  PlainOwner words, labels;
  MattingRegion* regions = nullptr;
  int32_t count = 0;
  MemHandle memory;
  Components(MemHandle m, int32_t w, int32_t h)
      : words(m, create_words(m, w, h)), labels(m, create_words(m, w, h)), memory(m) {}
  ~Components() { free_records(memory, regions); }
};

// Erases runs shorter than 7 and labels the mask: the count, -1 without components, or a
// failure.
int32_t label_components(Components& c, PlainImage* mask, const Rect* face) {
  if (!c.words || !c.labels) return kErrOutOfMemory;
  // Erasing precedes the conversion, so the labelling doesn't see the short runs. It alters the
  // caller's mask itself, not a copy.
  qfvideomskd_Line_Erase_X(mask, face, 7);
  qfvideomskd_U1to_I32(mask, c.words.get());
  c.count =
      qfvideomskd_Connectivity_labeling2(c.memory, c.words.get(), 0, c.labels.get(), &c.regions);
  if (c.count < 0) return c.count;
  return c.count == 0 ? -1 : kOk;
}

// Label n answers to removed[n - 1], which holds only while regions[i] carries number i + 1. The
// range test keeps label 0, which belongs to no component, from indexing before the array.
void clear_removed(const Components& c, const uint8_t* removed, PlainImage& out) {
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      const int32_t number = word_at(*c.labels, x, y);
      if (number >= 1 && number <= c.count && removed[number - 1]) byte_at(out, x, y) = 0;
    }
}

}  // namespace

extern "C" {

// In a region of 5000 pixels, a colour counted 50 times is let in, because 0.01f lies slightly
// below 0.01, and one counted 49 times isn't.
int32_t qfvideomskd_ExtendRegion_ByHistgram(MemHandle memory, const PlainImage* image,
                                            PlainImage* mask) {
  return by_frequency(memory, image, mask, [&](int32_t x, int32_t y, double frequency) {
    if (byte_at(*mask, x, y) == 0 && frequency > 0.01f) byte_at(*mask, x, y) = 255;
  });
}

int32_t qfvideomskd_RemoveRegion_ByHistgram(MemHandle memory, const PlainImage* image,
                                            PlainImage* mask, int32_t type) {
  // A type outside 0 to 2 gives limit 0 and removes nothing. With type 1 and a region of 10000
  // pixels, a colour counted 59 times goes and one counted 60 times stays.
  const double limit = type == 0 ? 0.004 : type == 1 ? 0.006 : type == 2 ? 0.008 : 0;
  return by_frequency(memory, image, mask, [&](int32_t x, int32_t y, double frequency) {
    if (byte_at(*mask, x, y) == 255 && frequency < limit) byte_at(*mask, x, y) = 0;
  });
}

int32_t qfvideomskd_RemoveLocalRegion_ByHistgram(MemHandle memory, const PlainImage* image,
                                                 PlainImage* mask, int32_t x0, int32_t x1,
                                                 int32_t type) {
  const double limit = type == 0 ? 0.008 : type == 1 ? 0.012 : type == 2 ? 0.02 : 0;
  return by_frequency(memory, image, mask, [&](int32_t x, int32_t y, double frequency) {
    // Columns strictly between x0 and x1 are spared, x0 and x1 themselves are not. The frequencies
    // still cover the whole region, spared columns included.
    if (x > x0 && x < x1) return;
    if (byte_at(*mask, x, y) == 255 && frequency < limit) byte_at(*mask, x, y) = 0;
  });
}

int32_t qfvideomskd_RemoveReg_byGauss_BGR(const PlainImage* image, PlainImage* mask) {
  return remove_by_gauss(image, mask, [](const int64_t* d2, const ColourGaussian& g) {
    // One failing channel is enough. At variance 100 the bound is 300, so a distance of 17 (289)
    // stays and 18 (324) goes.
    for (int c = 0; c < 3; ++c)
      if (d2[c] >= 3 * int64_t{g.variance[c]}) return true;
    return false;
  });
}

int32_t qfvideomskd_RemoveReg_byGauss_YUV(const PlainImage* image, PlainImage* mask, int32_t type) {
  static constexpr int32_t kFactors[4][2] = {{8, 4}, {6, 3}, {6, 2}, {4, 2}};
  // Outside 0 to 3 both factors are 0, and as no square is below 0, every nonzero mask pixel is
  // cleared. The frequency filters do the reverse: there an unknown type removes nothing.
  const int32_t k0 = type >= 0 && type < 4 ? kFactors[type][0] : 0;
  const int32_t k1 = type >= 0 && type < 4 ? kFactors[type][1] : 0;
  return remove_by_gauss(image, mask, [&](const int64_t* d2, const ColourGaussian& g) {
    return d2[0] >= k0 * int64_t{g.variance[0]} || d2[1] >= k1 * int64_t{g.variance[1]} ||
           d2[2] >= k1 * int64_t{g.variance[2]};
  });
}

int32_t qfvideomskd_RemoveRegion_ByGauss(const PlainImage* image, PlainImage* mask, int32_t type) {
  const float limit = type == 1   ? 0.008f
                      : type == 2 ? 0.015f
                      : type == 3 ? 0.05f
                      : type == 4 ? 0.1f
                                  : 0;
  return remove_by_gauss(image, mask, [&](const int64_t* d2, const ColourGaussian& g) {
    const float scales[3] = {0.2f, 2, 2};
    int64_t energy = 0;  // In 64 bits: small variances would pass the 32-bit range.
    for (int c = 0; c < 3; ++c) {
      // Fixed point: scaled by 100000 here and back by 0.00001f below. The + 1 keeps a flat
      // channel from dividing by zero. Variance 50 in channel 1 gives weight 2 / 101 * 100000 =
      // 1980; a distance of 10 there alone makes energy 198000, about exp(-1.98) = 0.138, which
      // survives the 0.1 of type 4.
      const int64_t weight = static_cast<int64_t>(
          scales[c] / static_cast<float>(2 * int64_t{g.variance[c]} + 1) * 100000);
      energy += weight * d2[c];
    }
    return limit > FEXP(-static_cast<float>(energy) * 0.00001f);
  });
}

int32_t qfvideomskd_ExtendRegionLocal_ByGauss(const PlainImage* image, PlainImage* mask,
                                              float spread, const Rect* face) {
  if (!image || !mask || !face) return kSkinExtractNull;
  ColourGaussian g{};
  const int32_t result = qfvideomskd_Region_Gaussian_BGR(image, mask, 255, &g);
  if (result < 0) return result;
  // The window lies below the face, two thirds of its height deep and half its width. In a large
  // enough image, a face from x 100 to 300 and y 50 to 290 gives rows 290 to 449 and columns 150
  // to 249.
  const int32_t w = face->right - face->left, h = face->bottom - face->top;
  const int32_t y1 = std::min(face->bottom + 2 * h / 3, image->height - 1);
  const int32_t x0 = std::max(face->left + w / 4, 0),
                x1 = std::min(face->right - w / 4, image->width);
  for (int32_t y = std::max(face->bottom, 0); y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const uint8_t* p = pixel_at(*image, x, y);
      float sum = 0;
      for (int c = 0; c < 3; ++c) {
        const float d = static_cast<float>(p[c] - g.mean[c]);
        const int32_t denominator =
            static_cast<int32_t>(spread * static_cast<float>(g.variance[c])) + 1;
        sum += d * d / static_cast<float>(denominator);
      }
      if (FEXP(-sum) > 0.015f) byte_at(*mask, x, y) = 255;
    }
  return kOk;
}

int32_t qfvideomskd_Head_Region_Filter(MemHandle memory, PlainImage* mask, const Rect* face,
                                       PlainImage* out, int32_t* out_left, int32_t* out_right) {
  if (!mask || !face || !out || !out_left || !out_right) return kSkinExtractNull;
  // Copied before label_components erases short runs from mask, so out keeps those runs, and a
  // later early return leaves out as a plain copy.
  copy_rows(*mask, *out);
  Components components(memory, mask->width, mask->height);
  if (const int32_t result = label_components(components, mask, face)) return result;
  Buffer<uint8_t> removed = Buffer<uint8_t>::zeroed(memory, components.count);
  if (!removed) return kErrOutOfMemory;
  const int32_t w = face->right - face->left, h = face->bottom - face->top;
  const int64_t small = int64_t{mask->width} * mask->height / 60;
  *out_left = 0;
  *out_right = mask->width;
  int32_t largest = 0;
  for (int32_t i = 0; i < components.count; ++i) {
    const MattingRegion& region = components.regions[i];
    removed[i] = (region.area < small && region.centre_y < face->top + h / 8) ||
                 region.min_x > face->right - w / 10 || region.max_x < face->left + w / 10;
    // The bounds reported are those of the largest component kept, the first on a tie. If none is
    // kept they stay 0 and the mask's width.
    if (!removed[i] && region.area > largest) {
      largest = region.area;
      *out_left = region.min_x;
      *out_right = region.max_x;
    }
  }
  clear_removed(components, removed.data(), *out);
  return kOk;
}

int32_t qfvideomskd_Face_Region_Filter(MemHandle memory, PlainImage* mask, const PlainImage* grey,
                                       const Rect* face, PlainImage* out, int32_t x0, int32_t x1) {
  if (!mask || !grey || !face || !out) return kSkinExtractNull;
  Components components(memory, mask->width, mask->height);
  if (const int32_t result = label_components(components, mask, face)) return result;
  Buffer<uint8_t> removed = Buffer<uint8_t>::zeroed(memory, components.count);
  if (!removed) return kErrOutOfMemory;
  const int32_t w = face->right - face->left, h = face->bottom - face->top;
  const int32_t cx = (face->left + face->right) / 2;
  const int64_t large = int64_t{mask->width} * mask->height / 3;
  for (int32_t i = 0; i < components.count; ++i) {
    const MattingRegion& region = components.regions[i];
    if (!(std::abs(region.centre_x - cx) < 2 * w / 5 && region.area < large &&
          region.min_y > face->top + h / 5)) {
      removed[i] = 1;
      continue;
    }
    bool centred = false;
    // A component reaching x0 or x1 needs over 95% of its area between them, both columns
    // included: of 1000 pixels, 950 inside are too few. Counting by label leaves out neighbours
    // that share its box.
    if (region.min_x <= x0 || region.max_x >= x1) {
      int64_t inside = 0;
      for (int32_t y = region.min_y; y <= region.max_y; ++y)
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, mask->width - 1); ++x)
          inside += word_at(*components.labels, x, y) == region.number;
      if (static_cast<double>(inside) / region.area <= 0.95) {
        removed[i] = 1;
        continue;
      }
      centred = true;
    }
    if (region.min_x < face->left + 3 * w / 10 || region.max_x > face->right - 3 * w / 10) {
      const Rect box = {region.min_x, region.min_y, region.max_x, region.max_y};
      int32_t score = 0;
      qfvideomskd_Otsu_Local_Rect(memory, grey, mask, &box, centred, mask, &score);
    }
  }
  // Copied only after the loop, so that out takes in the erased runs and whatever the Otsu calls
  // wrote to mask. The labels still date from before those calls.
  copy_rows(*mask, *out);
  clear_removed(components, removed.data(), *out);
  return kOk;
}

int32_t qfvideomskd_Shape_filter(const PlainImage* mask, const Rect* face, PlainImage* out) {
  if (!mask || !face || !out) return kSkinExtractInvalid;
  copy_rows(*mask, *out);
  const int32_t w = face->right - face->left, h = face->bottom - face->top;
  // Distance from the first to the last 255 pixel, gaps included; an empty row and a lone pixel
  // both give 0.
  const auto span = [&](int32_t y) {
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < mask->width; ++x)
      if (byte_at(*mask, x, y) == 255) {
        if (first < 0) first = x;
        last = x;
      }
    return first < 0 ? 0 : last - first;
  };
  int32_t y = std::min(face->top + h / 8, mask->height - 1);
  // No span reaches the mask's width, so these starting values keep the first two rows measured
  // from ending the walk.
  int32_t p1 = mask->width, p2 = mask->width;
  for (;;) {
    if (y < 0) {
      y = 0;
      break;
    }
    const int32_t s = span(y);
    // Going up two rows at a time, the walk ends when the span grows by 2 or more twice running,
    // or more than doubles over two steps. Spans 40, 43, 46 end it, as 44 < 46 and 41 < 43; so do
    // 40, 41, 83, as 2 * 41 < 83.
    if ((p1 + 1 < s && p2 + 1 < p1) || 2 * (p2 + 1) < s) break;
    p2 = p1;
    p1 = s;
    y -= 2;
  }
  for (int32_t row = 0; row < y; ++row) std::memset(out->rows[row], 0, out->width);
  const int32_t shortest = w / 6;
  for (int32_t row = 0; row <= std::min(face->top + h / 10, mask->height - 1); ++row) {
    for_each_run(
        mask->width, [&](int32_t x) { return byte_at(*mask, x, row); },
        [&](int32_t start, int32_t end) {
          if (end - start < shortest) std::memset(out->rows[row] + start, 0, end - start);
        });
  }
  return kOk;
}

// The radius is the root of the mean squared distance over the whole region, so a filled disc of
// radius 100 gives about 70. qfvideomskd_CalcuCentrRadius averages boundary pixels alone and comes
// near 100.
int32_t qfvideomskd_CalcuCentrScale(const PlainImage* image, int32_t* centre, int32_t* radius,
                                    int32_t value) {
  if (!image || !centre || !radius) return kSkinExtractNull;
  qfvideomskd_GetMaskCenter(image, value, &centre[0], &centre[1]);
  // A negative centre stands for a value that no pixel has: radius keeps what the caller put
  // there, and the division by n below isn't reached.
  if (centre[0] < 0) return kOk;
  uint64_t sum = 0, n = 0;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x)
      if (byte_at(*image, x, y) == value) {
        sum += static_cast<uint64_t>((x - centre[0]) * (x - centre[0]) +
                                     (y - centre[1]) * (y - centre[1]));
        ++n;
      }
  *radius =
      static_cast<int32_t>(LSQRT(static_cast<uint32_t>(std::min<uint64_t>(sum / n, UINT32_MAX))));
  return kOk;
}

int32_t qfvideomskd_CalcuCentrRadius(const PlainImage* image, int32_t* centre, int32_t* radius,
                                     int32_t value) {
  if (!image || !centre || !radius) return kSkinExtractNull;
  qfvideomskd_GetMaskCenter(image, value, &centre[0], &centre[1]);
  if (centre[0] < 0) return kOk;
  const int32_t w = image->width, h = image->height;
  int64_t sum = 0, n = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (byte_at(*image, x, y) != value) continue;
      // The four edge tests must come first: they end the chain before a neighbour outside the
      // image is read.
      const bool boundary =
          x == 0 || y == 0 || x == w - 1 || y == h - 1 || byte_at(*image, x - 1, y) != value ||
          byte_at(*image, x + 1, y) != value || byte_at(*image, x, y - 1) != value ||
          byte_at(*image, x, y + 1) != value;
      if (!boundary) continue;
      const int32_t dx = x - centre[0], dy = y - centre[1];
      sum += LSQRT(static_cast<uint32_t>(dx * dx + dy * dy));
      ++n;
    }
  *radius = n ? static_cast<int32_t>(sum / n) : 0;
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
