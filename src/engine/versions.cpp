// The engine's version record and the sub-engines' records as the engine hands them on.
#include "base/version.h"
#include "engine/sub_engines.h"
#include "quarnel/features.h"
#include "quarnel/outline.h"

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

// The outline search keeps its texts inline; this record points at them.
const Version* QNV_GetOutlineVersion() {
  static Version record;
  const GvsVersion* inline_record = GVS_GetVersion();
  if (!inline_record) return nullptr;
  record = {inline_record->codebase, inline_record->major,   inline_record->minor,
            inline_record->build,    inline_record->version, inline_record->date,
            inline_record->copyright};
  return &record;
}

const Version* QNV_GetFaceMakeupVersion() { return QFM_GetCommonVersion(); }
const Version* QNV_GetFaceMaskVersion() { return QPL_GetSkinMaskVersion(); }
const Version* QNV_GetPellaniVersion() { return QPL_GetPellaniVersion(); }
const FeatureVersion* QNV_GetStolvoVersion() { return Quarnel_Stolvo_GetVersion(); }

}  // namespace quarnel
