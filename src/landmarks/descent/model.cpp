/*
 * Checks the embedded model bytes on first use and hands out pointers into them; nothing is
 * copied, so callers never free the tables.
 */
#include "landmarks/descent/model.h"

#include <cstring>

#include "models/descent.h"

namespace quarnel {

namespace {

// Reads a model of kSdmModelBytes; false when the bytes are not one.
bool sdm_model_of(const uint8_t* bytes, uint32_t size, SdmModel* model) {
  if (bytes == nullptr || model == nullptr || size != static_cast<uint32_t>(kSdmModelBytes) ||
      std::memcmp(bytes, "QSDM", 4) != 0 || load<uint32_t>(bytes + 4) != kSdmModelVersion ||
      reinterpret_cast<uintptr_t>(bytes) % 4 != 0) {
    return false;
  }
  const uint8_t* cursor = bytes + 8;
  // Each stage takes 48 * 3073 * 2 = 295008 bytes, a multiple of 4, so the 32-bit tables behind
  // the stages stay aligned.
  for (const int16_t*& stage : model->stages) {
    stage = reinterpret_cast<const int16_t*>(cursor);
    cursor += kSdmStageValues * sizeof(int16_t);
  }
  model->score_weights = reinterpret_cast<const int32_t*>(cursor);
  cursor += kSdmScoreLength * sizeof(int32_t);
  model->cheeks = reinterpret_cast<const float*>(cursor);
  return true;
}

}  // namespace

const SdmModel* sdm_model() {
  static const SdmModel model = [] {
    SdmModel read{};
    if (!sdm_model_of(quarnel_descent_model, quarnel_descent_model_size, &read)) read = {};
    return read;
  }();
  // A rejected model was reset to null pointers, so the first stage alone tells success from
  // failure.
  return model.stages[0] != nullptr ? &model : nullptr;
}

}  // namespace quarnel
