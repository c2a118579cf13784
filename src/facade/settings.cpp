// CVelisto's settings: the facade's parameter block, edited feature by feature. Without a block
// every setter does nothing and every getter gives 0.
#include <algorithm>

#include "quarnel/facade.h"

namespace quarnel {
namespace {

constexpr int32_t kMaxLevel = 100;
constexpr int32_t kMaxColours = 4;

// A level out of range is moved to the nearest end and not refused: 130 becomes 100 and -5 becomes
// 0.
int32_t clamp_level(int32_t level) { return std::clamp(level, 0, kMaxLevel); }

int8_t status_of_level(int32_t level) { return level > 0 ? kStatusEnable : kStatusDisable; }

// Stores the clamped level; the feature is on for every face exactly when that is positive.
void set_level(StatusVector& status, int32_t& stored, int32_t level) {
  stored = clamp_level(level);
  QNV_Set_Status(status, status_of_level(stored), -1);
}

// The setters here switch all faces together, so face 0 is read for the whole feature.
bool enabled_for_first_face(const StatusVector& status) {
  return QNV_Get_Status(status, 0) == kStatusEnable;
}

// The stored level is not changed; while the feature is off for face 0 it just reads as 0.
int32_t level_if_enabled(const StatusVector& status, int32_t level) {
  return enabled_for_first_face(status) ? level : 0;
}

// Eye shadow and blush: one level, and up to four colours.
template <typename Feature, typename Info>
void set_colour_list(Feature& feature, const Info& info) {
  // Only the first level slot is used. Level 0 switches the feature off but still stores the
  // colours.
  set_level(feature.status, feature.levels[0], info.level);
  feature.level_count = 1;
  // The count is clamped before the copy, so a count of 6 copies four colours and a negative one
  // copies none. Slots past the count keep their old colours.
  feature.colour_count = std::clamp(info.colour_count, 0, kMaxColours);
  std::copy_n(info.colours, feature.colour_count, feature.colours);
}

template <typename Feature, typename Info>
void get_colour_list(const Feature& feature, Info& info) {
  // The colours are given even when the level reads 0. The count is clamped again because a loaded
  // style can also fill the block, and entries of the output past the count are not written.
  info.level = level_if_enabled(feature.status, feature.levels[0]);
  info.colour_count = std::clamp(feature.colour_count, 0, kMaxColours);
  std::copy_n(feature.colours, info.colour_count, info.colours);
}

}  // namespace
}  // namespace quarnel

using namespace quarnel;

// Defines a setter and getter pair for a feature that has `status` and `level` members:
// QUARNEL_LEVEL(Suntan, foundation) gives SetSuntanLevel and GetSuntanLevel, which edit
// m_pParam->foundation.
#define QUARNEL_LEVEL(Name, feature)                                                           \
  void CVelisto::Set##Name##Level(int32_t level) {                                             \
    if (m_pParam) set_level(m_pParam->feature.status, m_pParam->feature.level, level);         \
  }                                                                                            \
  int32_t CVelisto::Get##Name##Level() {                                                       \
    return m_pParam ? level_if_enabled(m_pParam->feature.status, m_pParam->feature.level) : 0; \
  }

// The colour is stored as given and the status is left alone, so a colour does not switch its
// feature on. The getter gives the colour even while the feature is off, unlike the level getter.
#define QUARNEL_COLOUR(Name, feature)                \
  void CVelisto::Set##Name##Color(uint32_t colour) { \
    if (m_pParam) m_pParam->feature.colour = colour; \
  }                                                  \
  uint32_t CVelisto::Get##Name##Color() { return m_pParam ? m_pParam->feature.colour : 0; }

// Liner and lash take only their colours from the macros; their level setters are written out
// below because they change a second feature too.
QUARNEL_LEVEL(SkinSoften, skin_soften)
QUARNEL_LEVEL(SkinBright, skin_bright)
QUARNEL_LEVEL(Suntan, foundation)
QUARNEL_LEVEL(EyeColor, eye_colour)
QUARNEL_LEVEL(CatchLight, catch_light)
QUARNEL_LEVEL(Lipstick, lipstick)
QUARNEL_LEVEL(NoseHighlight, nose_highlight)
QUARNEL_LEVEL(EyeEnlargment, eye_enlargement)
QUARNEL_LEVEL(SlenderFace, slender_face)

