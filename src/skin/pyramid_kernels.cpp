// The pyramid's 2x kernels: reduce, expand, analysis and synthesis, over raw 8-bit buffers.
//
// Reduce: output (i, j) is the [1 2 1] x [1 2 1] sum around source (2i, 2j), (+8) >> 4; at the
// left edge (i = 0) and at a right edge without column 2i + 1 the taps are [1 1], so an edge in
// one direction is (+4) >> 3 and a corner (+2) >> 2. Rows likewise.
//
// Prediction of fine (X, Y) from coarse c, truncating, vertical first: c[k][q] for even/even,
// (c[k][q] + c[k][q+1]) >> 1 for odd X, (c[k][q] + c[k+1][q]) >> 1 for odd Y, and the horizontal
// mean of the two vertical means for odd/odd (k = Y / 2, q = X / 2). When the window reaches
// 2 x coarse width the last fine column has no right neighbour and is left alone; when it reaches
// 2 x coarse height the last row becomes a copy of the finished row above it.
//
// The interiors are branch-free row loops in 16-bit arithmetic that vectorise (NEON, SSE2, AVX2);
// edges go sample by sample. The _Arm and _C names are the same body.
#include <algorithm>
#include <cstring>

#include "base/vectorise.h"
#include "skin/blocks.h"

