// Deblemish: the entry, the per-face driver and the detection that builds the label map.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/buffer.h"
#include "base/image/image.h"
#include "base/maths/maths.h"
#include "base/numeric.h"
#include "skin/masks.h"
#include "skin/retouch/deblemish.h"
#include "skin/retouch/retouch_entry.h"

namespace quarnel {
namespace {

// The order draw_blemish_exclusions and mark_nose_ridge index by: 0 to 3 eye corners, 4 to 7 brow
// ends, 8 to 11 mouth, 12 nose centre, 13 and 14 cheeks, 15 chin.
constexpr int kKeyPoints = 16;
// The nose centre, which the 95-point layout does not hold: the mean of its nose wings.
constexpr int kNoseCentre = -1;
// The slot in the 95-point layout of each blemish key point.
constexpr int kFrom95[kKeyPoints] = {
    kLeftEyeOuter,  kLeftEyeInner,  kRightEyeInner,  kRightEyeOuter,
    kLeftBrowOuter, kLeftBrowInner, kRightBrowInner, kRightBrowOuter,
    kMouthLeft,     kUpperLipTop,   kMouthRight,     kLowerLipBottom,
    kNoseCentre,    kLeftCheek,     kRightCheek,     kChin};
// Where each stands in the 16-point set, whose last point is the nose centre.
constexpr std::array<int, kKeyPoints> kFrom16 = [] {
  std::array<int, kKeyPoints> places{};
  for (int k = 0; k < kKeyPoints; ++k) {
    // The nose centre has no slot to look up, so its place is given directly as 16 - 1 = 15.
    places[k] = kFrom95[k] == kNoseCentre ? kKeyPoints - 1 : place_in(kKeyPointSlots, kFrom95[k]);
  }
  return places;
}();

// A key point in work coordinates. One that lies farther than 2^24 work pixels out, which no face
// has, is held there, so that the shapes' arithmetic stays within 64 bits.
int32_t work_coordinate(int32_t value, int32_t origin, int32_t work_size, int32_t area_size) {
  constexpr int64_t kFarthest = int64_t{1} << 24;
  // Scales relative to the area's origin: 500 with origin 100, a work size of 300 and an area of
  // 600 gives 400 * 300 / 600 = 200.
  return static_cast<int32_t>(std::clamp<int64_t>((int64_t{value} - origin) * work_size / area_size,
                                                  -kFarthest, kFarthest));
}

bool inside(const Point& p, int32_t width, int32_t height) {
  return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height;
}

}  // namespace

// Judges the head's turn from the line between the two eye middles. Without 16 points it assumes
// an upright face.
int32_t blemish_orientation(const OutlineEntry& entry) {
  if (entry.points == nullptr || entry.count <= 15) return kOrientUpright;
  const Point* p = entry.points;
  auto middle = [](int64_t a, int64_t b) { return (a + b) / 2; };
  const int64_t lx = middle(p[0].x, p[1].x), ly = middle(p[0].y, p[1].y);
  const int64_t rx = middle(p[2].x, p[3].x), ry = middle(p[2].y, p[3].y);
  const int64_t dx = rx - lx;
  const int64_t dy = ry - ly;
  // A mostly vertical eye line means a quarter turn, and which eye is higher tells the side. Equal
  // distances count as horizontal, where the order of the eyes separates upright from upside down.
  if (std::abs(dy) > std::abs(dx)) return ly < ry ? kOrient90 : kOrient270;
  return lx >= rx ? kOrient180 : kOrientUpright;
}

// Gives source pixels per work pixel in Q16, chosen to bring a large face to a width of 300. A
// face 600 wide gives 131072, or 2.0. The value 0 means the face is too small to treat, and
// PL31CreateBlemishMask then stops early.
int32_t blemish_work_factor(const Rect& face) {
  const int64_t fw = int64_t{face.right} - face.left;
  const int64_t fh = int64_t{face.bottom} - face.top;
  if (fw > 300 || fh > 300) return saturate<int32_t>(int64_t{fw} * 65536 / 300);
  if (fw <= 150 && fh <= 150) return 0;
  return 65536;
}

// Both axes use the ratio of the widths, so shapes keep their proportions. The area must not be
// empty, as its width is the divisor.
Point to_work_point(Point p, const Rect& area, int32_t work_width) {
  return {work_coordinate(p.x, area.left, work_width, area.width()),
          work_coordinate(p.y, area.top, work_width, area.width())};
}

// Clears eyes, brows, mouth, nose and the part beyond the chin in the skin mask, so that nothing
// there is labelled. The points must already be in work coordinates. A return of kSkinShapeOutside
// can leave some shapes already drawn.
int32_t draw_blemish_exclusions(const Point* p, uint8_t* mask, int32_t pitch, int32_t width,
                                int32_t height) {
  for (int eye = 0; eye < 2; ++eye) {
    const Point a = p[2 * eye];
    const Point b = p[2 * eye + 1];
    const int32_t d = PL31vDistance1L(a.x, a.y, b.x, b.y);
    Point q1{};
    Point q2{};
    PL31vPerpendPoint(a.x, a.y, b.x, b.y, &q1, &q2, d / 2);
    // An eye shape whose computed corners leave the plane ends the whole call, while the brows
    // below are pulled back to the border.
    if (!inside(q1, width, height) || !inside(q2, width, height)) return kSkinShapeOutside;
    const Point quad[4] = {a, q1, b, q2};
    PL31vFillMultiPolygon(mask, pitch, width, height, quad, 4, 0);
  }
  for (int brow = 0; brow < 2; ++brow) {
    Point u = p[4 + 2 * brow];
    Point v = p[5 + 2 * brow];
    // Lengthens the brow by a quarter at both ends: (40, 50) to (80, 50) becomes (30, 50) to (90,
    // 50).
    const int32_t q = (v.x - u.x) / 4;
    const int32_t r = (v.y - u.y) / 4;
    u = {u.x - q, u.y - r};
    v = {v.x + q, v.y + r};
    // A quarter of the lengthened brow, turned by 90 degrees, gives the half height. The example
    // has a = 0 and b = 15, a box from (30, 35) to (90, 65).
    const int32_t a = (v.y - u.y) / 4;
    const int32_t b = (v.x - u.x) / 4;
    Point quad[4] = {
        {u.x + a, u.y - b}, {v.x + a, v.y - b}, {v.x - a, v.y + b}, {u.x - a, u.y + b}};
    for (Point& corner : quad) {
      corner = {std::clamp(corner.x, 0, width - 1), std::clamp(corner.y, 0, height - 1)};
    }
    PL31vFillMultiPolygon(mask, pitch, width, height, quad, 4, 0);
  }
  // The four mouth points stand in the order left, top, right, bottom, so they already form a
  // closed outline.
  PL31vFillMultiPolygon(mask, pitch, width, height, p + 8, 4, 0);
  const Point n = p[12];
  // The nose's axis runs along the mouth, a third of the mouth's width to either side of the nose
  // centre. A mouth from x = 70 to 130 and a nose at 100 give 80 and 120.
  const Point p0{n.x + (p[8].x - p[10].x) / 3, n.y + (p[8].y - p[10].y) / 3};
  const Point p2{n.x + (p[10].x - p[8].x) / 3, n.y + (p[10].y - p[8].y) / 3};
  Point p1{};
  Point p3{};
  PL31vPerpendPoint(p0.x, p0.y, p2.x, p2.y, &p1, &p3, PL31vDistance1L(p0.x, p0.y, p2.x, p2.y) / 2);
  if (!inside(p1, width, height) || !inside(p3, width, height)) return kSkinShapeOutside;
  PL31vFillEllipse(mask, pitch, width, height, p0, p1, p2, p3, 0);
  const Point c13 = p[13];
  const Point c14 = p[14];
  const Point chin = p[15];
  // Moves the chin point towards the face by an eighth of the distance from the cheek to the
  // nose's end, at right angles to that line. Cheek (40, 100), nose end (120, 100) and chin (100,
  // 160) give (100, 150).
  const Point g{chin.x - (c13.y - p2.y) / 8, chin.y - (p2.x - c13.x) / 8};
  // Half the vector between the cheeks, so that u and v span a line through g parallel to them,
  // whatever the tilt of the head.
  const Point h{(c13.x - c14.x) / 2, (c13.y - c14.y) / 2};
  const Point u{g.x + h.x, g.y + h.y};
  const Point v{g.x - h.x, g.y - h.y};
  const int64_t limit = int64_t{u.y} * v.x - int64_t{v.y} * u.x;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Tests the side of the line from u to v. For u = (40, 150) and v = (160, 150) it reads 120
      // * y > 18000, so rows below 150 are cleared.
      if (int64_t{u.y - v.y} * x + int64_t{v.x - u.x} * y > limit) mask[y * pitch + x] = 0;
    }
  }
  return kOk;
}