QUARNEL_COLOUR(Suntan, foundation)
QUARNEL_COLOUR(EyeColor, eye_colour)
QUARNEL_COLOUR(EyeLiner, eye_liner)
QUARNEL_COLOUR(EyeLash, eye_lash)
QUARNEL_COLOUR(Lipstick, lipstick)

#undef QUARNEL_LEVEL
#undef QUARNEL_COLOUR

// Liner and lash switch their lower halves with them.
void CVelisto::SetEyeLinerLevel(int32_t level) {
  if (!m_pParam) return;
  set_level(m_pParam->eye_liner.status, m_pParam->eye_liner.level, level);
  // This has to follow set_level, since it reads the stored, clamped level. The lower liner gets
  // only a status; its own level is not written.
  QNV_Set_Status(m_pParam->eye_lower_liner.status, status_of_level(m_pParam->eye_liner.level), -1);
}

int32_t CVelisto::GetEyeLinerLevel() {
  return m_pParam ? level_if_enabled(m_pParam->eye_liner.status, m_pParam->eye_liner.level) : 0;
}

void CVelisto::SetEyeLashLevel(int32_t level) {
  if (!m_pParam) return;
  set_level(m_pParam->eye_lash.status, m_pParam->eye_lash.level, level);
  // As with the liner, the lower lash follows the stored upper level in status only, so level 0
  // switches both halves off.
  QNV_Set_Status(m_pParam->eye_lower_lash.status, status_of_level(m_pParam->eye_lash.level), -1);
}

int32_t CVelisto::GetEyeLashLevel() {
  return m_pParam ? level_if_enabled(m_pParam->eye_lash.status, m_pParam->eye_lash.level) : 0;
}

void CVelisto::SetSkinRuddyLevel(int32_t level) {
  // The ruddy level lives in skin_bright but does not touch that feature's status, and its getter
  // does not look at the status either.
  if (m_pParam) m_pParam->skin_bright.ruddy_level = clamp_level(level);
}

int32_t CVelisto::GetSkinRuddyLevel() { return m_pParam ? m_pParam->skin_bright.ruddy_level : 0; }

void CVelisto::SetSkinToneInfo(const SkinToneInfo* info) {
  if (!m_pParam || !info) return;
  SkinToneFeature& tone = m_pParam->skin_tone;
  tone.bright_level = clamp_level(info->bright_level);
  tone.colour_level = clamp_level(info->colour_level);
  tone.colour = info->colour;
  // Either level switches the feature on; a colour alone does not. Both levels are already
  // clamped, so non-zero means positive.
  const bool on = tone.bright_level != 0 || tone.colour_level != 0;
  QNV_Set_Status(tone.status, on ? kStatusEnable : kStatusDisable, -1);
}

// The block is checked before the argument, so without a block a null `info` still gives
// kResultBadState. While the feature is off the output is reset as a whole, colour included.
int32_t CVelisto::GetSkinToneInfo(SkinToneInfo* info) {
  if (!m_pParam) return kResultBadState;
  if (!info) return kResultInvalidParam;
  const SkinToneFeature& tone = m_pParam->skin_tone;
  *info = enabled_for_first_face(tone.status)
              ? SkinToneInfo{tone.bright_level, tone.colour_level, tone.colour}
              : SkinToneInfo{};
  return kOk;
}

void CVelisto::SetEyeShadowInfo(const EyeShadowInfo* info) {
  if (m_pParam && info) set_colour_list(m_pParam->eye_shadow, *info);
}

int32_t CVelisto::GetEyeShadowInfo(EyeShadowInfo* info) {
  if (!m_pParam) return kResultBadState;
  if (!info) return kResultInvalidParam;
  // The output is written only after both checks, so a refused call leaves it as it was.
  get_colour_list(m_pParam->eye_shadow, *info);
  return kOk;
}

void CVelisto::SetBlushInfo(const BlushInfo* info) {
  if (m_pParam && info) set_colour_list(m_pParam->blush, *info);
}

int32_t CVelisto::GetBlushInfo(BlushInfo* info) {
  if (!m_pParam) return kResultBadState;
  if (!info) return kResultInvalidParam;
  get_colour_list(m_pParam->blush, *info);
  return kOk;
}