namespace quarnel {
namespace {

// The taps of one axis of the reduce at output `index`: [1 1] at the first and the edge output,
// [1 2 1] elsewhere.
struct Taps {
  int32_t at[3];
  int32_t weight[3];
  int32_t count;
};

inline Taps reduce_taps(int32_t index, int32_t size, bool edge) {
  const int32_t centre = 2 * index;
  if (index == 0) return {{0, std::min(1, size - 1), 0}, {1, 1, 0}, 2};
  if (edge) return {{centre - 1, centre, 0}, {1, 1, 0}, 2};
  return {{centre - 1, centre, centre + 1}, {1, 2, 1}, 3};
}

// One output of the reduce, with the edge taps.
inline uint8_t reduce_sample(const uint8_t* source, int32_t pitch, int32_t width, int32_t height,
                             int32_t i, int32_t j, bool right_edge, bool bottom_edge) {
  const Taps columns = reduce_taps(i, width, right_edge);
  const Taps rows = reduce_taps(j, height, bottom_edge);
  int32_t sum = 0;
  for (int32_t r = 0; r < rows.count; ++r) {
    const uint8_t* line = source + ptrdiff_t{rows.at[r]} * pitch;
    int32_t row_sum = 0;
    for (int32_t c = 0; c < columns.count; ++c) row_sum += columns.weight[c] * line[columns.at[c]];
    sum += rows.weight[r] * row_sum;
  }
  const int32_t shift = (columns.count == 3 ? 2 : 1) + (rows.count == 3 ? 2 : 1);
  return static_cast<uint8_t>((sum + (1 << (shift - 1))) >> shift);
}

// Interior outputs [first, last) of one row: rows 2j - 1, 2j, 2j + 1 with full taps.
void reduce_row(const uint8_t* __restrict above, const uint8_t* __restrict centre,
                const uint8_t* __restrict below, uint8_t* __restrict out, int32_t first,
                int32_t last) {
  for (int32_t i = first; i < last; ++i) {
    const int32_t x = 2 * i;
    const uint16_t left = static_cast<uint16_t>(above[x - 1] + 2 * centre[x - 1] + below[x - 1]);
    const uint16_t middle = static_cast<uint16_t>(above[x] + 2 * centre[x] + below[x]);
    const uint16_t right = static_cast<uint16_t>(above[x + 1] + 2 * centre[x + 1] + below[x + 1]);
    out[i] = static_cast<uint8_t>((left + 2 * middle + right + 8) >> 4);
  }
}

void reduce(const uint8_t* source, int32_t source_pitch, int32_t source_width,
            int32_t source_height, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
            uint8_t* destination, int32_t destination_pitch) {
  if (x0 >= x1 || y0 >= y1 || source_width <= 0 || source_height <= 0) return;
  const bool right_edge = source_width < 2 * x1;
  const bool bottom_edge = source_height < 2 * y1;
  const int32_t inner_x0 = std::max(x0, 1);
  const int32_t inner_x1 = right_edge ? x1 - 1 : x1;
  vectorised([&] {
    for (int32_t j = y0; j < y1; ++j) {
      uint8_t* out = destination + ptrdiff_t{j} * destination_pitch;
      const bool edge_row = j == 0 || (bottom_edge && j == y1 - 1);
      if (edge_row || inner_x0 >= inner_x1) {
        for (int32_t i = x0; i < x1; ++i) {
          out[i] = reduce_sample(source, source_pitch, source_width, source_height, i, j,
                                 right_edge && i == x1 - 1, bottom_edge && j == y1 - 1);
        }
        continue;
      }
      const uint8_t* centre = source + ptrdiff_t{2 * j} * source_pitch;
      for (int32_t i = x0; i < inner_x0; ++i) {
        out[i] =
            reduce_sample(source, source_pitch, source_width, source_height, i, j, false, false);
      }
      reduce_row(centre - source_pitch, centre, centre + source_pitch, out, inner_x0, inner_x1);
      for (int32_t i = std::max(inner_x1, inner_x0); i < x1; ++i) {
        out[i] =
            reduce_sample(source, source_pitch, source_width, source_height, i, j, true, false);
      }
    }
  });
}

// The prediction row of fine row Y: the coarse row, or the truncating mean of two coarse rows.
enum class Op { kExpand, kAnalysis, kSynthesis };

template <Op op>
inline void apply(uint8_t& fine, int32_t prediction) {
  if constexpr (op == Op::kExpand) {
    fine = static_cast<uint8_t>(prediction);
  } else if constexpr (op == Op::kAnalysis) {
    const int32_t band = std::clamp(int32_t{fine} - prediction, -128, 127);
    fine = static_cast<uint8_t>(band);
  } else {
    const int32_t value = std::clamp(int32_t{static_cast<int8_t>(fine)} + prediction, 0, 255);
    fine = static_cast<uint8_t>(value);
  }
}

// Fine columns [x0, x1) of one row over the coarse rows c0 and c1 (equal for an even row).
template <Op op>
void predict_row(uint8_t* __restrict fine, const uint8_t* __restrict c0,
                 const uint8_t* __restrict c1, int32_t x0, int32_t x1) {
  int32_t x = x0;
  if ((x & 1) != 0 && x < x1) {
    const int32_t q = x >> 1;
    const int32_t a = (c0[q] + c1[q]) >> 1;
    const int32_t b = (c0[q + 1] + c1[q + 1]) >> 1;
    apply<op>(fine[x], (a + b) >> 1);
    ++x;
  }
  const int32_t pairs = (x1 - x) >> 1;
  const int32_t q0 = x >> 1;
  uint8_t* __restrict out = fine + x;
  for (int32_t p = 0; p < pairs; ++p) {
    const int32_t q = q0 + p;
    const int16_t a = static_cast<int16_t>((c0[q] + c1[q]) >> 1);
    const int16_t b = static_cast<int16_t>((c0[q + 1] + c1[q + 1]) >> 1);
    apply<op>(out[2 * p], a);
    apply<op>(out[2 * p + 1], static_cast<int16_t>((a + b) >> 1));
  }
  x += 2 * pairs;
  if (x < x1) {
    const int32_t q = x >> 1;
    apply<op>(fine[x], (c0[q] + c1[q]) >> 1);
  }
}

template <Op op>
void predict(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
             const uint8_t* coarse, int32_t coarse_pitch, int32_t coarse_width,
             int32_t coarse_height) {
  if (coarse_width <= 0 || coarse_height <= 0) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, 2 * coarse_width);
  y1 = std::min(y1, 2 * coarse_height);
  if (x0 >= x1 || y0 >= y1) return;
  const int32_t last_column = x1 == 2 * coarse_width ? x1 - 1 : x1;
  const bool copy_last_row = y1 == 2 * coarse_height;
  const int32_t last_row = copy_last_row ? y1 - 1 : y1;
  vectorised([&] {
    for (int32_t y = y0; y < last_row; ++y) {
      const uint8_t* c0 = coarse + ptrdiff_t{y >> 1} * coarse_pitch;
      const uint8_t* c1 = (y & 1) != 0 ? c0 + coarse_pitch : c0;
      predict_row<op>(fine + ptrdiff_t{y} * fine_pitch, c0, c1, x0, last_column);
    }
  });
  if (copy_last_row && last_row > y0) {
    std::memcpy(fine + ptrdiff_t{last_row} * fine_pitch + x0,
                fine + ptrdiff_t{last_row - 1} * fine_pitch + x0, static_cast<size_t>(x1 - x0));
  }
}

// Runs an unsigned kernel over the window; other formats and missing buffers do nothing.
template <auto kKernel>
[[nodiscard]] int32_t run_u8(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0,
                             int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                             int32_t coarse_width, int32_t coarse_height, uint32_t format) {
  if (format == kBlockU8 && fine != nullptr && coarse != nullptr) {
    kKernel(fine, fine_pitch, x0, x1, y0, y1, coarse, coarse_pitch, coarse_width, coarse_height);
  }
  return kOk;
}

}  // namespace

