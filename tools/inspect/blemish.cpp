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
#include "quarnel/skin.h"
#include "skin/context.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

using Points = std::array<Point, kLandmarkCount>;

struct Spot {
  Point centre;
  double radius;  // Image pixels.
};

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

// Work maps of one face, as the detection leaves them after each stage.
struct Maps {
  int w = 0, h = 0, t = 0;
  Rect area{};
  int32_t factor = 0, step = 1, orientation = 0;
  Point key[16]{};
  std::vector<uint8_t> threshold, work_image, skin_raw, skin, candidates_raw, candidates,
      edges_long, response, regions, kept, ridge, overlap, labels, driver_labels;
  std::vector<uint16_t> gradient;
  std::vector<uint8_t> edges_grown;  // Canny edges grown once, before the edge-piece filter.
  // What the fill decides for each blemish, by the blemish's label-map positions.
  std::vector<std::string> fill_reason;
  int mask_width = 0;
};

constexpr int kFrom95[16] = {39, 45, 51, 57, 19, 24, 29, 34, 75, 78, 81, 84, -1, 3, 15, 9};

bool retrace(SkinEngine* engine, const SkinImage& image, const Rect& face, Maps& m) {
  SkinImage source;
  QPL_TransToInteriorImgFmt(&source, &image);
  if (QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr) != 0) return false;
  const Mask& mask = engine->mask;
  const OutlineEntry& outline = engine->outlines[0];
  Point key[16];
  for (int k = 0; k < 16; ++k) {
    if (kFrom95[k] >= 0) {
      key[k] = outline.points[kFrom95[k]];
    } else {
      const Point a = outline.points[67], b = outline.points[70];
      key[k] = {(a.x + b.x + 1) / 2, (a.y + b.y + 1) / 2};
    }
  }
  OutlineEntry entry{key, 16};
  m.orientation = blemish_orientation(entry);
  m.step = std::max(source.width / mask.width, 1);
  m.mask_width = mask.width;
  PL31ExtendFaceRect(&m.area, &face, source.width, source.height, m.step);
  m.factor = blemish_work_factor(face);
  if (m.factor == 0) return false;
  const int w = m.w = static_cast<int>((int64_t{m.area.width()} << 16) / m.factor);
  const int h = m.h = static_cast<int>((int64_t{m.area.height()} << 16) / m.factor);
  const int t = m.t = (w + 3) & ~3;
  const int tw = m.area.width() / m.step, th = m.area.height() / m.step;
  m.threshold.assign(static_cast<size_t>(tw) * th, 0);
  const int mask_left = m.area.left / m.step, mask_top = m.area.top / m.step;
  PL31Threshold(mask.data + mask_top * mask.pitch + mask_left, mask.pitch,
                std::clamp(mask.width - mask_left, 0, tw),
                std::clamp(mask.height - mask_top, 0, th), m.threshold.data(), tw, 50);
  SkinImage crop = source;
  PL31ImgChunky2Plannar(&crop);
  PL31ImgOffset(&crop, m.area.left, m.area.top);
  crop.width = m.area.width();
  crop.height = m.area.height();
  m.work_image.assign(static_cast<size_t>(t) * h, 0);
  PL31ReduceImg2YCh(&crop, m.work_image.data(), t, w, h);
  m.skin.assign(static_cast<size_t>(t) * h, 0);
  PL31Resize(m.threshold.data(), tw, tw, th, m.skin.data(), t, w, h, 0);
  m.skin_raw = m.skin;
  for (int k = 0; k < 16; ++k) m.key[k] = to_work_point(key[k], m.area, w);
  if (draw_blemish_exclusions(m.key, m.skin.data(), t, w, h) != 0) return false;
  std::vector<uint16_t>& gradient = m.gradient;
  gradient.assign(static_cast<size_t>(t) * h, 0);
  std::vector<uint8_t> edges(static_cast<size_t>(t) * h);
  m.candidates.assign(static_cast<size_t>(t) * h, 0);
  const int entries = static_cast<int>((int64_t{w} * h) >> 6);
  std::vector<BlobPoint> stack(std::max(entries, 1));
  const MemHandle memory = nullptr;
  PL31SobelCannyByMask(memory, m.work_image.data(), t, m.skin.data(), t, m.candidates.data(), t,
                       edges.data(), t, gradient.data(), t, w, h);
  PL31Dilate(memory, m.candidates.data(), t, w, h, 3, 3, 0);
  PL31Dilate(memory, edges.data(), t, w, h, 3, 3, 2);
  m.edges_grown = edges;
  PL31FilterBlob8Con(edges.data(), t, w, h, stack.data(), entries, 2, 1, 30, 50, m.orientation);
  PL31Dilate(memory, edges.data(), t, w, h, 3, 3, 1);
  m.edges_long = edges;
  m.candidates_raw = m.candidates;
  PL31ExcludeCandidates(memory, m.candidates.data(), t, edges.data(), t, 1, 0, 0, w, h);
  std::vector<uint8_t> candidates = m.candidates;
  m.response.assign(static_cast<size_t>(t) * h, 0);
  PL31MoleMatch(memory, m.work_image.data(), t, w, h, candidates.data(), t, m.response.data(), t,
                18, 20, 8);
  std::vector<uint8_t> labels = m.response;
  PL31SoftThres(memory, labels.data(), t, w, h, stack.data(), entries, 148, 133, 80, 0);
  m.regions = labels;
  const int limit = static_cast<int>(int64_t{m.area.width()} * m.area.height() / 1024);
  PL31FilterBlob(labels.data(), t, w, h, stack.data(), entries, 0, 90, limit, 50, m.orientation);
  m.kept = labels;
  mark_nose_ridge(m.key, labels.data(), t, w, h);
  m.ridge = labels;
  PL31FilterConnect2Mask(labels.data(), t, w, h, m.skin.data(), t, w, h, 0, 0, stack.data(),
                         entries, 0, 90, kBlemish, 50);
  m.overlap = labels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t& label = labels[y * t + x];
      if (m.skin[y * t + x] == 0 || edges[y * t + x] == 1) {
        label = 0;
      } else if (label != kBlemish) {
        label = kSkinLabel;
      }
    }
  }
  m.labels = labels;
  // The driver's own map, to show that the retrace is faithful.
  Point driver_key[16];
  std::copy_n(key, 16, driver_key);
  OutlineEntry driver_entry{driver_key, 16};
  BlemishMask record{};
  PL31CreateBlemishMask(memory, &source, &mask, &face, &driver_entry, 1, &record);
  m.driver_labels.assign(static_cast<size_t>(t) * h, 0);
  if (record.labels != nullptr) {
    for (int y = 0; y < h; ++y)
      std::copy_n(record.labels + y * record.labels_pitch, w, m.driver_labels.data() + y * t);
  }
  PL31ReleaseBlemishMask(memory, &record);
  return true;
}

