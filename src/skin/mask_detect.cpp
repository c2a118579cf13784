// QPL_SkinMaskDetect: the context's cached skin mask, built once per reset.
//
// The mask is the image divided by the smallest power of two (at least 2) that keeps it within
// 32,768 pixels. It comes from the faces (Part of the face skin mask), then the neck below each
// chin fades out, the histogram refinement may extend it over the image, and an 8 x 8 box smooths
// it. A failed build leaves no mask behind, so the next call builds again.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/buffer.h"
#include "base/image/formats.h"
#include "base/landmark_slots.h"
#include "base/mask/stack_fill.h"
#include "base/memory/memory_names.h"
#include "skin/arrays.h"
#include "skin/context.h"
#include "skin/masks.h"

namespace quarnel {
namespace {

// Serves the skin mask held in the engine, or builds it there first. QPL_SkinMaskDetect checks the
// request, copies the landmark outlines into scratch records and passes them to build_mask, which
// fills engine.mask in place. The records reach the face mask call as given and are completed to
// 95 points only afterwards, for the neck fade, so the original counts travel beside them. An
// error from build_mask releases the mask, because a non-null mask.data is what marks it as ready.
constexpr int32_t kMaxMaskPixels = 32768;

// The box window that smooths the finished mask.
constexpr int32_t kSmoothingWindow = 8;

void fill_out(const Mask& mask, SkinMask* out) {
  if (out != nullptr) *out = {mask.width, mask.height, 0, mask.pitch, mask.data};
}

// Turns a face's 16 or 4 points, or its rectangle and roll, into 95-point slots.
void complete_outline(OutlineRecord& record, const Rect& rect, int32_t roll) {
  if (record.count == kLandmarkCount) return;
  Point* p = record.points;
  if (record.count == kKeyPointCount) {
    // Point 15, the nose, has no slot of its own: it gives the two wings.
    Point source[kKeyPointCount];
    // The slots written lie in the same array as the points read, so without this copy a write
    // could destroy a point not yet moved.
    std::copy(p, p + kKeyPointCount, source);
    const Point nose = source[kKeyPointCount - 1];
    for (size_t i = 0; i < std::size(kKeyPointSlots); ++i) p[kKeyPointSlots[i]] = source[i];
    // An eighth of the span from point 0 to point 7: with x at 100 and 180 half.x is 10, and a
    // nose at x 140 gives wings at 130 and 150.
    const Point half = {(source[7].x - source[0].x) / 8, (source[7].y - source[0].y) / 8};
    p[kNoseLeftWing] = {nose.x - half.x, nose.y - half.y};
    p[kNoseRightWing] = {nose.x + half.x, nose.y + half.y};
  } else if (record.count != kCornerCount) {
    // Here one edge of the rectangle, picked by the roll, gives both mouth and chin. Its corners
    // average to the chin point, so neck_line finds a drop of 0 and the neck line is that edge.
    const int32_t l = rect.left;
    const int32_t t = rect.top;
    const int32_t r = rect.right;
    const int32_t b = rect.bottom;
    const uint32_t angle = static_cast<uint32_t>(roll);
    if (angle >= 45 && angle < 135) {
      p[kMouthLeft] = {r, b};
      p[kMouthRight] = {r, t};
      p[kChin] = {r, (t + b) / 2};
    } else if (angle >= 135 && angle < 225) {
      p[kMouthLeft] = {r, t};
      p[kMouthRight] = {l, t};
      p[kChin] = {(l + r) / 2, t};
    } else if (angle >= 225 && angle < 315) {
      p[kMouthLeft] = {l, t};
      p[kMouthRight] = {l, b};
      p[kChin] = {l, (t + b) / 2};
    } else {
      p[kMouthLeft] = {l, b};
      p[kMouthRight] = {r, b};
      p[kChin] = {(l + r) / 2, b};
    }
  }
  record.count = kLandmarkCount;
}

// The order of the ends matters: a comes from the left mouth corner and b from the right, and
// fade_neck reads its direction from it.
struct NeckGeometry {
  Point a;
  Point b;
};

// The mouth corners moved down to the chin, in mask coordinates.
NeckGeometry neck_line(const OutlineRecord& record, int32_t image_width, int32_t image_height,
                       int32_t scale) {
  const Point left = record.points[kMouthLeft];
  const Point right = record.points[kMouthRight];
  const Point mouth = {(left.x + right.x) / 2, (left.y + right.y) / 2};
  // Moving both corners by one vector keeps the mouth's width and tilt: (40, 100) and (60, 100)
  // with the chin at (50, 130) give (40, 130) and (60, 130), or (10, 32) and (15, 32) at scale 4.
  const Point drop = record.points[kChin] - mouth;
  auto to_mask = [&](Point point) {
    const uint32_t x =
        std::min(static_cast<uint32_t>(point.x), static_cast<uint32_t>(image_width - 1));
    const uint32_t y =
        std::min(static_cast<uint32_t>(point.y), static_cast<uint32_t>(image_height - 1));
    // The limit is the image, not the mask, so a point can land one past the last column: at width
    // 1083 and scale 8 the mask has 135 columns, yet x 1082 becomes 135.
    return Point{static_cast<int32_t>(x) / scale, static_cast<int32_t>(y) / scale};
  };
  return {to_mask(left + drop), to_mask(right + drop)};
}

// Fades the skin below one chin, along the neck, to 0.
int32_t fade_neck(MemHandle memory, Mask& mask, const NeckGeometry& neck) {
  const int32_t w = mask.width;
  const int32_t h = mask.height;
  auto at = [&](int32_t x, int32_t y) -> uint8_t& {
    return mask.data[ptrdiff_t{y} * mask.pitch + x];
  };
  const Point centre = {(neck.a.x + neck.b.x) / 2, (neck.a.y + neck.b.y) / 2};
  // Used when the search finds no skin. It either lies off the mask, which ends the fade below,
  // or, if it is not skin, marks nothing and leaves the mask as it was.
  Point seed = {std::min(centre.x + w / 2, w), centre.y};
  bool found = false;
  // Each k tests two rows: for k = 3, rows centre.y - 3 and centre.y + 3 over up to seven columns.
  // The first hit ends the search.
  for (int32_t k = 0; k < w / 2 && !found; ++k) {
    for (int32_t x = std::max(centre.x - k, 0); x <= std::min(centre.x + k, w - 1) && !found; ++x) {
      for (const int32_t y : {centre.y - k, centre.y + k}) {
        if (y >= 0 && y < h && at(x, y) != 0) {
          seed = {x, y};
          found = true;
          break;
        }
      }
    }
  }
  if (seed.x < 0 || seed.x >= w || seed.y < 0 || seed.y >= h) return kOk;
  Buffer<uint8_t> marker = Buffer<uint8_t>::zeroed(memory, int64_t{mask.pitch} * h);
  if (!marker) return kErrOutOfMemory;
  Buffer<Point> stack = Buffer<Point>::allocate(memory, int64_t{w} * h);
  // Without a stack the neck stays unfaded and the build goes on, whereas a missing marker fails
  // it.
  if (!stack) return kOk;
  auto marked = [&](int32_t x, int32_t y) -> uint8_t& {
    return marker[ptrdiff_t{y} * mask.pitch + x];
  };
  Rect box = {seed.x, seed.y, seed.x, seed.y};
  if (at(seed.x, seed.y) != 0) {
    marked(seed.x, seed.y) = 255;
    auto visit = [&](int32_t x, int32_t y) {
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y)};
      return true;
    };
    auto wanted = [&](int32_t x, int32_t y) {
      // The bounds must be tested before the mask and marker are read. Marking on acceptance keeps
      // a pixel from being accepted twice.
      if (x < 0 || x >= w || y < 0 || y >= h || at(x, y) == 0 || marked(x, y) != 0) return false;
      marked(x, y) = 255;
      return true;
    };
    // A neighbour finds no room once the stack holds all but two entries.
    stack_fill_with(PointEntries<Point>{stack.data()}, stack.size(), seed.x, seed.y, visit, wanted,
                    FillOrder::kLeftFirst, per_push(2));
  }
  const int32_t dx = neck.b.x - neck.a.x;
  const int32_t dy = neck.b.y - neck.a.y;
  // Rows case; the columns case swaps the axes.
  const bool along_columns = std::abs(dx) < std::abs(dy);
  // For an upright face b lies right of a, so dx > 0 moves down the rows; at roll 90 the rectangle
  // puts b above a, so dy < 0 moves right across the columns.
  const int32_t direction = along_columns ? (dy <= 0 ? 1 : -1) : (dx > 0 ? 1 : -1);
  const int32_t start = along_columns ? neck.a.x : neck.a.y;
  const int32_t across = along_columns ? neck.a.y : neck.a.x;
  const int32_t low = along_columns ? box.top : box.left;
  const int32_t high = along_columns ? box.bottom : box.right;
  const int32_t lines = along_columns ? w : h;
  const int32_t length = along_columns ? h : w;
  auto sample = [&](int32_t line, int32_t position) -> uint8_t* {
    if (line < 0 || line >= lines || position < 0 || position >= length) return nullptr;
    return along_columns ? &at(line, position) : &at(position, line);
  };
  auto marker_at = [&](int32_t line, int32_t position) {
    return along_columns ? marked(line, position) : marked(position, line);
  };
  auto stretch = [&](auto&& visit) {
    // Together the two passes cover the region's box even when neck.a lies outside it. The start
    // may be visited twice, which changes nothing in either use.
    for (int32_t i = across; i <= high; ++i) visit(i);
    for (int32_t i = across; i >= low; --i) visit(i);
  };
  int32_t end = start;
  // Past the mask's edge sample returns null, which counts as no skin and so ends the walk. The
  // test reads the mask and not the marker, so skin of another region also keeps it going.
  for (int32_t line = start;; line += direction) {
    bool skin = false;
    stretch([&](int32_t i) {
      if (const uint8_t* s = sample(line, i); s != nullptr && *s != 0) skin = true;
    });
    end = line;
    if (!skin) break;
    if (line + direction <= 0) {
      end = 0;
      break;
    }
  }
  const int32_t fade_length = std::abs(end - start);
  if (fade_length <= 0) return kOk;
  for (int32_t line = start; line >= 0 && line < lines; line += direction) {
    const int32_t v = 256 - (256 * std::abs(line - start)) / fade_length;
    if (v < 0) break;
    stretch([&](int32_t i) {
      uint8_t* s = sample(line, i);
      // Values are capped, not multiplied, so darker pixels keep theirs, and skin not connected to
      // the seed is left alone.
      if (s != nullptr && marker_at(line, i) != 0 && *s > v) *s = static_cast<uint8_t>(v);
    });
    if (line + direction <= 0) break;
  }
  return kOk;
}

