// The deblemish detection and fill retraced stage by stage, and the stage that loses a spot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/image/image.h"
#include "base/landmark_slots.h"
#include "inspect/blemish_stages.h"
#include "skin/context.h"
#include "skin/retouch/deblemish.h"

namespace quarnel {
namespace {

// Runs the detection's calls in order and copies the running label map into Maps after each step,
// then repeats the fill's search for a neighbouring patch and names the stage that lost a given
// spot. retrace has to come first: retrace_fill reads its final labels, skin and gradient, and
// follow tests its maps in stage order. follow also reads fill_reason when the spot was not
// filled, so retrace_fill must have run by then. The work maps share the size w by h and the
// stride t, so one index means the same pixel in each of them.
constexpr int kFrom95[16] = {39, 45, 51, 57, 19, 24, 29, 34, 75, 78, 81, 84, -1, 3, 15, 9};

}  // namespace

bool retrace(SkinEngine* engine, const SkinImage& image, const Rect& face, Maps& m) {
  SkinImage source;
  QPL_TransToInteriorImgFmt(&source, &image);
  if (QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr) != 0) return false;
  const Mask& mask = engine->mask;
  // The key points come from the engine's first outline, so `face` has to be the face which that
  // outline describes.
  const OutlineEntry& outline = engine->outlines[0];
  Point key[16];
  for (int k = 0; k < 16; ++k) {
    // A -1 in the table has no single source point: the midpoint of points 67 and 70 stands in,
    // with halves rounded up, so 10 and 13 give 12.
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
  // The factor divides the area just below, so zero has to leave here.
  if (m.factor == 0) return false;
  // The factor is 16.16 fixed point: an area 300 wide with factor 0x20000 gives w = 150. The shift
  // is done in 64 bits because a width of 32768 or more would overflow 32.
  const int w = m.w = static_cast<int>((int64_t{m.area.width()} << 16) / m.factor);
  const int h = m.h = static_cast<int>((int64_t{m.area.height()} << 16) / m.factor);
  // The stride is w rounded up to a multiple of 4, so 150 becomes 152. Rows must be stepped by t,
  // not w.
  const int t = m.t = (w + 3) & ~3;
  const int tw = m.area.width() / m.step, th = m.area.height() / m.step;
  m.threshold.assign(static_cast<size_t>(tw) * th, 0);
  const int mask_left = m.area.left / m.step, mask_top = m.area.top / m.step;
  // The clamps stop the read at the mask's right and bottom edges. Cells of the area beyond them
  // keep the zero assigned above and so count as off skin.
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
  // Copied before the shapes are drawn in, so that follow can tell a spot lost to the skin mask
  // from one lost to a shape.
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
  // Value 2 is an edge here. The filter below leaves 1 on the pieces it keeps, and follow needs
  // both states to find the piece that cost a candidate.
  m.edges_grown = edges;
  PL31FilterBlob8Con(edges.data(), t, w, h, stack.data(), entries, 2, 1, 30, 50, m.orientation);
  PL31Dilate(memory, edges.data(), t, w, h, 3, 3, 1);
  m.edges_long = edges;
  // Taken after the growth but before the long edges cut into it: a 0 here that is gone from
  // m.candidates was lost to an edge.
  m.candidates_raw = m.candidates;
  PL31ExcludeCandidates(memory, m.candidates.data(), t, edges.data(), t, 1, 0, 0, w, h);
  // The matcher gets a copy, so nothing it writes can reach the map that follow tests.
  std::vector<uint8_t> candidates = m.candidates;
  m.response.assign(static_cast<size_t>(t) * h, 0);
  PL31MoleMatch(memory, m.work_image.data(), t, w, h, candidates.data(), t, m.response.data(), t,
                18, 20, 8);
  std::vector<uint8_t> labels = m.response;
  PL31SoftThres(memory, labels.data(), t, w, h, stack.data(), entries, 148, 133, 80, 0);
  m.regions = labels;
  // The limit comes from the area in image pixels, not work pixels: 640 by 640 gives 400.
  const int limit = static_cast<int>(int64_t{m.area.width()} * m.area.height() / 1024);
  // Regions of value 0 that pass become 90. The nose ridge step and the skin overlap step work on
  // that value, and the overlap step turns it into kBlemish.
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
      // The cut comes before the label test, so even a blemish pixel becomes 0 when it is off skin
      // or on a kept edge. Everything else that is not a blemish becomes plain skin.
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
  // The driver gets its own copy of the points through a mutable pointer, so `key` stays as it
  // was.
  std::copy_n(key, 16, driver_key);
  OutlineEntry driver_entry{driver_key, 16};
  BlemishMask record{};
  PL31CreateBlemishMask(memory, &source, &mask, &face, &driver_entry, 1, &record);
  m.driver_labels.assign(static_cast<size_t>(t) * h, 0);
  // Without a driver map, driver_labels stays all zero and retrace still returns true. Rows are
  // copied singly because the two strides may differ, and before the release below.
  if (record.labels != nullptr) {
    for (int y = 0; y < h; ++y)
      std::copy_n(record.labels + y * record.labels_pitch, w, m.driver_labels.data() + y * t);
  }
  PL31ReleaseBlemishMask(memory, &record);
  return true;
}

namespace {

// The 4-connected region of value 0 in the soft threshold's map that touches the spot, with the
// figures that the spot filter judges it by.
struct Region {
  int count = 0, box_w = 0, box_h = 0;
  bool core = false;
  int limit = 0;
  double score = 0;  // Squareness plus fill, in units of the threshold (keep at 1 or more).
};

// Flood fill from (sx, sy) with an explicit stack. `key` selects the value to follow: 0 in the
// soft threshold's map, 2 in the grown edges. A start pixel of another value returns an empty
// region, whose zero box must not be divided by.
Region region_at(const Maps& m, const std::vector<uint8_t>& map, uint8_t key, int sx, int sy) {
  Region r;
  std::vector<uint8_t> seen(map.size(), 0);
  std::vector<Point> pending{{sx, sy}};
  if (map[sy * m.t + sx] != key) return r;
  seen[sy * m.t + sx] = 1;
  int x0 = sx, x1 = sx, y0 = sy, y1 = sy;
  Point first{sx, sy};
  while (!pending.empty()) {
    const Point p = pending.back();
    pending.pop_back();
    ++r.count;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    // The region's first pixel in raster order, not its centre, decides below whether it counts as
    // core.
    if (p.y < first.y || (p.y == first.y && p.x < first.x)) first = p;
    for (const auto& [dx, dy] :
         {std::pair{0, -1}, std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
      const int x = p.x + dx, y = p.y + dy;
      if (x < 0 || y < 0 || x >= m.w || y >= m.h || seen[y * m.t + x] || map[y * m.t + x] != key)
        continue;
      // Marked when pushed rather than when popped, so no pixel is queued or counted twice.
      seen[y * m.t + x] = 1;
      pending.push_back({x, y});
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
  // A region in the core may have only half the size: a limit of 400 becomes 200.
  r.limit = r.core ? limit / 2 : limit;
  static constexpr int kShape[21] = {0,     4171,  8321,  12430, 16480, 20452, 24332,
                                     28107, 31767, 35302, 38708, 41980, 45117, 48119,
                                     50987, 53723, 56331, 58815, 61179, 63429, 65503};
  // The table is indexed by the short side over the long one in twentieths. A 6 by 8 box gives 15,
  // about 0.82; with 36 of its 48 pixels filled, 0.75 is added and the score is 1.57.
  const int k = std::min(20 * std::min(r.box_w, r.box_h) / std::max(r.box_w, r.box_h), 20);
  r.score = kShape[k] / 65536.0 + static_cast<double>(r.count) / (r.box_w * r.box_h);
  return r;
}

}  // namespace

// The fill's decisions, retraced without cloning: for every blemish in raster order its
// rectangle, the four neighbours' state and the outcome, kept per pixel of the blemish.
void retrace_fill(Maps& m, int view_width, int view_height) {
  const int w = m.w, h = m.h, t = m.t;
  m.fill_reason.assign(static_cast<size_t>(t) * h, "");
  const uint32_t sx = (static_cast<uint32_t>(view_width) << 16) / static_cast<uint32_t>(w);
  const uint32_t sy = (static_cast<uint32_t>(view_height) << 16) / static_cast<uint32_t>(h);
  // The scales are 16.16 view pixels per work pixel, so `fine` means under 5 on either axis. A
  // view 1200 wide over w = 300 gives 0x40000, which is fine.
  const bool fine = sx < 0x50000 || sy < 0x50000;
  std::vector<uint8_t> labels = m.labels;
  // Two maps with different roles: `labels` is used up as blobs are extracted, while `source`
  // holds the grown blemishes and tells which patches are clean.
  std::vector<uint8_t> source = m.labels;
  PL31Dilate_KeepOthers(nullptr, source.data(), t, w, h, fine ? 5 : 3, fine ? 5 : 3, kBlemish);
  const int margin = fine ? 2 : 1;
  std::vector<BlobPoint> stack(65536);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (labels[y * t + x] != kBlemish) continue;
      int count = 0;
      BlobBox box{};
      // Extraction relabels the blob as taken, so the raster scan meets each blemish once. The box
      // and the stack points are relative to (x, y).
      PL31ExtractBlob_4Con(labels.data() + y * t + x, t, w, h, stack.data(), 65536, &count,
                           kBlemish, kBlemishTaken, &box, {x, y});
      std::string reason;
      // Both sides snap to multiples of 4 after the margin is added. Columns 21 to 26 with margin
      // 2 give left 16 and right 28, the right side exclusive.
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
        // The patch size goes through view pixels and back, so it can differ from the blob's. At
        // scale 2.5, columns 16 to 28 become 40 to 72, and 32 / 2.5 rounds to a patch 13 wide, not
        // 12.
        const int pw = static_cast<int>(((sx >> 1) + int64_t{wi} * 65536) / sx);
        const int ph = static_cast<int>(((sy >> 1) + int64_t{hi} * 65536) / sy);
        const int directions[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
        const char* names[4] = {"above", "left", "right", "below"};
        // The starting value is also a ceiling: a clean patch whose gradient sum reaches 65536
        // cannot win. On equal costs the earlier direction stays.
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
              // A zero label has two causes, and the skin map separates them: zero there means off
              // skin or a shape, otherwise a kept edge made the cut.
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
          // Once handled, the rectangle counts as clean skin for later blemishes, even if no
          // neighbour was found for it. Results therefore depend on raster order. Blobs at the
          // border stay dirty.
          if (reason.rfind("at the border", 0) != 0) source[y1 * t + x1] = kSkinLabel;
        }
      }
      for (int i = 0; i < count; ++i) m.fill_reason[(y + stack[i].y) * t + x + stack[i].x] = reason;
    }
  }
}

Verdict follow(const Maps& m, const SkinEngine* engine, const Spot& spot, bool filled) {
  const double scale = static_cast<double>(m.w) / m.area.width();
  const Point c{static_cast<int>((spot.centre.x - m.area.left) * scale),
                static_cast<int>((spot.centre.y - m.area.top) * scale)};
  // The extra pixel makes up for truncation: radius 6 at scale 0.4 is 2.4, so the reach is 3.
  const int reach = static_cast<int>(spot.radius * scale) + 1;
  char text[200];
  if (c.x < 0 || c.y < 0 || c.x >= m.w || c.y >= m.h) return {"area", ""};
  // Visits the disc around the spot in raster order and returns the first pixel that passes the
  // test, or {-1, -1}. Callers also use the test's side effects to collect values.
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
  // The skin and shape tests look at the centre pixel alone; the later ones accept a hit anywhere
  // in the disc.
  if (m.skin_raw[c.y * m.t + c.x] == 0) {
    std::snprintf(text, sizeof text, "mask %d", mask_value);
    return {"skin mask", text};
  }
  if (m.skin[c.y * m.t + c.x] == 0) return {"shapes", ""};
  if (!has(m.candidates_raw, 0)) return {"no candidate", ""};
  if (!has(m.candidates, 0)) {
    // The kept edge piece nearest the spot, as the edge-piece filter saw it.
    Point piece{-1, -1};
    // The search square widens by up to 3 pixels, because the edge that removed the candidate may
    // lie just outside the spot's reach.
    for (int grow = 0; grow <= 3 && piece.x < 0; ++grow) {
      const int wider = reach + grow;
      for (int y = std::max(c.y - wider, 0); y <= std::min(c.y + wider, m.h - 1) && piece.x < 0;
           ++y) {
        for (int x = std::max(c.x - wider, 0); x <= std::min(c.x + wider, m.w - 1); ++x) {
          const int i = y * m.t + x;
          // The kept edges were grown once more, so the pixel must also have been an edge before
          // the filter. region_at needs such a pixel to start from.
          if (m.edges_grown[i] == 2 && m.edges_long[i] == 1) {
            piece = {x, y};
            break;
          }
        }
      }
    }
    if (piece.x < 0) return {"long edge", ""};
    const Region r = region_at(m, m.edges_grown, 2, piece.x, piece.y);
    // Taking the fill out of r.score leaves the squareness, so this is 40 times squareness plus 60
    // times fill. The 6 by 8 box with 36 pixels scores about 77.8.
    const double score = 40 * r.score - 40 * static_cast<double>(r.count) / (r.box_w * r.box_h) +
                         60 * static_cast<double>(r.count) / (r.box_w * r.box_h);
    std::snprintf(
        text, sizeof text,
        "piece %d px, box %dx%d%s, score %.1f (kept with a side over 14 or a score of at most %d)",
        r.count, r.box_w, r.box_h, r.core ? " core" : "", score, r.core ? 55 : 50);
    return {"long edge", text};
  }
  int best = 0;
  // The test always says no, so the whole disc is visited and `best` ends as its highest response.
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
      // The reason is stored per blemish pixel, so the first one inside the disc supplies it.
      if (v == kBlemish) reason = m.fill_reason[y * m.t + x];
      return v == kBlemish;
    });
    return {"fill", response + "; " + reason};
  }
  return {"removed", response};
}

}  // namespace quarnel
