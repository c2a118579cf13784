// Creating and releasing the handle, the search over a photo's faces and the version record.
#include <cstring>

#include "base/buffer.h"
#include "landmarks/descent/model.h"
#include "landmarks/descent/owners.h"
#include "landmarks/descent/search.h"
#include "landmarks/descent/tables.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

// Four mean shapes and six working shapes. It must match the pointer list in sdm_create_one: a
// missing entry would be null and written through.
constexpr int kShapeBuffers = 10;

}  // namespace

// Builds one search record: model check, allocations, one common test for failure, then the fixed
// contents. Null means no model or no memory, with nothing left allocated.
SdmInstance* sdm_create_one(MemHandle memory) {
  const SdmModel* model = sdm_model();
  if (model == nullptr) return nullptr;
  // Until the handle half is complete its owner gives back every block the record holds.
  SdmInstanceOwner instance(sdm_allocate<SdmInstance>(memory, 1), {memory});
  if (!instance) return nullptr;
  // Must come before the first field is set: if creation stops early, the owner then finds null
  // rather than stray values in the fields not yet filled.
  std::memset(instance.get(), 0, sizeof(SdmInstance));
  instance->faceSize = kSdmFrameSide;
  instance->stageCount = kSdmStageCount;
  instance->featureLength = kSdmFeatureLength;
  instance->pointCount = kSdmPointCount;
  instance->descriptorLength = kSdmDescriptorLength;
  instance->patchSize = kSdmPatchSize;
  instance->frameA = CreateImage(memory, kSdmFrameSide, kSdmFrameSide, kSdmBytes);
  instance->frameB = CreateImage(memory, kSdmFrameSide, kSdmFrameSide, kSdmBytes);
  instance->magnitudeImage = CreateImage(memory, kSdmFrameSide, kSdmFrameSide, kSdmInts);
  instance->orientationImage = CreateImage(memory, kSdmFrameSide, kSdmFrameSide, kSdmInts);
  instance->stageModels = sdm_allocate<const int16_t*>(memory, kSdmStageCount);
  instance->features = sdm_allocate<int32_t>(memory, kSdmFeatureLength);
  instance->descriptorScratch = sdm_allocate<int32_t>(memory, kSdmDescriptorLength);
  instance->offsets = sdm_allocate<float>(memory, 2 * kSdmPointCount);
  instance->wideOffsets = sdm_allocate<int64_t>(memory, 2 * kSdmPointCount);
  // The shapes need an owner of their own, because the record does not point to them until all
  // allocations are known to have succeeded.
  SdmBlock<SdmPointF> shapes(sdm_allocate<SdmPointF>(memory, kShapeBuffers * kSdmPointCount),
                             {memory});
  instance->rotation = sdm_allocate<float>(memory, kSdmMatrixValues);
  // All blocks are requested first and tested together, so one return covers every failure and the
  // two owners give back what was obtained.
  if (instance->frameA == nullptr || instance->frameB == nullptr ||
      instance->magnitudeImage == nullptr || instance->orientationImage == nullptr ||
      instance->stageModels == nullptr || instance->features == nullptr ||
      instance->descriptorScratch == nullptr || instance->offsets == nullptr ||
      instance->wideOffsets == nullptr || !shapes || instance->rotation == nullptr) {
    return nullptr;
  }
  // The record frees the shapes through its first mean shape, which starts the block.
  SdmPointF* const shape_block = shapes.release();
  std::memset(shape_block, 0, sizeof(SdmPointF) * kShapeBuffers * kSdmPointCount);
  SdmPointF** buffers[kShapeBuffers] = {&instance->meanShapes[0], &instance->meanShapes[1],
                                        &instance->meanShapes[2], &instance->meanShapes[3],
                                        &instance->outShape,      &instance->curShape,
                                        &instance->spareShape,    &instance->prevShape,
                                        &instance->startShape,    &instance->alignedShape};
  // Each buffer is a slice of kSdmPointCount points of the one block; outShape, at i = 4, follows
  // the four mean shapes.
  for (int i = 0; i < kShapeBuffers; ++i) *buffers[i] = shape_block + i * kSdmPointCount;
  // These pointers lead into the shared compiled-in model. The record owns only the array that
  // holds them, and merely borrows the score weights and the orientation table below.
  for (int k = 0; k < kSdmStageCount; ++k) instance->stageModels[k] = model->stages[k];
  instance->scoreWeights = model->score_weights;
  instance->orientationTable = sdm_orientation_table();
  std::memset(instance->rotation, 0, kSdmMatrixValues * sizeof(float));
  std::memcpy(instance->meanShapes[0], kSdmMeanShape.data(), sizeof(kSdmMeanShape));
  std::memcpy(instance->startShape, kSdmMeanShape.data(), sizeof(kSdmMeanShape));
  const float side = kSdmFrameSide;
  // The mean face in its other three positions, y downwards: 1 is a quarter turn
  // counter-clockwise, 2 a quarter turn clockwise and 3 a half turn. Point 0, about (50.1, 107.4),
  // becomes (107.4, 149.9), (92.6, 50.1) and (149.9, 92.6).
  for (int i = 0; i < kSdmPointCount; ++i) {
    const SdmPointF m = kSdmMeanShape[i];
    instance->meanShapes[1][i] = {m.y, side - m.x};
    instance->meanShapes[2][i] = {side - m.y, m.x};
    instance->meanShapes[3][i] = {side - m.x, side - m.y};
  }
  // Ownership passes to the caller, who returns the record through sdm_release_one with the same
  // memory handle.
  return instance.release();
}

