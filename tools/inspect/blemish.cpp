// inspect_blemish CORPUS OUTPUT_FOLDER [FACES]: plants a dozen spots on the cheeks and the
// forehead of frontal portraits taken evenly over the corpus's check split, laid out at 1 and at 12
// megapixels with the face a third of the photo's width, runs deblemish as the skin engine runs it,
// and counts the spots removed. Three runs per photo: dark dots of 1.5 % of the face's width, soft
// reddish-brown spots of 0.5 to 2 %, and the dark dots again with only the 27 landmarks of the
// descent search, as the integrated engine has them.
//
// Each spot is followed through the detection's stages, retraced here step by step from the same
// calls (the final label map is checked against the driver's own), and the first stage that
// loses it is named: outside the work area, the skin mask, the feature shapes, no candidate, a
// long edge, a weak template response, the soft threshold, the blob's size or shape (with its
// figures), the nose ridge, the skin overlap, the final cut, or the fill (with the fill's choice
// of patch, retraced too). Writes, per run, the face before and after with the spots ringed
// (green removed, red kept), every spot enlarged before and after, and the stage maps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/image/image.h"
#include "base/landmark_slots.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "inspect/blemish_stages.h"
#include "quarnel/skin.h"
#include "skin/context.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

using Points = std::array<Point, kLandmarkCount>;

enum class Kind { kDark, kSoft };

// Twelve places: four on each cheek and four on the forehead above the brows.
std::vector<Point> spot_places(const FaceLabel& face) {
  const Points p = face.points();
  auto at = [&](int slot) {
    return Position{static_cast<float>(p[slot].x), static_cast<float>(p[slot].y)};
  };
  auto mix = [](Position a, Position b, double t) {
    return Position{static_cast<float>(a.x + (b.x - a.x) * t),
                    static_cast<float>(a.y + (b.y - a.y) * t)};
  };
  std::vector<Point> places;
  auto add = [&](Position q) {
    places.push_back(
        {static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))});
  };
  const float span = face.eye_span();
  // A square of four on each cheek: below the eye's middle and a fifth of the eye span outwards,
  // from 0.3 to 0.52 of the span down.
  for (const auto& [outer, inner] :
       {std::pair{kLeftEyeOuter, kLeftEyeInner}, std::pair{kRightEyeOuter, kRightEyeInner}}) {
    const Position eye = mix(at(outer), at(inner), 0.5);
    const float outwards = at(outer).x < at(inner).x ? -1.0f : 1.0f;
    for (const auto& [across, down] :
         {std::pair{0.0, 0.3}, std::pair{0.22, 0.3}, std::pair{0.0, 0.52}, std::pair{0.22, 0.52}}) {
      add({static_cast<float>(eye.x + outwards * across * span),
           static_cast<float>(eye.y + down * span)});
    }
  }
  const Position left = mix(at(kLeftBrowOuter), at(kLeftBrowInner), 0.5);
  const Position right = mix(at(kRightBrowInner), at(kRightBrowOuter), 0.5);
  const Position middle = mix(left, right, 0.5);
  for (const auto& [base, up] :
       {std::pair{left, 0.22}, std::pair{right, 0.22}, std::pair{mix(middle, left, 0.4), 0.42},
        std::pair{mix(middle, right, 0.4), 0.42}}) {
    add({base.x, static_cast<float>(base.y - up * span)});
  }
  return places;
}

// A dark dot in the luma alone, 45 levels at its centre and 27 at its edge.
void plant_dark(Frame& frame, const Spot& spot) {
  const int reach = static_cast<int>(spot.radius + 1);
  for (int y = spot.centre.y - reach; y <= spot.centre.y + reach; ++y) {
    for (int x = spot.centre.x - reach; x <= spot.centre.x + reach; ++x) {
      const double d = std::hypot(x - spot.centre.x, y - spot.centre.y);
      if (d > spot.radius) continue;
      uint8_t& v = frame.luma().at(x, y);
      v = static_cast<uint8_t>(std::max(0.0, v - 45.0 * (1.0 - 0.4 * d / spot.radius)));
    }
  }
}