int32_t build_mask(SkinEngine& engine, const SkinImage& image, OutlineRecord* records,
                   const int32_t* original_counts) {
  MemHandle memory = engine.memory;
  const uint32_t flags = engine.flags;
  const int32_t faces = engine.face_count;
  int32_t scale = 2;
  // For 1920 x 1080 the products at scales 2, 4 and 8 are 518,400, 129,600 and 32,400, so the
  // scale is 8 and the mask 240 x 135.
  while ((static_cast<uint32_t>(image.width) / scale) *
             (static_cast<uint32_t>(image.height) / scale) >
         static_cast<uint32_t>(kMaxMaskPixels)) {
    scale *= 2;
  }
  engine.mask_scale = scale;
  const int32_t width = image.width / scale;
  const int32_t height = image.height / scale;
  if (width <= 0 || height <= 0) return kErrInvalidParam;
  Mask& mask = engine.mask;
  if (int32_t result = PL31MaskCreate(memory, &mask, width, height)) return result;
  PL31MaskSet(&mask, 0);
  PL31JMemFree(memory, engine.face_histograms);
  // Cleared at once, so that a return before the next allocation leaves no pointer to freed
  // memory.
  engine.face_histograms = nullptr;
  if (faces <= 0) {
    if (engine.refinement_histogram == nullptr) mask.valid = {0, 0, width, height};
  } else {
    engine.face_histograms = allocate_zeroed<int32_t>(memory, int64_t{faces} * 3 * kHistogramBins);
    if (engine.face_histograms == nullptr) return kErrOutOfMemory;
  }
  int32_t result = PL31FaceMaskFromFaceRectEx(memory, engine.extractor, &image, engine.rects, faces,
                                              engine.rolls, records, scale, scale, &mask,
                                              engine.face_histograms, flags);
  if (result != kOk) return result;
  if (records != nullptr) {
    for (int32_t i = 0; i < faces; ++i) {
      complete_outline(records[i], engine.rects[i], engine.rolls != nullptr ? engine.rolls[i] : 0);
    }
    if ((flags & kSkinWholeImage) == 0 && faces > 0) {
      for (int32_t i = 0; i < faces; ++i) {
        // complete_outline has set each count to 95 by now, so only the saved counts still tell
        // the four-point faces, whose mouth and chin slots it did not fill.
        if (original_counts[i] == kCornerCount) continue;
        result = fade_neck(memory, mask, neck_line(records[i], image.width, image.height, scale));
        if (result != kOk) return result;
      }
    }
  }
  if ((flags & (kSkinWholeImage | kSkinMaskFromExtractor)) == kSkinWholeImage) {
    if (engine.refinement_histogram == nullptr) {
      engine.refinement_histogram = allocate_zeroed<int32_t>(memory, PL31SkinMaskHistoLen());
      if (engine.refinement_histogram == nullptr) return kErrOutOfMemory;
    }
    result = PL31SkinMaskFromFaceMask(
        memory, &image, faces > 0 ? &mask : nullptr,
        (flags & kSkinOwnExtractor) != 0 ? engine.refinement_histogram : nullptr, &mask, scale,
        scale);
    if (result != kOk) return result;
    if ((flags & kSkinOwnExtractor) == 0) {
      if ((result = PL31RemoveSmallAreaMask(memory, &mask)) != kOk) return result;
    }
  }
  if (faces <= 0 && (flags & (kSkinWholeImage | kSkinMaskFromExtractor)) !=
                        (kSkinWholeImage | kSkinMaskFromExtractor)) {
    return kOk;
  }
  return PL31SmoothMask(memory, &mask, &mask, kSmoothingWindow);
}

}  // namespace