// The 4-connected region of value 0 in the soft threshold's map that touches the spot, with the
// figures that the spot filter judges it by.
struct Region {
  int count = 0, box_w = 0, box_h = 0;
  bool core = false;
  int limit = 0;
  double score = 0;  // Squareness plus fill, in units of the threshold (keep at 1 or more).
};

Region region_at(const Maps& m, const std::vector<uint8_t>& map, uint8_t key, int sx, int sy) {
  Region r;
  std::vector<uint8_t> seen(map.size(), 0);
  std::vector<Point> todo{{sx, sy}};
  if (map[sy * m.t + sx] != key) return r;
  seen[sy * m.t + sx] = 1;
  int x0 = sx, x1 = sx, y0 = sy, y1 = sy;
  Point first{sx, sy};
  while (!todo.empty()) {
    const Point p = todo.back();
    todo.pop_back();
    ++r.count;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    if (p.y < first.y || (p.y == first.y && p.x < first.x)) first = p;
    for (const auto& [dx, dy] :
         {std::pair{0, -1}, std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
      const int x = p.x + dx, y = p.y + dy;
      if (x < 0 || y < 0 || x >= m.w || y >= m.h || seen[y * m.t + x] || map[y * m.t + x] != key)
        continue;
      seen[y * m.t + x] = 1;
      todo.push_back({x, y});
    }
  }
  r.box_w = x1 - x0 + 1;
  r.box_h = y1 - y0 + 1;
  Rect core;
  switch (m.orientation) {
    case 2:
      PL31BlobCoreRect_Right(&core, m.w, m.h);
      break;
    case 3:
      PL31BlobCoreRect_Left(&core, m.w, m.h);
      break;
    case 4:
      PL31BlobCoreRect_Upper(&core, m.w, m.h);
      break;
    default:
      PL31BlobCoreRect_Lower(&core, m.w, m.h);
  }
  r.core =
      core.left < first.x && first.x < core.right && core.top < first.y && first.y < core.bottom;
  const int limit = static_cast<int>(int64_t{m.area.width()} * m.area.height() / 1024);
  r.limit = r.core ? limit / 2 : limit;
  static constexpr int kShape[21] = {0,     4171,  8321,  12430, 16480, 20452, 24332,
                                     28107, 31767, 35302, 38708, 41980, 45117, 48119,
                                     50987, 53723, 56331, 58815, 61179, 63429, 65503};
  const int k = std::min(20 * std::min(r.box_w, r.box_h) / std::max(r.box_w, r.box_h), 20);
  r.score = kShape[k] / 65536.0 + static_cast<double>(r.count) / (r.box_w * r.box_h);
  return r;
}

// The fill's decisions, retraced without cloning: for every blemish in raster order its
// rectangle, the four neighbours' state and the outcome, kept per pixel of the blemish.
void retrace_fill(Maps& m, int view_width, int view_height) {
  const int w = m.w, h = m.h, t = m.t;
  m.fill_reason.assign(static_cast<size_t>(t) * h, "");
  const uint32_t sx = (static_cast<uint32_t>(view_width) << 16) / static_cast<uint32_t>(w);
  const uint32_t sy = (static_cast<uint32_t>(view_height) << 16) / static_cast<uint32_t>(h);
  const bool fine = sx < 0x50000 || sy < 0x50000;
  std::vector<uint8_t> labels = m.labels;
  std::vector<uint8_t> source = m.labels;
  PL31Dilate_KeepOthers(nullptr, source.data(), t, w, h, fine ? 5 : 3, fine ? 5 : 3, kBlemish);
  const int margin = fine ? 2 : 1;
  std::vector<BlobPoint> stack(65536);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (labels[y * t + x] != kBlemish) continue;
      int count = 0;
      BlobBox box{};
      PL31ExtractBlob_4Con(labels.data() + y * t + x, t, w, h, stack.data(), 65536, &count,
                           kBlemish, kBlemishTaken, &box, {x, y});
      std::string reason;
      const Rect blob{(x + box.min_x - margin) & ~3, (y + box.min_y - margin) & ~3,
                      (x + box.max_x + 3 + margin) & ~3, (y + box.max_y + 3 + margin) & ~3};
      if (!(0 < blob.left && blob.left < blob.right && blob.right < w && 0 < blob.top &&
            blob.top < blob.bottom && blob.bottom < h)) {
        reason = "at the border";
      } else {
        const int x0 = static_cast<int>(((int64_t{blob.left} * sx + 32768) >> 16) & ~3);
        const int wi =
            static_cast<int>(((((int64_t{blob.right} * sx + 32768) >> 16) + 3) & ~3) - x0);
        const int y0 = static_cast<int>(((int64_t{blob.top} * sy + 32768) >> 16) & ~3);
        const int hi =
            static_cast<int>(((((int64_t{blob.bottom} * sy + 32768) >> 16) + 3) & ~3) - y0);
        const int pw = static_cast<int>(((sx >> 1) + int64_t{wi} * 65536) / sx);
        const int ph = static_cast<int>(((sy >> 1) + int64_t{hi} * 65536) / sy);
        const int directions[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
        const char* names[4] = {"above", "left", "right", "below"};
        int64_t best = 65536;
        int winner = -1;
        std::string states;
        for (int d = 0; d < 4; ++d) {
          const int left = blob.left + directions[d][0] * pw,
                    top = blob.top + directions[d][1] * ph;
          char state[80];
          if (left < 0 || top < 0 || left + pw > w || top + ph > h) {
            std::snprintf(state, sizeof state, " %s outside", names[d]);
            states += state;
            continue;
          }
          int masked = 0, edged = 0, spots = 0;
          int64_t cost = 0;
          for (int yy = top; yy < top + ph; ++yy) {
            for (int xx = left; xx < left + pw; ++xx) {
              const uint8_t v = source[yy * t + xx];
              if (v == kBlemish) ++spots;
              if (v == 0) (m.skin[yy * t + xx] == 0 ? masked : edged) += 1;
              cost += m.gradient[yy * t + xx];
            }
          }
          if (masked + edged + spots > 0) {
            std::snprintf(state, sizeof state,
                          " %s dirty (%d off skin or shapes, %d edge, %d spot)", names[d], masked,
                          edged, spots);
          } else {
            std::snprintf(state, sizeof state, " %s cost %lld", names[d],
                          static_cast<long long>(cost));
            if (cost < best) best = cost, winner = d;
          }
          states += state;
        }
        reason = winner < 0 ? "no clean neighbour:" + states
                            : std::string("filled from ") + names[winner] + ":" + states;
      }
      for (int y1 = std::max(blob.top, 0); y1 < std::min(blob.bottom, h); ++y1) {
        for (int x1 = std::max(blob.left, 0); x1 < std::min(blob.right, w); ++x1) {
          if (reason.rfind("at the border", 0) != 0) source[y1 * t + x1] = kSkinLabel;
        }
      }
      for (int i = 0; i < count; ++i) m.fill_reason[(y + stack[i].y) * t + x + stack[i].x] = reason;
    }
  }
}

