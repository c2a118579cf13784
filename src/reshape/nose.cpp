// The nose highlight: one polygon of the bridge brightened, two of the flanks shaded, in luma only.
//
// The polygons are painted into two masks of the nose rectangle, blurred, and every masked luma Y
// becomes (T[Y] m + Y (255 - m)) >> 8 through a table that shifts it by 0.8 L (highlight) or
// -0.6 L (shadow) for level L.
#include <algorithm>

#include "base/buffer.h"
#include "base/plane.h"
#include "reshape/records.h"
#include "reshape/sampling.h"

namespace quarnel {
namespace {

constexpr int kPolygonStarts[4] = {0, 6, 15, 24};

// Where the luma of a row lies; a code that the warps do not read is taken for a plane of luma.
LayoutInfo luma_layout(uint32_t format) {
  const Layout layout = layout_of_reshape(format);
  return describe(layout == Layout::kUnknown ? Layout::kGray : layout);
}

void paint(ByteView mask, const Point* points, int count, int32_t* crossings) {
  Rect box;
  qsfPolyBBox(points, count, &box);
  box = {std::clamp(box.left, 0, mask.width), std::clamp(box.top, 0, mask.height),
         std::clamp(box.right, 0, mask.width), std::clamp(box.bottom, 0, mask.height)};
  qsfPolyFill(mask.data, mask.pitch, &box, points, count, crossings, 255, 255);
}

}  // namespace

extern "C" {

int32_t ozmDoNoseHighlightNew(MemHandle memory, const TransformState* state,
                              const ExpressionRegion* region, int32_t nose_roll) {
  if (state == nullptr || region == nullptr) return 0;
  const int count = std::min(region->point_pair_count, kMaxPointPairs);
  if (count < kMaxPointPairs) return 0;
  auto points = Buffer<Point>::allocate(memory, count);
  if (!points) return kResultOutOfMemory;
  for (int i = 0; i < count; ++i) points[i] = region->point_pairs[i].source;
  const int W = state->frame_extent.right >> 15;
  const int H = state->frame_extent.bottom >> 15;
  Rect rect = region->rect;
  if (nose_roll != 0) {
    int32_t turned_width = 0, turned_height = 0;
    ozmRotateFaceFeaturesForNose(state->turned_width, state->turned_height, &rect, 1, nose_roll,
                                 points.data(), count, 0, &turned_width, &turned_height);
    const Point shift{(turned_width - W) / 2, (turned_height - H) / 2};
    rect = translate(rect, {-shift.x, -shift.y});
    for (int i = 0; i < count; ++i) points[i] = points[i] - shift;
  }
  // Only the photo's pixels: every side is clipped, not just the left and the top.
  rect = intersect(rect, rect_of_size(W, H));
  const int w = rect.width();
  const int h = rect.height();
  if (w <= 0 || h <= 0) return 1;
  for (int i = 0; i < count; ++i) points[i] = points[i] - top_left(rect);

  auto highlight = Plane<uint8_t>::zeroed(memory, w, h);
  auto shadow = Plane<uint8_t>::zeroed(memory, w, h);
  // One crossing per polygon edge at least, however narrow the mask.
  auto crossings = Buffer<int32_t>::allocate(memory, std::max(w + 1, 9));
  if (!highlight || !shadow || !crossings) return kResultOutOfMemory;
  paint(highlight, &points[kPolygonStarts[0]], 6, crossings.data());
  paint(shadow, &points[kPolygonStarts[1]], 9, crossings.data());
  paint(shadow, &points[kPolygonStarts[2]], 9, crossings.data());
  // Unblurred masks would leave a step, so a blur that fails fails the highlight. A blur wider
  // than the region is not made.
  const int32_t size = std::max(state->nose_width / 3, 3) | 1;
  if (size - 1 < w) {
    for (Plane<uint8_t>* mask : {&highlight, &shadow}) {
      if (qdlGaussianBlurA(memory, mask->data(), w, h, mask->pitch(), 0, mask->data(), size) != 1) {
        return kResultOutOfMemory;
      }
    }
  }

  const int32_t level = state->nose_level;
  uint8_t bright[256], dark[256];
  // Only the tables are used; the answers are the tables' mid levels.
  (void)CalcLightTable(level * 40 / 50, 0, bright);
  (void)CalcLightTable(level * 30 / -50, 0, dark);
  // The views start at the work region, which lies at `origin` in the photo.
  const int dx = rect.left - state->origin.x;
  const int dy = rect.top - state->origin.y;
  const LayoutInfo info = luma_layout(state->format);
  for (const auto& [mask, table] : {std::pair{&highlight, bright}, std::pair{&shadow, dark}}) {
    for (int y = 0; y < h; ++y) {
      uint8_t* row = state->destination_plane[0] +
                     static_cast<ptrdiff_t>(y + dy) * state->destination_pitch[0];
      const uint8_t* weights = mask->row(y);
      for (int x = 0; x < w; ++x) {
        const int32_t m = weights[x];
        if (m == 0) continue;
        uint8_t& luma = row[info.y_at(x + dx)];
        luma = static_cast<uint8_t>((table[luma] * m + luma * (255 - m)) >> 8);
      }
    }
  }
  return 1;
}

int32_t ozmDoNoseHighlight(MemHandle memory, const TransformState* state,
                           const ExpressionRegion* region) {
  if (state == nullptr || !is_reshape_yuv(state->format)) return kResultUnsupported;
  return ozmDoNoseHighlightNew(memory, state, region, 0);
}

}  // extern "C"
}  // namespace quarnel
