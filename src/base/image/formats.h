// The three ways in which pixel formats are numbered, and the views that their records give.
//
// Host codes (quarnel/types.h) cross the public API. Interior codes, in the same Offscreen record,
// serve the integrated engine's and the makeup engine's utilities; skin codes go with SkinImage.
// Those two are bit fields: channels or planes in bits 0-3, bytes per element in bits 4-7, colour
// space in bits 20-23, variant in bits 24-27, planar in bit 28 and subsampling in bits 29-31.
#pragma once

#include "base/layout.h"
#include "quarnel/types.h"

namespace quarnel {

inline constexpr uint32_t kInteriorGray = 0x10100011;
inline constexpr uint32_t kInteriorGray2 = 0x10100012;  // Two to four full-size gray planes.
inline constexpr uint32_t kInteriorGray3 = 0x10100013;
inline constexpr uint32_t kInteriorGray4 = 0x10100014;
inline constexpr uint32_t kInteriorYuv = 0x00200013;
inline constexpr uint32_t kInteriorRgb = 0x00600013;
inline constexpr uint32_t kInteriorBgr = 0x00700013;
inline constexpr uint32_t kInteriorRgb565 = 0x01600013;
inline constexpr uint32_t kInteriorYuyv = 0x21200013;
inline constexpr uint32_t kInteriorUyvy = 0x22200013;
inline constexpr uint32_t kInteriorY8u4v4 = 0x23200013;
inline constexpr uint32_t kInteriorYyuv = 0x24200013;
inline constexpr uint32_t kInteriorY1vy0u = 0x25200013;
inline constexpr uint32_t kInteriorI444 = 0x10200013;
inline constexpr uint32_t kInteriorI422 = 0x30200013;
inline constexpr uint32_t kInteriorNv16 = 0x36200013;
inline constexpr uint32_t kInteriorI420 = 0x50200013;
inline constexpr uint32_t kInteriorNv12 = 0x51200013;
inline constexpr uint32_t kInteriorNv21 = 0x52200013;

inline constexpr uint32_t kSkinGray = 0x10000011;
inline constexpr uint32_t kSkinYuv = 0x00000013;
inline constexpr uint32_t kSkinRgb = 0x00400013;
inline constexpr uint32_t kSkinBgr = 0x00500013;
inline constexpr uint32_t kSkinRgb565 = 0x01400013;
inline constexpr uint32_t kSkinYuyv = 0x20000013;
inline constexpr uint32_t kSkinUyvy = 0x21000013;
inline constexpr uint32_t kSkinY8u4v4 = 0x22000013;
inline constexpr uint32_t kSkinYyuv = 0x23000013;
inline constexpr uint32_t kSkinY1vy0u = 0x24000013;
inline constexpr uint32_t kSkinI444 = 0x10000013;
inline constexpr uint32_t kSkinI422 = 0x30000013;
inline constexpr uint32_t kSkinNv16 = 0x35000013;
inline constexpr uint32_t kSkinI420 = 0x50000013;
inline constexpr uint32_t kSkinNv12 = 0x51000013;
inline constexpr uint32_t kSkinNv21 = 0x52800013;

// Fields of an interior or skin code. A semi-planar code counts three channels in two planes.
constexpr bool is_planar(uint32_t code) { return (code & 0x10000000) != 0; }
constexpr int channel_count(uint32_t code) { return static_cast<int>(code & 0xF); }

// kUnknown for a code that names no layout, and for the gray codes of several planes.
Layout layout_of_host(uint32_t code);
Layout layout_of_interior(uint32_t code);
Layout layout_of_skin(uint32_t code);

// 0 where the numbering has no code for the layout.
uint32_t host_code(Layout layout);
uint32_t interior_code(Layout layout);
uint32_t skin_code(Layout layout);

ImageView view_of_host(const Offscreen& image);
ImageView view_of_interior(const Offscreen& image);
// Takes either form of the record; the view always has its planes spread.
ImageView view_of_skin(const SkinImage& image);

// Whether a record can be right for its layout: every plane that the layout reads is there, and no
// pitch is narrower than the whole pixels of one row of its plane. No call can know a plane's
// length, so this is all an entry can refuse. A view of an unknown layout, or of a side below 1,
// passes: the entry's own checks answer for those.
bool planes_fit(const ImageView& view);
// The same for a record: under a host code, under an interior code, or a skin record under its
// interior code in either form.
bool host_record_fits(const Offscreen& image);
// Only the first plane of a record under a host code: the luma of a planar or semi-planar image,
// for a reader of luma alone.
bool host_luma_fits(const Offscreen& image);
bool interior_record_fits(const Offscreen& image);
bool skin_record_fits(const SkinImage& image);

// The record of a view, under the given code.
Offscreen offscreen_of(const ImageView& view, uint32_t code);
SkinImage skin_image_of(const ImageView& view, uint32_t code);

}  // namespace quarnel
