// Makeup on `check` faces of light and dark skin, through the makeup engine's API as the
// integrated engine drives it, with all 95 landmarks and with only the descent search's 27: how
// much colour the blush lays on the cheeks, and how little on the eyes and the background, and
// how smoothly it fades.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "common/corpus.h"
#include "common/frame.h"
#include "common/makeup_style.h"
#include "common/photo_file.h"
#include "common/portraits.h"
#include "common/skin_regions.h"
#include "evaluate/evaluation.h"
#include "models/makeup_templates.h"
#include "models/skin_likelihood.h"

namespace quarnel {
namespace {

// Applies each makeup effect to a few of the lightest and darkest check faces and measures where
// and how much the colour changes. chosen_faces picks the faces, apply runs one effect on a new
// engine and a new frame, and score and mean_change_inside compare the result with the same photo
// converted to NV21 and back. evaluate_makeup repeats this with both landmark sets and keeps the
// least favourable value over all runs. Failed calls and the blush figures are held to bounds; the
// other effects are only noted. apply gives the engine its image, templates, landmarks and mask
// before the effect's own settings.
constexpr int32_t kTagBlush = 20;
constexpr uint32_t kBlushColour = 0x5A50E0;  // A warm pink, 0x00BBGGRR.

// The skin mask as the skin engine hands it: the photo reduced by a power of two until it holds at
// most 32,768 pixels, each cell the skin likelihood of its centre.
struct FaceMask {
  // Rows in `values` are padded to a multiple of 4 bytes, so an index needs that pitch and not
  // `width`.
  int width = 0, height = 0;
  std::vector<uint8_t> values;
};

FaceMask face_mask_of(const Photo& photo) {
  // The mask is at least halved. A 480 x 640 photo passes 240 x 320, which is 76,800 cells, and
  // stops at 120 x 160 with 19,200; 4000 x 3000 ends at 125 x 93.
  int scale = 2;
  while (int64_t{photo.width / scale} * (photo.height / scale) > 32768) scale *= 2;
  FaceMask mask{photo.width / scale, photo.height / scale, {}};
  // A width of 125 gives a pitch of 128. apply computes the same value for the engine, so the two
  // must change together.
  const int pitch = (mask.width + 3) & ~3;
  mask.values.assign(static_cast<size_t>(pitch) * mask.height, 0);
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      // One pixel stands for the whole cell. The sides were rounded down, so the centre of the
      // last cell still lies inside the photo.
      mask.values[static_cast<size_t>(y) * pitch + x] = quarnel_skin_likelihood[skin_cell(
          photo.at(x * scale + scale / 2, y * scale + scale / 2))];
    }
  }
  // The skin engine smooths its mask; a 5 x 5 box mean does as much here.
  std::vector<uint8_t> smooth(mask.values.size(), 0);
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      int sum = 0, count = 0;
      // The window is cut at the borders and divided by the cells it really holds: 25 inside, 9 in
      // a corner. Dividing by 25 throughout would darken the mask's edge.
      for (int v = std::max(0, y - 2); v <= std::min(mask.height - 1, y + 2); ++v) {
        for (int u = std::max(0, x - 2); u <= std::min(mask.width - 1, x + 2); ++u) {
          sum += mask.values[static_cast<size_t>(v) * pitch + u];
          ++count;
        }
      }
      smooth[static_cast<size_t>(y) * pitch + x] = static_cast<uint8_t>(sum / count);
    }
  }
  // The means went to a second buffer, because writing them in place would feed smoothed cells
  // into their neighbours.
  mask.values = std::move(smooth);
  return mask;
}

// The photo is filled in even when the call failed, so `result` has to be checked separately.
struct Made {
  Photo photo;
  int32_t result;
};

enum class Effect { kBlush, kLips, kGloss, kEyes, kTattoo, kShadow };

