/*
 * Loads the packed open-eye table into a single memory block and evaluates windows against it. The
 * loader first measures the table with loaded_size, then carves the block into arrays in the same
 * order and sizes. Before a window can be evaluated, lut_layout has to turn the packed rectangles
 * into pointers into a sum image, and the caller has to set the sum header and the corner
 * pointers. The evaluator then normalises each feature by the window's deviation, looks up a
 * response and compares stage sums with thresholds. Index 0 is the largest scale in each array
 * kept by scale.
 */
#include "features/eye/lut_cascade.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "base/resize/zoom.h"
#include "features/cascades/hid_cascade.h"

namespace quarnel {
namespace {

// Byte offsets in the table: its head {size word, stages, window width, window height}, then the
// stages, each {features, type counts c1..c11, threshold} before its features of 208 bytes (212
// for type 5, with its third rectangle).
constexpr size_t kTableStages = 4, kTableWidth = 8, kTableHeight = 12, kTableHead = 16;
// Eleven type counts of 4 bytes start at offset 4, which puts the threshold at 48 and the first
// feature at 52.
constexpr size_t kStageTypeCounts = 4, kStageThreshold = 48, kStageHead = 52;
// Two packed rectangles (8), 48 responses (192) and two bin parameters (8).
constexpr size_t kFeatureBytes = 208;
// With this cap on each type, eleven counts add up to at most 180224, so the int32 total cannot
// overflow.
constexpr int32_t kMaxFeatures = 1 << 14;
constexpr int32_t kMaxScales = 16;

size_t feature_bytes(int32_t type) { return kFeatureBytes + (type == 5 ? 4 : 0); }
// Rounds up to a multiple of 8, so 13 becomes 16. Each part of the block then starts at an offset
// fit for pointers and int64 values.
constexpr size_t aligned(size_t bytes) { return (bytes + 7) & ~size_t{7}; }

struct Rect8 {
  int32_t x, y, width, height;
};
// The lowest byte is x: 0x0A080402 gives x = 2, y = 4, width 8 and height 10.
Rect8 unpack(uint32_t word) {
  return {static_cast<int32_t>(word & 0xFF), static_cast<int32_t>((word >> 8) & 0xFF),
          static_cast<int32_t>((word >> 16) & 0xFF), static_cast<int32_t>(word >> 24)};
}

// Bytes the loaded record needs, or 0 for a malformed table.
size_t loaded_size(const uint8_t* table, int32_t scale_count) {
  const int32_t stages = load<int32_t>(table + kTableStages);
  // The window needs at least 3 cells a side, since the deviation is taken over the window less
  // one cell on each edge.
  if (stages < 1 || stages > 64 || load<int32_t>(table + kTableWidth) < 3 ||
      load<int32_t>(table + kTableHeight) < 3)
    return 0;
  // This sum has to list the same parts as the take calls in the loader; a part added there and
  // not here would run past the block.
  size_t bytes = aligned(sizeof(LutCascade)) + aligned(8 * size_t(scale_count)) +
                 aligned(4 * size_t(scale_count)) + aligned(sizeof(LutStage) * size_t(stages));
  const uint8_t* at = table + kTableHead;
  for (int32_t s = 0; s < stages; ++s) {
    const int32_t count = load<int32_t>(at);
    int32_t total = 0;
    for (int32_t t = 0; t < kLutTypes; ++t) {
      const int32_t typed = load<int32_t>(at + kStageTypeCounts + 4 * t);
      if (typed < 0 || typed > kMaxFeatures) return 0;
      total += typed;
    }
    if (count < 1 || count > kMaxFeatures || total != count) return 0;
    // Features vary in size by type, so the next stage is found by adding up the bytes of each
    // type's features.
    size_t skip = kStageHead;
    for (int32_t t = 0; t < kLutTypes; ++t)
      skip += size_t(load<int32_t>(at + kStageTypeCounts + 4 * t)) * feature_bytes(t + 1);
    at += skip;
    const size_t n = size_t(count);
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the layout table holds one pointer a scale.
    bytes += aligned(12 * n) + aligned(sizeof(LutLayout*) * size_t(scale_count)) +
             size_t(scale_count) * aligned(sizeof(LutLayout) * n) + aligned(8 * n) +
             aligned(4 * kLutBins * n) + aligned(n);
  }
  return bytes;
}

// Sum over a rectangle from its four corners. One of a and e runs along a row and the other down
// the columns, in elements, and the result is the same whichever is which. Unsigned arithmetic
// lets wrapped corner values cancel.
int32_t box(const int32_t* p, int32_t a, int32_t e) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) - static_cast<uint32_t>(p[a]) -
                              static_cast<uint32_t>(p[e]) + static_cast<uint32_t>(p[a + e]));
}

}  // namespace

