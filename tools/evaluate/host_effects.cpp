// The measures of host_effects.h.
#include "evaluate/host_effects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/landmark_slots.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/portraits.h"
#include "common/skin_regions.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

// Measures what a host effect does to photos of two sizes, by comparing its result at each level
// with its result at level 0, so that whatever the host's road changes by itself cancels out.
// run_host_effect leads: samples_of builds the photos with their labels, measure_photo compares
// whole images and hands each measured face to measure_face, and the figures then go to the
// caller's judge. The facade has to be started before the first effect and again after a failed
// one. difference_gain is shared by the picture code and is set at the start of a run.
struct Size {
  const char* name;
  int width;
  int height;
  int faces;   // `check` faces posed at this size.
  int scenes;  // Scenes brought to this many pixels.
};
// The position in this table is the size index that a judge receives, so the order is part of its
// contract.
constexpr Size kSizes[] = {{"1 MP", 1152, 864, 48, 40}, {"12 MP", 4000, 3000, 12, 10}};

// samples_of leaves `faces` with at least one entry, which the pictures rely on when they take the
// first.
struct Sample {
  Photo photo;
  std::vector<FaceLabel> faces;   // Those measured: frontal enough and large enough.
  std::vector<FaceLabel> others;  // The scene's other faces, which the effects may treat too.
};

// Both edges are clamped to the same range, so a rectangle wholly outside becomes empty instead of
// inverted: left -50 and right -10 both turn into 0, and loops over it do nothing.
Rect clipped(const Rect& r, int width, int height) {
  return {std::clamp(r.left, 0, width), std::clamp(r.top, 0, height), std::clamp(r.right, 0, width),
          std::clamp(r.bottom, 0, height)};
}

Rect grown(const Rect& r, double by) {
  const int d = static_cast<int>(std::lround(by));
  return {r.left - d, r.top - d, r.right + d, r.bottom + d};
}

