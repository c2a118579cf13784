// CVelisto: its life, face detection and processing.
#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/numeric.h"
#include "facade/switches.h"
#include "quarnel/facade.h"

namespace quarnel {
namespace {

constexpr char s_szVLVersion[] = "Quarnel 1.0.0";

// The facade's face list owns one landmark table and one store with room for 95 points a face.
// It never fills them: every count stays 0, so the engine always searches for landmarks itself.
struct LandmarkTable {
  OutlineEntry entries[kMaxFaces];
};
// One block serves all faces, so the first face's point pointer is also the block's address;
// free_face_list relies on that.
struct PointStore {
  Point points[kMaxFaces][kLandmarkCount];
};

// Everything here comes from the heap.
template <typename T>
void free_object(T* object) {
  Owned<T>::adopt(nullptr, object).reset();
}

void free_face_list(FaceList* faces) {
  if (!faces) return;
  // The store is reached through the table and the table through the list, so they are freed in
  // that order. The casts need `points` and `entries` to stay the first members, and face 0's
  // pointer must never be redirected.
  free_object(reinterpret_cast<PointStore*>(faces->landmarks[0].points));
  free_object(reinterpret_cast<LandmarkTable*>(faces->landmarks));
  free_object(faces);
}

FaceList* new_face_list() {
  Owned<FaceList> faces = Owned<FaceList>::create(nullptr);
  Owned<LandmarkTable> table = Owned<LandmarkTable>::create(nullptr);
  Owned<PointStore> store = Owned<PointStore>::create(nullptr);
  if (!faces || !table || !store) return nullptr;
  for (int32_t face = 0; face < kMaxFaces; ++face) {
    table->entries[face] = {store->points[face], 0};
  }
  faces->landmarks = table->entries;
  // Ownership is given up only once the list points at the table, and the table at the store; from
  // here free_face_list finds both through those pointers.
  static_cast<void>(table.release());
  static_cast<void>(store.release());
  return faces.release();
}

// `count` must lie in 0 to kMaxFaces, which the callers check or clamp. The face count and the
// landmark pointer are not copied, so the target keeps its own table.
void copy_faces(const FaceList& from, int32_t count, FaceList& to) {
  std::copy_n(from.rects, count, to.rects);
  std::copy_n(from.roll, count, to.roll);
  std::copy_n(from.confidence, count, to.confidence);
}

void set_from_level(StatusVector& status, int32_t level) {
  // The vector comes by reference, so sizeof covers all its slots and not just a pointer.
  std::memset(status, level > 0 ? kStatusEnable : kStatusDisable, sizeof status);
}

}  // namespace
}  // namespace quarnel

using namespace quarnel;

CVelisto::~CVelisto() {
  // A failed Init has already cleaned up after itself, so only a completed one needs undoing here.
  if (m_bInit == 1) Uninit();
}

int32_t CVelisto::Init(DataType type) {
  QUARNEL_FACADE_LOG("Velisto SDK=%s", s_szVLVersion);
  // A second Init succeeds but keeps the first data type; changing the type takes an Uninit first.
  if (m_bInit) {
    QUARNEL_FACADE_LOG("velisto already initialized");
    return kOk;
  }
  Owned<ParamBlock> param = Owned<ParamBlock>::create(nullptr);
  if (!param) {
    QUARNEL_FACADE_LOG("Out of memory");
    return kResultOutOfMemory;
  }
  // The block moves to its member before the engine is created, so that Uninit can free it if
  // InitEngine fails.
  m_pParam = param.release();
  m_eDataType = type;
  m_eModel = type == kDataTypeStill ? kModeHostStill : kModeHostVideo;
  if (const int32_t result = InitEngine(); result != kOk) {
    Uninit();
    return result;
  }
  m_bInit = 1;
  return kOk;
}

int32_t CVelisto::InitEngine() {
  // No tables are passed, so the engine references its compiled-in ones.
  const int32_t result = QNV_Create(nullptr, nullptr, &m_hEngine);
  if (result != kOk) {
    QUARNEL_FACADE_LOG("QNV_Create failed, ret=%d", result);
  } else {
    const Version* version = QNV_GetIntegrateVersion();
    QUARNEL_FACADE_LOG("Velisto version: %s, %s", version->version, version->build_date);
  }
  return result;
}

void CVelisto::UninitEngine() {
  if (m_hEngine) m_hEngine = QNV_Release(m_hEngine);
}