void lut_scale_factors(int32_t scale_count, int32_t* factors) {
  double scale = kLutSmallestScale;
  if (scale_count > 1) scale *= std::pow(kLutScaleStep, scale_count - 1);
  // Three scales run 2.0114, 1.7490 and 1.5209 and give factors 2059, 1790 and 1557. The limit
  // sits slightly below the last scale to absorb rounding.
  for (int32_t i = 0; i < scale_count && scale > 1.520775; ++i) {
    factors[i] = static_cast<int32_t>(std::floor(scale * 1024));
    scale *= 0.8695652173913044;
  }
}

// Each shape weighs its boxes so that an evenly lit area gives 0. Types 1 and 2 subtract two
// neighbouring strips, and type 5 subtracts one diagonal pair of quarters from the other.
int32_t lut_feature_value(int32_t type, const LutLayout& l, int32_t offset) {
  const int32_t* p = l.first + offset;
  const int32_t a = l.step, e = l.extent;
  switch (type) {
    case 1:
    case 2:
      return static_cast<int32_t>(static_cast<uint32_t>(box(p, a, e)) -
                                  static_cast<uint32_t>(box(p + a, a, e)));
    case 3:
    case 4:
      // Three times the middle strip less all three strips, which equals twice the middle less the
      // two outer ones.
      return wrapping_mul(3, box(p + a, a, e)) - box(p, 3 * a, e);
    case 5:
      return box(p, a, e) - box(p + a, a, e) - box(p + e, a, e) + box(p + a + e, a, e);
    case 6:
      return box(l.second + offset, a, e) - box(p, a, e);
    case 7:
      // The second box of type 7 has its own shape, so it carries its own step and extent.
      return box(l.second + offset, l.second_step, l.second_extent) - box(p, a, e);
    case 8:
    case 9:
      return wrapping_mul(3, box(l.second + offset, a, e)) - box(p, 3 * a, e);
    default:
      // Types 10 and 11: four times the strip at second less the full run of four strips.
      return wrapping_mul(4, box(l.second + offset, a, e)) - box(p, 4 * a, e);
  }
}

