// Creates the integrated engine with its compiled-in models, loads the installed style, looks for
// faces in a plain grey photo and releases the engine; draws a box into the photo and takes it
// through the host's colour converters. What any program linked to the installed library can do.
#include <cstdio>
#include <vector>

#include <quarnel/engine.h>
#include <quarnel/host.h>

int main(int argc, char** argv) {
  using namespace quarnel;
  if (argc != 2) return 2;
  std::vector<uint8_t> style(1 << 20);
  FILE* file = std::fopen(argv[1], "rb");
  if (!file) {
    std::fprintf(stderr, "no installed style at %s\n", argv[1]);
    return 1;
  }
  style.resize(std::fread(style.data(), 1, style.size(), file));
  std::fclose(file);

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
  ParamBlock param{};
  const int32_t loaded =
      QNV_LoadParamFromConfig(engine, &param, style.data(), static_cast<int32_t>(style.size()));
  FaceList faces{};
  const int32_t result = QNV_FaceDetect(engine, &image, kModeHostStill, 16, &faces);
  QNV_Release(engine);
  if (loaded != kOk || style.empty()) {
    std::fprintf(stderr, "QNV_LoadParamFromConfig gave %d for %zu bytes\n", loaded, style.size());
    return 1;
  }
  if (result != kOk || faces.lFaceNum != 0) {
    std::fprintf(stderr, "QNV_FaceDetect gave %d with %d faces\n", result, faces.lFaceNum);
    return 1;
  }

  // The debug overlay's box, white in the luma of the grey photo: its top band and not inside.
  Offscreen interior{};
  _ConvertImgForUtil(&interior, &image);
  const Rect box = {10, 10, 30, 30};
  _DrawRectInImage(&interior, &box, 0xFF8080, 1);
  if (pixels[11 * kWidth + 20] != 0xFF || pixels[20 * kWidth + 20] != 128) {
    std::fprintf(stderr, "the box drew luma %d on its band and %d inside\n",
                 pixels[11 * kWidth + 20], pixels[20 * kWidth + 20]);
    return 1;
  }

  // Studio-swing grey 0x808080 and back.
  std::vector<int32_t> argb(kWidth * kHeight, static_cast<int32_t>(0xFF808080u));
  rgb2yuv(pixels.data(), argb.data(), kWidth, kHeight);
  yuv2rgb(argb.data(), pixels.data(), kWidth, kHeight);
  const uint32_t back = static_cast<uint32_t>(argb[kWidth * kHeight / 2]);
  for (int shift = 0; shift < 24; shift += 8) {
    const int channel = static_cast<int>(back >> shift & 0xFF);
    if (channel < 0x7E || channel > 0x82 || back >> 24 != 0xFF) {
      std::fprintf(stderr, "grey came back as %08x\n", back);
      return 1;
    }
  }
  std::printf("style loaded, no face in a grey photo, grey kept by the converters\n");
  return 0;
}
