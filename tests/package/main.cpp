// Creates the integrated engine with its compiled-in models, looks for faces in a plain grey
// photo, and releases the engine: what any program linked to the installed library can do.
#include <cstdio>
#include <vector>

#include <quarnel/engine.h>

int main() {
  using namespace quarnel;
  constexpr int kWidth = 320, kHeight = 240;
  std::vector<uint8_t> pixels(kWidth * kHeight * 3 / 2, 128);
  Offscreen image{};
  image.format = kFormatNv21;
  image.width = kWidth;
  image.height = kHeight;
  image.ppu8Plane[0] = pixels.data();
  image.ppu8Plane[1] = pixels.data() + kWidth * kHeight;
  image.pi32Pitch[0] = image.pi32Pitch[1] = kWidth;

  EngineHandle engine = nullptr;
  if (QNV_Create(nullptr, nullptr, &engine) != kOk) {
    std::fprintf(stderr, "QNV_Create failed\n");
    return 1;
  }
  FaceList faces{};
  const int32_t result = QNV_FaceDetect(engine, &image, kModeHostStill, 16, &faces);
  QNV_Release(engine);
  if (result != kOk || faces.lFaceNum != 0) {
    std::fprintf(stderr, "QNV_FaceDetect gave %d with %d faces\n", result, faces.lFaceNum);
    return 1;
  }
  std::printf("no face in a grey photo\n");
  return 0;
}
