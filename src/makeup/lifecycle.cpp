// Creation and release of a makeup context, its image and face-mask inputs, the format codes, the
// version record and the serial job runner.
#include <cstring>

#include "base/buffer.h"
#include "base/draw/draw.h"
#include "base/image/formats.h"
#include "base/version.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// Manages a MakeupEngine from allocation to release, as one zeroed block in which a null pointer
// means that nothing is held. QFM_InitialEngine comes first and QFM_UnInitialEngine last. In
// between, QFM_SetInputImage stores a translated image record and drops the eye, iris and
// face-mask state that belonged to the previous image, so QFM_SetFaceMask has to follow it. Image
// records pass through one table of format codes before they are stored or drawn on. The worker
// functions run their jobs in the calling thread.
struct FormatPair {
  uint32_t external;
  uint32_t interior;
};

constexpr FormatPair kFormats[] = {
    {kMakeupGray, kInteriorGray},     {kMakeupGray2, kInteriorGray2},
    {kMakeupGray3, kInteriorGray3},   {kMakeupGray4, kInteriorGray4},
    {kMakeupYuyv, kInteriorYuyv},     {kMakeupY1vy0u, kInteriorY1vy0u},
    {kMakeupNv12, kInteriorNv12},     {kMakeupNv21, kInteriorNv21},
    {kMakeupI420, kInteriorI420},     {kMakeupI422, kInteriorI422},
    {kMakeupY0y1uv, kInteriorYyuv},   {kMakeupUyvy, kInteriorUyvy},
    {kMakeupYuv, kInteriorYuv},       {kMakeupY8u4v4, kInteriorY8u4v4},
    {kMakeupNv16, kInteriorNv16},     {kMakeupI444, kInteriorI444},
    {kMakeupBgr, kInteriorBgr},       {kMakeupRgb, kInteriorRgb},
    {kMakeupRgb565, kInteriorRgb565},
};

uint32_t interior_of(uint32_t external) {
  for (const FormatPair& pair : kFormats) {
    if (pair.external == external) return pair.interior;
  }
  // A code that is not in the table passes through unchanged, so callers check the translated
  // record with interior_record_fits.
  return external;
}

void release_area_mask(MemHandle memory, AreaMask& mask) { qfmAreaMaskRelease(memory, &mask); }

// Expects a zeroed engine and sets only the nonzero defaults. The colour counts are 1, matching
// the single colour entry filled for shadow and blush.
void set_initial_values(MakeupEngine& engine) {
  for (int layer = 0; layer < 4; ++layer) {
    engine.shadowIntensity[layer] = 50;
    engine.sparkleIntensity[layer] = 50;
    engine.blushIntensity[layer] = 50;
  }
  engine.glitterIntensity = 50;
  engine.shadowColor[0] = 0x45423E;
  engine.shadowColorNum = 1;
  engine.eyeLineIntensity = 50;
  engine.lashIntensity = 50;
  engine.blushColor[0] = 0x6D80E1;
  engine.blushColorNum = 1;
  engine.lipStickIntensity = 50;
  engine.lipGlossIntensity = 50;
  engine.lipStickColor = 0x7D6EED;
  engine.lipLineColor = 0x7D6EED;
}

}  // namespace

void release_eye_cache(MakeupEngine& engine) {
  // The pointer is cleared as the memory is freed, so a second call finds null and does nothing.
  if (engine.pEyeCache) MMemFree(engine.hMem, std::exchange(engine.pEyeCache, nullptr));
}

void release_eye_data(MakeupEngine& engine) {
  if (!engine.pEyeData) return;
  // The buffers inside the pair go first, since they can only be reached through the array that
  // the next line frees.
  ReleaseBothEyeData(engine.hMem, engine.pEyeData);
  MMemFree(engine.hMem, std::exchange(engine.pEyeData, nullptr));
}

void release_iris_masks(MakeupEngine& engine) {
  if (!engine.pIrisMask) return;
  ReleaseBothIrisMask(engine.hMem, engine.pIrisMask);
  MMemFree(engine.hMem, std::exchange(engine.pIrisMask, nullptr));
}

// Any side other than 0 means the right eye. The valid flag falls together with the mask, so it
// cannot vouch for a released one.
void release_eye_side(MakeupEngine& engine, int side) {
  if (side == 0) {
    qfmReleaseCurve(engine.hMem, &engine.leftEyeCurve);
    release_area_mask(engine.hMem, engine.leftEyeMask);
    engine.bLeftEyeMaskValid = 0;
  } else {
    qfmReleaseCurve(engine.hMem, &engine.rightEyeCurve);
    release_area_mask(engine.hMem, engine.rightEyeMask);
    engine.bRightEyeMaskValid = 0;
  }
}

