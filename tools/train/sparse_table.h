// Sparse cascade tables in the library's format, written and read back.
#pragma once

#include <cstdint>
#include <vector>

#include "train/sparse_family.h"

namespace quarnel {

// The stages' classifiers are written in kind order, as the format asks. `tag` fills the unused
// first word.
std::vector<uint8_t> sparse_table(const std::vector<SparseStageData>& stages, uint32_t tag);
// The mirror image: the same headers, every cell reflected, no bias, scale or lookups.
std::vector<uint8_t> mirrored_sparse_table(const std::vector<uint8_t>& table);
// Back into stages (classifiers in kind order); empty for a malformed table.
std::vector<SparseStageData> read_sparse_table(const std::vector<uint8_t>& table);

}  // namespace quarnel
