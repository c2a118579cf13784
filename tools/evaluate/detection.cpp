// The detection area: QFD_StillImageFaceDetection with the host's settings (all four
// orientations, scale 16, 32 faces) on the scenes, turned and rolled scenes, the `check` crops
// and backgrounds, and within a bounded pool.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/studio_swing.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/low_light.h"
#include "common/photo_file.h"
#include "common/still_detection.h"
#include "evaluate/evaluation.h"
#include "quarnel/detect.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

// What the committed tables score; move a figure when they improve.
struct Recorded {
  // The limits `run` reports against. Shares of faces are percentages with a floor; false faces
  // are a mean number per photo and the gaps are in percentage points, both with a ceiling.
  double scenes_found;
  double scene_false_faces;
  double upright_at_roll_zero;
  // Both arrays are indexed by quarter turns minus one: 90, 180, 270 degrees.
  double turned_found[3];
  double turned_right_roll[3];
  double rolled_found;
  // For the `check` crops, the rest minus the darkest third. `scene_dark_gap` is measured
  // differently, as the lightest third minus the darkest.
  double dark_gap;
  double yawed_found;
  double background_false_faces;
  double scene_dark_gap;
  double dim_found;
  double dim_false_faces;
};
// Filled by position, so the numbers have to follow the order of the fields above.
constexpr Recorded kRecorded = {
    81.8, 0.024, 99.5, {79.3, 80.0, 79.3}, {96.4, 93.8, 95.5}, 69.9, 4.9, 87.7, 0.031,
    18.1, 75.8,  0.012};

bool matches(const StillDetection& detection, const FaceLabel& face) {
  return box_matches(detection.box, face);
}

// The roll the integrated engine gives an orientation code, counter-clockwise.
int roll_of(int code) {
  // The table is not in order of angle: code 3 is 270 degrees and code 4 is 180. Codes 13 to 16
  // repeat the rolls of 1 to 4, and 5 to 12 are the rolls between the right angles.
  constexpr int kRolls[17] = {-1,  0,   90,  270, 180, 30, 60,  120, 150,
                              210, 240, 300, 330, 0,   90, 270, 180};
  return code >= 0 && code <= 16 ? kRolls[code] : -1;
}

// The shorter way round the circle, so 350 and 10 are 20 apart, not 340. The remainder also folds
// sums past a full turn, which `turned_label` can produce: -30 and 330 give 0.
double angle_gap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

// Running counts over a set of photos. `score` only adds to them, so a caller that wants one
// photo's share has to compare before and after. The rates are 0 when nothing was counted.
struct Tally {
  int faces = 0;
  int found = 0;
  int false_faces = 0;
  int photos = 0;
  int right_roll = 0;       // Found faces reported within 15 degrees of their roll.
  int upright_faces = 0;    // Found faces whose true roll is under 12 degrees.
  int upright_as_zero = 0;  // ... of which reported at roll 0.
  double recall() const { return faces ? 100.0 * found / faces : 0; }
  double false_rate() const { return photos ? static_cast<double>(false_faces) / photos : 0; }
};

// Missed faces are blue, detections that match a face green and the others red. Ignored faces are
// not passed in, so a red box is not always one that `score` counts as false.
void draw(Photo& canvas, const std::vector<StillDetection>& found,
          const std::vector<FaceLabel>& faces, const std::vector<bool>& hit) {
  for (size_t i = 0; i < faces.size(); ++i) {
    const FaceLabel& f = faces[i];
    const int half = static_cast<int>(f.side / 2);
    const Rect box{static_cast<int>(f.centre.x) - half, static_cast<int>(f.centre.y) - half,
                   static_cast<int>(f.centre.x) + half, static_cast<int>(f.centre.y) + half};
    // `hit` runs parallel to `faces`, as `score` built it.
    if (!hit[i]) draw_box(canvas, box, argb_of(40, 120, 255));
  }
  for (const StillDetection& d : found) {
    bool good = false;
    for (const FaceLabel& f : faces) good = good || matches(d, f);
    // Two boxes, one pixel apart, make the line thick enough to survive the scaling on the contact
    // sheet.
    for (int grow = 0; grow < 2; ++grow) {
      const Rect box{d.box.left - grow, d.box.top - grow, d.box.right + grow, d.box.bottom + grow};
      draw_box(canvas, box, good ? argb_of(40, 230, 40) : argb_of(255, 40, 40));
    }
  }
}

