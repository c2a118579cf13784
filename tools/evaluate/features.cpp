// The features area: the eye-centre engine on the scenes' faces turned less than 20 degrees, from
// the still detector's upright boxes (faces it misses are counted apart). An eye counts as found by
// the open-eye cascade when a cascade box (not a fallback point) has its centre within 15 % of the
// outer-eye-corner distance of the eye.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/landmark_slots.h"
#include "base/studio_swing.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/still_detection.h"
#include "evaluate/evaluation.h"
#include "quarnel/detect.h"
#include "quarnel/features.h"

namespace quarnel {
namespace {

// Scores three calls of the library against the scenes' labels: eye centres in a given box, 16 key
// points in a given box, and a search that finds the face and its 16 points itself. The first two
// take their boxes from the still detector and skip faces it misses; the search gets no box.
// Labels are put into the same image-left-first order as the results, and errors are divided by
// the face's eye span so that faces of different sizes compare. The two point evaluations depend
// on key_points, kPointNames and the corner indices agreeing on one order. Medians are mostly only
// noted; the at_least and at_most figures decide whether the run passes.
struct Eye {
  double x, y;
};

// Mean of each eye's twelve contour points; image-left first.
void eye_centres(const FaceLabel& face, Eye* left, Eye* right) {
  Eye eyes[2] = {};
  for (int k = 0; k < 12; ++k) {
    // The slots run on without a gap: k = 6 gives 45 and 57, k = 7 gives 46 and 58. So one eye is
    // slots 39 to 50 and the other 51 to 62, and dividing each term by 12 makes the sums means.
    const int a = k < 7 ? 39 + k : 46 + (k - 7), b = k < 7 ? 51 + k : 58 + (k - 7);
    eyes[0].x += face.landmarks[a].x / 12, eyes[0].y += face.landmarks[a].y / 12;
    eyes[1].x += face.landmarks[b].x / 12, eyes[1].y += face.landmarks[b].y / 12;
  }
  // The label's order need not be the image's order, so the mean x decides. Callers compare these
  // centres index by index with centres sorted by x.
  const bool swap = eyes[0].x > eyes[1].x;
  *left = eyes[swap ? 1 : 0];
  *right = eyes[swap ? 0 : 1];
}

// Paints a square of 5 by 5 pixels centred on the rounded position, changing the photo itself.
// Anything that has to read the clean photo must do so before the first mark.
void mark(Photo& photo, double x, double y, uint32_t colour) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = static_cast<int>(std::lround(x)) + dx,
                py = static_cast<int>(std::lround(y)) + dy;
      // Tested for each pixel, so a mark at the border is cut off there instead of being dropped
      // whole, and a point outside the photo does no harm.
      if (px >= 0 && py >= 0 && px < photo.width && py < photo.height) photo.at(px, py) = colour;
    }
}

// The scene's faces turned less than 20 degrees in yaw and in roll, which the feature engines are
// judged on.
std::vector<const FaceLabel*> near_frontal(const Scene& scene) {
  // The pointers refer into scene.faces, so they hold only while the scene lives and its list is
  // unchanged.
  std::vector<const FaceLabel*> faces;
  for (const FaceLabel& face : scene.faces)
    if (std::fabs(face.yaw) < 20 && std::fabs(face.roll) < 20) faces.push_back(&face);
  return faces;
}

// The still detector's upright boxes, as the host asks for them; none when the call fails.
std::vector<Rect> detector_boxes(const Photo& photo) {
  // A failed detection and one that finds no upright face both give an empty list, so callers
  // treat every face of that photo as missed.
  std::vector<StillDetection> found;
  std::vector<Rect> boxes;
  if (detect_still(photo, found))
    for (const StillDetection& detection : found)
      if (detection.orientation == QFD_OrientationUp) boxes.push_back(detection.box);
  return boxes;
}

// The detector's box of a labelled face, if it found one.
bool box_of(const std::vector<Rect>& boxes, const FaceLabel& face, Rect* out) {
  // The first matching box wins, not the nearest. Without a match *out is left as it was, so
  // callers must test the result before using it.
  for (const Rect& box : boxes) {
    if (box_matches(box, face)) {
      *out = box;
      return true;
    }
  }
  return false;
}