struct Verdict {
  std::string stage;
  std::string detail;
};

Verdict follow(const Maps& m, const SkinEngine* engine, const Spot& spot, bool filled) {
  const double scale = static_cast<double>(m.w) / m.area.width();
  const Point c{static_cast<int>((spot.centre.x - m.area.left) * scale),
                static_cast<int>((spot.centre.y - m.area.top) * scale)};
  const int reach = static_cast<int>(spot.radius * scale) + 1;
  char text[200];
  if (c.x < 0 || c.y < 0 || c.x >= m.w || c.y >= m.h) return {"area", ""};
  auto any = [&](const std::vector<uint8_t>& map, auto test) {
    for (int y = std::max(c.y - reach, 0); y <= std::min(c.y + reach, m.h - 1); ++y) {
      for (int x = std::max(c.x - reach, 0); x <= std::min(c.x + reach, m.w - 1); ++x) {
        if (std::hypot(x - c.x, y - c.y) <= reach && test(map[y * m.t + x], x, y))
          return Point{x, y};
      }
    }
    return Point{-1, -1};
  };
  auto has = [&](const std::vector<uint8_t>& map, int value) {
    return any(map, [&](uint8_t v, int, int) { return v == value; }).x >= 0;
  };
  const Mask& mask = engine->mask;
  const int step = std::max(engine->mask_scale, 1);
  const int mask_value = mask.data[std::min(spot.centre.y / step, mask.height - 1) * mask.pitch +
                                   std::min(spot.centre.x / step, mask.width - 1)];
  if (m.skin_raw[c.y * m.t + c.x] == 0) {
    std::snprintf(text, sizeof text, "mask %d", mask_value);
    return {"skin mask", text};
  }
  if (m.skin[c.y * m.t + c.x] == 0) return {"shapes", ""};
  if (!has(m.candidates_raw, 0)) return {"no candidate", ""};
  if (!has(m.candidates, 0)) {
    // The kept edge piece nearest the spot, as the edge-piece filter saw it.
    Point piece{-1, -1};
    for (int grow = 0; grow <= 3 && piece.x < 0; ++grow) {
      const int wider = reach + grow;
      for (int y = std::max(c.y - wider, 0); y <= std::min(c.y + wider, m.h - 1) && piece.x < 0;
           ++y) {
        for (int x = std::max(c.x - wider, 0); x <= std::min(c.x + wider, m.w - 1); ++x) {
          const int i = y * m.t + x;
          if (m.edges_grown[i] == 2 && m.edges_long[i] == 1) {
            piece = {x, y};
            break;
          }
        }
      }
    }
    if (piece.x < 0) return {"long edge", ""};
    const Region r = region_at(m, m.edges_grown, 2, piece.x, piece.y);
    const double score = 40 * r.score - 40 * static_cast<double>(r.count) / (r.box_w * r.box_h) +
                         60 * static_cast<double>(r.count) / (r.box_w * r.box_h);
    std::snprintf(
        text, sizeof text,
        "piece %d px, box %dx%d%s, score %.1f (kept with a side over 14 or a score of at most %d)",
        r.count, r.box_w, r.box_h, r.core ? " core" : "", score, r.core ? 55 : 50);
    return {"long edge", text};
  }
  int best = 0;
  any(m.response, [&](uint8_t v, int, int) {
    best = std::max<int>(best, v);
    return false;
  });
  std::snprintf(text, sizeof text, "response %d", best);
  std::string response = text;
  if (best <= 148) return {"template", response};
  const Point grown = any(m.regions, [](uint8_t v, int, int) { return v == 0; });
  if (grown.x < 0) return {"threshold", response};
  if (!has(m.kept, 90)) {
    const Region r = region_at(m, m.regions, 0, grown.x, grown.y);
    std::snprintf(text, sizeof text, "%s; %d px (limit %d%s), box %dx%d, score %.2f",
                  response.c_str(), r.count, r.limit, r.core ? " core" : "", r.box_w, r.box_h,
                  r.score);
    return {"size or shape", text};
  }
  if (!has(m.ridge, 90)) return {"nose ridge", response};
  if (!has(m.overlap, kBlemish)) {
    std::snprintf(text, sizeof text, "%s; mask %d", response.c_str(), mask_value);
    return {"skin overlap", text};
  }
  if (!has(m.labels, kBlemish)) return {"final cut", response};
  if (!filled) {
    std::string reason;
    any(m.labels, [&](uint8_t v, int x, int y) {
      if (v == kBlemish) reason = m.fill_reason[y * m.t + x];
      return v == kBlemish;
    });
    return {"fill", response + "; " + reason};
  }
  return {"removed", response};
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
