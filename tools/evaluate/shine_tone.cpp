// Shine removal and brightening as the host runs them, through processImage with the repository's
// style, on `check` faces posed into photos of 1 and 12 megapixels (a third of the width) and on
// the scenes brought to those sizes. The host's style enables no shine removal; here it gets one
// record more that enables it at the level measured, so the road, the faces and the landmarks are
// the host's own. Brightening is the host's effect 5; skin tone, which the natives never set, is
// taken through the facade's own setting before the same call.
//
// Each level is compared with the same road run at no level. Measured: the eyes' catch-lights (the
// brightest pixels of each iris disc), the largest rise of any pixel, what changes beside the face
// (and on the grey there), below the chin (clothing) and on the lips, and how much the brightest
// skin comes down.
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
#include "evaluate/evaluation.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

struct Size {
  const char* name;
  int width;
  int height;
  int faces;   // `check` faces posed at this size.
  int scenes;  // Scenes brought to this many pixels.
};
constexpr Size kSizes[] = {{"1 MP", 1152, 864, 48, 40}, {"12 MP", 4000, 3000, 12, 10}};
constexpr int kLevels[] = {50, 100};

struct Sample {
  Photo photo;
  std::vector<FaceLabel> faces;   // Those measured: frontal enough and large enough.
  std::vector<FaceLabel> others;  // The scene's other faces, which the effects may treat too.
};

// An NV21 image of the photo, as the host converts it.
struct Nv21 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  explicit Nv21(const Photo& photo) : width(photo.width), height(photo.height) {
    const Frame frame(photo);
    bytes.assign(frame.bytes().begin(), frame.bytes().end());
  }
  int y(int x, int row) const { return bytes[static_cast<size_t>(row) * width + x]; }
  int v(int x, int row) const {
    return bytes[static_cast<size_t>(width) * height + static_cast<size_t>(row / 2) * width +
                 (x & ~1)];
  }
  int u(int x, int row) const {
    return bytes[static_cast<size_t>(width) * height + static_cast<size_t>(row / 2) * width +
                 (x | 1)];
  }
  Photo photo() const;
};

Photo Nv21::photo() const {
  Frame frame(Layout::kNv21, width, height);
  std::copy(bytes.begin(), bytes.end(), frame.bytes().begin());
  return frame.to_photo();
}

Rect clipped(const Rect& r, int width, int height) {
  return {std::clamp(r.left, 0, width), std::clamp(r.top, 0, height), std::clamp(r.right, 0, width),
          std::clamp(r.bottom, 0, height)};
}

Rect grown(const Rect& r, double by) {
  const int d = static_cast<int>(std::lround(by));
  return {r.left - d, r.top - d, r.right + d, r.bottom + d};
}

bool contains(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

Position mean_of(const FaceLabel& face, SlotRange slots) {
  Position sum{0, 0};
  for (int slot = slots.first; slot < slots.end(); ++slot) {
    sum.x += face.landmarks[slot].x;
    sum.y += face.landmarks[slot].y;
  }
  return {sum.x / slots.count, sum.y / slots.count};
}

double distance(Position a, Position b) { return std::hypot(a.x - b.x, a.y - b.y); }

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
  const double radius = 0.45 * distance(face.landmarks[top], face.landmarks[bottom]);
  return disc(mean_of(face, eye), radius, width, height);
}

