// Per-face skin extraction on the scenes' nearly frontal faces, given their 95 labelled points:
// how much of the facial skin (inside the contour, less eyes, brows and mouth) the matte covers,
// for all faces and the darkest third, and how much of the matte lies farther than half a face
// box from the box.
#include <algorithm>
#include <cmath>

#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/portraits.h"
#include "evaluate/evaluation.h"
#include "quarnel/memory.h"
#include "quarnel/skin_extract.h"

namespace quarnel {
namespace {

// Runs the extractor once per scene on all its frontal faces together, then scores each face
// against regions built from its own landmarks. matte_scene pairs the photo with its matte in a
// SceneMatte, whose lookup lets score_face and overlay work in photo pixels whatever the matte's
// size. Scores from all scenes are gathered before evaluate_matting sorts them by cheek
// brightness, since the darkest third is known only then. When pictures are wanted, a moving
// portrait also goes through the extractor's video call; it is shown, not scored.
constexpr float kFrontalYaw = 20;
constexpr int kMatteCut = 128;

// The convex hull of some landmarks, anticlockwise in image coordinates.
std::vector<Position> hull(const FaceLabel& face, int first, int last) {
  std::vector<Position> points(face.landmarks.begin() + first, face.landmarks.begin() + last + 1);
  std::sort(points.begin(), points.end(),
            [](Position a, Position b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const auto cross = [](Position o, Position a, Position b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<Position> out(2 * points.size());
  size_t k = 0;
  // Popping on zero as well as on negative drops repeated points and those in the middle of a
  // straight edge.
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(out[k - 2], out[k - 1], points[i]) <= 0) --k;
    out[k++] = points[i];
  }
  // `t` keeps the way back from popping the finished first side.
  for (size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(out[k - 2], out[k - 1], points[i]) <= 0) --k;
    out[k++] = points[i];
  }
  // The way back ends on the starting point again, so that last copy is dropped.
  out.resize(k - 1);
  return out;
}

// Holds for convex polygons in hull()'s direction only: one negative side is enough to reject.
// Points on an edge count as inside. In the triangle above, (1,1) gives 4, 8 and 4 and is in;
// (3,3) gives -8 on the slanted edge and is out.
bool inside(const std::vector<Position>& polygon, float x, float y) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Position a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
  }
  return true;
}

// Pixel counts for one face, with `luma` as the sort key. `covered` is a part of `skin`, and `far`
// a part of `matte`.
struct FaceScore {
  double luma;
  int64_t skin;
  int64_t covered;
  int64_t matte;
  int64_t far;
};

struct SceneMatte {
  Photo photo;
  std::vector<uint8_t> mask;
  int width = 0, height = 0;
  uint8_t at(int x, int y) const {  // At photo pixel (x, y).
    // Scales by the size ratio, rounding down: with a photo 480 wide and a matte 120 wide, x = 479
    // reads column 119. x and y must not be negative; the upper end is clamped.
    const int mx = std::min(x * width / photo.width, width - 1);
    const int my = std::min(y * height / photo.height, height - 1);
    return mask[static_cast<size_t>(my) * width + mx];
  }
};

