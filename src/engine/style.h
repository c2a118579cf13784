// The style file: a headerless run of {tag word; payload} records in little-endian 32-bit words.
//
// Tags 1..28 carry a feature payload: status mode, level, an image section (two unread words for
// a feature without a template), a colour section (one unread word without a colour list), and an
// optional name after a marker word 4. Tag 29 names the template: a length byte in a word, then
// that many bytes, after which words may lie at any alignment. Any other tag is one word alone.
// Every length and count is checked against the data; a record that does not fit is refused.
#pragma once

#include <cstdint>
#include <span>

namespace quarnel {

// The record tags: one per feature, then the template's name.
enum StyleTag : int32_t {
  kStyleTagDeblemish = 1,
  kStyleTagDepouch,
  kStyleTagEyeBright,
  kStyleTagTeethWhite,
  kStyleTagRemoveShine,
  kStyleTagSkinBright,
  kStyleTagFoundation,
  kStyleTagImageA,
  kStyleTagSkinSoften,
  kStyleTagImageB,
  kStyleTagImageBSubLevel,
  kStyleTagEyeColour,
  kStyleTagImageC,
  kStyleTagCatchLight,
  kStyleTagEyeLiner,
  kStyleTagEyeLowerLiner,
  kStyleTagEyeLash,
  kStyleTagEyeLowerLash,
  kStyleTagEyeShadow,
  kStyleTagBlush,
  kStyleTagLipstick,
  kStyleTagLipGloss,
  kStyleTagLipTattoos,
  kStyleTagNoseHighlight,
  kStyleTagEyeEnlargement,
  kStyleTagSmileDefine,
  kStyleTagCheekLift,
  kStyleTagSlenderFace,
  kStyleTagTemplateName,
};
static_assert(kStyleTagTemplateName == 29);
inline constexpr int32_t kStyleNameMarker = 4;

// Status modes of a feature record.
inline constexpr int32_t kStyleEnable = 1;
inline constexpr int32_t kStyleDisable = 2;

// Kinds of an image section.
inline constexpr int32_t kStyleNoImage = 0;
inline constexpr int32_t kStyleRawImage = 1;
inline constexpr int32_t kStyleEncodedImages = 2;
inline constexpr int32_t kStyleBlob = 3;

// Formats of a raw image: 1 to 4 gray planes, or one plane of packed B, G, R.
inline constexpr uint32_t kStyleGray1 = 0x11;
inline constexpr uint32_t kStyleGray4 = 0x14;
inline constexpr uint32_t kStyleBgr = 0x33;

inline constexpr int kStyleMaxColours = 4;
inline constexpr int kStyleMaxEncodedImages = 4;

// An encoded image that starts with this marker is scrambled: every later byte is combined with
// the key and moved to the front, then the first pairs of bytes are exchanged. The tool that writes
// styles uses the same two values.
inline constexpr char kScrambleMarker[3] = {'Q', 'u', 'a'};
inline constexpr uint8_t kScrambleKey = 0xA7;
inline constexpr int kScramblePairs = 64;

// Undoes the scrambling in place and gives the length of the image data, or leaves an unmarked
// image as it is and gives its whole length.
int32_t descramble_style_image(std::span<uint8_t> bytes);

}  // namespace quarnel
