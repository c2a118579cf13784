// The parameter block: its copy, the per-face status merge and the final dump.
#include "engine/params.h"

#include "engine/pipeline.h"

#include <algorithm>
#include <cstring>

namespace quarnel {
namespace {

// A value is taken unless the source holds a negative one.
void take_value(int32_t& to, int32_t from) {
  // Zero counts as a real value. With 50 in the target, a source of 0 gives 0 and a source of -1
  // leaves 50.
  if (from >= 0) to = from;
}
void take_colour(uint32_t& to, uint32_t from) {
  // The top bit marks a colour as not given: 0x00EAC599 is taken, while 0xFFFFFFFF, or a colour
  // with a full top byte such as 0xFFEAC599, turns negative in the cast and is passed over.
  if (static_cast<int32_t>(from) >= 0) to = from;
}
void take_reference(ImageRecord*& to, ImageRecord* from) {
  // Null means not given, so a merge through this helper can replace an image but not remove one.
  if (from) to = from;
}

// Counts above the four slots are four, and negative ones take nothing.
int32_t slots_of(int32_t count) { return std::clamp(count, 0, 4); }

void take_level(LevelFeature& to, const LevelFeature& from) { take_value(to.level, from.level); }

// Merges level, colour and upper model. The lower model has a table row and a status of its own,
// so it can be switched apart from these.
void take_line(LineFeature& to, const LineFeature& from) {
  take_value(to.level, from.level);
  take_colour(to.colour, from.colour);
  take_reference(to.upper_model, from.upper_model);
}

void take_eye_shadow(EyeShadowFeature& to, const EyeShadowFeature& from) {
  // The source's count limits the loop: a count of 6 reads four levels and a count of -1 reads
  // none. Levels beyond it keep the target's values.
  for (int i = 0; i < slots_of(from.level_count); ++i) take_value(to.levels[i], from.levels[i]);
  // Colours are copied as a whole, whatever the count and without the negative test of
  // take_colour, so unused entries of the target are overwritten too.
  std::copy_n(from.colours, 4, to.colours);
  to.colour_count = std::min(from.colour_count, 4);
  // Unlike take_reference, this takes null as well: a source without a model clears the target's.
  // The sparkle model below is handled the same way.
  to.model = from.model;
  // Sparkle intensities go with the colours, not with the levels, so the colour count limits them:
  // two colours merge two intensities.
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

// Face 0's status of a feature, as the dump shows it.
int32_t shown(const StatusVector& statuses) { return status_at(statuses, 0); }

// Prints two table rows in one line, the eye liner and the lower liner, which is why the lower
// liner's row has no dump.
void dump_liner(const ParamBlock& b) {
  qnvJPrintf(
      "----%2d, Final eEyeLiner=%08x,eEyeLowerLiner=%08x,Level=%d,color=%0x,upper=%0x,lower=%0x\n",
      11, shown(b.eye_liner.status), shown(b.eye_lower_liner.status), b.eye_liner.level,
      b.eye_liner.colour, word_of(b.eye_liner.upper_model), word_of(b.eye_lower_liner.lower_model));
}

void dump_lash(const ParamBlock& b) {
  qnvJPrintf(
      "----%2d, Final eEyeLash=%08x, eEyeLowerLash=%08x, Level=%d,color=%0x,upper=%0x, "
      "lower=%0x\n",
      13, shown(b.eye_lash.status), shown(b.eye_lower_lash.status), b.eye_lash.level,
      b.eye_lash.colour, word_of(b.eye_lash.upper_model), word_of(b.eye_lower_lash.lower_model));
}

void default_layers(int32_t (&levels)[4], int32_t& level_count, uint32_t (&colours)[4],
                    int32_t& colour_count, uint32_t colour) {
  // All four levels get 50 though one is counted, so the uncounted ones hold 50 and not 0. Colours
  // after the first stay as the caller left them, which is zero in write_default_params.
  std::fill_n(levels, 4, 50);
  level_count = 1;
  colours[0] = colour;
  colour_count = 1;
}

using Block = ParamBlock;
// Rows without values name these two instead of leaving the callbacks out, because
// write_default_params and _ParamUpdate call defaults and take without a null test. Of the three
// callbacks, dump is the one that may be missing.
constexpr auto kNoValues = [](Block&) {};
constexpr auto kTakesNothing = [](Block&, const Block&) {};

// A feature whose only value word is a level. Its arguments are member names and string pieces,
// which cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QUARNEL_LEVEL_FEATURE(number_, name_, member, default_level, least, phase_, order_,      \
                              label_, reports_, run_, own)                                       \
  PipelineFeature {                                                                              \
    .number = number_, .name = name_, .offset = offsetof(ParamBlock, member),                    \
    .take = [](Block& to, const Block& from) { take_level(to.member, from.member); },            \
    .default_status = kStatusUnsupported,                                                        \
    .defaults = [](Block& b) { b.member.level = default_level; },                                \
    .dump =                                                                                      \
        [](const Block& b) {                                                                     \
          qnvJPrintf(phase_ == Phase::kReshape ? "----%2d, Final " name_ "=%08x,Level=%d\n"      \
                                               : "----%2d, Final " name_ "=%08x,level=%d\n",     \
                     number_, shown(b.member.status), b.member.level);                           \
        },                                                                                       \
    .least_points = least, .phase = phase_, .order = order_, .label = label_, .ok_tabs = "\t\t", \
    .reports = reports_, .run = run_, .own_messages = own                                        \
  }
// NOLINTEND(bugprone-macro-parentheses)

constexpr PipelineFeature kFeatures[] = {
    {.number = 1,
     .name = "eDeblemish",
     .offset = offsetof(ParamBlock, deblemish),
     .take = kTakesNothing,
     .default_status = kStatusUnsupported,
     .defaults = kNoValues,
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eDeblemish=%08x\n", 1, shown(b.deblemish.status));
         },
     .least_points = 16,
     .phase = Phase::kSkin,
     .order = 1,
     .label = "Deblemish",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_deblemish},
    QUARNEL_LEVEL_FEATURE(2, "eEyeBright", eye_bright, 50, 16, Phase::kSkin, 3, "EyeBright", 1,
                          step_eye_bright, false),
    {.number = 3,
     .name = "eDepouch",
     .offset = offsetof(ParamBlock, depouch),
     .take = kTakesNothing,
     .default_status = kStatusUnsupported,
     .defaults = kNoValues,
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eDepouch=%08x\n", 3, shown(b.depouch.status));
         },
     .least_points = 16,
     .phase = Phase::kSkin,
     .order = 2,
     .label = "Depouch",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_depouch},
    QUARNEL_LEVEL_FEATURE(4, "eTeethWhite", teeth_white, 50, 4, Phase::kSkin, 4, "TeethWhite", 1,
                          step_teeth_white, false),
    {.number = 5,
     .name = "eRemoveShine",
     .offset = offsetof(ParamBlock, remove_shine),
     .take =
         [](Block& to, const Block& from) {
           // The two values are judged apart: level 60 with area -1 changes the level and leaves
           // the area at its default of 45.
           take_value(to.remove_shine.level, from.remove_shine.level);
           take_value(to.remove_shine.area, from.remove_shine.area);
         },
     .default_status = kStatusUnsupported,
     .defaults =
         [](Block& b) {
           b.remove_shine.level = 50;
           b.remove_shine.area = 45;
         },
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eRemoveShine=%08x,level=%d, area=%d\n", 5,
                      shown(b.remove_shine.status), b.remove_shine.level, b.remove_shine.area);
         },
     .least_points = 0,
     .phase = Phase::kSkin,
     .order = 5,
     .label = "RemoveShine",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_remove_shine},
    QUARNEL_LEVEL_FEATURE(6, "eSkinSoften", skin_soften, 50, 0, Phase::kSkin, 6, "SkinSoften", 1,
                          step_soften_and_bright, true),
    {.number = 7,
     .name = "eSkinBright",
     .offset = offsetof(ParamBlock, skin_bright),
     .take =
         [](Block& to, const Block& from) {
           // The row takes part in defaults, merge and dump like the others but sets no phase,
           // order or run, so those fields keep their initial values. Code that walks the table
           // must allow for that.
           take_value(to.skin_bright.level, from.skin_bright.level);
           take_value(to.skin_bright.ruddy_level, from.skin_bright.ruddy_level);
         },
     .default_status = kStatusUnsupported,
     .defaults =
         [](Block& b) {
           b.skin_bright.level = 30;
           b.skin_bright.ruddy_level = 30;
         },
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eSkinBright=%08x,level=%d, ruddy=%d\n", 7,
                      shown(b.skin_bright.status), b.skin_bright.level, b.skin_bright.ruddy_level);
         },
     .least_points = 0,
     .label = "SkinBright",
     .ok_tabs = "\t\t"},
    {.number = 8,
     .name = "eFoundation",
     .offset = offsetof(ParamBlock, foundation),
     .take =
         [](Block& to, const Block& from) {
           take_value(to.foundation.level, from.foundation.level);
           take_colour(to.foundation.colour, from.foundation.colour);
         },
     .default_status = kStatusUnsupported,
     .defaults =
         [](Block& b) {
           b.foundation.colour = 0xEAC599;
           b.foundation.level = 50;
         },
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eFoundation=%08x,color=%0x,level=%d\n", 8,
                      shown(b.foundation.status), b.foundation.colour, b.foundation.level);
         },
     .least_points = 0,
     .phase = Phase::kSkin,
     .order = 7,
     .label = "Foundation",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_foundation},
    {.number = 9,
     .name = "eSkinColor",
     .offset = offsetof(ParamBlock, skin_colour),
     .take = [](Block& to, const Block& from) { take_level(to.skin_colour, from.skin_colour); },
     .default_status = kStatusUnsupported,
     .defaults = kNoValues,
     .dump =
         [](const Block& b) {
           // Feature 9 appears under two names in the log: the merge messages print eSkinColor
           // from the row's name, this line prints eSkinMend.
           qnvJPrintf("----%2d, Final eSkinMend=%08x,level=%d\n", 9, shown(b.skin_colour.status),
                      b.skin_colour.level);
         },
     .least_points = 0,
     .phase = Phase::kSkin,
     .order = 8,
     .label = "SkinMend",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_skin_mend},
    {.number = 10,
     .name = "eSkinTone",
     .offset = offsetof(ParamBlock, skin_tone),
     .take =
         [](Block& to, const Block& from) {
           // The row's defaults set the colour alone. Both levels start at 0 from the cleared
           // block and change when a source gives 0 or more.
           take_value(to.skin_tone.bright_level, from.skin_tone.bright_level);
           take_value(to.skin_tone.colour_level, from.skin_tone.colour_level);
           take_colour(to.skin_tone.colour, from.skin_tone.colour);
         },
     .default_status = kStatusUnsupported,
     .defaults = [](Block& b) { b.skin_tone.colour = 0xEAC599; },
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eSkinTone=%08x,color=%0x, bright level=%d, color level=%d\n",
                      10, shown(b.skin_tone.status), b.skin_tone.colour, b.skin_tone.bright_level,
                      b.skin_tone.colour_level);
         },
     .least_points = 0,
     .phase = Phase::kSkin,
     .order = 9,
     .label = "SkinTone",
     .ok_tabs = "\t\t",
     .reports = 2,
     .run = step_skin_tone},
    {.number = 11,
     .name = "eEyeLiner",
     .offset = offsetof(ParamBlock, eye_liner),
     .take = [](Block& to, const Block& from) { take_line(to.eye_liner, from.eye_liner); },
     .default_status = kStatusUnsupported,
     .defaults =
         [](Block& b) {
           b.eye_liner.level = 50;
           b.eye_liner.colour = 0x1E2229;
         },
     .dump = dump_liner,
     .least_points = 95,
     .phase = Phase::kMakeup,
     .order = 10,
     .label = "EyeLine",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_eye_liner},
    {.number = 11,
     .name = "eEyeLowerLiner",
     .offset = offsetof(ParamBlock, eye_lower_liner),
     .take =
         [](Block& to, const Block& from) {
           // Shares number 11 with the eye liner but has its own statuses. It starts as undefined,
           // not unsupported, so _StatusUpdate lets a source enable it without an earlier
           // QNV_Set_Status.
           take_reference(to.eye_lower_liner.lower_model, from.eye_lower_liner.lower_model);
         },
     .default_status = kStatusUndefined,
     .defaults = kNoValues,
     .least_points = 95},
    {.number = 12,
     .name = "eEyeShadow",
     .offset = offsetof(ParamBlock, eye_shadow),
     .take = [](Block& to, const Block& from) { take_eye_shadow(to.eye_shadow, from.eye_shadow); },
     .default_status = kStatusUnsupported,
     .defaults =
         [](Block& b) {
           EyeShadowFeature& shadow = b.eye_shadow;
           default_layers(shadow.levels, shadow.level_count, shadow.colours, shadow.colour_count,
                          0x45423E);
         },
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eEyeShadow=%08x,Levelnum=%d,colornum=%d,model=%0x\n", 12,
                      shown(b.eye_shadow.status), b.eye_shadow.level_count,
                      b.eye_shadow.colour_count, word_of(b.eye_shadow.model));
         },
     .least_points = 95,
     .phase = Phase::kMakeup,
     .order = 11,
     .label = "EyeShadow",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_eye_shadow},
    {.number = 13,
     .name = "eEyeLash",
     .offset = offsetof(ParamBlock, eye_lash),
     .take = [](Block& to, const Block& from) { take_line(to.eye_lash, from.eye_lash); },
     .default_status = kStatusUnsupported,
     .defaults =
         [](Block& b) {
           b.eye_lash.level = 50;
           b.eye_lash.colour = 0x30394A;
         },
     .dump = dump_lash,
     .least_points = 95,
     .phase = Phase::kMakeup,
     .order = 12,
     .label = "EyeLash",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_eye_lash},
    {.number = 13,
     .name = "eEyeLowerLash",
     .offset = offsetof(ParamBlock, eye_lower_lash),
     .take =
         [](Block& to, const Block& from) {
           take_reference(to.eye_lower_lash.lower_model, from.eye_lower_lash.lower_model);
         },
     .default_status = kStatusUndefined,
     .defaults = kNoValues,
     .least_points = 95},
    {.number = 14,
     .name = "eBlush",
     .offset = offsetof(ParamBlock, blush),
     .take = [](Block& to, const Block& from) { take_blush(to.blush, from.blush); },
     .default_status = kStatusUnsupported,
     .defaults =
         [](Block& b) {
           default_layers(b.blush.levels, b.blush.level_count, b.blush.colours,
                          b.blush.colour_count, 0x5D3BFE);
         },
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eBlush=%08x,Levelnum=%d,colornum=%d,model=%0x\n", 14,
                      shown(b.blush.status), b.blush.level_count, b.blush.colour_count,
                      word_of(b.blush.model));
         },
     .least_points = 16,
     .phase = Phase::kMakeup,
     .order = 13,
     .label = "Blush",
     .ok_tabs = "\t\t\t",
     .reports = 1,
     .run = step_blush},
    {.number = 15,
     .name = "eLipstick",
     .offset = offsetof(ParamBlock, lipstick),
     .take =
         [](Block& to, const Block& from) {
           // The gloss level has no default beyond the cleared 0 and is left out of the dump, so a
           // merged gloss value does not show in the log.
           take_value(to.lipstick.level, from.lipstick.level);
           take_value(to.lipstick.gloss_level, from.lipstick.gloss_level);
           take_colour(to.lipstick.colour, from.lipstick.colour);
         },
     .default_status = kStatusUnsupported,
     .defaults =
         [](Block& b) {
           b.lipstick.level = 50;
           b.lipstick.colour = 0x6278DF;
         },
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eLipstick=%08x,Level=%d,color=%0x\n", 15,
                      shown(b.lipstick.status), b.lipstick.level, b.lipstick.colour);
         },
     .least_points = 16,
     .phase = Phase::kMakeup,
     .order = 14,
     .label = "Lipstick",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_lipstick},
    {.number = 16,
     .name = "eLipTattoos",
     .offset = offsetof(ParamBlock, lip_tattoos),
     .take =
         [](Block& to, const Block& from) {
           // A source that enables the tattoo has to bring its model each time: the level survives
           // a -1, but a null model replaces the one held before.
           take_value(to.lip_tattoos.level, from.lip_tattoos.level);
           to.lip_tattoos.model = from.lip_tattoos.model;
         },
     .default_status = kStatusUndefined,
     .defaults = [](Block& b) { b.lip_tattoos.level = 50; },
     .dump =
         [](const Block& b) {
           qnvJPrintf("----%2d, Final eLipTattoos=%08x,Level=%d,model=%0x\n", 16,
                      shown(b.lip_tattoos.status), b.lip_tattoos.level,
                      word_of(b.lip_tattoos.model));
         },
     .least_points = 95,
     .phase = Phase::kMakeup,
     .order = 15,
     .label = "LipTattoos",
     .ok_tabs = "\t\t",
     .reports = 1,
     .run = step_lip_tattoos},
    QUARNEL_LEVEL_FEATURE(17, "eNoseHighlight", nose_highlight, 50, 95, Phase::kReshape, 16,
                          "NoseHighlight", 1, step_nose_highlight, false),
    QUARNEL_LEVEL_FEATURE(18, "eEyeEnlargment", eye_enlargement, 50, 4, Phase::kReshape, 19,
                          "EyeEnlargment", 0, step_eye_enlargement, true),
    QUARNEL_LEVEL_FEATURE(19, "eSmileDefine", smile_define, 50, 4, Phase::kReshape, 17,
                          "SmileDefine", 1, step_smile_define, false),
    QUARNEL_LEVEL_FEATURE(20, "eCheekLift", cheek_lift, 50, 95, Phase::kReshape, 18, "CheekLift", 1,
                          step_cheek_lift, false),
    QUARNEL_LEVEL_FEATURE(21, "eSlenderFace", slender_face, 30, 4, Phase::kReshape, 20,
                          "SlenderFace", 0, step_slender_face, true),
};
#undef QUARNEL_LEVEL_FEATURE

