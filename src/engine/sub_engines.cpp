// The few calls into sub-engines that the context's lifecycle makes.
#include "engine/sub_engines.h"

#include <type_traits>

#include "models/makeup_templates.h"
#include "models/outline.h"
#include "quarnel/descent.h"
#include "quarnel/detect.h"
#include "quarnel/reshape.h"

namespace quarnel {

// The sizes are narrowed to signed 32-bit counts to match the record's fields.
EngineInitParams builtin_tables() {
  return {quarnel_outline_classifiers, static_cast<int32_t>(quarnel_outline_classifiers_size),
          quarnel_makeup_templates, static_cast<int32_t>(quarnel_makeup_templates_size), nullptr};
}

void release_descent(MemHandle memory, void** instance) {
  // The release call needs the address of a typed handle, so a local copy is passed. Whatever it
  // writes there is dropped, and the caller's own pointer is cleared so that it cannot be released
  // again.
  auto* handle = static_cast<SdmHandle*>(*instance);
  sdm_release(memory, &handle);
  *instance = nullptr;
}

// An engine that gives no record prints an empty line.
template <typename Record>
const char* text_of(const Record* record) {
  if (!record) return "";
  // Some records hold the text as a pointer, others as an inline array. Only a pointer can be
  // null, so the member's declared type picks the branch at compile time.
  if constexpr (std::is_pointer_v<decltype(record->version)>) {
    return record->version ? record->version : "";
  } else {
    return record->version;
  }
}

const char* descent_version_text() { return text_of(SDM_GetVersion()); }
const char* detector_version_text() { return text_of(Quarnel_Face_Detection_GetVersion()); }
const char* tracker_version_text() { return text_of(Quarnel_Face_Tracking_GetVersion()); }
const char* skin_version_text() { return text_of(QPL_GetPellaniVersion()); }
const char* makeup_version_text() { return text_of(QFM_GetCommonVersion()); }

Version reshape_version() {
  // Starting from zeros and empty texts keeps every text pointer printable even if the call leaves
  // it alone.
  Version record = {0, 0, 0, 0, "", "", ""};
  OZM_GetVersion(&record);
  return record;
}

}  // namespace quarnel
