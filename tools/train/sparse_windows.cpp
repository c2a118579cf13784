/*
 * Runs the library's integral, cell mean, variance and cascade routines on single patches and on
 * whole grey images. stack_window() prepares one patch for the trainer, while SparseScanner lays
 * out one pyramid level at a time in buffers it reuses and runs the cascade at every position. In
 * both the order is fixed: pixels, then integrals, then cell means, then inverse deviations, since
 * each step reads an earlier one's output.
 */
#include "train/sparse_windows.h"

#include <cstring>

#include "detect/integral.h"
#include "detect/resample.h"

namespace quarnel {

// The record only points at `data`, which must outlive it; `step` is in bytes, not elements.
QfImage image_header(int width, int height, uint32_t depth, int step, void* data) {
  return {kImageHeaderSize, width, height, depth, 1, step, static_cast<uint8_t*>(data)};
}

StackedWindow stack_window(const uint8_t* patch) {
  constexpr int kSide = kSparseWindow;
  constexpr int kRows = kSide + 3;
  // Zeroed so that a cell the library leaves unwritten, such as one that would cross the edge, has
  // a fixed value.
  StackedWindow window{};
  uint16_t sums[kDetectorRow * kRows];
  uint32_t squares[kDetectorRow * kRows];
  std::memcpy(window.stack, patch, kPatchPixels);
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(patch, kSide, sums, 2 * kDetectorRow, squares,
                                                4 * kDetectorRow, kSide, kSide);
  QfImage sum_header = image_header(kDetectorRow, kSide + 1, kDepth16s, 2 * kDetectorRow, sums);
  QfImage square_header =
      image_header(kDetectorRow, kSide + 1, kDepth32s, 4 * kDetectorRow, squares);
  for (int k = 1; k <= 3; ++k) {
    QfImage reduced = image_header(kSide, kSide, kDepth8u, kSide, window.stack + k * kPatchPixels);
    fpqf_ComputeimgpyramidbasedonIntegral(&reduced, &sum_header, kSide, kSide, k, 0, 0);
  }
  // The library's own variance read, through a cascade record bound to these integrals.
  SparseCascade cascade{};
  // The variance area is the window less one pixel on each side, 18 * 18 = 324. The cascade record
  // keeps a pointer to this local, so both must stay in scope until the deviation is read.
  int32_t area = (kSide - 2) * (kSide - 2);
  cascade.window_width = cascade.window_height = kSide;
  cascade.scale_count = 1;
  cascade.window_areas = &area;
  qf_get_mat(&sum_header, &cascade.first_integral, nullptr);
  qf_get_mat(&sum_header, &cascade.third_integral, nullptr);
  qf_get_mat(&square_header, &cascade.square_integral, nullptr);
  // Binds the integrals to the record, so it has to come before the variance read below.
  qfSetImagesForSparseClassifierCascade(&cascade, 0, 1.0);
  SparsePosition position{0, 0};
  fpqf_ComputeSparseInvVar_32shift(&cascade, 0, &position, 1);
  window.inv_deviation = position.inv_deviation;
  return window;
}

// The image records hold raw pointers into these vectors, so the vectors must not be resized after
// construction. With no cascade loaded, scan() lets every window through to `keep`.
SparseScanner::SparseScanner(const std::vector<uint8_t>* table, int stages)
    : levels_(4 * kSide * kSide),
      sums_(kDetectorRow * (kSide + 3)),
      squares_(kDetectorRow * (kSide + 3)),
      positions_(kSide * kSide) {
  for (int k = 0; k < 4; ++k) {
    images_[k] = image_header(kSide, kSide, kDepth8u, kSide, levels_.data() + k * kSide * kSide);
    image_pointers_[k] = &images_[k];
  }
  sum_header_ = image_header(kDetectorRow, kSide + 1, kDepth16s, 2 * kDetectorRow, sums_.data());
  square_header_ =
      image_header(kDetectorRow, kSide + 1, kDepth32s, 4 * kDetectorRow, squares_.data());
  if (table && !table->empty()) {
    // The cascade is loaded from the scanner's own copy, so it does not depend on the caller's
    // vector staying unchanged.
    table_ = *table;
    cascade_ = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table_.data(), 5);
    if (cascade_) {
      // Can only lower the count; asking for more stages than the table has runs them all.
      if (stages < cascade_->stage_count) cascade_->stage_count = stages;
      qfInitialSparseCascade_32shift(cascade_, &sum_header_, &square_header_, &sum_header_,
                                     image_pointers_);
    }
  }
}

SparseScanner::~SparseScanner() { release_sparse_cascade(nullptr, &cascade_); }

// Writes the level into the top-left corner of the first plane; rows stay kSide bytes apart
// whatever the width.
void SparseScanner::make_level(const Gray& gray, double scale, int width, int height) {
  resample_plane(gray.pixels.data(), gray.width, gray.width, gray.height, levels_.data(), kSide,
                 width, height, q16_step(scale));
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(levels_.data(), kSide, sums_.data(),
                                                2 * kDetectorRow, squares_.data(), 4 * kDetectorRow,
                                                width, height);
  for (int k = 1; k <= 3; ++k)
    fpqf_ComputeimgpyramidbasedonIntegral(&images_[k], &sum_header_, width, height, k, 0, 0);
}

