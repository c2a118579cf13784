// inspect_skin_mask PHOTO OUT.png [left top right bottom]: writes the photo and, beside it, the
// skin engine's mask of it enlarged to the photo's size, as one PNG. With a face rectangle the
// built-in colour model of that face is used (FLAGS in hex, 0 by default, selects the other
// sources); without one the whole image is classified by the skin table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/frame.h"
#include "common/photo_file.h"
#include "quarnel/skin.h"

int main(int argc, char** argv) {
  using namespace quarnel;
  if (argc != 3 && argc != 7 && argc != 8) {
    std::fprintf(stderr,
                 "usage: inspect_skin_mask PHOTO OUT.png [left top right bottom [FLAGS]]\n");
    return 2;
  }
  const Photo photo = read_photo(argv[1]);
  const int w = photo.width & ~1;
  const int h = photo.height & ~1;
  const Frame frame(cropped(photo, {0, 0, w, h}), Layout::kNv21);
  SkinImage image = frame.skin();
  // Packed Y, U, V for the histogram refinement, which does not read NV21.
  const ImageView& nv21 = frame.view();
  std::vector<uint8_t> packed(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const uint8_t* luma = nv21.plane_row(0, y);
    const uint8_t* vu = nv21.plane_row(1, y / 2);
    for (int x = 0; x < w; ++x) {
      uint8_t* pixel = packed.data() + 3 * (static_cast<size_t>(y) * w + x);
      pixel[0] = luma[x];
      pixel[1] = vu[(x & ~1) + 1];
      pixel[2] = vu[x & ~1];
    }
  }
  Rect face{};
  SkinFaces faces{};
  uint32_t flags = kSkinMaskFromExtractor | kSkinWholeImage;
  if (argc >= 7) {
    face = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    faces = {&face, nullptr, nullptr, 1, nullptr};
    flags = argc == 8 ? static_cast<uint32_t>(std::strtoul(argv[7], nullptr, 16)) : 0;
  }
  if ((flags & (kSkinWholeImage | kSkinMaskFromExtractor)) == kSkinWholeImage) {
    image = {w, h, kSkinFormatYuv, {3 * w}, {packed.data()}};
  }
  SkinEngine* engine = nullptr;
  if (const int32_t result = QPL_Init(nullptr, flags, &engine); result != 0) {
    std::fprintf(stderr, "QPL_Init: %d\n", result);
    QPL_UnInit(engine);
    return 1;
  }
  SkinMask mask{};
  int32_t result = QPL_ResetFacesInImage(engine, &image, &faces);
  if (result == 0) result = QPL_SkinMaskDetect(engine, nullptr, nullptr, &mask);
  if (result != 0 || mask.data == nullptr) {
    std::fprintf(stderr, "mask detection: %d\n", result);
    QPL_UnInit(engine);
    return 1;
  }
  Photo out(2 * w, h);
  const int scale = w / mask.width;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      out.at(x, y) = photo.at(x, y);
      const int mx = std::min(x / scale, mask.width - 1);
      const int my = std::min(y / scale, mask.height - 1);
      const int v = mask.data[my * mask.pitch + mx];
      out.at(w + x, y) = argb_of(v, v, v);
    }
  }
  write_png(argv[2], out);
  std::printf("%d x %d mask, scale %d\n", mask.width, mask.height, w / mask.width);
  QPL_UnInit(engine);
  return 0;
}
