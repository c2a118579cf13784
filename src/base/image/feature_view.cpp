#include "base/image/feature_view.h"

#include <cstddef>

namespace quarnel {
namespace {

struct FeatureCode {
  uint32_t code;
  Layout layout;
};

constexpr FeatureCode kFeatureCodes[] = {
    {kFormatRgb565, Layout::kRgb565}, {kFormatBgr565, Layout::kBgr565},
    {kFormatBgr, Layout::kBgr},       {kFormatRgb, Layout::kRgb},
    {kFormatBgra, Layout::kBgra},     {kFormatYuv, Layout::kYuyv},
    {kFormatYuvAlt, Layout::kY1vy0u}, {kFormatYuyv, Layout::kYuyv},
    {kFormatYvyu, Layout::kYvyu},     {kFormatUyvy, Layout::kUyvy},
    {kFormatUyvyAlt, Layout::kUyvy},  {kFormatI420, Layout::kI420},
    {kFormatI422Alt, Layout::kI422},  {kFormatI422, Layout::kI422},
    {kFormatGray, Layout::kGray},     {kFormatNv12, Layout::kNv12},
    {kFormatNv21, Layout::kNv21},     {kFormatNv16, Layout::kNv16},
};

}  // namespace

Layout layout_of_feature(uint32_t code) {
  for (const FeatureCode& entry : kFeatureCodes)
    if (entry.code == code) return entry.layout;
  return Layout::kUnknown;
}

ImageView view_of_feature(uint32_t code, uint8_t* data, int32_t width, int32_t height,
                          int32_t pitch) {
  const Layout layout = layout_of_feature(code);
  if (layout == Layout::kUnknown) return {};
  const LayoutInfo info = describe(layout);
  ImageView view{layout, width, height, {data}, {pitch}};
  // Interleaved chroma rows are as long as the luma rows. Separate planes have rows of half the
  // pitch, and each takes half the bytes of as many luma rows, so an odd pitch rounds the plane
  // down rather than each row.
  const bool interleaved = info.u.plane == info.v.plane;
  uint8_t* next = data + static_cast<ptrdiff_t>(pitch) * height;
  for (int index = 1; index < info.plane_count; ++index) {
    const ptrdiff_t luma_bytes = static_cast<ptrdiff_t>(pitch) * info.rows(index, height);
    view.plane[index] = next;
    view.pitch[index] = interleaved ? pitch : pitch / 2;
    next += interleaved ? luma_bytes : luma_bytes / 2;
  }
  return view;
}

ImageView view_of_feature(const FeatureImage& image) {
  return view_of_feature(image.format, image.data, image.width, image.height, image.pitch);
}

ImageView view_of_feature(const QfImage& image, uint32_t code) {
  return view_of_feature(code, image.imageData, image.width, image.height, image.widthStep);
}

}  // namespace quarnel