// The middle of the upper and of the lower lip.
std::vector<Point> lip_centres(const FaceLabel& face, int width, int height) {
  const auto& at = face.landmarks;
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

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

double chroma_of(int u, int v) { return std::hypot(u - 128, v - 128); }

// The figures of one size and level, each a list over eyes, faces or photos.
struct Figures {
  std::vector<double> catch_light;      // Mean luma change of an eye's brightest iris pixels.
  std::vector<double> catch_worst;      // The largest drop among them.
  std::vector<double> rise;             // The largest luma rise of any pixel of a photo.
  std::vector<double> rise_outside;     // The same away from every face.
  std::vector<double> changed_outside;  // % of the pixels away from the faces changed by 2+.
  std::vector<double> beside_luma;      // Mean luma change beside the face.
  std::vector<double> grey_shift;       // Mean chroma change of grey pixels beside the face.
  std::vector<double> grey_v, grey_u;   // Its V and U parts: orange raises V and lowers U.
  std::vector<double> clothing_dimmed;  // % of the pixels below the chin dimmed by 3+.
  std::vector<double> clothing_worst;   // The largest dimming there.
  std::vector<double> lip_luma, lip_chroma, lip_u, lip_v;
  std::vector<double> skin_top;   // Fall of the 99th percentile of the face skin's luma.
  std::vector<double> skin_luma;  // Mean change of the face skin's luma.
  int photos = 0;
  int untouched = 0;
  double worst_rise = -1;
  Photo worst_rise_crop;
};

struct Worst {
  int value = -256;
  Point where{};
};

void measure_face(const Nv21& before, const Nv21& after, const Photo& photo, const FaceLabel& face,
                  const std::vector<Rect>& away, Figures& f) {
  const int w = before.width, h = before.height;
  for (const auto& [eye, top, bottom] :
       {std::tuple{kLeftEyeSlots, kLeftEyeTop, kLeftEyeBottom},
        std::tuple{kRightEyeSlots, kRightEyeTop, kRightEyeBottom}}) {
    std::vector<Point> pixels = iris(face, eye, top, bottom, w, h);
    if (pixels.size() < 12) continue;
    std::sort(pixels.begin(), pixels.end(),
              [&](Point a, Point b) { return before.y(a.x, a.y) > before.y(b.x, b.y); });
    pixels.resize(std::max<size_t>(3, pixels.size() / 33));
    double sum = 0;
    int worst = 255;
    for (const Point p : pixels) {
      const int d = after.y(p.x, p.y) - before.y(p.x, p.y);
      sum += d;
      worst = std::min(worst, d);
    }
    f.catch_light.push_back(sum / static_cast<double>(pixels.size()));
    f.catch_worst.push_back(worst);
  }

  const Rect box = face.box();
  const double side = face.side;
  double luma = 0, shift = 0, dv = 0, du = 0;
  int count = 0, grey = 0;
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
        if (chroma_of(before.u(x, y), before.v(x, y)) > 4) continue;
        dv += after.v(x, y) - before.v(x, y);
        du += after.u(x, y) - before.u(x, y);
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

  const Rect below = clipped({box.left, box.bottom + static_cast<int>(0.15 * side), box.right,
                              box.bottom + static_cast<int>(side)},
                             w, h);
  int dimmed = 0, worst = 0;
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
    f.clothing_worst.push_back(-worst);
  }

  const std::vector<Point> lips = lip_centres(face, w, h);
  if (!lips.empty()) {
    double y = 0, c = 0, u = 0, v = 0;
    for (const Point p : lips) {
      y += after.y(p.x, p.y) - before.y(p.x, p.y);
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

  const std::vector<Point> skin = face_skin_pixels(photo, face);
  if (skin.size() > 100) {
    std::vector<double> was, now;
    double change = 0;
    for (const Point p : skin) {
      was.push_back(before.y(p.x, p.y));
      now.push_back(after.y(p.x, p.y));
      change += now.back() - was.back();
    }
    f.skin_top.push_back(percentile(was, 0.99) - percentile(now, 0.99));
    f.skin_luma.push_back(change / static_cast<double>(skin.size()));
  }
}

// How much stronger the pictures draw a luma change than it is: shine removal's are small and
// local, brightening's large and everywhere.
int difference_gain = 8;

// Before, after and their luma difference side by side, enlarged so that the pixels show. The
// difference is grey where nothing changed, lighter where the luma rose and darker where it fell.
Photo side_by_side(const Nv21& before, const Nv21& after, const Rect& rect, int zoom) {
  const Rect r = clipped(rect, before.width, before.height);
  const Photo a = cropped(before.photo(), r);
  const Photo b = cropped(after.photo(), r);
  Photo change(a.width, a.height);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const int d = after.y(r.left + x, r.top + y) - before.y(r.left + x, r.top + y);
      const int grey = std::clamp(128 + difference_gain * d, 0, 255);
      change.at(x, y) = argb_of(grey, grey, grey);
    }
  }
  Photo all(a.width * 3 + 8, a.height, 0xFFFFFFFF);
  paste(all, a, {0, 0});
  paste(all, b, {a.width + 4, 0});
  paste(all, change, {2 * a.width + 8, 0});
  return zoom == 1 ? all : resized(all, all.width * zoom, all.height * zoom);
}