LutLayout lut_feature_layout(int32_t type, uint32_t rect_a, uint32_t rect_b, int32_t c,
                             const int32_t* sums, int32_t stride) {
  const auto r = [c](int32_t v) { return zoom_q10(v, c); };
  const auto half = [&](int32_t v) { return (r(v) + 1) >> 1; };
  // 1365 / 4096 stands for a third: 18 pixels give (24570 + 2048) >> 12 = 6.
  const auto third = [&](int32_t v) { return (r(v) * 1365 + 2048) >> 12; };
  // One shift by 12 removes the Q10 scale and divides by four: factor 2048 and length 8 give 16896
  // >> 12 = 4.
  const auto quarter = [c](int32_t v) { return (c * v + 512) >> 12; };
  const auto h2 = [&](int32_t v) { return (r(2 * v) + 1) >> 1; };
  const auto at = [&](int32_t x, int32_t y) { return sums + ptrdiff_t(y) * stride + x; };
  const Rect8 a = unpack(rect_a), b = unpack(rect_b);
  LutLayout out = {at(r(a.x), r(a.y)), 0, 0, nullptr, 0, 0};
  const bool same_height = a.height == b.height;
  const auto split = [&](auto part, bool along_x) {
    // Equal heights mean the strips divide A's width; otherwise they divide A's height and the
    // width comes from B. along_x only picks which of the two sizes becomes step, the distance
    // from strip to strip.
    if (same_height) {
      out.step = along_x ? part(a.width) : stride * r(a.height);
      out.extent = along_x ? stride * r(a.height) : part(a.width);
    } else {
      out.step = along_x ? r(b.width) : stride * part(a.height);
      out.extent = along_x ? stride * part(a.height) : r(b.width);
    }
  };
  // The inner strip shares A's scaled edge on the undivided side and takes only its other
  // coordinate from B.
  const auto inner = [&]() { return same_height ? at(r(b.x), r(a.y)) : at(r(a.x), r(b.y)); };
  switch (type) {
    case 1:
    case 2:
      split(half, type == 1);
      break;
    case 3:
    case 4:
      split(third, type == 3);
      break;
    case 5:
      // The two halves cut A into four quarters; B plays no part in this layout.
      out.step = half(a.width);
      out.extent = stride * half(a.height);
      break;
    case 6: {
      // Both boxes of type 6 are read with A's size, so only the position of the second is worked
      // out below.
      const int32_t w = h2(a.width), h = h2(a.height);
      out.step = w;
      out.extent = stride * h;
      if (a.x == b.x) {
        out.second = at(r(a.x), r(b.y));
      } else if (a.y == b.y) {
        out.second = at(r(b.x), r(a.y));
      } else if (b.y - a.y == (a.height >> 1)) {
        out.second = at(r(b.x), r(b.y));
      } else if (a.x < b.x) {
        // Placed from A's scaled corner, not from B's own, so that rounding cannot open a gap or
        // an overlap between boxes that touch diagonally.
        out.second = at(r(a.x) + w, r(a.y) + h);
      } else {
        out.second = at(r(b.x), r(a.y) + h);
        // With B to the lower left, A is moved instead, so that its left edge meets B's right
        // edge.
        out.first = at(r(b.x) + w, r(a.y));
      }
      break;
    }
    case 7: {
      const int32_t w = r(a.width), h = r(a.height);
      if (a.x < b.x) {
        out.second = at(r(a.x) + w, r(a.y) + h);
      } else {
        // B is as wide as A is high, so its right edge lies h after its left edge.
        out.first = at(r(b.x) + h, r(a.y));
        out.second = at(r(b.x), r(a.y) + h);
      }
      out.step = w;
      out.extent = stride * h;
      // The second box is A turned on its side: 10 by 4 pixels becomes 4 by 10.
      out.second_step = h;
      out.second_extent = stride * w;
      break;
    }
    case 8:
    case 9:
      split(third, type == 8);
      out.second = inner();
      break;
    default:
      split(quarter, type == 10);
      out.second = inner();
      break;
  }
  return out;
}

// The layouts hold pointers into sums, so this has to run again for each new sum image, even one
// of the same size.
void lut_layout(LutCascade* cascade, const int32_t* sums, int32_t stride) {
  for (int32_t i = 0; i < cascade->scaleCount; ++i) {
    for (int32_t s = 0; s < cascade->stageCount; ++s) {
      const LutStage& stage = cascade->stages[s];
      for (int32_t f = 0; f < stage.featureCount; ++f)
        stage.layoutTable[i][f] =
            lut_feature_layout(stage.types[f], stage.featureRects[3 * f],
                               stage.featureRects[3 * f + 1], cascade->factors[i], sums, stride);
    }
  }
}

void lut_cascade_free(LutCascade** cascade) {
  if (!cascade || !*cascade) return;
  // The handle is stored inside the block, so it is read before the block goes. One free is enough
  // because the stages and their arrays share that block.
  MemHandle memory = (*cascade)->memory;
  STOLVO_ecl_qfFree(reinterpret_cast<void**>(cascade), memory);
}

