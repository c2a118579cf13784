// Per-face skin extraction: one face of a 4000 x 3000 NV21 photo, and one tracked face of a
// 1920 x 1080 NV21 video frame.
#include <array>
#include <vector>

#include "common/frame.h"
#include "measure.h"
#include "quarnel/skin_extract.h"

namespace quarnel {
namespace {

// Owns what info points at: rect, roll and outline are its own members, and outline in turn points
// at points. A copied or moved object would still refer to its source, so a OneFace must stay
// where it was built.
struct OneFace {
  Rect rect;
  int32_t roll = 0;
  std::array<Point, kLandmarkCount> points;
  OutlineEntry outline;
  SkinFaceInfo info;
  explicit OneFace(const FaceLabel& face)
      : rect(face.box()),
        points(face.points()),
        outline{points.data(), kLandmarkCount},
        info{&rect, &roll, &outline, 1} {}
};

// The result borrows the frame's planes, so the frame must outlive it; only the format code is
// replaced.
Offscreen matting_image(const Frame& frame) {
  Offscreen image = frame.host();
  image.format = kMattingNv21;
  return image;
}

void PhotoFaceMatte(benchmark::State& state) {
  const Portrait& portrait = large_portrait();
  const Frame frame(portrait.photo);
  const Offscreen image = matting_image(frame);
  OneFace face(portrait.face);
  SkinExtractor* extractor = nullptr;
  QSE_Create(nullptr, &extractor);
  MattingMask mask{};
  // One untimed extraction comes first, so the rounds repeat on an extractor and mask that have
  // already been used.
  QSE_Image_SkinExtract(extractor, &image, &face.info, &mask);
  measure(state, [&] {
    benchmark::DoNotOptimize(QSE_Image_SkinExtract(extractor, &image, &face.info, &mask));
  });
  QSE_Release(extractor);
}

void VideoFaceMatte(benchmark::State& state) {
  const Portrait portrait = framed_portrait(1920, 1080);
  const Frame frame(portrait.photo);
  const Offscreen image = matting_image(frame);
  OneFace face(portrait.face);
  SkinExtractor* extractor = nullptr;
  QSE_Create(nullptr, &extractor);
  // The mask is 240 x 135, an eighth of the frame each way; the buffer has 405 bytes beyond its
  // 32,400.
  std::vector<uint8_t> bytes(240 * 135 + 3 * 135);
  MattingMask mask = {bytes.data(), 240, 240, 135};
  // The face is tracked from the second frame on.
  for (int warm = 0; warm < 3; ++warm) QSE_Video_SkinExtract(extractor, &image, &face.info, &mask);
  measure(state, [&] {
    benchmark::DoNotOptimize(QSE_Video_SkinExtract(extractor, &image, &face.info, &mask));
  });
  QSE_Release(extractor);
}

QUARNEL_BENCHMARK(PhotoFaceMatte);
QUARNEL_BENCHMARK(VideoFaceMatte);

}  // namespace
}  // namespace quarnel
