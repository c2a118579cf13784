// Portraits in the skin engine: a context reset on a framed portrait, and what the tests measure.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/portraits.h"
#include "common/skin_measures.h"
#include "skin/context.h"

namespace quarnel {

// A context of one face, reset on the frame; flags as the host's (whole-image extractor mask).
struct SkinScene {
  SkinEngine* engine = nullptr;
  Rect face{};

  SkinScene(const SkinFrame& frame, const Portrait& portrait, uint32_t flags = 0x100010) {
    EXPECT_EQ(QPL_Init(nullptr, flags, &engine), kOk);
    face = portrait.face.box();
    const SkinFaces faces = {&face, nullptr, nullptr, 1, nullptr};
    EXPECT_EQ(QPL_ResetFacesInImage(engine, &frame.image, &faces), kOk);
  }
  ~SkinScene() { QPL_UnInit(engine); }
  SkinScene(const SkinScene&) = delete;
  SkinScene& operator=(const SkinScene&) = delete;
};

// Writes the frame as a PPM into $QUARNEL_PICTURES, when that is set, to look at.
inline void picture(const SkinFrame& frame, const std::string& name) {
  if (const char* folder = std::getenv("QUARNEL_PICTURES")) {
    const Photo photo = frame.frame.to_photo();
    FILE* file = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6\n%d %d\n255\n", photo.width, photo.height);
    for (const uint32_t argb : photo.argb) {
      const uint8_t rgb[3] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                              static_cast<uint8_t>(argb)};
      std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
  }
}

}  // namespace quarnel