// Right and bottom are exclusive, as in the loops over rectangles here.
bool contains(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The pixels within `radius` of the centre that lie in the image. The result can be empty: round
// (10.5, 10.5) with radius 0.4 the nearest pixels are 0.71 away.
std::vector<Point> disc(Position centre, double radius, int width, int height) {
  std::vector<Point> pixels;
  for (int y = static_cast<int>(centre.y - radius); y <= centre.y + radius; ++y) {
    for (int x = static_cast<int>(centre.x - radius); x <= centre.x + radius; ++x) {
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      if (std::hypot(x - centre.x, y - centre.y) <= radius) pixels.push_back({x, y});
    }
  }
  return pixels;
}

// The iris disc of each eye: about the iris's own size, round the eye's centre.
std::vector<Point> iris(const FaceLabel& face, SlotRange eye, int top, int bottom, int width,
                        int height) {
  // The radius follows the opening between the lids: 20 pixels give a radius of 9, and a narrowed
  // eye gets a smaller disc.
  const double radius = 0.45 * distance(face.landmarks[top], face.landmarks[bottom]);
  return disc(mean_of(face, eye), radius, width, height);
}

// The middle of the upper and of the lower lip.
std::vector<Point> lip_centres(const FaceLabel& face, int width, int height) {
  const auto& at = face.landmarks;
  // The thinner lip sets the radius for both discs, and a quarter of its thickness keeps them off
  // the lip's edges: lips 12 and 16 pixels thick give a radius of 3. Taking each lip by itself
  // leaves out what an open mouth shows.
  const double radius = 0.25 * std::min(distance(at[kUpperLipTop], at[kInnerLipTop]),
                                        distance(at[kLowerLipBottom], at[kInnerLipBottom]));
  std::vector<Point> pixels;
  for (const auto& [a, b] :
       {std::pair{kUpperLipTop, kInnerLipTop}, std::pair{kLowerLipBottom, kInnerLipBottom}}) {
    const Position centre{(at[a].x + at[b].x) / 2, (at[a].y + at[b].y) / 2};
    const std::vector<Point> part = disc(centre, radius, width, height);
    pixels.insert(pixels.end(), part.begin(), part.end());
  }
  return pixels;
}

// Distance from neutral grey, which is 128 in both channels: U 131 and V 132 give 5.
double chroma_of(int u, int v) { return std::hypot(u - 128, v - 128); }

// The start value lies below the lowest possible difference of two bytes, -255, so the first pixel
// looked at replaces it.
struct Worst {
  int value = -256;
  Point where{};
};

// Adds one face's figures to `f`. Each region is measured only if it holds enough pixels, so the
// lists can differ in length and their entries do not line up by face. `away` holds the enlarged
// boxes of all the sample's labelled faces, this one included.
void measure_face(const Nv21Photo& before, const Nv21Photo& after, const Photo& photo,
                  const FaceLabel& face, const std::vector<Rect>& away, EffectFigures& f) {
  const int w = before.width, h = before.height;
  for (const auto& [eye, top, bottom] :
       {std::tuple{kLeftEyeSlots, kLeftEyeTop, kLeftEyeBottom},
        std::tuple{kRightEyeSlots, kRightEyeTop, kRightEyeBottom}}) {
    std::vector<Point> pixels = iris(face, eye, top, bottom, w, h);
    if (pixels.size() < 12) continue;
    // The pixels are ranked by their luma before the effect, so a highlight that the effect dims
    // stays among those measured.
    std::sort(pixels.begin(), pixels.end(),
              [&](Point a, Point b) { return before.y(a.x, a.y) > before.y(b.x, b.y); });
    // The brightest thirty-third, but at least three: a disc of 254 pixels leaves 7, one of 12
    // leaves 3. The size check above guarantees that this only shortens the list.
    pixels.resize(std::max<size_t>(3, pixels.size() / 33));
    double sum = 0;
    int worst = 255;
    for (const Point p : pixels) {
      const int d = after.y(p.x, p.y) - before.y(p.x, p.y);
      sum += d;
      // The lowest signed change; it is positive when even the least affected pixel rose.
      worst = std::min(worst, d);
    }
    f.catch_light.push_back(sum / static_cast<double>(pixels.size()));
    f.catch_worst.push_back(worst);
  }

  const Rect box = face.box();
  const double side = face.side;
  double luma = 0, shift = 0, dv = 0, du = 0;
  int count = 0, grey = 0;
  // Two strips as high as the box, from 0.25 to 0.8 of the side away from it. The `away` test then
  // removes what lies within 0.35 of the side, so a face with side 200 is measured from 70 to 160
  // pixels out.
  for (const Rect& part : {Rect{box.left - static_cast<int>(0.8 * side), box.top,
                                box.left - static_cast<int>(0.25 * side), box.bottom},
                           Rect{box.right + static_cast<int>(0.25 * side), box.top,
                                box.right + static_cast<int>(0.8 * side), box.bottom}}) {
    const Rect r = clipped(part, w, h);
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (std::any_of(away.begin(), away.end(), [&](const Rect& a) { return contains(a, x, y); }))
          continue;
        luma += after.y(x, y) - before.y(x, y);
        ++count;
        // Luma counts on every pixel that gets here, chroma only where the baseline is nearly
        // grey, since a tint shows there without being mixed with the background's own colour.
        if (chroma_of(before.u(x, y), before.v(x, y)) > 4) continue;
        dv += after.v(x, y) - before.v(x, y);
        du += after.u(x, y) - before.u(x, y);
        // `shift` sums magnitudes while `dv` and `du` keep their signs: V changes of +2 and -2
        // average to 0 in `dv` but to 2 in `shift`.
        shift += std::hypot(after.u(x, y) - before.u(x, y), after.v(x, y) - before.v(x, y));
        ++grey;
      }
    }
  }
  if (count > 0) f.beside_luma.push_back(luma / count);
  if (grey > 100) {
    f.grey_shift.push_back(shift / grey);
    f.grey_v.push_back(dv / grey);
    f.grey_u.push_back(du / grey);
  }

  // The band under the chin, starting a little below the box so that the jaw stays out: with side
  // 200 it runs from 30 to 200 pixels beneath it.
  const Rect below = clipped({box.left, box.bottom + static_cast<int>(0.15 * side), box.right,
                              box.bottom + static_cast<int>(side)},
                             w, h);
  int dimmed = 0, worst = 0;
  // `count` still holds the strips' pixels and has to start again for this band.
  count = 0;
  for (int y = below.top; y < below.bottom; ++y) {
    for (int x = below.left; x < below.right; ++x) {
      const int d = after.y(x, y) - before.y(x, y);
      dimmed += d <= -3;
      worst = std::min(worst, d);
      ++count;
    }
  }
  if (count > 0) {
    f.clothing_dimmed.push_back(100.0 * dimmed / count);
    // `worst` starts at 0 and only falls, so the figure is the size of the drop, and 0 where
    // nothing darkened.
    f.clothing_worst.push_back(-worst);
  }

  const std::vector<Point> lips = lip_centres(face, w, h);
  if (!lips.empty()) {
    double y = 0, c = 0, u = 0, v = 0;
    for (const Point p : lips) {
      y += after.y(p.x, p.y) - before.y(p.x, p.y);
      // The difference of two chroma strengths: it shows the lips growing more or less vivid,
      // while a change of hue at equal strength reads as 0 and appears in the U and V sums
      // instead.
      c += chroma_of(after.u(p.x, p.y), after.v(p.x, p.y)) -
           chroma_of(before.u(p.x, p.y), before.v(p.x, p.y));
      u += after.u(p.x, p.y) - before.u(p.x, p.y);
      v += after.v(p.x, p.y) - before.v(p.x, p.y);
    }
    const auto n = static_cast<double>(lips.size());
    f.lip_luma.push_back(y / n);
    f.lip_chroma.push_back(c / n);
    f.lip_u.push_back(u / n);
    f.lip_v.push_back(v / n);
  }

  // The skin is found on the source photo, not on either result, so the effect cannot alter which
  // pixels are compared.
  const std::vector<Point> skin = face_skin_pixels(photo, face);
  if (skin.size() > 100) {
    std::vector<double> was, now;
    double change = 0;
    for (const Point p : skin) {
      was.push_back(before.y(p.x, p.y));
      now.push_back(after.y(p.x, p.y));
      change += now.back() - was.back();
    }
    // The two percentiles are taken separately, so they compare the brightest skin of each image
    // and not the same pixels: a top of 230 that becomes 221 gives 9. A fall is positive here,
    // whereas in skin_luma a rise is.
    f.skin_top.push_back(percentile_of(was, 0.99) - percentile_of(now, 0.99));
    f.skin_luma.push_back(change / static_cast<double>(skin.size()));
  }
}