// Sets the label to 128 in a band around the nose centre. A pixel must lie within half the
// distance between the inner eye corners from the centre, and no farther from the eye line than
// the centre plus a margin of k pixels.
void mark_nose_ridge(const Point* p, uint8_t* labels, int32_t pitch, int32_t width,
                     int32_t height) {
  const int64_t x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
  const int64_t xn = p[12].x, yn = p[12].y;
  const int64_t d2 = square(y1 - y2) + square(x1 - x2);
  // The floating-point root is only a first guess; the two loops correct it to the exact
  // whole-number root.
  int64_t length = static_cast<int64_t>(std::sqrt(static_cast<double>(d2)));
  while (length * length > d2) --length;
  while ((length + 1) * (length + 1) <= d2) ++length;
  const int64_t k = length > 5 ? 6 : (length + 1) >> 1;
  auto line = [&](int64_t x, int64_t y) {
    return (y2 - y1) * x + (x1 - x2) * y + (y1 * x2 - x1 * y2);
  };
  // line() yields the distance from the eye line times length, hence the margin times length.
  // Corners (100, 100) and (140, 100) with the nose at (120, 130) give -1200 - 40 * 6 = -1440,
  // which reaches 36 rows below the eyes.
  const int64_t bound = line(xn, yn) - length * k;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (4 * (square(x - xn) + square(y - yn)) <= d2 && std::abs(line(x, y)) <= std::abs(bound)) {
        labels[y * pitch + x] = 128;
      }
    }
  }
}