SceneMatte matte_scene(const Scene& scene, const std::vector<const FaceLabel*>& faces) {
  SceneMatte result{read_photo(scene.path), {}, 0, 0};
  Photo& photo = result.photo;
  // NV21 stores one chroma pair for each 2 by 2 block, so an odd last column or row is cut: 641
  // becomes 640. The origin stays put, so the labels still fit, and the cropped photo is the one
  // kept for the lookup.
  if (photo.width % 2 || photo.height % 2) {
    photo = cropped(photo, {0, 0, photo.width / 2 * 2, photo.height / 2 * 2});
  }
  const Frame frame(photo, Layout::kNv21);
  Offscreen image = frame.host();
  image.format = kMattingNv21;
  std::vector<Rect> rects;
  std::vector<int32_t> rolls(faces.size(), 0);
  std::vector<std::array<Point, kLandmarkCount>> points;
  std::vector<OutlineEntry> outlines;
  rects.reserve(faces.size());
  points.reserve(faces.size());
  outlines.reserve(faces.size());
  for (const FaceLabel* face : faces) {
    rects.push_back(face->box());
    points.push_back(face->points());
  }
  // The entries point into `points`, so they are taken only once it is full and can no longer
  // reallocate.
  for (auto& array : points) outlines.push_back({array.data(), kLandmarkCount});
  SkinFaceInfo info = {rects.data(), rolls.data(), outlines.data(),
                       static_cast<int32_t>(faces.size())};
  SkinExtractor* extractor = nullptr;
  if (QSE_Create(nullptr, &extractor) != kOk) throw std::runtime_error("no extractor");
  MattingMask mask{};
  const int32_t code = QSE_Image_SkinExtract(extractor, &image, &info, &mask);
  // The extractor is a raw handle, so it is released by hand before the throw.
  if (code != kOk) {
    QSE_Release(extractor);
    throw std::runtime_error("skin extraction failed: " + std::to_string(code));
  }
  result.width = mask.width;
  result.height = mask.height;
  result.mask.resize(static_cast<size_t>(mask.width) * mask.height);
  for (int y = 0; y < mask.height; ++y) {
    // Rows may be padded, so they are copied one by one into a tight buffer: with a pitch of 128
    // and a width of 120, row 2 is read from byte 256 and written at 240.
    std::copy_n(mask.data + static_cast<ptrdiff_t>(y) * mask.pitch, mask.width,
                result.mask.begin() + static_cast<ptrdiff_t>(y) * mask.width);
  }
  QSE_Release(extractor);
  return result;
}

FaceScore score_face(const SceneMatte& matte, const FaceLabel& face) {
  FaceScore score{cheek_luma(matte.photo, face), 0, 0, 0, 0};
  const std::vector<Position> contour = hull(face, 0, 18);
  // The two brows, the two eyes and the outer lips. The nose points, 63 to 74, are left out, so
  // the nose counts as skin.
  const std::vector<Position> holes[] = {hull(face, 19, 28), hull(face, 29, 38), hull(face, 39, 50),
                                         hull(face, 51, 62), hull(face, 75, 86)};
  const Rect box = face.box();
  const int margin = box.width() / 2;
  // A box from (200,200) to (300,320) has a margin of 50, so `near` runs from (150,150) to
  // (350,370) and `wide` from (50,30) to (450,490). Matte outside `wide` is not counted at all.
  const Rect near = {box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
  const Rect wide = {near.left - box.width(), near.top - box.height(), near.right + box.width(),
                     near.bottom + box.height()};
  for (int y = std::max(wide.top, 0); y < std::min(wide.bottom, matte.photo.height); ++y) {
    for (int x = std::max(wide.left, 0); x < std::min(wide.right, matte.photo.width); ++x) {
      const bool on = matte.at(x, y) >= kMatteCut;
      const bool in_near = x >= near.left && x < near.right && y >= near.top && y < near.bottom;
      // Counted before the contour test, so that these two totals take in the whole window and not
      // just the face.
      score.matte += on;
      score.far += on && !in_near;
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      if (!inside(contour, fx, fy)) continue;
      if (std::any_of(std::begin(holes), std::end(holes),
                      [&](const auto& hole) { return inside(hole, fx, fy); })) {
        continue;
      }
      ++score.skin;
      score.covered += on;
    }
  }
  return score;
}

Photo overlay(const SceneMatte& matte, const FaceLabel& face) {
  Rect box = face.box();
  const int margin = box.width();
  box = {std::max(box.left - margin, 0), std::max(box.top - margin, 0),
         std::min(box.right + margin, matte.photo.width),
         std::min(box.bottom + margin, matte.photo.height)};
  Photo out = cropped(matte.photo, box);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int value = matte.at(x + box.left, y + box.top);
      const uint32_t pixel = out.at(x, y);
      // The matte goes into red at half strength over the halved photo: red 200 becomes 227 under
      // a full matte and 100 under none. The raw value is shown, without the cut.
      const int r = (pixel >> 16 & 0xFF) / 2 + value / 2, g = (pixel >> 8 & 0xFF) / 2;
      const int b = (pixel & 0xFF) / 2;
      out.at(x, y) = argb_of(r, g, b);
    }
  }
  return out;
}

