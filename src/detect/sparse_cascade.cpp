/*
 * Loads, binds and runs a cascade of lookup-table classifiers that read single pixels from a stack
 * of four image levels. Loading turns a byte table into stage records that point back into that
 * table, and allocates arrays for pixel offsets. Binding to images fills those arrays for each
 * turn of the window, and setting the corners prepares the window's variance. A run then adds up
 * table values stage by stage, scaled by the window's inverse deviation, and stops at the first
 * stage that falls short. The steps have to come in that order: load, bind, set corners, compute
 * deviations, run.
 */
#include "detect/sparse_cascade.h"

#include <cstddef>
#include <cstring>

#include "base/containers/qf_held.h"
#include "base/numeric.h"
#include "detect/blocks.h"
#include "detect/cascade_head.h"
#include "detect/fixed_point.h"
#include "detect/square_root.h"

namespace quarnel {
namespace {

// A variant is an image set and a turn in one number: 6 is 6 / 4 = 1, the second set, and 6 % 4 =
// 2, its third turn.
constexpr int32_t kVariants = 8;
// The variants of image set 2 follow the four turns of set 1.
constexpr int32_t kSecondSet = 4;

int32_t table_word(const uint8_t* table, int32_t offset) { return load<int32_t>(table + offset); }

// The parsed stage headers; returns the table bytes walked, or 0 when `limit` is passed.
template <typename Visit>
int32_t walk_table(const uint8_t* table, bool mirrored, int64_t limit, Visit&& visit) {
  // The number of stages lies inside the header, so the header has to fit before it is read.
  if (limit < kSparseTableHeader) return 0;
  const int32_t stages = table_word(table, 4);
  int64_t offset = kSparseTableHeader;
  for (int32_t s = 0; s < stages; ++s) {
    if (offset + kSparseStageHeader > limit) return 0;
    const uint8_t* block = table + offset;
    int32_t count[kSparseKinds];
    for (int32_t k = 0; k < kSparseKinds; ++k) count[k] = table_word(block, 8 + 4 * k);
    const int32_t weak = table_word(block, 0);
    // A negative count would move the offset backwards and spoil the limit check below.
    for (int32_t k = 0; k < kSparseKinds; ++k)
      if (count[k] < 0) return 0;
    const int64_t words = stage_feature_words(count);
    offset += kSparseStageHeader + 4 * words;
    const uint8_t* tail = table + offset;
    // A mirrored table has no biases or lookups of its own, so its next stage follows the feature
    // words directly. `tail` then points at that next stage and must not be used.
    if (!mirrored) offset += int64_t{weak} * kSparseWeakTail;
    if (offset > limit) return 0;
    // Called after the limit check, so a visitor sees just stages that lie wholly within `limit`.
    visit(s, block, count, tail);
  }
  return static_cast<int32_t>(offset);
}

// The byte offset of a cell from the window origin in an image stack.
int32_t cell_offset(uint32_t code, int32_t rotation, int32_t width, QfImage* const set[4]) {
  const SparseCell cell = rotate_cell(decode_cell(code), rotation, width);
  // Each level starts one full level-0 size after the one before, so the four images have to lie
  // in one block at that spacing, while rows advance by the level's own pitch. With a stride of
  // 4096 and a pitch of 32, level 1, y 3, x 5 gives 4096 + 96 + 5 = 4197.
  const QfImage* level = set[0];
  const int32_t stride = level->widthStep * level->height;
  const int32_t pitch = set[cell.level & 3]->widthStep;
  return cell.level * stride + cell.y * pitch + cell.x;
}

// Walks the feature words of all stages for the given variants and hands `entry` the two byte
// offsets of each word: the low 16 bits code the first cell, the high 16 the second. The offsets
// hold for the pitches and heights of these images, so images of another layout need a new
// binding.
template <typename Entry>
void bind_offsets(SparseCascade& cascade, int32_t first_variant, int32_t variants,
                  QfImage* const* const sets[2], Entry&& entry) {
  for (int32_t s = 0; s < cascade.stage_count; ++s) {
    const SparseStage& stage = cascade.stages[s];
    const int32_t words = stage_feature_words(stage.count);
    for (int32_t v = first_variant; v < first_variant + variants; ++v) {
      QfImage* const* set = sets[v / kSecondSet];
      for (int32_t i = 0; i < words; ++i) {
        const uint32_t word = load<uint32_t>(stage.features + i);
        const int32_t a = cell_offset(word & 0xFFFF, v % kSecondSet, cascade.window_width, set);
        const int32_t b = cell_offset(word >> 16, v % kSecondSet, cascade.window_width, set);
        entry(stage.offsets[v], i, a, b);
      }
    }
  }
}

// The corners are computed from these headers, so qfSetImagesForSparseClassifierCascade has to run
// again after new integrals are kept.
void keep_integrals(SparseCascade& cascade, const QfImage* first, const QfImage* square,
                    const QfImage* third) {
  qf_get_mat(first, &cascade.first_integral, nullptr);
  qf_get_mat(square, &cascade.square_integral, nullptr);
  qf_get_mat(third, &cascade.third_integral, nullptr);
}

bool wide_squares(const SparseCascade& cascade) {
  return mat_element_type(cascade.square_integral.type) == kElement64s;
}

// The sum of the variance window in two halves of at most 10 rows, so that no 16-bit box wraps.
uint32_t split_sum(const uint16_t* const corners[4], int32_t code, int32_t split) {
  const uint16_t* top_left = corners[0];
  const uint16_t* top_right = corners[1];
  const uint16_t* bottom_left = corners[2];
  const uint16_t* bottom_right = corners[3];
  // The integral holds sums modulo 65536, so a difference of corners can come out negative; the
  // mask brings the true sum back as long as it is below 65536. For instance 500 - 65000 = -64500
  // masks to 1036. Ten rows of 20 pixels at 255 make 51000, which fits, while 20 such rows would
  // not.
  const uint32_t top =
      (top_left[code] + top_right[code + split] - top_left[code + split] - top_right[code]) &
      0xFFFF;
  const uint32_t bottom =
      (bottom_right[code] + top_left[code + split] - top_right[code + split] - bottom_left[code]) &
      0xFFFF;
  return top + bottom;
}

// `index` counts elements, not bytes. With 32-bit elements the corners may have wrapped, and the
// cast back to 32 bits cancels that: a window of 20 by 20 at 255 has a square sum of 26010000, far
// below 2^32.
uint64_t square_sum(const SparseCascade& cascade, int32_t index) {
  const uint8_t* const* corners = cascade.square_corners;
  if (wide_squares(cascade)) {
    auto at = [&](int c) { return load<uint64_t>(corners[c] + 8 * static_cast<ptrdiff_t>(index)); };
    return at(3) + at(0) - at(1) - at(2);
  }
  auto at = [&](int c) { return load<uint32_t>(corners[c] + 4 * static_cast<ptrdiff_t>(index)); };
  return static_cast<uint32_t>(at(3) + at(0) - at(1) - at(2));
}

// One weak classifier's lookup, given its cells' values in word order.
int32_t weak_value(const SparseStage& stage, int32_t weak, int32_t kind, const int32_t* cells,
                   int32_t inv_deviation) {
  const int32_t difference = sparse_difference(kind, cells);
  // Each classifier has 8 bytes of parameters, two 32-bit values, and kSparseBins 16-bit entries
  // in the lookup. Classifier 3 thus has its parameters at byte 24.
  const uint8_t* parameters = stage.bias_scale + 8 * weak;
  const int32_t bin = sparse_bin(load<int32_t>(parameters), load<int32_t>(parameters + 4),
                                 inv_deviation, difference);
  return load<int16_t>(stage.lookup + 2 * (kSparseBins * weak + bin));
}

// The stage sum with entries of either form: `read(i, cells)` fills the two cells of word i.
template <typename Read>
int32_t stage_sum(const SparseStage& stage, int32_t inv_deviation, Read&& read) {
  // Classifiers are stored in order of kind, and one of kind k uses k words, so `weak` and `word`
  // run on across kinds. With counts 2 and 1, classifiers 0 and 1 take words 0 and 1, and
  // classifier 2 takes words 2 and 3.
  int32_t sum = 0;
  int32_t weak = 0;
  int32_t word = 0;
  int32_t cells[2 * kSparseKinds];
  for (int32_t kind = 1; kind <= kSparseKinds; ++kind) {
    for (int32_t n = 0; n < stage.count[kind - 1]; ++n, ++weak) {
      for (int32_t i = 0; i < kind; ++i, ++word) read(word, cells + 2 * i);
      sum = wrapping_add(sum, weak_value(stage, weak, kind, cells, inv_deviation));
    }
  }
  return sum;
}

// Entries of two 32-bit offsets per word, the form that both binding functions write.
int32_t wide_stage_sum(const SparseStage& stage, const int32_t* entries, int32_t inv_deviation,
                       const uint8_t* origin) {
  return stage_sum(stage, inv_deviation, [&](int32_t word, int32_t* cells) {
    cells[0] = origin[entries[2 * word]];
    cells[1] = origin[entries[2 * word + 1]];
  });
}

// Entries of two 16-bit offsets in one word, which reach at most 65535 bytes past the origin.
int32_t packed_stage_sum(const SparseStage& stage, const int32_t* entries, int32_t inv_deviation,
                         const uint8_t* origin) {
  return stage_sum(stage, inv_deviation, [&](int32_t word, int32_t* cells) {
    const auto entry = static_cast<uint32_t>(entries[word]);
    cells[0] = origin[entry & 0xFFFF];
    cells[1] = origin[entry >> 16];
  });
}

// Runs the stages in order and returns kCascadePassed, or minus the index of the stage that
// failed; failing at stage 0 therefore returns 0. The score is written either way, from the stages
// passed so far: excesses of 3000 and 5000 add 2 and 4, and a divisor of 2 makes that 3. A divisor
// of 0 or less gives a score of 0.
template <typename Sum>
int32_t run_stages(const SparseCascade& cascade, int32_t first_stage, int32_t divisor,
                   int32_t* score, Sum&& sum) {
  int32_t margin = 0;
  for (int32_t s = first_stage; s < cascade.stage_count; ++s) {
    const SparseStage& stage = cascade.stages[s];
    const int32_t excess = sum(stage) - stage.threshold;
    // A sum equal to the threshold fails; a stage needs at least 1 above it.
    if (excess < 1) {
      if (score) *score = divisor > 0 ? margin / divisor : 0;
      return -s;
    }
    margin += excess >> 10;
  }
  if (score) *score = divisor > 0 ? margin / divisor : 0;
  return kCascadePassed;
}

// A listed window's run from `first_stage`, its code x + kRow y, the margin divided by `divisor`.
template <int32_t kRow>
int32_t run_listed(const SparseCascade& cascade, const SparsePosition& position, int32_t rotation,
                   int32_t* score, int32_t first_stage, int32_t divisor) {
  const QfImage* level = cascade.image_set1[0];
  // With a row of 256, code 1290 is x 10, y 5. The code carries no pitch of the image, so the
  // origin is worked out from the level's own.
  const int32_t x = position.code % kRow, y = position.code / kRow;
  const uint8_t* origin = level->imageData + y * level->widthStep + x;
  const int32_t variant = turn_of(rotation);
  return run_stages(cascade, first_stage, divisor, score, [&](const SparseStage& stage) {
    return wide_stage_sum(stage, stage.offsets[variant], position.inv_deviation, origin);
  });
}

}  // namespace

// The variance leaves out a border around the window: at scale 1 a window of 20 by 20 is measured
// over its inner 18 by 18.
VarianceWindow variance_window(int32_t window_width, int32_t window_height, double scale) {
  return {to_int(scale + 0.5), to_int((window_width - 2) * scale + 0.5),
          to_int((window_height - 2) * scale + 0.5)};
}

// Fills from the end: with a count of 3, areas[2] is for scale 1, areas[1] for one scale step up
// and areas[0] for two. Code working at scale 1 therefore takes the last entry.
void fill_window_areas(int32_t* areas, int32_t count, int32_t window_width, int32_t window_height) {
  double scale = 1.0;
  for (int32_t i = 0; i < count; ++i) {
    const VarianceWindow window = variance_window(window_width, window_height, scale);
    areas[count - 1 - i] = window.width * window.height;
    scale *= kScaleRatio;
  }
}

// Area times square sum less the squared sum is the variance times the area squared, which needs
// no division. Pixels 1, 1, 3, 3 give 4 * 20 - 8 * 8 = 16, a variance of 1 times 4 squared. The
// products are formed in 64 bits, as the squared sum can pass 32.
int32_t sparse_inv_deviation(uint32_t sum, uint64_t square_sum, int32_t area) {
  const int64_t variance =
      static_cast<int64_t>(static_cast<uint64_t>(area) * square_sum - uint64_t{sum} * sum);
  return inverse_deviation(variance);
}

// Returns the length that the table's own counts call for, or 0 when that passes `size`. The
// loader is not told a size and walks with kUnsizedTable, so the length has to be checked before
// it runs.
int32_t sparse_table_bytes(const uint8_t* table, int32_t size, bool mirrored) {
  return walk_table(table, mirrored, size,
                    [](int32_t, const uint8_t*, const int32_t*, const uint8_t*) {});
}

extern "C" {

// Returns null when a step fails. The stages point into `table`, and with a parent also at the
// parent's biases and lookups, so these have to outlive the new cascade.
SparseCascade* fpqf_LoadLUTHidSparseCascade(MemHandle memory, const SparseCascade* parent,
                                            const uint8_t* table, int32_t scale_count) {
  auto head = cascade_head<SparseCascade, SparseStage>(memory, parent, table, scale_count);
  if (!head) return nullptr;
  SparseCascade* cascade = head.record.get();
  fill_window_areas(cascade->window_areas, scale_count, cascade->window_width,
                    cascade->window_height);
  int64_t total_words = 0;
  walk_table(table, parent != nullptr, kUnsizedTable,
             [&](int32_t s, const uint8_t* block, const int32_t* count, const uint8_t* tail) {
               SparseStage& stage = cascade->stages[s];
               stage.nWeak = table_word(block, 0);
               stage.threshold = table_word(block, 4);
               std::memcpy(stage.count, count, sizeof(stage.count));
               stage.features = reinterpret_cast<const uint32_t*>(block + kSparseStageHeader);
               if (parent) {
                 stage.bias_scale = parent->stages[s].bias_scale;
                 stage.lookup = parent->stages[s].lookup;
               } else {
                 // The tail holds 8 bytes of parameters per classifier, followed by the lookups.
                 stage.bias_scale = tail;
                 stage.lookup = tail + 8 * stage.nWeak;
               }
               total_words += stage_feature_words(count);
             });
  // Two blocks of four arrays of 2F words each: variants 0..3, then 4..7.
  const int64_t block_bytes = 32 * total_words;
  // Tested in 64 bits, before the casts below narrow the size to 32. Each word takes 32 bytes in a
  // block: four variants, two offsets, 4 bytes each.
  if (block_bytes > kLargestCascadeBlock) return nullptr;
  auto low = qf_allocation<int32_t>(memory, static_cast<uint32_t>(block_bytes));
  auto high = qf_allocation<int32_t>(memory, static_cast<uint32_t>(block_bytes));
  if (!low || !high) return nullptr;
  int64_t used = 0;
  for (int32_t s = 0; s < cascade->stage_count; ++s) {
    SparseStage& stage = cascade->stages[s];
    for (int32_t v = 0; v < kVariants; ++v) {
      int32_t* block = v < kSecondSet ? low.get() : high.get();
      // Stage 0 starts at `used` 0, so its offsets[0] and offsets[4] are the starts of the two
      // blocks, and FDReleaseSparseCascade frees them through these.
      stage.offsets[v] = block + (v % kSecondSet) * 2 * total_words + used;
    }
    used += 2 * stage_feature_words(stage.count);
  }
  // The record now holds its blocks; FDReleaseSparseCascade gives them back.
  static_cast<void>(high.release());
  static_cast<void>(low.release());
  return head.release();
}

// Binds the first image set and variants 0 to 3, which is what listed positions run on. Variants 4
// to 7 stay unbound, so fpqf_qfRunLUTSparseClassifierCascade needs fpqf_InitialSparseCascade
// instead.
void qfInitialSparseCascade_32shift(SparseCascade* cascade, const QfImage* first,
                                    const QfImage* square, const QfImage* third,
                                    QfImage* const images[4]) {
  keep_integrals(*cascade, first, square, third);
  for (int32_t k = 0; k < 4; ++k) cascade->image_set1[k] = images[k];
  // The second entry just fills the array: variants 0 to 3 read sets[0].
  QfImage* const* const sets[2] = {images, images};
  bind_offsets(*cascade, 0, 4, sets, [](int32_t* entries, int32_t i, int32_t a, int32_t b) {
    entries[2 * i] = a;
    entries[2 * i + 1] = b;
  });
}

void fpqf_InitialSparseCascade(SparseCascade* cascade, const QfImage* first, const QfImage* square,
                               const QfImage* third, QfImage* const set1[4],
                               QfImage* const set2[4]) {
  keep_integrals(*cascade, first, square, third);
  for (int32_t k = 0; k < 4; ++k) {
    cascade->image_set1[k] = set1[k];
    cascade->image_set2[k] = set2[k];
  }
  // Offsets are kept in 32 bits each: a level stack of a nearly square search image passes 65535.
  QfImage* const* const sets[2] = {set1, set2};
  bind_offsets(*cascade, 0, kVariants, sets, [](int32_t* entries, int32_t i, int32_t a, int32_t b) {
    entries[2 * i] = a;
    entries[2 * i + 1] = b;
  });
}

// The second parameter is unused. A null cascade or a scale of 0 or less changes nothing, so
// corners set earlier stay in force. The integrals have to be bound first.
void qfSetImagesForSparseClassifierCascade(SparseCascade* cascade, int32_t, double scale) {
  if (!cascade || scale <= 0) return;
  const auto [border, width, height] =
      variance_window(cascade->window_width, cascade->window_height, scale);
  // Corner order is top left, top right, bottom left, bottom right; split_sum and square_sum take
  // their signs from it.
  const int32_t columns[4] = {border, border + width, border, border + width};
  const int32_t rows[4] = {border, border, border + height, border + height};
  const int32_t square_bytes = wide_squares(*cascade) ? 8 : 4;
  for (int32_t c = 0; c < 4; ++c) {
    // `step` is in bytes, so the column is scaled by the 2 bytes of an element.
    cascade->first_corners[c] = reinterpret_cast<const uint16_t*>(
        cascade->first_integral.data + rows[c] * cascade->first_integral.step + columns[c] * 2);
    cascade->third_corners[c] = reinterpret_cast<const uint16_t*>(
        cascade->third_integral.data + rows[c] * cascade->third_integral.step + columns[c] * 2);
    cascade->square_corners[c] = cascade->square_integral.data +
                                 rows[c] * cascade->square_integral.step +
                                 columns[c] * square_bytes;
  }
}

// Writes the inverse deviation into each position. The code itself is the element index into both
// integrals, so their rows have to be kDetectorRow elements apart.
void fpqf_ComputeSparseInvVar_32shift(SparseCascade* cascade, int32_t area_index,
                                      SparsePosition* positions, int32_t count) {
  const int32_t split = (cascade->window_height >> 1) * kDetectorRow;
  const int32_t area = cascade->window_areas[area_index];
  for (int32_t i = 0; i < count; ++i) {
    const int32_t code = positions[i].code;
    positions[i].inv_deviation = sparse_inv_deviation(
        split_sum(cascade->third_corners, code, split), square_sum(*cascade, code), area);
  }
}

void fpqf_ComputeSparseInvVar(SparseCascade* cascade, int32_t area_index, SparsePosition* positions,
                              int32_t count) {
  const int32_t split = (cascade->window_height >> 1) * kTrackerRow;
  const int32_t area = cascade->window_areas[area_index];
  for (int32_t i = 0; i < count; ++i) {
    const int32_t code = positions[i].code;
    // Here the square integral has a row length of its own, so the index is rebuilt from x and y:
    // code 1290 is x 10, y 5, and with 100 columns gives 10 + 100 * 5 = 510.
    const int32_t index = (code & 0xFF) + cascade->square_integral.cols * (code >> 8);
    positions[i].inv_deviation = sparse_inv_deviation(
        split_sum(cascade->third_corners, code, split), square_sum(*cascade, index), area);
  }
}

// The score is the mean margin over the stages from `first_stage` on; a margin of 30 from stage 4
// of 10 gives 30 / 6 = 5.
int32_t runSparseClassifier_32shift(const SparseCascade* cascade, const SparsePosition* position,
                                    int32_t rotation, int32_t* score, int32_t first_stage) {
  return run_listed<kDetectorRow>(*cascade, *position, rotation, score, first_stage,
                                  cascade->stage_count - first_stage);
}

// Unlike the run above, the margin is divided by the whole number of stages even on a later start:
// 30 from stage 4 of 10 gives 3. Scores of the two are thus not on one scale.
int32_t fpqf_runSparseClassifier(const SparseCascade* cascade, const SparsePosition* position,
                                 int32_t rotation, int32_t* score, int32_t first_stage) {
  return run_listed<kTrackerRow>(*cascade, *position, rotation, score, first_stage,
                                 cascade->stage_count);
}

void FDReleaseSparseCascade(MemHandle memory, SparseCascade** cascade, const void* region,
                            int32_t region_bytes) {
  if (!cascade || !*cascade) return;
  SparseCascade* record = *cascade;
  // Blocks inside `region` belong to it and are not freed one by one.
  auto release = [&](void* block) { free_outside(memory, block, region, region_bytes); };
  if (record->stages) {
    // The blocks are reached through the stages, and the stages through the record, so they go in
    // this order.
    release(record->stages[0].offsets[0]);
    release(record->stages[0].offsets[4]);
    release(record->stages);
  }
  release(record->window_areas);
  release(record);
  *cascade = nullptr;
}

// Sums one stage over offsets that the caller has packed in the stage's word order, for one
// variant.
int32_t fpqf_qfSparseStageSum(const SparseStage* stage, const int32_t* packed,
                              int32_t inv_deviation, const uint8_t* origin) {
  return packed_stage_sum(*stage, packed, inv_deviation, origin);
}

}  // extern "C"

namespace {

// The tracker's complete test at one position, with its own variance.
int32_t complete_test(const SparseCascade* cascade, int32_t x, int32_t y, int32_t rotation,
                      int32_t* score, bool wide_roots) {
  // Positions index the integrals as x + y * cols, so their rows have to follow each other without
  // padding. The sum comes from the first integral here, not the third as for listed positions.
  const int32_t columns = cascade->first_integral.cols;
  const int32_t split = (cascade->window_height >> 1) * columns;
  const uint32_t sum = split_sum(cascade->first_corners, x + y * columns, split);
  const uint64_t squares = square_sum(*cascade, x + y * cascade->square_integral.cols);
  const int32_t area = cascade->window_areas[cascade->scale_count - 1];
  const auto variance =
      static_cast<int64_t>(static_cast<uint64_t>(area) * squares - uint64_t{sum} * sum);
  // With `wide_roots` just a variance of 0 is refused; without it the variance has to lie from 1
  // to 2^31 - 1. A refused window scores 0 and runs no stage.
  const bool refused = wide_roots ? variance == 0 : variance <= 0;
  if (refused || (!wide_roots && variance >= (int64_t{1} << 31))) {
    if (score) *score = 0;
    return kCascadeFlat;
  }
  const int32_t inv_deviation = inverse_deviation(variance);
  const QfImage* level = cascade->image_set2[0];
  const uint8_t* origin = level->imageData + y * level->widthStep + x;
  // This test reads the second image set, whose offsets are variants 4 to 7.
  const int32_t variant = kSecondSet + turn_of(rotation);
  return run_stages(*cascade, 0, cascade->stage_count, score, [&](const SparseStage& stage) {
    return wide_stage_sum(stage, stage.offsets[variant], inv_deviation, origin);
  });
}

}  // namespace

extern "C" {

int32_t fpqf_qfRunLUTSparseClassifierCascade(const SparseCascade* cascade, int32_t x, int32_t y,
                                             int32_t rotation, int32_t* score) {
  return complete_test(cascade, x, y, rotation, score, false);
}

// Differs from the function above in the variances it accepts: those of 2^31 and more go on to the
// stages.
int32_t fpqf_qfRunLUTSparseClassifierCascade_32shift(const SparseCascade* cascade, int32_t x,
                                                     int32_t y, int32_t rotation, int32_t* score) {
  return complete_test(cascade, x, y, rotation, score, true);
}

}  // extern "C"
}  // namespace quarnel
