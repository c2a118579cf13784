/*
 * Translates between layouts and matting codes through one table, read in both directions, and
 * puts the resulting layout on a host view.
 */
#include "base/image/matting_formats.h"

#include "base/image/formats.h"
#include "quarnel/skin_extract.h"

namespace quarnel {
namespace {

struct MattingCode {
  Layout layout;
  uint32_t code;
};

// I422 has an entry here but is not in with_matting_layout, so matting_code numbers it while
// layout_of_matting answers kUnknown.
constexpr MattingCode kMattingCodes[] = {
    {Layout::kBgr, kMattingBgr},   {Layout::kYuv, kMattingYuv},   {Layout::kYuyv, kMattingYuyv},
    {Layout::kNv21, kMattingNv21}, {Layout::kNv12, kMattingNv12}, {Layout::kI420, kMattingI420},
    {Layout::kNv16, kMattingNv16}, {Layout::kI422, kMattingI422},
};

}  // namespace

uint32_t matting_code(Layout layout) {
  for (const MattingCode& entry : kMattingCodes) {
    if (entry.layout == layout) return entry.code;
  }
  return 0;
}

Layout layout_of_matting(uint32_t code) {
  for (const MattingCode& entry : kMattingCodes) {
    if (entry.code == code) {
      return with_matting_layout(entry.layout, []<Layout>() {}) ? entry.layout : Layout::kUnknown;
    }
  }
  return Layout::kUnknown;
}

ImageView view_of_matting(const Offscreen& image) {
  ImageView view = view_of_host(image);
  // Replaces the layout alone. An unknown code does not empty the view, so callers must test its
  // layout.
  view.layout = layout_of_matting(image.format);
  return view;
}

}  // namespace quarnel