// The matte of a portrait that swings left and right, one frame in five, over the frames.
Photo video_sheet() {
  const Portrait still = framed_portrait(480, 360);
  SkinExtractor* extractor = nullptr;
  if (QSE_Create(nullptr, &extractor) != kOk) throw std::runtime_error("no extractor");
  std::vector<uint8_t> bytes(120 * 90);
  MattingMask mask = {bytes.data(), 120, 120, 90};
  std::vector<Photo> frames;
  for (int index = 0; index < 40; ++index) {
    // Goes from -30 up to 30 at frame 20 and back to -27 at frame 39, in steps of 3 pixels.
    const int shift = (index < 20 ? index : 40 - index) * 3 - 30;
    const Mapping move = Mapping::similarity({240, 180}, {240.0f + shift, 180}, 1, 0);
    const Photo photo = warped(still.photo, move, 480, 360);
    const FaceLabel face = still.face.mapped(move);
    const Frame frame(photo, Layout::kNv21);
    Offscreen image = frame.host();
    image.format = kMattingNv21;
    Rect rect = face.box();
    int32_t roll = 0;
    std::array<Point, kLandmarkCount> points = face.points();
    OutlineEntry outline = {points.data(), kLandmarkCount};
    SkinFaceInfo info = {&rect, &roll, &outline, 1};
    if (QSE_Video_SkinExtract(extractor, &image, &info, &mask) != kOk) {
      throw std::runtime_error("video extraction failed");
    }
    // Skipped only after the extraction, so the extractor sees all 40 frames in order while 8 are
    // drawn.
    if (index % 5 != 0) continue;
    // Copies the bytes, as the next frame's matte is written into the same buffer.
    SceneMatte matte{photo, bytes, 120, 90};
    frames.push_back(overlay(matte, face));
  }
  QSE_Release(extractor);
  return contact_sheet(frames, 8, 200);
}

void evaluate_matting(Report& report) {
  std::vector<FaceScore> scores;
  std::vector<Photo> pictures;
  for (const Scene& scene : read_scenes(report.corpus())) {
    std::vector<const FaceLabel*> frontal;
    for (const FaceLabel& face : scene.faces) {
      if (std::abs(face.yaw) <= kFrontalYaw) frontal.push_back(&face);
    }
    if (frontal.empty()) continue;
    const SceneMatte matte = matte_scene(scene, frontal);
    for (const FaceLabel* face : frontal) {
      scores.push_back(score_face(matte, *face));
      if (report.wants_pictures() && pictures.size() < 48 && scores.size() % 3 == 0) {
        pictures.push_back(overlay(matte, *face));
      }
    }
  }
  // Averages the faces' percentages, so a large face weighs no more than a small one: 90 of 100
  // and 400 of 800 give 70. The lower limits of 1 make a face without skin pixels, or an empty
  // range, count as 0.
  const auto coverage = [](auto first, auto last) {
    double sum = 0;
    for (auto s = first; s != last; ++s) sum += 100.0 * s->covered / std::max<int64_t>(s->skin, 1);
    return sum / std::max<ptrdiff_t>(last - first, 1);
  };
  const auto far_share = [](auto first, auto last) {
    double sum = 0;
    for (auto s = first; s != last; ++s) sum += 100.0 * s->far / std::max<int64_t>(s->matte, 1);
    return sum / std::max<ptrdiff_t>(last - first, 1);
  };
  std::sort(scores.begin(), scores.end(),
            [](const FaceScore& a, const FaceScore& b) { return a.luma < b.luma; });
  // Valid only after the sort, which puts the darkest faces first. Rounds down: 8 faces give 2,
  // and fewer than 3 give an empty range.
  const auto third = scores.begin() + static_cast<ptrdiff_t>(scores.size() / 3);
  report.note("matting: frontal faces", static_cast<double>(scores.size()));
  report.at_least("matting: mean % of facial skin in the matte",
                  coverage(scores.begin(), scores.end()), 97.0);
  report.at_least("matting: the same, darkest third", coverage(scores.begin(), third), 96.5);
  report.at_most("matting: mean % of the matte beyond half a box",
                 far_share(scores.begin(), scores.end()), 8.0);
  report.at_most("matting: the same, darkest third", far_share(scores.begin(), third), 7.0);
  if (report.wants_pictures()) {
    report.picture("mattes", contact_sheet(pictures, 8, 200));
    report.picture("video_mattes", video_sheet());
  }
}

const Evaluation registered("matting", evaluate_matting);

}  // namespace
}  // namespace quarnel
