// The engine's calls into sub-engines whose interfaces are still to come.
#include "engine/sub_engines.h"

#include <type_traits>

#include "quarnel/reshape.h"

namespace quarnel {

// The outline search's classifier table and the makeup templates come with their engines.
EngineInitParams builtin_tables() { return {}; }

void release_descent(MemHandle, void** instance) { *instance = nullptr; }

const char* detector_version_text() { return ""; }
const char* descent_version_text() { return ""; }

// An engine that gives no record prints an empty line.
template <typename Record>
const char* text_of(const Record* record) {
  if (!record) return "";
  if constexpr (std::is_pointer_v<decltype(record->version)>) {
    return record->version ? record->version : "";
  } else {
    return record->version;
  }
}

const char* tracker_version_text() { return text_of(Quarnel_Face_Tracking_GetVersion()); }
const char* skin_version_text() { return text_of(QPL_GetPellaniVersion()); }
const char* makeup_version_text() { return text_of(QFM_GetCommonVersion()); }

Version reshape_version() {
  Version record = {0, 0, 0, 0, "", "", ""};
  OZM_GetVersion(&record);
  return record;
}

}  // namespace quarnel
