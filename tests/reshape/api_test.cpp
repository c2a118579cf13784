// The handle, the setters, the driver's checks and the regions it cuts.
#include <gtest/gtest.h>

#include <array>

#include "reshape/records.h"
#include "reshape_fixture.h"
#include "support/lying_records.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Owns one reshaping handle for the length of a scope: the constructor expects OZM_Init to succeed
// and the destructor hands the pointer back through OZM_UnInit. A copy would release the same
// pointer twice, so keep one owner. With a TestPool, the pool must outlive it.
struct Handle {
  void* pointer = nullptr;
  explicit Handle(int32_t type, int32_t mode = kReshapeStill, MemHandle memory = nullptr) {
    EXPECT_EQ(OZM_Init(memory, type, mode, &pointer), kOk);
  }
  ~Handle() { OZM_UnInit(pointer); }
  // Looks behind the opaque pointer at the ReshapingHandle itself, so that tests can check stored
  // values that the setters do not hand back.
  ReshapingHandle& record() const { return *static_cast<ReshapingHandle*>(pointer); }
};

// Covers the starting intensities and the two places where OZM_SetIntensity leaves its result: the
// caller's array, which is corrected in place, and the handle's own record. The two can differ.
TEST(ReshapeApi, InitialisesAndClampsIntensities) {
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(OZM_Init(nullptr, kReshapeSlenderFace, 3, &none), kResultInvalidParam);
  EXPECT_EQ(OZM_UnInit(nullptr), kOk);
  // A type with two effects starts at 50 for both, while a single effect such as the eye
  // enlargement below has its second intensity at 0.
  const Handle both(kReshapeEyesAndSlender);
  EXPECT_EQ(both.record().intensity[0], 50);
  EXPECT_EQ(both.record().intensity[1], 50);
  const Handle eyes(kReshapeEyeEnlargement);
  EXPECT_EQ(eyes.record().intensity[1], 0);
  // 250 comes down to 100 in the array and in the record. 3 is within range, so the array keeps
  // it, but the record holds 5: small non-zero levels are raised there without telling the caller.
  int32_t levels[2] = {3, 250};
  EXPECT_EQ(OZM_SetIntensity(eyes.pointer, levels), kOk);
  EXPECT_EQ(levels[0], 3);
  EXPECT_EQ(levels[1], 100);
  EXPECT_EQ(eyes.record().intensity[0], 5);
  EXPECT_EQ(eyes.record().intensity[1], 100);
  // -7 becomes 0 in both places, and the record stays at 0 rather than rising to 5. Zero must
  // survive because it switches an effect off.
  int32_t negative[2] = {-7, 0};
  OZM_SetIntensity(eyes.pointer, negative);
  EXPECT_EQ(negative[0], 0);
  EXPECT_EQ(eyes.record().intensity[0], 0);
  EXPECT_EQ(OZM_SetIntensity(nullptr, levels), kResultInvalidParam);
  EXPECT_EQ(OZM_SetIntensity(eyes.pointer, nullptr), kResultInvalidParam);
}

TEST(ReshapeApi, EveryAllocationGoesBackToThePool) {
  TestPool pool(1 << 20);
  {
    // The inner block ends the handle's life before the pool is checked. Without it the handle's
    // own memory would still be taken when is_all_free is asked.
    const Handle handle(kReshapeNoseHighlight, kReshapeStill, pool.handle());
    Frame frame(astronaut().photo);
    int32_t levels[2] = {100, 0};
    OZM_SetIntensity(handle.pointer, levels);
    auto points = astronaut().face.points();
    Rect rect = astronaut().face.box();
    int32_t orientation = kOrientUpright;
    const ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
    const Offscreen image = frame.host();
    EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kOk);
  }
  EXPECT_TRUE(pool.is_all_free());
  // Too small a pool fails cleanly.
  TestPool tiny(64);
  // 64 bytes are too few for OZM_Init, which must report this, leave the pointer null and give
  // back whatever it had already taken.
  void* handle = nullptr;
  EXPECT_EQ(OZM_Init(tiny.handle(), kReshapeSlenderFace, kReshapeStill, &handle),
            kResultOutOfMemory);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(tiny.is_all_free());
}