// Scores one photo with its faces (all must be found) and ignored faces (count neither way), and
// tells which faces were found.
std::vector<bool> score(const Photo& photo, const std::vector<FaceLabel>& faces,
                        const std::vector<FaceLabel>& ignored, double turn, Tally& tally,
                        Photo* picture) {
  std::vector<StillDetection> found;
  detect_still(photo, found);
  ++tally.photos;
  std::vector<bool> hit(faces.size(), false);
  // The first detection that matches decides the roll and ends the search, so a face counts once
  // however many boxes lie on it.
  for (size_t i = 0; i < faces.size(); ++i) {
    ++tally.faces;
    for (const StillDetection& d : found) {
      if (!matches(d, faces[i])) continue;
      hit[i] = true;
      const double roll = faces[i].roll;
      // Codes lie 30 degrees apart, so 15 accepts the nearest one: a face rolled by 100 passes as
      // 90 but not as 120.
      if (angle_gap(roll_of(d.orientation), roll) <= 15) ++tally.right_roll;
      // Only unturned photos enter this figure. In a turned one a label could come back near 0 and
      // blur what is meant by upright.
      if (angle_gap(faces[i].roll, 0) < 12 && turn == 0) {
        ++tally.upright_faces;
        tally.upright_as_zero += roll_of(d.orientation) == 0;
      }
      break;
    }
    tally.found += hit[i];
  }
  // False means matching neither a judged nor an ignored face. A second box on a known face is
  // therefore not held against the detector.
  for (const StillDetection& d : found) {
    bool known = false;
    for (const FaceLabel& f : faces) known = known || matches(d, f);
    for (const FaceLabel& f : ignored) known = known || matches(d, f);
    tally.false_faces += !known;
  }
  if (picture) {
    *picture = photo;
    draw(*picture, found, faces, hit);
  }
  return hit;
}

FaceLabel turned_label(const FaceLabel& face, const Mapping& mapping, double degrees) {
  FaceLabel turned = face.mapped(mapping);
  // Worked out from the original label and written over the roll that `mapped` leaves. It is not
  // brought back below 360, as `angle_gap` does that.
  turned.roll = static_cast<float>(face.roll + degrees);
  return turned;
}

std::vector<FaceLabel> mapped_all(const std::vector<FaceLabel>& faces, const Mapping& mapping,
                                  double degrees) {
  std::vector<FaceLabel> out;
  out.reserve(faces.size());
  for (const FaceLabel& f : faces) out.push_back(turned_label(f, mapping, degrees));
  return out;
}

// Counter-clockwise by `degrees` about the centre, on a canvas of the same size.
Photo rolled(const Photo& photo, double degrees, Mapping* mapping) {
  // The middle between the first and last pixel: a photo 5 wide turns about x = 2. The mapping is
  // returned as well, so that the labels can be moved by exactly the same turn.
  const Position centre{(photo.width - 1) / 2.0f, (photo.height - 1) / 2.0f};
  *mapping = Mapping::similarity(centre, centre, 1.0, degrees);
  return warped(photo, *mapping, photo.width, photo.height);
}

// The mean studio-swing luma inside a face's labelled box, turned by its roll.
double face_luma(const Photo& photo, const FaceLabel& face) {
  const double half = face.side / 2, radians = face.roll * M_PI / 180;
  const double cosine = std::cos(radians), sine = std::sin(radians);
  // Half the width of the upright square that encloses the rolled box. A side of 100 rolled by 45
  // degrees needs 50 x 1.414, rounded up to 71.
  const int reach = static_cast<int>(std::ceil(half * (std::fabs(cosine) + std::fabs(sine))));
  const int cx = static_cast<int>(std::lround(face.centre.x)),
            cy = static_cast<int>(std::lround(face.centre.y));
  double sum = 0;
  int count = 0;
  // Cut to the photo, so a box that hangs over the edge is averaged over its visible part. One
  // entirely outside has no pixels and gives 0.
  for (int y = std::max(0, cy - reach); y <= std::min(photo.height - 1, cy + reach); ++y)
    for (int x = std::max(0, cx - reach); x <= std::min(photo.width - 1, cx + reach); ++x) {
      const double dx = x - face.centre.x, dy = y - face.centre.y;
      // Turns the offset back by the roll and tests it against the unrolled box, which drops the
      // corners that the enclosing square adds.
      if (std::fabs(dx * cosine - dy * sine) > half || std::fabs(dx * sine + dy * cosine) > half)
        continue;
      sum += studio_y(unpack_rgb(photo.at(x, y)));
      ++count;
    }
  return count ? sum / count : 0;
}