void measure_photo(const Nv21& before, const Nv21& after, const Sample& sample, Figures& f) {
  std::vector<Rect> away;
  for (const auto* faces : {&sample.faces, &sample.others}) {
    for (const FaceLabel& face : *faces) away.push_back(grown(face.box(), 0.35 * face.side));
  }
  Worst rise, rise_outside;
  int changed = 0, outside = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      const int d = after.y(x, y) - before.y(x, y);
      if (d > rise.value) rise = {d, {x, y}};
      if (std::any_of(away.begin(), away.end(), [&](const Rect& a) { return contains(a, x, y); }))
        continue;
      ++outside;
      changed += std::abs(d) >= 2 || std::abs(after.u(x, y) - before.u(x, y)) >= 2 ||
                 std::abs(after.v(x, y) - before.v(x, y)) >= 2;
      if (d > rise_outside.value) rise_outside = {d, {x, y}};
    }
  }
  f.rise.push_back(rise.value);
  if (outside > 0) {
    f.rise_outside.push_back(rise_outside.value);
    f.changed_outside.push_back(100.0 * changed / outside);
  }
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
void pictures(const Nv21& before, const Nv21& after, const FaceLabel& face, const std::string& name,
              Report& report) {
  report.picture(name + "-face",
                 side_by_side(before, after, grown(face.box(), 0.6 * face.side), 1));
  const auto& at = face.points();
  const int pad = static_cast<int>(0.06 * face.side);
  const auto part = [&](const std::string& what, Rect rect) {
    rect = grown(rect, pad);
    report.picture(name + "-" + what,
                   side_by_side(before, after, rect, std::max(1, 360 / rect.width())));
  };
  part("eye-left",
       {at[kLeftEyeOuter].x, at[kLeftEyeTop].y, at[kLeftEyeInner].x, at[kLeftEyeBottom].y});
  part("eye-right",
       {at[kRightEyeInner].x, at[kRightEyeTop].y, at[kRightEyeOuter].x, at[kRightEyeBottom].y});
  part("lips", {at[kMouthLeft].x, at[kUpperLipTop].y, at[kMouthRight].x, at[kLowerLipBottom].y});
}

// The host's effect at a level, on a copy of the image; false when the call fails.
using Effect = bool (*)(Nv21& image, int level);

std::vector<uint8_t> host_style;

bool start_host(const std::vector<uint8_t>& style) {
  return engine.Init(kDataTypeStill) == kOk &&
         engine.LoadStyle(style.data(), static_cast<int32_t>(style.size())) == kOk;
}

