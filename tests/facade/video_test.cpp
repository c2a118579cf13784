// The facade set up for video: a clip of a framed portrait is tracked, softened and reshaped in
// place, frame after frame, and the two half frames that the frame soften engine works on meet
// without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/frame.h"
#include "common/portraits.h"
#include "quarnel/facade.h"

namespace quarnel {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The mean change of luma along a row of the difference between two frames.
double row_jump(const ByteView& before, const ByteView& after, int row) {
  double jump = 0;
  for (int x = 0; x < kWidth; ++x) {
    const int upper = after.row(row - 1)[x] - before.row(row - 1)[x];
    const int lower = after.row(row)[x] - before.row(row)[x];
    jump += std::abs(lower - upper);
  }
  return jump / kWidth;
}

TEST(FacadeVideo, SoftensAndReshapesAClipWithoutASeam) {
  CVelisto velisto;
  ASSERT_EQ(velisto.Init(kDataTypeVideo), kOk);
  velisto.SetSkinSoftenLevel(90);
  velisto.SetSlenderFaceLevel(90);
  // The same clip softened only: what differs from it is the reshaping.
  CVelisto softening;
  ASSERT_EQ(softening.Init(kDataTypeVideo), kOk);
  softening.SetSkinSoftenLevel(90);
  int reshaped = 0;
  const Photo wide = framed_portrait(kWidth + 24, kHeight).photo;
  int processed = 0;
  for (int f = 0; f < 12; ++f) {
    const Photo view = cropped(wide, {2 * f, 0, 2 * f + kWidth, kHeight});
    const Frame original(view, Layout::kNv21);
    Frame frame = original;
    const Offscreen image = frame.host();
    FaceList* faces = nullptr;
    ASSERT_EQ(velisto.FaceDetect(&image, 16, 4, &faces), kOk) << f;
    ASSERT_NE(faces, nullptr);
    if (faces->lFaceNum < 1) continue;
    ASSERT_EQ(velisto.Process(faces, &image, &image, -1), kOk) << f;
    ++processed;
    Frame softened = original;
    const Offscreen soft_image = softened.host();
    FaceList* soft_faces = nullptr;
    ASSERT_EQ(softening.FaceDetect(&soft_image, 16, 4, &soft_faces), kOk);
    if (soft_faces->lFaceNum > 0) {
      ASSERT_EQ(softening.Process(soft_faces, &soft_image, &soft_image, -1), kOk);
      reshaped += !(softened == frame);
    }

    const ByteView before = original.luma();
    const ByteView after = frame.luma();
    const Rect& face = faces->rects[0];
    int changed = 0;
    for (int y = std::max(face.top, 0); y <= std::min(face.bottom, kHeight - 1); ++y) {
      for (int x = std::max(face.left, 0); x <= std::min(face.right, kWidth - 1); ++x) {
        changed += before.row(y)[x] != after.row(y)[x];
      }
    }
    const int area = (face.right + 1 - face.left) * (face.bottom + 1 - face.top);
    EXPECT_GT(changed, area / 4) << f;
    // The change is as smooth across the middle rows, where the halves meet, as around them.
    std::vector<double> jumps;
    for (int row = kHeight / 2 - 40; row < kHeight / 2 + 40; ++row) {
      jumps.push_back(row_jump(before, after, row));
    }
    std::vector<double> sorted = jumps;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_LE(*std::max_element(jumps.begin(), jumps.end()), 2 * median + 1.0) << f;
  }
  EXPECT_GE(processed, 10);
  EXPECT_GE(reshaped, 10);
  velisto.Uninit();
  softening.Uninit();
}

}  // namespace
}  // namespace quarnel
