// The non-local block filter and the brighten and darken passes over a strength map.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "base/numeric.h"
#include "base/vectorise.h"
#include "skin/nl_filter.h"

namespace quarnel {
namespace {

// Smooths an image block in square cells, each by a strength read from a level map. PL31Flt_Block
// turns flags, plane and pyramid level into search settings for PL31FLT_NL, which first copies the
// source to the output and then walks the cells. A flat cell is finished by PL31PreFilter, whose
// result of 1 skips the search; other cells go to PL31NL_OneBlock, which replaces them by a
// weighted mean of similar cells nearby. Cells that neither step changes keep the copied samples,
// so the copy has to come first.
constexpr int32_t kMaxCandidates = 64;
// A level that keeps the whole source: nothing to filter.
constexpr int32_t kLevelUnchanged = 256;
// How far the filter reads into a block's margins, which a copy to another block brings along.
constexpr int32_t kMarginReach = 8;
// The work area of one block call.
constexpr size_t kWorkBytes = 4096;

// A cell offset from the current one, in samples, with its measured difference. The cell itself is
// {0, 0, 0}.
struct Candidate {
  int32_t difference;
  int32_t dx;
  int32_t dy;
};

int32_t sign(int32_t value) { return (value > 0) - (value < 0); }

// A sample of a signed block: its byte read as two's complement.
int32_t signed_sample(uint8_t byte) { return byte < 128 ? byte : byte - 256; }

uint8_t* valid_origin(const PL31CB& block) {
  return block.data + block.left + ptrdiff_t{block.top} * block.pitch;
}

int32_t map_value(const PL31LevelMap& map, int32_t x, int32_t y) {
  // Picks the nearest map column when the step is a power of two: with step 8, x = 3 gives 0 and x
  // = 4 gives 1 before the margin is added. The clamp below serves cells that start outside the
  // valid area.
  const int32_t column = map.margins[1] + ((x + map.step_x / 2) >> log2_floor(map.step_x));
  const int32_t row = map.margins[2] + ((y + map.step_y / 2) >> log2_floor(map.step_y));
  return map.data[ptrdiff_t{std::clamp(row, 0, map.height - 1)} * map.pitch +
                  std::clamp(column, 0, map.width - 1)];
}

// Copies the source's valid area, widened by `border` where both blocks have room, to the output.
void copy_valid(const PL31CB& source, PL31CB& output, int32_t border) {
  // A block filtered in place already holds its samples.
  if (source.data == output.data && source.left == output.left && source.top == output.top) return;
  const int32_t width = source.width - source.left - source.right;
  const int32_t height = source.height - source.top - source.bottom;
  // The narrowest of the three limits wins: a border of 8 with 16 columns in the source and 4 in
  // the output copies 4.
  const int32_t left = std::min({border, source.left, output.left});
  const int32_t top = std::min({border, source.top, output.top});
  const int32_t right = std::min({border, source.right, output.width - output.left - width});
  const int32_t bottom = std::min({border, source.bottom, output.height - output.top - height});
  const uint8_t* from = valid_origin(source);
  uint8_t* to = valid_origin(output);
  // Missing room on the right only drops the margin, and the valid width is not cut, so the output
  // must have room for the source's whole valid area.
  const int32_t row_bytes = left + width + std::max(right, 0);
  for (int32_t y = -top; y < height + std::max(bottom, 0); ++y) {
    std::memmove(to + ptrdiff_t{y} * output.pitch - left, from + ptrdiff_t{y} * source.pitch - left,
                 static_cast<size_t>(row_bytes));
  }
}

// Accumulates the kept candidates' cells and writes the output. The first 16 go into 16-bit sums,
// which the unsigned output divides by the Q16 reciprocal; beyond 16 the sums are 32-bit and the
// division exact. Later candidates are added 16 at a time in 16-bit lanes, which cannot overflow
// (16 x 16 x 255 < 65,536, 16 x 16 x 128 = 32,768) and so give the 32-bit sums exactly.
template <bool kSigned>
void weighted_mean(const uint8_t* source, int32_t source_pitch, uint8_t* output,
                   int32_t output_pitch, int32_t cell, const Candidate* kept,
                   const int32_t* weights, int32_t count, int32_t total, int32_t level) {
  using Narrow = std::conditional_t<kSigned, int16_t, uint16_t>;
  using Wide = std::conditional_t<kSigned, int32_t, uint32_t>;
  const int32_t samples = cell * cell;
  auto at = [&](int32_t k) { return source + kept[k].dx + ptrdiff_t{kept[k].dy} * source_pitch; };
  // Adds candidates [first, last) into sums.
  auto accumulate = [&](Narrow* sums, int32_t first, int32_t last) {
    int32_t k = first;
    if constexpr (!kSigned) {
      // Unsigned candidates are added in pairs and an odd last one alone: nine take four pairs and
      // one single.
      for (; k + 1 < last; k += 2) {
        PL31TwoWeightSum_U8_U16(sums, at(k), at(k + 1), source_pitch, cell, weights[k],
                                weights[k + 1]);
      }
      for (; k < last; ++k) PL31OneWeightSum_U8_U16(sums, at(k), source_pitch, cell, weights[k]);
    } else {
      for (; k < last; ++k) PL31OneWeightSum_I8_I16(sums, at(k), source_pitch, cell, weights[k]);
    }
  };
  alignas(16) Narrow narrow[64] = {};
  accumulate(narrow, 0, std::min(count, 16));
  if (count <= 16) {
    if constexpr (!kSigned) {
      PL31ImgFromSum_U8_U16(output, output_pitch, source, source_pitch, narrow, cell, total, level);
    } else {
      PL31ImgFromSum_I8_I16(output, output_pitch, source, source_pitch, narrow, cell, total, level);
    }
    return;
  }
  alignas(16) Wide wide[64];
  // The first 16 candidates are already summed in the narrow lanes, so they are widened here
  // instead of being added again. A 4 x 4 cell fills and uses just the first 16 entries.
  for (int32_t i = 0; i < samples; ++i) wide[i] = narrow[i];
  for (int32_t first = 16; first < count; first += 16) {
    // The chunk must start from zero for each group, or earlier candidates would count twice. With
    // 49 candidates the groups after the first are 16 to 31, 32 to 47 and 48 alone.
    alignas(16) Narrow chunk[64] = {};
    accumulate(chunk, first, std::min(count, first + 16));
    for (int32_t i = 0; i < samples; ++i) wide[i] = static_cast<Wide>(wide[i] + chunk[i]);
  }
  if constexpr (!kSigned) {
    PL31ImgFromSum_U8_U32(output, output_pitch, source, source_pitch, wide, cell, total, level);
  } else {
    PL31ImgFromSum_I8_I32(output, output_pitch, source, source_pitch, wide, cell, total, level);
  }
}

}  // namespace

extern "C" {

int32_t PL31Flt_Block(MemHandle memory, PL31CB* source, const PL31LevelMap* map,
                      const PL31FltBlockParam* parameters, PL31CB* output) {
  if (source == nullptr || map == nullptr || parameters == nullptr || output == nullptr) {
    return kErrInvalidParam;
  }
  const uint32_t flags = parameters->flags;
  // Returns before anything is copied, so a separate output block is left untouched.
  if (parameters->level == kLevelUnchanged || flags == 0) return kOk;
  if ((flags & kFilterOn) == 0) return kErrFilterFlags;
  PL31NLParam nl = {parameters->level, 40, 8, 0, 3, 0, parameters->coarse};
  const int32_t d = parameters->pyramid_level;
  const bool fine = d == 0 || d == 1;
  if (parameters->plane == 0) {
    // On plane 0 the decay is 40 for levels 0 to 3, then grows by 40 a level: 80 at level 4 and
    // 120 at level 5.
    nl.decay = d > 3 || d < 0 ? 40 * d - 80 : 40;
  } else {
    nl.decay = d == 0 ? 20 : 40;
  }
  if (!fine) nl.cell = 4;
  if ((flags & kFilterRefinedSearch) != 0) {
    nl.radius = 1;
    nl.steps = 2;
    nl.decay = fine ? 20 : 40;
    if (!fine) nl.cell = 4;
  }
  // Later flags override earlier ones: with both search flags set, this one decides, with no
  // outward steps and a decay of 2.
  if ((flags & kFilterSmallSearch) != 0) {
    nl.radius = 1;
    nl.steps = 0;
    nl.decay = 2;
    if (!fine) nl.cell = 4;
  }
  if ((flags & kFilterPreFilter) != 0) {
    constexpr int32_t kLuma[3] = {16, 8, 1};
    constexpr int32_t kChroma[3] = {4, 2, 1};
    // Levels from 3 up get 0, which switches the pre-filter off in PL31FLT_NL.
    nl.pre_filter = d >= 0 && d < 3 ? (parameters->plane == 0 ? kLuma : kChroma)[d] : 0;
  }
  // Has to follow the search flags, which would otherwise set the radius again.
  if ((flags & kFilterNoSearch) != 0) nl.radius = 0;
  return PL31FLT_NL(memory, source, map, &nl, output);
}

int32_t PL31FLT_NL(MemHandle, PL31CB* source, const PL31LevelMap* map,
                   const PL31NLParam* parameters, PL31CB* output) {
  if (source == nullptr || map == nullptr || parameters == nullptr || output == nullptr ||
      map->data == nullptr || map->step_x <= 0 || map->step_y <= 0) {
    return kErrInvalidParam;
  }
  const int32_t valid_w = source->width - source->left - source->right;
  const int32_t valid_h = source->height - source->top - source->bottom;
  const int32_t cell = parameters->cell == 4 ? 4 : 8;
  // Starting the grid 4 samples early keeps 8 x 8 cells from running more than 4 samples past the
  // valid area. A width of 17 gives cells at -4, 4 and 12, ending at 20; from 0 the last would end
  // at 24.
  const int32_t off_x = cell == 8 && valid_w % 8 <= 3 ? 4 : 0;
  const int32_t off_y = cell == 8 && valid_h % 8 <= 3 ? 4 : 0;
  // If both blocks are the same memory, nothing is copied and later cells are compared against
  // samples already filtered.
  copy_valid(*source, *output, kMarginReach);
  PL31NLTable table;
  PL31CreateNLTable(&table);
  alignas(16) uint8_t work[kWorkBytes];
  const uint32_t format = source->format & 0xFF0;
  const uint8_t* in = valid_origin(*source);
  uint8_t* out = valid_origin(*output);
  const PL31CB* coarse = parameters->coarse;
  // What a cell's comparison block and its search reach beyond the cell.
  const int32_t lead = cell == 4 ? 2 : 0;
  const int32_t trail = cell == 4 ? 5 : 7;
  // Each outward step moves one sample beyond the ring before it, so radius 1 with 2 steps reads
  // up to 3 samples away.
  const int32_t reach = parameters->radius + parameters->steps;
  vectorised([&] {
    for (int32_t y = -off_y; y <= valid_h; y += cell) {
      for (int32_t x = -off_x; x <= valid_w; x += cell) {
        const int32_t m = map_value(*map, x, y);
        if (m == 0) continue;
        const uint8_t* from = in + x + ptrdiff_t{y} * source->pitch;
        uint8_t* to = out + x + ptrdiff_t{y} * output->pitch;
        if (parameters->pre_filter > 0) {
          const uint8_t* coarse_cell = coarse != nullptr
                                           ? coarse->data + coarse->left + x / 2 +
                                                 ptrdiff_t{coarse->top + y / 2} * coarse->pitch
                                           : nullptr;
          if (PL31PreFilter(to, output->pitch, from, source->pitch, cell, coarse_cell,
                            coarse != nullptr ? coarse->pitch : 0, parameters->level, format,
                            m * parameters->pre_filter) == 1) {
            continue;
          }
        }
        // A 4 x 4 cell on the last row or column would read one sample past an 8-sample margin:
        // such a cell, which lies wholly in the margin, is left as it is.
        const bool inside = y - lead - reach >= -source->top && x - lead - reach >= -source->left &&
                            y + trail + reach < valid_h + source->bottom &&
                            x + trail + reach < valid_w + source->right;
        if (parameters->radius + parameters->steps > 0 && inside) {
          PL31NL_OneBlock(from, source->pitch, to, output->pitch, format, cell, parameters->steps,
                          parameters->radius, parameters->level, m, parameters->decay, &table,
                          work);
        }
      }
    }
  });
  PL31ReleaseNLTable(&table);
  return kOk;
}

int32_t PL31PreFilter(uint8_t* output, int32_t output_pitch, const uint8_t* source,
                      int32_t source_pitch, int32_t cell, const uint8_t* coarse,
                      int32_t coarse_pitch, int32_t level, uint32_t format,
                      int32_t variance_limit) {
  const uint8_t* statistics = cell == 4 ? source - 2 - 2 * ptrdiff_t{source_pitch} : source;
  int32_t sum = 0;
  int64_t variance = 0;
  if (format == kBlockU8) {
    int32_t v32;
    PL31GetMeanAndVar_B8_U8_Arm(statistics, source_pitch, &sum, &v32);
    variance = v32;
  } else if (format == kBlockI8) {
    int32_t squares = 0;
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        const int32_t value = signed_sample(statistics[ptrdiff_t{y} * source_pitch + x]);
        sum += value;
        squares += value * value;
      }
    }
    // This is the variance times 64 x 64, without a division, which is why the limit is scaled by
    // 4096 below. With half the samples at 10 and half at 14 the sum is 768, the squares 9472 and
    // the result 16,384, or 4 x 4096.
    variance = int64_t{64} * squares - int64_t{sum} * sum;
  }
  if (variance >
      int64_t{static_cast<int32_t>(static_cast<uint32_t>(variance_limit) % (1u << 24))} * 4096) {
    // Too much variation for a flat cell; the output is untouched and the caller goes on to the
    // search.
    return 0;
  }
  if (coarse == nullptr) {
    const int32_t mean = (sum + 32) >> 6;
    const bool is_signed = format == kBlockI8;
    for (int32_t y = 0; y < cell; ++y) {
      uint8_t* row = output + ptrdiff_t{y} * output_pitch;
      for (int32_t x = 0; x < cell; ++x) {
        const int32_t p = is_signed ? signed_sample(row[x]) : row[x];
        // Level is the share of the sample that is kept, out of 256: a sample of 110 with mean 100
        // and level 64 becomes 103. The samples come from the output, which must already hold the
        // copy.
        const int32_t value = ((p - mean) * level + 256 * mean + 128) >> 8;
        row[x] = static_cast<uint8_t>(is_signed ? std::clamp(value, -128, 127)
                                                : std::clamp(value, 0, 255));
      }
    }
    return 1;
  }
  // Signed cells keep their copied samples here, and the 1 also keeps them out of the search.
  if (format != kBlockU8) return 1;
  if (cell == 8) {
    PL31Expand_88_U8_Arm(output, output_pitch, coarse, coarse_pitch, level);
    return 1;
  }
  for (int32_t j = 0; j < 2; ++j) {
    const uint8_t* p = coarse + ptrdiff_t{j} * coarse_pitch;
    const uint8_t* q = p + coarse_pitch;
    for (int32_t i = 0; i < 2; ++i) {
      // One coarse sample yields a 2 x 2 patch: itself, then the averages with its right, lower
      // and all three neighbours. For 10 and 20 above 30 and 40 that is 10, 15, 20 and 25. A cell
      // thus reads 3 x 3 coarse samples.
      const int32_t expanded[4] = {p[i], (p[i] + p[i + 1] + 1) >> 1, (p[i] + q[i] + 1) >> 1,
                                   (p[i] + p[i + 1] + q[i] + q[i + 1] + 2) >> 2};
      for (int32_t k = 0; k < 4; ++k) {
        uint8_t& o = output[ptrdiff_t{2 * j + k / 2} * output_pitch + 2 * i + k % 2];
        const int32_t u = expanded[k];
        // The same blend towards the expanded value: o = 100, u = 110 and level 64 give 108.
        o = clamp_u8(u + (((o - u) * level + 128) >> 8));
      }
    }
  }
  return 1;
}

