// Template slots: the blob parser and the model setters.
//
// A blob is a headerless run of records of little-endian words: type, n, n points, m, m values,
// width, height, format, then per plane a pitch word and pitch x height bytes. The slots point into
// the blob, which must outlive them. A record that runs past the blob's end, has a negative count,
// or has rows shorter than its pitch allows stops the parse with kErrInvalidParam; the records
// before it stay in their slots.
#include <cstring>
#include <iterator>
#include <limits>

#include "base/numeric.h"
#include "makeup/internal.h"

namespace quarnel {
namespace {

// A record's type is the index of its slot here; the reserved slots hold records nothing reads.
constexpr MakeupModel MakeupEngine::*kSlotOfType[] = {
    &MakeupEngine::blushModel,        &MakeupEngine::reservedModel1,
    &MakeupEngine::reservedModel2,    &MakeupEngine::upperLashModel,
    &MakeupEngine::lowerLashModel,    &MakeupEngine::upperEyeLineModel,
    &MakeupEngine::lowerEyeLineModel, &MakeupEngine::shadowModel,
    &MakeupEngine::glitterModel,      &MakeupEngine::sparkleModel,
    &MakeupEngine::lipModel,          &MakeupEngine::tattooModel,
    &MakeupEngine::reservedModel12,   &MakeupEngine::reservedModel13,
    &MakeupEngine::eyeModel,          &MakeupEngine::glossModel};
// The two types whose values are the feature's colours.
constexpr int32_t kTypeBlush = 0;
constexpr int32_t kTypeShadow = 7;
static_assert(kSlotOfType[kTypeBlush] == &MakeupEngine::blushModel);
static_assert(kSlotOfType[kTypeShadow] == &MakeupEngine::shadowModel);

// The blob's words and its points, two words each.
constexpr int64_t kWordBytes = 4;
constexpr int64_t kPointBytes = 2 * kWordBytes;

MakeupModel* slot_of(MakeupEngine& engine, int32_t type) {
  if (type < 0 || type >= static_cast<int32_t>(std::size(kSlotOfType))) return nullptr;
  return &(engine.*kSlotOfType[type]);
}

int planes_of(uint32_t format) {
  if (format >= kMakeupGray && format <= kMakeupGray4) return format_planes(format);
  return format == kMakeupBgr ? 1 : 0;
}

class BlobReader {
 public:
  BlobReader(const uint8_t* blob, int32_t length) : blob_(blob), length_(length) {}

  bool done() const { return offset_ >= length_; }
  int64_t offset() const { return offset_; }
  const uint8_t* here() const { return blob_ + offset_; }

  bool word(int32_t& value) {
    if (!skip(kWordBytes)) return false;
    value = load<int32_t>(blob_ + offset_ - kWordBytes);
    return true;
  }
  bool skip(int64_t bytes) {
    if (bytes < 0 || bytes > length_ - offset_) return false;
    offset_ += bytes;
    return true;
  }

