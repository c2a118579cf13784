// Portraits as NV21 skin images, a skin context holding one face with its landmarks, and luma and
// chroma measures over regions of a face.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "common/frame.h"
#include "common/photo.h"
#include "quarnel/skin.h"

namespace quarnel {

struct Nv21 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
  SkinImage image{};

  uint8_t& y(int x, int row) { return bytes[static_cast<size_t>(row) * width + x]; }
  uint8_t y(int x, int row) const { return bytes[static_cast<size_t>(row) * width + x]; }
  // V, then U.
  uint8_t v(int x, int row) const { return bytes[width * height + (row / 2) * width + (x & ~1)]; }
  uint8_t u(int x, int row) const {
    return bytes[width * height + (row / 2) * width + (x & ~1) + 1];
  }
  Nv21 copy() const {
    Nv21 out = *this;
    out.image.plane[0] = out.bytes.data();
    out.image.plane[1] = out.bytes.data() + width * height;
    return out;
  }
};

// Studio-range BT.601, as the host converts; odd sides are cut to even.
inline Nv21 nv21_of(const Photo& photo) {
  const Frame frame(photo, Layout::kNv21);
  Nv21 out;
  out.width = photo.width & ~1;
  out.height = photo.height & ~1;
  const int w = out.width, h = out.height;
  out.bytes.resize(static_cast<size_t>(w) * h * 3 / 2);
  for (int plane = 0; plane < 2; ++plane) {
    const ByteView from = frame.view().bytes(plane);
    const int rows = plane == 0 ? h : h / 2;
    for (int y = 0; y < rows; ++y) {
      std::copy_n(from.row(y), w, out.bytes.data() + (plane * h + y) * static_cast<size_t>(w));
    }
  }
  out.image = {w, h, kSkinFormatNv21, {w, w}, {out.bytes.data(), out.bytes.data() + w * h}};
  return out;
}

// One face: the context keeps copies of the rectangle and landmarks.
struct SkinScene {
  SkinEngine* engine = nullptr;
  std::array<Point, kLandmarkCount> points{};
  Rect face{};

  SkinScene(const Nv21& image, const Rect& rect, const std::array<Point, kLandmarkCount>& landmarks,
            int count = kLandmarkCount)
      : points(landmarks), face(rect) {
    EXPECT_EQ(QPL_Init(nullptr, 0, &engine), kOk);
    OutlineEntry outline{points.data(), count};
    const SkinFaces faces = {&face, nullptr, &outline, 1, nullptr};
    EXPECT_EQ(QPL_ResetFacesInImage(engine, &image.image, &faces), kOk);
  }
  ~SkinScene() { QPL_UnInit(engine); }
  SkinScene(const SkinScene&) = delete;
  SkinScene& operator=(const SkinScene&) = delete;
};

// Mean luma of a disc.
inline double disc_luma(const Nv21& image, Point centre, int radius, int inner = -1) {
  double sum = 0;
  int count = 0;
  for (int y = centre.y - radius; y <= centre.y + radius; ++y) {
    for (int x = centre.x - radius; x <= centre.x + radius; ++x) {
      const int d2 = (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
      if (d2 > radius * radius || d2 <= inner * inner || x < 0 || y < 0 || x >= image.width ||
          y >= image.height) {
        continue;
      }
      sum += image.y(x, y);
      ++count;
    }
  }
  return count > 0 ? sum / count : 0;
}

// Mean absolute luma change over a box.
inline double luma_change(const Nv21& before, const Nv21& after, const Rect& box) {
  double sum = 0;
  int count = 0;
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, before.height); ++y) {
    for (int x = std::max(box.left, 0); x < std::min(box.right, before.width); ++x) {
      sum += std::abs(after.y(x, y) - before.y(x, y));
      ++count;
    }
  }
  return count > 0 ? sum / count : 0;
}

}  // namespace quarnel
