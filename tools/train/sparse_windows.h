// Windows for the sparse cascades, computed by the library's own code: a 20 x 20 patch becomes the
// image stack the cascade reads (the patch and its 2 x 2, 4 x 4 and 8 x 8 cell means) and the
// window's inverse standard deviation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "detect/sparse_cascade.h"
#include "train/gray.h"

namespace quarnel {

inline constexpr int kPatchPixels = kSparseWindow * kSparseWindow;
inline constexpr int kStackBytes = 4 * kPatchPixels;  // Cell (x, y, k) at k * 400 + y * 20 + x.

struct StackedWindow {
  uint8_t stack[kStackBytes];
  int32_t inv_deviation;
};

// A one-channel image record over `data`, for the library's integral and cascade calls.
QfImage image_header(int width, int height, uint32_t depth, int step, void* data);

// Stacks one patch (row after row, 20 bytes each).
StackedWindow stack_window(const uint8_t* patch);

// A window found by a scan: where it lies in the scanned grey image and under which rotation the
// cascade saw it.
struct ScanHit {
  int level;
  double scale;  // Grey pixels per level pixel.
  int x;         // Top-left in level pixels.
  int y;
  int rotation;                 // 1..4.
  uint8_t patch[kPatchPixels];  // As the cascade saw it, turned back.
};

// Scans grey images with a sparse cascade the way the detector does: levels resampled from the
// grey image, the library's integrals, cell means, inverse deviations and cascade runs. One per
// thread.
class SparseScanner {
 public:
  static constexpr int kSide = 340;  // Largest level, padding included.

  // `table` may be null: every window then passes (the first stage's random negatives).
  SparseScanner(const std::vector<uint8_t>* table, int stages);
  ~SparseScanner();
  SparseScanner(const SparseScanner&) = delete;
  SparseScanner& operator=(const SparseScanner&) = delete;

  // A uniform sample of at most `cap` windows that pass all stages and `keep`, over levels
  // first_scale * 1.2^j and rotations 1..4 (or rotation 1 alone). Returns how many passed.
  using Keep = std::function<bool(double scale, int x, int y, int rotation)>;
  int64_t scan(const Gray& gray, double first_scale, bool all_rotations, const Keep& keep, int cap,
               std::mt19937_64& random, std::vector<ScanHit>& hits);
  // Scores one window of an image already laid out by a scan's level: for tests of the library's
  // agreement with the trainer.
  int32_t run(int x, int y, int rotation, int32_t* score) const;

 private:
  void make_level(const Gray& gray, double scale, int width, int height);

  SparseCascade* cascade_ = nullptr;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> levels_;
  std::vector<uint16_t> sums_;
  std::vector<uint32_t> squares_;
  QfImage images_[4]{};
  QfImage* image_pointers_[4]{};
  QfImage sum_header_{}, square_header_{};
  std::vector<SparsePosition> positions_;
};

}  // namespace quarnel
