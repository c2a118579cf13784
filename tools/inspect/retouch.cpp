// inspect_retouch CORPUS OUTPUT_FOLDER [FACES]: runs the spot-retouching effects on frontal
// portraits of the corpus's check split, enlarged three times, once with all 95 landmarks and once
// with only the 27 of the descent search, prints what each changed where, and writes before and
// after sheets as PNG.
//
// Deblemish gets a dark dot of 1.5 % of the face's width planted on a cheek; its contrast to the
// ring around it is measured before and after, with the change inside the eyes, nose and mouth.
// Teeth are measured inside the inner lips (the bright pixels), eyes inside the eye corners, and
// the skin under the eyes in a band a quarter to three quarters of an eye width below them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/landmark_slots.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "quarnel/skin.h"

namespace quarnel {
namespace {

using Points = std::array<Point, kLandmarkCount>;

struct Scene {
  Frame frame;
  SkinImage image;
};

// The effects run through the returned image and their results are read back from the frame, so
// the image has to describe the frame's own pixels and the frame must outlive it.
SkinImage skin_of(const Frame& frame) {
  SkinImage image = frame.skin();
  image.format = kSkinFormatNv21;
  return image;
}

uint8_t luma(const Frame& frame, int x, int y) { return frame.luma().at(x, y); }
// NV21 keeps one V, U pair for each 2 x 2 block of pixels, so which is 0 for V and 1 for U. Pixel
// (5, 7) with which = 1 reads byte 5 of chroma row 3.
uint8_t chroma(const Frame& frame, int x, int y, int which) {
  const ImageView& v = frame.view();
  return v.plane_row(1, y / 2)[(x & ~1) + which];
}

// The right and bottom edges are exclusive, hence the + 1 on each point. A single slot at (10, 20)
// with grow 2 gives {8, 18, 13, 23}, five pixels each way. The result may reach outside the image,
// so callers that read pixels have to clip it.
Rect box_of(const Points& p, std::initializer_list<int> slots, int grow) {
  Rect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const int s : slots) {
    r = {std::min(r.left, p[s].x), std::min(r.top, p[s].y), std::max(r.right, p[s].x + 1),
         std::max(r.bottom, p[s].y + 1)};
  }
  return {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

// Takes absolute differences, so that brighter and darker pixels do not cancel out. The box is
// clipped to the frame first, and one that lies wholly outside gives 0.
double mean_change(const Frame& a, const Frame& b, Rect box) {
  const int w = a.view().width, h = a.view().height;
  box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, w),
         std::min(box.bottom, h)};
  double sum = 0;
  int n = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x, ++n) sum += std::abs(luma(b, x, y) - luma(a, x, y));
  }
  return n ? sum / n : 0;
}

// Mean luma of the pixels whose distance from c is above inner and at most outer, compared as
// squares to stay in integers: outer 11 and inner 7 keep 49 < d2 <= 121. The square is not
// clipped, so it must lie inside the frame.
double disc(const Frame& f, Point c, int outer, int inner) {
  double sum = 0;
  int n = 0;
  for (int y = c.y - outer; y <= c.y + outer; ++y) {
    for (int x = c.x - outer; x <= c.x + outer; ++x) {
      const int d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
      if (d2 > outer * outer || d2 <= inner * inner) continue;
      sum += luma(f, x, y);
      ++n;
    }
  }
  return n ? sum / n : 0;
}

// Counts samples, not pixels: a chroma row holds width bytes, V and U interleaved, so one altered
// pair can add 2.
int chroma_changed(const Frame& a, const Frame& b) {
  const ImageView& v = a.view();
  int changed = 0;
  for (int y = 0; y < v.height / 2; ++y) {
    for (int x = 0; x < v.width; ++x)
      changed += a.view().plane_row(1, y)[x] != b.view().plane_row(1, y)[x];
  }
  return changed;
}

int all_changed(const Frame& a, const Frame& b) {
  int changed = 0;
  for (size_t i = 0; i < a.bytes().size(); ++i) changed += a.bytes()[i] != b.bytes()[i];
  return changed;
}

// Binds one engine to one face for the length of a scope. The library is given pointers to the
// members points and face, which live as long as the engine does. The destructor releases the
// engine, so a copy of this object would release it twice.
struct Engine {
  SkinEngine* engine = nullptr;
  Points points;
  Rect face;
  Engine(const Frame& frame, const Rect& rect, const Points& p) : points(p), face(rect) {
    QPL_Init(nullptr, 0, &engine);
    OutlineEntry outline{points.data(), kLandmarkCount};
    const SkinFaces faces = {&face, nullptr, &outline, 1, nullptr};
    SkinImage image = skin_of(frame);
    QPL_ResetFacesInImage(engine, &image, &faces);
  }
  ~Engine() { QPL_UnInit(engine); }
};