void word(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The repository's style with shine removal enabled at `level`: tag 5, mode 1, the level, an empty
// image section and no colour.
std::vector<uint8_t> shine_style(int level) {
  std::vector<uint8_t> style = host_style;
  for (const uint32_t value : {5u, 1u, static_cast<uint32_t>(level), 0u, 0u, 0u}) {
    word(style, value);
  }
  return style;
}

bool run_shine(Nv21& image, int level) {
  const std::vector<uint8_t> style = level > 0 ? shine_style(level) : host_style;
  if (engine.LoadStyle(style.data(), static_cast<int32_t>(style.size())) != kOk) return false;
  return processImage(image.bytes.data(), image.width, image.height, 0, 0, 0, 0, 0, 0) == kOk;
}

// A warm light skin colour, 0x00BBGGRR: red 0xEF, green 0xD7, blue 0xAB.
constexpr uint32_t kWarmSkin = 0xABD7EF;

// The facade's skin tone at `level` for both its luma and its chroma, toward a warm skin colour:
// a caller of the facade's own entries gets it; the host's natives do not.
bool run_skin_tone(Nv21& image, int level) {
  const SkinToneInfo tone = {level, level, kWarmSkin};
  engine.SetSkinToneInfo(&tone);
  return processImage(image.bytes.data(), image.width, image.height, 0, 0, 0, 0, 0, 0) == kOk;
}

bool run_brighten(Nv21& image, int level) {
  return processImage(image.bytes.data(), image.width, image.height, 0, 0, 0, level, 0, 0) == kOk;
}

std::vector<Sample> samples_of(const Size& size, Report& report) {
  std::vector<Sample> samples;
  std::vector<FaceCrop> frontal;
  for (const FaceCrop& crop : read_face_crops(report.corpus(), Split::kCheck)) {
    if (std::abs(crop.face.yaw) <= 20 && std::abs(crop.face.roll) <= 10) frontal.push_back(crop);
  }
  const size_t stride = std::max<size_t>(1, frontal.size() / size.faces);
  for (size_t i = 0; i < frontal.size() && std::ssize(samples) < size.faces; i += stride) {
    const FaceLabel& face = frontal[i].face;
    const double scale = size.width / 3.0 / face.side;
    const Mapping mapping =
        Mapping::similarity(face.centre, {size.width / 2.0F, size.height / 2.0F}, scale, 0);
    samples.push_back({warped(read_photo(frontal[i].path), mapping, size.width, size.height),
                       {face.mapped(mapping)},
                       {}});
  }
  const std::vector<Scene> scenes = read_scenes(report.corpus());
  int taken = 0;
  const size_t scene_stride = std::max<size_t>(1, scenes.size() / (2 * size.scenes));
  for (size_t i = 0; i < scenes.size() && taken < size.scenes; i += scene_stride) {
    const Photo original = read_photo(scenes[i].path);
    const double scale =
        std::sqrt(static_cast<double>(size.width) * size.height / original.width / original.height);
    Sample sample;
    for (const FaceLabel& face : scenes[i].faces) {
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

double fold_max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void run_area(Report& report, const char* area, Effect effect, int gain,
              void (*judge)(Report&, const std::string&, const Figures&, int size, int level)) {
  difference_gain = gain;
  host_style = read_file(project_path("assets/visage_fx/style.cng"));
  if (!start_host(host_style)) {
    report.at_least(std::string(area) + ": the host starts", 0, 1);
    return;
  }
  for (int s = 0; s < std::ssize(kSizes); ++s) {
    const Size& size = kSizes[s];
    Figures figures[2];
    int index = 0;
    for (const Sample& sample : samples_of(size, report)) {
      Nv21 plain(sample.photo);
      if (!effect(plain, 0) && !start_host(host_style)) break;
      for (int l = 0; l < 2; ++l) {
        Figures& f = figures[l];
        Nv21 after(sample.photo);
        ++f.photos;
        if (!effect(after, kLevels[l])) {
          if (!start_host(host_style)) break;
          continue;
        }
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
      const std::string at =
          std::string(area) + ", " + size.name + ", level " + std::to_string(kLevels[l]) + ": ";
      report.note(at + "photos", figures[l].photos);
      report.note(at + "photos left unchanged (no face found)", figures[l].untouched);
      judge(report, at, figures[l], s, l);
      if (report.wants_pictures() && figures[l].worst_rise >= 0) {
        report.picture(std::string(area) + "-" + std::to_string(size.width) + "-level" +
                           std::to_string(kLevels[l]) + "-largest-rise",
                       figures[l].worst_rise_crop);
      }
    }
  }
  engine.Uninit();
}

// Recorded figures, by size (1 and 12 MP) and level (50 and 100): what the committed code scores.
struct ShineRecord {
  double catch_light;      // 10th percentile of the catch-lights' change, at least.
  double rise;             // Largest rise of any pixel, at most.
  double changed_outside;  // The largest share of pixels changed away from the faces, at most.
  double clothing_dimmed;  // Median share dimmed below the chin, at most.
  double skin_top;         // Median fall of the skin's brightest luma, at least.
};
constexpr ShineRecord kShineRecords[2][2] = {{{0, 78, 0.2, 0.01, 3}, {0, 77, 0.2, 0.01, 5}},
                                             {{-5.5, 6, 0.2, 0.01, 3}, {-10, 6, 0.2, 0.01, 4}}};

void judge_shine(Report& report, const std::string& at, const Figures& f, int size, int level) {
  const ShineRecord& record = kShineRecords[size][level];
  report.note(at + "catch-lights' luma change, median", median(f.catch_light));
  report.at_least(at + "catch-lights' luma change, 10th percentile", percentile(f.catch_light, 0.1),
                  record.catch_light);
  report.note(at + "catch-lights' largest drop, 90th percentile", -percentile(f.catch_worst, 0.1));
  report.at_most(at + "largest rise of any pixel", fold_max(f.rise), record.rise);
  report.note(at + "largest rise of any pixel, median over photos", median(f.rise));
  report.note(at + "largest rise away from the faces", fold_max(f.rise_outside));
  report.note(at + "% of the pixels away from the faces changed, median",
              median(f.changed_outside));
  report.at_most(at + "the same, largest", fold_max(f.changed_outside), record.changed_outside);
  report.at_most(at + "below the chin, % dimmed by 3 or more, median", median(f.clothing_dimmed),
                 record.clothing_dimmed);
  report.note(at + "below the chin, largest dimming, median", median(f.clothing_worst));
  report.note(at + "lip centres, luma change, median", median(f.lip_luma));
  report.note(at + "lip centres, chroma change, median", median(f.lip_chroma));
  report.at_least(at + "face skin, fall of the 99th percentile luma, median", median(f.skin_top),
                  record.skin_top);
}

struct ToneRecord {
  double grey_shift;  // Mean chroma change of the grey beside the face, at most.
  double lip_chroma;  // Median change of the lips' chroma, at least.
  double rise;
};
constexpr ToneRecord kToneRecords[2][2] = {{{0.8, 0.2, 24}, {2.2, 0.6, 55}},
                                           {{0.85, 0.1, 24}, {2.15, 0.3, 54}}};

void judge_colour(Report& report, const std::string& at, const Figures& f,
                  const ToneRecord& record) {
  report.note(at + "face skin, mean luma change, median", median(f.skin_luma));
  report.note(at + "beside the face, mean luma change, median", median(f.beside_luma));
  report.at_most(at + "grey beside the face, mean chroma change, median", median(f.grey_shift),
                 record.grey_shift);
  report.note(at + "the same, 90th percentile", percentile(f.grey_shift, 0.9));
  report.note(at + "grey beside the face, V change, median (orange: V up, U down)",
              median(f.grey_v));
  report.note(at + "grey beside the face, U change, median", median(f.grey_u));
  report.note(at + "lip centres, luma change, median", median(f.lip_luma));
  report.at_least(at + "lip centres, chroma change, median", median(f.lip_chroma),
                  record.lip_chroma);
  report.note(at + "lip centres, chroma change, 10th percentile", percentile(f.lip_chroma, 0.1));
  report.note(at + "lip centres, U change, median", median(f.lip_u));
  report.note(at + "lip centres, V change, median", median(f.lip_v));
  report.note(at + "catch-lights' luma change, median", median(f.catch_light));
  report.at_most(at + "largest rise of any pixel", fold_max(f.rise), record.rise);
}

void judge_tone(Report& report, const std::string& at, const Figures& f, int size, int level) {
  judge_colour(report, at, f, kToneRecords[size][level]);
}

constexpr ToneRecord kSkinToneRecords[2][2] = {{{0.9, -2.05, 41}, {1.6, -2.1, 83}},
                                               {{0.65, -1.95, 41}, {1.15, -1.0, 83}}};

void judge_skin_tone(Report& report, const std::string& at, const Figures& f, int size, int level) {
  judge_colour(report, at, f, kSkinToneRecords[size][level]);
}

void evaluate_shine(Report& report) { run_area(report, "shine", run_shine, 8, judge_shine); }
void evaluate_tone(Report& report) {
  run_area(report, "tone", run_brighten, 2, judge_tone);
  run_area(report, "skin-tone", run_skin_tone, 4, judge_skin_tone);
}

const Evaluation shine("shine", evaluate_shine);
const Evaluation tone("tone", evaluate_tone);

}  // namespace
}  // namespace quarnel
