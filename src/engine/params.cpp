// The parameter block: its copy, the per-face status merge and the final dump.
#include "engine/params.h"

#include <algorithm>
#include <cstring>

namespace quarnel {
namespace {

// A value is taken unless the source holds a negative one.
void take_value(int32_t& to, int32_t from) {
  if (from >= 0) to = from;
}
void take_colour(uint32_t& to, uint32_t from) {
  if (static_cast<int32_t>(from) >= 0) to = from;
}
void take_reference(ImageRecord*& to, ImageRecord* from) {
  if (from) to = from;
}

// Counts above the four slots are four, and negative ones take nothing.
int32_t slots_of(int32_t count) { return std::clamp(count, 0, 4); }

void take_level(LevelFeature& to, const LevelFeature& from) { take_value(to.level, from.level); }

void take_line(LineFeature& to, const LineFeature& from) {
  take_value(to.level, from.level);
  take_colour(to.colour, from.colour);
  take_reference(to.upper_model, from.upper_model);
}

void take_eye_shadow(EyeShadowFeature& to, const EyeShadowFeature& from) {
  for (int i = 0; i < slots_of(from.level_count); ++i) take_value(to.levels[i], from.levels[i]);
  std::copy_n(from.colours, 4, to.colours);
  to.colour_count = std::min(from.colour_count, 4);
  to.model = from.model;
  for (int i = 0; i < slots_of(from.colour_count); ++i) {
    take_value(to.sparkle_intensities[i], from.sparkle_intensities[i]);
  }
  to.sparkle_model = from.sparkle_model;
  take_value(to.glitter_intensity, from.glitter_intensity);
  to.reserved_last = from.reserved_last;
}

void take_blush(BlushFeature& to, const BlushFeature& from) {
  for (int i = 0; i < slots_of(from.level_count); ++i) take_value(to.levels[i], from.levels[i]);
  std::copy_n(from.colours, 4, to.colours);
  to.colour_count = std::min(from.colour_count, 4);
  to.model = from.model;
}

#define QUARNEL_FEATURE(number, name, member, take) \
  PipelineFeature { number, name, offsetof(ParamBlock, member), take }

using Block = ParamBlock;
constexpr PipelineFeature kFeatures[] = {
    QUARNEL_FEATURE(1, "eDeblemish", deblemish, [](Block&, const Block&) {}),
    QUARNEL_FEATURE(
        2, "eEyeBright", eye_bright,
        [](Block& to, const Block& from) { take_level(to.eye_bright, from.eye_bright); }),
    QUARNEL_FEATURE(3, "eDepouch", depouch, [](Block&, const Block&) {}),
    QUARNEL_FEATURE(
        4, "eTeethWhite", teeth_white,
        [](Block& to, const Block& from) { take_level(to.teeth_white, from.teeth_white); }),
    QUARNEL_FEATURE(5, "eRemoveShine", remove_shine,
                    [](Block& to, const Block& from) {
                      take_value(to.remove_shine.level, from.remove_shine.level);
                      take_value(to.remove_shine.area, from.remove_shine.area);
                    }),
    QUARNEL_FEATURE(
        6, "eSkinSoften", skin_soften,
        [](Block& to, const Block& from) { take_level(to.skin_soften, from.skin_soften); }),
    QUARNEL_FEATURE(7, "eSkinBright", skin_bright,
                    [](Block& to, const Block& from) {
                      take_value(to.skin_bright.level, from.skin_bright.level);
                      take_value(to.skin_bright.ruddy_level, from.skin_bright.ruddy_level);
                    }),
    QUARNEL_FEATURE(8, "eFoundation", foundation,
                    [](Block& to, const Block& from) {
                      take_value(to.foundation.level, from.foundation.level);
                      take_colour(to.foundation.colour, from.foundation.colour);
                    }),
    QUARNEL_FEATURE(
        9, "eSkinColor", skin_colour,
        [](Block& to, const Block& from) { take_level(to.skin_colour, from.skin_colour); }),
    QUARNEL_FEATURE(10, "eSkinTone", skin_tone,
                    [](Block& to, const Block& from) {
                      take_value(to.skin_tone.bright_level, from.skin_tone.bright_level);
                      take_value(to.skin_tone.colour_level, from.skin_tone.colour_level);
                      take_colour(to.skin_tone.colour, from.skin_tone.colour);
                    }),
    QUARNEL_FEATURE(11, "eEyeLiner", eye_liner,
                    [](Block& to, const Block& from) { take_line(to.eye_liner, from.eye_liner); }),
    QUARNEL_FEATURE(11, "eEyeLowerLiner", eye_lower_liner,
                    [](Block& to, const Block& from) {
                      take_reference(to.eye_lower_liner.lower_model,
                                     from.eye_lower_liner.lower_model);
                    }),
    QUARNEL_FEATURE(
        12, "eEyeShadow", eye_shadow,
        [](Block& to, const Block& from) { take_eye_shadow(to.eye_shadow, from.eye_shadow); }),
    QUARNEL_FEATURE(13, "eEyeLash", eye_lash,
                    [](Block& to, const Block& from) { take_line(to.eye_lash, from.eye_lash); }),
    QUARNEL_FEATURE(13, "eEyeLowerLash", eye_lower_lash,
                    [](Block& to, const Block& from) {
                      take_reference(to.eye_lower_lash.lower_model,
                                     from.eye_lower_lash.lower_model);
                    }),
    QUARNEL_FEATURE(14, "eBlush", blush,
                    [](Block& to, const Block& from) { take_blush(to.blush, from.blush); }),
    QUARNEL_FEATURE(15, "eLipstick", lipstick,
                    [](Block& to, const Block& from) {
                      take_value(to.lipstick.level, from.lipstick.level);
                      take_value(to.lipstick.gloss_level, from.lipstick.gloss_level);
                      take_colour(to.lipstick.colour, from.lipstick.colour);
                    }),
    QUARNEL_FEATURE(16, "eLipTattoos", lip_tattoos,
                    [](Block& to, const Block& from) {
                      take_value(to.lip_tattoos.level, from.lip_tattoos.level);
                      to.lip_tattoos.model = from.lip_tattoos.model;
                    }),
    QUARNEL_FEATURE(
        17, "eNoseHighlight", nose_highlight,
        [](Block& to, const Block& from) { take_level(to.nose_highlight, from.nose_highlight); }),
    QUARNEL_FEATURE(
        18, "eEyeEnlargment", eye_enlargement,
        [](Block& to, const Block& from) { take_level(to.eye_enlargement, from.eye_enlargement); }),
    QUARNEL_FEATURE(
        19, "eSmileDefine", smile_define,
        [](Block& to, const Block& from) { take_level(to.smile_define, from.smile_define); }),
    QUARNEL_FEATURE(
        20, "eCheekLift", cheek_lift,
        [](Block& to, const Block& from) { take_level(to.cheek_lift, from.cheek_lift); }),
    QUARNEL_FEATURE(
        21, "eSlenderFace", slender_face,
        [](Block& to, const Block& from) { take_level(to.slender_face, from.slender_face); }),
};
#undef QUARNEL_FEATURE

// The five image features lie together between skin tone and eye liner.
constexpr size_t kImageFeaturesStart = offsetof(ParamBlock, image_a);
constexpr size_t kImageFeaturesEnd = offsetof(ParamBlock, eye_liner);

// Pointers print as the 32-bit words they are on the target.
uint32_t word_of(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

void dump_block(const ParamBlock& b) {
  auto status = [](const StatusVector& statuses) { return status_at(statuses, 0); };
  qnvJPrintf("Final Param as following...!\n");
  qnvJPrintf("----%2d, Final eDeblemish=%08x\n", 1, status(b.deblemish.status));
  qnvJPrintf("----%2d, Final eEyeBright=%08x,level=%d\n", 2, status(b.eye_bright.status),
             b.eye_bright.level);
  qnvJPrintf("----%2d, Final eDepouch=%08x\n", 3, status(b.depouch.status));
  qnvJPrintf("----%2d, Final eTeethWhite=%08x,level=%d\n", 4, status(b.teeth_white.status),
             b.teeth_white.level);
  qnvJPrintf("----%2d, Final eRemoveShine=%08x,level=%d, area=%d\n", 5,
             status(b.remove_shine.status), b.remove_shine.level, b.remove_shine.area);
  qnvJPrintf("----%2d, Final eSkinSoften=%08x,level=%d\n", 6, status(b.skin_soften.status),
             b.skin_soften.level);
  qnvJPrintf("----%2d, Final eSkinBright=%08x,level=%d, ruddy=%d\n", 7,
             status(b.skin_bright.status), b.skin_bright.level, b.skin_bright.ruddy_level);
  qnvJPrintf("----%2d, Final eFoundation=%08x,color=%0x,level=%d\n", 8, status(b.foundation.status),
             b.foundation.colour, b.foundation.level);
  qnvJPrintf("----%2d, Final eSkinMend=%08x,level=%d\n", 9, status(b.skin_colour.status),
             b.skin_colour.level);
  qnvJPrintf("----%2d, Final eSkinTone=%08x,color=%0x, bright level=%d, color level=%d\n", 10,
             status(b.skin_tone.status), b.skin_tone.colour, b.skin_tone.bright_level,
             b.skin_tone.colour_level);
  qnvJPrintf(
      "----%2d, Final eEyeLiner=%08x,eEyeLowerLiner=%08x,Level=%d,color=%0x,upper=%0x,lower=%0x\n",
      11, status(b.eye_liner.status), status(b.eye_lower_liner.status), b.eye_liner.level,
      b.eye_liner.colour, word_of(b.eye_liner.upper_model), word_of(b.eye_lower_liner.lower_model));
  qnvJPrintf("----%2d, Final eEyeShadow=%08x,Levelnum=%d,colornum=%d,model=%0x\n", 12,
             status(b.eye_shadow.status), b.eye_shadow.level_count, b.eye_shadow.colour_count,
             word_of(b.eye_shadow.model));
  qnvJPrintf(
      "----%2d, Final eEyeLash=%08x, eEyeLowerLash=%08x, Level=%d,color=%0x,upper=%0x, "
      "lower=%0x\n",
      13, status(b.eye_lash.status), status(b.eye_lower_lash.status), b.eye_lash.level,
      b.eye_lash.colour, word_of(b.eye_lash.upper_model), word_of(b.eye_lower_lash.lower_model));
  qnvJPrintf("----%2d, Final eBlush=%08x,Levelnum=%d,colornum=%d,model=%0x\n", 14,
             status(b.blush.status), b.blush.level_count, b.blush.colour_count,
             word_of(b.blush.model));
  qnvJPrintf("----%2d, Final eLipstick=%08x,Level=%d,color=%0x\n", 15, status(b.lipstick.status),
             b.lipstick.level, b.lipstick.colour);
  qnvJPrintf("----%2d, Final eLipTattoos=%08x,Level=%d,model=%0x\n", 16,
             status(b.lip_tattoos.status), b.lip_tattoos.level, word_of(b.lip_tattoos.model));
  qnvJPrintf("----%2d, Final eNoseHighlight=%08x,Level=%d\n", 17, status(b.nose_highlight.status),
             b.nose_highlight.level);
  qnvJPrintf("----%2d, Final eEyeEnlargment=%08x,Level=%d\n", 18, status(b.eye_enlargement.status),
             b.eye_enlargement.level);
  qnvJPrintf("----%2d, Final eSmileDefine=%08x,Level=%d\n", 19, status(b.smile_define.status),
             b.smile_define.level);
  qnvJPrintf("----%2d, Final eCheekLift=%08x,Level=%d\n", 20, status(b.cheek_lift.status),
             b.cheek_lift.level);
  qnvJPrintf("----%2d, Final eSlenderFace=%08x,Level=%d\n", 21, status(b.slender_face.status),
             b.slender_face.level);
}

}  // namespace

std::span<const PipelineFeature> pipeline_features() { return kFeatures; }

void _CopyParam(const ParamBlock* from, ParamBlock* to) {
  if (!from || !to || from == to) return;
  auto* to_bytes = reinterpret_cast<uint8_t*>(to);
  const auto* from_bytes = reinterpret_cast<const uint8_t*>(from);
  std::memcpy(to_bytes, from_bytes, kImageFeaturesStart);
  std::memcpy(to_bytes + kImageFeaturesEnd, from_bytes + kImageFeaturesEnd,
              sizeof(ParamBlock) - kImageFeaturesEnd);
}

void _CopyParamBack(const ParamBlock* from, ParamBlock* to) { _CopyParam(from, to); }

void _StatusUpdate(int32_t number, int8_t* to, const int8_t* from, int32_t face, const char* name) {
  if (face < 0 || face >= kMaxFaces) {
    qnvJPrintf("----%2d Undefined %s. Def Parameter Used!\n", number, name);
    return;
  }
  const int32_t old_status = status_at(to, face);
  const int32_t new_status = status_at(from, face);
  if (old_status == kStatusInvalid || old_status == kStatusUnsupported) {
    if (new_status == kStatusEnable) {
      qnvJPrintf(old_status == kStatusInvalid ? "----%2d Warning: %s Invalid! Can't Enable it!\n"
                                              : "----%2d Warning: %s Unsupport! Can't Enable it!\n",
                 number, name);
    }
    return;
  }
  switch (new_status) {
    case kStatusUndefined:
      qnvJPrintf("----%2d Undefined %s. Def Parameter Used!\n", number, name);
      break;
    case kStatusEnable:
      qnvJPrintf("----%2d Enable %s!\n", number, name);
      to[face] = kStatusEnable;
      break;
    case kStatusDisable:
      qnvJPrintf("----%2d Disable %s!\n", number, name);
      to[face] = kStatusDisable;
      break;
    default:
      qnvJPrintf("----%2d Warning: %s wrong new status will be skiped!\n", number, name);
  }
}

// Faces past the 32 slots have no statuses to merge and are left out.
int32_t _ParamUpdate(ParamBlock* to, const ParamBlock* from, int32_t first, int32_t count) {
  if (!to || !from) return kOk;
  const int64_t end = count == 0 ? kMaxFaces : std::min<int64_t>(int64_t{first} + count, kMaxFaces);
  for (int64_t face = first; face < end; ++face) {
    const auto j = static_cast<int32_t>(face);
    qnvJPrintf("Update Param Face(%d) ...\n", j);
    for (const PipelineFeature& feature : kFeatures) {
      int8_t* to_status = status_of(*to, feature);
      const int8_t* from_status = status_of(*from, feature);
      _StatusUpdate(feature.number, to_status, from_status, j, feature.name);
      if (j >= 0 && to_status[j] == kStatusEnable && from_status[j] == kStatusEnable) {
        feature.take(*to, *from);
      }
    }
  }
  dump_block(*to);
  return kOk;
}

void QNV_Set_Status(int8_t* statuses, int32_t status, int32_t face) {
  if (!statuses || face >= kMaxFaces) return;
  if (face >= 0) {
    statuses[face] = static_cast<int8_t>(status);
  } else {
    std::fill_n(statuses, kMaxFaces, static_cast<int8_t>(status));
  }
}

int32_t QNV_Get_Status(const int8_t* statuses, int32_t face) {
  if (!statuses || face < 0 || face >= kMaxFaces) return 0;
  return status_at(statuses, face);
}

}  // namespace quarnel