// These names begin the picture files, so two effects with the same name would overwrite each
// other's pictures.
const char* name_of(Effect effect) {
  switch (effect) {
    case Effect::kBlush:
      return "blush";
    case Effect::kLips:
      return "lips";
    case Effect::kGloss:
      return "gloss";
    case Effect::kEyes:
      return "eyes";
    case Effect::kTattoo:
      return "tattoo";
    case Effect::kShadow:
      return "shadow";
  }
  return "";
}

using Style = std::map<int32_t, std::unique_ptr<StyleFeature>>;

// One effect through the API, as the integrated engine drives it, on a copy of the photo.
Made apply(const Photo& photo, const std::array<Point, kLandmarkCount>& landmarks,
           const Style& style, Effect effect, Layout layout = Layout::kNv21) {
  // The frame holds its own converted copy of the photo. `image` describes that frame's pixels,
  // which is how the engine's changes reach the photo returned at the end.
  Frame frame(photo, layout);
  Offscreen image = frame.interior();
  image.format = layout == Layout::kNv21 ? kMakeupNv21 : kMakeupYuyv;
  // Each call gets its own engine, so no setting of one effect carries over to the next.
  MakeupEngine* engine = nullptr;
  QFM_InitialEngine(nullptr, &engine);
  QFM_SetInputImage(engine, &image);
  QFM_EnableAdaptiveLipMask(engine, 1);
  QFM_SetModelData(engine, quarnel_makeup_templates,
                   static_cast<int32_t>(quarnel_makeup_templates_size));
  // The tuning call receives a writable pointer, so it works on a copy; the same copy then goes in
  // as the outline.
  std::array<Point, kLandmarkCount> points = landmarks;
  QFM_AutoTuneOutlinePts(engine, points.data(), kLandmarkCount);
  QFM_SetInputFaceOutline(engine, points.data(), kLandmarkCount);
  // The mask passed below points into this object's values, so it must outlive the engine's use of
  // them; as a local it lasts until after the engine is released.
  const FaceMask face = face_mask_of(photo);
  const Offscreen mask = {kMakeupGray,
                          face.width,
                          face.height,
                          {const_cast<uint8_t*>(face.values.data())},
                          {(face.width + 3) & ~3}};
  QFM_SetFaceMask(engine, &mask);
  int32_t result = kOk;
  // A tag absent from the style throws, which ends the evaluation and is reported by main.
  const auto feature = [&](int32_t tag) -> const StyleFeature& { return *style.at(tag); };
  switch (effect) {
    case Effect::kBlush: {
      QFM_SetBlushModel(engine, &feature(kTagBlush).model);
      // Level and colours are fixed here, so only the blush model comes from the style.
      QFM_SetBlushIntensity(engine, 70);
      const uint32_t colours[2] = {0x00FFFFFF, kBlushColour};
      QFM_SetBlushMultiColor(engine, colours, 2);
      result = QFM_Blush(engine, &image);
      break;
    }
    case Effect::kLips:
    case Effect::kGloss:
      // Lipstick and gloss share one engine call. The lips run uses both of the style's levels;
      // the gloss run sets the lipstick to 0 and the gloss to 100, so that the luma it gains is
      // not mixed with the lipstick's colour.
      QFM_SetLipStickIntensity(engine, effect == Effect::kLips ? feature(21).level : 0);
      QFM_SetLipStickColor(engine, feature(21).colours.at(0));
      QFM_SetLipGlossIntensity(engine, effect == Effect::kGloss ? 100 : feature(22).level);
      result = QFM_LipStick(engine, &image);
      break;
    case Effect::kEyes:
      QFM_SetUpperEyeLineModel(engine, &feature(15).model);
      QFM_SetLowerEyeLineModel(engine, &feature(16).model);
      QFM_SetEyeLineIntensity(engine, feature(15).level);
      QFM_SetEyeLineColor(engine, feature(15).colours.at(0));
      QFM_EnableLowerEyeLine(engine, 1);
      result = QFM_EyeLine(engine, &image);
      QFM_SetUpperEyeLashModel(engine, &feature(17).model);
      QFM_SetLowerEyeLashModel(engine, &feature(18).model);
      QFM_SetLashIntensity(engine, feature(17).level);
      QFM_SetEyeLashColor(engine, feature(17).colours.at(0));
      QFM_EnableLowerEyeLash(engine, 1);
      // Lashes are drawn over the liner in the same image, and only if the liner succeeded, so
      // `result` keeps the first error.
      if (result == kOk) result = QFM_EyeLash(engine, &image);
      break;
    case Effect::kShadow: {
      const StyleFeature& shadow = feature(19);
      QFM_SetEyeShadowModel(engine, &shadow.model);
      // The style holds one level for the shadow, which is given to both entries.
      const int32_t levels[2] = {shadow.level, shadow.level};
      QFM_SetEyeShadowMultiIntensity(engine, levels, 2);
      QFM_SetEyeShadowMultiColor(engine, shadow.colours.data(),
                                 static_cast<int32_t>(shadow.colours.size()));
      const int32_t sparkle[4] = {80, 80, 0, 0};
      QFM_SetEyeSparkleMultiIntensity(engine, sparkle, 2);
      QFM_SetEyeGlitterIntensity(engine, 100);
      result = QFM_EyeShadow(engine, &image);
      break;
    }
    case Effect::kTattoo:
      QFM_SetLipTattoosModel(engine, &feature(23).model);
      QFM_SetLipTattoosIntensity(engine, 60);
      result = QFM_LipTattoos(engine, &image);
      break;
  }
  QFM_UnInitialEngine(engine);
  return {frame.to_photo(), result};
}

