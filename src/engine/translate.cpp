// The offscreen image as the skin engine, the makeup engine and the utility family name it.
#include <algorithm>

#include "base/image/formats.h"
#include "quarnel/engine.h"
#include "quarnel/skin.h"

namespace quarnel {
namespace {

struct Translation {
  uint32_t host;
  uint32_t other;
};

constexpr Translation kSkinFormats[] = {
    {kFormatYuyv, kSkinFormatYuyv}, {kFormatY1vy0u, kSkinFormatY1vy0u},
    {kFormatI420, kSkinFormatI420}, {kFormatI422, kSkinFormatI422},
    {kFormatI444, kSkinFormatI444}, {kFormatNv12, kSkinFormatNv12},
    {kFormatNv21, kSkinFormatNv21}, {kFormatNv16, kSkinFormatNv16},
};

constexpr Translation kMakeupFormats[] = {
    {kFormatYuyv, kMakeupYuyv}, {kFormatY1vy0u, kMakeupY1vy0u}, {kFormatI420, kMakeupI420},
    {kFormatI422, kMakeupI422}, {kFormatI444, kMakeupI444},     {kFormatNv12, kMakeupNv12},
    {kFormatNv21, kMakeupNv21}, {kFormatNv16, kMakeupNv16},
};

// The host's code for eight Y, four U and four V a group, which only this translation knows.
constexpr uint32_t kFormatY8u4v4 = 0xB03;

// The utility family has no code for the second packed Y1 V Y0 U order here: it stays as it is.
constexpr Translation kUtilityFormats[] = {
    {kFormatBgr565, kInteriorRgb565}, {kFormatBgr, kInteriorBgr},
    {kFormatRgb, kInteriorRgb},       {kFormatYuv, kInteriorYuv},
    {kFormatYuyv, kInteriorYuyv},     {kFormatYvyu, kInteriorY1vy0u},
    {kFormatUyvy, kInteriorUyvy},     {kFormatY8u4v4, kInteriorY8u4v4},
    {kFormatI420, kInteriorI420},     {kFormatI422, kInteriorI422},
    {kFormatI444, kInteriorI444},     {kFormatGray, kInteriorGray},
    {kFormatNv12, kInteriorNv12},     {kFormatNv21, kInteriorNv21},
    {kFormatNv16, kInteriorNv16},
};

template <size_t N>
uint32_t translated(const Translation (&table)[N], uint32_t host, uint32_t otherwise) {
  const auto* found = std::find_if(table, table + N, [&](const auto& t) { return t.host == host; });
  return found == table + N ? otherwise : found->other;
}

}  // namespace

SkinImage* _ConvertImgForSkin(SkinImage* out, const Offscreen* image) {
  if (!out) return out;
  *out = {};
  if (!image) return out;
  out->width = image->width;
  out->height = image->height;
  const uint32_t format = translated(kSkinFormats, image->format, kSkinFormatGray);
  if (format == kSkinFormatGray) return out;
  out->format = format;
  if (format == kSkinFormatYuyv || format == kSkinFormatY1vy0u) {
    out->pitch[0] = image->pi32Pitch[0];
    out->plane[0] = image->ppu8Plane[0];
    return out;
  }
  std::copy_n(image->pi32Pitch, 4, out->pitch);
  std::copy_n(image->ppu8Plane, 4, out->plane);
  return out;
}

Offscreen* _ConvertImgForMakeup(Offscreen* out, const Offscreen* image) {
  if (!out || !image) return out;
  *out = *image;
  out->format = translated(kMakeupFormats, image->format, image->format);
  return out;
}

Offscreen* _ConvertImgForUtil(Offscreen* out, const Offscreen* image) {
  if (!out || !image) return out;
  *out = *image;
  out->format = translated(kUtilityFormats, image->format, image->format);
  return out;
}

int32_t _DetectOutline() { return kOk; }

}  // namespace quarnel