// Without `everything` the mouth mask and the fixed-scale curves stay, and their getters go on
// returning them. New lip points therefore need `everything` set.
void drop_lip_caches(MakeupEngine& engine, bool everything) {
  release_area_mask(engine.hMem, engine.lipMask);
  if (everything) release_area_mask(engine.hMem, engine.mouthMask);
  release_area_mask(engine.hMem, engine.lipMask2);
  qfmReleaseCurve(engine.hMem, &engine.lipInnerCurve);
  qfmReleaseCurve(engine.hMem, &engine.lipOuterCurve);
  if (everything) {
    qfmReleaseCurve(engine.hMem, &engine.lipInnerCurveF);
    qfmReleaseCurve(engine.hMem, &engine.lipOuterCurveF);
  }
}

// Only the record is translated; the pixels stay shared with the given model.
MakeupModel interior_model(const MakeupModel& model) {
  MakeupModel interior = model;
  QFM_TransToInteriorImgFmt(&interior.image, &model.image);
  return interior;
}

// Two lines through (50, 64): half the linear weight up to the middle, then steeply to 256 at 100.
int32_t blush_weight(int32_t intensity) {
  const int64_t level = intensity;
  // Worked values: 40 gives 51, 50 gives 64, 75 gives (14400 - 6400) / 50 = 160 and 100 gives 256.
  // The clamp catches intensities below 0 or above 100, and 64-bit arithmetic keeps the product
  // from overflowing.
  const int64_t weight = level > 50 ? (192 * level - 6400) / 50 : 128 * level / 100;
  return static_cast<int32_t>(std::clamp<int64_t>(weight, 0, 256));
}

// `full` is 100 times the weight reached at intensity 100: with 25600, intensity 50 gives 1280000
// / 10000 = 128. Results are held to 0..256.
int32_t linear_weight(int32_t intensity, int32_t full) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{intensity} * full / 10000, 0, 256));
}

