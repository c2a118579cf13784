// The makeup phase's steps: each hands the face's makeup instance its intensities, colours and
// templates and paints in place on the destination.
#include "engine/pipeline.h"

namespace quarnel {
namespace {

// Makeup is painted by steps that share one pattern: fetch the face's makeup instance, hand it the
// settings from the pipeline's parameters, then make the paint call on the pipeline's makeup
// image. The paint call comes last because it works with what the setters before it supplied.
// Liner and lash run through one routine, shadow and blush share another for their layers, and
// tables of functions supply the differences. A failed call is logged and the step carries on. A
// null image record gives a null model.
const MakeupModel* model_of(const ImageRecord* record) { return record ? &record->model : nullptr; }

// A line feature's calls, each with the name under which its failure is logged.
struct LineCalls {
  // The tables below fill these members by position, so a change of order here must be made in
  // both tables too. Several calls share a signature, and the compiler would not notice a swap.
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
// Intensity and colour are logged under the same name, so a logged "eEyeLash" failure does not
// tell which of the two calls it was.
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

// A call with the name under which its failure is logged.
template <typename Call>
struct Named {
  const char* name;
  // The call's type is a parameter because a single level, a run of levels and a run of colours
  // each need a different signature.
  Call call;
};

// A layered feature's calls for its intensities and colours.
struct LayerCalls {
  Named<int32_t (*)(MakeupEngine*, int32_t)> intensity;
  Named<int32_t (*)(MakeupEngine*, const int32_t*, int32_t)> intensities;
  Named<int32_t (*)(MakeupEngine*, const uint32_t*, int32_t)> colours;
};

// The shadow and blush tables have identical types, so a blush function placed here by mistake
// would still compile.
constexpr LayerCalls kShadowLayers = {
    {"QFM_SetEyeShadowIntensity", QFM_SetEyeShadowIntensity},
    {"QFM_SetEyeShadowMultiIntensity", QFM_SetEyeShadowMultiIntensity},
    {"QFM_SetEyeShadowMultiColor", QFM_SetEyeShadowMultiColor}};
constexpr LayerCalls kBlushLayers = {{"QFM_SetBlushIntensity", QFM_SetBlushIntensity},
                                     {"QFM_SetBlushMultiIntensity", QFM_SetBlushMultiIntensity},
                                     {"QFM_SetBlushMultiColor", QFM_SetBlushMultiColor}};

// A single level serves every layer; several go one to a layer.
template <typename Feature>
void set_layers(MakeupEngine* makeup, const Feature& feature, const LayerCalls& calls) {
  // One level goes through the single-value call; three levels go as an array with count 3. A
  // count of 0 also takes the array call.
  if (feature.level_count == 1) {
    log_failure(calls.intensity.name, calls.intensity.call(makeup, feature.levels[0]));
  } else {
    log_failure(calls.intensities.name,
                calls.intensities.call(makeup, feature.levels, feature.level_count));
  }
  // Colours have their own count and go as an array even when there is just one, so one level with
  // three colours is a valid mix.
  log_failure(calls.colours.name,
              calls.colours.call(makeup, feature.colours, feature.colour_count));
}

// The upper line with its model; the lower line when its status enables it. A lower line is
// drawn only with a lower model, or with no model at all.
void paint_line(Pipeline& pipeline, int32_t face, const LineFeature& line,
                const LowerLineFeature& lower, const LineCalls& calls) {
  MakeupEngine* makeup = pipeline.makeup(face);
  log_failure(calls.intensity_name, calls.intensity(makeup, line.level));
  log_failure(calls.colour_name, calls.colour(makeup, line.colour));
  // With no upper model the setter is not called at all, rather than called with null.
  if (line.upper_model) {
    log_failure(calls.upper_name, calls.upper(makeup, model_of(line.upper_model)));
  }
  // The upper line's level and colour were set above and there are none for the lower line: its
  // feature supplies only a status and a model.
  log_failure(calls.enable_lower_name,
              calls.enable_lower(makeup, pipeline.enabled(lower.status, face)));
  // Three cases follow. A lower model is set and the line stays as its status says. An upper model
  // alone switches the lower line off again, overriding the call just made. With neither model,
  // the status stands.
  if (lower.lower_model) {
    log_failure(calls.lower_name, calls.lower(makeup, model_of(lower.lower_model)));
  } else if (line.upper_model) {
    log_failure(calls.enable_lower_name, calls.enable_lower(makeup, 0));
  }
  // Must stay after the last enable call, since that one may have withdrawn the lower line.
  log_failure(calls.paint_name, calls.paint(makeup, &pipeline.makeup_image));
}

}  // namespace

void step_eye_liner(Pipeline& pipeline, int32_t face) {
  // The liner's upper and lower lines are separate features in the parameters. Only the lower
  // one's status is checked from here on.
  paint_line(pipeline, face, pipeline.params().eye_liner, pipeline.params().eye_lower_liner,
             kLinerCalls);
}

void step_eye_shadow(Pipeline& pipeline, int32_t face) {
  MakeupEngine* makeup = pipeline.makeup(face);
  const EyeShadowFeature& shadow = pipeline.params().eye_shadow;
  set_layers(makeup, shadow, kShadowLayers);
  // A missing model skips the setter, but the shadow is still painted below.
  if (shadow.model) {
    log_failure("QFM_SetEyeShadowModel", QFM_SetEyeShadowModel(makeup, model_of(shadow.model)));
  }
  // The sparkle intensities have no count of their own and go by the number of colours: with three
  // colours, sparkle_intensities must hold at least three values.
  log_failure(
      "QFM_SetEyeSparkleMultiIntensity",
      QFM_SetEyeSparkleMultiIntensity(makeup, shadow.sparkle_intensities, shadow.colour_count));
  if (shadow.sparkle_model) {
    log_failure("QFM_SetEyeSparkleModel",
                QFM_SetEyeSparkleModel(makeup, model_of(shadow.sparkle_model)));
  }
  // Glitter, unlike sparkle, takes one value for the whole shadow and has no model.
  log_failure("QFM_SetEyeGlitterIntensity",
              QFM_SetEyeGlitterIntensity(makeup, shadow.glitter_intensity));
  log_failure("QFM_EyeShadow", QFM_EyeShadow(makeup, &pipeline.makeup_image));
}

void step_eye_lash(Pipeline& pipeline, int32_t face) {
  // Same routine as the liner, so a change to how paint_line treats models or the lower line
  // alters both features.
  paint_line(pipeline, face, pipeline.params().eye_lash, pipeline.params().eye_lower_lash,
             kLashCalls);
}

void step_blush(Pipeline& pipeline, int32_t face) {
  MakeupEngine* makeup = pipeline.makeup(face);
  const BlushFeature& blush = pipeline.params().blush;
  // The model is optional and independent of the layers: levels and colours are sent either way.
  if (blush.model)
    log_failure("QFM_SetBlushModel", QFM_SetBlushModel(makeup, model_of(blush.model)));
  set_layers(makeup, blush, kBlushLayers);
  log_failure("QFM_Blush", QFM_Blush(makeup, &pipeline.makeup_image));
}

void step_lipstick(Pipeline& pipeline, int32_t face) {
  MakeupEngine* makeup = pipeline.makeup(face);
  const LipstickFeature& lips = pipeline.params().lipstick;
  log_failure("QFM_SetLipStickIntensity", QFM_SetLipStickIntensity(makeup, lips.level));
  // The gloss level drives two settings: a level of 40 is sent as both the gloss and the smoothing
  // intensity. The stick's own level affects neither.
  log_failure("QFM_SetLipGlossIntensity", QFM_SetLipGlossIntensity(makeup, lips.gloss_level));
  log_failure("QFM_SetLipSmoothIntensity", QFM_SetLipSmoothIntensity(makeup, lips.gloss_level));
  log_failure("QFM_SetLipStickColor", QFM_SetLipStickColor(makeup, lips.colour));
  log_failure("QFM_LipStick", QFM_LipStick(makeup, &pipeline.makeup_image));
}

void step_lip_tattoos(Pipeline& pipeline, int32_t face) {
  MakeupEngine* makeup = pipeline.makeup(face);
  const LipTattoosFeature& tattoos = pipeline.params().lip_tattoos;
  log_failure("QFM_SetLipTattoosIntensity", QFM_SetLipTattoosIntensity(makeup, tattoos.level));
  // Only the template is conditional. The level is set and the paint call made even without one.
  if (tattoos.model) {
    log_failure("QFM_SetLipTattoosModel", QFM_SetLipTattoosModel(makeup, model_of(tattoos.model)));
  }
  log_failure("QFM_LipTattoos", QFM_LipTattoos(makeup, &pipeline.makeup_image));
}

}  // namespace quarnel