extern "C" {

int32_t QPL_SkinMaskDetect(SkinEngine* engine, void* extra, const SkinImage* given, SkinMask* out) {
  if (engine == nullptr) return kErrInvalidParam;
  if (engine->face_count < 1 &&
      (engine->flags & (kSkinWholeImage | kSkinOwnExtractor | kSkinMaskFromExtractor)) == 0) {
    return kSkinNoFaces;
  }
  SkinImage image = engine->image;
  if (given != nullptr) QPL_TransToInteriorImgFmt(&image, given);
  if (!skin_record_fits(image)) return kErrInvalidParam;
  if (extra != nullptr) engine->extra = extra;
  // A mask already built is returned whatever image came with this call, though that image must
  // still pass the check above.
  if (engine->mask.data != nullptr) {
    fill_out(engine->mask, out);
    return kOk;
  }
  const int32_t faces = engine->face_count;
  Buffer<OutlineRecord> records;
  Buffer<int32_t> counts;
  if (engine->outlines != nullptr && faces > 0) {
    records = Buffer<OutlineRecord>::zeroed(engine->memory, faces);
    counts = Buffer<int32_t>::zeroed(engine->memory, faces);
    if (!records || !counts) {
      fill_out(engine->mask, out);
      return kErrOutOfMemory;
    }
    for (int32_t i = 0; i < faces; ++i) {
      const OutlineEntry& entry = engine->outlines[i];
      // The clamp bounds the copy into the record: a count of 120 copies 95 points, a negative one
      // none.
      const int32_t count = std::clamp(entry.count, 0, kLandmarkCount);
      if (entry.points != nullptr && count > 0) {
        std::memcpy(records[i].points, entry.points, sizeof(Point) * static_cast<size_t>(count));
      }
      records[i].count = count;
      counts[i] = count;
    }
  }
  const int32_t result = build_mask(*engine, image, records.data(), counts.data());
  if (result != kOk) PL31MaskRelease(engine->memory, &engine->mask);
  fill_out(engine->mask, out);
  return result;
}

}  // extern "C"
}  // namespace quarnel
