// The makeup phase's steps: each hands the face's makeup instance its intensities, colours and
// templates and paints in place on the destination.
#include "engine/pipeline.h"

namespace quarnel {
namespace {

const MakeupModel* model_of(const ImageRecord* record) { return record ? &record->model : nullptr; }

// A line feature's calls, each with the name under which its failure is logged.
struct LineCalls {
  const char* intensity_name;
  int32_t (*intensity)(MakeupEngine*, int32_t);
  const char* colour_name;
  int32_t (*colour)(MakeupEngine*, uint32_t);
  const char* upper_name;
  int32_t (*upper)(MakeupEngine*, const MakeupModel*);
  const char* enable_lower_name;
  int32_t (*enable_lower)(MakeupEngine*, int32_t);
  const char* lower_name;
  int32_t (*lower)(MakeupEngine*, const MakeupModel*);
  const char* paint_name;
  int32_t (*paint)(MakeupEngine*, const Offscreen*);
};

constexpr LineCalls kLinerCalls = {"QFM_SetEyeLineIntensity",
                                   QFM_SetEyeLineIntensity,
                                   "QFM_SetEyeLineColor",
                                   QFM_SetEyeLineColor,
                                   "QFM_SetUpperEyeLineModel",
                                   QFM_SetUpperEyeLineModel,
                                   "QFM_EnableLowerEyeLine",
                                   QFM_EnableLowerEyeLine,
                                   "QFM_SetLowerEyeLineModel",
                                   QFM_SetLowerEyeLineModel,
                                   "QFM_EyeLine",
                                   QFM_EyeLine};
constexpr LineCalls kLashCalls = {"eEyeLash",
                                  QFM_SetLashIntensity,
                                  "eEyeLash",
                                  QFM_SetEyeLashColor,
                                  "QFM_SetUpperEyeLashModel",
                                  QFM_SetUpperEyeLashModel,
                                  "QFM_EnableLowerEyeLash",
                                  QFM_EnableLowerEyeLash,
                                  "QFM_SetLowerEyeLashModel",
                                  QFM_SetLowerEyeLashModel,
                                  "QFM_EyeLash",
                                  QFM_EyeLash};

// The upper line with its model; the lower line when its status enables it. A lower line is
// drawn only with a lower model, or with no model at all.
void paint_line(Pipeline& p, int32_t face, const LineFeature& line, const LowerLineFeature& lower,
                const LineCalls& calls) {
  MakeupEngine* makeup = p.makeup(face);
  log_failure(calls.intensity_name, calls.intensity(makeup, line.level));
  log_failure(calls.colour_name, calls.colour(makeup, line.colour));
  if (line.upper_model) {
    log_failure(calls.upper_name, calls.upper(makeup, model_of(line.upper_model)));
  }
  log_failure(calls.enable_lower_name, calls.enable_lower(makeup, p.enabled(lower.status, face)));
  if (lower.lower_model) {
    log_failure(calls.lower_name, calls.lower(makeup, model_of(lower.lower_model)));
  } else if (line.upper_model) {
    log_failure(calls.enable_lower_name, calls.enable_lower(makeup, 0));
  }
  log_failure(calls.paint_name, calls.paint(makeup, &p.makeup_image));
}

}  // namespace

void step_eye_liner(Pipeline& p, int32_t face) {
  paint_line(p, face, p.params().eye_liner, p.params().eye_lower_liner, kLinerCalls);
}

void step_eye_shadow(Pipeline& p, int32_t face) {
  MakeupEngine* makeup = p.makeup(face);
  const EyeShadowFeature& shadow = p.params().eye_shadow;
  if (shadow.level_count == 1) {
    log_failure("QFM_SetEyeShadowIntensity", QFM_SetEyeShadowIntensity(makeup, shadow.levels[0]));
  } else {
    log_failure("QFM_SetEyeShadowMultiIntensity",
                QFM_SetEyeShadowMultiIntensity(makeup, shadow.levels, shadow.level_count));
  }
  log_failure("QFM_SetEyeShadowMultiColor",
              QFM_SetEyeShadowMultiColor(makeup, shadow.colours, shadow.colour_count));
  if (shadow.model) {
    log_failure("QFM_SetEyeShadowModel", QFM_SetEyeShadowModel(makeup, model_of(shadow.model)));
  }
  log_failure(
      "QFM_SetEyeSparkleMultiIntensity",
      QFM_SetEyeSparkleMultiIntensity(makeup, shadow.sparkle_intensities, shadow.colour_count));
  if (shadow.sparkle_model) {
    log_failure("QFM_SetEyeSparkleModel",
                QFM_SetEyeSparkleModel(makeup, model_of(shadow.sparkle_model)));
  }
  log_failure("QFM_SetEyeGlitterIntensity",
              QFM_SetEyeGlitterIntensity(makeup, shadow.glitter_intensity));
  log_failure("QFM_EyeShadow", QFM_EyeShadow(makeup, &p.makeup_image));
}

void step_eye_lash(Pipeline& p, int32_t face) {
  paint_line(p, face, p.params().eye_lash, p.params().eye_lower_lash, kLashCalls);
}

void step_blush(Pipeline& p, int32_t face) {
  MakeupEngine* makeup = p.makeup(face);
  const BlushFeature& blush = p.params().blush;
  if (blush.model)
    log_failure("QFM_SetBlushModel", QFM_SetBlushModel(makeup, model_of(blush.model)));
  if (blush.level_count == 1) {
    log_failure("QFM_SetBlushIntensity", QFM_SetBlushIntensity(makeup, blush.levels[0]));
  } else {
    log_failure("QFM_SetBlushMultiIntensity",
                QFM_SetBlushMultiIntensity(makeup, blush.levels, blush.level_count));
  }
  log_failure("QFM_SetBlushMultiColor",
              QFM_SetBlushMultiColor(makeup, blush.colours, blush.colour_count));
  log_failure("QFM_Blush", QFM_Blush(makeup, &p.makeup_image));
}

void step_lipstick(Pipeline& p, int32_t face) {
  MakeupEngine* makeup = p.makeup(face);
  const LipstickFeature& lips = p.params().lipstick;
  log_failure("QFM_SetLipStickIntensity", QFM_SetLipStickIntensity(makeup, lips.level));
  log_failure("QFM_SetLipGlossIntensity", QFM_SetLipGlossIntensity(makeup, lips.gloss_level));
  log_failure("QFM_SetLipSmoothIntensity", QFM_SetLipSmoothIntensity(makeup, lips.gloss_level));
  log_failure("QFM_SetLipStickColor", QFM_SetLipStickColor(makeup, lips.colour));
  log_failure("QFM_LipStick", QFM_LipStick(makeup, &p.makeup_image));
}

void step_lip_tattoos(Pipeline& p, int32_t face) {
  MakeupEngine* makeup = p.makeup(face);
  const LipTattoosFeature& tattoos = p.params().lip_tattoos;
  log_failure("QFM_SetLipTattoosIntensity", QFM_SetLipTattoosIntensity(makeup, tattoos.level));
  if (tattoos.model) {
    log_failure("QFM_SetLipTattoosModel", QFM_SetLipTattoosModel(makeup, model_of(tattoos.model)));
  }
  log_failure("QFM_LipTattoos", QFM_LipTattoos(makeup, &p.makeup_image));
}

}  // namespace quarnel