// The version getters fill the record they are given and return that same pointer, so the second
// call overwrites build 45 with 44. A null record comes back as null.
TEST(ReshapeApi, VersionsCopyIntoTheCallersRecord) {
  Version record{};
  EXPECT_EQ(OZM_GetVersion(&record), &record);
  EXPECT_EQ(record.minor, 12021);
  EXPECT_EQ(record.build, 45);
  EXPECT_EQ(OZM_GetCheekLiftVersion(&record)->build, 44);
  EXPECT_EQ(OZM_GetTZoneHighLightVersion(nullptr), nullptr);
}

// Walks through the driver's refusals in an order that also shows which check comes first. One
// frame serves throughout and is compared with its original, so a refused call that had written
// pixels would show.
TEST(ReshapeApi, DriverChecksBeforeItWorks) {
  const Handle handle(kReshapeSlenderFace);
  Frame frame(astronaut().photo);
  const Frame original = frame;
  auto points = astronaut().face.points();
  Rect rect = astronaut().face.box();
  int32_t orientation = 0;
  // The info keeps pointers to rect and orientation, so the later assignments to orientation reach
  // the driver without rebuilding it.
  ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
  Offscreen image = frame.host();
  EXPECT_EQ(OZM_Transform(nullptr, &image, &info, nullptr), kResultInvalidParam);
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, nullptr, nullptr), kResultInvalidParam);
  // Orientation codes outside 1..4 skip the face, whatever the format.
  for (int32_t code : {0, 5}) {
    orientation = code;
    EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kOk);
  }
  // Orientation is still 5 from the loop, so the face is skipped before the format matters and the
  // call succeeds. Once the orientation is valid, the same image is unsupported.
  image.format = kFormatRgb565;
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kOk);
  orientation = kOrientUpright;
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kResultUnsupported);
  EXPECT_EQ(frame, original);
  // Both intensities 0: nothing is looked at.
  int32_t zero[2] = {0, 0};
  // The image still has the unsupported format here, so kOk shows that zero intensities end the
  // call before the format is checked.
  OZM_SetIntensity(handle.pointer, zero);
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kOk);
  // The level has to leave zero again, or the calls below would return kOk early and their checks
  // would never be reached.
  int32_t levels[2] = {80, 0};
  OZM_SetIntensity(handle.pointer, levels);
  image = frame.host();
  // A destination must match the image in size; 64 x 64 does not.
  Frame small(Layout::kNv21, 64, 64);
  const Offscreen wrong = small.host();
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, &wrong), kResultInvalidParam);
  // 12 points a face is no layout; 4 points cannot give cheeks.
  info.total_point_count = 12;
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kResultUnsupported);
  const Handle cheek(kReshapeCheekLift);
  std::array<Point, 4> corners = {points[kLeftEyeOuter], points[kRightEyeOuter], points[kMouthLeft],
                                  points[kMouthRight]};
  // Four corner points are an accepted layout in themselves, so the refusal is kResultInvalidParam
  // from the cheek lift and not kResultUnsupported as for 12 points.
  ReshapingFaceInfo four{&rect, &orientation, 1, corners.data(), 4};
  EXPECT_EQ(OZM_Transform(cheek.pointer, &image, &four, nullptr), kResultInvalidParam);
  // An odd height does not fit I420, whose chroma rows each serve two luma rows. The info still
  // claims 12 points, so kResultInvalidParam instead of kResultUnsupported shows that the image is
  // checked before the point count.
  Frame odd(Layout::kI420, 64, 63);
  const Offscreen odd_image = odd.host();
  EXPECT_EQ(OZM_Transform(handle.pointer, &odd_image, &info, nullptr), kResultInvalidParam);
  // Degenerate landmarks: every point the same fails all three distinctness groups.
  std::array<Point, kLandmarkCount> same;
  same.fill({200, 200});
  info = {&rect, &orientation, 1, same.data(), kLandmarkCount};
  info.total_point_count = kLandmarkCount;
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kResultInvalidParam);
  // Records that cannot be true to their buffers, whichever way they are handed in.
  auto labelled = astronaut().face.points();
  info = {&rect, &orientation, 1, labelled.data(), kLandmarkCount};
  const Rect whole = {0, 0, image.width, image.height};
  for (const Offscreen& lying : lying_host_records(image)) {
    // Formats outside the reshape's YUV set would give kResultUnsupported, a different answer from
    // the one expected below.
    if (!is_reshape_yuv(lying.format)) continue;  // Not read: unsupported.
    SCOPED_TRACE(testing::Message() << lying.format << ", pitch " << lying.pi32Pitch[0]);
    // The false record goes in as the image, then as image and destination together, then straight
    // to OZM_DoTransform with a region covering the whole picture, which bypasses the landmarks.
    EXPECT_EQ(OZM_Transform(handle.pointer, &lying, &info, nullptr), kResultInvalidParam);
    EXPECT_EQ(OZM_Transform(handle.pointer, &lying, &info, &lying), kResultInvalidParam);
    EXPECT_EQ(OZM_DoTransform(handle.pointer, &lying, nullptr, &whole), kResultInvalidParam);
  }
  EXPECT_EQ(frame, original);
  // The same handle, image and info now succeed and change the frame, so the refusals in the loop
  // came from the false records and not from the setup.
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kOk);
  EXPECT_NE(frame, original);
}

