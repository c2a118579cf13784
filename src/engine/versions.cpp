// The engine's version record and the sub-engines' records as the engine hands them on.
#include "base/version.h"
#include "engine/sub_engines.h"

namespace quarnel {
namespace {

constexpr Version kEngineVersion = {
    3, 0, 0, 1217, "Quarnel Integrated Engine 3.0.0.1217", kBuildDate, kCopyright};

}  // namespace

const Version* QNV_GetIntegrateVersion() { return &kEngineVersion; }

// One record for every context: it names the template of the context asked last.
const Version* QNV_GetConfigVersion(EngineHandle engine) {
  static Version record = {0, 0, 0, 0, "", kBuildDate, kCopyright};
  const EngineContext* context = context_of(engine);
  if (!context) return nullptr;
  record.version = context->template_name;
  return &record;
}

const Version* QNV_GetOzmiraVersion() {
  static Version record;
  record = reshape_version();
  return &record;
}

const Version* QNV_GetOutlineVersion() {
  static Version record;
  record = outline_version();
  return &record;
}

const Version* QNV_GetFaceMakeupVersion() { return makeup_version(); }
const Version* QNV_GetFaceMaskVersion() { return skin_mask_version(); }
const Version* QNV_GetPellaniVersion() { return skin_engine_version(); }
const void* QNV_GetStolvoVersion() { return feature_base_version(); }

}  // namespace quarnel