// The change of the photo's colour at each pixel: the largest channel difference.
std::vector<int> change_map(const Photo& before, const Photo& after) {
  // Both photos must have the same size, since they are compared index by index.
  std::vector<int> change(before.argb.size());
  for (size_t i = 0; i < change.size(); ++i) {
    int largest = 0;
    // The shifts 0, 8 and 16 cover blue, green and red; alpha is left out.
    for (int shift = 0; shift < 24; shift += 8) {
      largest = std::max(largest, std::abs(static_cast<int>((before.argb[i] >> shift) & 0xFF) -
                                           static_cast<int>((after.argb[i] >> shift) & 0xFF)));
    }
    change[i] = largest;
  }
  return change;
}

// Whether a point lies inside the polygon of the given landmark slots.
bool inside(const std::array<Point, kLandmarkCount>& points, const int* slots, int count, double x,
            double y) {
  // Even-odd rule: `in` flips at each edge that crosses the point's row to its right, so an odd
  // number of crossings means inside. The slots must follow the outline in order; the last is
  // joined to the first.
  bool in = false;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    const Point a = points[slots[i]], b = points[slots[j]];
    // The first test skips horizontal edges, which also keeps the divisor from being 0. Being
    // strict on one side only, it counts a corner shared by two edges once.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / double(b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The cheek values should be high and the others low, which is why evaluate_makeup keeps the
// minimum of the former and the maximum of the latter.
struct BlushScore {
  double left_cheek = 0, right_cheek = 0;  // Mean change over a patch of each cheek.
  int eye_change = 0;                      // Largest change inside either eye opening.
  double background_share = 0;             // % of pixels outside the face box that changed.
  double roughness = 0;                    // 99th percentile of neighbour steps of the change.
};

// `before` has to be the round trip through NV21; against the source photo the loss of the
// conversion itself would count as makeup. The regions come from the full label, even if the
// engine was given fewer landmarks.
BlushScore score(const Photo& before, const Photo& after, const FaceLabel& face) {
  const std::vector<int> change = change_map(before, after);
  const auto points = face.points();
  const auto at = [&](int x, int y) { return change[static_cast<size_t>(y) * before.width + x]; };
  BlushScore out;
  // A side of 300 gives a radius of 15, hence a patch of 31 x 31 pixels.
  const int radius = std::max(2, static_cast<int>(face.side / 20));
  double* cheeks[2] = {&out.left_cheek, &out.right_cheek};
  const Point centres[2] = {midpoint(points[39], points[75]), midpoint(points[57], points[81])};
  for (int side = 0; side < 2; ++side) {
    // Below the outer eye corner, a third of the way to the mouth's height, and in from the
    // contour.
    const Point eye = points[side == 0 ? 39 : 57], mouth = points[side == 0 ? 75 : 81];
    // With the eye corner at (100, 200) and the mouth corner at (160, 350) the patch is centred on
    // (120, 260): a third of the way across and two fifths of the way down.
    const Point cheek = {(eye.x * 2 + mouth.x) / 3, (eye.y * 3 + mouth.y * 2) / 5};
    (void)centres;
    double sum = 0;
    int count = 0;
    for (int y = cheek.y - radius; y <= cheek.y + radius; ++y) {
      for (int x = cheek.x - radius; x <= cheek.x + radius; ++x) {
        if (x < 0 || y < 0 || x >= before.width || y >= before.height) continue;
        sum += at(x, y);
        ++count;
      }
    }
    *cheeks[side] = sum / std::max(count, 1);
  }
  static constexpr int kLeftEye[12] = {39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
  static constexpr int kRightEye[12] = {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
  // The box is widened by a tenth of the side, so blush just past the face's edge is not taken for
  // background.
  const Rect box =
      inflate(face.box(), static_cast<int>(face.side * 0.1f), static_cast<int>(face.side * 0.1f));
  int64_t outside = 0, outside_changed = 0;
  std::vector<int> steps;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      if (inside(points, kLeftEye, 12, x, y) || inside(points, kRightEye, 12, x, y)) {
        out.eye_change = std::max(out.eye_change, at(x, y));
      }
      if (!contains(box, Point{x, y})) {
        ++outside;
        // Differences of 1 or 2 are not counted as a change.
        outside_changed += at(x, y) > 2;
      }
      // Pixels two apart share the parity of their chroma samples.
      if (x + 2 < before.width && (at(x, y) > 0 || at(x + 2, y) > 0)) {
        // Pairs in which neither pixel changed are left out. They can make up most of the photo
        // and would pull the 99th percentile towards 0, hiding a hard edge.
        steps.push_back(std::abs(at(x + 2, y) - at(x, y)));
      }
    }
  }
  out.background_share = 100.0 * outside_changed / std::max<int64_t>(outside, 1);
  if (!steps.empty()) {
    // The index stays below the size for any list that is not empty: 200 steps give 198.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    out.roughness = steps[steps.size() * 99 / 100];
  }
  return out;
}

// Faces for the pictures: frontal, well labelled and large, the lightest and the darkest.
std::vector<FaceCrop> chosen_faces(const std::string& corpus) {
  std::vector<std::pair<double, FaceCrop>> candidates;
  for (const FaceCrop& crop : read_face_crops(corpus, Split::kCheck)) {
    if (std::abs(crop.face.yaw) > 12 || std::abs(crop.face.roll) > 10 || crop.face.doubt > 2.5 ||
        crop.face.side < 150) {
      continue;
    }
    candidates.emplace_back(cheek_luma(read_photo(crop.path), crop.face), crop);
    // Each candidate's photo has to be read for its luma, so the search ends at 160 instead of
    // going through the whole corpus.
    if (candidates.size() >= 160) break;
  }
  // Ascending, so the darkest faces come first. The comparison names the luma alone, because
  // comparing whole pairs would require an order on FaceCrop.
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FaceCrop> faces;
  const size_t n = candidates.size();
  // For small n the subtractions wrap round to huge values, which the test below rejects. With
  // fewer than six candidates a face can be taken twice: four give 0, 1, 2, 3, 2, 1.
  for (size_t index : {size_t{0}, size_t{1}, size_t{2}, n - 1, n - 2, n - 3}) {
    if (index < n) faces.push_back(candidates[index].second);
  }
  return faces;
}

// Both photos are expected to have the size of the first.
Photo side_by_side(const Photo& a, const Photo& b) {
  Photo both(a.width * 2, a.height);
  paste(both, a, {0, 0});
  paste(both, b, {a.width, 0});
  return both;
}

// The mean luma change over the points inside a polygon of landmark slots.
template <size_t N>
double mean_change_inside(const Photo& before, const Photo& after,
                          const std::array<Point, kLandmarkCount>& points, const int (&slots)[N],
                          bool luma) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      if (!inside(points, slots, static_cast<int>(N), x, y)) continue;
      const auto y_of = [](uint32_t argb) {
        return 0.299 * ((argb >> 16) & 0xFF) + 0.587 * ((argb >> 8) & 0xFF) + 0.114 * (argb & 0xFF);
      };
      // With `luma` the change keeps its sign, so gains and losses cancel. Otherwise it is the sum
      // of the absolute red and green changes, without blue: red 180 to 200 and green 120 to 90
      // give 50, where the luma change is about -11.6.
      const double change = luma ? y_of(after.at(x, y)) - y_of(before.at(x, y))
                                 : std::abs(static_cast<int>((after.at(x, y) >> 16) & 0xFF) -
                                            static_cast<int>((before.at(x, y) >> 16) & 0xFF)) +
                                       std::abs(static_cast<int>((after.at(x, y) >> 8) & 0xFF) -
                                                static_cast<int>((before.at(x, y) >> 8) & 0xFF));
      sum += change;
      ++count;
    }
  }
  return count ? sum / count : 0;
}