// Found shares of the darkest, middle and lightest thirds of (luma, found) pairs.
std::array<double, 3> thirds(std::vector<std::pair<double, bool>> faces) {
  // Sorts its own copy, by luma and then with missed before found where the luma is equal.
  std::sort(faces.begin(), faces.end());
  std::array<double, 3> rates{};
  for (int t = 0; t < 3; ++t) {
    // Multiplying before dividing leaves no face out: 10 faces split into 0-3, 3-6 and 6-10. With
    // fewer than three some part is empty and its rate is 0.
    const size_t from = faces.size() * t / 3, to = faces.size() * (t + 1) / 3;
    int found = 0;
    for (size_t i = from; i < to; ++i) found += faces[i].second;
    rates[t] = to > from ? 100.0 * found / static_cast<double>(to - from) : 0;
  }
  return rates;
}

// Scores each scene seven times: as it is, dimmed, at three quarter turns and rolled both ways,
// each kind into its own tally. The crops, the backgrounds and the memory limits follow.
void run(Report& report) {
  const auto scenes = read_scenes(report.corpus());
  Tally upright, quarter[3], rolled_tally, dim;
  std::vector<Photo> sheet, missed, dim_sheet;
  std::vector<std::pair<double, bool>> by_luma_scenes;
  uint64_t scene_index = 0;
  for (const Scene& scene : scenes) {
    const Photo photo = read_photo(scene.path);
    Photo picture;
    // `upright` runs over all scenes, so these two snapshots are what lets the code below tell
    // whether this scene missed a face or gained a false one.
    const int before = upright.found, false_before = upright.false_faces;
    const std::vector<bool> hit = score(photo, scene.faces, scene.ignored, 0, upright,
                                        report.wants_pictures() ? &picture : nullptr);
    for (size_t i = 0; i < scene.faces.size(); ++i)
      by_luma_scenes.push_back({face_luma(photo, scene.faces[i]), hit[i]});
    // The same scene as a phone takes it in low light, each with its own seeded noise.
    Photo dim_picture;
    // Decided before scoring, so that no picture is painted once the sheet has its 24.
    const bool dim_drawn = report.wants_pictures() && dim_sheet.size() < 24;
    // The index goes up for every scene, whether or not pictures are wanted, so the noise and the
    // figures are the same in both cases.
    score(in_low_light(photo, scene_low_light(), ++scene_index), scene.faces, scene.ignored, 0, dim,
          dim_drawn ? &dim_picture : nullptr);
    if (dim_drawn && !scene.faces.empty()) dim_sheet.push_back(dim_picture);
    if (report.wants_pictures()) {
      const bool flawed = upright.found - before < static_cast<int>(scene.faces.size()) ||
                          upright.false_faces > false_before;
      // Scenes without faces stay off this sheet, but one with a false detection can still appear
      // among the flawed ones.
      if (sheet.size() < 48 && !scene.faces.empty()) sheet.push_back(picture);
      if (flawed && missed.size() < 24) missed.push_back(picture);
    }
    for (int q = 1; q <= 3; ++q) {
      // One mapping serves the labels and the ignored faces alike; it has to describe the same
      // quarter turn as `turned` applies to the pixels.
      const Mapping mapping = turn_mapping(photo, q);
      score(turned(photo, q), mapped_all(scene.faces, mapping, 90.0 * q),
            mapped_all(scene.ignored, mapping, 90.0 * q), 90.0 * q, quarter[q - 1], nullptr);
    }
    // Both directions go into one tally, so every scene counts as two photos in it.
    for (double degrees : {30.0, -30.0}) {
      Mapping mapping;
      const Photo turned_photo = rolled(photo, degrees, &mapping);
      score(turned_photo, mapped_all(scene.faces, mapping, degrees),
            mapped_all(scene.ignored, mapping, degrees), degrees, rolled_tally, nullptr);
    }
  }
  if (!sheet.empty()) report.picture("detection-scenes", contact_sheet(sheet, 8, 240));
  if (!missed.empty()) report.picture("detection-flawed-scenes", contact_sheet(missed, 6, 320));
  if (!dim_sheet.empty()) report.picture("detection-dim-scenes", contact_sheet(dim_sheet, 6, 320));
  report.at_least("scenes: faces found (%)", upright.recall(), kRecorded.scenes_found);
  report.at_most("scenes: false faces a scene", upright.false_rate(), kRecorded.scene_false_faces);
  report.at_least(
      "scenes: faces under 12 degrees reported at roll 0 (%)",
      upright.upright_faces ? 100.0 * upright.upright_as_zero / upright.upright_faces : 0,
      kRecorded.upright_at_roll_zero);
  const char* turns[3] = {"90", "180", "270"};
  for (int q = 0; q < 3; ++q) {
    report.at_least(std::string("scenes turned by ") + turns[q] + ": faces found (%)",
                    quarter[q].recall(), kRecorded.turned_found[q]);
    report.at_least(std::string("scenes turned by ") + turns[q] + ": found with the right roll (%)",
                    quarter[q].found ? 100.0 * quarter[q].right_roll / quarter[q].found : 0,
                    kRecorded.turned_right_roll[q]);
  }
  report.at_least("scenes rolled by 30 either way: faces found (%)", rolled_tally.recall(),
                  kRecorded.rolled_found);
  const std::array<double, 3> scene_thirds = thirds(by_luma_scenes);
  report.note("scenes: darkest third by face luma found (%)", scene_thirds[0]);
  report.note("scenes: middle third found (%)", scene_thirds[1]);
  report.note("scenes: lightest third found (%)", scene_thirds[2]);
  report.at_most("scenes: darkest third behind the lightest (points)",
                 scene_thirds[2] - scene_thirds[0], kRecorded.scene_dark_gap);
  report.at_least("dim scenes: faces found (%)", dim.recall(), kRecorded.dim_found);
  report.at_most("dim scenes: false faces a scene", dim.false_rate(), kRecorded.dim_false_faces);
  report.note("dim scenes: behind the scenes (points)", upright.recall() - dim.recall());

  // The `check` crops: the darkest third by cheek luma against the rest, and turned faces.
  auto crops = read_face_crops(report.corpus(), Split::kCheck);
  std::vector<std::pair<double, bool>> by_luma;
  int yawed = 0, yawed_found = 0;
  for (const FaceCrop& crop : crops) {
    const Photo photo = read_photo(crop.path);
    std::vector<StillDetection> found;
    detect_still(photo, found);
    bool hit = false;
    for (const StillDetection& d : found) hit = hit || matches(d, crop.face);
    // Strongly turned faces are kept out of the luma comparison, so that the gap between dark and
    // light is not mixed with the effect of yaw.
    if (std::fabs(crop.face.yaw) > 35) {
      ++yawed;
      yawed_found += hit;
    } else {
      by_luma.push_back({cheek_luma(photo, crop.face), hit});
    }
  }
  std::sort(by_luma.begin(), by_luma.end());
  const size_t third = by_luma.size() / 3;
  double dark = 0, rest = 0;
  // Each `second` adds 0 or 1 to the side its rank puts it on. The remainder falls to the rest: 10
  // crops give 3 and 7.
  for (size_t i = 0; i < by_luma.size(); ++i) (i < third ? dark : rest) += by_luma[i].second;
  const double dark_rate = third ? 100.0 * dark / third : 0;
  const double rest_rate = by_luma.size() > third ? 100.0 * rest / (by_luma.size() - third) : 0;
  report.note("check crops: darkest third found (%)", dark_rate);
  report.note("check crops: the rest found (%)", rest_rate);
  report.at_most("check crops: darkest third behind the rest (points)", rest_rate - dark_rate,
                 kRecorded.dark_gap);
  report.at_least("check crops with a yaw above 35: found (%)",
                  yawed ? 100.0 * yawed_found / yawed : 0, kRecorded.yawed_found);

  // With both face lists empty, every detection counts as false, and the rate is false faces for
  // each photo.
  Tally backgrounds;
  for (const Background& background : read_backgrounds(report.corpus(), Split::kCheck))
    score(read_photo(background.path), {}, {}, 0, backgrounds, nullptr);
  report.at_most("check backgrounds: false faces a photo", backgrounds.false_rate(),
                 kRecorded.background_false_faces);

  // Memory: create, detect and release within a pool.
  auto within = [](const Photo& photo, int32_t bytes) {
    // The pool lives inside this buffer, so it is destroyed before the buffer goes out of scope.
    // What is returned is whether the detection ran, not whether it found a face.
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    MemHandle pool = MMemMgrCreate(buffer.data(), bytes);
    std::vector<StillDetection> found;
    const bool done = detect_still(photo, found, pool);
    MMemMgrDestroy(pool);
    return done;
  };
  // One even colour over 12 million pixels. The limit below, `20 << 20`, is 20,971,520 bytes.
  Photo skin(4000, 3000, argb_of(224, 172, 140));
  report.at_least("a 4000 x 3000 photo without a face runs within 20 MB (1 = yes)",
                  within(skin, 20 << 20), 1);
  // Takes the first scene, so the corpus must hold at least one. It is stretched to 3000 x 4000
  // whatever its own shape, as only the memory use is judged here.
  const Photo portrait = resized(read_photo(scenes.front().path), 3000, 4000);
  report.at_least("a 3000 x 4000 portrait runs within 6 MB (1 = yes)", within(portrait, 6 << 20),
                  1);
}

// Constructed at start-up, which passes `run` on under the name "detection"; no other line here
// uses the object.
const Evaluation registered("detection", run);

}  // namespace
}  // namespace quarnel
