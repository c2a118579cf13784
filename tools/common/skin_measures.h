// Portraits in the skin engine's records, and what tests and inspections measure on them.
#pragma once

#include <algorithm>
#include <vector>

#include "base/image/image.h"
#include "common/frame.h"
#include "common/photo.h"
#include "quarnel/skin.h"

namespace quarnel {

// The skin API's code for a layout: the one that the engine turns into the layout's own code. NV21
// for a layout that the API does not name.
inline uint32_t skin_enum(Layout layout) {
  for (uint32_t code = kSkinFormatGray; code <= kSkinFormatRgb; ++code) {
    SkinImage named{}, own{};
    named.format = code;
    if (QPL_TransToInteriorImgFmt(&own, &named)->format == skin_code(layout)) return code;
  }
  return kSkinFormatNv21;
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

// Square patches of the face, a fifth of the eye span wide: both cheeks and the forehead just
// above the brows.
inline std::vector<Rect> skin_patches(const FaceLabel& face) {
  const auto points = face.points();
  const int half = std::max(2, static_cast<int>(face.eye_span() / 10));
  auto patch = [&](Point c) { return Rect{c.x - half, c.y - half, c.x + half, c.y + half}; };
  auto mid = [&](int a, int b, int dy) {
    return Point{(points[a].x + points[b].x) / 2, (points[a].y + points[b].y) / 2 + dy};
  };
  const int lift = static_cast<int>(face.eye_span() / 6);
  return {patch(mid(48, 75, 0)), patch(mid(60, 81, 0)), patch(mid(24, 29, -lift))};
}

// The eyes' and the lips' boxes.
inline std::vector<Rect> feature_boxes(const FaceLabel& face) {
  const auto p = face.points();
  return {{p[39].x, p[42].y, p[45].x, p[48].y + 1},
          {p[51].x, p[54].y, p[57].x, p[60].y + 1},
          {p[75].x, p[78].y, p[81].x + 1, p[84].y + 1}};
}

inline Rect inside(const SkinFrame& frame, const Rect& r) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, frame.image.width),
          std::min(r.bottom, frame.image.height)};
}

// The variance of luma less its 3 x 3 mean, on the means of cell x cell blocks: texture at the
// scale of the face when the cell follows the face's size. Softening takes it away.
inline double texture(const SkinFrame& frame, const Rect& rect, int cell = 1) {
  const Rect r = inside(frame, rect);
  const int columns = r.width() / cell, rows = r.height() / cell;
  if (columns < 3 || rows < 3) return 0;
  std::vector<double> means(static_cast<size_t>(columns) * rows);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      double sum = 0;
      for (int y = 0; y < cell; ++y) {
        for (int x = 0; x < cell; ++x)
          sum += frame.luma(r.left + i * cell + x, r.top + j * cell + y);
      }
      means[static_cast<size_t>(j) * columns + i] = sum / (cell * cell);
    }
  }
  double sum = 0, squares = 0;
  int n = 0;
  for (int j = 1; j + 1 < rows; ++j) {
    for (int i = 1; i + 1 < columns; ++i) {
      double mean = 0;
      for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) mean += means[static_cast<size_t>(j + y) * columns + i + x];
      }
      const double d = means[static_cast<size_t>(j) * columns + i] - mean / 9;
      sum += d;
      squares += d * d;
      ++n;
    }
  }
  return squares / n - (sum / n) * (sum / n);
}

inline double variance(const SkinFrame& frame, const Rect& rect) {
  const Rect r = inside(frame, rect);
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
