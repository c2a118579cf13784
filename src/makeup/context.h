// The makeup context: one face's key points, settings, template slots and cached curves and masks.
//
// Every field is a plain value; the context is allocated zeroed and released field by field in
// QFM_UnInitialEngine. Templates in the slots are references into the caller's memory, with their
// format word already turned into the interior code.
#pragma once

#include "base/mask/mask.h"
#include "quarnel/makeup.h"

namespace quarnel {

using Curve = MakeupPoints;

// Pairs of buffers that this engine releases but never fills.
struct EyeData {
  void* first;
  void* second;
};
struct IrisMask {
  void* data;
};

struct MakeupEngine {
  MemHandle hMem;
  void* hThread;
  Offscreen* pImage;
  Point browPts[6];
  int32_t bBrowPts;
  Point leftEyePts[4];
  Point rightEyePts[4];
  int32_t bEyePts;
  Point blushPts[6];
  int32_t bBlushPts;
  Point lipPts[6];
  Point lipOuterPts[7];
  Point lipInnerPts[7];
  int32_t bCheekPts;
  Point cheekPts[7];
  int32_t lipMode;
  Point lipKeyPtsBuf[14];
  MakeupMask faceMask;
  Rect leftEyeRect;
  Rect rightEyeRect;
  void* pEyeCache;
  int32_t bEyeCacheKeep;
  EyeData* pEyeData;
  IrisMask* pIrisMask;
  AreaMask leftEyeMask;
  AreaMask rightEyeMask;
  int32_t bLeftEyeMaskValid;
  int32_t bRightEyeMaskValid;
  Curve leftEyeCurve;
  Curve rightEyeCurve;
  int32_t leftEyeUpperCount;
  int32_t rightEyeUpperCount;
  MakeupModel eyeModel;
  int32_t bAdaptiveLipMask;
  AreaMask lipMask;
  AreaMask lipMask2;
  AreaMask mouthMask;
  Curve lipOuterCurve;
  Curve lipInnerCurve;
  Curve lipOuterCurveF;
  Curve lipInnerCurveF;
  Curve cheekCurve;
  int32_t shadowIntensity[4];
  int32_t sparkleIntensity[4];
  int32_t glitterIntensity;
  uint32_t shadowColor[4];
  int32_t shadowColorNum;
  MakeupModel shadowModel;
  MakeupModel sparkleModel;
  MakeupModel glitterModel;
  int32_t eyeLineIntensity;
  uint32_t eyeLineColor;
  MakeupModel upperEyeLineModel;
  int32_t bLowerEyeLine;
  MakeupModel lowerEyeLineModel;
  int32_t lashIntensity;
  uint32_t lashColor;
  MakeupModel upperLashModel;
  int32_t bLowerLash;
  MakeupModel lowerLashModel;
  int32_t blushIntensity[4];
  uint32_t blushColor[4];
  int32_t blushColorNum;
  MakeupModel blushModel;
  MakeupModel reservedModel2;
  MakeupModel reservedModel1;
  MakeupModel reservedModel12;
  int32_t lipStickIntensity;
  int32_t lipGlossIntensity;
  int32_t lipSmoothIntensity;
  int32_t lipLineIntensity;
  uint32_t lipStickColor;
  uint32_t lipLineColor;
  MakeupModel lipModel;
  MakeupModel glossModel;
  int32_t tattooIntensity;
  MakeupModel tattooModel;
  Curve leftBrowCurve;
  Curve rightBrowCurve;
  MakeupModel reservedModel13;
};

// The parts of the lifecycle that the outline and lip setters share.
void release_eye_cache(MakeupEngine& engine);
void release_eye_data(MakeupEngine& engine);
void release_iris_masks(MakeupEngine& engine);
void release_eye_side(MakeupEngine& engine, int side);  // 0 left, 1 right: curve and mask.
// The lip masks and the integer curves; with `everything` also the mouth mask and the fixed-point
// curves.
void drop_lip_caches(MakeupEngine& engine, bool everything);

// The interior copy of a model record; an empty record stays empty.
MakeupModel interior_model(const MakeupModel& model);

// Blend weights 0..256 of the features' 0..100 intensities. Any intensity is taken; the weight is
// held to 0..256, where the blends are defined.
int32_t blush_weight(int32_t intensity);
// intensity * full / 10000: full is 100 times the weight at intensity 100.
int32_t linear_weight(int32_t intensity, int32_t full);
// The full that gives the whole weight of 256 at intensity 100; the softer effects take a share.
inline constexpr int32_t kFullStrength = 25600;

}  // namespace quarnel