// A soft reddish-brown spot: the colour drawn towards a darker, redder one with a Gaussian weight
// of 0.7 at the centre and 0.1 at the radius.
void plant_soft(Photo& photo, const Spot& spot) {
  const double sigma = spot.radius / 2;
  const int reach = static_cast<int>(2 * spot.radius + 1);
  for (int y = spot.centre.y - reach; y <= spot.centre.y + reach; ++y) {
    for (int x = spot.centre.x - reach; x <= spot.centre.x + reach; ++x) {
      const double d2 =
          (x - spot.centre.x) * (x - spot.centre.x) + (y - spot.centre.y) * (y - spot.centre.y);
      const double weight = 0.7 * std::exp(-d2 / (2 * sigma * sigma));
      uint32_t& c = photo.at(x, y);
      const double r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      auto towards = [&](double v, double factor) {
        return static_cast<int>(std::lround(v + (v * factor - v) * weight));
      };
      c = argb_of(towards(r, 0.78), towards(g, 0.62), towards(b, 0.58));
    }
  }
}

double disc_mean(const Frame& f, Point c, double outer, double inner) {
  double sum = 0;
  int n = 0;
  const int reach = static_cast<int>(outer + 1);
  for (int y = c.y - reach; y <= c.y + reach; ++y) {
    for (int x = c.x - reach; x <= c.x + reach; ++x) {
      const double d = std::hypot(x - c.x, y - c.y);
      if (d > outer || d < inner) continue;
      sum += f.luma().at(x, y);
      ++n;
    }
  }
  return n ? sum / n : 0;
}

// The ring around the spot less its middle.
double contrast(const Frame& f, const Spot& s) {
  return disc_mean(f, s.centre, 3 * s.radius + 1, 2 * s.radius + 1) -
         disc_mean(f, s.centre, std::max(0.6 * s.radius, 1.0), 0);
}

void ring(Photo& photo, const Spot& spot, uint32_t colour) {
  const double r = 3 * spot.radius + 3;
  for (int a = 0; a < 360; a += 2) {
    const int x = static_cast<int>(spot.centre.x + r * std::cos(a * M_PI / 180));
    const int y = static_cast<int>(spot.centre.y + r * std::sin(a * M_PI / 180));
    if (x >= 0 && y >= 0 && x < photo.width && y < photo.height) photo.at(x, y) = colour;
  }
}

void sheet(const std::string& path, const Frame& before, const Frame& after, const Rect& face,
           const std::vector<Spot>& spots, const std::vector<bool>& removed) {
  Photo a = before.to_photo();
  Photo b = after.to_photo();
  for (size_t i = 0; i < spots.size(); ++i) ring(a, spots[i], removed[i] ? 0xFF00FF00 : 0xFFFF0000);
  const int grow = face.width() / 8;
  const Rect r{std::max(face.left - grow, 0), std::max(face.top - grow, 0),
               std::min(face.right + grow, a.width), std::min(face.bottom + grow, a.height)};
  // At most 700 pixels wide per side.
  const int shrink = std::max(1, (r.width() + 699) / 700);
  const int ow = r.width() / shrink, oh = r.height() / shrink;
  Photo out(2 * ow, oh);
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      out.at(x, y) = a.at(r.left + x * shrink, r.top + y * shrink);
      out.at(ow + x, y) = b.at(r.left + x * shrink, r.top + y * shrink);
    }
  }
  write_png(path, out);
}

// Every spot before and after, enlarged, in a grid of four tiles across; each tile spans eight
// radii.
void spot_sheet(const std::string& path, const Frame& before, const Frame& after,
                const std::vector<Spot>& spots) {
  const Photo a = before.to_photo();
  const Photo b = after.to_photo();
  constexpr int kTile = 96;
  const int rows = (static_cast<int>(spots.size()) + 3) / 4;
  Photo out(4 * (2 * kTile + 8), rows * (kTile + 8), 0xFF202020);
  for (size_t i = 0; i < spots.size(); ++i) {
    const Spot& s = spots[i];
    const double span = 8 * s.radius + 4;
    const int ox = static_cast<int>(i % 4) * (2 * kTile + 8),
              oy = static_cast<int>(i / 4) * (kTile + 8);
    for (int y = 0; y < kTile; ++y) {
      for (int x = 0; x < kTile; ++x) {
        const int sx =
            std::clamp(static_cast<int>(s.centre.x - span / 2 + x * span / kTile), 0, a.width - 1);
        const int sy =
            std::clamp(static_cast<int>(s.centre.y - span / 2 + y * span / kTile), 0, a.height - 1);
        out.at(ox + x, oy + y) = a.at(sx, sy);
        out.at(ox + kTile + x, oy + y) = b.at(sx, sy);
      }
    }
  }
  write_png(path, out);
}