// Runs the same effect from one image into a second buffer and in place on a copy.
TEST(ReshapeApi, SeparateDestinationLeavesTheImage) {
  for (int32_t type : {kReshapeSlenderFace, kReshapeSmileDefine}) {
    SCOPED_TRACE(type);
    const Handle handle(type);
    int32_t levels[2] = {100, 0};
    OZM_SetIntensity(handle.pointer, levels);
    const Frame frame(astronaut().photo);
    Frame in_place = frame, destination(Layout::kNv21, frame.view().width, frame.view().height);
    auto points = astronaut().face.points();
    Rect rect = astronaut().face.box();
    int32_t orientation = kOrientUpright;
    const ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
    const Offscreen image = frame.host(), into = destination.host(), self = in_place.host();
    ASSERT_EQ(OZM_Transform(handle.pointer, &image, &info, &into), kOk);
    ASSERT_EQ(OZM_Transform(handle.pointer, &self, &info, nullptr), kOk);
    // This also guards the source: had the first call written its result into frame, the two would
    // now be equal.
    EXPECT_FALSE(in_place == frame);
    // The slender face must give the same whole picture either way. For the smile the contents of
    // the destination are not compared.
    if (type == kReshapeSlenderFace) {
      EXPECT_EQ(destination, in_place);
    }
  }
}

// Asks for the regions of a face lying on its side. The handle records the upright size, 480 x
// 640, while the rectangles come back in the coordinates of the 640 x 480 image.
TEST(ReshapeRegions, TurnedFramesComeBackAligned) {
  // Orientation 2 on 640 x 480: the upright frame is 480 x 640.
  const Portrait portrait = turned(framed_portrait(480, 640), 1);
  ASSERT_EQ(portrait.photo.width, 640);
  Frame frame(portrait.photo);
  const Handle handle(kReshapeEyesAndSlender);
  auto points = portrait.face.points();
  Rect rect = portrait.face.box();
  const Offscreen image = frame.host();
  int32_t levels[2] = {100, 100};
  RegionList* list = nullptr;
  ASSERT_EQ(OZM_GetTransformRegion(handle.pointer, &image, &rect, kOrient90, points.data(),
                                   kLandmarkCount, kReshapeEyesAndSlender, levels, &list),
            kOk);
  EXPECT_EQ(handle.record().turned_width, 480);
  EXPECT_EQ(handle.record().turned_height, 640);
  EXPECT_EQ(handle.record().rotation, 90);
  // The count is 1 although three rectangles are filled: the face comes first, then one for each
  // eye. The loop below therefore runs to 3 and not to count.
  ASSERT_EQ(list->count, 1);
  const Rect face = list->rects[0];
  for (int i = 0; i < 3; ++i) {
    const Rect& r = list->rects[i];
    // Even corners start on a whole 2 x 2 chroma block, and sizes in multiples of 4 keep the far
    // edges even as well.
    EXPECT_EQ(r.left % 2, 0);
    EXPECT_EQ(r.top % 2, 0);
    EXPECT_EQ(r.width() % 4, 0);
    EXPECT_EQ(r.height() % 4, 0);
    EXPECT_TRUE(contains(rect_of_size(640, 480), r));
  }
  // The face lies on its side, its top to the left: the eyes are left of the mouth.
  EXPECT_LT(list->rects[1].right, points[kMouthLeft].x);
  EXPECT_TRUE(contains(face, list->rects[1]));
  // The eye rectangles are stacked along the image's columns.
  EXPECT_LT(std::abs(list->rects[1].left - list->rects[2].left), 8);
}

