// Softening through the host's processImage, on `check` faces enlarged into photos of 1 and 12
// megapixels (and 0.3 and 48 for softening's strength) with the face a third of the photo's width:
// how far each iris's chroma moves toward the cheeks' chroma, how far the lips' chroma moves, how
// much luma variance the cheeks and the forehead lose at levels 50 and 100, and whether the detail
// of the eyes, brows and lips stays. Every figure compares a level with level 0, which runs the
// same road (colour round trip, the style's own features) without softening.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/landmark_slots.h"
#include "common/corpus.h"
#include "common/photo_file.h"
#include "common/portraits.h"
#include "common/skin_measures.h"
#include "common/skin_regions.h"
#include "evaluate/evaluation.h"
#include "quarnel/facade.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

constexpr int kLevels[] = {50, 100};

struct Size {
  const char* name;
  int width;
  int height;
  int faces;               // How many faces to take, spread over the split.
  double variance_at_100;  // Recorded: cheek and forehead variance after / before, median.
};
constexpr Size kSizes[] = {{"0.3 MP", 640, 480, 96, 0.78},
                           {"1 MP", 1152, 864, 96, 0.81},
                           {"12 MP", 4000, 3000, 32, 0.87},
                           {"48 MP", 8000, 6000, 6, 0.91}};

// The check face enlarged into the middle of a photo of that size; edges repeat.
struct Posed {
  Photo photo;
  FaceLabel face;
};

Posed posed(const Photo& crop, const FaceLabel& face, const Size& size) {
  const double scale = size.width / 3.0 / face.side;
  const Mapping mapping =
      Mapping::similarity(face.centre, {size.width / 2.0F, size.height / 2.0F}, scale, 0);
  return {warped(crop, mapping, size.width, size.height), face.mapped(mapping)};
}

SkinFrame softened(const Photo& photo, int level) {
  SkinFrame frame(photo);
  processImage(frame.frame.bytes().data(), photo.width, photo.height, level, 0, 0, 0, 0, 0);
  return frame;
}

struct Chroma {
  double u = 0, v = 0;
};

// The mean chroma of a disc; NV21 holds one V, U pair for each 2 x 2 block.
Chroma chroma_of(const SkinFrame& frame, Position centre, double radius) {
  const ImageView& view = frame.frame.view();
  const ByteView vu = view.bytes(1);
  Chroma sum;
  int count = 0;
  for (int y = static_cast<int>(centre.y - radius); y <= centre.y + radius; ++y) {
    for (int x = static_cast<int>(centre.x - radius); x <= centre.x + radius; ++x) {
      if (std::hypot(x - centre.x, y - centre.y) > radius) continue;
      if (x < 0 || y < 0 || x >= view.width || y >= view.height) continue;
      sum.v += vu.at(x & ~1, y / 2);
      sum.u += vu.at(x | 1, y / 2);
      ++count;
    }
  }
  return count == 0 ? sum : Chroma{sum.u / count, sum.v / count};
}

