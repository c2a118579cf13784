/*
 * Turns tracker codes into a layout and a tone, and reads a frame record under such a code. The
 * layout decides which record fields view_of_tracker takes as planes and pitches.
 */
#include "base/image/tracker_formats.h"

#include "base/image/formats.h"

namespace quarnel {

TrackerLayout layout_of_tracker(uint32_t code) {
  // The two tone codes are matched before the host lookup, since that lookup yields a layout and
  // no tone.
  if (code == kFormatUyvyNegative) return {Layout::kUyvy, TrackerTone::kNegative};
  if (code == kFormatUyvyMono) return {Layout::kUyvy, TrackerTone::kMono};
  // The outer layer exchanges a YV12 frame's chroma planes: the tracker reads it as I420.
  if (code == kFormatYv12) return {Layout::kI420};
  const Layout layout = layout_of_host(code);
  const bool searched =
      with_layout<Layout::kRgb565, Layout::kBgr565, Layout::kBgr, Layout::kRgb, Layout::kBgra,
                  Layout::kYuyv, Layout::kUyvy, Layout::kI420, Layout::kI422, Layout::kNv12,
                  Layout::kNv21, Layout::kNv16>(layout, []<Layout>() {});
  return {searched ? layout : Layout::kUnknown};
}

ImageView view_of_tracker(const TrackerImage& image, uint32_t code) {
  ImageView view{layout_of_tracker(code).layout, image.width, image.height};
  if (describe(view.layout).plane_count > 1) {
    view.plane[0] = image.plane0;
    view.plane[1] = image.plane1;
    view.plane[2] = image.plane2;
    view.pitch[0] = image.pitch0;
    view.pitch[1] = image.pitch1OrData.pitch1;
    view.pitch[2] = image.pitch2;
  } else {
    // One field holds either the second pitch or the pixel pointer, so the plane count must be
    // known before it is read; taking the wrong member would use a pitch as an address.
    view.plane[0] = image.pitch1OrData.data;
    view.pitch[0] = image.pitch0;
  }
  return view;
}

}  // namespace quarnel
