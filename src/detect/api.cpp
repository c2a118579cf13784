// The detector's entry points: the engine's creation and release, one detection, and the
// conversion of candidates into the caller's faces.
#include <algorithm>
#include <cstring>

#include "base/containers/qf_held.h"
#include "base/image/detector_formats.h"
#include "base/image/formats.h"
#include "base/numeric.h"
#include "base/version.h"
#include "detect/engine.h"
#include "detect/fixed_point.h"
#include "detect/resample.h"
#include "models/detector.h"

namespace quarnel {

namespace {

constexpr Version kVersion = {3, 0, 12021, 74, "3.0.12021.74", kBuildDate, kCopyright};

// Parents of the mirrored poses.
constexpr int32_t kParent[kPoses] = {-1, -1, kPoseYaw, -1, kPoseRoll};

const uint8_t* const kHaarTables[kPoses] = {
    qfFaceModelTable_smallface, qfFaceModelTableyaw60_smallface, qfFaceModelTableyawn60_smallface,
    qfFaceModelTableRoll30_smallface, qfFaceModelTableRolln30_smallface};
const uint8_t* const kSparseTables[kPoses] = {
    qfSmallFaceSparseModelTable, qfSmallFaceSparseModelTableyaw60,
    qfSmallFaceSparseModelTableyawn60, qfSmallFaceSparseModelTableRoll30,
    qfSmallFaceSparseModelTableRolln30};

// The largest block the engine asks for.
constexpr int64_t kLargestBlock = int64_t{1} << 30;

// What a creation hands out in the handle block: the engine, and the candidate list's block.
using EngineHeld = QfObject<DetectorEngine>;
using ListBlock = QfAllocation<uint8_t>;
using HandleBlock = QfAllocation<DetectorHandle>;

// The side of the level images and the rows of their integrals. A padded level outgrows the
// working side by 2 kLevelBorder, and a photo whose short side is below 22 working pixels starts
// its pyramid at 1.2 times its size: within the 7 : 1 aspect limit its long side is 140 pixels at
// most, 168 in the level and 180 padded.
constexpr int32_t kWidestUpsampledLevel = 180;
[[nodiscard]] int32_t level_side_of(int32_t side) {
  return std::max(side + 2 * kLevelBorder, kWidestUpsampledLevel);
}

// The work images, from one arena sized from what goes into it.
[[nodiscard]] bool make_images(MemHandle memory, DetectorEngine& engine) {
  const int32_t side = engine.working_side;
  const int32_t side4 = round_up(side, 4);
  const int32_t level_side = level_side_of(side);
  const int32_t level4 = round_up(level_side, 4);
  const int32_t half = (side + 1) >> 1;
  // Every position of the busiest level, and as many survivors (see kFineStepScale): a level
  // scanned at every pixel, one at every one and a half, or a padded level, whose short side is
  // kSmallLevel + 2 kLevelBorder at most.
  const int32_t coarse =
      std::max(1, static_cast<int32_t>(side / kFineStepScale) - kSparseWindow + 1);
  const int32_t fine = std::max(1, (side - kSparseWindow + 1) * 2 / 3 + 1);
  const int32_t padded =
      (level_side - kSparseWindow + 1) * (kSmallLevel + 2 * kLevelBorder - kSparseWindow + 1);
  const int32_t busiest = std::max({coarse * coarse, fine * fine, padded});
  engine.list_capacity = 2 * busiest;
  // Room for the image headers and for the arena's rounding of each block.
  constexpr int64_t kBookkeeping = 16 * 32 + 1024;
  const int64_t bytes =
      kBookkeeping + int64_t{half} * round_up(half, 4) + int64_t{kPatchSide} * kPatchSide +
      8 * int64_t{engine.list_capacity} + 4 * int64_t{level_side} * level4 + int64_t{side} * side4 +
      4 * int64_t{kPatchSide + 4} * (kPatchSide + 4) +
      4 * int64_t{kDetectorRow} * (level_side + 3) + 2 * int64_t{kDetectorRow} * (level_side + 3);
  if (bytes > kLargestBlock) return false;
  engine.work = qf_arena(static_cast<int32_t>(bytes), memory);
  if (!engine.work) return false;
  QfMemManager* work = engine.work.get();
  engine.skin_labels = qf_create_image(half, half, kDepth8u, 1, work);
  engine.patch = qf_create_image(kPatchSide, kPatchSide, kDepth8u, 1, work);
  auto* positions = static_cast<SparsePosition*>(
      qf_alloc_mem(static_cast<int32_t>(8 * int64_t{engine.list_capacity}), work));
  auto* level_bytes = static_cast<uint8_t*>(
      qf_alloc_mem(static_cast<int32_t>(4 * int64_t{level_side} * level4), work));
  engine.gray = qf_create_image(side, side, kDepth8u, 1, work);
  // The patch integral keeps a padding row and column on each side (see verify.cpp).
  constexpr int32_t kPadded = kPatchSide + 3;
  auto* patch_sums =
      static_cast<int32_t*>(qf_alloc_mem(static_cast<int32_t>(4 * kPadded * (kPadded + 1)), work));
  engine.square_integral = qf_create_image(kDetectorRow, level_side + 3, kDepth32s, 1, work);
  engine.sum_integral = qf_create_image(kDetectorRow, level_side + 3, kDepth16s, 1, work);
  if (!engine.skin_labels || !engine.patch || !positions || !level_bytes || !engine.gray ||
      !patch_sums || !engine.square_integral || !engine.sum_integral)
    return false;
  const int32_t quarter = engine.list_capacity / 4;
  for (int32_t o = 0; o < kOrientations; ++o) engine.position_lists[o] = positions + o * quarter;
  for (int32_t k = 0; k < 4; ++k) {
    engine.levels[k] = qf_create_image_header(level_side, level_side, kDepth8u, 1,
                                              level_bytes + int64_t{k} * level_side * level4, work);
    if (!engine.levels[k]) return false;
  }
  engine.patch_integral = qf_create_image_header(kPatchSide + 1, kPatchSide + 1, kDepth32s, 1,
                                                 patch_sums + kPadded + 1, work);
  if (!engine.patch_integral) return false;
  engine.patch_integral->widthStep = 4 * kPadded;
  // The integrals keep their one-row and column heads.
  engine.sum_integral->height = level_side + 1;
  engine.square_integral->height = level_side + 1;
  return true;
}

[[nodiscard]] bool make_cascades(MemHandle memory, DetectorEngine& engine) {
  for (int32_t k = 0; k < kPoses; ++k) {
    const HaarCascade* parent = kParent[k] >= 0 ? engine.haar[kParent[k]].get() : nullptr;
    engine.haar[k] = hold<HaarHeld>(
        memory, fpqf_LoadLUTHidCascade(memory, parent, kHaarTables[k], kCascadeScales));
    if (!engine.haar[k]) return false;
  }
  for (int32_t k = 0; k < kPoses; ++k) {
    const SparseCascade* parent = kParent[k] >= 0 ? engine.sparse[kParent[k]].get() : nullptr;
    engine.sparse[k] = hold<SparseHeld>(
        memory, fpqf_LoadLUTHidSparseCascade(memory, parent, kSparseTables[k], kCascadeScales));
    if (!engine.sparse[k]) return false;
  }
  for (const HaarHeld& cascade : engine.haar)
    fpqf_qfInitialCascade(cascade.get(), engine.patch_integral, engine.square_integral,
                          engine.sum_integral);
  for (const SparseHeld& cascade : engine.sparse)
    qfInitialSparseCascade_32shift(cascade.get(), engine.patch_integral, engine.square_integral,
                                   engine.sum_integral, engine.levels);
  // The frontal scan runs all of its table's stages but the last two.
  engine.sparse[kPoseFrontal]->stage_count =
      std::max(1, engine.sparse[kPoseFrontal]->stage_count - 2);
  return true;
}

}  // namespace

extern "C" {

Rect* ResizeRectangle(Rect* out, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      float factor) {
  const int32_t half =
      to_int(static_cast<double>(static_cast<float>((right + 1 - left) >> 1) * factor) + 0.5);
  const int32_t cx = (left + right + 1) >> 1, cy = (top + bottom + 1) >> 1;
  *out = {cx - half, cy - half, cx + half, cy + half};
  return out;
}

void fpqf_qfFDExpSmooth(QFD_FaceResult* result, CandidateList* list, DetectorEngine* engine) {
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->kept[i] == 1) list->kept[i] = 2;
    Rect r = list->rects[i];
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    if (r.right >= engine->working_width) r.right = engine->working_width - 1;
    if (r.bottom >= engine->working_height) r.bottom = engine->working_height - 1;
    result->score[i] = result->neighbours[i] = 0;
    result->confidence[i] = std::clamp(((list->score[i] - 70) >> 1) + 60, 0, 100);
    const int32_t code = orientation_code(list->level[i]);
    result->orientation[i] = code;
    if (code <= 4 || code >= 13) ResizeRectangle(&r, r.left, r.top, r.right, r.bottom, 1.0f);
    if (code >= 1 && code <= 4) {
      result->score[i] = list->score[i];
      result->neighbours[i] = list->neighbours[i];
    }
    result->rects[i] = r;
  }
  result->count = std::min(list->count, engine->output_cap);
}

