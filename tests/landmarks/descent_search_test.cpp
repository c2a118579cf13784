// The descent search as its callers use it: its answers and what it leaves in the output, the
// points it finds on a portrait, at four orientations, and following a face in video.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "common/portraits.h"
#include "quarnel/descent.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

using Points = std::array<Point, kSdmPointCount>;

constexpr int kDescentSlots[kSdmPointCount] = {3,  9,  15, 39, 42, 45, 48, 51, 54,
                                               57, 60, 67, 70, 75, 77, 78, 79, 81,
                                               83, 84, 85, 88, 89, 90, 92, 93, 94};

struct Gray {
  int width, height;
  std::vector<uint8_t> luma;
  explicit Gray(const Photo& photo)
      : width(photo.width), height(photo.height), luma(photo.argb.size()) {
    for (size_t i = 0; i < luma.size(); ++i) {
      const uint32_t p = photo.argb[i];
      luma[i] = static_cast<uint8_t>(
          ((66 * (p >> 16 & 255) + 129 * (p >> 8 & 255) + 25 * (p & 255) + 128) >> 8) + 16);
    }
  }
  SdmImage image() { return {kFormatGray, luma.data(), width, height, width}; }
};

struct Handle {
  SdmHandle* handle = sdm_create(nullptr);
  ~Handle() { sdm_release(nullptr, &handle); }
};

double inner_error(const Points& points, const FaceLabel& face) {
  double sum = 0;
  for (int i = 3; i < kSdmPointCount; ++i) {
    const Position truth = face.landmarks[kDescentSlots[i]];
    sum += std::hypot(points[i].x - truth.x, points[i].y - truth.y);
  }
  return sum / 24 / face.eye_span();
}

Points still_search(SdmHandle* handle, SdmImage image, const Rect& box, int32_t code) {
  int32_t rect[4] = {box.left, box.top, box.width(), box.height()};
  const SdmFaces faces{rect, 1, &code};
  Points points{};
  sdm_search(nullptr, handle, &image, &faces, kSdmModeFresh, points.data());
  sdm_search(nullptr, handle, &image, &faces, kSdmModeRefine, points.data());
  return points;
}

TEST(DescentSearch, AnswersAndLeavesTheOutputAsItsResultSays) {
  Handle handle;
  ASSERT_NE(handle.handle, nullptr);
  SdmInstance* instance = handle.handle->instance[0];
  Gray gray(astronaut().photo);
  SdmImage image = gray.image();
  Points points{};
  EXPECT_EQ(sdm_tracking(nullptr, nullptr, &image, 0, 0, 99, 99, 1, 0, points.data()),
            kSdmNullInstance);
  EXPECT_EQ(sdm_tracking(nullptr, instance, nullptr, 0, 0, 99, 99, 1, 0, points.data()),
            kSdmBadImage);
  EXPECT_EQ(sdm_tracking(nullptr, instance, &image, 0, 0, 99, 99, 1, 0, nullptr), kSdmNullOutput);
  // Mode 2 without input points.
  EXPECT_EQ(sdm_tracking(nullptr, instance, &image, 0, 0, 99, 99, 1, 2, points.data()),
            kSdmNoWindow);
  // A format that is not read gives no points at all.
  SdmImage rgb565 = image;
  rgb565.format = kFormatRgb565;
  points.fill({7, 7});
  EXPECT_EQ(sdm_tracking(nullptr, instance, &rgb565, 100, 100, 200, 200, 1, 0, points.data()),
            kSdmBadImage);
  EXPECT_EQ(points[4], (Point{7, 7}));
  // Nor does a pitch narrower than a row, or three bytes a pixel over a gray buffer.
  SdmImage narrow = image;
  narrow.pitch = image.width - 1;
  SdmImage bgr = image;
  bgr.format = kFormatBgr;
  for (const SdmImage* lying : {&narrow, &bgr}) {
    EXPECT_EQ(sdm_tracking(nullptr, instance, lying, 100, 100, 200, 200, 1, 0, points.data()),
              kSdmBadImage);
  }
  EXPECT_EQ(points[4], (Point{7, 7}));
  // Points are clamped into the image: a box far left of a small photo still answers inside it.
  EXPECT_EQ(sdm_tracking(nullptr, instance, &image, -400, 100, 300, 300, 7, 0, points.data()),
            kSdmFound);
  for (const Point p : points) {
    EXPECT_TRUE(p.x >= 0 && p.x < image.width && p.y >= 0 && p.y < image.height);
  }
  // An unknown orientation code is searched as upright.
  const Rect box = astronaut().face.box();
  Points upright{}, unknown{};
  sdm_tracking(nullptr, instance, &image, box.left, box.top, box.width(), box.height(), 1, 0,
               upright.data());
  sdm_tracking(nullptr, instance, &image, box.left, box.top, box.width(), box.height(), 7, 0,
               unknown.data());
  EXPECT_EQ(upright, unknown);
  // Null arguments do nothing.
  EXPECT_EQ(sdm_search(nullptr, nullptr, &image, nullptr, 0, points.data()), 0);
  sdm_release(nullptr, nullptr);
  SdmHandle* none = nullptr;
  sdm_release(nullptr, &none);
  EXPECT_STREQ(SDM_GetVersion()->buildDate, "06/18/2014");
  EXPECT_EQ(SDM_GetVersion()->build, 33);
}