// Judges eyes rather than faces: each face the engine handles adds two entries to every list. The
// same faces are also scored with fixed positions in the box, which shows how much the engine
// gains over simply guessing.
void evaluate_eyes(Report& report) {
  EyeEngine* engine = nullptr;
  if (QS_STOLVO_InitialEngine(nullptr, &engine) != kOk) {
    // A missing engine is recorded as 0 against a required 1, so the run fails instead of passing
    // with nothing judged.
    report.at_least("eye engine made", 0, 1);
    return;
  }
  int eyes = 0, found = 0, pictures = 0, missed = 0;
  std::vector<double> engine_errors, fixed_errors;
  for (const Scene& scene : read_scenes(report.corpus())) {
    const std::vector<const FaceLabel*> faces = near_frontal(scene);
    if (faces.empty()) continue;
    Photo photo = read_photo(scene.path);
    std::vector<uint8_t> gray(photo.argb.size());
    // The engine reads this separate grey copy, so marks drawn into the photo for one face cannot
    // affect the next face's result.
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = studio_y(unpack_rgb(photo.argb[i]));
    // The image only points at gray's memory, with rows packed at a pitch of one photo width. gray
    // must therefore outlive every engine call made with it.
    Offscreen image = {kFormatGray, photo.width, photo.height, {gray.data()}, {photo.width}};
    bool drawn = false;
    const std::vector<Rect> boxes = detector_boxes(photo);
    for (const FaceLabel* face : faces) {
      Rect box = face->box();
      if (!box_of(boxes, *face, &box)) {
        ++missed;
        continue;
      }
      // Detector boxes may reach past the photo, so the edges are clipped to its pixels. The fixed
      // positions below are measured in this clipped box.
      Rect rect = {std::max(box.left, 0), std::max(box.top, 0),
                   std::min(box.right, photo.width - 1), std::min(box.bottom, photo.height - 1)};
      int32_t orientation = kOrientUpright;
      EyeFaceList list = {&rect, &orientation, 1};
      EyeResult result{};
      // A face whose call fails is left out altogether: it counts neither among the eyes judged
      // nor among those the detector missed.
      if (QS_STOLVO_EyeCenterLocation(engine, &image, &list, &result) != kOk) continue;
      Eye truth[2];
      eye_centres(*face, &truth[0], &truth[1]);
      const double span = face->eye_span();
      // The baseline puts the eyes at 31 % and 69 % of the width and 31 % of the height. A box 100
      // pixels wide and high at (50, 40) gives (81, 71) and (119, 71).
      const Eye fixed[2] = {
          {rect.left + 0.31 * (rect.right - rect.left), rect.top + 0.31 * (rect.bottom - rect.top)},
          {rect.left + 0.69 * (rect.right - rect.left),
           rect.top + 0.31 * (rect.bottom - rect.top)}};
      const FaceEyes& got = result.faces[0];
      Eye centres[2];
      for (int e = 0; e < 2; ++e)
        centres[e] = {got.eyes[e].x + got.eyes[e].width / 2.0,
                      got.eyes[e].y + got.eyes[e].height / 2.0};
      // The truth is ordered by x, so the engine's two centres must be too; otherwise each would
      // be measured against the wrong eye.
      if (centres[0].x > centres[1].x) std::swap(centres[0], centres[1]);
      for (int e = 0; e < 2; ++e) {
        ++eyes;
        // Every reported box is tried for each eye, so this count does not depend on the order of
        // the boxes. A width of 1 or less marks a fallback point and is not counted. With a span
        // of 60 pixels the centre must lie less than 9 pixels away.
        for (int k = 0; k < got.eye_count; ++k) {
          const EyeBox& b = got.eyes[k];
          const double cx = b.x + b.width / 2.0, cy = b.y + b.height / 2.0;
          if (b.width > 1 && std::hypot(cx - truth[e].x, cy - truth[e].y) < 0.15 * span) {
            ++found;
            break;
          }
        }
        // Fallback points are included here, so the median covers every eye judged, not only those
        // the cascade found. An error of 3 pixels at a span of 60 is 5 %.
        engine_errors.push_back(
            100 * std::hypot(centres[e].x - truth[e].x, centres[e].y - truth[e].y) / span);
        fixed_errors.push_back(100 * std::hypot(fixed[e].x - truth[e].x, fixed[e].y - truth[e].y) /
                               span);
        // The counter goes up once per saved scene, not per face, so all judged faces of a chosen
        // scene are marked. Labels are green and results red, the red drawn last and so on top.
        if (report.wants_pictures() && pictures < 12) {
          mark(photo, truth[e].x, truth[e].y, 0xFF00FF00);
          mark(photo, centres[e].x, centres[e].y, 0xFFFF0000);
          drawn = true;
        }
      }
    }
    if (drawn) report.picture("features_eyes_" + std::to_string(pictures++), photo);
  }
  QS_STOLVO_UnInitialEngine(engine);
  report.note("faces the detector missed (left out)", missed);
  report.note("eyes judged", eyes);
  // With no eyes judged the share is 0, which is below the limit, so an empty run fails here.
  report.at_least("open eyes found by the cascade, %", eyes ? 100.0 * found / eyes : 0, 95);
  report.note("median eye-centre error, % of eye span", median(engine_errors));
  report.note("median error of fixed box positions, %", median(fixed_errors));
}