int32_t QFD_InitialFaceEngine(MemHandle memory, QFD_HANDLE* handle, int32_t orientation_priority,
                              int32_t scale, int32_t max_faces) {
  if (max_faces < 1 || !handle) return kResultInvalidParam;
  EngineHeld held = qf_object<DetectorEngine>(memory);
  if (!held) return kResultOutOfMemory;
  DetectorEngine& engine = *held;
  const int64_t slots = int64_t{max_faces} + kExtraCandidates;
  engine.result_rects = qf_array<Rect>(memory, slots);
  engine.result_confidence = qf_array<int32_t>(memory, slots);
  engine.result_orientation = qf_array<int32_t>(memory, slots);
  engine.result_score = qf_array<int32_t>(memory, slots);
  engine.result_neighbours = qf_array<int32_t>(memory, slots);
  const int64_t list_bytes = sizeof(CandidateList) + slots * (sizeof(Rect) + 5 * 4);
  ListBlock list = qf_array<uint8_t>(memory, list_bytes);
  if (!engine.result_rects || !engine.result_confidence || !engine.result_orientation ||
      !engine.result_score || !engine.result_neighbours || !list)
    return kResultOutOfMemory;
  engine.result.rects = engine.result_rects.get();
  engine.result.confidence = engine.result_confidence.get();
  engine.result.orientation = engine.result_orientation.get();
  engine.result.score = engine.result_score.get();
  engine.result.neighbours = engine.result_neighbours.get();
  std::memset(list.get(), 0, static_cast<size_t>(list_bytes));
  auto* candidates = reinterpret_cast<CandidateList*>(list.get());
  candidates->rects = reinterpret_cast<Rect*>(list.get() + sizeof(CandidateList));
  int32_t* arrays = reinterpret_cast<int32_t*>(candidates->rects + slots);
  candidates->kept = arrays;
  candidates->verified = arrays + slots;
  candidates->level = arrays + 2 * slots;
  candidates->score = arrays + 3 * slots;
  candidates->neighbours = arrays + 4 * slots;
  if (orientation_priority < 2 || orientation_priority > 9) orientation_priority = 2;
  engine.orientation_priority = orientation_priority;
  // A scale below 2 is 2 and one above 25 gives 2, before anything is sized.
  if (scale < 2 || scale > 25) scale = 2;
  engine.scale = scale;
  engine.working_side = to_int(static_cast<float>(kSparseWindow * scale) + 0.5f);
  if (!make_images(memory, engine)) return kResultOutOfMemory;
  if (!make_cascades(memory, engine)) return kResultFailed;
  engine.face_maximum = engine.output_cap = max_faces;
  engine.output_priority = kByScore;
  HandleBlock block = qf_array<DetectorHandle>(memory, 1);
  if (!block) return kResultOutOfMemory;
  *block = {held.release(), reinterpret_cast<CandidateList*>(list.release()), &engine.result};
  *handle = block.release();
  return kOk;
}

