// Creation and release of the engine context, and its small setters.
#include <algorithm>
#include <utility>

#include "engine/outline_search.h"
#include "engine/sub_engines.h"

namespace quarnel {
namespace {

// Builds the engine context, takes it apart again and stores small settings in it. QNV_Create
// hands out the context even when one of its buffers could not be allocated, so a caller that gets
// an out-of-memory error with a handle still has to pass it to QNV_Release. The setters turn the
// handle back into the context and return an error when there is none; they store values and do no
// further work.
void print_versions() {
  qnvJPrintf("Nivaro - %s\n", QNV_GetIntegrateVersion()->version);
  qnvJPrintf("%s\n", detector_version_text());
  qnvJPrintf("%s\n", tracker_version_text());
  qnvJPrintf("%s\n", descent_version_text());
  qnvJPrintf("%s\n", skin_version_text());
  qnvJPrintf("Face Makeup - %s\n", makeup_version_text());
  qnvJPrintf("Ozmira - %s\n", reshape_version().version);
}

}  // namespace

int32_t QNV_Create(MemHandle memory, const EngineInitParams* params, EngineHandle* out) {
  qnvJPrintf("\n=============QNV_Create============\n");
  if (!out) return kErrInvalidParam;
  *out = nullptr;
  auto context = Owned<EngineContext>::create(memory);
  if (!context) return kErrOutOfMemory;
  context->memory = memory;
  context->video_angle = -1;
  context->max_faces = kMaxFaces;
  // The block is copied, but its outline_table is a pointer that the outline search reads later,
  // so the table must outlive its use.
  context->init = params ? *params : builtin_tables();

  context->key_sheet = Buffer<KeyPointRecord>::zeroed(memory, kMaxFaces);
  // The second buffer is tried after the first succeeded, so one test below covers both failures.
  if (context->key_sheet)
    context->second_table = Buffer<uint8_t>::zeroed(memory, kSecondTableBytes);
  if (!context->key_sheet || !context->second_table) {
    *out = context.release();
    return kErrOutOfMemory;
  }
  print_versions();
  *out = context.release();
  return kOk;
}

EngineHandle QNV_Release(EngineHandle engine) {
  qnvJPrintf("\n=============QNV_Release============\n");
  EngineContext* context = context_of(engine);
  if (!context) return nullptr;
  // From here the context is freed when the function returns, after all the releases below that
  // still read it.
  auto owner = Owned<EngineContext>::adopt(context->memory, context);
  const MemHandle memory = context->memory;

  for (ImageRecord& record : context->images) _ReleaseImgRecord(memory, &record);
  // The point arrays hang on the records, so they go before the sheet itself is dropped.
  for (KeyPointRecord& record : context->key_sheet) _ReleaseKeyPtsRecord(memory, &record);
  context->key_sheet = {};
  context->second_table = {};
  QFT_UninitialFaceEngine(memory, &context->tracker, &context->tracker_result);
  if (context->frame_soften) QEG_SkinSoften_UnInit(std::exchange(context->frame_soften, nullptr));
  for (SkinEngine*& skin : context->skin) QPL_UnInit(std::exchange(skin, nullptr));
  for (MakeupEngine*& makeup : context->makeup) QFM_UnInitialEngine(std::exchange(makeup, nullptr));
  if (context->descent) release_descent(memory, &context->descent);
  context->combined_mask = {};
  // Covers a search that was prepared by QNV_KeySheetToServer and not run.
  release_outline_search(*context);
  return nullptr;
}

void _ReleaseKeyPtsRecord(MemHandle memory, KeyPointRecord* record) {
  if (!record) return;
  // The parts share one array whose start is kept in the contour, so this single free covers all
  // eight.
  if (record->contour.points) MMemFree(memory, record->contour.points);
  *record = {};
}

int32_t QNV_SetMaxFaceNum(EngineHandle engine, int32_t count) {
  qnvJPrintf("\n=============QNV_SetMaxFaceNum============\n");
  EngineContext* context = context_of(engine);
  if (!context) return kErrInvalidParam;
  // A count of 40 is stored as 32, the number of slots.
  context->max_faces = std::min(count, kMaxFaces);
  return kOk;
}

int32_t QNV_ImageOffset(EngineHandle engine, int32_t x, int32_t y) {
  EngineContext* context = context_of(engine);
  if (!context) return kErrInvalidParam;
  qnvJPrintf("\n=============QNV_ImageOffset lOffsetX=%d, lOffsetY=%d ============\n", x, y);
  context->offset_x = x;
  context->offset_y = y;
  return kOk;
}

int32_t QNV_EnableVideoFlip(EngineHandle engine, int32_t flipped, int32_t vertical) {
  EngineContext* context = context_of(engine);
  if (!context) return kErrInvalidParam;
  qnvJPrintf("\n=============QNV_EnableVideoFlip bFlipped=%d, bVertical=%d ============\n", flipped,
             vertical);
  context->flipped = flipped;
  context->vertical = vertical;
  return kOk;
}

int32_t QNV_VideoImageDiff(EngineHandle engine, int32_t degrees) {
  EngineContext* context = context_of(engine);
  if (!context) return kErrInvalidParam;
  qnvJPrintf("\n=============QNV_VideoImageDiff %d============\n", degrees);
  context->video_angle = degrees;
  return kOk;
}

}  // namespace quarnel