namespace {

// Builds the label map of one face and repairs the destination under it. The copied flag is shared
// by all faces of a call.
int32_t deblemish_face(MemHandle memory, const SkinImage* source, const Rect* face,
                       const Mask* skin, SkinImage* destination, OutlineEntry* points,
                       bool* copied) {
  BlemishMask record{};
  int32_t result = PL31CreateBlemishMask(memory, source, skin, face, points, 1, &record);
  // Null labels with kOk mean there is nothing to treat; the destination is then not written for
  // this face.
  if (result == kOk && record.labels != nullptr && record.work_factor > 0) {
    // The image is copied once, before the first repair. A second copy would undo the faces
    // already repaired.
    if (!*copied) {
      result = PL31ImgCpy(source, destination);
      *copied = true;
    }
    if (result == kOk) {
      // Planes and size are changed on a local copy of the description, so the caller's image
      // keeps its own while the pixels are shared.
      SkinImage view = *destination;
      PL31ImgChunky2Plannar(&view);
      PL31ImgOffset(&view, record.area.left, record.area.top);
      view.width = record.area.width();
      view.height = record.area.height();
      // Dividing the area by the factor gives back the work size PL31CreateBlemishMask used: 600
      // pixels at 131072 give 300.
      const uint32_t f = static_cast<uint32_t>(record.work_factor);
      const Mask labels{
          record.labels,
          record.labels_pitch,
          static_cast<int32_t>((static_cast<uint32_t>(record.area.width()) << 16) / f),
          static_cast<int32_t>((static_cast<uint32_t>(record.area.height()) << 16) / f),
          {}};
      result =
          PL31InterPolateByMask(memory, &view, &labels, record.gradient, record.gradient_pitch);
    }
  }
  PL31ReleaseBlemishMask(memory, &record);
  return result;
}

}  // namespace

extern "C" {

Rect* PL31ExtendFaceRect(Rect* out, const Rect* face, int32_t width, int32_t height, int32_t step) {
  // In 64 bits, so that a rectangle reaching far beyond the image cannot overflow; an area that
  // ends up empty is also held inside the image.
  const int64_t w = int64_t{face->right} - face->left;
  // 92668 / 65536 is about 1.414, so the margin is near a tenth of the width and is used on all
  // four sides. A width of 300 gives 424, then 212 - 150 = 62, then 31.
  const int64_t margin = ((((int64_t{92668} * w) >> 16) / 2) - w / 2) / 2;
  // Edges are rounded outwards to multiples of four mask steps. With step 1, left 100 and right
  // 400 with margin 31 become 68 and 432.
  const int64_t s = std::max(4 * step, 1);
  auto down = [&](int64_t value) { return s * (std::max<int64_t>(0, value) / s); };
  auto up = [&](int64_t value, int32_t limit) {
    // Rounding up can pass the limit again, as 431 becomes 432, so the result is clamped once more
    // when it is stored.
    return s * ((s - 1 + std::min<int64_t>(value, limit)) / s);
  };
  auto inside = [](int64_t value, int32_t limit) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max(limit, 0)));
  };
  *out = {inside(down(face->left - margin), width), inside(down(face->top - margin), height),
          inside(up(face->right + margin, width), width),
          inside(up(face->bottom + margin, height), height)};
  return out;
}

