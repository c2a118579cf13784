/*
 * Loads a lookup-table Haar cascade, works out once where each classifier's rectangles fall in a
 * patch integral, and then tests windows against the stages. The loader parses the table and
 * reserves the arrays, fpqf_qfInitialCascade fills the corner offsets for every scale and
 * rotation, and qfSetImagesForHaarClassifierCascade points the variance corners at one scale.
 * Those three calls come in that order before qfRunLUTHaarClassifierCascade, and the last of them
 * is repeated whenever the scale changes. Stages keep pointers into the table, and a mirrored
 * cascade also into its parent's, so both tables must outlive the cascade.
 */
#include "detect/haar_cascade.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/containers/qf_held.h"
#include "base/numeric.h"
#include "detect/blocks.h"
#include "detect/cascade_head.h"
#include "detect/fixed_point.h"
#include "detect/sparse_cascade.h"
#include "detect/square_root.h"

namespace quarnel {
namespace {

// The rectangle words plus two int32 lookup values: 20 bytes for kHaarQuarters with its three
// words, 16 for the other kinds.
int32_t record_bytes(int32_t kind) { return 4 * haar_rect_words(kind) + 8; }

// The Q10 factor that scales table coordinates, and the side of the scaled window in pixels, which
// the turns need.
struct Scale {
  int32_t q;
  int32_t side;
};

// Scale k of n: 1.2^(n - 1) down to 1 by the double nearest 1 / 1.2.
Scale scale_of(int32_t index, int32_t count, int32_t window) {
  // Index 0 is the largest window and index count - 1 is back at about the base size. The corner
  // arrays and scale_index use this same order.
  double scale = 1.0;
  for (int32_t i = 1; i < count; ++i) scale *= kScaleRatio;
  for (int32_t i = 0; i < index; ++i) scale *= kInverseScaleRatio;
  return {to_int(scale * kQ10), to_int(window * scale + 0.5)};
}

// Turns a box within a square of the given side; a quarter turn also swaps width and height. With
// side 20, {2, 3, 4, 5} becomes {3, 14, 5, 4} under kTurn90, {12, 2, 5, 4} under kTurn270 and {14,
// 12, 4, 5} under kTurn180.
HaarBox turned(const HaarBox& box, int32_t rotation, int32_t side) {
  switch (rotation) {
    case kTurn90:
      return {box.y, side - box.x - box.width, box.height, box.width};
    case kTurn270:
      return {side - box.y - box.height, box.x, box.height, box.width};
    case kTurn180:
      return {side - box.x - box.width, side - box.y - box.height, box.width, box.height};
    default:
      return box;
  }
}

// Walks a table's stages: visit(stage index, header, records, block A, block B or null).
template <typename Visit>
int32_t walk(const uint8_t* table, bool mirrored, int64_t limit, Visit&& visit) {
  // Returns the bytes spanned, or 0 when the limit is too short or a count is negative. Stages
  // ahead of the failing one have been visited by then, so a visitor must not take a call as proof
  // that the whole table is good.
  if (limit < kSparseTableHeader) return 0;
  const int32_t stages = load<int32_t>(table + 4);
  int64_t offset = kSparseTableHeader;
  for (int32_t s = 0; s < stages; ++s) {
    if (offset + kHaarStageHeader > limit) return 0;
    const uint8_t* header = table + offset;
    // 64-bit totals keep large counts from overflowing before they are compared with the limit.
    int64_t records = 0, in_a = 0, weak = 0;
    for (int32_t k = 0; k < kHaarKinds; ++k) {
      const int32_t count = load<int32_t>(header + 4 + 4 * k);
      if (count < 0) return 0;
      records += int64_t{count} * record_bytes(k);
      if (haar_uses_block_a(k)) in_a += count;
      weak += count;
    }
    const uint8_t* record_start = header + kHaarStageHeader;
    const uint8_t* block_a = record_start + records;
    const uint8_t* block_b = block_a + in_a * 2 * kSparseBins;
    offset += kHaarStageHeader + records + in_a * 2 * kSparseBins;
    // A mirrored table stores no block B, so its next stage starts right after block A.
    if (!mirrored) offset += (weak - in_a) * 2 * kSparseBins;
    if (offset > limit) return 0;
    visit(s, header, record_start, block_a, mirrored ? nullptr : block_b);
  }
  return static_cast<int32_t>(offset);
}

}  // namespace

// Each shape is built from sizes rounded once and then reused, instead of rounding every edge by
// itself. The weighted areas therefore cancel to zero on an even patch at any scale;
// kHaarDiagonalSized is the exception, as its two boxes keep their own sizes.
int32_t haar_terms(int32_t kind, const uint32_t* words, int32_t q, int32_t side, int32_t rotation,
                   HaarTerm* terms) {
  auto R = [q](int32_t v) { return q10_round(v * q); };
  auto half = [](int32_t v) { return (v + 1) >> 1; };
  const HaarBox a = decode_box(words[0]), b = decode_box(words[1]);
  int32_t n = 2;
  switch (kind) {
    case kHaarHalvesX: {
      // The scaled dividing line is the anchor and the halves are laid out from it. Rounding the
      // half width up can push the left one out of the window: with q 1474, a.x 0, a.width 2 and
      // b.width 1, c is 2, the line is at 1 and x is -1.
      const int32_t c = half(R(a.width)), x = R(a.x + b.width) - c, y = R(a.y), h = R(a.height);
      terms[0] = {{x, y, c, h}, 1};
      terms[1] = {{x + c, y, c, h}, -1};
      break;
    }
    case kHaarHalvesY: {
      const int32_t hh = half(R(a.height)), x = R(a.x), y = R(a.y + b.height) - hh, w = R(b.width);
      terms[0] = {{x, y, w, hh}, 1};
      terms[1] = {{x, y + hh, w, hh}, -1};
      break;
    }
    case kHaarThirdsX: {
      // The middle column sets the unit: the whole is rebuilt as exactly 3 * t, so -1 * 3t + 3 * t
      // is zero. Scaling a.width separately could miss that by a pixel.
      const int32_t t = R(b.width), x = R(b.x) - t, y = R(a.y), h = R(a.height);
      terms[0] = {{x, y, 3 * t, h}, -1};
      terms[1] = {{x + t, y, t, h}, 3};
      break;
    }
    case kHaarThirdsY: {
      const int32_t t = R(b.height), x = R(a.x), y = R(b.y) - t, w = R(a.width);
      terms[0] = {{x, y, w, 3 * t}, -1};
      terms[1] = {{x, y + t, w, t}, 3};
      break;
    }
    case kHaarQuarters: {
      const HaarBox c = decode_box(words[2]);
      const int32_t cw = half(R(a.width)), ch = half(R(a.height));
      // The third word's x and y give the centre where the four quadrants meet; its width and
      // height are not read.
      const int32_t x = R(c.x) - cw, y = R(c.y) - ch;
      terms[0] = {{x, y, cw, ch}, 1};
      terms[1] = {{x + cw, y, cw, ch}, -1};
      terms[2] = {{x, y + ch, cw, ch}, -1};
      terms[3] = {{x + cw, y + ch, cw, ch}, 1};
      n = 4;
      break;
    }
    case kHaarDiagonal: {
      // Doubling before scaling and halving afterwards rounds the size up on a tie, the same way
      // as for the halves.
      const int32_t w = half(R(2 * a.width)), h = half(R(2 * a.height));
      HaarBox first{}, second{};
      // Boxes that share an edge coordinate, or are offset by half a height, do not meet at a
      // corner, so each is placed by itself. In the other two cases both are hung from one scaled
      // corner, which keeps rounding from opening a gap or an overlap between them.
      if (a.x == b.x || a.y == b.y || b.y - a.y == a.height >> 1) {
        first = {R(a.x), R(a.y), w, h};
        second = {R(b.x), R(b.y), w, h};
      } else if (a.x < b.x) {
        second = {R(b.x), R(b.y), w, h};
        first = {R(b.x) - w, R(b.y) - h, w, h};
      } else {
        // Here the first box lies up and to the right of the second, and the shared corner is
        // (a.x, b.y).
        first = {R(a.x), R(b.y) - h, w, h};
        second = {R(a.x) - w, R(b.y), w, h};
      }
      terms[0] = {first, -1};
      terms[1] = {second, 1};
      break;
    }
    case kHaarDiagonalSized: {
      const int32_t w1 = R(a.width), h1 = R(a.height), w2 = R(b.width), h2 = R(b.height);
      // The boxes meet at b's top left corner when b starts at or beyond a's right edge, otherwise
      // at (a.x, b.y).
      if (b.x >= a.x + a.width) {
        terms[0] = {{R(b.x) - w1, R(b.y) - h1, w1, h1}, -1};
        terms[1] = {{R(b.x), R(b.y), w2, h2}, 1};
      } else {
        terms[0] = {{R(a.x), R(b.y) - h1, w1, h1}, -1};
        terms[1] = {{R(a.x) - w2, R(b.y), w2, h2}, 1};
      }
      break;
    }
    case kHaarPlacedThirdsX: {
      // The middle column keeps its own scaled position, so it need not sit centred in the whole;
      // the areas still cancel.
      const int32_t t = R(b.width);
      terms[0] = {{R(a.x), R(a.y), 3 * t, R(a.height)}, -1};
      terms[1] = {{R(b.x), R(a.y), t, R(a.height)}, 3};
      break;
    }
    case kHaarPlacedThirdsY: {
      const int32_t t = R(b.height);
      terms[0] = {{R(a.x), R(a.y), R(a.width), 3 * t}, -1};
      terms[1] = {{R(a.x), R(b.y), R(a.width), t}, 3};
      break;
    }
    case kHaarFourthsX: {
      // The shift rounds down, so a scaled width of 11 gives t = 2 and a feature 8 pixels wide.
      // The three other columns start right after the single one when it is the leftmost, and at
      // a.x otherwise.
      const int32_t t = R(a.width) >> 2, h = R(a.height);
      terms[0] = {{R(b.x), R(a.y), t, h}, 3};
      terms[1] = {
          a.x == b.x ? HaarBox{R(b.x) + t, R(a.y), 3 * t, h} : HaarBox{R(a.x), R(a.y), 3 * t, h},
          -1};
      break;
    }
    default: {  // kHaarFourthsY.
      const int32_t t = R(a.height) >> 2;
      // The whole includes the chosen row, hence weight 4 here where kHaarFourthsX has 3.
      terms[0] = {{R(a.x), R(a.y), R(a.width), 4 * t}, -1};
      terms[1] = {{R(a.x), R(b.y), R(a.width), t}, 4};
      break;
    }
  }
  for (int32_t t = 0; t < n; ++t) terms[t].box = turned(terms[t].box, rotation, side);
  // Under a quarter turn the terms are moved back inside the window: the shapes of the kinds up to
  // the quarters as one, the others each on its own.
  if (rotation == kTurn90 || rotation == kTurn270) {
    if (kind <= kHaarQuarters) {
      // Starting from 0 means that only negative coordinates cause a shift. All terms move by the
      // same amount, so parts that touch stay touching. Upright and half-turned features are not
      // shifted and can keep a coordinate of -1.
      int32_t low_x = 0, low_y = 0;
      for (int32_t t = 0; t < n; ++t) {
        low_x = std::min(low_x, terms[t].box.x);
        low_y = std::min(low_y, terms[t].box.y);
      }
      for (int32_t t = 0; t < n; ++t) terms[t].box.x -= low_x, terms[t].box.y -= low_y;
    } else {
      for (int32_t t = 0; t < n; ++t) {
        terms[t].box.x = std::max(terms[t].box.x, 0);
        terms[t].box.y = std::max(terms[t].box.y, 0);
      }
    }
  }
  return n;
}

// Right and bottom are exclusive, as an integral needs. With pitch 100, {2, 3, 4, 5} gives 302,
// 306, 802 and 806. The offsets are held in 16 bits, so the bottom right one may not exceed 32767,
// which bounds the pitch for a given window side.
HaarCorners corners_of(const HaarBox& box, int32_t pitch) {
  const int32_t top = box.y * pitch, bottom = (box.y + box.height) * pitch;
  return {static_cast<int16_t>(top + box.x), static_cast<int16_t>(top + box.x + box.width),
          static_cast<int16_t>(bottom + box.x), static_cast<int16_t>(bottom + box.x + box.width)};
}

// Runs the loader's own walk with an empty visitor, so the size check and the parse cannot
// disagree about the layout.
int32_t haar_table_bytes(const uint8_t* table, int32_t size, bool mirrored) {
  return walk(table, mirrored, size,
              [](int32_t, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*) {});
}

extern "C" {

// A non-null parent marks the table as mirrored. The table's length is not known here, so the
// caller must already know that it is complete, for example from haar_table_bytes.
HaarCascade* fpqf_LoadLUTHidCascade(MemHandle memory, const HaarCascade* parent,
                                    const uint8_t* table, int32_t scale_count) {
  const bool mirrored = parent != nullptr;
  auto head = cascade_head<HaarCascade, HaarStage>(memory, parent, table, scale_count);
  if (!head) return nullptr;
  HaarCascade* cascade = head.record.get();
  // The square of the variance window's width (the windows are square).
  fill_window_areas(cascade->window_areas, scale_count, cascade->window_width,
                    cascade->window_width);
  int64_t total_weak = 0;
  walk(table, mirrored, kUnsizedTable,
       [&](int32_t s, const uint8_t* header, const uint8_t* records, const uint8_t* block_a,
           const uint8_t* block_b) {
         HaarStage& stage = cascade->stages[s];
         stage.nWeak = load<int32_t>(header);
         for (int32_t k = 0; k < kHaarKinds; ++k)
           stage.count[k] = load<int32_t>(header + 4 + 4 * k);
         stage.threshold = load<int32_t>(header + 48);
         stage.records = records;
         stage.block_a = block_a;
         // stage_sum takes block B tables in classifier order, so a mirrored stage must have as
         // many classifiers of the block B kinds as its parent's stage, in the same order.
         stage.block_b = mirrored ? parent->stages[s].block_b : block_b;
         total_weak += stage.nWeak;
       });
  // One shared block: per weak its lookup parameters and kind, per rectangle its weight and its
  // corners at every scale and rotation.
  int64_t total_terms = 0;
  for (int32_t s = 0; s < cascade->stage_count; ++s) {
    HaarStage& stage = cascade->stages[s];
    stage.terms = 0;
    for (int32_t k = 0; k < kHaarKinds; ++k) stage.terms += stage.count[k] * haar_term_count(k);
    total_terms += stage.terms;
  }
  // Twelve bytes per weak are two lookup parameters and a kind; weights are padded to 4 bytes so
  // that the corners after them stay aligned. Nine two-rectangle weaks at five scales take 108 +
  // 20 + 18 * 4 * 5 * 8 = 3008 bytes.
  const int64_t bytes = total_weak * 12 + round_up<int64_t>(total_terms, 4) +
                        total_terms * kHaarRotations * scale_count * int64_t{sizeof(HaarCorners)};
  // Checked on the 64-bit total, before it is narrowed for the allocation.
  if (bytes >= kLargestCascadeBlock) return nullptr;
  auto shared = qf_allocation<int32_t>(memory, static_cast<uint32_t>(bytes));
  if (!shared) return nullptr;
  // The parameters must stay first in the block: the release function frees it through stage 0's
  // lookup_parameters. Weights and corners are just reserved here, since the corners depend on a
  // row pitch that fpqf_qfInitialCascade supplies.
  int32_t* parameters = shared.get();
  int32_t* kinds = parameters + 2 * total_weak;
  auto* weights = reinterpret_cast<int8_t*>(kinds + total_weak);
  auto* corners = reinterpret_cast<HaarCorners*>(weights + round_up<int64_t>(total_terms, 4));
  for (int32_t s = 0; s < cascade->stage_count; ++s) {
    HaarStage& stage = cascade->stages[s];
    stage.lookup_parameters = parameters;
    stage.kinds = kinds;
    stage.weights = weights;
    const uint8_t* record_at = stage.records;
    int32_t j = 0;
    for (int32_t k = 0; k < kHaarKinds; ++k) {
      for (int32_t n = 0; n < stage.count[k]; ++n, ++j) {
        const int32_t words = haar_rect_words(k);
        stage.kinds[j] = k;
        // The table stores 8192 minus the offset, so the same subtraction recovers it: a stored
        // 8000 gives 192.
        stage.lookup_parameters[2 * j] = kHaarLookupBias - load<int32_t>(record_at + 4 * words);
        stage.lookup_parameters[2 * j + 1] = load<int32_t>(record_at + 4 * words + 4);
        record_at += record_bytes(k);
      }
    }
    for (int32_t r = 0; r < kHaarRotations; ++r) {
      // Each rotation owns scale_count runs of stage.terms rectangles, so a window test reads one
      // contiguous run.
      stage.corners[r] = corners;
      corners += int64_t{scale_count} * stage.terms;
    }
    parameters += 2 * stage.nWeak;
    kinds += stage.nWeak;
    weights += stage.terms;
  }
  // The record now holds its blocks; FDReleaseLUTHaarCascade gives them back.
  static_cast<void>(shared.release());
  return head.release();
}

void FDReleaseLUTHaarCascade(MemHandle memory, HaarCascade** cascade, const void* region,
                             int32_t region_bytes) {
  if (!cascade || !*cascade) return;
  HaarCascade* record = *cascade;
  auto release = [&](void* block) { free_outside(memory, block, region, region_bytes); };
  if (record->stages) {
    // Every stage's arrays lie in the one block that starts here, so it is freed once, and before
    // the stages that hold its address. The table and a parent's block B are borrowed and stay
    // untouched.
    release(record->stages[0].lookup_parameters);
    release(record->stages);
  }
  release(record->window_areas);
  release(record);
  *cascade = nullptr;
}

// Rebuilds all the corner offsets from the table records, so it has to run again if image A's row
// pitch changes.
void fpqf_qfInitialCascade(HaarCascade* cascade, const QfImage* image_a, const QfImage* image_b,
                           const QfImage* image_c) {
  qf_get_mat(image_a, &cascade->image_a, nullptr);
  qf_get_mat(image_b, &cascade->image_b, nullptr);
  qf_get_mat(image_c, &cascade->image_c, nullptr);
  cascade->row_pitch = image_a->widthStep / 4;
  for (int32_t s = 0; s < cascade->stage_count; ++s) {
    HaarStage& stage = cascade->stages[s];
    const uint8_t* record = stage.records;
    int32_t first = 0;
    for (int32_t j = 0; j < stage.nWeak; ++j) {
      const int32_t kind = stage.kinds[j];
      // The third word is set, and read by haar_terms, for kHaarQuarters alone.
      uint32_t words[3];
      for (int32_t w = 0; w < haar_rect_words(kind); ++w) words[w] = load<uint32_t>(record + 4 * w);
      record += record_bytes(kind);
      for (int32_t i = 0; i < cascade->scale_count; ++i) {
        const Scale scale = scale_of(i, cascade->scale_count, cascade->window_width);
        for (int32_t r = 0; r < kHaarRotations; ++r) {
          HaarTerm terms[kHaarMaxRects];
          const int32_t n = haar_terms(kind, words, scale.q, scale.side, r, terms);
          // Rectangles are ordered by scale and then by classifier; first counts those of the
          // stage's earlier classifiers.
          HaarCorners* out = stage.corners[r] + int64_t{i} * stage.terms + first;
          for (int32_t t = 0; t < n; ++t) {
            out[t] = corners_of(terms[t].box, cascade->row_pitch);
            // Weights depend on the kind and not on scale or rotation, so one pass stores them for
            // all.
            if (i == 0 && r == 0) stage.weights[first + t] = static_cast<int8_t>(terms[t].weight);
          }
        }
      }
      first += haar_term_count(kind);
    }
  }
}

// Stores addresses for a window at (0, 0); the run adds its own offset. They hold for one scale,
// which must match the scale_index of the runs that follow. A null cascade or a scale of zero or
// less leaves the earlier corners in place.
void qfSetImagesForHaarClassifierCascade(HaarCascade* cascade, int32_t, double scale) {
  if (!cascade || scale <= 0) return;
  const auto [border, width, height] =
      variance_window(cascade->window_width, cascade->window_height, scale);
  const int32_t rows[4] = {border, border, border + height, border + height};
  const int32_t columns[4] = {border, border + width, border, border + width};
  // B comes before A because the run reads B at corners 0 to 3 and A at 4 to 7.
  const QfMat* images[3] = {&cascade->image_b, &cascade->image_a, &cascade->image_c};
  for (int32_t m = 0; m < 3; ++m) {
    int32_t bytes = m == 1 ? 4 : 2;
    if (m == 0) bytes = mat_element_type(images[m]->type) == kElement64s ? 8 : 4;
    for (int32_t c = 0; c < 4; ++c)
      cascade->corners[4 * m + c] =
          images[m]->data ? images[m]->data + rows[c] * images[m]->step + columns[c] * bytes
                          : nullptr;
  }
}

}  // extern "C"

namespace {

// Adds up one table entry per classifier. corners must already point at the run for the wanted
// scale and rotation, and origin at the window's top left element in image A.
int32_t stage_sum(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                  const int32_t* origin) {
  int32_t sum = 0;
  const uint8_t* table_a = stage->block_a;
  const uint8_t* table_b = stage->block_b;
  int32_t first = 0;
  for (int32_t j = 0; j < stage->nWeak; ++j) {
    const int32_t terms = haar_term_count(stage->kinds[j]);
    const int32_t value = haar_value(corners + first, stage->weights + first, terms, origin);
    first += terms;
    const int32_t bin = sparse_bin(stage->lookup_parameters[2 * j],
                                   stage->lookup_parameters[2 * j + 1], inv, value);
    // A reference, so that the advance below moves the cursor of the block just read. Blocks A and
    // B each hold tables for their own kinds alone and are stepped through independently.
    const uint8_t*& table = haar_uses_block_a(stage->kinds[j]) ? table_a : table_b;
    sum = wrapping_add(sum, load<int16_t>(table + 2 * bin));
    table += 2 * kSparseBins;
  }
  return sum;
}

}  // namespace

extern "C" {

// This and the three functions after it share one body and give equal results for equal arguments.
int32_t qfComputeStageSum(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                          const int32_t* origin) {
  return stage_sum(stage, corners, inv, origin);
}
int32_t qfComputeStageSum2(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                           const int32_t* origin) {
  return stage_sum(stage, corners, inv, origin);
}
int32_t qfComputeStageSum3(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                           const int32_t* origin) {
  return stage_sum(stage, corners, inv, origin);
}
int32_t qfComputeStageSum4(const HaarStage* stage, const HaarCorners* corners, int32_t inv,
                           const int32_t* origin) {
  return stage_sum(stage, corners, inv, origin);
}

// Returns kCascadeFlat for a window without contrast, kCascadePassed when all stages pass, and
// otherwise minus the index of the failing stage. Failing the first stage thus returns 0, not a
// negative number. A failed window leaves score unwritten.
int32_t qfRunLUTHaarClassifierCascade(const HaarCascade* cascade, int32_t x, int32_t y,
                                      int32_t orientation, int32_t scale_index, int32_t* score) {
  const int32_t pitch_a = cascade->row_pitch;
  const int32_t offset_a = y * pitch_a + x;
  auto a = [&](int c) {
    return load<int32_t>(cascade->corners[4 + c] + 4 * static_cast<ptrdiff_t>(offset_a));
  };
  const auto sum = static_cast<uint32_t>(a(0) - a(1) - a(2) + a(3));
  const bool wide = mat_element_type(cascade->image_b.type) == kElement64s;
  // Image B has its own element size and step, so its offset cannot be shared with image A.
  const int32_t pitch_b = cascade->image_b.step / (wide ? 8 : 4);
  const ptrdiff_t offset_b = static_cast<ptrdiff_t>(y) * pitch_b + x;
  uint64_t squares;
  if (wide) {
    auto b = [&](int c) { return load<uint64_t>(cascade->corners[c] + 8 * offset_b); };
    squares = b(0) - b(1) - b(2) + b(3);
  } else {
    auto b = [&](int c) { return load<uint32_t>(cascade->corners[c] + 4 * offset_b); };
    // Unsigned 32-bit differences stay right even if the integral has wrapped, as long as the
    // window's own square sum fits in 32 bits.
    squares = static_cast<uint32_t>(b(0) - b(1) - b(2) + b(3));
  }
  const int32_t area = cascade->window_areas[scale_index];
  // This is the area squared times the variance, which avoids a division. Four pixels 1, 1, 3, 3
  // have sum 8 and square sum 20, giving 4 * 20 - 64 = 16 for a variance of 1.
  const int64_t variance = static_cast<int64_t>(static_cast<uint64_t>(area) * squares) -
                           static_cast<int64_t>(sum) * static_cast<int32_t>(sum);
  if (variance <= 0) {
    if (score) *score = 0;
    return kCascadeFlat;
  }
  const int32_t inv = inverse_deviation(variance);
  const auto* origin = reinterpret_cast<const int32_t*>(cascade->image_a.data) + offset_a;
  const int32_t rotation = turn_of(orientation);
  int32_t margin = 0;
  for (int32_t k = 0; k < cascade->stage_count; ++k) {
    const HaarStage* stage = &cascade->stages[k];
    const HaarCorners* corners = stage->corners[rotation] + int64_t{scale_index} * stage->terms;
    const int32_t excess = stage_sum(stage, corners, inv, origin) - stage->threshold;
    // A sum equal to the threshold fails too.
    if (excess <= 0) return -k;
    // Each stage's excess is cut to whole units of 1024 before averaging: 3000, 1000 and 5000 add
    // 2, 0 and 4, for a score of 2.
    margin += excess >> 10;
  }
  if (score) *score = margin / cascade->stage_count;
  return kCascadePassed;
}

}  // extern "C"
}  // namespace quarnel
