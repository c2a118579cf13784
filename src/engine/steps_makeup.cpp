// The makeup phase's steps: each hands the face's makeup instance its intensities, colours and
// templates and paints in place on the destination.
#include "engine/pipeline.h"

namespace quarnel {
namespace {

const MakeupModel* model_of(const ImageRecord* record) { return record ? &record->model : nullptr; }

}  // namespace

void step_eye_liner(Pipeline& p, int32_t face) {
  MakeupEngine* makeup = p.makeup(face);
  const ParamBlock& params = p.params();
  const LineFeature& liner = params.eye_liner;
  const ImageRecord* lower = params.eye_lower_liner.lower_model;
  log_failure("QFM_SetEyeLineIntensity", QFM_SetEyeLineIntensity(makeup, liner.level));
  log_failure("QFM_SetEyeLineColor", QFM_SetEyeLineColor(makeup, liner.colour));
  if (liner.upper_model) {
    log_failure("QFM_SetUpperEyeLineModel",
                QFM_SetUpperEyeLineModel(makeup, model_of(liner.upper_model)));
  }
  log_failure("QFM_EnableLowerEyeLine",
              QFM_EnableLowerEyeLine(makeup, p.enabled(params.eye_lower_liner.status, face)));
  // A lower line is drawn only with a lower model, or with no model at all.
  if (lower) {
    log_failure("QFM_SetLowerEyeLineModel", QFM_SetLowerEyeLineModel(makeup, model_of(lower)));
  } else if (liner.upper_model) {
    log_failure("QFM_EnableLowerEyeLine", QFM_EnableLowerEyeLine(makeup, 0));
  }
  log_failure("QFM_EyeLine", QFM_EyeLine(makeup, &p.makeup_image));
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
  MakeupEngine* makeup = p.makeup(face);
  const ParamBlock& params = p.params();
  const LineFeature& lash = params.eye_lash;
  const ImageRecord* lower = params.eye_lower_lash.lower_model;
  log_failure("eEyeLash", QFM_SetLashIntensity(makeup, lash.level));
  log_failure("eEyeLash", QFM_SetEyeLashColor(makeup, lash.colour));
  if (lash.upper_model) {
    log_failure("QFM_SetUpperEyeLashModel",
                QFM_SetUpperEyeLashModel(makeup, model_of(lash.upper_model)));
  }
  log_failure("QFM_EnableLowerEyeLash",
              QFM_EnableLowerEyeLash(makeup, p.enabled(params.eye_lower_lash.status, face)));
  if (lower) {
    log_failure("QFM_SetLowerEyeLashModel", QFM_SetLowerEyeLashModel(makeup, model_of(lower)));
  } else if (lash.upper_model) {
    log_failure("QFM_EnableLowerEyeLash", QFM_EnableLowerEyeLash(makeup, 0));
  }
  log_failure("QFM_EyeLash", QFM_EyeLash(makeup, &p.makeup_image));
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