int32_t QFD_StillImageFaceDetection(MemHandle memory, QFD_HANDLE handle, Offscreen* image,
                                    QFD_FaceResult* faces, QFD_FaceCallback callback, void* user) {
  if (!handle || !image || !faces) return kResultInvalidParam;
  auto& block = *static_cast<DetectorHandle*>(handle);
  DetectorEngine& engine = *block.engine;
  CandidateList& list = *block.list;
  image->width &= ~1;
  image->height &= ~1;
  const int32_t width = image->width, height = image->height;
  if (width > 7 * height || height > 7 * width) return kOk;
  if (width < 2 || height < 2 || layout_of_detector(image->format) == Layout::kUnknown) {
    faces->count = 0;
    return kOk;
  }
  // The chroma is read too, for the skin labels.
  if (!host_record_fits(*image)) {
    faces->count = 0;
    return kResultInvalidParam;
  }
  const auto target = static_cast<float>(kSparseWindow * engine.scale);
  float zoom = 1.0f;
  if (width > target || height > target)
    zoom =
        width <= height ? static_cast<float>(height) / target : static_cast<float>(width) / target;
  engine.input_zoom = zoom;
  engine.working_width = to_int(width / zoom + 0.5f) & ~1;
  engine.working_height = to_int(height / zoom + 0.5f) & ~1;
  engine.working_width = std::min(engine.working_width, engine.working_side);
  engine.working_height = std::min(engine.working_height, engine.working_side);
  engine.skin_labels->width = engine.working_width >> 1;
  engine.skin_labels->height = engine.working_height >> 1;
  // Coarse and fine levels are chosen by counting steps, so that the split does not hang on the
  // last bit of a double.
  const double diagonal = (std::min(engine.working_width, engine.working_height) - 1) /
                          static_cast<double>(kSparseWindow);
  if (diagonal > 1) {
    double level = 1;
    int32_t steps = 0;
    while (diagonal > level) level *= kScaleRatio, ++steps;
    level /= kScaleRatio;
    engine.level_scale = level;
    engine.split_scale = steps % 2 ? level : 0;
    engine.coarse_levels = steps % 2 ? 3 : 2;
  } else {
    engine.level_scale = kInverseScaleRatio;
    engine.split_scale = 0;
    engine.coarse_levels = 2;
  }
  // The second double below 1: the working size itself is scanned, whatever rounding made it.
  engine.end_scale = 0.9999999999999998;
  engine.largest_face = 0;
  engine.orientation = 1;
  engine.orientation_lock = kOrientationOpen;
  QfMemStorage* storage = qf_create_storage(kDetectorAllocator, 0, memory);
  if (!storage) return kResultOutOfMemory;
  for (int32_t i = 0; i < engine.face_maximum + kExtraCandidates; ++i) {
    list.kept[i] = list.verified[i] = list.level[i] = 0;
    list.rects[i] = {0, 0, 0, 0};
  }
  list.count = 0;
  engine.layout = layout_of_detector(image->format);
  engine.source = image;
  engine.source_width = width;
  engine.source_height = height;
  ZoomFDAndToGray_YUV422(&engine, 1);
  const int32_t result = fpqf_qfHaarDetectObjects(memory, &block, storage, callback, user);
  fpqf_qfFDExpSmooth(&engine.result, &list, &engine);
  if (engine.result.count != 0) {
    const auto factor = static_cast<int32_t>(zoom * kQ10);
    for (int32_t i = 0; i < engine.result.count; ++i) {
      Rect& r = engine.result.rects[i];
      r = {(r.left * factor) >> 10, (r.top * factor) >> 10, (r.right * factor) >> 10,
           (r.bottom * factor) >> 10};
    }
  }
  const int32_t count = std::min(engine.result.count, engine.face_maximum);
  faces->count = count;
  std::copy_n(engine.result.orientation, count, faces->orientation);
  std::copy_n(engine.result.confidence, count, faces->confidence);
  std::copy_n(engine.result.rects, count, faces->rects);
  std::copy_n(engine.result.neighbours, count, faces->neighbours);
  std::copy_n(engine.result.score, count, faces->score);
  return result;
}

int32_t QFD_UninitialFaceEngine(MemHandle memory, QFD_HANDLE handle) {
  if (!handle) return kOk;
  // Given back in turn: the engine with all it holds, the list, the handle block.
  const auto block = hold<HandleBlock>(memory, static_cast<DetectorHandle*>(handle));
  const auto list = hold<ListBlock>(memory, reinterpret_cast<uint8_t*>(block->list));
  const auto engine = hold<EngineHeld>(memory, block->engine);
  return kOk;
}

int32_t QFD_SetFaceOutPriority(QFD_HANDLE handle, int32_t priority) {
  if (!handle) return kResultInvalidParam;
  static_cast<DetectorHandle*>(handle)->engine->output_priority =
      static_cast<uint32_t>(priority) > kLargest ? kByScore : priority;
  return kOk;
}

const Version* Quarnel_Face_Detection_GetVersion() { return &kVersion; }

}  // extern "C"
}  // namespace quarnel
