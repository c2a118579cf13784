// The label image: its fill, the tracks' squares, and the chroma skin masks.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "track/candidates.h"
#include "track/prep/builders.h"
#include "track/search_image.h"

namespace quarnel {
namespace {

// The tests are handed to mask_labels as types, so one loop serves all three masks. This one takes
// the stored bytes; the other two centre them on 0 first.
struct PlainTest {
  static bool not_skin(int u, int v) { return not_skin_plain(u, v); }
};
struct FineTest {
  static bool not_skin(int u, int v) { return not_skin_fine(u - 128, v - 128); }
};
struct MonoTest {
  static bool not_skin(int u, int v) { return not_skin_mono(u - 128, v - 128); }
};

template <typename Test>
void mask_labels(const QfImage& u, const QfImage& v, QfImage& label) {
  // The chroma is read at the label's own coordinates, so u and v must cover its width and height.
  // Labels are only cleared here, so the fill and the track squares must already be in place.
  const int32_t width = label.width;
  for (int32_t r = 0; r < label.height; ++r) {
    const uint8_t* u_row = u.imageData + static_cast<ptrdiff_t>(r) * u.widthStep;
    const uint8_t* v_row = v.imageData + static_cast<ptrdiff_t>(r) * v.widthStep;
    uint8_t* labels = label.imageData + static_cast<ptrdiff_t>(r) * label.widthStep;
    int32_t j = 0;
    // Labels 1 1 2 2 are all tested, while 2 2 1 1 are all left alone.
    for (; j + 3 < width; j += 4) {
      // The group follows its first byte: inside a track (2 or more) nothing is tested.
      if (labels[j] >= 2) continue;
      for (int32_t k = j; k < j + 4; ++k) {
        if (Test::not_skin(u_row[k], v_row[k])) labels[k] = 0;
      }
    }
    // Columns after the last full group become 0 untested: at a width of 10, columns 8 and 9.
    std::fill(labels + j, labels + width, uint8_t{0});
  }
}

}  // namespace

// build_search_set tests for skin only when this gives 1; at 0 just the track squares are
// non-zero.
int32_t label_fill_value(const TrackerEngine& engine, const TrackBlock& tracks) {
  return (engine.detectFlag == 0 && engine.outPriority != 0) ||
                 tracks.trackCount != engine.maxFaceNum
             ? 1
             : 0;
}

void stamp_track_labels(const TrackerEngine& engine, const TrackBlock& tracks) {
  QfImage& label = *engine.labelMask;
  for (int32_t i = 0; i < tracks.trackCount; ++i) {
    // The rectangle is taken as a square of its width.
    const Rect& rect = tracks.measuredRect[i];
    // Both edges are inclusive: 10 to 49 is a side of 40, centred at 30.
    const int32_t side = rect.right - rect.left + 1;
    int32_t x, y, search_side;
    TransformImageCoordinatestoDetectionCoordinates(rect.left + (side >> 1), rect.top + (side >> 1),
                                                    side, &engine, &x, &y, &search_side);
    // Labels have half the search resolution: x = 50 with a reach of 10 covers columns 20 to 30.
    const int32_t reach = search_side >> 1;
    const int32_t c0 = std::max(0, (x - reach) >> 1);
    const int32_t c1 = std::min((x + reach) >> 1, label.width - 1);
    const int32_t r0 = std::max(0, (y - reach) >> 1);
    const int32_t r1 = std::min((y + reach) >> 1, label.height - 1);
    // A negative run would turn into a huge size_t in memset; an empty row range simply ends the
    // loop.
    if (c1 < c0) continue;
    const int32_t run = c1 + 1 - c0;
    // Track 0 writes 2, which leaves 0 and 1 to the fill. Where squares overlap, the later track
    // wins.
    for (int32_t r = r0; r <= r1; ++r) {
      std::memset(label.imageData + static_cast<ptrdiff_t>(r) * label.widthStep + c0,
                  (i + 2) & 0xff, static_cast<size_t>(run));
    }
  }
}

extern "C" {

void fpqf_CreateImageMask(const QfImage* u, const QfImage* v, QfImage* label) {
  mask_labels<PlainTest>(*u, *v, *label);
}
void fpqf_CreateImagefineMask(const QfImage* u, const QfImage* v, QfImage* label) {
  mask_labels<FineTest>(*u, *v, *label);
}
void fpqf_CreateImageMonoMask(const QfImage* u, const QfImage* v, QfImage* label) {
  mask_labels<MonoTest>(*u, *v, *label);
}

}  // extern "C"
}  // namespace quarnel
