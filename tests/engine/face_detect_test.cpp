/*
 * Checks how the orientation codes of the detector and the tracker turn into rolls in degrees, and
 * what QNV_FaceDetect leaves in the caller's face list. The list is marked with an impossible
 * count for this image before a call, so the test can tell a list left alone from one that was
 * written.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/face_detect.h"
#include "quarnel/engine.h"

namespace quarnel {
namespace {

TEST(FaceDetect, DetectionCodesBecomeRolls) {
  struct Case {
    int32_t code;
    bool known;
    int32_t roll;
  };
  for (const Case& c : {Case{1, true, 0}, Case{13, true, 0}, Case{2, true, 90}, Case{14, true, 90},
                        Case{3, true, 270}, Case{4, true, 180}, Case{16, true, 180},
                        Case{5, true, 30}, Case{8, true, 150}, Case{12, true, 330},
                        Case{0, false, 0}, Case{17, false, 0}, Case{-1, false, 0}}) {
    // No case expects -7, so a known code that left the roll unwritten would fail.
    int32_t roll = -7;
    EXPECT_EQ(roll_of_detection(c.code, &roll), c.known) << c.code;
    if (c.known) {
      EXPECT_EQ(roll, c.roll) << c.code;
    }
  }
  int32_t roll = 0;
  EXPECT_TRUE(roll_of_tracker(3, &roll));
  EXPECT_EQ(roll, 270);
  // The tracker takes fewer codes than the detector, which reads 5 as a roll of 30.
  EXPECT_FALSE(roll_of_tracker(5, &roll));
  EXPECT_FALSE(roll_of_tracker(0, &roll));
}

TEST(FaceDetect, RefusesNullsAndAlwaysWritesTheFaceList) {
  EngineHandle engine = nullptr;
  ASSERT_EQ(QNV_Create(nullptr, nullptr, &engine), kOk);
  // NV21 holds 64 * 48 = 3072 luma bytes and half as many interleaved chroma bytes, 4608 in all.
  // The second plane starts at 3072, and 128 everywhere is grey.
  std::vector<uint8_t> pixels(64 * 48 * 3 / 2, 128);
  const Offscreen image{kFormatNv21, 64, 48, {pixels.data(), pixels.data() + 64 * 48}, {64, 64}};
  FaceList faces{};
  faces.lFaceNum = 9;
  EXPECT_EQ(QNV_FaceDetect(nullptr, &image, 0, 16, &faces), kErrInvalidParam);
  EXPECT_EQ(QNV_FaceDetect(engine, nullptr, 0, 16, &faces), kErrInvalidParam);
  EXPECT_EQ(faces.lFaceNum, 9);

  // Whatever the detector answers on a flat grey frame, no face comes out of it and the list
  // shows what the context holds.
  QNV_FaceDetect(engine, &image, 0, 16, &faces);
  EXPECT_EQ(faces.lFaceNum, 0);
  // The marker is set again so that the video call has to write the zero itself.
  faces.lFaceNum = 9;
  QNV_FaceDetect(engine, &image, kModeVideo, 16, &faces);
  EXPECT_EQ(faces.lFaceNum, 0);
  QNV_Release(engine);
}

}  // namespace
}  // namespace quarnel
