/*
 * Runs the 95-point descent search on a portrait, then calls mirror_slot and make_video_mapping
 * directly with worked values. Search gathers the arguments of one search call, so a test alters a
 * member and calls run again. The points it finds arrive in the outline of the same object, where
 * the test reads them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/geometry.h"
#include "base/landmark_slots.h"
#include "common/frame.h"
#include "common/portraits.h"
#include "engine/video_mapping.h"
#include "quarnel/engine.h"

namespace quarnel {
namespace {

struct Search {
  Rect rect;
  int32_t orientation = kOrientUpright;
  OutlineRecord outline{};
  // The entry points into this object's own outline, so a copy of a Search would still write to
  // the points of the original.
  OutlineEntry entry{outline.points, kLandmarkCount};
  void* descent = nullptr;

  int32_t run(const Offscreen& image, int32_t count = 1) {
    return _DetectOutlineBySDM(nullptr, nullptr, &image, &rect, &orientation, count, &descent,
                               &entry, nullptr, 0, 0, 0, -1, 0, 0);
  }
};

TEST(DescentPlacement, RefusesWhatItCannotSearch) {
  const Frame frame(astronaut().photo);
  const Offscreen image = frame.host();
  Search search{astronaut().face.box()};
  EXPECT_EQ(search.run(image, 3), kErrInvalidParam);
  EXPECT_EQ(search.run(image, 0), kErrInvalidParam);
  // Each fault is set alone: the orientation goes back to upright before the count is spoiled, so
  // each code can be tied to one cause.
  search.orientation = 0;
  EXPECT_EQ(search.run(image), kErrBadOutlineOrient);
  search.orientation = kOrientUpright;
  search.entry.count = 27;
  EXPECT_EQ(search.run(image), kErrBadOutlineCount);
  EXPECT_EQ(search.descent, nullptr);
}

TEST(DescentPlacement, FillsOnlyTheDescentSlotsInsideTheImage) {
  const Portrait& portrait = astronaut();
  const Frame frame(portrait.photo);
  const Offscreen image = frame.host();
  Search search{portrait.face.box()};
  // The prefill lies outside the image. A descent slot left unwritten would fail the bounds check
  // at x = -5, and any other slot would fail the comparison with (0, 0).
  std::fill_n(search.outline.points, kLandmarkCount, Point{-5, 9999});
  ASSERT_EQ(search.run(image), kOk);
  EXPECT_EQ(search.descent, nullptr);  // A still search releases its handle.
  int filled = 0;
  for (int slot = 0; slot < kLandmarkCount; ++slot) {
    const Point point = search.outline.points[slot];
    const bool descent_slot = std::ranges::find(kDescentSlots, slot) != std::end(kDescentSlots);
    if (!descent_slot) {
      EXPECT_EQ(point, (Point{0, 0})) << slot;
    }
    EXPECT_TRUE(point.x >= 0 && point.x < image.width && point.y >= 0 && point.y < image.height);
    // A point with x or y of 0 is not counted, so zeroed slots cannot help to reach the threshold
    // below.
    filled += point.x != 0 && point.y != 0;
  }
  EXPECT_GT(filled, 20);
  // The eyes land near the portrait's own.
  const Point left_eye = search.outline.points[kLeftEyeOuter];
  const Point expected = portrait.face.points()[kLeftEyeOuter];
  // Both sides are squared, so the tolerance is an eighth of the eye span: a span of 80 allows a
  // distance under 10 pixels.
  EXPECT_LT(squared_distance(left_eye, expected), square(portrait.face.eye_span() / 8));
}

TEST(DescentPlacement, MirrorPartnersExchangeLeftAndRight) {
  struct Case {
    int32_t slot, partner;
  };
  for (const Case& c :
       {Case{0, 18}, Case{8, 10}, Case{9, 9}, Case{19, 34}, Case{24, 29}, Case{25, 38},
        Case{39, 57}, Case{45, 51}, Case{46, 62}, Case{63, 74}, Case{75, 81}, Case{78, 78},
        Case{82, 86}, Case{84, 84}, Case{87, 91}, Case{89, 89}, Case{92, 94}, Case{93, 93}}) {
    EXPECT_EQ(mirror_slot(c.slot), c.partner) << c.slot;
    // Asking in both directions shows that the exchange undoes itself. Slots on the middle line,
    // such as 9 and 78, are their own partners.
    EXPECT_EQ(mirror_slot(c.partner), c.slot) << c.partner;
  }
}

TEST(DescentPlacement, VideoPointsMapIntoATurnedStill) {
  VideoMapping mapping;
  // A 640 x 480 frame, and a still of 960 x 1280 taken a quarter turn from it.
  ASSERT_EQ(make_video_mapping(640, 480, 0, 0, 90, 960, 1280, false, mapping), kOk);
  // Turned by 90 degrees the frame is 480 x 640, and 960 / 480 = 1280 / 640 = 2.
  EXPECT_EQ(mapping.scale, 2.0f);
  EXPECT_EQ(mapping.map({320, 240}), (Point{480, 640}));
  // 100 pixels right of the frame's centre become 200 pixels below the still's centre: 640 + 200 =
  // 840, with x unchanged.
  EXPECT_EQ(mapping.map({420, 240}), (Point{480, 840}));
  // A still of another shape is cut to the frame's, unless the cut does not come out even.
  ASSERT_EQ(make_video_mapping(640, 480, 0, 0, 0, 1280, 1000, false, mapping), kOk);
  // The width gives a scale of 1280 / 640 = 2, so 480 rows become 960 and 40 of the still's 1000
  // are cut.
  EXPECT_EQ(mapping.height, 960);
  // At 4:3 a width of 1001 would need a height of 750.75.
  EXPECT_EQ(make_video_mapping(640, 480, 0, 0, 0, 1001, 1000, false, mapping), kErrSizeMismatch);
  EXPECT_EQ(make_video_mapping(0, 480, 0, 0, 0, 640, 480, false, mapping), kErrUnknown);
}

}  // namespace
}  // namespace quarnel
