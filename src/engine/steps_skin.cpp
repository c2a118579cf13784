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

}  // namespace

// The level setters refuse only a null instance, which leaves nothing to set; the skin effects
// that follow report it. So their answers are dropped.

void step_deblemish(Pipeline& p, int32_t face) {
  log_failure("QDB_Deblemish", QPL_Deblemish(p.skin(face), &p.skin_destination, &p.skin_destination,
                                             nullptr, nullptr));
}

void step_depouch(Pipeline& p, int32_t face) {
  log_failure("QDP_DePouch", QPL_DePouch(p.skin(face), &p.skin_destination, &p.skin_destination,
                                         nullptr, nullptr));
}

void step_eye_bright(Pipeline& p, int32_t face) {
  SkinEngine* skin = p.skin(face);
  (void)QPL_SetEyeBrightLevel(skin, p.params().eye_bright.level);
  log_failure("QEB_Eye_Brightening",
              QPL_Eye_Brightening(skin, &p.skin_destination, &p.skin_destination, nullptr));
}

void step_teeth_white(Pipeline& p, int32_t face) {
  SkinEngine* skin = p.skin(face);
  (void)QPL_SetTeethWhiteningLevel(skin, p.params().teeth_white.level);
  log_failure("QTW_Teeth_Whitening",
              QPL_Teeth_Whitening(skin, &p.skin_destination, &p.skin_destination, nullptr));
}

void step_remove_shine(Pipeline& p, int32_t face) {
  SkinEngine* skin = p.skin(face);
  (void)QPL_SetAntishineLevel(skin, p.params().remove_shine.level);
  (void)QPL_SetAntishineArea(skin, p.params().remove_shine.area);
  log_failure("QAS_Antishine",
              QPL_Antishine(skin, &p.skin_destination, &p.skin_destination, nullptr));
}

// Softening and brightening are one step with two step numbers.
void step_soften_and_bright(Pipeline& p, int32_t face) {
  const ParamBlock& params = p.params();
  const bool soften = p.enabled(params.skin_soften.status, face);
  const bool bright = p.enabled(params.skin_bright.status, face);
  if (!soften && !bright) {
    qnvJPrintf("%2d----Face(%1d) SkinSoften Skip! \n", p.step_number++, face);
    qnvJPrintf("%2d----Face(%1d) SkinBright Skip! \n", p.step_number++, face);
    return;
  }
  const int32_t start = qnvJGetCurrentTime();
  const uint32_t mode = p.context.mode;
  SkinEngine* skin = p.skin(face);
  (void)QPL_SetSoftenModel(skin, soften_model(mode));
  (void)QPL_SetSoftenLevel(skin, soften ? params.skin_soften.level : 0);
  if (!bright) {
    (void)QPL_SetSkinWhiteLevel(skin, 0);
  } else if ((mode & kModeSharedSkin) && !(mode & kModeVideo)) {
    (void)QPL_SetSkinWhiteLevel(skin, 0);
    (void)QPL_SetSkinRuddyLevel(skin, params.skin_bright.ruddy_level);
    (void)QPL_SetSkinToneLevel(skin, 0, 0);
    (void)QPL_SetSkinComplexionLevel(skin, params.skin_bright.level, 0);
    log_failure("QPL_SkinComplexion",
                QPL_SkinComplexion(skin, &p.skin_destination, &p.skin_destination, nullptr));
  } else {
    (void)QPL_SetSkinWhiteLevel(skin, params.skin_bright.level);
  }
  if ((mode & kModeSharedSkin) && (mode & kModeVideo)) {
    const FrameSoftenParams frame = {bright ? params.skin_bright.level * kBrightenShare / 100 : 0,
                                     params.skin_bright.ruddy_level * kBrightenShare / 100,
                                     soften ? params.skin_soften.level * kSoftenShare / 100 : 0,
                                     1,
                                     0,
                                     0};
    log_failure("QEG_SkinSoften",
                QEG_SkinSoften(p.context.frame_soften, &p.destination, nullptr, nullptr, &frame));
  } else {
    log_failure("QSS_SkinSoften",
                QPL_SkinSoften(skin, &p.skin_destination, &p.skin_destination, nullptr));
  }
  const int32_t elapsed = qnvJGetCurrentTime() - start;
  if (soften) {
    qnvJPrintf("%2d----Face(%1d) SkinSoften OK!\t\ttime= %-6dms\n", p.step_number++, face, 0);
  } else {
    qnvJPrintf("%2d----Face(%1d) SkinSoften Skip! \n", p.step_number++, face);
  }
  if (bright) {
    qnvJPrintf("%2d----Face(%1d) SkinBright OK!\t\ttime= %-6dms\n", p.step_number++, face, elapsed);
  } else {
    qnvJPrintf("%2d----Face(%1d) SkinBright Skip! \n", p.step_number++, face);
  }
}

void step_foundation(Pipeline& p, int32_t face) {
  SkinEngine* skin = p.skin(face);
  log_failure("QPL_SetSkinComplexionColor",
              QPL_SetSkinComplexionColor(skin, p.params().foundation.colour));
  (void)QPL_SetSkinRuddyLevel(skin, 0);
  (void)QPL_SetSkinToneLevel(skin, 0, 0);
  (void)QPL_SetSkinComplexionLevel(skin, 0, p.params().foundation.level);
  log_failure("QPL_SkinComplexion",
              QPL_SkinComplexion(skin, &p.skin_destination, &p.skin_destination, nullptr));
}

void step_skin_mend(Pipeline& p, int32_t face) {
  SkinEngine* skin = p.skin(face);
  (void)QPL_SetSkinMendLevel(skin, p.params().skin_colour.level);
  log_failure("QSM_SkinMend",
              QPL_SkinMend(skin, &p.skin_destination, &p.skin_destination, nullptr));
}

void step_skin_tone(Pipeline& p, int32_t face) {
  SkinEngine* skin = p.skin(face);
  const SkinToneFeature& tone = p.params().skin_tone;
  log_failure("QPL_SetSkintoneColor", QPL_SetSkinToneColor(skin, tone.colour));
  (void)QPL_SetSkinRuddyLevel(skin, 0);
  (void)QPL_SetSkinComplexionLevel(skin, 0, 0);
  (void)QPL_SetSkinToneLevel(skin, tone.bright_level, tone.colour_level);
  log_failure("QPL_SkinTone",
              QPL_SkinComplexion(skin, &p.skin_destination, &p.skin_destination, nullptr));
}

}  // namespace quarnel