void sdm_release_one(MemHandle memory, SdmInstance** instance) {
  if (instance == nullptr || *instance == nullptr) return;
  SdmInstance* gone = *instance;
  ReleaseImage(memory, gone->frameA);
  ReleaseImage(memory, gone->frameB);
  ReleaseImage(memory, gone->magnitudeImage);
  ReleaseImage(memory, gone->orientationImage);
  sdm_free(memory, gone->stageModels);
  sdm_free(memory, gone->features);
  sdm_free(memory, gone->descriptorScratch);
  sdm_free(memory, gone->offsets);
  sdm_free(memory, gone->wideOffsets);
  // Frees all ten shapes at once; the other shape pointers lie inside this block and must not be
  // freed themselves.
  sdm_free(memory, gone->meanShapes[0]);
  sdm_free(memory, gone->rotation);
  // The record goes last, since its fields are read for the frees above.
  sdm_free(memory, gone);
  *instance = nullptr;
}

// A handle always has both records or is not handed out at all.
SdmHandle* sdm_create(MemHandle memory) {
  auto* handle = sdm_allocate<SdmHandle>(memory, 1);
  if (handle == nullptr) return nullptr;
  handle->instance[0] = sdm_create_one(memory);
  // Both slots are assigned even after a failure, because sdm_release reads both of them.
  handle->instance[1] = handle->instance[0] != nullptr ? sdm_create_one(memory) : nullptr;
  // sdm_release skips a null record and sets the local handle to null, so the return below then
  // answers null.
  if (handle->instance[1] == nullptr) sdm_release(memory, &handle);
  return handle;
}

void sdm_release(MemHandle memory, SdmHandle** handle) {
  if (handle == nullptr || *handle == nullptr) return;
  sdm_release_one(memory, &(*handle)->instance[0]);
  sdm_release_one(memory, &(*handle)->instance[1]);
  sdm_free(memory, *handle);
  *handle = nullptr;
}

// Searches every face in turn and writes kSdmPointCount points for each, so `out` needs room for
// faces->count times that many. Empty or null input answers kOk without touching `out`.
int32_t sdm_search(MemHandle memory, SdmHandle* handle, const SdmImage* image,
                   const SdmFaces* faces, int32_t mode, Point* out) {
  if (handle == nullptr || faces == nullptr || out == nullptr || faces->count <= 0 ||
      faces->rects == nullptr) {
    return kOk;
  }
  const auto orientation_of = [faces](int i) {
    return faces->orientations != nullptr ? faces->orientations[i] : kOrientUpright;
  };
  const auto search = [&](SdmInstance* instance, int i, int32_t face_mode) {
    // Four values a face: face 2 reads rects[8] to rects[11] and writes from out + 2 *
    // kSdmPointCount.
    const int32_t* rect = faces->rects + 4 * i;
    // Dropped on purpose: the call always answers kOk, and a face whose search fails keeps what
    // its slots held.
    (void)sdm_tracking(memory, instance, image, rect[0], rect[1], rect[2], rect[3],
                       orientation_of(i), face_mode, out + kSdmPointCount * i);
  };
  // These two modes do no mapping: the first record serves all faces one after another, so their
  // number is not limited by the records.
  if (mode == kSdmModeFresh || mode == kSdmModeRefine) {
    for (int i = 0; i < faces->count; ++i) search(handle->instance[0], i, mode);
    return kOk;
  }
  int32_t map[kSdmMaxMappedFaces];
  // Dropped on purpose: the mapping always answers kOk.
  (void)map_faces(faces, handle, map);
  for (int i = 0; i < faces->count; ++i) {
    // The map has no entry beyond kSdmMaxMappedFaces, so the index is tested before reading; later
    // faces count as unmapped.
    const int32_t index = i < kSdmMaxMappedFaces ? map[i] : -1;
    if (index < 0) {
      // A face without a record gets zero points, unlike a face whose search fails, which keeps
      // its old ones.
      std::memset(out + kSdmPointCount * i, 0, kSdmPointCount * sizeof(Point));
    } else {
      search(handle->instance[index], i, mode);
    }
  }
  return kOk;
}

const SdmVersion* SDM_GetVersion() {
  static SdmVersion version;
  std::memset(&version, 0, sizeof(version));
  version.codebase = 1;
  version.major = 4;
  version.minor = 0;
  version.build = 33;
  std::strcpy(version.version, "Quarnel descent landmarks 1.4.0.33");
  std::strcpy(version.buildDate, "06/18/2014");
  std::strcpy(version.copyright, "Copyright (c) the Quarnel developers");
  return &version;
}

}  // namespace quarnel