// Resetting the record makes a second release do nothing.
void PL31ReleaseBlemishMask(MemHandle memory, BlemishMask* record) {
  if (record->labels != nullptr) MMemFree(memory, record->labels);
  if (record->gradient != nullptr) MMemFree(memory, record->gradient);
  *record = {};
}

// Finds the label map and gradient for the area around the faces, at work resolution. The points
// are rescaled in place to work coordinates, so an array of points serves for one call. The caller
// must release the record whatever the result.
int32_t PL31CreateBlemishMask(MemHandle memory, const SkinImage* source, const Mask* skin,
                              const Rect* faces, OutlineEntry* points, int32_t count,
                              BlemishMask* record) {
  *record = {};
  if (count < 1 || skin->width <= 0) return kErrInvalidParam;
  // Read before the points are rescaled below, and from the first entry for the whole area.
  const int32_t orientation = blemish_orientation(points[0]);
  // Source pixels per skin mask pixel, at least 1 because it serves as a divisor.
  const int32_t step = std::max(source->width / skin->width, 1);
  Rect area{};
  // The work area is clamped to the image; the margin and the work factor come from the face
  // rectangle as it was found, also where it crosses the image's edge.
  for (int32_t i = 0; i < count; ++i) {
    Rect extended{};
    PL31ExtendFaceRect(&extended, &faces[i], source->width, source->height, step);
    area = i == 0
               ? extended
               : Rect{std::min(area.left, extended.left), std::min(area.top, extended.top),
                      std::max(area.right, extended.right), std::max(area.bottom, extended.bottom)};
  }
  const int32_t factor = blemish_work_factor(faces[0]);
  // Returns kOk with null labels, which deblemish_face takes as nothing to do; so does a work
  // plane under 3 pixels below.
  if (factor == 0 || area.empty()) return kOk;
  record->area = area;
  const int32_t w = static_cast<int32_t>((int64_t{area.width()} << 16) / factor);
  const int32_t h = static_cast<int32_t>((int64_t{area.height()} << 16) / factor);
  if (w < 3 || h < 3) return kOk;
  // The common pitch of the label, gradient, candidate and edge planes, counted in elements.
  const int32_t t = round_up(w, 4);
  const int32_t threshold_width = area.width() / step;
  const int32_t threshold_height = area.height() / step;
  auto threshold =
      Plane<uint8_t>::zeroed(memory, std::max(threshold_width, 1), std::max(threshold_height, 1));
  auto work_image = Plane<uint8_t>::allocate(memory, w, h);
  auto work_skin = Plane<uint8_t>::allocate(memory, w, h);
  if (!threshold || !work_image || !work_skin) return kErrOutOfMemory;
  const int32_t mask_left = area.left / step;
  const int32_t mask_top = area.top / step;
  // The area may reach past the skin mask. With 100 mask columns, a start at 90 and 20 wanted, 10
  // are read, and the rest of the zeroed plane stays 0.
  const int32_t read_width = std::clamp(skin->width - mask_left, 0, threshold_width);
  const int32_t read_height = std::clamp(skin->height - mask_top, 0, threshold_height);
  PL31Threshold(skin->data + static_cast<ptrdiff_t>(mask_top) * skin->pitch + mask_left,
                skin->pitch, read_width, read_height, threshold.data(), threshold.pitch(), 50);
  SkinImage crop = *source;
  PL31ImgChunky2Plannar(&crop);
  PL31ImgOffset(&crop, area.left, area.top);
  crop.width = area.width();
  crop.height = area.height();
  if (const int32_t code = PL31ReduceImg2YCh(&crop, work_image.data(), work_image.pitch(), w, h);
      code != kOk) {
    return code;
  }
  PL31Resize(threshold.data(), threshold.pitch(), threshold_width, threshold_height,
             work_skin.data(), work_skin.pitch(), w, h, 0);
  Point scaled[kKeyPoints] = {};
  bool have_points = false;
  // Entries without enough points draw no exclusions. The first usable one supplies the nose
  // ridge.
  for (int32_t i = 0; i < count; ++i) {
    if (points[i].points == nullptr || points[i].count < kKeyPoints) continue;
    for (int k = 0; k < kKeyPoints; ++k) {
      Point& p = points[i].points[k];
      p = to_work_point(p, area, w);
    }
    if (const int32_t code =
            draw_blemish_exclusions(points[i].points, work_skin.data(), work_skin.pitch(), w, h);
        code != kOk) {
      return code;
    }
    if (!have_points) std::copy_n(points[i].points, kKeyPoints, scaled);
    have_points = true;
  }
  auto gradient = Buffer<uint16_t>::zeroed(memory, int64_t{t} * h);
  auto labels = Buffer<uint8_t>::zeroed(memory, int64_t{t} * h);
  auto candidates = Buffer<uint8_t>::allocate(memory, int64_t{t} * h);
  auto edges = Buffer<uint8_t>::allocate(memory, int64_t{t} * h);
  // One scratch array of a sixty-fourth of the plane serves the filter calls in turn; none of its
  // content is needed between them.
  const int32_t entries = static_cast<int32_t>((int64_t{w} * h) >> 6);
  auto stack = Buffer<BlobPoint>::allocate(memory, std::max(entries, 1));
  if (!gradient || !labels || !candidates || !edges || !stack) return kErrOutOfMemory;
  // Each stage below works on planes the earlier ones filled and runs only while the code is still
  // kOk: candidates and edges come from here, labels from the matching step, and the filters then
  // work on the labels.
  int32_t code = PL31SobelCannyByMask(memory, work_image.data(), work_image.pitch(),
                                      work_skin.data(), work_skin.pitch(), candidates.data(), t,
                                      edges.data(), t, gradient.data(), t, w, h);
  if (code == kOk) code = PL31Dilate(memory, candidates.data(), t, w, h, 3, 3, 0);
  if (code == kOk) code = PL31Dilate(memory, edges.data(), t, w, h, 3, 3, 2);
  if (code == kOk) {
    PL31FilterBlob8Con(edges.data(), t, w, h, stack.data(), entries, 2, 1, 30, 50, orientation);
    code = PL31Dilate(memory, edges.data(), t, w, h, 3, 3, 1);
  }
  if (code == kOk) {
    PL31ExcludeCandidates(memory, candidates.data(), t, edges.data(), t, 1, 0, 0, w, h);
    code = PL31MoleMatch(memory, work_image.data(), work_image.pitch(), w, h, candidates.data(), t,
                         labels.data(), t, 18, 20, 8);
  }
  if (code == kOk)
    code = PL31SoftThres(memory, labels.data(), t, w, h, stack.data(), entries, 148, 133, 80, 0);
  if (code == kOk) {
    // Derived from the area in source pixels, not work pixels: 600 by 800 gives 468.
    const int32_t limit = static_cast<int32_t>(int64_t{area.width()} * area.height() / 1024);
    PL31FilterBlob(labels.data(), t, w, h, stack.data(), entries, 0, 90, limit, 50, orientation);
    // Drawn after the first label filter and before the second, so only the second one sees the
    // ridge.
    if (have_points) mark_nose_ridge(scaled, labels.data(), t, w, h);
    PL31FilterConnect2Mask(labels.data(), t, w, h, work_skin.data(), work_skin.pitch(), w, h, 0, 0,
                           stack.data(), entries, 0, 90, kBlemish, 50);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t& label = labels[y * t + x];
        // Reduces the map to three states. An excluded pixel or an edge value of 1 wins over a
        // blemish label; whatever else is not a blemish becomes plain skin.
        if (work_skin.at(x, y) == 0 || edges[y * t + x] == 1) {
          label = 0;
        } else if (label != kBlemish) {
          label = kSkinLabel;
        }
      }
    }
  }
  // Handed over even when a stage failed, which is why the record must be released after an error
  // too.
  record->labels = labels.release();
  record->labels_pitch = t;
  record->gradient = gradient.release();
  record->gradient_pitch = t;
  record->work_factor = factor;
  return code;
}

