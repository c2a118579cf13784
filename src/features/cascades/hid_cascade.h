// Packed feature cascades: boosted stumps on two or three weighted rectangles, unpacked into one
// block and bound to an integral image scale by scale.
//
// A packed table is {int32 size word; uint8 stages, window width, window height} followed by its
// stages {int32 stumps; int64 threshold (Q40)} and stumps {int64 alpha[2] (Q40); int8 left, right;
// int32 threshold (Q31 of the window's deviation); uint8 tilted, rectangles; rectangles {int8
// weight; uint8 x, y, width, height}}. A window passes a stage when the sum of its stumps'
// responses reaches the stage threshold plus 0.0001. The loader sizes its block from the table's
// own counts (the size word only describes the 32-bit layout) and refuses a malformed table.
#pragma once

#include <cstdint>

#include "features/base/owners.h"
#include "features/base/stolvo.h"

namespace quarnel {

inline constexpr int32_t kHidMarker = 160;
inline constexpr int64_t kHidStageMargin = 109951163;  // 0.0001 in Q40.

struct HidRect {
  uint8_t x, y, width, height;
  int32_t weight;
};

struct HidFeatureRecord {
  int32_t tilted;
  HidRect rects[3];
};

// One rectangle at the bound scale: corners in the sum image at window origin (0, 0).
struct HidScaledRect {
  const int32_t* p0;
  const int32_t* p1;
  const int32_t* p2;
  const int32_t* p3;
  int32_t weight;
};

struct HidFeature {
  HidScaledRect rects[3];  // rects[2].p0 is null for two rectangles.
};

struct HidClassifier {
  int32_t nodeCount;
  HidFeatureRecord* feature;
  HidFeature* hidFeature;
  int64_t* alpha;
  int32_t* threshold;
  int32_t* left;
  int32_t* right;
};

struct HidStage {
  int64_t threshold;
  int32_t classifierCount;
  HidClassifier* classifiers;
  int32_t twoRectsOnly;
  int32_t spare;
};

struct HidCascade {
  int32_t marker;
  int32_t stageCount;
  int32_t flags[2];
  int32_t windowWidth;
  int32_t windowHeight;
  int32_t scaledWidth;
  int32_t scaledHeight;
  double scale;
  int64_t area;
  HidStage* stages;
  QfMat sumHeader;
  QfMat tiltedHeader;
  QfMat squareSumHeader;
  const int32_t* squareSumCorners[4];
  const int32_t* sumCorners[4];
  int32_t spare;
};

// One detection; every sequence of the detector holds these.
struct HidDetection {
  int64_t score;
  int32_t x, y, width, height;
  int32_t neighbours;
  int32_t spare;
};

inline constexpr int32_t kHidModeFace = 0;
inline constexpr int32_t kHidModeNoseWide = 1;
inline constexpr int32_t kHidModeNose = 2;
inline constexpr int32_t kHidModeMouth = 3;

extern "C" {

HidCascade* qmfb_LoadHidCascade(MemHandle memory, const uint8_t* table);
void qmfb_qfReleaseHidHaarClassifierCascade(HidCascade** cascade, MemHandle memory);
void qmfb_qfSetImagesForHidHaarClassifierCascade(HidCascade* cascade, const void* sum,
                                                 const void* square_sum, int32_t start_stage,
                                                 double scale);
int32_t qmfb_qfRunHidHaarClassifierCascade(const HidCascade* cascade, int32_t x, int32_t y,
                                           int32_t start_stage);
uint32_t qmfb_qfSqrt64(uint32_t low, uint32_t high);
int32_t qmfb_qfIsEqualRect(const void* a, const void* b, void* user);
QfSeq* qmfb_qfHaarDetectObjects(MemHandle memory, const QfImage* image, const QfImage* mask,
                                HidCascade* cascade, QfMemStorage* storage, void* reserved,
                                double scale_factor, int32_t mode, int32_t* found,
                                ProgressCallback callback, void* callback_param, int32_t progress);
}

// A loaded cascade (features/base/owners.h).
using HidCascadeOwner = QfOwner<HidCascade, qmfb_qfReleaseHidHaarClassifierCascade>;

// The variance window's deviation term R (about 2^20 times the deviation), or -1 when the
// window has no usable variance.
int64_t hid_window_deviation(const HidCascade& cascade, int32_t offset);
// A stage's sum of responses at sum-image offset `offset` with deviation term R.
int64_t hid_stage_sum(const HidStage& stage, int32_t offset, int32_t deviation);

}  // namespace quarnel