 private:
  const uint8_t* blob_;
  int64_t length_;
  int64_t offset_ = 0;
};

// Reads one record into `record`, with its values' place and count.
[[nodiscard]] int32_t read_record(BlobReader& reader, int32_t& type, MakeupModel& record,
                                  const uint8_t*& values, int32_t& value_count) {
  int32_t count = 0;
  if (!reader.word(type) || !reader.word(count) || count < 0) return kErrInvalidParam;
  const uint8_t* points = reader.here();
  if (!reader.skip(int64_t{count} * kPointBytes)) return kErrInvalidParam;
  // The points are used in place, so they must lie where a point may.
  if (count > 0 && reinterpret_cast<uintptr_t>(points) % alignof(Point) != 0) {
    return kErrInvalidParam;
  }
  if (count > 0 && !points_in_range(reinterpret_cast<const Point*>(points),
                                    std::min(count, kMaxModelKeyPoints))) {
    return kErrInvalidParam;
  }
  if (!reader.word(value_count) || value_count < 0) return kErrInvalidParam;
  values = reader.here();
  int32_t width = 0, height = 0, format = 0;
  if (!reader.skip(int64_t{value_count} * kWordBytes) || !reader.word(width) ||
      !reader.word(height) || !reader.word(format)) {
    return kErrInvalidParam;
  }
  record = {};
  record.image.format = static_cast<uint32_t>(format);
  record.image.width = width;
  record.image.height = height;
  record.points = count > 0 ? reinterpret_cast<Point*>(const_cast<uint8_t*>(points)) : nullptr;
  record.count = count;
  const int planes = planes_of(record.image.format);
  const int64_t row_bytes = int64_t{width} * (record.image.format == kMakeupBgr ? 3 : 1);
  for (int plane = 0; plane < planes; ++plane) {
    int32_t pitch = 0;
    if (!reader.word(pitch) || pitch < 0 || height < 0) return kErrInvalidParam;
    if (height > 0 && pitch < row_bytes) return kErrInvalidParam;
    record.image.ppu8Plane[plane] = const_cast<uint8_t*>(reader.here());
    record.image.pi32Pitch[plane] = pitch;
    if (!reader.skip(int64_t{pitch} * height)) return kErrInvalidParam;
  }
  return kOk;
}

[[nodiscard]] int32_t set_colours(uint32_t* colours, int32_t& colour_count, const uint8_t* values,
                                  int32_t count) {
  if (count > kMakeupMaxColours) return kMakeupBadColourCount;
  for (int32_t index = 0; index < count; ++index) {
    colours[index] = load<uint32_t>(values + kWordBytes * index);
  }
  colour_count = count;
  return kOk;
}

[[nodiscard]] int32_t set_slot(MakeupEngine* engine, MakeupModel MakeupEngine::*slot,
                               const MakeupModel* model) {
  if (!engine || !model || !model_points_in_range(*model)) return kErrInvalidParam;
  engine->*slot = interior_model(*model);
  return kOk;
}

}  // namespace

extern "C" {

int32_t QFM_SetModelData(MakeupEngine* engine, const uint8_t* blob, int32_t length) {
  if (!engine) return kErrInvalidParam;
  if (length <= 0) return kOk;
  if (!blob) return kErrInvalidParam;
  BlobReader reader(blob, length);
  while (!reader.done()) {
    int32_t type = 0, value_count = 0;
    const uint8_t* values = nullptr;
    MakeupModel record;
    if (const int32_t result = read_record(reader, type, record, values, value_count)) {
      return result;
    }
    MakeupModel* slot = slot_of(*engine, type);
    if (!slot) continue;
    int32_t result = kOk;
    if (type == kTypeBlush)
      result = set_colours(engine->blushColor, engine->blushColorNum, values, value_count);
    if (type == kTypeShadow) {
      result = set_colours(engine->shadowColor, engine->shadowColorNum, values, value_count);
    }
    if (result != kOk) return result;
    *slot = interior_model(record);
  }
  return kOk;
}

int32_t QFM_SetBlushModel(MakeupEngine* engine, const MakeupModel* model) {
  return set_slot(engine, &MakeupEngine::blushModel, model);
}
int32_t QFM_SetUpperEyeLashModel(MakeupEngine* engine, const MakeupModel* model) {
  return set_slot(engine, &MakeupEngine::upperLashModel, model);
}
int32_t QFM_SetLowerEyeLashModel(MakeupEngine* engine, const MakeupModel* model) {
  return set_slot(engine, &MakeupEngine::lowerLashModel, model);
}
int32_t QFM_SetUpperEyeLineModel(MakeupEngine* engine, const MakeupModel* model) {
  return set_slot(engine, &MakeupEngine::upperEyeLineModel, model);
}
int32_t QFM_SetLowerEyeLineModel(MakeupEngine* engine, const MakeupModel* model) {
  return set_slot(engine, &MakeupEngine::lowerEyeLineModel, model);
}
int32_t QFM_SetEyeShadowModel(MakeupEngine* engine, const MakeupModel* model) {
  return set_slot(engine, &MakeupEngine::shadowModel, model);
}
int32_t QFM_SetEyeGlitterModel(MakeupEngine* engine, const MakeupModel* model) {
  return set_slot(engine, &MakeupEngine::glitterModel, model);
}
int32_t QFM_SetEyeSparkleModel(MakeupEngine* engine, const MakeupModel* model) {
  return set_slot(engine, &MakeupEngine::sparkleModel, model);
}

int32_t QFM_SetLipModel(MakeupEngine* engine, const MakeupModel* model) {
  if (!engine || !model || !model_points_in_range(*model)) return kErrInvalidParam;
  if (engine->lipMode == 0) return kMakeupNoPoints;
  if (engine->lipMode == kMakeupLip14) return kMakeupBadPointCount;
  engine->lipModel = interior_model(*model);
  qfmAreaMaskRelease(engine->hMem, &engine->lipMask);
  qfmAreaMaskRelease(engine->hMem, &engine->lipMask2);
  return kOk;
}

int32_t QFM_SetLipTattoosModel(MakeupEngine* engine, const MakeupModel* model) {
  if (!engine || !model || !model_points_in_range(*model)) return kErrInvalidParam;
  if (engine->lipMode == 0) return kMakeupNoPoints;
  engine->tattooModel = interior_model(*model);
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
