// Faces the engine must survive: photos from 2 x 2 to 8000 x 6000, 32 faces at once, and faces
// whose rectangles and landmarks run past each edge, with every feature of the full style, in
// still and in video mode.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/photo.h"
#include "engine/faces_fixture.h"

namespace quarnel {
namespace {

class HardFaces : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    const std::vector<uint8_t> bytes = read_file(project_path("example/styles/full.cng"));
    ASSERT_EQ(
        QNV_LoadParamFromConfig(engine_, &style_, bytes.data(), static_cast<int32_t>(bytes.size())),
        kOk);
  }

  // Resets with the given faces and landmarks and processes in place, in both modes.
  void run(const Photo& photo, const CallerFaces& faces) {
    for (uint32_t mode : {kModeHostStill, kModeHostVideo}) {
      SCOPED_TRACE(testing::Message()
                   << photo.width << " x " << photo.height << ", mode 0x" << std::hex << mode);
      const Frame frame(photo);
      const int32_t reset_result = reset(frame, faces, true, mode);
      EXPECT_LE(reset_result, kOk);
      const Offscreen image = frame.host();
      EXPECT_EQ(QNV_Process(engine_, &image, &style_, nullptr, &image, nullptr, nullptr), kOk);
    }
  }

  ParamBlock style_{};
};

// The portrait's face, moved by (dx, dy), as a caller's face with its 95 landmarks.
void add_face(CallerFaces& faces, const FaceLabel& label, int dx, int dy) {
  std::array<Point, kLandmarkCount> points = label.points();
  for (Point& point : points) point = {point.x + dx, point.y + dy};
  const Rect box = label.box();
  faces.add({box.left + dx, box.top + dy, box.right + dx, box.bottom + dy}, 0, points.data(),
            kLandmarkCount);
}

// `inset` at (left, top) of a mid-grey photo, cut by its edges.
Photo pasted(const Photo& inset, int width, int height, int left, int top) {
  Photo photo(width, height, 0xFF808080u);
  paste(photo, inset, {left, top});
  return photo;
}

TEST_F(HardFaces, SlowPhotosOfEverySize) {
  const Portrait portrait = framed_portrait(240, 240);
  for (const auto& [width, height] :
       {std::pair{2, 2}, {2, 5000}, {5000, 2}, {4, 6}, {240, 2}, {12000, 990}, {8000, 6000}}) {
    const int left = (width - 240) / 2, top = (height - 240) / 2;
    CallerFaces faces;
    add_face(faces, portrait.face, left, top);
    run(pasted(portrait.photo, width, height, left, top), faces);
  }
}

TEST_F(HardFaces, ThirtyTwoFaces) {
  constexpr int kSide = 120;
  const Portrait portrait = framed_portrait(kSide, kSide);
  Photo crowd(8 * kSide, 4 * kSide);
  CallerFaces faces;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 8; ++column) {
      for (int y = 0; y < kSide; ++y) {
        std::copy_n(&portrait.photo.argb[static_cast<size_t>(y) * kSide], kSide,
                    &crowd.at(column * kSide, row * kSide + y));
      }
      add_face(faces, portrait.face, column * kSide, row * kSide);
    }
  }
  run(crowd, faces);
}

// A third, two thirds and all but a sliver of the face out of the photo, past each edge.
TEST_F(HardFaces, FacesCutByEachEdge) {
  constexpr int kSide = 240;
  const Portrait portrait = framed_portrait(kSide, kSide);
  const Rect box = portrait.face.box();
  const int face_width = box.right - box.left, face_height = box.bottom - box.top;
  for (int eighths : {3, 5, 7}) {
    const int out_x = face_width * eighths / 8, out_y = face_height * eighths / 8;
    for (const auto& [dx, dy] : {std::pair{-(box.left + out_x), 0},
                                 {kSide + out_x - box.right, 0},
                                 {0, -(box.top + out_y)},
                                 {0, kSide + out_y - box.bottom},
                                 {-(box.left + out_x), -(box.top + out_y)}}) {
      SCOPED_TRACE(testing::Message() << "moved by " << dx << ", " << dy);
      CallerFaces faces;
      add_face(faces, portrait.face, dx, dy);
      run(pasted(portrait.photo, kSide, kSide, dx, dy), faces);
    }
  }
}

// A format that no sub-engine reads reaches the skin engine as an image without pixels: every step
// refuses it, and the photo stays as it was.
TEST_F(HardFaces, AFormatNoEngineReadsIsLeftAlone) {
  const Portrait portrait = framed_portrait(128, 128);
  CallerFaces faces;
  add_face(faces, portrait.face, 0, 0);
  for (uint32_t mode : {kModeHostStill, kModeHostVideo}) {
    Frame frame(portrait.photo);
    const Frame before = frame;
    Offscreen image = frame.host();
    image.format = 0xFF0053;
    ParamBlock out{};
    FaceListEx info{};
    // The descent search refuses it too.
    EXPECT_LE(QNV_ResetFaceInImage(engine_, &image, &faces.faces, faces.table, &out, &info, mode),
              kResultInvalidParam);
    EXPECT_EQ(QNV_Process(engine_, &image, &style_, nullptr, &image, nullptr, nullptr), kOk);
    EXPECT_TRUE(frame == before);
  }
}

}  // namespace
}  // namespace quarnel