void CVelisto::Uninit() {
  // The engine goes first, while the block and the faces it was given still exist. A list handed
  // out by FaceDetect ends here too.
  UninitEngine();
  free_object(std::exchange(m_pParam, nullptr));
  free_face_list(std::exchange(m_pFaces, nullptr));
  m_bInit = 0;
}

int32_t CVelisto::LoadStyle(const uint8_t* buffer, int32_t size) {
  if (!m_bInit) {
    QUARNEL_FACADE_LOG("velisto not initialized");
    return kResultBadState;
  }
  if (!buffer || size < 1) return kResultInvalidParam;
  *m_pParam = {};
  // The block was reset just before, so a new style does not mix with earlier settings, but a
  // failed load does not bring them back either.
  const int32_t result = QNV_LoadParamFromConfig(m_hEngine, m_pParam, buffer, size);
  if (result != kOk) QUARNEL_FACADE_LOG("QNV_LoadParamFromConfig res=%d", result);
  return result;
}

int32_t CVelisto::FaceDetect(const Offscreen* image, int32_t scale, int32_t max_faces,
                             FaceList** out) {
  return FaceDetect(image, nullptr, scale, max_faces, out);
}

// With `input` the given faces are copied and the search is skipped; without it the engine
// searches the image. The list in `*out` stays owned by CVelisto: the next call overwrites it and
// Uninit frees it. `*out` is set only on success.
int32_t CVelisto::FaceDetect(const Offscreen* image, const FaceList* input, int32_t scale,
                             int32_t max_faces, FaceList** out) {
  if (!m_bInit) {
    QUARNEL_FACADE_LOG("velisto not initialized");
    return kResultBadState;
  }
  // The face arrays have 32 slots.
  if (input && (input->lFaceNum < 0 || input->lFaceNum > kMaxFaces)) return kResultInvalidParam;
  max_faces = std::clamp(max_faces, 0, kMaxFaces);
  if (!m_pFaces && !(m_pFaces = new_face_list())) {
    QUARNEL_FACADE_LOG("Out of memory");
    return kResultOutOfMemory;
  }
  // Clearing the list would lose the only pointer to the landmark table, so it is kept aside and
  // put back.
  OutlineEntry* const landmarks = m_pFaces->landmarks;
  *m_pFaces = {};
  m_pFaces->landmarks = landmarks;

  if (input) {
    m_pFaces->lFaceNum = input->lFaceNum;
    copy_faces(*input, input->lFaceNum, *m_pFaces);
  } else {
    // A refused limit is logged and the search goes on, since the count is cut to max_faces at the
    // end anyway.
    if (const int32_t result = QNV_SetMaxFaceNum(m_hEngine, max_faces); result != kOk) {
      QUARNEL_FACADE_LOG("QNV_SetMaxFaceNum failed, result=%d", result);
    }
    const int32_t start = show_log() ? clock_milliseconds() : 0;
    const int32_t result = QNV_FaceDetect(m_hEngine, image, m_eModel, scale, m_pFaces);
    if (result != kOk) {
      QUARNEL_FACADE_LOG("QNV_FaceDetect failed, result=%d", result);
      return result;
    }
    if (show_log()) {
      QUARNEL_FACADE_LOG("Face detect OK! lFaceNum=%d, time=%dms\n", m_pFaces->lFaceNum,
                         wrapping_sub(clock_milliseconds(), start));
    }
  }
  const int32_t result =
      QNV_ResetFaceInImage(m_hEngine, image, m_pFaces, nullptr, nullptr, nullptr, m_eModel);
  if (result != kOk) {
    QUARNEL_FACADE_LOG("QNV_ResetFaceInImage failed, result=%d", result);
    return result;
  }
  // The cut comes after the reset: five input faces with max_faces 2 all reach the engine, but the
  // caller sees two.
  m_pFaces->lFaceNum = std::min(m_pFaces->lFaceNum, max_faces);
  if (out) *out = m_pFaces;
  return kOk;
}

int32_t CVelisto::GetFaces(const FaceList* faces, FaceList* output) {
  if (!m_bInit) {
    QUARNEL_FACADE_LOG("velisto not initialized");
    return kResultBadState;
  }
  if (!faces || !output) return kResultInvalidParam;
  // Only this many slots are copied; later slots and the output's landmark pointer stay as they
  // were.
  output->lFaceNum = std::clamp(faces->lFaceNum, 0, kMaxFaces);
  copy_faces(*faces, output->lFaceNum, *output);
  return kOk;
}

