// The detector cascades' trainings, one per table family, and their scoring.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/photo_file.h"
#include "train/cascade_options.h"

namespace quarnel {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether one more stage, taking about 1.2 times as long as the last, still ends within the
// training's minutes.
inline bool stage_fits(Clock::time_point started, double last_stage_seconds, double minutes) {
  return seconds_since(started) + 1.2 * last_stage_seconds <= minutes * 60;
}

// Trains a sparse cascade's next stages (sparse_training.cpp).
int train_sparse(const Options& options);
// Trains a LUT Haar cascade's next stages on what a sparse table lets through (haar_training.cpp).
int train_haar(const Options& options);
// score-sparse or score-haar: scales a trained table so that faces score about 100
// (table_scoring.cpp).
int rescale_table(const Options& options, const std::string& kind);

// Writes through a temporary file, so that a stopped training leaves its last whole table.
inline void write_table(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = path + ".part";
  write_file(temporary, bytes.data(), bytes.size());
  std::filesystem::rename(temporary, path);
}

}  // namespace quarnel
