// Colour histograms and per-channel Gaussians of the pixels a mask labels.
//
// A channel value x falls in bin (bins * x) >> 8. A soft vote spreads a weight over the eight
// cells around the colour with trilinear weights; the bin widths must multiply to 2^s so that
// the normalisation is a shift by s. Gaussians are population statistics over the mask's 255
// pixels, with 64-bit sums.
#include <algorithm>
#include <bit>
#include <cstring>

#include "matting/pixels.h"

namespace quarnel {
namespace {

// Counts the colours of masked pixels into foreground and background histograms, by whole counts
// or by soft votes, and fits a mean and variance to each channel. The exported functions check or
// dispatch on the image format and hand over to a few shared workers, which walk the image through
// visit_pixels and read the mask at the same coordinates, so the mask must cover the image.
// Histograms of the ColourHistogram kind are allocated by the caller beforehand and cleared at the
// start of each build, while a HistogramPair gets new arrays from the build itself.
int32_t bin_of(int32_t bins, int32_t value) { return (bins * value) >> 8; }

// Channel 0 varies slowest. With 32 bins a channel, the colour 200, 100, 50 falls in bins 25, 12,
// 6 and so in cell (25 * 32 + 12) * 32 + 6 = 25990.
int32_t cell_of(const int32_t* dims, int32_t c0, int32_t c1, int32_t c2) {
  return (bin_of(dims[0], c0) * dims[1] + bin_of(dims[1], c1)) * dims[2] + bin_of(dims[2], c2);
}

// Returns the largest value among the cells it touched, not the weight added. Callers keep the
// maximum of these results, which ends as the histogram's peak because weights aren't negative and
// cells never shrink. A return of 0 also covers unusable dimensions, for which no cell changes.
int32_t vote(const int32_t* colour, int32_t* cells, int32_t weight, const int32_t* dims) {
  int32_t centres[3][2], weights[3][2];
  bool valid[3][2];
  int64_t product = 1;
  for (int k = 0; k < 3; ++k) {
    if (dims[k] < 1 || dims[k] > 256) return 0;
    const int32_t width = 256 / dims[k];
    product *= width;
    // Finds the bin centre at or below the colour; the next centre is one width higher. With 32
    // bins the width is 8, and the value 103 gives 8 * (107 / 8) - 4 = 100, so the centres are 100
    // and 108 with weights 5 and 3. The nearer centre gets the larger weight, and the two add up
    // to the width.
    const int32_t lower = width * ((colour[k] + width / 2) / width) - width / 2;
    centres[k][0] = lower;
    centres[k][1] = lower + width;
    weights[k][0] = lower + width - colour[k];
    weights[k][1] = colour[k] - lower;
    // Near the ends of the range one centre falls outside 0 to 255 and its corners are skipped;
    // their share is lost, not moved to the other side. At width 8, the value 2 has centres -4 and
    // 4, and only the second votes, with 6 of 8.
    valid[k][0] = lower >= 1;
    valid[k][1] = lower + width <= 255;
  }
  // Holds only if each width is a power of two. 20 bins give width 12, so such a histogram
  // receives no votes at all.
  if (!std::has_single_bit(static_cast<uint64_t>(product))) return 0;
  const int shift = std::countr_zero(static_cast<uint64_t>(product));
  int32_t largest = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const int s0 = corner >> 2, s1 = (corner >> 1) & 1, s2 = corner & 1;
    if (!valid[0][s0] || !valid[1][s1] || !valid[2][s2]) continue;
    const int32_t cell =
        ((dims[0] * centres[0][s0] >> 8) * dims[1] + (dims[1] * centres[1][s1] >> 8)) * dims[2] +
        (dims[2] * centres[2][s2] >> 8);
    // The eight corner weights add up to 2^shift, so the shift shares out the weight, each part
    // rounded down. With three widths of 8 the shift is 9: weight 255 at the colour 103, 103, 103
    // gives the lowest corner 255 * 125 >> 9 = 62 and the highest 255 * 27 >> 9 = 13.
    const int64_t share =
        int64_t{weight} * weights[0][s0] * weights[1][s1] * weights[2][s2] >> shift;
    // The sum saturates at INT32_MAX, so a full cell stays at its peak and doesn't wrap to a
    // negative count.
    cells[cell] = static_cast<int32_t>(std::min<int64_t>(cells[cell] + share, INT32_MAX));
    largest = std::max(largest, cells[cell]);
  }
  return largest;
}

// Multiplied in 64 bits, since three large bin counts can pass the 32-bit range.
int64_t cell_count(const ColourHistogram& histogram) {
  return int64_t{histogram.bins0} * histogram.bins1 * histogram.bins2;
}

void clear(ColourHistogram& histogram, int64_t count) {
  if (count > 0) std::memset(histogram.cells, 0, count * sizeof(int32_t));
  histogram.total = 0;
}

[[nodiscard]] int32_t check_pair(const Offscreen* image, const PlainImage* mask,
                                 const ColourHistogram* foreground,
                                 const ColourHistogram* background) {
  if (!image || !mask || !foreground || !background || !foreground->cells || !background->cells) {
    return kSkinExtractNull;
  }
  return kOk;
}

// Hard counts: a pixel labelled with a key adds 1 to its cell.
[[nodiscard]] int32_t count_keyed(uint32_t format, const Offscreen* image, const PlainImage* mask,
                                  int32_t foreground_key, int32_t background_key,
                                  ColourHistogram* foreground, ColourHistogram* background) {
  if (const int32_t result = check_pair(image, mask, foreground, background)) return result;
  if (image->format != format) return kSkinExtractInvalid;
  // The foreground's bin counts serve for both histograms, in clearing as in indexing, so the
  // background must have at least as many cells and is filled in the foreground's layout.
  const int64_t cells = cell_count(*foreground);
  clear(*foreground, cells);
  clear(*background, cells);
  const int32_t dims[3] = {foreground->bins0, foreground->bins1, foreground->bins2};
  visit_pixels(*image, [&](int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t c2) {
    const int32_t label = byte_at(*mask, x, y);
    // If both keys are equal, the foreground takes the pixel and the background stays empty.
    if (label == foreground_key) {
      ++foreground->cells[cell_of(dims, c0, c1, c2)];
      ++foreground->total;
    } else if (label == background_key) {
      ++background->cells[cell_of(dims, c0, c1, c2)];
      ++background->total;
    }
  });
  return kOk;
}

// Soft votes; weigh(label, foreground?) gives a pixel's weight. The totals become the peaks.
template <typename Weigh>
[[nodiscard]] int32_t vote_all(uint32_t format, const Offscreen* image, const PlainImage* mask,
                               ColourHistogram* foreground, ColourHistogram* background,
                               Weigh weigh) {
  if (!image || !mask || !foreground || !background) return kSkinExtractNull;
  if (image->format != format || !foreground->cells || !background->cells) {
    return kSkinExtractInvalid;
  }
  clear(*foreground, cell_count(*foreground));
  clear(*background, cell_count(*background));
  const int32_t fg_dims[3] = {foreground->bins0, foreground->bins1, foreground->bins2};
  const int32_t bg_dims[3] = {background->bins0, background->bins1, background->bins2};
  visit_pixels(*image, [&](int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t c2) {
    const int32_t label = byte_at(*mask, x, y);
    const int32_t colour[3] = {c0, c1, c2};
    // The two votes are independent, so one pixel can enter both histograms: when the label itself
    // is the weight, label 200 gives 200 to the foreground and 55 to the background. Unlike in
    // count_keyed, each histogram is indexed with its own bin counts.
    if (const int32_t weight = weigh(label, true)) {
      foreground->total =
          std::max(foreground->total, vote(colour, foreground->cells, weight, fg_dims));
    }
    if (const int32_t weight = weigh(label, false)) {
      background->total =
          std::max(background->total, vote(colour, background->cells, weight, bg_dims));
    }
  });
  return kOk;
}

// The caller sets pair->bins beforehand and checks the pointers and format, as nothing here does.
// On success pair takes over both new arrays; if either allocation fails, pair is left untouched.
[[nodiscard]] int32_t pair_builder(MemHandle memory, const Offscreen* image, const PlainImage* mask,
                                   int32_t foreground_label, int32_t background_label,
                                   HistogramPair* pair) {
  const int32_t bins = pair->bins;
  const int64_t cells = int64_t{bins} * bins * bins;
  int32_t* foreground = nullptr;
  int32_t* background = nullptr;
  if (cells >= 1) {
    foreground = allocate_records<int32_t>(memory, cells);
    background = allocate_records<int32_t>(memory, cells);
    if (!foreground || !background) {
      free_records(memory, foreground);
      free_records(memory, background);
      return kErrOutOfMemory;
    }
    std::memset(foreground, 0, cells * sizeof(int32_t));
    std::memset(background, 0, cells * sizeof(int32_t));
  }
  int32_t foreground_count = 0, background_count = 0;
  const int32_t dims[3] = {bins, bins, bins};
  // With no bins there are no arrays to write to, so the image isn't visited and pair gets null
  // arrays and zero counts.
  if (cells >= 1) {
    visit_pixels(*image, [&](int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t c2) {
      const int32_t label = byte_at(*mask, x, y);
      if (label == foreground_label) {
        ++foreground[cell_of(dims, c0, c1, c2)];
        ++foreground_count;
      } else if (label == background_label) {
        ++background[cell_of(dims, c0, c1, c2)];
        ++background_count;
      }
    });
  }
  *pair = {bins, foreground_count, background_count, foreground, background};
  return kOk;
}

struct Sums {
  int64_t n = 0;
  int64_t sum[3] = {};
  int64_t squares[3] = {};
};

[[nodiscard]] int32_t gaussian(uint32_t format, const Offscreen* image, const PlainImage* mask,
                               ColourGaussian* out) {
  if (!image || !mask || !out) return kSkinExtractNull;
  // Called with kMattingBgr, the function also takes kMattingYuv images; only the YUYV layout has
  // to match exactly.
  const bool yuyv = format == kMattingYuyv;
  if (yuyv ? image->format != kMattingYuyv
           : image->format != kMattingBgr && image->format != kMattingYuv) {
    return kSkinExtractInvalid;
  }
  Sums sums;
  visit_pixels(*image, [&](int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t c2) {
    if (byte_at(*mask, x, y) != 255) return;
    ++sums.n;
    sums.sum[0] += c0;
    sums.sum[1] += c1;
    sums.sum[2] += c2;
  });
  // Without a pixel labelled 255 the result is still kOk. The YUYV form then zeroes out, while the
  // three-channel form leaves it as it came, so its caller should set it beforehand.
  if (sums.n == 0) {
    if (yuyv) *out = {};
    return kOk;
  }
  int32_t mean[3];
  for (int k = 0; k < 3; ++k) mean[k] = static_cast<int32_t>(sums.sum[k] / sums.n);
  // The second pass needs the finished mean, which is cut to an integer, and squares are taken
  // from that cut value. The values 10 and 13 give mean 11 and variance (1 + 4) / 2 = 2.
  visit_pixels(*image, [&](int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t c2) {
    if (byte_at(*mask, x, y) != 255) return;
    const int32_t c[3] = {c0, c1, c2};
    for (int k = 0; k < 3; ++k) sums.squares[k] += int64_t{c[k] - mean[k]} * (c[k] - mean[k]);
  });
  for (int k = 0; k < 3; ++k) {
    out->mean[k] = mean[k];
    out->variance[k] = static_cast<int32_t>(sums.squares[k] / sums.n);
  }
  return kOk;
}

}  // namespace