// Needs a loaded cascade and a level left in the buffers by scan(), as the cascade reads those.
// The coordinates include any padding.
int32_t SparseScanner::run(int x, int y, int rotation, int32_t* score) const {
  SparsePosition position{x + kDetectorRow * y, 0};
  fpqf_ComputeSparseInvVar_32shift(cascade_, cascade_->scale_count - 1, &position, 1);
  return runSparseClassifier_32shift(cascade_, &position, rotation, score, 0);
}

// Adds to `hits` without touching what was there before: the cap and the replacement below count
// from first_hit. The return value counts every passing window, also those beyond the cap.
int64_t SparseScanner::scan(const Gray& gray, double first_scale, bool all_rotations,
                            const Keep& keep, int cap, std::mt19937_64& random,
                            std::vector<ScanHit>& hits) {
  const size_t first_hit = hits.size();
  int64_t passed = 0;
  double scale = first_scale;
  for (int level = 0;; ++level, scale *= 1.2) {
    int width = static_cast<int>(gray.width / scale);
    int height = static_cast<int>(gray.height / scale);
    // With 6 pixels of padding on each side, a side of 8 becomes 20, just enough for one window.
    if (width < 8 || height < 8) break;
    // Too large a level is skipped but still counted: a 1000 x 1000 image at first scale 1 is
    // first scanned at level 6, where it is 334 pixels wide.
    if (width > kSide || height > kSide) continue;
    make_level(gray, scale, width, height);
    const int pad = width <= 24 || height <= 24 ? 6 : 0;
    if (pad) {
      // As the detector pads its smallest levels.
      resample_plane(gray.pixels.data(), gray.width, gray.width, gray.height, levels_.data(), kSide,
                     width, height, q16_step(scale));
      pad_small_level(levels_.data(), kSide, width, height);
      width += 12;
      height += 12;
      // The integrals and means from make_level() describe the unpadded level, so they are
      // computed again at the new size.
      iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(levels_.data(), kSide, sums_.data(),
                                                    2 * kDetectorRow, squares_.data(),
                                                    4 * kDetectorRow, width, height);
      for (int k = 1; k <= 3; ++k)
        fpqf_ComputeimgpyramidbasedonIntegral(&images_[k], &sum_header_, width, height, k, 0, 0);
    }
    int count = 0;
    for (int y = 0; y + kSparseWindow <= height; ++y)
      for (int x = 0; x + kSparseWindow <= width; ++x)
        positions_[count++] = {x + kDetectorRow * y, 0};
    if (cascade_) {
      // The deviations are stored in positions_ once per level, and the runs for each rotation
      // reuse them.
      qfSetImagesForSparseClassifierCascade(cascade_, 0, 1.0);
      fpqf_ComputeSparseInvVar_32shift(cascade_, cascade_->scale_count - 1, positions_.data(),
                                       count);
    }
    for (int i = 0; i < count; ++i) {
      // Undoes x + kDetectorRow * y from the loop above.
      const int x = positions_[i].code % kDetectorRow;
      const int y = positions_[i].code / kDetectorRow;
      for (int rotation = 1; rotation <= (all_rotations ? 4 : 1); ++rotation) {
        int32_t score = 0;
        if (cascade_ &&
            runSparseClassifier_32shift(cascade_, &positions_[i], rotation, &score, 0) != 1)
          continue;
        // `keep` gets coordinates in the unpadded level, which can be as low as -6, while the hit
        // stores them with the padding included.
        if (keep && !keep(scale, x - pad, y - pad, rotation)) continue;
        ++passed;
        ScanHit* hit = nullptr;
        if (hits.size() - first_hit < static_cast<size_t>(cap)) {
          hit = &hits.emplace_back();
        } else {
          // Reservoir sampling: with a cap of 100, the 250th passing window replaces a random
          // earlier one with chance 100 / 250, which leaves every passing window equally likely to
          // be in the sample.
          const uint64_t slot = random() % static_cast<uint64_t>(passed);
          if (slot < static_cast<uint64_t>(cap)) hit = &hits[first_hit + slot];
        }
        if (!hit) continue;
        hit->level = level;
        hit->scale = scale;
        hit->x = x;
        hit->y = y;
        hit->rotation = rotation;
        for (int v = 0; v < kSparseWindow; ++v) {
          for (int u = 0; u < kSparseWindow; ++u) {
            // Reads the pixels through the rotation, so that the stored patch can be stacked and
            // scored upright by the trainer.
            const SparseCell cell = rotate_cell({u, v, 0}, rotation - 1, kSparseWindow);
            hit->patch[v * kSparseWindow + u] = levels_[(y + cell.y) * kSide + x + cell.x];
          }
        }
      }
    }
  }
  return passed;
}

}  // namespace quarnel
