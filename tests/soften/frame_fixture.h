// Synthetic video frames: a blotchy skin-coloured ellipse on a grey checkerboard, in the frame
// soften engine's three formats, with rows padded past the width. The blotches are 8 x 8 pixels,
// the scale at which the engine smooths.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "quarnel/types.h"

namespace quarnel {

// Builds a frame in byte vectors it owns and describes it through `view`, whose plane pointers
// lead into those vectors. The constructor writes luma and chroma row by row, then fills in
// `view`; copying has to aim the pointers again, and `y_at` reads back through the view's format
// and pitch.
struct TestFrame {
  std::vector<uint8_t> luma;
  std::vector<uint8_t> chroma;
  Offscreen view{};

  TestFrame(uint32_t format, int width, int height, uint32_t seed = 7) {
    const bool packed = format == kFormatYuyv;
    const int pairs = (width + 1) / 2;
    // Packed rows hold whole four-byte pairs, so an odd width rounds up: width 5 gives 3 pairs and
    // a pitch of 24.
    const int pitch = packed ? 4 * pairs + 12 : width + 9;
    const int chroma_pitch = 2 * pairs + 6;
    luma.assign(static_cast<size_t>(pitch) * height, 0);
    if (!packed) chroma.assign(static_cast<size_t>(chroma_pitch) * ((height + 1) / 2), 0);
    // A given seed repeats the same frame, though `uniform_int_distribution` may draw differently
    // in another standard library.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-2, 2);
    std::uniform_int_distribution<int> blotch(-6, 6);
    const int blotch_width = (width + 7) / 8;
    std::vector<int> blotches(static_cast<size_t>(blotch_width) * ((height + 7) / 8));
    for (int& b : blotches) b = blotch(random);
    auto skin = [&](int x, int y) {
      const double dx = (x - width * 0.5) / (width * 0.22);
      const double dy = (y - height * 0.5) / (height * 0.35);
      return dx * dx + dy * dy < 1.0;
    };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int base = skin(x, y) ? 150 : 90 + ((x / 16 + y / 16) % 2) * 40;
        const int spot = blotches[static_cast<size_t>(y / 8) * blotch_width + x / 8];
        // The sum stays within 82 (90 - 6 - 2) and 158 (150 + 6 + 2), so the cast never wraps.
        const uint8_t value = static_cast<uint8_t>(base + spot + noise(random));
        if (packed) {
          luma[static_cast<size_t>(y) * pitch + 2 * x] = value;
        } else {
          luma[static_cast<size_t>(y) * pitch + x] = value;
        }
      }
      for (int pair = 0; pair < pairs; ++pair) {
        // The pair's left pixel decides for both.
        const bool on_skin = skin(2 * pair, y);
        const uint8_t u = on_skin ? 110 : 128;
        const uint8_t v = on_skin ? 150 : 128;
        if (packed) {
          luma[static_cast<size_t>(y) * pitch + 4 * pair + 1] = u;
          luma[static_cast<size_t>(y) * pitch + 4 * pair + 3] = v;
        } else if (y % 2 == 0) {
          uint8_t* c = &chroma[static_cast<size_t>(y / 2) * chroma_pitch + 2 * pair];
          // Any unpacked format other than NV12 gets V first.
          c[format == kFormatNv12 ? 0 : 1] = u;
          c[format == kFormatNv12 ? 1 : 0] = v;
        }
      }
    }
    view.format = format;
    view.width = width;
    view.height = height;
    view.ppu8Plane[0] = luma.data();
    view.pi32Pitch[0] = pitch;
    if (!packed) {
      view.ppu8Plane[1] = chroma.data();
      view.pi32Pitch[1] = chroma_pitch;
    }
  }

  // The copied view still points into `other`, so its planes are redirected to this frame's own
  // vectors.
  TestFrame(const TestFrame& other) : luma(other.luma), chroma(other.chroma), view(other.view) {
    view.ppu8Plane[0] = luma.data();
    if (!chroma.empty()) view.ppu8Plane[1] = chroma.data();
  }

  TestFrame& operator=(const TestFrame& other) {
    luma = other.luma;
    chroma = other.chroma;
    // For a packed source this also brings a null chroma plane, which the check below leaves
    // alone.
    view = other.view;
    view.ppu8Plane[0] = luma.data();
    if (!chroma.empty()) view.ppu8Plane[1] = chroma.data();
    return *this;
  }

  uint8_t y_at(int x, int y) const {
    // Packed luma sits at every second byte.
    const int step = view.format == kFormatYuyv ? 2 : 1;
    return luma[static_cast<size_t>(y) * view.pi32Pitch[0] + step * x];
  }
};

}  // namespace quarnel