void sheet(const std::string& path, const Frame& before, const Frame& after, const Rect& face) {
  const Photo a = before.to_photo();
  const Photo b = after.to_photo();
  // Both halves use the rectangle clipped to the photo, so a face box that overhangs the edge
  // gives a smaller sheet.
  const Rect r{std::max(face.left, 0), std::max(face.top, 0), std::min(face.right, a.width),
               std::min(face.bottom, a.height)};
  Photo out(2 * r.width(), r.height());
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      out.at(x, y) = a.at(r.left + x, r.top + y);
      out.at(r.width() + x, y) = b.at(r.left + x, r.top + y);
    }
  }
  write_png(path, out);
}

// The area round a point, before beside after, enlarged six times.
void zoom(const std::string& path, const Frame& before, const Frame& after, Point centre,
          int reach) {
  const Photo a = before.to_photo();
  const Photo b = after.to_photo();
  // With reach 32 the side is 65 source pixels and the sheet 780 x 390. Dividing by 6 repeats each
  // source pixel as a flat square without smoothing, and the clamp repeats the border pixels where
  // the area leaves the photo.
  const int side = 2 * reach + 1;
  Photo out(12 * side, 6 * side);
  for (int y = 0; y < 6 * side; ++y) {
    for (int x = 0; x < 6 * side; ++x) {
      const int sx = std::clamp(centre.x - reach + x / 6, 0, a.width - 1);
      const int sy = std::clamp(centre.y - reach + y / 6, 0, a.height - 1);
      out.at(x, y) = a.at(sx, sy);
      out.at(6 * side + x, y) = b.at(sx, sy);
    }
  }
  write_png(path, out);
}

// Sums over the faces of one landmark set, which main divides by the matching counts.
// closed_changed counts faces, whereas eye_chroma counts single samples.
struct Totals {
  double dot_before = 0, dot_after = 0, features = 0;
  int dots = 0, dot_failures = 0;
  double teeth_dy = 0, teeth_du = 0, teeth_dv = 0;
  int open = 0, closed = 0, closed_changed = 0;
  double eye_dy = 0;
  int eye_chroma = 0, eyes = 0;
  double pouch_dy = 0;
  int pouches = 0;
};