TEST(DescentSearch, CreationThatRunsOutOfMemoryLeavesNothing) {
  for (const int32_t bytes : {4096, 300000, 600000}) {
    TestPool pool(bytes);
    EXPECT_EQ(sdm_create(pool.handle()), nullptr) << bytes;
    EXPECT_TRUE(pool.is_all_free()) << bytes;
  }
  TestPool pool(1 << 20);
  SdmHandle* handle = sdm_create(pool.handle());
  ASSERT_NE(handle, nullptr);
  sdm_release(pool.handle(), &handle);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(DescentSearch, FindsThePointsOfAPortraitAtEveryOrientation) {
  Handle handle;
  for (int quarters = 0; quarters < 4; ++quarters) {
    SCOPED_TRACE(quarters);
    const Portrait portrait = turned(astronaut(), quarters);
    Gray gray(portrait.photo);
    static constexpr int32_t kCodes[4] = {kOrientUpright, kOrient90, kOrient180, kOrient270};
    const Points points =
        still_search(handle.handle, gray.image(), portrait.face.box(), kCodes[quarters]);
    // The portrait's label is an average face laid over its eyes, right to a few pixels.
    EXPECT_LT(inner_error(points, portrait.face), 0.06);
  }
}

TEST(DescentSearch, FollowsAFaceAndLetsGoOfItWhenItVanishes) {
  Handle handle;
  const Portrait& portrait = astronaut();
  Gray gray(portrait.photo);
  Gray blank(Photo(portrait.photo.width, portrait.photo.height, argb_of(100, 100, 100)));
  const Rect box = portrait.face.box();
  int32_t rects[12] = {box.left, box.top, box.width(), box.height(), 0, 0, 40, 40, 300, 0, 40, 40};
  const SdmFaces faces{rects, 3, nullptr};
  std::vector<Point> points(3 * kSdmPointCount, Point{5, 5});
  SdmImage image = gray.image();
  for (int frame = 0; frame < 3; ++frame) {
    sdm_search(nullptr, handle.handle, &image, &faces, kSdmModeFollow, points.data());
    EXPECT_EQ(handle.handle->instance[0]->tracked, 1) << frame;
    Points first;
    std::copy(points.begin(), points.begin() + kSdmPointCount, first.begin());
    EXPECT_LT(inner_error(first, portrait.face), 0.06);
  }
  // The third face has no instance: zeros.
  EXPECT_EQ(points[2 * kSdmPointCount + 4], (Point{0, 0}));
  SdmImage empty = blank.image();
  const SdmFaces one{rects, 1, nullptr};
  int frames = 0;
  while (frames < 5 && handle.handle->instance[0]->tracked) {
    sdm_search(nullptr, handle.handle, &empty, &one, kSdmModeFollow, points.data());
    ++frames;
  }
  EXPECT_LE(frames, 2);
  EXPECT_EQ(points[10], (Point{0, 0}));
}

}  // namespace
}  // namespace quarnel