void evaluate_makeup(Report& report) {
  // The blush uses this style; the other effects take their features from the fuller one below.
  const Style defaults = read_style_features(read_file(project_path("assets/visage_fx/style.cng")));
  const Style full = read_style_features(read_file(project_path("example/styles/full.cng")));
  double worst_cheek = 1e9, worst_eye = 0, worst_background = 0, worst_roughness = 0;
  double weakest_lips = 1e9, most_skin = 0, weakest_gloss = 1e9, weakest_lid = 1e9;
  double most_outside_mouth = 0;
  int failures = 0, index = 0;
  static constexpr int kOuterLips[12] = {75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86};
  static constexpr int kUpperLid[6] = {39, 40, 41, 42, 43, 44};
  for (const FaceCrop& crop : chosen_faces(report.corpus())) {
    Photo photo = read_photo(crop.path);
    FaceLabel face = crop.face;
    // Small crops are enlarged, as a phone photo shows a face.
    if (photo.width < 480) {
      // A crop 240 wide is doubled, and the label is scaled by the same factor so that its
      // landmarks still fit the photo.
      const double factor = 480.0 / photo.width;
      const int width = 480, height = static_cast<int>(photo.height * factor);
      photo = resized(photo, width, height);
      face = face.mapped(Mapping::similarity({0, 0}, {0, 0}, factor, 0));
    }
    // The baseline for every comparison below: the photo after the conversion that apply also puts
    // it through, but without makeup.
    const Photo round_trip = Frame(photo, Layout::kNv21).to_photo();
    const auto all_points = face.points();
    for (const bool all : {true, false}) {
      // Only the engine sees the reduced landmarks; measuring uses `all_points` in both cases, so
      // the two runs are judged on the same regions.
      const auto landmarks = all ? face.points() : face.descent_points();
      const std::string suffix = std::to_string(index) + (all ? "_95" : "_27");
      const Made blushed = apply(photo, landmarks, defaults, Effect::kBlush);
      failures += blushed.result != kOk;
      const BlushScore s = score(round_trip, blushed.photo, face);
      worst_cheek = std::min({worst_cheek, s.left_cheek, s.right_cheek});
      worst_eye = std::max<double>(worst_eye, s.eye_change);
      worst_background = std::max(worst_background, s.background_share);
      worst_roughness = std::max(worst_roughness, s.roughness);
      report.picture("blush_" + suffix, side_by_side(round_trip, blushed.photo));
      // Tattoo and shadow are only checked for failure and drawn; lips, gloss and eyes also give
      // figures.
      for (const Effect effect :
           {Effect::kLips, Effect::kGloss, Effect::kEyes, Effect::kTattoo, Effect::kShadow}) {
        // Sparkle and glitter show on packed Y0 U Y1 V only.
        const Layout layout = effect == Effect::kShadow ? Layout::kYuyv : Layout::kNv21;
        const Made made = apply(photo, landmarks, full, effect, layout);
        failures += made.result != kOk;
        report.picture(std::string(name_of(effect)) + "_" + suffix,
                       side_by_side(round_trip, made.photo));
        const std::vector<int> change = change_map(round_trip, made.photo);
        if (effect == Effect::kLips) {
          weakest_lips = std::min(weakest_lips, mean_change_inside(round_trip, made.photo,
                                                                   all_points, kOuterLips, false));
          // Skin: nothing beyond a tenth of the face's side from the mouth's box changes.
          Rect mouth = {all_points[75].x, all_points[78].y, all_points[81].x, all_points[84].y};
          // A side of 300 adds 30 pixels round the mouth, so the soft edge of the lipstick is not
          // counted as colour on the skin.
          mouth =
              inflate(mouth, static_cast<int>(face.side / 10), static_cast<int>(face.side / 10));
          int64_t outside = 0, changed = 0;
          for (int y = 0; y < photo.height; ++y) {
            for (int x = 0; x < photo.width; ++x) {
              if (contains(mouth, Point{x, y})) continue;
              ++outside;
              changed += change[static_cast<size_t>(y) * photo.width + x] > 2;
            }
          }
          most_outside_mouth = std::max(most_outside_mouth, 100.0 * changed / outside);
          // A single pixel halfway between an outer eye corner and a mouth corner, tested for
          // lipstick that strayed.
          const Point cheek = midpoint(all_points[39], all_points[75]);
          most_skin = std::max<double>(
              most_skin, change[static_cast<size_t>(cheek.y) * photo.width + cheek.x]);
        }
        if (effect == Effect::kGloss) {
          weakest_gloss = std::min(weakest_gloss, mean_change_inside(round_trip, made.photo,
                                                                     all_points, kOuterLips, true));
        }
        if (effect == Effect::kEyes) {
          double sum = 0;
          for (int slot : {40, 41, 42, 43}) {
            const Point lid = all_points[slot];
            // Reads one pixel at each of four upper lid landmarks, so the figure depends on how
            // closely liner and lashes follow the lid line.
            sum += change[static_cast<size_t>(lid.y) * photo.width + lid.x];
          }
          weakest_lid = std::min(weakest_lid, sum / 4);
          (void)kUpperLid;
        }
      }
    }
    ++index;
  }
  // The five figures from here can fail the run; the notes after them are only printed.
  report.at_most("makeup: calls that failed", failures, 0);
  report.at_least("makeup: blush, smaller mean change of the two cheek patches", worst_cheek, 4.0);
  report.at_most("makeup: blush, largest change inside an eye opening", worst_eye, 4);
  report.at_most("makeup: blush, % of pixels changed outside the face box", worst_background, 0.0);
  report.at_most("makeup: blush, 99th percentile step of the change between neighbours",
                 worst_roughness, 10);
  report.note("makeup: lipstick, weakest mean change inside the outer lip line", weakest_lips);
  report.note("makeup: lipstick, % of pixels changed away from the mouth", most_outside_mouth);
  report.note("makeup: lipstick, largest change at a cheek point", most_skin);
  report.note("makeup: gloss, weakest mean luma gain inside the outer lip line", weakest_gloss);
  report.note("makeup: liner and lashes, weakest mean change at the upper lid", weakest_lid);
}

const Evaluation registered("makeup", evaluate_makeup);

}  // namespace
}  // namespace quarnel
