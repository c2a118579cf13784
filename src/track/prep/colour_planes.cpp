// The colour planes of a frame at a Q10 step: the planar and semi-planar layouts luma then chroma,
// as their description says; the packed and RGB ones by their zoomers, in one pass.
#include "base/image/tracker_formats.h"
#include "base/resize/zoom.h"
#include "track/prep/builders.h"
#include "track/prep/format_traits.h"
#include "track/search_image.h"

namespace quarnel {

namespace {

// The established zoomers of each packed and RGB layout; negative UYVY frames have their own.
struct PackedEntry {
  Layout layout;
  bool negative;
  PackedZoomers zoomers;
};

constexpr PackedEntry kPackedZoomers[] = {
    {Layout::kRgb565, false, {Rgb565Format::zoom, ZoomR5G6B5Y_NN_rect}},
    {Layout::kBgr565, false, {Bgr565Format::zoom, ZoomB5G6R5Y_NN_rect}},
    {Layout::kBgr, false, {BgrFormat::zoom, ZoomB8G8R8Y_NN_rect}},
    {Layout::kRgb, false, {RgbFormat::zoom, ZoomR8G8B8Y_NN_rect}},
    {Layout::kBgra, false, {BgraFormat::zoom, ZoomB8G8R8A8Y_NN_rect}},
    {Layout::kYuyv, false, {YuyvFormat::zoom, ZoomYUV422Y_NN_rect}},
    {Layout::kUyvy, false, {UyvyFormat::zoom, ZoomUYV422Y_NN_rect}},
    {Layout::kUyvy, true, {NegUyvyFormat::zoom, ZoomNEGUYV422Y_NN_rect}},
};

}  // namespace

// Monochrome frames zoom as plain ones; only their skin mask differs.
PackedZoomers packed_zoomers(TrackerLayout tracker) {
  const bool negative = tracker.tone == TrackerTone::kNegative;
  PackedZoomers plain{};
  for (const PackedEntry& entry : kPackedZoomers) {
    if (entry.layout != tracker.layout) continue;
    if (entry.negative == negative) return entry.zoomers;
    if (!entry.negative) plain = entry.zoomers;
  }
  return plain;
}

bool zoom_colour_planes(const ColourTarget& to, const TrackerImage& image, uint32_t format,
                        int32_t step, int32_t width, int32_t height) {
  const TrackerLayout tracker = layout_of_tracker(format);
  const ImageView frame = view_of_tracker(image, format);
  const LayoutInfo info = describe(tracker.layout);
  if (info.plane_count <= 1) {
    const auto zoom = packed_zoomers(tracker).colour;
    if (zoom == nullptr) return false;
    zoom({to.y, to.luma_pitch, width, height, to.u, to.v, to.chroma_pitch}, frame.plane[0],
         frame.pitch[0], step);
    return true;
  }
  zoom_plane(to.y, to.luma_pitch, frame.plane[0], frame.pitch[0], step, width, height);
  // Both chroma planes are read at the plane 1 pitch.
  zoom_chroma(chroma_zoom_of(info), to.u, to.v, to.chroma_pitch, frame.plane[1],
              info.plane_count == 3 ? frame.plane[2] : nullptr, frame.pitch[1], 2 * step, width / 2,
              height / 2);
  return true;
}

}  // namespace quarnel