Eye midpoint(const Eye& a, const Eye& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// The 16 key points of a labelled face, first (smaller x) side first.
std::array<Eye, 16> key_points(const FaceLabel& face) {
  // Slot i of the label as an Eye, in photo pixels.
  const auto at = [&](int i) { return Eye{face.landmarks[i].x, face.landmarks[i].y}; };
  const double mouth_y = (at(75).y + at(81).y) / 2;
  // The nose centre as the nose cascade learns it: between the outermost nose points, at the
  // wings' height.
  Eye nose{1e9, (at(kNoseLeftWing).y + at(kNoseRightWing).y) / 2};
  double nose_right = -1e9;
  // Finds the outermost x on both sides over all nose slots. Extremes of 100 and 140 put the nose
  // centre at 120, whichever slots they come from.
  for (int i = kNoseSlots.first; i < kNoseSlots.end(); ++i) {
    nose.x = std::min(nose.x, at(i).x);
    nose_right = std::max(nose_right, at(i).x);
  }
  nose.x = (nose.x + nose_right) / 2;
  // Picks the face contour slot whose height is nearest the mouth's, as the label has no fixed
  // cheek slot. On a tie the lower slot stays, because the comparison is strict.
  const auto contour = [&](int from, int to) {
    int best = from;
    for (int i = from; i <= to; ++i)
      if (std::fabs(at(i).y - mouth_y) < std::fabs(at(best).y - mouth_y)) best = i;
    return at(best);
  };
  // The order here must match kPointNames and the order in which the library fills its points,
  // since everything later pairs them by index.
  std::array<Eye, 16> left = {at(39),        at(19),          at(24), at(45), at(51), at(29),
                              at(34),        at(57),          at(75), at(78), at(81), at(84),
                              contour(0, 8), contour(10, 18), at(9),  nose};
  if (at(39).x <= at(57).x) return left;
  // The labels' left side lies right in the image: exchange the sides.
  constexpr int kMirror[16] = {7, 6, 5, 4, 3, 2, 1, 0, 10, 9, 8, 11, 13, 12, 14, 15};
  // The table exchanges 0 to 3 with 7 to 4, 8 with 10, and 12 with 13; the lips, chin and nose
  // keep their places. A change in the point order must be made in it too.
  std::array<Eye, 16> swapped{};
  for (int i = 0; i < 16; ++i) swapped[i] = left[kMirror[i]];
  return swapped;
}

// Indexed like the result of key_points. "First" means the side with the smaller x in the image,
// not the person's left or right.
constexpr const char* kPointNames[16] = {"first eye outer",
                                         "first brow outer",
                                         "first brow inner",
                                         "first eye inner",
                                         "second eye inner",
                                         "second brow inner",
                                         "second brow outer",
                                         "second eye outer",
                                         "first mouth corner",
                                         "upper lip",
                                         "second mouth corner",
                                         "lower lip",
                                         "first cheek",
                                         "second cheek",
                                         "chin",
                                         "nose"};

// Works in two passes: it first gathers a sample for each face, then computes the errors, because
// the fixed template needs the mean over all samples before any of them can be scored against it.
void evaluate_points(Report& report) {
  struct Sample {
    std::array<Eye, 16> truth, found;
    Rect box;
    double span;
  };
  std::vector<Sample> samples;
  int pictures = 0;
  for (const Scene& scene : read_scenes(report.corpus())) {
    const std::vector<const FaceLabel*> faces = near_frontal(scene);
    if (faces.empty()) continue;
    Photo photo = read_photo(scene.path);
    Frame frame(photo, Layout::kNv21);
    // Size, pitch and plane come from the frame's own description rather than from the photo, so
    // they fit the NV21 layout as it was built.
    Offscreen host = frame.host();
    const FeatureImage image = {host.width, host.height, kFormatNv21, host.pi32Pitch[0],
                                host.ppu8Plane[0]};
    const std::vector<Rect> boxes = detector_boxes(photo);
    bool drawn = false;
    for (const FaceLabel* face : faces) {
      Rect box;
      if (!box_of(boxes, *face, &box)) continue;
      // Room for 16 points as x, y pairs: point i is at 2 * i and 2 * i + 1. The request holds
      // only a pointer to this array, so it must live through the call.
      int32_t points[32];
      FeatureRequest request = {box.left,       box.top, box.right,       box.bottom,
                                kOrientUpright, points,  kFeaturePoints16};
      if (QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr) != kOk) continue;
      Sample sample{key_points(*face), {}, box, face->eye_span()};
      for (int i = 0; i < 16; ++i)
        sample.found[i] = {static_cast<double>(points[2 * i]),
                           static_cast<double>(points[2 * i + 1])};
      samples.push_back(sample);
      if (report.wants_pictures() && pictures < 12) {
        for (int i = 0; i < 16; ++i) {
          mark(photo, sample.truth[i].x, sample.truth[i].y, 0xFF00FF00);
          mark(photo, sample.found[i].x, sample.found[i].y, 0xFFFF0000);
        }
        drawn = true;
      }
    }
    if (drawn) report.picture("features_points_" + std::to_string(pictures++), photo);
  }
  // The fixed template: each point's mean position in the box over the same faces.
  std::array<Eye, 16> mean{};
  for (const Sample& s : samples)
    for (int i = 0; i < 16; ++i) {
      // The box width scales both axes, here and when the template is mapped back, so the two must
      // change together. An eye at x = 112 in a box from 50 to 250 lies at 0.31.
      const double side = s.box.right - s.box.left;
      mean[i].x += (s.truth[i].x - s.box.left) / side / static_cast<double>(samples.size());
      mean[i].y += (s.truth[i].y - s.box.top) / side / static_cast<double>(samples.size());
    }
  std::vector<double> corners, fixed_corners;
  for (int i = 0; i < 16; ++i) {
    std::vector<double> errors, fixed;
    for (const Sample& s : samples) {
      const double side = s.box.right - s.box.left;
      const Eye f = s.found[i], t = s.truth[i];
      const Eye m = {s.box.left + mean[i].x * side, s.box.top + mean[i].y * side};
      errors.push_back(100 * std::hypot(f.x - t.x, f.y - t.y) / s.span);
      fixed.push_back(100 * std::hypot(m.x - t.x, m.y - t.y) / s.span);
    }
    // Indices 0, 3, 4 and 7 are the eye corners, 8 and 10 the mouth corners. Only these six enter
    // the pooled median that is held to a limit.
    if (i == 0 || i == 3 || i == 4 || i == 7 || i == 8 || i == 10) {
      corners.insert(corners.end(), errors.begin(), errors.end());
      fixed_corners.insert(fixed_corners.end(), fixed.begin(), fixed.end());
    }
    report.note(std::string("median error, ") + kPointNames[i] + ", %", median(errors));
    report.note(std::string("  fixed in the box, ") + kPointNames[i] + ", %", median(fixed));
  }
  // The mouth corners along the eye line, inward positive: the mouth band's reach.
  for (int i : {8, 10}) {
    std::vector<double> inward;
    for (const Sample& s : samples) {
      // Inward is towards larger x for the first corner and smaller x for the second, hence the
      // sign. A second corner found at 148 instead of 150 is 2 pixels inward, or 2.5 % of a span
      // of 80.
      const double along = (s.found[i].x - s.truth[i].x) * (i == 8 ? 1 : -1);
      inward.push_back(100 * along / s.span);
    }
    report.note(std::string("median inward error, ") + kPointNames[i] + ", %", median(inward));
    // The size is taken of the median, not of each error, so this limits a steady shift either
    // way; scatter that balances out does not count.
    report.at_most(std::string("  its size, ") + kPointNames[i] + ", %", std::fabs(median(inward)),
                   i == 8 ? 2.0 : 3.94);
  }
  // The nose centre's depth below the eye line, over the eye-centre distance.
  std::vector<double> found_depth, true_depth;
  for (const Sample& s : samples) {
    const Eye first = midpoint(s.truth[0], s.truth[3]), second = midpoint(s.truth[4], s.truth[7]);
    const double distance = std::hypot(second.x - first.x, second.y - first.y);
    // The cross product with the eye line gives the distance at right angles to it, so a rolled
    // head does not change the depth. Positive is below, as y grows downwards. Eyes at (100, 100)
    // and (160, 100) with a nose at (130, 136) give 36 * 60 / 3600 = 0.6.
    const auto depth = [&](const Eye& p) {
      return ((p.x - first.x) * -(second.y - first.y) + (p.y - first.y) * (second.x - first.x)) /
             (distance * distance);
    };
    // Both depths use the labelled eyes, so they differ only by the nose point.
    found_depth.push_back(depth(s.found[15]));
    true_depth.push_back(depth(s.truth[15]));
  }
  report.note("nose below the eye line, of the eye-centre distance", median(found_depth));
  report.note("  labelled", median(true_depth));
  report.note("faces judged", static_cast<double>(samples.size()));
  report.at_most("median error of eye and mouth corners, % of eye span", median(corners), 5.1);
  report.note("  fixed in the box, %", median(fixed_corners));
}