// The five image features lie together between skin tone and eye liner.
constexpr size_t kImageFeaturesStart = offsetof(ParamBlock, image_a);
// The end is the start of the eye liner, so the range also takes in any padding and any member put
// between the two. _CopyParam passes over all of it, so a new member belongs elsewhere if it is to
// be copied.
constexpr size_t kImageFeaturesEnd = offsetof(ParamBlock, eye_liner);

void dump_block(const ParamBlock& block) {
  qnvJPrintf("Final Param as following...!\n");
  for (const PipelineFeature& feature : kFeatures) {
    if (feature.dump) feature.dump(block);
  }
}

}  // namespace

// The view points at the constant table and stays valid for the whole run. Rows lie in merge and
// dump order, which is not the order field: eye enlargement comes before smile define here but has
// order 19 against 17.
std::span<const PipelineFeature> pipeline_features() { return kFeatures; }

// Sets up a block from nothing. Clearing comes first, since it gives 0 or null to what the rows
// leave out, the image features among them, and would wipe statuses or values written earlier.
void write_default_params(ParamBlock& block) {
  block = {};
  for (const PipelineFeature& feature : kFeatures) {
    // The face of -1 writes the status to all 32 slots. Most rows start as unsupported, which
    // _StatusUpdate does not lift, so such a feature has to be given another status before a merge
    // can enable it.
    QNV_Set_Status(status_of(block, feature), feature.default_status, -1);
    feature.defaults(block);
  }
}

