// Portraits in the skin engine: a context reset on a framed portrait, and what the tests measure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "base/image/image.h"
#include "common/frame.h"
#include "common/portraits.h"
#include "skin/context.h"

namespace quarnel {

inline uint32_t skin_enum(Layout layout) {
  switch (layout) {
    case Layout::kYuyv:
      return kSkinFormatYuyv;
    case Layout::kNv12:
      return kSkinFormatNv12;
    case Layout::kI420:
      return kSkinFormatI420;
    case Layout::kI444:
      return kSkinFormatI444;
    case Layout::kUyvy:
      return kSkinFormatUyvy;
    default:
      return kSkinFormatNv21;
  }
}

// A frame with the skin API's record of it.
struct SkinFrame {
  Frame frame;
  SkinImage image;

  explicit SkinFrame(const Photo& photo, Layout layout = Layout::kNv21)
      : frame(photo, layout), image(frame.skin()) {
    image.format = skin_enum(layout);
  }
  SkinFrame(const SkinFrame& other) : frame(other.frame), image(frame.skin()) {
    image.format = other.image.format;
  }
  uint8_t luma(int x, int y) const {
    return static_cast<uint8_t>(get_pixel(frame.view(), x, y) >> 16);
  }
};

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

// Square patches of the face, a tenth of the eye span wide: both cheeks and the forehead.
inline std::vector<Rect> skin_patches(const FaceLabel& face) {
  const auto points = face.points();
  const int half = std::max(2, static_cast<int>(face.eye_span() / 10));
  auto patch = [&](Point c) { return Rect{c.x - half, c.y - half, c.x + half, c.y + half}; };
  auto mid = [&](int a, int b, int dy) {
    return Point{(points[a].x + points[b].x) / 2, (points[a].y + points[b].y) / 2 + dy};
  };
  const int lift = static_cast<int>(face.eye_span() / 4);
  return {patch(mid(48, 75, 0)), patch(mid(60, 81, 0)), patch(mid(24, 29, -lift))};
}

// The eyes' and the lips' boxes.
inline std::vector<Rect> feature_boxes(const FaceLabel& face) {
  const auto p = face.points();
  return {{p[39].x, p[42].y, p[45].x, p[48].y + 1},
          {p[51].x, p[54].y, p[57].x, p[60].y + 1},
          {p[75].x, p[78].y, p[81].x + 1, p[84].y + 1}};
}

// The variance of luma less its 3 x 3 mean: fine texture, which softening takes away.
inline double texture(const SkinFrame& frame, const Rect& r) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    for (int x = r.left + 1; x < r.right - 1; ++x) {
      int mean = 0;
      for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) mean += frame.luma(x + i, y + j);
      }
      const double d = frame.luma(x, y) - mean / 9.0;
      sum += d;
      squares += d * d;
      ++n;
    }
  }
  return n == 0 ? 0 : squares / n - (sum / n) * (sum / n);
}

inline double variance(const SkinFrame& frame, const Rect& r) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      sum += frame.luma(x, y);
      squares += static_cast<double>(frame.luma(x, y)) * frame.luma(x, y);
      ++n;
    }
  }
  return n == 0 ? 0 : squares / n - (sum / n) * (sum / n);
}

}  // namespace quarnel

#include <cstdio>
#include <cstdlib>

namespace quarnel {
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