extern "C" {

int32_t PL31ReduceBlock(MemHandle, const uint8_t* source, int32_t source_pitch,
                        int32_t source_width, int32_t source_height, int32_t x0, int32_t x1,
                        int32_t y0, int32_t y1, uint8_t* destination, int32_t destination_pitch,
                        uint32_t format) {
  if (x0 < x1 && y0 < y1 && format == kBlockU8 && source != nullptr && destination != nullptr) {
    PL31ReduceBlock_U8_Arm(source, source_pitch, source_width, source_height, x0, x1, y0, y1,
                           destination, destination_pitch);
  }
  return kOk;
}

int32_t PL31ExpandBlock(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0,
                        int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                        int32_t coarse_width, int32_t coarse_height, uint32_t format) {
  return run_u8<PL31ExpandBlock_U8_Arm>(fine, fine_pitch, x0, x1, y0, y1, coarse, coarse_pitch,
                                        coarse_width, coarse_height, format);
}

int32_t PL31AnalysisBlock(MemHandle, uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1,
                          int32_t y0, int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                          int32_t coarse_width, int32_t coarse_height, uint32_t format) {
  return run_u8<PL31AnalysisBlock_U8_Arm>(fine, fine_pitch, x0, x1, y0, y1, coarse, coarse_pitch,
                                          coarse_width, coarse_height, format);
}

int32_t PL31SynthesisBlock(MemHandle, uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1,
                           int32_t y0, int32_t y1, const uint8_t* coarse, int32_t coarse_pitch,
                           int32_t coarse_width, int32_t coarse_height, uint32_t format) {
  return run_u8<PL31SynthesisBlock_U8_Arm>(fine, fine_pitch, x0, x1, y0, y1, coarse, coarse_pitch,
                                           coarse_width, coarse_height, format);
}

void PL31ReduceBlock_U8_Arm(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                            int32_t source_height, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                            uint8_t* destination, int32_t destination_pitch) {
  reduce(source, source_pitch, source_width, source_height, x0, x1, y0, y1, destination,
         destination_pitch);
}
void PL31ReduceBlock_U8_C(const uint8_t* source, int32_t source_pitch, int32_t source_width,
                          int32_t source_height, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                          uint8_t* destination, int32_t destination_pitch) {
  reduce(source, source_pitch, source_width, source_height, x0, x1, y0, y1, destination,
         destination_pitch);
}

#define QUARNEL_PREDICT(name, op)                                                              \
  void name(uint8_t* fine, int32_t fine_pitch, int32_t x0, int32_t x1, int32_t y0, int32_t y1, \
            const uint8_t* coarse, int32_t coarse_pitch, int32_t coarse_width,                 \
            int32_t coarse_height) {                                                           \
    predict<op>(fine, fine_pitch, x0, x1, y0, y1, coarse, coarse_pitch, coarse_width,          \
                coarse_height);                                                                \
  }
QUARNEL_PREDICT(PL31ExpandBlock_U8_Arm, Op::kExpand)
QUARNEL_PREDICT(PL31ExpandBlock_U8_C, Op::kExpand)
QUARNEL_PREDICT(PL31AnalysisBlock_U8_Arm, Op::kAnalysis)
QUARNEL_PREDICT(PL31AnalysisBlock_U8_C, Op::kAnalysis)
QUARNEL_PREDICT(PL31SynthesisBlock_U8_Arm, Op::kSynthesis)
QUARNEL_PREDICT(PL31SynthesisBlock_U8_C, Op::kSynthesis)
#undef QUARNEL_PREDICT

int32_t PL31ExpandRect(uint8_t* fine, const int32_t* fine_origin, int32_t fine_pitch,
                       const int32_t* window, const uint8_t* coarse, const Rect* coarse_rect,
                       int32_t coarse_pitch, uint32_t format) {
  if (fine == nullptr || fine_origin == nullptr || window == nullptr || coarse_rect == nullptr) {
    return kErrInvalidParam;
  }
  if (window[0] >= window[2] || window[1] >= window[3]) return kOk;
  const int32_t l = coarse_rect->left;
  const int32_t t = coarse_rect->top;
  uint8_t* moved = fine + (2 * l - fine_origin[0]) + ptrdiff_t{2 * t - fine_origin[1]} * fine_pitch;
  return PL31ExpandBlock(moved, fine_pitch, window[0] - 2 * l, window[2] - 2 * l, window[1] - 2 * t,
                         window[3] - 2 * t, coarse, coarse_pitch, coarse_rect->right - l,
                         coarse_rect->bottom - t, format);
}

int32_t PL31ReduceRect(MemHandle memory, const uint8_t* source, const Rect* source_origin,
                       int32_t source_pitch, const int32_t* window, uint8_t* destination,
                       const int32_t* destination_origin, int32_t destination_pitch,
                       uint32_t format) {
  if (source == nullptr || source_origin == nullptr || window == nullptr ||
      destination_origin == nullptr) {
    return kErrInvalidParam;
  }
  const int32_t u = destination_origin[0];
  const int32_t v = destination_origin[1];
  const uint8_t* moved =
      source + (2 * u - source_origin->left) + ptrdiff_t{2 * v - source_origin->top} * source_pitch;
  return PL31ReduceBlock(memory, moved, source_pitch, source_origin->right - 2 * u,
                         source_origin->bottom - 2 * v, window[0] - u, window[2] - u, window[1] - v,
                         window[3] - v, destination, destination_pitch, format);
}

}  // extern "C"
}  // namespace quarnel