extern "C" {

// The block is sized from the table; `kind` named block sizes of tables now unused.
LutCascade* STOLVO_ecl_LoadLUTHidCascade(MemHandle memory, const uint8_t* table,
                                         int32_t scale_count, int32_t) {
  if (!table || scale_count < 1 || scale_count > kMaxScales) return nullptr;
  const size_t bytes = loaded_size(table, scale_count);
  if (bytes == 0 || bytes > (1u << 30)) return nullptr;
  // Given back unless every feature of the table is sound.
  EclBytes owner(static_cast<uint8_t*>(STOLVO_ecl_qfAlloc(static_cast<uint32_t>(bytes), memory)),
                 memory);
  if (!owner) return nullptr;
  uint8_t* block = owner.get();
  auto* cascade = reinterpret_cast<LutCascade*>(block);
  uint8_t* place = block + aligned(sizeof(LutCascade));
  // Hands out the next part of the block. It checks no bound and relies on loaded_size having
  // counted the same parts.
  const auto take = [&place](size_t size) {
    uint8_t* part = place;
    place += aligned(size);
    return part;
  };
  cascade->memory = memory;
  cascade->stageCount = load<int32_t>(table + kTableStages);
  cascade->scaleCount = scale_count;
  cascade->windowWidth = load<int32_t>(table + kTableWidth);
  cascade->windowHeight = load<int32_t>(table + kTableHeight);
  cascade->areaTable = reinterpret_cast<int64_t*>(take(8 * size_t(scale_count)));
  cascade->factors = reinterpret_cast<int32_t*>(take(4 * size_t(scale_count)));
  double scale = kLutSmallestScale;
  // Runs from the smallest scale up but fills from the end, to match the other arrays. A window 20
  // cells wide and high gives 27 * 27 = 729 pixels at scale 1.520875.
  for (int32_t k = 0; k < scale_count; ++k, scale *= kLutScaleStep) {
    const auto high = static_cast<int32_t>(std::floor((cascade->windowHeight - 2) * scale + 0.5));
    const auto wide = static_cast<int32_t>(std::floor((cascade->windowWidth - 2) * scale + 0.5));
    cascade->areaTable[scale_count - 1 - k] = int64_t{high * wide};
  }
  lut_scale_factors(scale_count, cascade->factors);
  cascade->stages =
      reinterpret_cast<LutStage*>(take(sizeof(LutStage) * size_t(cascade->stageCount)));
  const uint8_t* at = table + kTableHead;
  for (int32_t s = 0; s < cascade->stageCount; ++s) {
    LutStage& stage = cascade->stages[s];
    const size_t n = size_t(load<int32_t>(at));
    stage.featureCount = static_cast<int32_t>(n);
    for (int32_t t = 0; t < kLutTypes; ++t)
      stage.typeCounts[t] = load<int32_t>(at + kStageTypeCounts + 4 * t);
    // Storing one less turns "reaches the threshold" into a test for a difference above zero.
    stage.thresholdMinusOne = load<int32_t>(at + kStageThreshold) - 1;
    stage.featureRects = reinterpret_cast<uint32_t*>(take(12 * n));
    stage.layoutTable =
        // NOLINTNEXTLINE(bugprone-sizeof-expression): one pointer a scale.
        reinterpret_cast<LutLayout**>(take(sizeof(LutLayout*) * size_t(scale_count)));
    for (int32_t i = 0; i < scale_count; ++i)
      stage.layoutTable[i] = reinterpret_cast<LutLayout*>(take(sizeof(LutLayout) * n));
    stage.binParams = reinterpret_cast<int32_t*>(take(8 * n));
    stage.luts = reinterpret_cast<int32_t*>(take(4 * kLutBins * n));
    stage.types = take(n);
    at += kStageHead;
    size_t f = 0;
    // Features lie in type order, so f runs on through all types while k restarts for each.
    for (int32_t t = 0; t < kLutTypes; ++t) {
      for (int32_t k = 0; k < stage.typeCounts[t]; ++k, ++f) {
        const int32_t type = t + 1;
        stage.types[f] = static_cast<uint8_t>(type);
        const int32_t rects = type == 5 ? 3 : 2;
        for (int32_t j = 0; j < rects; ++j)
          stage.featureRects[3 * f + j] = load<uint32_t>(at + 4 * j);
        const uint8_t* lut = at + 4 * rects;
        for (int32_t bin = 0; bin < kLutBins; ++bin)
          stage.luts[f * kLutBins + bin] = load<int32_t>(lut + 4 * bin);
        // 8192 is half of 1 << 14, so folding it in here makes the evaluator's shift by 14 round
        // to nearest.
        stage.binParams[2 * f] = 8192 - load<int32_t>(lut + 4 * kLutBins);
        stage.binParams[2 * f + 1] = load<int32_t>(lut + 4 * kLutBins + 4);
        const Rect8 a = unpack(stage.featureRects[3 * f]),
                    b = unpack(stage.featureRects[3 * f + 1]);
        // Type 6 reads both boxes with A's size, so their widths have to agree. One such feature
        // makes the whole load fail.
        if ((type == 6 && a.width != b.width) || (type == 7 && a.width == b.width)) return nullptr;
        at += feature_bytes(type);
      }
    }
  }
  // From here the caller owns the block and gives it back through lut_cascade_free.
  return reinterpret_cast<LutCascade*>(owner.release());
}

// Returns 1 for a pass, 0 for a flat window or a rejection by the first stage, and -t for a
// rejection by stage t, so only a comparison with 1 identifies a hit. A stage rejection leaves
// score untouched.
int32_t STOLVO_ecl_RunLUTHidCascade(const LutCascade* cascade, int32_t x, int32_t y,
                                    int32_t scale_index, int32_t* score) {
  const int32_t stride = cascade->sumHeader.step / 4;
  const int32_t offset = x + y * stride;
  const int32_t* const* s = cascade->sumCorners;
  const int32_t* const* q = cascade->squareSumCorners;
  const int64_t sum = static_cast<int32_t>(
      static_cast<uint32_t>(s[3][offset]) + static_cast<uint32_t>(s[0][offset]) -
      static_cast<uint32_t>(s[1][offset]) - static_cast<uint32_t>(s[2][offset]));
  // Read as unsigned, the sum of squares holds for up to 66051 pixels of value 255.
  const auto squares = static_cast<int64_t>(static_cast<uint32_t>(
      static_cast<uint32_t>(q[3][offset]) + static_cast<uint32_t>(q[0][offset]) -
      static_cast<uint32_t>(q[1][offset]) - static_cast<uint32_t>(q[2][offset])));
  // This is the variance times the squared pixel count. The pixels 0, 0, 10, 10 give 4 * 200 - 400
  // = 400, whose root 20 is four times the deviation of 5.
  const int64_t variance = cascade->areaTable[scale_index] * squares - sum * sum;
  if (variance <= 0) {
    if (score) *score = 0;
    return 0;
  }
  const auto deviation = static_cast<int32_t>(
      qmfb_qfSqrt64(static_cast<uint32_t>(variance), static_cast<uint32_t>(variance >> 32)));
  // A Q28 reciprocal replaces a division for each feature.
  const int32_t inverse = deviation > 0 ? (1 << 28) / deviation : 0;
  int32_t total = 0;
  for (int32_t t = 0; t < cascade->stageCount; ++t) {
    const LutStage& stage = cascade->stages[t];
    const LutLayout* layout = stage.layoutTable[scale_index];
    int32_t stage_sum = 0;
    for (int32_t f = 0; f < stage.featureCount; ++f) {
      const int32_t value = lut_feature_value(stage.types[f], layout[f], offset);
      const int32_t c = stage.binParams[2 * f], b = stage.binParams[2 * f + 1];
      // Value over deviation in Q14, less the table's offset. A value of 300 with deviation 2000
      // and offset 0 gives (300 * 134217 + 8192) >> 14 = 2458, about 0.15.
      const int32_t normalised =
          static_cast<int32_t>(static_cast<uint32_t>(wrapping_mul(value, inverse)) +
                               static_cast<uint32_t>(c)) >>
          14;
      // Adding 1 << 20 rounds the shift by 21. With b = 20000 the 2458 above falls in bin 23;
      // results beyond either end use the first or last bin.
      const int32_t bin = std::clamp(
          static_cast<int32_t>(static_cast<uint32_t>(wrapping_mul(b, normalised)) + (1u << 20)) >>
              21,
          0, kLutBins - 1);
      stage_sum += stage.luts[f * kLutBins + bin];
    }
    if (stage_sum - stage.thresholdMinusOne <= 0) return -t;
    // Only the margin counts: a stage sum of 8000 against a threshold of 5000 adds 3001 >> 10 = 2.
    total += (stage_sum - stage.thresholdMinusOne) >> 10;
  }
  if (score) *score = total;
  return 1;
}

// The partition's test for similar windows. For a width of 40, x may differ by 8 and the other
// width may be 33 to 48. Neighbouring scales, 1.15 apart, can therefore join, while scales two
// steps apart, 1.32, cannot do so directly.
int32_t STOLVO_ecl_IsEqualRect(const void* a_bytes, const void* b_bytes, void*) {
  const auto& a = *static_cast<const LutHit*>(a_bytes);
  const auto& b = *static_cast<const LutHit*>(b_bytes);
  return std::abs(b.x - a.x) <= (a.width + 2) / 5 && std::abs(b.y - a.y) <= (a.height + 2) / 5 &&
         b.width <= (6 * a.width + 2) / 5 && a.width <= (6 * b.width + 2) / 5;
}

}  // extern "C"
}  // namespace quarnel