extern "C" {

// The caller fills in the three bin counts first. The cells aren't zeroed here, as the builders
// clear them; an empty shape returns kOk and leaves the cells pointer as it was.
int32_t qfvideomskd_HistCreate(MemHandle memory, ColourHistogram* histogram) {
  if (!histogram) return kSkinExtractNull;
  const int64_t cells = cell_count(*histogram);
  if (cells <= 0) return kOk;
  histogram->cells = allocate_records<int32_t>(memory, cells);
  return histogram->cells ? kOk : kErrOutOfMemory;
}

void qfvideomskd_HistRelease(MemHandle memory, ColourHistogram* histogram) {
  if (histogram) free_records(memory, histogram->cells);
}

// The colour is packed with channel 0 in the highest of its three bytes: 0x102030 votes as 16, 32,
// 48. The caller must supply cells for the full product of the dimensions.
int32_t qfvideomskd_HistVoteTriLinear(uint32_t colour, int32_t* cells, int32_t weight,
                                      const int32_t* dimensions) {
  if (!cells || !dimensions) return 0;
  const int32_t channels[3] = {static_cast<int32_t>(colour >> 16 & 0xFF),
                               static_cast<int32_t>(colour >> 8 & 0xFF),
                               static_cast<int32_t>(colour & 0xFF)};
  return vote(channels, cells, weight, dimensions);
}

int32_t qfvideomskd_Histo_BGR(const Offscreen* image, const PlainImage* mask, int32_t fk,
                              int32_t bk, ColourHistogram* fg, ColourHistogram* bg) {
  return count_keyed(kMattingBgr, image, mask, fk, bk, fg, bg);
}

int32_t qfvideomskd_Hist_YUYV(const Offscreen* image, const PlainImage* mask, int32_t fk,
                              int32_t bk, ColourHistogram* fg, ColourHistogram* bg) {
  return count_keyed(kMattingYuyv, image, mask, fk, bk, fg, bg);
}

int32_t qfvideomskd_CalcHistogram(const Offscreen* image, const PlainImage* mask, int32_t fk,
                                  int32_t bk, ColourHistogram* fg, ColourHistogram* bg) {
  if (!image || !mask || !fg || !bg) return kSkinExtractNull;
  if (image->format == kMattingBgr) return qfvideomskd_Histo_BGR(image, mask, fk, bk, fg, bg);
  if (image->format == kMattingYuyv) return qfvideomskd_Hist_YUYV(image, mask, fk, bk, fg, bg);
  // Other formats, kMattingYuv among them, return kOk with both histograms untouched, old counts
  // included.
  return kOk;
}

int32_t qfvideomskd_Histo_TriLinear_BGR(const Offscreen* image, const PlainImage* mask,
                                        ColourHistogram* fg, ColourHistogram* bg) {
  return vote_all(kMattingBgr, image, mask, fg, bg,
                  [](int32_t label, bool foreground) { return foreground ? label : 255 - label; });
}

int32_t qfvideomskd_Hist_TriLinear_YUYV(const Offscreen* image, const PlainImage* mask,
                                        ColourHistogram* fg, ColourHistogram* bg) {
  return vote_all(kMattingYuyv, image, mask, fg, bg,
                  [](int32_t label, bool foreground) { return foreground ? label : 255 - label; });
}

int32_t qfvideomskd_Hist_YUYV_TriLinear(const Offscreen* image, const PlainImage* mask, int32_t fk,
                                        int32_t bk, ColourHistogram* fg, ColourHistogram* bg) {
  return vote_all(kMattingYuyv, image, mask, fg, bg, [&](int32_t label, bool foreground) {
    return label == (foreground ? fk : bk) ? 255 : 0;
  });
}

int32_t qfvideomskd_Histo_BGR_TriLinear(const Offscreen* image, const PlainImage* mask, int32_t fk,
                                        int32_t bk, ColourHistogram* fg, ColourHistogram* bg) {
  return vote_all(kMattingBgr, image, mask, fg, bg, [&](int32_t label, bool foreground) {
    // A larger weight loses less to rounding: at 32 bins a channel, a corner with weights 1, 1, 1
    // gets 800 >> 9 = 1, where the 255 of the YUYV form gives 0. Peaks of the two forms are
    // therefore on different scales.
    return label == (foreground ? fk : bk) ? 800 : 0;
  });
}

int32_t qfvideomskd_GetHistgram(MemHandle memory, const Offscreen* image, const PlainImage* mask,
                                int32_t fl, int32_t bl, HistogramPair* pair) {
  if (!image || !mask || !pair) return kSkinExtractNull;
  // Both three-channel formats share one builder, which counts the channels as they are stored,
  // without converting between colour spaces.
  if (image->format == kMattingBgr || image->format == kMattingYuv) {
    return qfvideomskd_Histgram_3Chnls(memory, image, mask, fl, bl, pair);
  }
  if (image->format == kMattingYuyv)
    return qfvideomskd_Histo_YUYV(memory, image, mask, fl, bl, pair);
  return kSkinExtractUnsupportedFormat;
}

int32_t qfvideomskd_Histgram_3Chnls(MemHandle memory, const Offscreen* image,
                                    const PlainImage* mask, int32_t fl, int32_t bl,
                                    HistogramPair* pair) {
  if (!image || !mask || !pair) return kSkinExtractInvalid;
  if (image->format != kMattingBgr && image->format != kMattingYuv) return kSkinExtractInvalid;
  return pair_builder(memory, image, mask, fl, bl, pair);
}

int32_t qfvideomskd_Histo_YUYV(MemHandle memory, const Offscreen* image, const PlainImage* mask,
                               int32_t fl, int32_t bl, HistogramPair* pair) {
  if (!image || !mask || !pair) return kSkinExtractNull;
  if (image->format != kMattingYuyv) return kSkinExtractInvalid;
  return pair_builder(memory, image, mask, fl, bl, pair);
}

int32_t qfvideomskd_Regn_Gauss(const Offscreen* image, const PlainImage* mask,
                               ColourGaussian* gaussian_out) {
  if (!image || !mask || !gaussian_out) return kSkinExtractNull;
  if (image->format == kMattingBgr || image->format == kMattingYuv) {
    return qfvideomskd_Regn_Gauss_3Chnls(image, mask, gaussian_out);
  }
  if (image->format == kMattingYuyv) return qfvideomskd_Regn_Gauss_YUYV(image, mask, gaussian_out);
  return kSkinExtractInvalid;
}

int32_t qfvideomskd_Regn_Gauss_3Chnls(const Offscreen* image, const PlainImage* mask,
                                      ColourGaussian* out) {
  return gaussian(kMattingBgr, image, mask, out);
}

int32_t qfvideomskd_Regn_Gauss_YUYV(const Offscreen* image, const PlainImage* mask,
                                    ColourGaussian* out) {
  return gaussian(kMattingYuyv, image, mask, out);
}

}  // extern "C"
}  // namespace quarnel