extern "C" {

// The handle is left unwritten, so the engine's hThread keeps the null from its zeroing.
int32_t qfmThread_Init(MemHandle, void**) { return kOk; }
void qfmThread_UnInit(void*) {}
int32_t qfmThread_GetCounts() { return kMakeupJobs; }

// Jobs run one after another in index order and have all finished on return, which lets
// run_side_jobs read their results straight away. With a null job or argument list nothing runs
// and the results stay as they were.
void qfmDoWork_Parallel(void*, MakeupJob job, void** arguments, int32_t count) {
  if (!job || !arguments) return;
  for (int32_t index = 0; index < count; ++index) job(arguments[index]);
}

// `pair` must point to two records. Their buffers are freed but not the array itself, which
// release_eye_data frees afterwards.
void ReleaseBothEyeData(MemHandle memory, EyeData* pair) {
  if (!pair) return;
  for (int side = 0; side < 2; ++side) {
    if (pair[side].first) MMemFree(memory, std::exchange(pair[side].first, nullptr));
    if (pair[side].second) MMemFree(memory, std::exchange(pair[side].second, nullptr));
  }
}

void ReleaseBothIrisMask(MemHandle memory, IrisMask* pair) {
  if (!pair) return;
  for (int side = 0; side < 2; ++side) {
    if (pair[side].data) MMemFree(memory, std::exchange(pair[side].data, nullptr));
  }
}

// `*out` is null after an allocation failure. Otherwise the engine is handed over together with
// the thread set-up's result, and the caller must release it with QFM_UnInitialEngine.
int32_t QFM_InitialEngine(MemHandle memory, MakeupEngine** out) {
  if (!out) return kErrInvalidParam;
  *out = nullptr;
  auto* engine = static_cast<MakeupEngine*>(MMemAlloc(memory, sizeof(MakeupEngine)));
  if (!engine) return kErrOutOfMemory;
  std::memset(static_cast<void*>(engine), 0, sizeof(MakeupEngine));
  engine->hMem = memory;
  set_initial_values(*engine);
  const int32_t result = qfmThread_Init(memory, &engine->hThread);
  *out = engine;
  return result;
}

// The engine block is freed last because each earlier step reads its fields; the memory handle is
// copied out at the start.
void QFM_UnInitialEngine(MakeupEngine* engine) {
  if (!engine) return;
  MemHandle memory = engine->hMem;
  qfmThread_UnInit(engine->hThread);
  release_eye_data(*engine);
  release_eye_cache(*engine);
  release_iris_masks(*engine);
  release_area_mask(memory, engine->leftEyeMask);
  release_area_mask(memory, engine->rightEyeMask);
  qfmReleaseCurve(memory, &engine->leftEyeCurve);
  qfmReleaseCurve(memory, &engine->rightEyeCurve);
  qfmReleaseCurve(memory, &engine->cheekCurve);
  release_area_mask(memory, engine->lipMask);
  release_area_mask(memory, engine->mouthMask);
  release_area_mask(memory, engine->lipMask2);
  qfmReleaseCurve(memory, &engine->lipOuterCurve);
  qfmReleaseCurve(memory, &engine->lipInnerCurve);
  qfmReleaseCurve(memory, &engine->lipOuterCurveF);
  qfmReleaseCurve(memory, &engine->lipInnerCurveF);
  qfmReleaseCurve(memory, &engine->leftBrowCurve);
  qfmReleaseCurve(memory, &engine->rightBrowCurve);
  qfmMaskRelease(memory, &engine->faceMask);
  // This frees the image record alone; the pixels belong to the caller.
  if (engine->pImage) MMemFree(memory, engine->pImage);
  MMemFree(memory, engine);
}

// Keeps the plane pointers, not a copy of the pixels, so the caller's image must outlive its use
// by the engine.
int32_t QFM_SetInputImage(MakeupEngine* engine, const Offscreen* image) {
  if (!engine || !image) return kErrInvalidParam;
  Offscreen interior;
  // Translation goes into a local record, so a rejected image leaves the engine as it was.
  if (!interior_record_fits(*QFM_TransToInteriorImgFmt(&interior, image))) return kErrInvalidParam;
  // The record is allocated once and overwritten by later images.
  if (!engine->pImage) {
    engine->pImage = static_cast<Offscreen*>(MMemAlloc(engine->hMem, sizeof(Offscreen)));
    if (!engine->pImage) return kErrOutOfMemory;
    *engine->pImage = {};
  }
  *engine->pImage = interior;
  release_eye_data(*engine);
  release_eye_cache(*engine);
  release_iris_masks(*engine);
  qfmMaskRelease(engine->hMem, &engine->faceMask);
  return kOk;
}

int32_t QFM_SetFaceMask(MakeupEngine* engine, const Offscreen* mask) {
  if (!engine || !mask) return kErrInvalidParam;
  if (mask->format != kMakeupGray) return kErrUnsupportedFormat;
  const bool empty = mask->width <= 0 || mask->height <= 0;
  // An empty mask may come without a plane. For others the pitch must cover a full row, or the
  // copy below would read across rows.
  if (!empty && (!mask->ppu8Plane[0] || mask->pi32Pitch[0] < mask->width)) return kErrInvalidParam;
  // The old mask goes only after the arguments have passed; if the allocation below then fails,
  // the engine is left with no mask.
  qfmMaskRelease(engine->hMem, &engine->faceMask);
  engine->faceMask = {};
  // An empty mask leaves the context without one, which the effects skip.
  if (empty) return kOk;
  if (qfmMaskCreate(engine->hMem, &engine->faceMask, mask->width, mask->height) != kOk) {
    engine->faceMask = {};
    return kErrOutOfMemory;
  }
  // Rows are copied singly because the two pitches may differ, and padding is not copied.
  for (int32_t y = 0; y < mask->height; ++y) {
    std::memcpy(engine->faceMask.data + static_cast<ptrdiff_t>(y) * engine->faceMask.pitch,
                mask->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * mask->pi32Pitch[0],
                static_cast<size_t>(mask->width));
  }
  return kOk;
}

// A null argument gives back `destination` untouched, so the result may be dereferenced only when
// both pointers are set.
Offscreen* QFM_TransToInteriorImgFmt(Offscreen* destination, const Offscreen* source) {
  if (!destination || !source) return destination;
  *destination = *source;
  destination->format = interior_of(source->format);
  return destination;
}

const Version* QFM_GetCommonVersion() {
  // Static storage keeps the returned pointer valid for the whole run. The text repeats the four
  // numbers, so both must change together.
  static const Version kVersion = {1, 2, 0, 154, "1.2.0.154", "07/17/2014", kCopyright};
  return &kVersion;
}

int32_t QFM_DrawRect(const Offscreen* image, const Rect* rect, int32_t thickness, uint32_t colour) {
  if (!image || !rect) return kErrInvalidParam;
  Offscreen interior;
  QFM_TransToInteriorImgFmt(&interior, image);
  if (!interior_record_fits(interior)) return kErrInvalidParam;
  // The local record still points at the caller's planes, so the drawing lands in the caller's
  // image. Colour comes before thickness here, the reverse of this function's own order.
  qfmDrawRectInImage(&interior, rect, colour, thickness);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