int32_t CVelisto::Process(const FaceList* faces, const Offscreen* source,
                          const Offscreen* destination, int32_t face_index) {
  if (!m_bInit) {
    QUARNEL_FACADE_LOG("velisto not initialized");
    return kResultBadState;
  }
  // With three faces, 0 to 2 name one of them; a negative index passes and means all.
  if (!faces || !source || !destination || face_index >= faces->lFaceNum) {
    return kResultInvalidParam;
  }
  const Offscreen image = *source;
  // A still sets the engine's faces from the caller's list each time; video relies on the reset
  // made in FaceDetect.
  if (m_eDataType == kDataTypeStill) {
    const int32_t result = QNV_ResetFaceInImage(m_hEngine, &image, faces, faces->landmarks, nullptr,
                                                nullptr, m_eModel);
    if (result != kOk) {
      QUARNEL_FACADE_LOG("QNV_ResetFaceInImage res=%d", result);
      return result;
    }
  }
  // The merge reads and writes this copy, so the user's settings in m_pParam stay unchanged for
  // the next call.
  ParamBlock param = *m_pParam;
  if (const int32_t result =
          QNV_UpdateFaceInfo(m_hEngine, &image, nullptr, nullptr, &param, &param, nullptr);
      result != kOk) {
    QUARNEL_FACADE_LOG("QNV_UpdateFaceInfo res=%d", result);
    return result;
  }

  FaceListEx subset{};
  const bool one_of_several = face_index >= 0 && faces->lFaceNum >= 2;
  if (one_of_several) {
    // The count is 1 but first_face indexes the full arrays, so all slots are copied in place:
    // face 2 stays in slot 2. A list of one face needs no subset.
    subset.lFaceNum = 1;
    subset.first_face = face_index;
    std::copy_n(faces->rects, kMaxFaces, subset.rects);
    std::copy_n(faces->roll, kMaxFaces, subset.roll);
    std::copy_n(faces->confidence, kMaxFaces, subset.confidence);
  }

  // These come from the facade's settings whatever the merge made of them.
  param.skin_bright.ruddy_level = m_pParam->skin_bright.ruddy_level;
  for (LevelFeature ParamBlock::*feature :
       {&ParamBlock::skin_soften, &ParamBlock::slender_face, &ParamBlock::eye_enlargement}) {
    // The status follows the level alone, so a positive level switches the feature on for every
    // face even if the block had it off.
    set_from_level((param.*feature).status, (m_pParam->*feature).level);
    (param.*feature).level = (m_pParam->*feature).level;
  }
  set_from_level(param.skin_bright.status, m_pParam->skin_bright.level);
  param.skin_bright.level = m_pParam->skin_bright.level;
  // Depouch stays off whatever the style or the merge says.
  std::memset(param.depouch.status, kStatusDisable, sizeof param.depouch.status);

  const int32_t result = QNV_Process(m_hEngine, &image, &param, one_of_several ? &subset : nullptr,
                                     destination, nullptr, nullptr);
  if (result != kOk) QUARNEL_FACADE_LOG("QNV_Process process result:%d", result);
  // The points are drawn over the finished output, even after a failure, and do not change the
  // result.
  if (show_feature_points()) QNV_DrawFeaturePoints(m_hEngine, destination, 4);
  return result;
}

int32_t CVelisto::FeatureIsSupported(Feature feature) {
  if (!m_pParam) return 0;
  const ParamBlock& param = *m_pParam;
  switch (feature) {
    case kFeatureBlush:
      return param.blush.model != nullptr;
    case kFeatureEyeColour:
      return param.eye_colour.reference != nullptr;
    case kFeatureEyeShadow:
      return param.eye_shadow.model != nullptr;
    case kFeatureEyeLiner:
      // Liner and lash count as supported only when the upper and the lower half both have a
      // model.
      return param.eye_liner.upper_model && param.eye_lower_liner.lower_model;
    case kFeatureEyeLash:
      return param.eye_lash.upper_model && param.eye_lower_lash.lower_model;
    case kFeatureCatchLight:
      return param.catch_light.reference != nullptr;
    default:
      // The remaining features need no model or reference from the style, so any value within the
      // range is supported once a block exists.
      return feature >= 0 && feature < kFeatureCount;
  }
}

int32_t CVelisto::EnableMultiThread(int32_t) {
  if (m_bInit) return kOk;
  QUARNEL_FACADE_LOG("velisto not initialized");
  return kResultBadState;
}