// The work image, the skin mask after the shapes, the candidates, the long edges, the template
// response and the final labels (spots red), the middle of each enlarged twice, in two rows of
// three; the planted spots are marked in blue.
void stage_sheet(const std::string& path, const Maps& m, const std::vector<Spot>& spots) {
  const int x0 = m.w / 8, y0 = m.h / 6;
  const int pw = m.w - 2 * x0, ph = m.h - 2 * y0;
  Photo out(3 * 2 * pw, 2 * 2 * ph);
  auto put = [&](int panel, int x, int y, uint32_t colour) {
    const int px = 2 * (x - x0), py = 2 * (y - y0);
    if (px < 0 || py < 0 || px >= 2 * pw || py >= 2 * ph) return;
    const int ox = (panel % 3) * 2 * pw, oy = (panel / 3) * 2 * ph;
    for (int k = 0; k < 4; ++k) out.at(ox + px + k % 2, oy + py + k / 2) = colour;
  };
  for (int y = 0; y < m.h; ++y) {
    for (int x = 0; x < m.w; ++x) {
      const int i = y * m.t + x;
      const int values[6] = {m.work_image[i],
                             m.skin[i],
                             m.candidates[i] == 0 ? 255 : 0,
                             m.edges_long[i] == 1 ? 255 : 0,
                             m.response[i],
                             m.labels[i] == kBlemish ? 128 : m.labels[i]};
      for (int p = 0; p < 6; ++p) {
        uint32_t colour = argb_of(values[p], values[p], values[p]);
        if (p == 5 && m.labels[i] == kBlemish) colour = 0xFFFF0000;
        put(p, x, y, colour);
      }
    }
  }
  const double scale = static_cast<double>(m.w) / m.area.width();
  for (const Spot& s : spots) {
    const int x = static_cast<int>((s.centre.x - m.area.left) * scale);
    const int y = static_cast<int>((s.centre.y - m.area.top) * scale);
    const int r = static_cast<int>(s.radius * scale) + 4;
    for (int p = 0; p < 6; ++p) {
      for (int e = -r; e <= r; ++e) {
        put(p, x + e, y - r, 0xFF00A0FF);
        put(p, x + e, y + r, 0xFF00A0FF);
        put(p, x - r, y + e, 0xFF00A0FF);
        put(p, x + r, y + e, 0xFF00A0FF);
      }
    }
  }
  write_png(path, out);
}

struct Tally {
  int planted = 0, removed = 0;
  std::map<std::string, int> stages;
  int mismatched = 0;
};

