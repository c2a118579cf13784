// What the global and eye models share: per-level classifier lists over a square window, the
// level frames, a shape model with its level means, the default plan, and the level loop.
#pragma once

#include <cstdint>

#include "landmarks/outline/level_search.h"
#include "landmarks/outline/owners.h"

namespace quarnel {

inline constexpr int32_t kGvsWeakPerList = 50;
inline constexpr int32_t kGvsBins = 32;
// A weak classifier's lookup table in the classifier tables: 32 signed 16-bit little-endian scores.
inline constexpr int32_t kGvsLutBytes = kGvsBins * 2;
inline constexpr int32_t kGvsMaxModelPoints = kLandmarkCount;

// Trained tables of one model, in build order: level 0, 1, 2, active points ascending, 50 weak
// classifiers each.
struct PointModelTables {
  const uint8_t* configs;     // {kind, dx, dy, width, height} per weak classifier.
  const float* ranges;        // {min, max} per weak classifier.
  const uint8_t* luts;        // 64 bytes per weak classifier: 32 signed 16-bit little-endian.
  const float* mean;          // (x, y) per point in the 200 x 200 frame.
  const float* eigenvalues;   // Largest first.
  const float* eigenvectors;  // 2P rows of m.
};

// What a point model is made of: its points, shape modes, window side, mode limit and, per pyramid
// level, which points have a classifier list.
struct PointModelLayout {
  int32_t points;
  int32_t modes;
  int32_t window;
  float limit;           // upper = limit * sqrt(eigenvalue).
  const uint8_t* masks;  // 3 rows of `points` bytes.
};

struct PointModel {
  int32_t points;
  int32_t window;
  LutListRT* lists[kGvsLevels][kGvsMaxModelPoints];
  void* list_block;
  LevelFrame frames[kGvsLevels];
  void* frame_blocks[kGvsLevels][3];
  ShapeModel* shape_model;
  Shape2D* frame_shape;
  Shape2D* current;
  Shape2D* means[kGvsLevels];
};

// A square frame of `side` pixels and its integral images, each in a block of its own that the
// caller frees; false when one cannot be had.
[[nodiscard]] bool make_level_frame(MemHandle memory, void** blocks, int32_t side,
                                    LevelFrame* frame);

// One weak classifier from its configuration, range and 64-byte lookup table.
void build_weak_classifier(WeakLUT* weak, const uint8_t* config, const float* range,
                           const uint8_t* lut);

// Lists, frames and shapes from the tables; false (with everything released) when memory runs
// out.
[[nodiscard]] bool build_point_model(PointModel* model, MemHandle memory,
                                     const PointModelLayout& layout,
                                     const PointModelTables& tables);
void release_point_model(PointModel* model, MemHandle memory);

// The levels from first down to last; levels outside 0..2 are skipped. `masks` holds a row of
// `points` bytes per level. 0, or kGvsFailed when a vote's scratch cannot be had.
int32_t run_point_levels(PointModel* model, MemHandle memory, const ImageChar* gray,
                         const GvsSearchPlan& plan, const uint8_t* masks, const int32_t* half,
                         const LevelPolicy& policy);

// The gray copy of a work image in one block, given back when the copy goes out of scope: 0,
// kGvsFailed or kGvsUnreadableFormat.
struct GrayCopy {
  OutlineBlock<void> block;
  ImageChar* image = nullptr;
};
[[nodiscard]] int32_t make_gray_copy(MemHandle memory, const GvsImage* image, GrayCopy* gray);

}  // namespace quarnel
