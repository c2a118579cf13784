// The skin phase's steps: each hands the face's skin instance its levels and runs the effect in
// place on the destination.
#include "engine/pipeline.h"

namespace quarnel {
namespace {

constexpr int32_t kBrightenShare = 60;  // Percent of the levels that the frame-soften engine gets.
constexpr int32_t kSoftenShare = 80;

// Either softening-model bit (both host modes set one) softens the luma alone with the default
// filter variant; without them the skin engine's default model, which softens the chroma too.
// The chroma pass runs under a mask whose cells are many pixels wide on a large photo, so it would
// give eyes and lips the colour of the skin around them.
constexpr int32_t kSoftenLumaOnly = 0;

int32_t soften_model(uint32_t mode) {
  if (mode & (kModeSoftenModelA | kModeSoftenModelB)) return kSoftenLumaOnly;
  return kSkinSoftenModelDefault;
}

using SkinEffect = int32_t (*)(SkinEngine*, const SkinImage*, SkinImage*, void*);

// Runs a skin effect in place on the destination; a failure is logged under the effect's log name.
void run_in_place(Pipeline& pipeline, SkinEngine* skin, const char* name, SkinEffect effect) {
  log_failure(name, effect(skin, &pipeline.skin_destination, &pipeline.skin_destination, nullptr));
}

// An effect of one level: sets the level, then runs the effect in place.
void run_with_level(Pipeline& pipeline, int32_t face, int32_t (*set_level)(SkinEngine*, int32_t),
                    int32_t level, const char* name, SkinEffect effect) {
  SkinEngine* skin = pipeline.skin(face);
  (void)set_level(skin, level);  // Refused only for a null instance, which the effect reports.
  run_in_place(pipeline, skin, name, effect);
}

}  // namespace

// The level setters refuse only a null instance, which leaves nothing to set; the skin effects
// that follow report it. So their answers are dropped.

void step_deblemish(Pipeline& pipeline, int32_t face) {
  log_failure("QDB_Deblemish", QPL_Deblemish(pipeline.skin(face), &pipeline.skin_destination,
                                             &pipeline.skin_destination, nullptr, nullptr));
}

void step_depouch(Pipeline& pipeline, int32_t face) {
  log_failure("QDP_DePouch", QPL_DePouch(pipeline.skin(face), &pipeline.skin_destination,
                                         &pipeline.skin_destination, nullptr, nullptr));
}

void step_eye_bright(Pipeline& pipeline, int32_t face) {
  run_with_level(pipeline, face, QPL_SetEyeBrightLevel, pipeline.params().eye_bright.level,
                 "QEB_Eye_Brightening", QPL_Eye_Brightening);
}

void step_teeth_white(Pipeline& pipeline, int32_t face) {
  run_with_level(pipeline, face, QPL_SetTeethWhiteningLevel, pipeline.params().teeth_white.level,
                 "QTW_Teeth_Whitening", QPL_Teeth_Whitening);
}

void step_remove_shine(Pipeline& pipeline, int32_t face) {
  SkinEngine* skin = pipeline.skin(face);
  (void)QPL_SetAntishineLevel(skin, pipeline.params().remove_shine.level);
  (void)QPL_SetAntishineArea(skin, pipeline.params().remove_shine.area);
  run_in_place(pipeline, skin, "QAS_Antishine", QPL_Antishine);
}

// Softening and brightening are one step with two step numbers.
void step_soften_and_bright(Pipeline& pipeline, int32_t face) {
  const ParamBlock& params = pipeline.params();
  const bool soften = pipeline.enabled(params.skin_soften.status, face);
  const bool bright = pipeline.enabled(params.skin_bright.status, face);
  if (!soften && !bright) {
    qnvJPrintf("%2d----Face(%1d) SkinSoften Skip! \n", pipeline.step_number++, face);
    qnvJPrintf("%2d----Face(%1d) SkinBright Skip! \n", pipeline.step_number++, face);
    return;
  }
  const int32_t start = qnvJGetCurrentTime();
  const uint32_t mode = pipeline.context.mode;
  SkinEngine* skin = pipeline.skin(face);
  (void)QPL_SetSoftenModel(skin, soften_model(mode));
  (void)QPL_SetSoftenLevel(skin, soften ? params.skin_soften.level : 0);
  if (!bright) {
    (void)QPL_SetSkinWhiteLevel(skin, 0);
  } else if ((mode & kModeSharedSkin) && !(mode & kModeVideo)) {
    (void)QPL_SetSkinWhiteLevel(skin, 0);
    (void)QPL_SetSkinRuddyLevel(skin, params.skin_bright.ruddy_level);
    (void)QPL_SetSkinToneLevel(skin, 0, 0);
    (void)QPL_SetSkinComplexionLevel(skin, params.skin_bright.level, 0);
    run_in_place(pipeline, skin, "QPL_SkinComplexion", QPL_SkinComplexion);
  } else {
    (void)QPL_SetSkinWhiteLevel(skin, params.skin_bright.level);
  }
  if ((mode & kModeSharedSkin) && (mode & kModeVideo)) {
    const FrameSoftenParams frame = {
        .brighten = bright ? params.skin_bright.level * kBrightenShare / 100 : 0,
        .chroma = params.skin_bright.ruddy_level * kBrightenShare / 100,
        .soften = soften ? params.skin_soften.level * kSoftenShare / 100 : 0,
        .wide_filter = 1,
        .flag1 = 0,
        .flag2 = 0};
    log_failure("QEG_SkinSoften", QEG_SkinSoften(pipeline.context.frame_soften,
                                                 &pipeline.destination, nullptr, nullptr, &frame));
  } else {
    run_in_place(pipeline, skin, "QSS_SkinSoften", QPL_SkinSoften);
  }
  const int32_t elapsed = qnvJGetCurrentTime() - start;
  if (soften) {
    qnvJPrintf("%2d----Face(%1d) SkinSoften OK!\t\ttime= %-6dms\n", pipeline.step_number++, face,
               0);
  } else {
    qnvJPrintf("%2d----Face(%1d) SkinSoften Skip! \n", pipeline.step_number++, face);
  }
  if (bright) {
    qnvJPrintf("%2d----Face(%1d) SkinBright OK!\t\ttime= %-6dms\n", pipeline.step_number++, face,
               elapsed);
  } else {
    qnvJPrintf("%2d----Face(%1d) SkinBright Skip! \n", pipeline.step_number++, face);
  }
}

void step_foundation(Pipeline& pipeline, int32_t face) {
  SkinEngine* skin = pipeline.skin(face);
  log_failure("QPL_SetSkinComplexionColor",
              QPL_SetSkinComplexionColor(skin, pipeline.params().foundation.colour));
  (void)QPL_SetSkinRuddyLevel(skin, 0);
  (void)QPL_SetSkinToneLevel(skin, 0, 0);
  (void)QPL_SetSkinComplexionLevel(skin, 0, pipeline.params().foundation.level);
  run_in_place(pipeline, skin, "QPL_SkinComplexion", QPL_SkinComplexion);
}

void step_skin_mend(Pipeline& pipeline, int32_t face) {
  run_with_level(pipeline, face, QPL_SetSkinMendLevel, pipeline.params().skin_colour.level,
                 "QSM_SkinMend", QPL_SkinMend);
}

void step_skin_tone(Pipeline& pipeline, int32_t face) {
  SkinEngine* skin = pipeline.skin(face);
  const SkinToneFeature& tone = pipeline.params().skin_tone;
  log_failure("QPL_SetSkintoneColor", QPL_SetSkinToneColor(skin, tone.colour));
  (void)QPL_SetSkinRuddyLevel(skin, 0);
  (void)QPL_SetSkinComplexionLevel(skin, 0, 0);
  (void)QPL_SetSkinToneLevel(skin, tone.bright_level, tone.colour_level);
  run_in_place(pipeline, skin, "QPL_SkinTone", QPL_SkinComplexion);
}

}  // namespace quarnel
