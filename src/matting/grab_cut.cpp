// Grab-cut: a face mask from a minimum s-t cut over the pixels.
//
// Each pixel of the graph is a node; neighbours below and to the right are joined by a pair of
// arcs of weight c / (colour difference^2 + 1), and every node is tied to the source (face) and
// the sink (background) by colour-model costs. Costs are whole numbers shifted into the 16.16
// capacity units and saturate at 32,767 so that the shift cannot wrap. The photo cut takes the
// whole image, with a Gaussian, trilinear histograms and a distance prior; the video cut takes
// only a trimap's undecided band, with histograms carried from frame to frame.
#include <algorithm>
#include <cstring>

#include "base/maths/maths.h"
#include "matting/pixels.h"

namespace quarnel {
namespace {

constexpr int32_t kMaxCost = 32767;
constexpr uint8_t kBand = 128;

int32_t capacity_of(int64_t cost) {
  return static_cast<int32_t>(std::clamp<int64_t>(cost, 0, kMaxCost)) << 16;
}

// The colour of a pixel: three bytes, or its own Y with the pair's U and V.
struct Colours {
  const uint8_t* plane;
  ptrdiff_t pitch;
  bool yuyv;
  explicit Colours(const Offscreen& image)
      : plane(image.ppu8Plane[0]), pitch(image.pi32Pitch[0]), yuyv(image.format == kMattingYuyv) {}
  void get(int32_t x, int32_t y, int32_t* c) const {
    const uint8_t* row = plane + y * pitch;
    if (yuyv) {
      c[0] = row[2 * x];
      c[1] = row[4 * (x / 2) + 1];
      c[2] = row[4 * (x / 2) + 3];
    } else {
      c[0] = row[3 * x];
      c[1] = row[3 * x + 1];
      c[2] = row[3 * x + 2];
    }
  }
  // c / (d^2 + 1): the luma difference for Y0 U Y1 V, all three bytes otherwise.
  int32_t weight(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour_scale,
                 int32_t luma_scale) const {
    if (yuyv) {
      const int32_t d = plane[y0 * pitch + 2 * x0] - plane[y1 * pitch + 2 * x1];
      return (luma_scale << 16) / (d * d + 1);
    }
    int32_t a[3], b[3];
    get(x0, y0, a);
    get(x1, y1, b);
    const int32_t d2 = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                       (a[2] - b[2]) * (a[2] - b[2]);
    return (colour_scale << 16) / (d2 + 1);
  }
};

// Builds the graph over the pixels for which in_graph holds, cuts it, and calls
// side(x, y, sink) for every graph pixel. costs(x, y, source, sink) gives the terminal costs.
template <typename InGraph, typename Costs, typename Side>
[[nodiscard]] int32_t cut(MemHandle memory, int32_t w, int32_t h, int32_t max_nodes,
                          int32_t max_arcs, const Colours& colours, int32_t colour_scale,
                          int32_t luma_scale, InGraph in_graph, Costs costs, Side side) {
  Buffer<int32_t> index = Buffer<int32_t>::allocate(memory, int64_t{w} * h);
  if (!index) return kErrOutOfMemory;
  FlowGraph graph{};
  int32_t result = qfvideomskd_Alloc_Fgraph(memory, &graph, max_nodes, max_arcs);
  for (int32_t y = 0; y < h && result == kOk; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      index[int64_t{y} * w + x] = in_graph(x, y) ? qfvideomskd_Add_Node(&graph) : -1;
    }
  }
  for (int32_t y = 0; y < h && result == kOk; ++y) {
    for (int32_t x = 0; x < w && result == kOk; ++x) {
      const int32_t node = index[int64_t{y} * w + x];
      if (node < 0) continue;
      int64_t source = 0, sink = 0;
      result = costs(x, y, source, sink);
      if (result == kOk) {
        result = qfvideomskd_Set_t_Weight(&graph, node, capacity_of(source), capacity_of(sink));
      }
    }
  }
  for (int32_t y = 0; y < h && result == kOk; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t node = index[int64_t{y} * w + x];
      if (node < 0) continue;
      if (y + 1 < h && index[int64_t{y + 1} * w + x] >= 0) {
        const int32_t weight = colours.weight(x, y, x, y + 1, colour_scale, luma_scale);
        qfvideomskd_Add_Edge(&graph, node, index[int64_t{y + 1} * w + x], weight, weight);
      }
      if (x + 1 < w && index[int64_t{y} * w + x + 1] >= 0) {
        const int32_t weight = colours.weight(x, y, x + 1, y, colour_scale, luma_scale);
        qfvideomskd_Add_Edge(&graph, node, index[int64_t{y} * w + x + 1], weight, weight);
      }
    }
  }
  if (result == kOk) result = qfvideomskd_MaxFlow(memory, &graph);
  if (result == kOk) {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const int32_t node = index[int64_t{y} * w + x];
        side(x, y, node >= 0 && (graph.nodes[node].flags & 1) != 0);
      }
    }
  }
  qfvideomskd_Free_Fgraph(memory, &graph);
  return result;
}

int32_t log_ratio(int32_t total, int32_t count) {
  if (count <= 0) return 15;
  return static_cast<int32_t>(LLOG(total) - LLOG(count) + 0.5f);
}

}  // namespace