// Copies statuses and values but leaves the target's image features as they are. Upper and lower
// models are copied as pointers, so both blocks then refer to the same image records.
void _CopyParam(const ParamBlock* from, ParamBlock* to) {
  if (!from || !to || from == to) return;
  auto* to_bytes = reinterpret_cast<uint8_t*>(to);
  const auto* from_bytes = reinterpret_cast<const uint8_t*>(from);
  std::memcpy(to_bytes, from_bytes, kImageFeaturesStart);
  std::memcpy(to_bytes + kImageFeaturesEnd, from_bytes + kImageFeaturesEnd,
              sizeof(ParamBlock) - kImageFeaturesEnd);
}

// Despite the name the arguments are not swapped: the first is still the source and the second the
// target.
void _CopyParamBack(const ParamBlock* from, ParamBlock* to) { _CopyParam(from, to); }

// Merges one face's status of one feature. The target's old status decides first whether a change
// is allowed at all, then the source's new status decides which one. Values are not touched;
// _ParamUpdate looks at the result to decide about them.
void _StatusUpdate(int32_t number, int8_t* to, const int8_t* from, int32_t face, const char* name) {
  // Has to come before the status reads, which index by face. _ParamUpdate can get here with a
  // negative face when its first is negative.
  if (face < 0 || face >= kMaxFaces) {
    qnvJPrintf("----%2d Undefined %s. Def Parameter Used!\n", number, name);
    return;
  }
  const int32_t old_status = status_at(to, face);
  const int32_t new_status = status_at(from, face);
  // These two statuses hold against a merge, and even a disable is dropped without a message.
  // QNV_Set_Status writes past this check and can lift them.
  if (old_status == kStatusInvalid || old_status == kStatusUnsupported) {
    if (new_status == kStatusEnable) {
      qnvJPrintf(old_status == kStatusInvalid ? "----%2d Warning: %s Invalid! Can't Enable it!\n"
                                              : "----%2d Warning: %s Unsupport! Can't Enable it!\n",
                 number, name);
    }
    return;
  }
  switch (new_status) {
    // The target keeps its status, so a feature enabled earlier stays enabled.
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
    // A source that holds invalid or unsupported ends here too, so a merge cannot bring those into
    // the target.
    default:
      qnvJPrintf("----%2d Warning: %s wrong new status will be skiped!\n", number, name);
  }
}

