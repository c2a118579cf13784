// The plain setters of the eye and lip features: they store what they are given, unclamped.
#include <cstring>

#include "makeup/internal.h"

namespace quarnel {
namespace {

// T is deduced from both the field and the value, so a setter compiles only when its parameter has
// exactly the field's type. A null engine is refused before the write.
template <typename T>
[[nodiscard]] int32_t store(MakeupEngine* engine, T MakeupEngine::*field, T value) {
  if (!engine) return kErrInvalidParam;
  engine->*field = value;
  return kOk;
}

// Up to four layers; the count is the shadow's layer count.
template <typename T>
[[nodiscard]] int32_t store_layers(MakeupEngine* engine, T (MakeupEngine::*field)[4],
                                   const T* values, int32_t count) {
  if (!engine || !values) return kErrInvalidParam;
  // The range is tested before the copy because a negative count would turn into a huge byte size.
  // The upper limit must not exceed the four entries of the field, or the copy would run past its
  // end.
  if (count < 1 || count > kMakeupMaxColours) return kMakeupBadColourCount;
  std::memcpy(engine->*field, values, sizeof(T) * count);
  // Three setters share this count, and the last call decides it. Three colours followed by two
  // sparkle intensities leave it at 2, with the third colour still in its array, since entries
  // past the count are not cleared.
  engine->shadowColorNum = count;
  return kOk;
}

}  // namespace

extern "C" {

int32_t QFM_SetEyeLineIntensity(MakeupEngine* engine, int32_t intensity) {
  return store(engine, &MakeupEngine::eyeLineIntensity, intensity);
}
int32_t QFM_SetEyeLineColor(MakeupEngine* engine, uint32_t colour) {
  return store(engine, &MakeupEngine::eyeLineColor, colour);
}
// The flag is kept as the integer given, so 2 stays 2 and is not reduced to 1.
int32_t QFM_EnableLowerEyeLine(MakeupEngine* engine, int32_t on) {
  return store(engine, &MakeupEngine::bLowerEyeLine, on);
}
int32_t QFM_SetLashIntensity(MakeupEngine* engine, int32_t intensity) {
  return store(engine, &MakeupEngine::lashIntensity, intensity);
}
int32_t QFM_SetEyeLashColor(MakeupEngine* engine, uint32_t colour) {
  return store(engine, &MakeupEngine::lashColor, colour);
}
int32_t QFM_EnableLowerEyeLash(MakeupEngine* engine, int32_t on) {
  return store(engine, &MakeupEngine::bLowerLash, on);
}

// One value goes into all four layers, while the layer count stays as it was, unlike in the
// multi-value setter below.
int32_t QFM_SetEyeShadowIntensity(MakeupEngine* engine, int32_t intensity) {
  if (!engine) return kErrInvalidParam;
  for (int32_t& layer : engine->shadowIntensity) layer = intensity;
  return kOk;
}
int32_t QFM_SetEyeShadowMultiIntensity(MakeupEngine* engine, const int32_t* intensities,
                                       int32_t count) {
  return store_layers(engine, &MakeupEngine::shadowIntensity, intensities, count);
}
int32_t QFM_SetEyeShadowMultiColor(MakeupEngine* engine, const uint32_t* colours, int32_t count) {
  return store_layers(engine, &MakeupEngine::shadowColor, colours, count);
}
int32_t QFM_SetEyeSparkleMultiIntensity(MakeupEngine* engine, const int32_t* intensities,
                                        int32_t count) {
  return store_layers(engine, &MakeupEngine::sparkleIntensity, intensities, count);
}
int32_t QFM_SetEyeGlitterIntensity(MakeupEngine* engine, int32_t intensity) {
  return store(engine, &MakeupEngine::glitterIntensity, intensity);
}

int32_t QFM_SetLipStickIntensity(MakeupEngine* engine, int32_t intensity) {
  return store(engine, &MakeupEngine::lipStickIntensity, intensity);
}
int32_t QFM_SetLipGlossIntensity(MakeupEngine* engine, int32_t intensity) {
  return store(engine, &MakeupEngine::lipGlossIntensity, intensity);
}
int32_t QFM_SetLipSmoothIntensity(MakeupEngine* engine, int32_t intensity) {
  return store(engine, &MakeupEngine::lipSmoothIntensity, intensity);
}
int32_t QFM_SetLipLineIntensity(MakeupEngine* engine, int32_t intensity) {
  return store(engine, &MakeupEngine::lipLineIntensity, intensity);
}
int32_t QFM_SetLipTattoosIntensity(MakeupEngine* engine, int32_t intensity) {
  return store(engine, &MakeupEngine::tattooIntensity, intensity);
}
int32_t QFM_SetLipStickColor(MakeupEngine* engine, uint32_t colour) {
  return store(engine, &MakeupEngine::lipStickColor, colour);
}
int32_t QFM_SetLipLineColor(MakeupEngine* engine, uint32_t colour) {
  return store(engine, &MakeupEngine::lipLineColor, colour);
}

int32_t QFM_EnableAdaptiveLipMask(MakeupEngine* engine, int32_t on) {
  if (!engine) return kErrInvalidParam;
  // The flags must be compared before the store. A change gives back the lip mask, so that one
  // made under the other setting is not kept; repeating the same value leaves it alone. The raw
  // integers are compared, so going from 1 to 2 also counts as a change.
  if (engine->bAdaptiveLipMask != on) qfmAreaMaskRelease(engine->hMem, &engine->lipMask);
  engine->bAdaptiveLipMask = on;
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
