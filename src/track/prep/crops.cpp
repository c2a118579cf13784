// The fine-search crops: the central region of the frame at the fine step, or one quadrant of it.
// One body over the formats' traits; the exported names are forwards.
#include <algorithm>

#include "track/prep/search_set.h"

namespace quarnel {
namespace {

// Only build_i420_sides asks for this, to compare with kOneToOneSide, so a tall frame is judged by
// its height as a wide one is by its width.
int32_t longer_side(const TrackerEngine& engine) { return std::max(engine.width, engine.height); }

// Full-search and tracking frames have separate quadrant fields. Both quadrant builders choose
// through here, so they agree on the corner to cut.
int32_t quadrant_of(const TrackerEngine& engine) {
  return engine.fullSearch ? engine.detectQuadrant : engine.trackQuadrant;
}

template <typename Format>
SearchRegion fine_region(const TrackerEngine& engine) {
  SearchRegion region =
      region_at<Format>(engine.fineOriginX, engine.fineOriginY, engine.fineZoomQ10);
  // The outer test must be if constexpr: the packed traits declare no kSemiPlanar420, so the inner
  // line would not compile for them.
  if constexpr (Format::kPlanar) {
    // The semi-planar 4:2:0 crops start at the chroma row below an odd origin.
    if (Format::kSemiPlanar420) {
      // An odd origin of 5 gives chroma row 3 where region_at gave 2; an even origin of 6 gives 3
      // either way.
      region.chroma_row = (engine.fineOriginY + 1) >> 1;
    }
  }
  return region;
}

// Bit 1 of the quadrant is the right half, bit 0 the lower half.
template <typename Format>
SearchRegion quadrant_region(const TrackerEngine& engine) {
  const int32_t quadrant = quadrant_of(engine);
  // Odd sizes round up: in a frame 641 pixels wide the right half starts at column 321.
  int32_t x = quadrant & 2 ? (engine.width + 1) >> 1 : 0;
  const int32_t y = quadrant & 1 ? (engine.height + 1) >> 1 : 0;
  // At a width of 643 this gives 2 * 160 = 320 in place of 322. The result is even, so luma and
  // chroma start in the same pair.
  if constexpr (!Format::kPlanar) {
    // Packed 4:2:2 pairs: the right half starts at the pair of pixel 2 * floor(W / 4).
    if (Format::kPixelPairsOnly && (quadrant & 2)) x = 2 * (engine.width / 4);
  }
  // The chroma start is derived from x and y and rounds down, unlike in fine_region: a 4:2:0 frame
  // 481 rows high starts its lower half at luma row 241 and chroma row 120.
  return region_at<Format>(x, y, engine.fineZoomQ10);
}

template <typename Format>
void build_fine_crop(TrackerEngine& engine, const TrackBlock& tracks) {
  build_search_set<Format>(engine, tracks, fine_region<Format>(engine));
}

template <typename Format>
void build_quadrant_crop(TrackerEngine& engine, const TrackBlock& tracks) {
  build_search_set<Format>(engine, tracks, quadrant_region<Format>(engine));
}

// The I420 quadrant: on frames up to 320 the block sits in the frame's corner, copied 1:1.
void build_i420_sides(TrackerEngine& engine, const TrackBlock& tracks) {
  if (longer_side(engine) > kOneToOneSide) {
    build_quadrant_crop<I420CropFormat>(engine, tracks);
    return;
  }
  const int32_t quadrant = quadrant_of(engine);
  const int32_t width = engine.graySearch->width;
  const int32_t height = engine.graySearch->height;
  // The block has the size of graySearch and ends flush with the frame's right or lower edge. Its
  // chroma start is half the block's size, not a result of region_at: a 160 pixel block in a 320
  // pixel wide frame starts at luma column 160 and chroma column 80. At kQ10One luma sample k is
  // (512 + 1024 * k) >> 10 = k.
  const SearchRegion region{quadrant & 2 ? engine.width - width : 0,
                            quadrant & 1 ? engine.height - height : 0, kQ10One,
                            quadrant & 2 ? width / 2 : 0, quadrant & 1 ? height / 2 : 0};
  build_search_set<I420CropFormat>(engine, tracks, region);
}

}  // namespace

extern "C" {

#define QUARNEL_FINE_CROP(name, format)                  \
  void name(TrackerEngine* engine, TrackBlock* tracks) { \
    build_fine_crop<format>(*engine, *tracks);           \
  }
#define QUARNEL_QUADRANT_CROP(name, format)              \
  void name(TrackerEngine* engine, TrackBlock* tracks) { \
    build_quadrant_crop<format>(*engine, *tracks);       \
  }
// B5G6R5 crops convert through zoom_bgr565_mid, not through the ZoomB5G6R5_YUV of the full-frame
// builder. I420 is missing from the quadrant list because CropFineSearchingSidesRegion serves it.
QUARNEL_FINE_CROP(CropFineSearchingRegion_R5G6B5, Rgb565Format)
QUARNEL_FINE_CROP(CropFineSearchingRegion_B5G6R5, Bgr565SwappedFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_B8G8R8, BgrFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_R8G8B8, RgbFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_B8G8R8A8, BgraFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_YUV422, YuyvFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_UYV422, UyvyFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_NEGUYV422, NegUyvyFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_MONOUYV422, MonoUyvyFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_YUV420, I420CropFormat)
QUARNEL_FINE_CROP(CropFineSearchingRegion_YUV422H, I422Format)
QUARNEL_FINE_CROP(CropFineSearchingRegion_LPYIUV420, Nv12Format)
QUARNEL_FINE_CROP(CropFineSearchingRegion_LPYUV420, Nv21Format)
QUARNEL_FINE_CROP(CropFineSearchingRegion_LPYIUV422, Nv16Format)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_R5G6B5, Rgb565Format)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_B5G6R5, Bgr565SwappedFormat)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_B8G8R8, BgrFormat)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_R8G8B8, RgbFormat)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_B8G8R8A8, BgraFormat)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_YUV422, YuyvFormat)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_UYV422, UyvyFormat)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_NEGUYV422, NegUyvyFormat)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_MONOUYV422, MonoUyvyFormat)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_YUV422H, I422Format)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_LPYIUV420, Nv12Format)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_LPYUV420, Nv21Format)
QUARNEL_QUADRANT_CROP(CropFineSearchingRegionEx_LPYIUV422, Nv16Format)
#undef QUARNEL_FINE_CROP
#undef QUARNEL_QUADRANT_CROP

void CropFineSearchingSidesRegion(TrackerEngine* engine, TrackBlock* tracks) {
  build_i420_sides(*engine, *tracks);
}

}  // extern "C"
}  // namespace quarnel