int32_t PL31FaceDeBlemish(MemHandle memory, const SkinImage* source, const Rect* face,
                          const Mask* skin, SkinImage* destination, const OutlineEntry* points,
                          int32_t) {
  bool copied = false;
  // Copies the entry but not the points it leads to, which are rescaled in place.
  OutlineEntry entry = *points;
  return deblemish_face(memory, source, face, skin, destination, &entry, &copied);
}

int32_t QPL_Deblemish(SkinEngine* engine, const SkinImage* source, SkinImage* destination, void*,
                      void*) {
  if (engine == nullptr) return kErrUnsupportedFormat;
  if (destination == nullptr) return kSkinNullDestination;
  if (source == nullptr) return kErrInvalidParam;
  SkinImage from;
  SkinImage to;
  if (const int32_t code = translate_pair(source, destination, &from, &to); code != kOk)
    return code;
  // Fills the engine's skin mask and faces used below. An image without skin is a success and
  // returns before any pixel is copied.
  int32_t code = QPL_SkinMaskDetect(engine, nullptr, nullptr, nullptr);
  if (code == kSkinNoSkin) return kOk;
  if (code != kOk) return code;
  const MemHandle memory = engine->memory;
  const int32_t faces = engine->face_count;
  if (faces < 1) return kOk;
  auto entries = Buffer<OutlineEntry>::zeroed(memory, faces);
  auto key_points = Buffer<Point>::zeroed(memory, int64_t{faces} * kKeyPoints);
  if (!entries || !key_points) return kErrOutOfMemory;
  if (engine->outlines == nullptr) return kSkinNoLandmarks;
  for (int32_t i = 0; i < faces; ++i) {
    const OutlineEntry& outline = engine->outlines[i];
    // The number of points tells the layout apart; any other count is refused, as the slots would
    // be unknown.
    const int* slots = outline.count == kLandmarkCount ? kFrom95
                       : outline.count == kKeyPoints   ? kFrom16.data()
                                                       : nullptr;
    if (slots == nullptr || outline.points == nullptr) return kSkinUnsupportedLandmarks;
    // Each face gets 16 points of its own, because they are rescaled later and the engine's
    // outlines must stay in image coordinates.
    Point* points = key_points.data() + i * kKeyPoints;
    for (int k = 0; k < kKeyPoints; ++k) {
      if (slots[k] >= 0) {
        points[k] = outline.points[slots[k]];
      } else {
        const Point a = outline.points[kNoseLeftWing];
        const Point b = outline.points[kNoseRightWing];
        // The mean rounds halves up for positive coordinates: 101 and 104 give 103.
        points[k] = {(a.x + b.x + 1) / 2, (a.y + b.y + 1) / 2};
      }
    }
    entries[i] = {points, kKeyPoints};
  }
  const Mask& skin = engine->mask;
  Mask first{};
  Mask second{};
  // Frees both masks on every return below, the early ones in the loop included.
  ScopeExit release_masks([&] {
    PL31MaskRelease(memory, &first);
    PL31MaskRelease(memory, &second);
  });
  // With several faces each needs a mask of its own, cut from a working copy; a single face uses
  // the engine's mask directly.
  if (faces >= 2) {
    if (PL31MaskCreate(memory, &first, skin.width, skin.height) != kOk ||
        PL31MaskCreate(memory, &second, skin.width, skin.height) != kOk) {
      return kErrOutOfMemory;
    }
    (void)PL31MaskCpy(&skin, &first);  // Made at the skin mask's size: it cannot refuse.
  }
  const int32_t scale = std::max(engine->mask_scale, 1);
  bool copied = false;
  for (int32_t i = 0; i < faces; ++i) {
    const Mask* face_mask = &skin;
    if (faces >= 2) {
      const Rect& r = engine->rects[i];
      // Face rectangles are in image pixels and are divided down to the mask's: 200 at a scale of
      // 4 becomes 50.
      const Rect in_mask{r.left / scale, r.top / scale, r.right / scale, r.bottom / scale};
      // A face whose mask cannot be separated is skipped, and the others are still treated.
      if (PL31MoveFaceMask(memory, &first, &second, &in_mask) != kOk) continue;
      face_mask = &second;
    }
    if (face_mask->data == nullptr || int64_t{face_mask->width} * face_mask->height <= 0)
      return kOk;
    code = deblemish_face(memory, &from, &engine->rects[i], face_mask, &to, &entries[i], &copied);
    if (code != kOk) return code;
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