Position midpoint(Position a, Position b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Where chroma is read: each iris, both cheeks, and the middle of each lip.
struct Regions {
  Position iris[2];
  double iris_radius;
  Position cheek[2];
  double cheek_radius;
  Position lip[2];
  double lip_radius;
};

Regions regions_of(const FaceLabel& face) {
  const auto& at = face.landmarks;
  Regions r{};
  r.iris[0] = mean_of(face, kLeftEyeSlots);
  r.iris[1] = mean_of(face, kRightEyeSlots);
  r.iris_radius = 0.3 * std::min(distance(at[kLeftEyeTop], at[kLeftEyeBottom]),
                                 distance(at[kRightEyeTop], at[kRightEyeBottom]));
  r.cheek[0] = midpoint(at[kLeftEyeOuter], at[kMouthLeft]);
  r.cheek[1] = midpoint(at[kRightEyeOuter], at[kMouthRight]);
  r.cheek_radius = face.side / 20;
  r.lip[0] = midpoint(at[kUpperLipTop], at[kInnerLipTop]);
  r.lip[1] = midpoint(at[kLowerLipBottom], at[kInnerLipBottom]);
  r.lip_radius = 0.25 * std::min(distance(at[kUpperLipTop], at[kInnerLipTop]),
                                 distance(at[kLowerLipBottom], at[kInnerLipBottom]));
  return r;
}

// The share of the way from the iris's chroma toward the cheeks' that softening moved it, or a
// negative value when the two are too close in colour for a share to mean anything.
double iris_pull(Chroma before, Chroma after, Chroma cheeks) {
  const double du = cheeks.u - before.u, dv = cheeks.v - before.v;
  const double gap = du * du + dv * dv;
  if (gap < 36) return -1;
  return std::max(0.0, ((after.u - before.u) * du + (after.v - before.v) * dv) / gap);
}

double lip_shift(Chroma before, Chroma after) {
  return std::max(std::abs(after.u - before.u), std::abs(after.v - before.v));
}

// The mean squared luma gradient of a box: the detail that softening must keep on non-skin.
double sharpness(const SkinFrame& frame, Rect box) {
  box = inside(frame, box);
  double sum = 0;
  int count = 0;
  for (int y = box.top; y + 1 < box.bottom; ++y) {
    for (int x = box.left; x + 1 < box.right; ++x) {
      const int dx = frame.luma(x + 1, y) - frame.luma(x, y);
      const int dy = frame.luma(x, y + 1) - frame.luma(x, y);
      sum += dx * dx + dy * dy;
      ++count;
    }
  }
  return count == 0 ? 0 : sum / count;
}

// The eyes' and lips' boxes and both brows' boxes.
std::vector<Rect> detail_boxes(const FaceLabel& face) {
  std::vector<Rect> boxes = feature_boxes(face);
  const auto p = face.points();
  for (const SlotRange brow : {kLeftBrowSlots, kRightBrowSlots}) {
    Rect box{p[brow.first].x, p[brow.first].y, p[brow.first].x + 1, p[brow.first].y + 1};
    for (int slot = brow.first; slot < brow.end(); ++slot) {
      box = {std::min(box.left, p[slot].x), std::min(box.top, p[slot].y),
             std::max(box.right, p[slot].x + 1), std::max(box.bottom, p[slot].y + 1)};
    }
    boxes.push_back(box);
  }
  return boxes;
}

struct Figures {
  std::vector<double> iris_pull[2];
  std::vector<double> lip_shift[2];
  std::vector<double> skin_variance[2];  // After over before, cheeks and forehead.
  std::vector<double> detail[2];         // After over before, eyes, brows and lips.
  int faces = 0;
  int unchanged = 0;  // Faces that softening did not touch: not found, most likely.
};

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(share * (values.size() - 1) + 0.5)];
}