// How much stronger the pictures draw a luma change than it is: shine removal's are small and
// local, brightening's large and everywhere.
int difference_gain = 8;

// Before, after and their luma difference side by side, enlarged so that the pixels show. The
// difference is grey where nothing changed, lighter where the luma rose and darker where it fell.
Photo side_by_side(const Nv21Photo& before, const Nv21Photo& after, const Rect& rect, int zoom) {
  // Clipped first, because the crops and the offsets into the two images must start at the same
  // corner.
  const Rect r = clipped(rect, before.width, before.height);
  const Photo a = cropped(before.photo(), r);
  const Photo b = cropped(after.photo(), r);
  Photo change(a.width, a.height);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const int d = after.y(r.left + x, r.top + y) - before.y(r.left + x, r.top + y);
      // With a gain of 8 a drop of 5 draws as 88, and a rise of 16 or more is plain white.
      const int grey = std::clamp(128 + difference_gain * d, 0, 255);
      change.at(x, y) = argb_of(grey, grey, grey);
    }
  }
  // The white fill shows through as a gap of 4 pixels between the three panels.
  Photo all(a.width * 3 + 8, a.height, 0xFFFFFFFF);
  paste(all, a, {0, 0});
  paste(all, b, {a.width + 4, 0});
  paste(all, change, {2 * a.width + 8, 0});
  return zoom == 1 ? all : resized(all, all.width * zoom, all.height * zoom);
}

// Whole-image figures first, then those of each measured face.
void measure_photo(const Nv21Photo& before, const Nv21Photo& after, const Sample& sample,
                   EffectFigures& f) {
  std::vector<Rect> away;
  // The unmeasured faces are excluded too, since the effect may treat them and that would
  // otherwise count as change in the background.
  for (const auto* faces : {&sample.faces, &sample.others}) {
    for (const FaceLabel& face : *faces) away.push_back(grown(face.box(), 0.35 * face.side));
  }
  Worst rise, rise_outside;
  int changed = 0, outside = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      const int d = after.y(x, y) - before.y(x, y);
      // This must precede the `away` test: the largest rise is sought over the whole photo, faces
      // included.
      if (d > rise.value) rise = {d, {x, y}};
      if (std::any_of(away.begin(), away.end(), [&](const Rect& a) { return contains(a, x, y); }))
        continue;
      ++outside;
      // A chroma sample serves 2 x 2 pixels, so one changed sample counts four pixels. Differences
      // of 1 are ignored.
      changed += std::abs(d) >= 2 || std::abs(after.u(x, y) - before.u(x, y)) >= 2 ||
                 std::abs(after.v(x, y) - before.v(x, y)) >= 2;
      if (d > rise_outside.value) rise_outside = {d, {x, y}};
    }
  }
  f.rise.push_back(rise.value);
  // Enlarged boxes may cover the whole photo; it then adds no entry instead of a division by zero.
  if (outside > 0) {
    f.rise_outside.push_back(rise_outside.value);
    f.changed_outside.push_back(100.0 * changed / outside);
  }
  // The field starts at -1, so a photo whose largest rise is 0 already supplies a crop, and
  // run_host_effect can read a value of 0 or more as a crop being present.
  if (rise.value > f.worst_rise) {
    f.worst_rise = rise.value;
    f.worst_rise_crop = side_by_side(
        before, after, {rise.where.x - 48, rise.where.y - 48, rise.where.x + 48, rise.where.y + 48},
        4);
  }
  for (const FaceLabel& face : sample.faces)
    measure_face(before, after, sample.photo, face, away, f);
}