void PL31NL_OneBlock(const uint8_t* source, int32_t source_pitch, uint8_t* output,
                     int32_t output_pitch, uint32_t format, int32_t cell, int32_t steps,
                     int32_t radius, int32_t level, int32_t map_value, int32_t decay,
                     const PL31NLTable* table, void*) {
  // The positive map value is a precondition of the division that forms the scale below.
  if ((format != kBlockU8 && format != kBlockI8) || table == nullptr || map_value <= 0) return;
  const uint8_t* compare = cell == 4 ? source - 2 - 2 * ptrdiff_t{source_pitch} : source;
  auto difference = [&](int32_t dx, int32_t dy) {
    return PL31DiffAbsSum(compare + dx + ptrdiff_t{dy} * source_pitch, source_pitch, compare,
                          source_pitch, format);
  };
  Candidate candidates[kMaxCandidates];
  int32_t count = 0;
  candidates[count++] = {0, 0, 0};
  if (radius == 1) {
    // The neighbours in the order (-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, 1), (1, -1),
    // (-1, 1); the diagonal kernels give plain sums, squared here.
    int32_t pair[2];
    const bool is_signed = format == kBlockI8;
    (is_signed ? PL31DiffAbsSum_H8_I8_Arm : PL31DiffAbsSum_H8_U8_Arm)(compare, source_pitch, pair);
    candidates[count++] = {pair[0], -1, 0};
    candidates[count++] = {pair[1], 1, 0};
    (is_signed ? PL31DiffAbsSum_V8_I8_Arm : PL31DiffAbsSum_V8_U8_Arm)(compare, source_pitch, pair);
    candidates[count++] = {pair[0], 0, -1};
    candidates[count++] = {pair[1], 0, 1};
    (is_signed ? PL31DiffAbsSum_DL8_I8_Arm : PL31DiffAbsSum_DL8_U8_Arm)(compare, source_pitch,
                                                                        pair);
    // Brings the diagonals to the scale of the other differences: a sum of 80 becomes 6400 / 64 =
    // 100.
    candidates[count++] = {(pair[0] * pair[0]) >> 6, -1, -1};
    candidates[count++] = {(pair[1] * pair[1]) >> 6, 1, 1};
    (is_signed ? PL31DiffAbsSum_DR8_I8_Arm : PL31DiffAbsSum_DR8_U8_Arm)(compare, source_pitch,
                                                                        pair);
    candidates[count++] = {(pair[0] * pair[0]) >> 6, 1, -1};
    candidates[count++] = {(pair[1] * pair[1]) >> 6, -1, 1};
  } else {
    for (int32_t dy = -radius; dy <= radius; ++dy) {
      for (int32_t dx = -radius; dx <= radius; ++dx) {
        // Radius 3 gives 49 candidates with the cell itself. A larger radius fills the array in
        // row order, and offsets beyond the 64th are dropped.
        if ((dx != 0 || dy != 0) && count < kMaxCandidates) {
          candidates[count++] = {difference(dx, dy), dx, dy};
        }
      }
    }
  }
  if (steps > 0) {
    Candidate best = {0, 0, 0};
    bool found = false;
    for (int32_t k = 1; k < count; ++k) {
      const Candidate& c = candidates[k];
      // The walk starts from the best cell on the outermost ring, since inner ones would lead back
      // over offsets already listed. On a tie the first one found stays.
      if (std::max(std::abs(c.dx), std::abs(c.dy)) != radius) continue;
      if (!found || c.difference < best.difference) best = c;
      found = true;
    }
    for (int32_t step = 0; step < steps && count + 3 <= kMaxCandidates; ++step) {
      // Tries the next cell outward and two beside it on the same ring: from (1, 0) these are (2,
      // 0), (2, -1) and (2, 1), and from (1, 1) they are (2, 2), (1, 2) and (2, 1).
      const int32_t ax = best.dx + sign(best.dx);
      const int32_t ay = best.dy + sign(best.dy);
      int32_t bx = ax, by = ay, cx = ax, cy = ay;
      if (std::abs(ay) < std::abs(ax)) {
        by = ay - 1;
        cy = ay + 1;
      } else if (std::abs(ax) < std::abs(ay)) {
        bx = ax - 1;
        cx = ax + 1;
      } else {
        bx = ax < 0 ? ax + 1 : ax - 1;
        cy = ay < 0 ? ay + 1 : ay - 1;
      }
      const Candidate a = {difference(ax, ay), ax, ay};
      const Candidate b = {difference(bx, by), bx, by};
      const Candidate c = {difference(cx, cy), cx, cy};
      candidates[count++] = a;
      candidates[count++] = b;
      candidates[count++] = c;
      // The best of the three becomes the next start even if it is worse than the last one, so the
      // walk does not stop early. Ties favour a, then b.
      best = a;
      if (b.difference < best.difference) best = b;
      if (c.difference < a.difference && c.difference < b.difference) best = c;
    }
  }
  // A higher map value makes the scale smaller, so the same difference lands earlier in the weight
  // table. With decay 40, map value 10 gives 1024 and a difference of 100 reads entry 6; map value
  // 20 gives 512 and entry 3.
  const int64_t scale =
      (static_cast<uint32_t>(decay) * 256u + static_cast<uint32_t>(map_value) / 2) /
      static_cast<uint32_t>(map_value);
  Candidate kept[kMaxCandidates];
  int32_t weights[kMaxCandidates];
  int32_t kept_count = 0;
  int32_t total = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int64_t index = (int64_t{candidates[k].difference} * scale + 8192) >> 14;
    // An index past the table counts as weight 0. Dropping such candidates also keeps the count
    // low, which decides between 16-bit and 32-bit sums.
    if (index < 0 || index >= table->length || table->weights[index] == 0) continue;
    kept[kept_count] = candidates[k];
    weights[kept_count] = table->weights[index];
    total += weights[kept_count];
    ++kept_count;
  }
  // Without a kept candidate the total would be a divisor of 0, so the cell keeps its current
  // samples.
  if (kept_count == 0) return;
  if (format == kBlockU8) {
    weighted_mean<false>(source, source_pitch, output, output_pitch, cell, kept, weights,
                         kept_count, total, level);
  } else {
    weighted_mean<true>(source, source_pitch, output, output_pitch, cell, kept, weights, kept_count,
                        total, level);
  }
}

}  // extern "C"
}  // namespace quarnel