extern "C" {

int32_t qfvideomskd_Grabcuts_Img(MemHandle memory, const Offscreen* image, PlainImage* mask,
                                 const Rect* band, PlainImage* output, const PlainImage* distance) {
  if (!image || !mask || !band || !output) return kSkinExtractNull;
  const int32_t w = image->width, h = image->height;
  PlainOwner sure(memory, qfvideomskd_CopyImg(memory, mask));
  if (!sure) return kErrOutOfMemory;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) byte_at(*sure, x, y) = byte_at(*mask, x, y) == 255 ? 255 : 0;
  ColourGaussian gaussian{};
  if (const int32_t result = qfvideomskd_Regn_Gauss(image, sure.get(), &gaussian)) return result;

  const bool yuyv = image->format == kMattingYuyv;
  // A packed Y, U, V image has the BGR layout, and its histograms are built the same way.
  Offscreen packed = *image;
  if (!yuyv) packed.format = kMattingBgr;
  ColourHistogram foreground = {yuyv ? 8 : 16, yuyv ? 32 : 16, yuyv ? 32 : 16, 0, nullptr};
  ColourHistogram background = foreground;
  int32_t result = qfvideomskd_HistCreate(memory, &foreground);
  if (result == kOk) result = qfvideomskd_HistCreate(memory, &background);
  if (result == kOk) {
    result = yuyv ? qfvideomskd_Hist_TriLinear_YUYV(&packed, mask, &foreground, &background)
                  : qfvideomskd_Histo_TriLinear_BGR(&packed, mask, &foreground, &background);
  }
  const int64_t peak = foreground.total;
  if (result == kOk && peak == 0) result = kSkinExtractZeroScale;
  if (result == kOk) {
    int64_t inverse[3];
    for (int k = 0; k < 3; ++k) inverse[k] = 65536 / (int64_t{gaussian.variance[k]} + 1);
    const int64_t peak_log = peak;
    const Colours colours(*image);
    const auto costs = [&](int32_t x, int32_t y, int64_t& source, int64_t& sink) {
      int32_t c[3];
      colours.get(x, y, c);
      if (yuyv && x >= w / 2 * 2) return kOk;
      int64_t s = 0;
      for (int k = 0; k < 3; ++k) {
        const int64_t d = gaussian.mean[k] - c[k];
        s += inverse[k] * d * d;
      }
      const int64_t d = s >> 16, half = s >> 17;
      const int32_t n = yuyv ? foreground.cells[(c[0] >> 5) * 1024 + (c[1] >> 3) * 32 + (c[2] >> 3)]
                             : foreground.cells[(c[0] >> 4) * 256 + (c[1] >> 4) * 16 + (c[2] >> 4)];
      const int64_t nlp = log_ratio(static_cast<int32_t>(peak_log), n);
      const int32_t m = byte_at(*mask, x, y);
      const int64_t likeness = (half * 13107 + nlp * 52428) >> 16;
      if (yuyv) {
        source = (((int64_t{10} << 24) / (d + 1) + n * ((int64_t{20} << 24) / peak)) >> 24) +
                 (m == 255 ? 100 : 0);
        const int32_t distance_here = distance ? word_at(*distance, x, y) : 0;
        sink = likeness + (distance_here > 0 ? 2 * int64_t{distance_here} : 0);
      } else if (m == 0) {
        source = 0;
        sink = likeness + 50;
      } else {
        source = (((int64_t{10} << 24) / (d + 1) + n * ((int64_t{10} << 24) / peak)) >> 24) +
                 (m == 255 ? 100 : 0);
        sink = likeness;
      }
      return kOk;
    };
    result = cut(
        memory, w, h, w * h + 10, 4 * w * h, colours, 2250, 450,
        [](int32_t, int32_t) { return true; }, costs,
        [&](int32_t x, int32_t y, bool sink) { byte_at(*output, x, y) = sink ? 0 : 255; });
  }
  qfvideomskd_HistRelease(memory, &foreground);
  qfvideomskd_HistRelease(memory, &background);
  return result;
}

int32_t qfvideomskd_Grabcuts_video(MemHandle memory, const Offscreen* image,
                                   const PlainImage* trimap, const HistogramPair* pair,
                                   PlainImage* output) {
  if (!image || !trimap || !pair || !output) return kSkinExtractNull;
  if (!is_packed_matting(image->format)) return kSkinExtractUnsupportedFormat;
  if (!pair->foreground || !pair->background) return kSkinExtractNull;
  const int32_t w = image->width, h = image->height;
  int32_t band = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) band += byte_at(*trimap, x, y) == kBand;
  const bool yuyv = image->format == kMattingYuyv;
  const int32_t k = yuyv ? 32 : pair->bins;
  const Colours colours(*image);
  const auto costs = [&](int32_t x, int32_t y, int64_t& source, int64_t& sink) {
    int32_t c[3];
    colours.get(x, y, c);
    const int32_t bin = yuyv ? (c[0] >> 3) * 1024 + (c[1] >> 3) * 32 + (c[2] >> 3)
                             : ((c[0] * k >> 8) * k + (c[1] * k >> 8)) * k + (c[2] * k >> 8);
    source = log_ratio(pair->background_count, pair->background[bin]);
    sink = log_ratio(pair->foreground_count, pair->foreground[bin]);
    return kOk;
  };
  return cut(
      memory, w, h, band + 50, 4 * band + 50, colours, 150, 50,
      [&](int32_t x, int32_t y) { return byte_at(*trimap, x, y) == kBand; }, costs,
      [&](int32_t x, int32_t y, bool sink) {
        const int32_t label = byte_at(*trimap, x, y);
        byte_at(*output, x, y) = label == 255 || (label == kBand && !sink) ? 255 : 0;
      });
}

}  // extern "C"
}  // namespace quarnel