// The face with what lies beside it, each eye and the lips, before and after.
void pictures(const Nv21Photo& before, const Nv21Photo& after, const FaceLabel& face,
              const std::string& name, Report& report) {
  report.picture(name + "-face",
                 side_by_side(before, after, grown(face.box(), 0.6 * face.side), 1));
  const auto& at = face.points();
  const int pad = static_cast<int>(0.06 * face.side);
  const auto part = [&](const std::string& what, Rect rect) {
    rect = grown(rect, pad);
    // The zoom aims at about 360 pixels for one panel: a part 80 wide is enlarged 4 times, and one
    // wider than 360 is left as it is.
    report.picture(name + "-" + what,
                   side_by_side(before, after, rect, std::max(1, 360 / rect.width())));
  };
  // The outer corner is the left edge for this eye and the right edge for the other, which keeps
  // both rectangles the right way round.
  part("eye-left",
       {at[kLeftEyeOuter].x, at[kLeftEyeTop].y, at[kLeftEyeInner].x, at[kLeftEyeBottom].y});
  part("eye-right",
       {at[kRightEyeInner].x, at[kRightEyeTop].y, at[kRightEyeOuter].x, at[kRightEyeBottom].y});
  part("lips", {at[kMouthLeft].x, at[kUpperLipTop].y, at[kMouthRight].x, at[kLowerLipBottom].y});
}

// Posed single faces come first, then scenes, so the early indices that run_host_effect draws are
// posed faces when there are enough of them.
std::vector<Sample> samples_of(const Size& size, Report& report) {
  std::vector<Sample> samples;
  std::vector<FaceCrop> frontal;
  for (const FaceCrop& crop : read_face_crops(report.corpus(), Split::kCheck)) {
    if (std::abs(crop.face.yaw) <= 20 && std::abs(crop.face.roll) <= 10) frontal.push_back(crop);
  }
  // Steps through the whole list instead of taking its start: 500 frontal faces for 48 places give
  // every tenth. With fewer faces than places each one is used.
  const size_t stride = std::max<size_t>(1, frontal.size() / size.faces);
  for (size_t i = 0; i < frontal.size() && std::ssize(samples) < size.faces; i += stride) {
    const FaceLabel& face = frontal[i].face;
    // Brings the face's side to a third of the photo's width: at 1152 wide that is 384 pixels, so
    // a side of 200 is enlarged 1.92 times.
    const double scale = size.width / 3.0 / face.side;
    const Mapping mapping =
        Mapping::similarity(face.centre, {size.width / 2.0F, size.height / 2.0F}, scale, 0);
    samples.push_back({warped(read_photo(frontal[i].path), mapping, size.width, size.height),
                       {face.mapped(mapping)},
                       {}});
  }
  const std::vector<Scene> scenes = read_scenes(report.corpus());
  int taken = 0;
  // The stride allows for twice as many scenes as needed, because those without a measurable face
  // are skipped: 400 scenes for 40 places give a stride of 5 and 80 candidates.
  const size_t scene_stride = std::max<size_t>(1, scenes.size() / (2 * size.scenes));
  for (size_t i = 0; i < scenes.size() && taken < size.scenes; i += scene_stride) {
    const Photo original = read_photo(scenes[i].path);
    const double scale =
        std::sqrt(static_cast<double>(size.width) * size.height / original.width / original.height);
    Sample sample;
    for (const FaceLabel& face : scenes[i].faces) {
      // The side is tested after scaling, so a face too small to measure at 1 megapixel can
      // qualify at 12.
      const FaceLabel mapped = face.mapped(Mapping::similarity({0, 0}, {0, 0}, scale, 0));
      (std::abs(face.yaw) <= 30 && mapped.side >= 96 ? sample.faces : sample.others)
          .push_back(mapped);
    }
    for (const FaceLabel& face : scenes[i].ignored) {
      sample.others.push_back(face.mapped(Mapping::similarity({0, 0}, {0, 0}, scale, 0)));
    }
    if (sample.faces.empty()) continue;
    sample.photo = resized(original, static_cast<int>(original.width * scale) & ~1,
                           static_cast<int>(original.height * scale) & ~1);
    samples.push_back(std::move(sample));
    ++taken;
  }
  return samples;
}