// Faces past the 32 slots have no statuses to merge and are left out.
int32_t _ParamUpdate(ParamBlock* to, const ParamBlock* from, int32_t first, int32_t count) {
  if (!to || !from) return kOk;
  // A count of 0 means all faces from first on. The sum is taken in 64 bits so that a huge count
  // cannot overflow: first 30 with count 5 ends at 32 and covers faces 30 and 31. A negative count
  // gives an empty range.
  const int64_t end = count == 0 ? kMaxFaces : std::min<int64_t>(int64_t{first} + count, kMaxFaces);
  for (int64_t face = first; face < end; ++face) {
    const auto j = static_cast<int32_t>(face);
    qnvJPrintf("Update Param Face(%d) ...\n", j);
    for (const PipelineFeature& feature : kFeatures) {
      int8_t* to_status = status_of(*to, feature);
      const int8_t* from_status = status_of(*from, feature);
      _StatusUpdate(feature.number, to_status, from_status, j, feature.name);
      // Reads the merged status, so a source that asks for a feature the target refuses brings no
      // values either. The test for a negative face has to stand first because it guards the two
      // reads.
      if (j >= 0 && to_status[j] == kStatusEnable && from_status[j] == kStatusEnable) {
        // Statuses are kept per face but values once per block, so a later enabled face takes the
        // same values again and changes nothing.
        feature.take(*to, *from);
      }
    }
  }
  dump_block(*to);
  return kOk;
}

// Any negative face means all 32 slots, and a face of 32 or more is ignored. No check is made
// against the old status, unlike in _StatusUpdate.
void QNV_Set_Status(int8_t* statuses, int32_t status, int32_t face) {
  if (!statuses || face >= kMaxFaces) return;
  if (face >= 0) {
    statuses[face] = static_cast<int8_t>(status);
  } else {
    std::fill_n(statuses, kMaxFaces, static_cast<int8_t>(status));
  }
}

int32_t QNV_Get_Status(const int8_t* statuses, int32_t face) {
  // A negative face is refused here, though QNV_Set_Status takes it as all faces.
  if (!statuses || face < 0 || face >= kMaxFaces) return 0;
  return status_at(statuses, face);
}

}  // namespace quarnel