// Each effect gets its own frame from the photo, so that none works on another's result. The
// engine sees the chosen landmark set, but every measurement uses the full one, so both runs are
// judged on the same regions.
void run_face(const Photo& photo, const FaceLabel& label, bool all_slots, const std::string& out,
              int index, Totals& t) {
  const Points points = all_slots ? label.points() : label.descent_points();
  const Points full = label.points();
  Rect face = label.box();
  const std::string tag = out + "/" + std::to_string(index) + (all_slots ? "_95_" : "_27_");
  const int face_width = face.width();
  // Deblemish with a planted dot under the image-left eye, half way to the mouth corner's height.
  {
    Frame frame(photo);
    const Point cheek{(full[kLeftEyeOuter].x + full[kLeftEyeInner].x) / 2,
                      (full[kLeftEyeOuter].y + full[kMouthLeft].y) / 2};
    // The 1.5 % is the dot's diameter, hence the half. A face 500 pixels wide gives radius 3.75
    // and reach 4; below 200 pixels the floor of 1.5 takes over.
    const double radius = std::max(1.5, face_width * 0.015 / 2);
    const int reach = static_cast<int>(radius + 1);
    for (int y = cheek.y - reach; y <= cheek.y + reach; ++y) {
      for (int x = cheek.x - reach; x <= cheek.x + reach; ++x) {
        const double d = std::hypot(x - cheek.x, y - cheek.y);
        if (d > radius) continue;
        uint8_t& v = frame.luma().at(x, y);
        // The dot is darkest in the middle: 45 levels are taken off at the centre and 27 at the
        // rim. Without the stop at 0, dark skin would wrap round to bright values.
        v = static_cast<uint8_t>(std::max(0.0, v - 45.0 * (1.0 - 0.4 * d / radius)));
      }
    }
    // Copied after the dot is planted, so that the comparison shows only what the effect did and
    // not the planting.
    const Frame before = frame;
    Engine engine(frame, face, points);
    SkinImage image = skin_of(frame);
    // Source and destination are the same image, so the copy in before is the sole record of the
    // untouched pixels.
    const int32_t result = QPL_Deblemish(engine.engine, &image, &image, nullptr, nullptr);
    const int inner = static_cast<int>(radius);
    // Ring minus dot, so a dark dot gives a positive contrast that shrinks towards 0 as it fades.
    // The ring starts beyond twice the dot's radius to keep the dot's edge out: for radius 3.75,
    // inner is 3 and the ring spans distances 7 to 11.
    const double was =
        disc(before, cheek, 3 * inner + 2, 2 * inner + 1) - disc(before, cheek, inner, -1);
    const double now =
        disc(frame, cheek, 3 * inner + 2, 2 * inner + 1) - disc(frame, cheek, inner, -1);
    // Each of the four boxes has the same weight whatever its area. The planted dot is not meant
    // to touch them, so a value near 0 means the features were left alone.
    const double features = (mean_change(before, frame, box_of(full, {39, 42, 45, 48}, 2)) +
                             mean_change(before, frame, box_of(full, {51, 54, 57, 60}, 2)) +
                             mean_change(before, frame, box_of(full, {63, 67, 70, 74}, 2)) +
                             mean_change(before, frame, box_of(full, {75, 78, 81, 84}, 2))) /
                            4;
    // A failed call is counted, but its contrast still enters the sums.
    if (result != 0) ++t.dot_failures;
    t.dot_before += was;
    t.dot_after += now;
    t.features += features;
    ++t.dots;
    std::printf("%s deblemish %d contrast %.1f -> %.1f features %.3f\n", tag.c_str(), result, was,
                now, features);
    if (index < 6) {
      sheet(tag + "deblemish.png", before, frame, face);
      zoom(tag + "deblemish_zoom.png", before, frame, cheek, 8 * reach);
    }
  }
  // Teeth.
  {
    Frame frame(photo);
    const Frame before = frame;
    Engine engine(frame, face, points);
    SkinImage image = skin_of(frame);
    QPL_SetTeethWhiteningLevel(engine.engine, 80);
    const int32_t result = QPL_Teeth_Whitening(engine.engine, &image, &image, nullptr);
    const int gap = full[93].y - full[89].y;
    // Mouths between the two limits are neither open nor closed and are left out. For a face 500
    // pixels wide a gap above 20 is open, one below 8 is closed, and 8 to 20 is skipped.
    if (gap > face_width / 25) {
      const Rect lips = box_of(full, {87, 88, 89, 90, 91, 92, 93, 94}, 0);
      double dy = 0, du = 0, dv = 0;
      int n = 0;
      for (int y = lips.top; y < lips.bottom; ++y) {
        for (int x = lips.left; x < lips.right; ++x) {
          // The choice is made on the untouched frame, so the same pixels are compared before and
          // after however much the effect brightens them.
          if (luma(before, x, y) < 120) continue;
          dy += luma(frame, x, y) - luma(before, x, y);
          // These differences keep their sign, so a shift in hue shows its direction. Up to four
          // pixels share a chroma sample, which thus counts once for each bright pixel it covers.
          du += chroma(frame, x, y, 1) - chroma(before, x, y, 1);
          dv += chroma(frame, x, y, 0) - chroma(before, x, y, 0);
          ++n;
        }
      }
      // An open mouth without bright pixels is not counted in open, which keeps the later means to
      // mouths that were measured.
      if (n > 0) {
        t.teeth_dy += dy / n;
        t.teeth_du += du / n;
        t.teeth_dv += dv / n;
        ++t.open;
        std::printf("%s teeth %d open: dY %.2f dU %.2f dV %.2f over %d\n", tag.c_str(), result,
                    dy / n, du / n, dv / n, n);
      }
      if (index < 6) sheet(tag + "teeth.png", before, frame, face);
    } else if (gap < face_width / 60) {
      ++t.closed;
      const int changed = all_changed(before, frame);
      // A single altered byte anywhere in the frame marks the face as changed. The sheet is then
      // written for any index, not just the first six.
      t.closed_changed += changed > 0;
      if (changed > 0) sheet(tag + "teeth_closed.png", before, frame, face);
      std::printf("%s teeth %d closed: %d samples changed\n", tag.c_str(), result, changed);
    }
  }
  // Eyes.
  {
    Frame frame(photo);
    const Frame before = frame;
    Engine engine(frame, face, points);
    SkinImage image = skin_of(frame);
    const int32_t result = QPL_Eye_Brightening(engine.engine, &image, &image, nullptr);
    const double dy = (mean_change(before, frame, box_of(full, {39, 42, 45, 48}, 0)) +
                       mean_change(before, frame, box_of(full, {51, 54, 57, 60}, 0))) /
                      2;
    // Taken over the whole frame rather than the eye boxes, so a stray chroma change elsewhere is
    // counted too.
    const int chroma_count = chroma_changed(before, frame);
    t.eye_dy += dy;
    t.eye_chroma += chroma_count;
    ++t.eyes;
    std::printf("%s eyes %d |dY| %.2f chroma changed %d\n", tag.c_str(), result, dy, chroma_count);
    if (index < 6) sheet(tag + "eyes.png", before, frame, face);
  }
  // De-pouch.
  {
    Frame frame(photo);
    const Frame before = frame;
    Engine engine(frame, face, points);
    SkinImage image = skin_of(frame);
    const int32_t result = QPL_DePouch(engine.engine, &image, &image, nullptr, nullptr);
    double dy = 0;
    int n = 0;
    // The right eye's pair is listed inner corner first; the abs, min and max below make the order
    // of the corners irrelevant.
    for (const auto& [outer, inner] :
         {std::pair{kLeftEyeOuter, kLeftEyeInner}, std::pair{kRightEyeInner, kRightEyeOuter}}) {
      const Point a = full[outer], b = full[inner];
      const int span = std::abs(b.x - a.x);
      const int mid = (a.y + b.y) / 2;
      // With an eye 60 pixels wide and its corners at height 200, the band runs from row 215 to
      // row 244. The difference is signed: a positive mean says the skin became lighter.
      for (int y = mid + span / 4; y < mid + span * 3 / 4; ++y) {
        for (int x = std::min(a.x, b.x); x < std::max(a.x, b.x); ++x, ++n)
          dy += luma(frame, x, y) - luma(before, x, y);
      }
    }
    t.pouch_dy += n ? dy / n : 0;
    ++t.pouches;
    std::printf("%s depouch %d dY %.2f\n", tag.c_str(), result, n ? dy / n : 0);
    if (index < 6) sheet(tag + "depouch.png", before, frame, face);
  }
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  using namespace quarnel;
  if (argc < 3) {
    std::fprintf(stderr, "usage: inspect_retouch CORPUS OUTPUT_FOLDER [FACES]\n");
    return 2;
  }
  const int wanted = argc > 3 ? std::atoi(argv[3]) : 24;
  const std::vector<FaceCrop> crops = read_face_crops(argv[1], Split::kCheck);
  Totals totals[2];
  int used = 0;
  for (const FaceCrop& crop : crops) {
    if (used >= wanted) break;
    // The side is in pixels of the corpus crop, so the smallest face accepted measures 480 after
    // the enlargement.
    if (std::abs(crop.face.yaw) > 15 || std::abs(crop.face.roll) > 10 || crop.face.side < 160)
      continue;
    // Enlarged three times, so that the face is about 500 pixels wide as in a photo.
    const Photo small = read_photo(crop.path);
    const Photo photo = resized(small, 3 * small.width, 3 * small.height);
    // The offset of 1 maps a pixel to the middle of its enlarged block: pixel 10 becomes pixels 30
    // to 32, and its landmark lands on 31.
    const FaceLabel face = crop.face.mapped(Mapping{3, 0, 1, 0, 3, 1});
    for (int set = 0; set < 2; ++set) run_face(photo, face, set == 0, argv[2], used, totals[set]);
    ++used;
  }
  for (int set = 0; set < 2; ++set) {
    const Totals& t = totals[set];
    std::printf("== %s landmarks over %d faces\n", set == 0 ? "95" : "27", used);
    // The share left is a ratio of the two sums, so faces with a strong dot weigh more than in a
    // mean of single ratios. The lower bounds on the divisors keep a run without faces from
    // dividing by 0.
    std::printf(
        "deblemish: dot contrast %.1f -> %.1f (%.0f%% left), features |dY| %.3f, %d failures\n",
        t.dot_before / std::max(t.dots, 1), t.dot_after / std::max(t.dots, 1),
        100 * t.dot_after / std::max(t.dot_before, 1e-9), t.features / std::max(t.dots, 1),
        t.dot_failures);
    std::printf("teeth: %d open mouths dY %.2f dU %.2f dV %.2f; %d closed mouths, %d changed\n",
                t.open, t.teeth_dy / std::max(t.open, 1), t.teeth_du / std::max(t.open, 1),
                t.teeth_dv / std::max(t.open, 1), t.closed, t.closed_changed);
    std::printf("eyes: |dY| %.2f, chroma samples changed %d\n", t.eye_dy / std::max(t.eyes, 1),
                t.eye_chroma);
    std::printf("depouch: dY under the eyes %.2f\n", t.pouch_dy / std::max(t.pouches, 1));
  }
  return 0;
}
