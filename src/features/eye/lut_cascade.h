// The open-eye cascade: stages of Haar-like features in eleven shapes, each mapping its value,
// normalised by the window's deviation, through 48 bins of responses. A window passes a stage when
// its responses reach the stage threshold; the scan runs a few scales from large to small, skips
// ahead after hits and strong rejections, and keeps only the best-supported groups.
//
// Table: {int32 size word (not read), stages, window width, window height}, then per stage {int32
// features, type counts c1..c11, threshold} and its features in type order, each {rect A, rect B,
// rect C (type 5 only): uint8 x, y, width, height; int32 lut[48]; int32 a, b}.
#pragma once

#include <cstdint>

#include "features/eye/containers.h"
#include "quarnel/features.h"

namespace quarnel {

inline constexpr int32_t kLutBins = 48;
inline constexpr int32_t kLutTypes = 11;
inline constexpr double kLutSmallestScale = 1.520875;
inline constexpr double kLutScaleStep = 1.15;

// A feature's reads at one scale: pointers into the bound sum image, steps in elements.
struct LutLayout {
  const int32_t* first;
  int32_t step;
  int32_t extent;
  const int32_t* second;
  int32_t second_step;
  int32_t second_extent;
};

struct LutStage {
  int32_t thresholdMinusOne;
  int32_t featureCount;
  int32_t typeCounts[kLutTypes];
  uint32_t* featureRects;   // Three packed rects a feature: A, B, C.
  LutLayout** layoutTable;  // One block a scale.
  int32_t* binParams;       // {8192 - a, b} a feature.
  int32_t* luts;            // 48 a feature.
  uint8_t* types;           // 1 .. 11 a feature.
};

struct LutCascade {
  int32_t stageCount;
  int32_t scaleCount;
  int32_t windowWidth;
  int32_t windowHeight;
  int64_t* areaTable;
  LutStage* stages;
  QfMat sumHeader;
  QfMat squareSumHeader;
  const int32_t* squareSumCorners[4];
  const int32_t* sumCorners[4];
  int32_t* factors;  // Q10 scale of each scale index.
  MemHandle memory;
};

// A window hit, and a grouped detection.
struct LutHit {
  int32_t x, y, width, height, zero, score;
};
struct LutDetection {
  int32_t x, y, width, height, reserved[2], neighbours, score;
};

extern "C" {
extern const uint8_t cascade_open_eye_stolvo[];

LutCascade* STOLVO_ecl_LoadLUTHidCascade(MemHandle memory, const uint8_t* table,
                                         int32_t scale_count, int32_t kind);
QfSeq* STOLVO_ecl_HaarDetectObjects(const QfImage* image, LutCascade* cascade,
                                    QfMemStorage* storage, MemHandle memory,
                                    int32_t min_neighbours);
int32_t STOLVO_ecl_RunLUTHidCascade(const LutCascade* cascade, int32_t x, int32_t y,
                                    int32_t scale_index, int32_t* score);
int32_t STOLVO_ecl_IsEqualRect(const void* a, const void* b, void* user);
}

// Frees a loaded cascade.
void lut_cascade_free(LutCascade** cascade);

namespace eye_owners_detail {
inline void free_cascade(LutCascade** cascade, MemHandle /*memory*/) { lut_cascade_free(cascade); }
}  // namespace eye_owners_detail

// A loaded cascade, which frees itself on the handle it was loaded with.
using LutCascadeOwner = QfOwner<LutCascade, eye_owners_detail::free_cascade>;
// An eye-centre engine over an open-eye table of this format; QS_STOLVO_InitialEngine passes the
// compiled-in one. Its codes.
[[nodiscard]] int32_t eye_engine_create(MemHandle memory, const uint8_t* table, EyeEngine** engine);
// The feature's integer value at sum-image offset `offset`.
int32_t lut_feature_value(int32_t type, const LutLayout& layout, int32_t offset);
// One feature's reads at Q10 scale `factor` over a sum image of `stride` elements a row.
LutLayout lut_feature_layout(int32_t type, uint32_t rect_a, uint32_t rect_b, int32_t factor,
                             const int32_t* sums, int32_t stride);
// Binds every feature of every stage to a sum image of `stride` elements a row.
void lut_layout(LutCascade* cascade, const int32_t* sums, int32_t stride);
// The Q10 factors of the schedule, largest scale first.
void lut_scale_factors(int32_t scale_count, int32_t* factors);

}  // namespace quarnel