// Also serves as the restart after a failed call. The style is loaded only if Init succeeded.
bool start_host() {
  const std::vector<uint8_t>& style = repository_style();
  return engine.Init(kDataTypeStill) == kOk &&
         engine.LoadStyle(style.data(), static_cast<int32_t>(style.size())) == kOk;
}

}  // namespace

// Keeps a packed copy of the frame's bytes: rows of exactly `width` luma bytes, then rows of V and
// U pairs. The accessors in the header index by that layout and need an even width, or the U of
// the last column would fall into the next row.
Nv21Photo::Nv21Photo(const Photo& photo) : width(photo.width), height(photo.height) {
  const Frame frame(photo);
  bytes.assign(frame.bytes().begin(), frame.bytes().end());
}

Photo Nv21Photo::photo() const {
  Frame frame(Layout::kNv21, width, height);
  std::copy(bytes.begin(), bytes.end(), frame.bytes().begin());
  return frame.to_photo();
}

// Read from disk at the first call and kept until the program ends, so the reference stays valid
// for every restart.
const std::vector<uint8_t>& repository_style() {
  static const std::vector<uint8_t> style = read_file(project_path("assets/visage_fx/style.cng"));
  return style;
}

// Picks the nearest rank without interpolating: for 5 values and a share of 0.99 the index is 4,
// the largest. The values are passed by copy because they get sorted.
double percentile_of(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

// The 0 is for an empty list only; a list of negative values gives its negative maximum.
double fold_max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void run_host_effect(Report& report, const char* area, HostEffect effect, int picture_gain,
                     EffectJudge judge) {
  difference_gain = picture_gain;
  if (!start_host()) {
    report.at_least(std::string(area) + ": the host starts", 0, 1);
    return;
  }
  for (int s = 0; s < std::ssize(kSizes); ++s) {
    const Size& size = kSizes[s];
    // One set per level, fresh for each size. The 2 here and in the loops over levels must match
    // the length of kEffectLevels.
    EffectFigures figures[2];
    int index = 0;
    for (const Sample& sample : samples_of(size, report)) {
      Nv21Photo plain(sample.photo);
      // The run at level 0 is the baseline that both levels share. Without it the sample cannot be
      // judged, so it is skipped once the facade has been restarted.
      if (!effect(plain, 0)) {
        if (!start_host()) break;
        continue;
      }
      for (int l = 0; l < 2; ++l) {
        EffectFigures& f = figures[l];
        // Starts from the source photo each time, since effects work in place and the second level
        // would otherwise be laid over the first.
        Nv21Photo after(sample.photo);
        ++f.photos;
        if (!effect(after, kEffectLevels[l])) {
          if (!start_host()) break;
          continue;
        }
        // Photos equal to the baseline are counted apart, so that their zeros do not water down
        // the figures.
        if (after.bytes == plain.bytes) {
          ++f.untouched;
          continue;
        }
        measure_photo(plain, after, sample, f);
        if (report.wants_pictures() && l == 1 && index < 6) {
          pictures(
              plain, after, sample.faces[0],
              std::string(area) + "-" + std::to_string(size.width) + "-" + std::to_string(index),
              report);
        }
      }
      ++index;
    }
    for (int l = 0; l < 2; ++l) {
      const std::string at = std::string(area) + ", " + size.name + ", level " +
                             std::to_string(kEffectLevels[l]) + ": ";
      report.note(at + "photos", figures[l].photos);
      report.note(at + "photos left unchanged (no face found)", figures[l].untouched);
      // The judge is called even if nothing was measured, so it has to cope with empty lists;
      // fold_max, percentile_of and median return 0 for them.
      judge(report, at, figures[l], s, l);
      if (report.wants_pictures() && figures[l].worst_rise >= 0) {
        report.picture(std::string(area) + "-" + std::to_string(size.width) + "-level" +
                           std::to_string(kEffectLevels[l]) + "-largest-rise",
                       figures[l].worst_rise_crop);
      }
    }
  }
  engine.Uninit();
}

}  // namespace quarnel