void measure(const Photo& crop, const FaceLabel& label, const Size& size, Figures& figures,
             Report& report, int index) {
  const Posed scene = posed(crop, label, size);
  const SkinFrame plain = softened(scene.photo, 0);
  const Regions where = regions_of(scene.face);
  const Chroma cheeks = [&] {
    const Chroma a = chroma_of(plain, where.cheek[0], where.cheek_radius);
    const Chroma b = chroma_of(plain, where.cheek[1], where.cheek_radius);
    return Chroma{(a.u + b.u) / 2, (a.v + b.v) / 2};
  }();
  ++figures.faces;
  bool touched = false;
  for (int l = 0; l < 2; ++l) {
    const SkinFrame soft = softened(scene.photo, kLevels[l]);
    if (soft.frame == plain.frame) continue;
    touched = true;
    for (const Position iris : where.iris) {
      const double pull = iris_pull(chroma_of(plain, iris, where.iris_radius),
                                    chroma_of(soft, iris, where.iris_radius), cheeks);
      if (pull >= 0) figures.iris_pull[l].push_back(100 * pull);
    }
    for (const Position lip : where.lip) {
      figures.lip_shift[l].push_back(lip_shift(chroma_of(plain, lip, where.lip_radius),
                                               chroma_of(soft, lip, where.lip_radius)));
    }
    for (const Rect& patch : skin_patches(scene.face)) {
      const double before = variance(plain, patch);
      if (before > 0) figures.skin_variance[l].push_back(variance(soft, patch) / before);
    }
    for (const Rect& box : detail_boxes(scene.face)) {
      const double before = sharpness(plain, box);
      if (before > 0) figures.detail[l].push_back(sharpness(soft, box) / before);
    }
    if (report.wants_pictures() && index < 4 && l == 1) {
      const Rect face = scene.face.box();
      report.picture("soften-" + std::to_string(size.width) + "-" + std::to_string(index),
                     cropped(soft.frame.to_photo(), face));
      report.picture(
          "soften-" + std::to_string(size.width) + "-" + std::to_string(index) + "-before",
          cropped(plain.frame.to_photo(), face));
    }
  }
  figures.unchanged += !touched;
}

void evaluate_soften(Report& report) {
  const std::string style = project_path("assets/visage_fx/style.cng");
  const std::vector<uint8_t> bytes = read_file(style);
  if (engine.Init(kDataTypeStill) != kOk ||
      engine.LoadStyle(bytes.data(), static_cast<int32_t>(bytes.size())) != kOk) {
    std::fprintf(stderr, "soften: the engine does not start\n");
    report.at_least("soften: the engine starts", 0, 1);
    return;
  }
  std::vector<FaceCrop> frontal;
  for (const FaceCrop& crop : read_face_crops(report.corpus(), Split::kCheck)) {
    if (std::abs(crop.face.yaw) <= 20 && std::abs(crop.face.roll) <= 10) frontal.push_back(crop);
  }
  for (const Size& size : kSizes) {
    Figures figures;
    const size_t stride = std::max<size_t>(1, frontal.size() / size.faces);
    for (size_t i = 0; i < frontal.size() && figures.faces < size.faces; i += stride) {
      measure(read_photo(frontal[i].path), frontal[i].face, size, figures, report, figures.faces);
    }
    const std::string at = std::string("soften, ") + size.name + ", ";
    report.note(at + "faces", figures.faces);
    report.note(at + "faces left untouched (not found)", figures.unchanged);
    for (int l = 0; l < 2; ++l) {
      const std::string level = at + "level " + std::to_string(kLevels[l]) + ": ";
      report.at_most(level + "irises, median % of the way to the cheeks' chroma",
                     median(figures.iris_pull[l]), 1);
      report.note(level + "irises, 90th percentile %", percentile(figures.iris_pull[l], 0.9));
      report.at_most(level + "lip centres, median chroma shift", median(figures.lip_shift[l]), 1);
      report.note(level + "lip centres, 90th percentile shift",
                  percentile(figures.lip_shift[l], 0.9));
      if (l == 0) {
        report.note(level + "cheek and forehead variance after / before, median",
                    median(figures.skin_variance[l]));
      }
      report.at_least(level + "eye, brow and lip sharpness after / before, median",
                      median(figures.detail[l]), 1);
      report.note(level + "the same, 10th percentile", percentile(figures.detail[l], 0.1));
    }
    report.at_most(at + "level 100: cheek and forehead variance after / before, median",
                   median(figures.skin_variance[1]), size.variance_at_100);
    report.at_least(at + "variance ratio at level 50 less at level 100",
                    median(figures.skin_variance[0]) - median(figures.skin_variance[1]), 0.02);
  }
  engine.Uninit();
}

const Evaluation registered("soften", evaluate_soften);

}  // namespace
}  // namespace quarnel
