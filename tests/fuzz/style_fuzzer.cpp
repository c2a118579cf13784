// Loads arbitrary bytes as a style, twice into one engine, and checks that every template the
// engine then holds is whole: its planes, key points and blob can be read to their last byte, and
// every name is terminated. A refused style leaves the caller's block zero.
#include <cstring>

#include "engine/context.h"
#include "engine/params.h"

namespace quarnel {
namespace {

// Decodes like a real decoder would, from the entry's first bytes: width, height, depth.
int32_t decode(MemHandle memory, const uint8_t* data, int32_t length, uint8_t** plane,
               int32_t* width, int32_t* height, int32_t* bits) {
  if (length < 3 || data[0] == 0 || data[1] == 0) return 1;
  *width = data[0] % 64;
  *height = data[1] % 64;
  *bits = data[2] % 3 == 0 ? 24 : data[2] % 3 == 1 ? 8 : data[2];
  const int32_t row = ((*width * (*bits == 24 ? 3 : 1)) + 3) & ~3;
  *plane = static_cast<uint8_t*>(MMemAlloc(memory, row * *height + 1));
  if (!*plane) return 2;
  std::memset(*plane, data[0], row * *height + 1);
  return 0;
}

void require(bool holds) {
  if (!holds) __builtin_trap();
}

volatile uint8_t sink;

void touch(const uint8_t* bytes, int64_t length) {
  require(bytes != nullptr && length > 0);
  sink = bytes[0];
  sink = bytes[length - 1];
}

void check_record(const ImageRecord& record) {
  require(std::memchr(record.name, 0, sizeof record.name) != nullptr);
  const Offscreen& image = record.model.image;
  int planes = 0;
  int64_t row = image.width;
  if (image.format >= 0x11 && image.format <= 0x14) {
    planes = static_cast<int>(image.format - 0x10);
  } else if (image.format == 0x33) {
    planes = 1;
    row *= 3;
  }
  for (int plane = 0; plane < planes; ++plane) {
    require(image.width > 0 && image.height > 0 && image.pi32Pitch[plane] >= row);
    touch(image.ppu8Plane[plane], int64_t{image.pi32Pitch[plane]} * image.height);
  }
  if (record.model.count > 0) {
    touch(reinterpret_cast<const uint8_t*>(record.model.points), int64_t{record.model.count} * 8);
  }
  if (record.blob_length > 0) touch(record.blob, record.blob_length);
}

void check_engine(const EngineContext& context, const ParamBlock& block, int32_t result) {
  require(std::memchr(context.template_name, 0, sizeof context.template_name) != nullptr);
  for (const ImageRecord& record : context.images) check_record(record);
  if (result != kOk) {
    const ParamBlock zero{};
    require(std::memcmp(&block, &zero, sizeof block) == 0);
  }
  for (const ImageRecord* reference :
       {block.eye_liner.upper_model, block.eye_lower_liner.lower_model, block.eye_shadow.model,
        block.eye_lash.upper_model, block.eye_lower_lash.lower_model, block.blush.model,
        block.lip_tattoos.model}) {
    require(!reference ||
            (reference >= context.images && reference < context.images + kImageRecordCount));
  }
  require(block.eye_shadow.colour_count >= 0 && block.eye_shadow.colour_count <= 4);
  require(block.blush.colour_count >= 0 && block.blush.colour_count <= 4);
}

}  // namespace
}  // namespace quarnel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarnel;
  if (size > (1 << 20)) return 0;
  const EngineInitParams params = {nullptr, 0, nullptr, 0, decode};
  EngineHandle engine = nullptr;
  if (QNV_Create(nullptr, &params, &engine) != kOk) __builtin_trap();
  const auto length = static_cast<int32_t>(size);
  ParamBlock block{};
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t result = QNV_LoadParamFromConfig(engine, &block, data, length);
    require(result == kOk || result == kErrBadStyle || (length == 0 && result == kOk));
    check_engine(*context_of(engine), block, result);
  }

  // The block merges into an engine block that enables everything, as a style's block does.
  ParamBlock engine_block{};
  for (const PipelineFeature& feature : pipeline_features()) {
    QNV_Set_Status(status_of(engine_block, feature), kStatusEnable, -1);
  }
  _ParamUpdate(&engine_block, &block, 0, 0);

  // One record read on its own, into a record of the caller's.
  ImageRecord record{};
  ConfigValues values{};
  int8_t statuses[kMaxFaces];
  const int32_t read =
      _ParseConfigRecord(nullptr, statuses, &values, &record, values.colours, data, length, decode);
  require(read < 0 || read <= length);
  check_record(record);
  _ReleaseImgRecord(nullptr, &record);
  QNV_Release(engine);
  return 0;
}