// The face-and-feature search on the scenes that show one face, turned less than 20 degrees and at
// least a quarter of the photo's longer side, from their B, G, R bytes: how often it finds the
// face, and how far its points lie from the labels.
void evaluate_face_search(Report& report) {
  int judged = 0, found = 0, pictures = 0;
  std::vector<double> corners, points_by_index[16];
  for (const Scene& scene : read_scenes(report.corpus())) {
    // The call returns a single face, so a scene with several, or with anything listed as ignored,
    // would leave unclear which one it should have found.
    if (scene.faces.size() != 1 || !scene.ignored.empty()) continue;
    const FaceLabel& face = scene.faces[0];
    if (std::fabs(face.yaw) >= 20 || std::fabs(face.roll) >= 20) continue;
    Photo photo = read_photo(scene.path);
    if (face.side < 0.25 * std::max(photo.width, photo.height)) continue;
    // Rows are rounded up to a multiple of 4 bytes: a width of 101 takes 303 bytes and gets a
    // pitch of 304. The frame is given the difference as padding so that both agree.
    const int32_t pitch = (photo.width * 3 + 3) & ~3;
    const Frame bgr(photo, Layout::kBgr, pitch - 3 * photo.width);
    const FeatureImage image = {photo.width, photo.height, kFormatBgr, pitch, bgr.view().plane[0]};
    int32_t points[32];
    // The rectangle goes in as zeros and is read back after the call as the face found.
    FeatureRequest request = {0, 0, 0, 0, kOrientUpright, points, kFeaturePoints16};
    // Counted before the call, so a failed search lowers the share of faces found.
    ++judged;
    if (QMFB_FaceFeatureDetect(nullptr, &image, &request, nullptr, nullptr) != kOk) continue;
    const double side = request.right - request.left;
    const double cx = (request.left + request.right) / 2.0,
                 cy = (request.top + request.bottom) / 2.0;
    // A face found in the wrong place counts as not found, which keeps its points out of the
    // medians. For a labelled side of 200 the centre may be up to 50 pixels off and the width must
    // be 120 to 320.
    if (std::hypot(cx - face.centre.x, cy - face.centre.y) > 0.25 * face.side ||
        side < 0.6 * face.side || side > 1.6 * face.side)
      continue;
    ++found;
    const std::array<Eye, 16> truth = key_points(face);
    const double span = face.eye_span();
    for (int i = 0; i < 16; ++i) {
      const double error =
          100 * std::hypot(points[2 * i] - truth[i].x, points[2 * i + 1] - truth[i].y) / span;
      points_by_index[i].push_back(error);
      if (i == 0 || i == 3 || i == 4 || i == 7 || i == 8 || i == 10) corners.push_back(error);
    }
    if (report.wants_pictures() && pictures < 8) {
      for (int i = 0; i < 16; ++i) {
        mark(photo, truth[i].x, truth[i].y, 0xFF00FF00);
        mark(photo, points[2 * i], points[2 * i + 1], 0xFFFF0000);
      }
      report.picture("face_search_" + std::to_string(pictures++), photo);
    }
  }
  report.note("scenes judged", judged);
  // The point errors below cover only the faces found, so they have to be read together with this
  // share.
  report.at_least("faces found, %", judged ? 100.0 * found / judged : 0, 50);
  for (int i = 0; i < 16; ++i)
    report.note(std::string("median error, ") + kPointNames[i] + ", %", median(points_by_index[i]));
  report.at_most("median error of eye and mouth corners, % of eye span", median(corners), 10.5);
}

// These constructors run at static initialisation and hand over each area's name and function;
// nothing in this file calls the three functions directly.
const Evaluation registered("features", evaluate_eyes);
const Evaluation face_search_registered("face-features", evaluate_face_search);
const Evaluation points_registered("feature-points", evaluate_points);

}  // namespace
}  // namespace quarnel
