/*
 * Writes stages into a flat byte table, mirrors such a table and parses one back. All three walk
 * the same order: a header, then for each stage its weak count, threshold and per-kind counts, its
 * feature words and, except in a mirrored table, the bias and scale pairs and the lookup values. A
 * classifier's kind is not stored with it but follows from its position, so the sort in
 * sparse_table() and the loops in read_sparse_table() must agree.
 */
#include "train/sparse_table.h"

#include <algorithm>

#include "base/numeric.h"
#include "train/table_bytes.h"

namespace quarnel {

std::vector<uint8_t> sparse_table(const std::vector<SparseStageData>& stages, uint32_t tag) {
  std::vector<uint8_t> bytes;
  put(bytes, static_cast<int32_t>(tag));
  put(bytes, static_cast<int32_t>(stages.size()));
  put(bytes, kSparseWindow);
  put(bytes, kSparseWindow);
  for (const auto& stage : stages) {
    // Sorts a copy, so the caller's stage keeps its training order. The stage sum does not depend
    // on that order, and the stable sort keeps classifiers of one kind in sequence.
    auto weak = stage.weak;
    std::stable_sort(weak.begin(), weak.end(),
                     [](const auto& a, const auto& b) { return a.feature.kind < b.feature.kind; });
    int32_t count[kSparseKinds] = {};
    for (const auto& w : weak) ++count[w.feature.kind - 1];
    put(bytes, static_cast<int32_t>(weak.size()));
    put(bytes, stage.threshold);
    for (int32_t c : count) put(bytes, c);
    // A kind k classifier takes k words, each with two cell codes, so a code has to fit in 16
    // bits.
    for (const auto& w : weak)
      for (int i = 0; i < w.feature.kind; ++i)
        put(bytes, static_cast<int32_t>(w.feature.cells[2 * i] | w.feature.cells[2 * i + 1] << 16));
    for (const auto& w : weak) {
      put(bytes, w.lookup.bias);
      put(bytes, w.lookup.scale);
    }
    for (const auto& w : weak) {
      const size_t at = bytes.size();
      bytes.resize(at + sizeof(w.lookup.values));
      std::copy_n(reinterpret_cast<const uint8_t*>(w.lookup.values), sizeof(w.lookup.values),
                  bytes.data() + at);
    }
  }
  return bytes;
}

// The input must be a well-formed full table, as sparse_table() returns it.
std::vector<uint8_t> mirrored_sparse_table(const std::vector<uint8_t>& table) {
  std::vector<uint8_t> bytes(table.begin(), table.begin() + kSparseTableHeader);
  const int32_t stages = load<int32_t>(table.data() + 4);
  const int32_t width = load<int32_t>(table.data() + 8);
  size_t offset = kSparseTableHeader;
  for (int32_t s = 0; s < stages; ++s) {
    const uint8_t* block = table.data() + offset;
    int32_t count[kSparseKinds];
    for (int k = 0; k < kSparseKinds; ++k) count[k] = load<int32_t>(block + 8 + 4 * k);
    const int32_t words = stage_feature_words(count);
    bytes.insert(bytes.end(), block, block + kSparseStageHeader);
    for (int32_t i = 0; i < words; ++i) {
      const uint32_t word = load<uint32_t>(block + kSparseStageHeader + 4 * i);
      const uint32_t a = encode_cell(mirror_cell(decode_cell(word & 0xFFFF), width));
      const uint32_t b = encode_cell(mirror_cell(decode_cell(word >> 16), width));
      put(bytes, static_cast<int32_t>(a | b << 16));
    }
    // Steps by the input's layout, whose tails are skipped: three kind 4 classifiers have 12
    // words, so the step is the stage header, 48 bytes and three tails.
    offset += kSparseStageHeader + 4 * words + load<int32_t>(block) * kSparseWeakTail;
  }
  return bytes;
}

std::vector<SparseStageData> read_sparse_table(const std::vector<uint8_t>& table) {
  std::vector<SparseStageData> stages;
  // The size must match exactly, so extra bytes at the end also give an empty result. So does a
  // table with zero stages.
  if (table.size() < kSparseTableHeader ||
      sparse_table_bytes(table.data(), static_cast<int32_t>(table.size()), false) !=
          static_cast<int32_t>(table.size()))
    return stages;
  const int32_t count = load<int32_t>(table.data() + 4);
  size_t offset = kSparseTableHeader;
  for (int32_t s = 0; s < count; ++s) {
    const uint8_t* block = table.data() + offset;
    SparseStageData stage;
    const int32_t weak = load<int32_t>(block);
    stage.threshold = load<int32_t>(block + 4);
    int32_t kinds[kSparseKinds];
    for (int k = 0; k < kSparseKinds; ++k) kinds[k] = load<int32_t>(block + 8 + 4 * k);
    const uint8_t* words = block + kSparseStageHeader;
    const uint8_t* tail = words + 4 * stage_feature_words(kinds);
    // Runs on across kinds, because classifiers differ in length: after two of kind 1, the first
    // of kind 2 starts at word 2.
    int word = 0;
    for (int k = 0; k < kSparseKinds; ++k) {
      for (int n = 0; n < kinds[k]; ++n) {
        TrainedWeak<SparseFeature> w;
        w.feature.kind = k + 1;
        for (int i = 0; i <= k; ++i, ++word) {
          const uint32_t value = load<uint32_t>(words + 4 * word);
          w.feature.cells[2 * i] = value & 0xFFFF;
          w.feature.cells[2 * i + 1] = value >> 16;
        }
        const int j = static_cast<int>(stage.weak.size());
        w.lookup.bias = load<int32_t>(tail + 8 * j);
        w.lookup.scale = load<int32_t>(tail + 8 * j + 4);
        // The lookups start after the bias and scale pairs of the whole stage, 8 bytes for each
        // classifier.
        for (int b = 0; b < kSparseBins; ++b)
          w.lookup.values[b] = load<int16_t>(tail + 8 * weak + 2 * (kSparseBins * j + b));
        stage.weak.push_back(w);
      }
    }
    stages.push_back(stage);
    offset = static_cast<size_t>(tail - table.data()) + static_cast<size_t>(weak) * kSparseWeakTail;
  }
  return stages;
}

}  // namespace quarnel