void run(const Photo& base, const FaceLabel& label, int width, Kind kind, bool descent,
         const std::string& tag, bool pictures, Tally& tally) {
  const Rect face = label.box();
  const std::vector<Point> places = spot_places(label);
  std::vector<Spot> spots;
  const double face_width = face.width();
  for (size_t i = 0; i < places.size(); ++i) {
    const double percent = kind == Kind::kDark ? 1.5 : 0.5 + 1.5 * static_cast<double>(i % 6) / 5;
    spots.push_back({places[i], std::max(1.0, face_width * percent / 200)});
  }
  Photo photo = base;
  if (kind == Kind::kSoft) {
    for (const Spot& s : spots) plant_soft(photo, s);
  }
  Frame frame(photo);
  if (kind == Kind::kDark) {
    for (const Spot& s : spots) plant_dark(frame, s);
  }
  const Frame before = frame;
  SkinEngine* engine = nullptr;
  QPL_Init(nullptr, 0, &engine);
  Points points = descent ? label.descent_points() : label.points();
  Rect rect = face;
  OutlineEntry outline{points.data(), kLandmarkCount};
  const SkinFaces faces = {&rect, nullptr, &outline, 1, nullptr};
  SkinImage image = frame.skin();
  image.format = kSkinFormatNv21;
  QPL_ResetFacesInImage(engine, &image, &faces);
  Maps maps;
  const bool traced = retrace(engine, image, face, maps);
  if (traced) retrace_fill(maps, maps.area.width(), maps.area.height());
  const int32_t result = QPL_Deblemish(engine, &image, &image, nullptr, nullptr);
  std::vector<bool> removed;
  std::printf("%s %dpx face %d, work %dx%d, mask step %d, result %d%s\n", tag.c_str(), width,
              face.width(), maps.w, maps.h, maps.step, result,
              traced && maps.labels != maps.driver_labels ? " RETRACE DIFFERS" : "");
  if (traced && maps.labels != maps.driver_labels) ++tally.mismatched;
  for (const Spot& s : spots) {
    const double was = contrast(before, s);
    const double now = contrast(frame, s);
    const bool gone = was > 3 && now < 0.35 * was;
    removed.push_back(gone);
    const Verdict v = traced ? follow(maps, engine, s, gone) : Verdict{"untraced", ""};
    ++tally.planted;
    tally.removed += gone;
    ++tally.stages[v.stage];
    std::printf("  spot (%d, %d) r %.1f: contrast %.1f -> %.1f  %s  %s\n", s.centre.x, s.centre.y,
                s.radius, was, now, v.stage.c_str(), v.detail.c_str());
  }
  if (pictures) {
    sheet(tag + ".png", before, frame, face, spots, removed);
    spot_sheet(tag + "_spots.png", before, frame, spots);
    if (traced) stage_sheet(tag + "_stages.png", maps, spots);
  }
  QPL_UnInit(engine);
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  using namespace quarnel;
  if (argc < 3) {
    std::fprintf(stderr, "usage: inspect_blemish CORPUS OUTPUT_FOLDER [FACES]\n");
    return 2;
  }
  const int wanted = argc > 3 ? std::atoi(argv[3]) : 12;
  const std::vector<FaceCrop> crops = read_face_crops(argv[1], Split::kCheck);
  // The face a third of the width, and at 1 megapixel also a quarter: 288 pixels, which the
  // detection works on at the photo's own scale.
  constexpr int kSizes = 3;
  const struct {
    int width, height;
    double face_share;
    const char* name;
  } sizes[kSizes] = {{1152, 864, 1 / 3.0, "1mp"},
                     {1152, 864, 0.25, "1mp_small_face"},
                     {4000, 3000, 1 / 3.0, "12mp"}};
  // Dark dots, soft spots, and dark dots with only the descent search's 27 landmarks.
  constexpr int kRuns = 3;
  const char* names[kRuns] = {"dark", "soft", "dark, 27 landmarks,"};
  const char* suffixes[kRuns] = {"_dark", "_soft", "_dark27"};
  Tally tallies[kSizes][kRuns];
  // Frontal faces, taken evenly over the whole split so that every source is in.
  std::vector<const FaceCrop*> frontal;
  for (const FaceCrop& crop : crops) {
    if (std::abs(crop.face.yaw) <= 15 && std::abs(crop.face.roll) <= 10 && crop.face.side >= 160)
      frontal.push_back(&crop);
  }
  const size_t stride = std::max<size_t>(1, frontal.size() / std::max(wanted, 1));
  int used = 0;
  for (size_t pick = 0; pick < frontal.size(); pick += stride) {
    if (used >= wanted) break;
    const FaceCrop& crop = *frontal[pick];
    const Photo small = read_photo(crop.path);
    std::printf("face %d: %s\n", used, crop.path.c_str());
    for (int s = 0; s < kSizes; ++s) {
      const double scale = sizes[s].width * sizes[s].face_share / crop.face.side;
      const Mapping mapping{scale, 0,     sizes[s].width / 2.0 - scale * crop.face.centre.x,
                            0,     scale, sizes[s].height / 2.0 - scale * crop.face.centre.y};
      const Photo photo = warped(small, mapping, sizes[s].width, sizes[s].height);
      const FaceLabel face = crop.face.mapped(mapping);
      for (int k = 0; k < kRuns; ++k) {
        const std::string tag =
            std::string(argv[2]) + "/" + std::to_string(used) + "_" + sizes[s].name + suffixes[k];
        run(photo, face, sizes[s].width, k == 1 ? Kind::kSoft : Kind::kDark, k == 2, tag, true,
            tallies[s][k]);
      }
    }
    ++used;
  }
  for (int s = 0; s < kSizes; ++s) {
    for (int k = 0; k < kRuns; ++k) {
      const Tally& t = tallies[s][k];
      std::printf("== %s %s spots over %d faces: %d of %d removed%s\n", sizes[s].name, names[k],
                  used, t.removed, t.planted,
                  t.mismatched ? " (retrace differs on some faces)" : "");
      for (const auto& [stage, n] : t.stages) std::printf("   %-14s %d\n", stage.c_str(), n);
    }
  }
  return 0;
}