// The roll is the angle of the line from the left outer eye corner to the right one, in whole
// degrees from 0 to 359, growing clockwise because y points down.
TEST(ReshapeRegions, RollOfTheNoseSnapsNearUpright) {
  // A rise or fall of 35 over 200 is 9.9 degrees and snaps to 0. 73 over 200 is 20.05 degrees and
  // gives 20; the same slope upwards gives 340, not -20.
  const struct {
    Point left_eye, right_eye;
    int32_t roll;
  } cases[] = {{{100, 200}, {300, 235}, 0},   {{100, 200}, {300, 165}, 0},
               {{100, 200}, {300, 200}, 0},   {{100, 200}, {300, 273}, 20},
               {{100, 200}, {300, 127}, 340}, {{300, 200}, {100, 200}, 180},
               {{200, 100}, {200, 300}, 90},  {{200, 300}, {200, 100}, 270}};
  for (const auto& [left_eye, right_eye, roll] : cases) {
    std::array<Point, kLandmarkCount> points = astronaut().face.points();
    points[kLeftEyeOuter] = left_eye;
    points[kRightEyeOuter] = right_eye;
    Frame frame(astronaut().photo);
    const Handle handle(kReshapeNoseHighlight);
    Rect rect = astronaut().face.box();
    const Offscreen image = frame.host();
    int32_t levels[2] = {50, 0};
    RegionList* list = nullptr;
    OZM_GetTransformRegion(handle.pointer, &image, &rect, kOrientUpright, points.data(),
                           kLandmarkCount, kReshapeNoseHighlight, levels, &list);
    EXPECT_EQ(handle.record().nose_roll, roll) << right_eye.x << "," << right_eye.y;
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Two faces in one photo: both are reshaped, and a failing face leaves no regions behind.
TEST(ReshapeApi, EveryFaceIsReshapedAndAFailureCleansUp) {
  // Landmarks of several faces lie one after another in a single array, and the total in the info
  // counts them all, here twice kLandmarkCount. The right half repeats the left, moved by 512.
  const Portrait& sample = astronaut();
  Photo pair(1024, 512);
  paste(pair, sample.photo, {0, 0});
  paste(pair, sample.photo, {512, 0});
  const FaceLabel right = sample.face.mapped(Mapping::similarity({0, 0}, {512, 0}, 1, 0));
  std::array<Point, 2 * kLandmarkCount> points;
  const auto left_points = sample.face.points(), right_points = right.points();
  std::copy(left_points.begin(), left_points.end(), points.begin());
  std::copy(right_points.begin(), right_points.end(), points.begin() + kLandmarkCount);
  Rect rects[2] = {sample.face.box(), right.box()};
  int32_t orientations[2] = {kOrientUpright, kOrientUpright};
  ReshapingFaceInfo info{rects, orientations, 2, points.data(), 2 * kLandmarkCount};
  for (int32_t type : {kReshapeSmileDefine, kReshapeEyeEnlargement, kReshapeNoseHighlight}) {
    SCOPED_TRACE(type);
    const Handle handle(type);
    int32_t levels[2] = {100, 0};
    OZM_SetIntensity(handle.pointer, levels);
    const Frame before(pair);
    Frame after = before;
    const Offscreen image = after.host();
    ASSERT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kOk);
    // The two halves changed alike.
    int changed = 0;
    for (int y = 0; y < 512; ++y) {
      for (int x = 0; x < 512; ++x) {
        const int left_change = luma_at(after, x, y) - luma_at(before, x, y);
        // The shift of 512 is a multiple of 4, so regions rounded to their alignment fall alike in
        // both halves and the changes can be compared exactly.
        ASSERT_EQ(left_change, luma_at(after, x + 512, y) - luma_at(before, x + 512, y));
        changed += left_change != 0;
      }
    }
    EXPECT_GT(changed, 50);
  }
  // The second face is nonsense: the first stays reshaped, and no region is left over.
  const Handle handle(kReshapeCheekLift);
  std::fill(points.begin() + kLandmarkCount, points.end(), Point{600, 200});
  Frame frame(pair);
  const Offscreen image = frame.host();
  // Faces are worked one by one with no undo: the error of the second is returned while the pixels
  // of the first stay changed, as the last line of the test checks.
  EXPECT_EQ(OZM_Transform(handle.pointer, &image, &info, nullptr), kResultInvalidParam);
  EXPECT_EQ(handle.record().expression->regions, nullptr);
  EXPECT_FALSE(frame == Frame(pair));
}

// A face rolled by 20 degrees gets its highlight along its own nose.
TEST(ReshapeApi, RolledNoseIsLitAlongItsBridge) {
  const Portrait& sample = astronaut();
  const Position centre = sample.face.centre;
  // Turns about the face's centre at scale 1. The photo is warped with the inverse and the labels
  // with the mapping itself, which keeps the landmarks on the picture.
  const Mapping roll = Mapping::similarity(centre, centre, 1, -20);
  const Portrait rolled{warped(sample.photo, roll.inverse(), 512, 512), sample.face.mapped(roll)};
  const Frame before(rolled.photo);
  Frame after = before;
  // The frame is passed as upright, so the 20 degrees can reach the effect through the landmarks
  // alone.
  ASSERT_EQ(reshape(after, rolled.face, 0, {kReshapeNoseHighlight, 100}), kOk);
  const auto& l = rolled.face.landmarks;
  int brighter = 0, darker = 0;
  // In single precision the repeated steps end just above 0.7f, so the samples are at 0.3, 0.4,
  // 0.5 and 0.6. The test for at least 4 brighter points therefore needs all of them.
  for (float t = 0.3f; t <= 0.7f; t += 0.1f) {
    // Along the bridge, from between the eyes to between the wings.
    const Position top{(l[kLeftEyeInner].x + l[kRightEyeInner].x) / 2,
                       (l[kLeftEyeInner].y + l[kRightEyeInner].y) / 2};
    const Position bottom{(l[67].x + l[70].x) / 2, (l[67].y + l[70].y) / 2};
    const int x = static_cast<int>(top.x + t * (bottom.x - top.x));
    const int y = static_cast<int>(top.y + t * (bottom.y - top.y));
    const int change = luma_at(after, x, y) - luma_at(before, x, y);
    brighter += change > 5;
    darker += change < 0;
  }
  EXPECT_GE(brighter, 4);
  EXPECT_EQ(darker, 0);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// However little memory there is, a call either reshapes the face or says that memory ran out and
// leaves the photo alone; and everything goes back to the pool.
TEST(ReshapeApi, RunningOutOfMemoryIsReported) {
  // Tries each type with a growing pool until one call succeeds, so that memory runs out at
  // different points on the way.
  for (int32_t type = kReshapeEyesAndSlender; type <= kReshapeNoseHighlight; ++type) {
    SCOPED_TRACE(type);
    bool done = false;
    // The size grows by a quarter each time: 1024, 1280, 1600 and so on, below 2 MiB. Larger steps
    // would pass over more of the failing allocations.
    for (int32_t bytes = 1024; !done && bytes < (1 << 21); bytes += bytes / 4) {
      TestPool pool(bytes);
      void* handle = nullptr;
      // A failed OZM_Init leaves no handle to release, so the next size is tried at once.
      if (OZM_Init(pool.handle(), type, kReshapeStill, &handle) != kOk) continue;
      int32_t levels[2] = {100, 100};
      OZM_SetIntensity(handle, levels);
      const Frame before(astronaut().photo);
      Frame frame = before;
      auto points = astronaut().face.points();
      Rect rect = astronaut().face.box();
      int32_t orientation = kOrientUpright;
      const ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
      const Offscreen image = frame.host();
      const int32_t result = OZM_Transform(handle, &image, &info, nullptr);
      // The handle goes back before the result is looked at, so the pool check covers failed and
      // finished calls alike.
      OZM_UnInit(handle);
      EXPECT_TRUE(pool.is_all_free()) << bytes;
      if (result == kResultOutOfMemory) {
        // Types 0 to 2 may have finished one eye; the others change nothing.
        if (type >= kReshapeSmileDefine) {
          EXPECT_EQ(frame, before) << bytes;
        }
        continue;
      }
      // Running out of memory is the one failure allowed; another error code ends the test here.
      ASSERT_EQ(result, kOk) << bytes;
      EXPECT_FALSE(frame == before) << bytes;
      done = true;
    }
    // Without this, a type that ran out of memory at every size would pass unnoticed.
    EXPECT_TRUE(done);
  }
}

}  // namespace
}  // namespace quarnel
