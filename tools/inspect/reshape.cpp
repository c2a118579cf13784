// inspect_reshape CORPUS OUTPUT_FOLDER: runs every reshaping effect on labelled portraits of the
// corpus's check split at all four quarter turns, writes before and after sheets as PNG, and
// prints what each effect moved, measured on coordinate ramps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/geometry.h"
#include "base/image/image.h"
#include "base/landmark_slots.h"
#include "common/corpus.h"
#include "common/frame.h"
#include "common/photo_file.h"
#include "common/portraits.h"
#include "common/reshaper.h"
#include "quarnel/reshape.h"

namespace quarnel {
namespace {

// Indexed by the number of quarter turns, 0 to 3, so the order must match the turns that `turned`
// makes of the portrait. A pair out of step would hand the engine a face whose landmarks stand at
// another angle than the orientation it is told.
constexpr int kOrientationOfQuarters[4] = {kOrientUpright, kOrient90, kOrient180, kOrient270};
// The index is the effect number that goes to the engine. The loops in main start at 1, and entry
// 0, the combined effect, keeps the other names at their numbers.
const char* const kEffectNames[6] = {"eyes+slender", "slender", "eyes", "smile", "cheek", "nose"};

// `type` is an index into kEffectNames. The runs in main use levels from 25 to 100.
struct Run {
  int type;
  int level;
};

// Applies one effect to a frame in place; returns the engine's result.
int32_t apply(Frame& frame, const FaceLabel& face, int quarters, Run run,
              int mode = kReshapeStill) {
  // The second level is filled for type 0 alone, which takes two. For type 1 at level 50 the pair
  // is {50, 0}, for type 0 it would be {50, 50}.
  const Reshaper reshaper(run.type, {run.level, run.type == 0 ? run.level : 0}, mode);
  if (!reshaper.ok()) return -1;
  // `info` holds plain pointers to these locals, so the points, the rectangle and the orientation
  // must all stay alive until OZM_Transform has returned.
  auto points = face.points();
  Rect rect = face.box();
  int32_t orientation = kOrientationOfQuarters[quarters];
  ReshapingFaceInfo info{&rect, &orientation, 1, points.data(), kLandmarkCount};
  const Offscreen image = frame.host();
  return OZM_Transform(reshaper.handle(), &image, &info, nullptr);
}

// Turns a position of the upright face into the photo turned by `quarters`.
Position axis_of(const FaceLabel& upright, const FaceLabel& turned, int slot_a, int slot_b) {
  (void)upright;
  // Both slots are read from the turned face, so the result is a unit vector in the turned photo's
  // own axes. With a at (100, 50) and b at (100, 150) it is (0, 1). The two landmarks must lie
  // apart, since their distance is the divisor.
  const Position a = turned.landmarks[slot_a], b = turned.landmarks[slot_b];
  const float length = std::hypot(b.x - a.x, b.y - a.y);
  return {(b.x - a.x) / length, (b.y - a.y) / length};
}

// A frame whose luma counts columns (or rows) modulo 256: after a warp, the luma of a pixel says
// where it was sampled.
Frame ramp(int width, int height, bool along_x) {
  Frame frame(Layout::kNv21, width, height);
  const ByteView luma = frame.luma();
  for (int y = 0; y < height; ++y) {
    // The cast keeps the low eight bits, so column 300 is stored as 44. shift_at undoes this wrap.
    for (int x = 0; x < width; ++x) luma.at(x, y) = static_cast<uint8_t>(along_x ? x : y);
  }
  return frame;
}

// Source minus destination, in pixels, at (x, y) along the ramp's axis.
int shift_at(const Frame& before, const Frame& after, int x, int y) {
  const int delta = after.luma().at(x, y) - before.luma().at(x, y);
  // Brings the difference into -128..127 so that a wrap of the ramp does not count as a move. If
  // column 250 was sampled from column 259, whose luma is 3, delta is -247, and (-247 + 128) & 255
  // is 137, which gives 9. A move of 128 pixels or more would come out with the wrong sign or
  // size.
  return ((delta + 128) & 255) - 128;
}

// Source minus destination in whole pixels, so it points against the way the picture content
// moved: content that went up has a positive y here.
struct Displacement {
  float x, y;
};

// The field at the points, from one ramp in x and one in y.
std::vector<Displacement> field(const Frame& photo_frame, const FaceLabel& face, int quarters,
                                Run run, const std::vector<Position>& at) {
  const int w = photo_frame.view().width, h = photo_frame.view().height;
  // One luma plane can carry one coordinate, so the field takes two runs of the same effect. The
  // ramps have the photo's size because the face's landmarks are positions in that photo. The
  // photo's own pixels play no part.
  Frame ramp_x = ramp(w, h, true), ramp_y = ramp(w, h, false);
  // The warp works in place, so it runs on copies and the untouched ramps stay as the reference
  // for shift_at.
  Frame moved_x = ramp_x, moved_y = ramp_y;
  apply(moved_x, face, quarters, run);
  apply(moved_y, face, quarters, run);
  std::vector<Displacement> result;
  for (const Position& p : at) {
    // Landmarks are fractional and may lie past the edge. Rounding and clamping read the nearest
    // pixel that exists.
    const int x = std::clamp(static_cast<int>(std::lround(p.x)), 0, w - 1);
    const int y = std::clamp(static_cast<int>(std::lround(p.y)), 0, h - 1);
    result.push_back({static_cast<float>(shift_at(ramp_x, moved_x, x, y)),
                      static_cast<float>(shift_at(ramp_y, moved_y, x, y))});
  }
  return result;
}

// The signed length of the displacement along `axis`, in pixels as long as the axis has length 1,
// as the ones from axis_of have.
float dot(Displacement d, Position axis) { return d.x * axis.x + d.y * axis.y; }

// Grey picture of the change. Both photos must have the same size, because one index runs through
// both.
Photo difference(const Photo& a, const Photo& b) {
  Photo out(a.width, a.height);
  for (size_t i = 0; i < a.argb.size(); ++i) {
    int total = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      total += std::abs(static_cast<int>(a.argb[i] >> shift & 255) -
                        static_cast<int>(b.argb[i] >> shift & 255));
    }
    // The sum over the three colour channels is amplified to make small changes visible:
    // differences of 10, 5 and 3 give 18 and a grey of 72, and a sum of 64 or more is white. Alpha
    // is left out by the loop's limit of 24.
    const int level = std::min(255, total * 4);
    out.argb[i] = argb_of(level, level, level);
  }
  return out;
}

}  // namespace
}  // namespace quarnel

// The portraits are chosen once and then stay unchanged. The sections below make their own turned
// copies and frames from them, so no section depends on the result of an earlier one.
int main(int argc, char** argv) {
  using namespace quarnel;
  if (argc < 3) {
    std::fprintf(stderr, "usage: inspect_reshape CORPUS OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string output = argv[2];
  std::vector<Portrait> portraits;
  for (const FaceCrop& crop : read_face_crops(argv[1], Split::kCheck)) {
    if (crop.path.find("/london/") == std::string::npos &&
        crop.path.find("/synthetic/") == std::string::npos) {
      continue;
    }
    // Faces close to frontal and upright, in degrees. The number of quarter turns is later given
    // as the face's orientation, which fits only if the portrait has little roll of its own.
    if (std::fabs(crop.face.yaw) > 15 || std::fabs(crop.face.roll) > 8) continue;
    Photo photo = read_photo(crop.path);
    // Clearing the two low bits cuts the sides down to multiples of 4, for example 643 to 640.
    // After the doubling below they are multiples of 8, and a quarter turn keeps that.
    photo = cropped(photo, rect_of_size(photo.width & ~3, photo.height & ~3));
    // Doubles the landmarks with the photo. The half pixel keeps them on the same spot: source
    // column 10 becomes columns 20 and 21, whose middle is 20.5.
    const Mapping twice = Mapping::similarity({0, 0}, {0.5f, 0.5f}, 2, 0);
    portraits.push_back(
        {resized(photo, photo.width * 2, photo.height * 2), crop.face.mapped(twice)});
    if (portraits.size() == 4) break;
  }
  std::printf("%zu portraits\n", portraits.size());

  // Pictures: every effect at level 100, each portrait upright and one turned three ways.
  for (int type = 1; type <= 5; ++type) {
    std::vector<Photo> sheet;
    for (size_t index = 0; index < portraits.size(); ++index) {
      for (int quarters = 0; quarters < 4; ++quarters) {
        // The first portrait is shown at all four turns, the others upright, so four portraits
        // make seven cases of three pictures. With six columns a row of the sheet holds two cases.
        if (index > 0 && quarters > 0) continue;
        const Portrait portrait = turned(portraits[index], quarters);
        const Frame before(portrait.photo);
        Frame after = before;
        const int32_t result = apply(after, portrait.face, quarters, {type, 100});
        if (result != kOk) std::printf("%s: result %d\n", kEffectNames[type], result);
        // Both pictures come out of a frame, so the loss of the colour conversion is in both and
        // the difference shows the effect alone.
        const Photo a = before.to_photo(), b = after.to_photo();
        sheet.push_back(a);
        sheet.push_back(b);
        sheet.push_back(difference(a, b));
      }
    }
    write_png(output + "/" + kEffectNames[type] + ".png", contact_sheet(sheet, 6, 320));
  }

  // Close-ups, before and after, of what each effect works on.
  {
    std::vector<Photo> sheet;
    const Portrait& portrait = portraits[0];
    const auto& l = portrait.face.landmarks;
    // Takes the smaller and larger coordinate on each axis, so the two landmarks can be given in
    // any order. The margin is in pixels of the doubled photo.
    const auto around = [&](Position a, Position b, float margin) {
      const int left = static_cast<int>(std::min(a.x, b.x) - margin),
                top = static_cast<int>(std::min(a.y, b.y) - margin);
      const int right = static_cast<int>(std::max(a.x, b.x) + margin),
                bottom = static_cast<int>(std::max(a.y, b.y) + margin);
      return Rect{left, top, right, bottom};
    };
    // The effect number comes first, then the part of the face to cut out. The same rectangle
    // serves before and after, so the two pictures of a row line up.
    const std::pair<int, Rect> views[] = {{2, around(l[kLeftEyeOuter], l[kRightEyeOuter], 30)},
                                          {3, around(l[kMouthLeft], l[kMouthRight], 30)},
                                          {4, around(l[3], l[15], 10)},
                                          {5, around(l[kLeftEyeInner], l[70], 30)},
                                          {1, around(l[3], l[15], 40)}};
    for (const auto& [type, rect] : views) {
      const Frame before(portrait.photo);
      Frame after = before;
      apply(after, portrait.face, 0, {type, 100});
      sheet.push_back(cropped(before.to_photo(), rect));
      sheet.push_back(cropped(after.to_photo(), rect));
    }
    write_png(output + "/closeups.png", contact_sheet(sheet, 2, 500));
  }

  // Every layout, upright, for each effect: NV21 first.
  for (int type = 1; type <= 5; ++type) {
    std::vector<Photo> sheet;
    for (Layout layout : {Layout::kNv21, Layout::kNv16, Layout::kI420, Layout::kI422, Layout::kYuyv,
                          Layout::kY1vy0u}) {
      Frame frame(portraits[0].photo, layout);
      apply(frame, portraits[0].face, 0, {type, 100});
      // The face box with 20 pixels around it can reach past the photo, so it is cut to the frame
      // before cropping.
      const Rect box = inflate(portraits[0].face.box(), 20, 20);
      sheet.push_back(cropped(
          frame.to_photo(), intersect(box, rect_of_size(frame.view().width, frame.view().height))));
    }
    write_png(output + "/layouts_" + kEffectNames[type] + ".png", contact_sheet(sheet, 6, 400));
  }

  // Slender face: the cheek outline's inward move, in % of the outer-eye distance.
  std::printf(
      "slender face: inward move of the cheek outline (contour 2-6 and 12-16), %% of eye span\n");
  for (int quarters = 0; quarters < 4; ++quarters) {
    std::printf("  turn %d:", quarters);
    for (int level : {25, 50, 75, 100}) {
      float total = 0;
      int count = 0;
      for (const Portrait& upright : portraits) {
        const Portrait portrait = turned(upright, quarters);
        const Frame frame(portrait.photo);
        const Position across = axis_of(upright.face, portrait.face, kLeftEyeOuter, kRightEyeOuter);
        std::vector<Position> at;
        std::vector<float> sign;
        // Points on both cheeks. Slots below 9 belong to the side where `across` starts, the
        // others to the side where it ends, and inward is opposite for the two, hence the sign.
        for (int slot : {2, 3, 4, 5, 6, 12, 13, 14, 15, 16}) {
          at.push_back(portrait.face.landmarks[slot]);
          sign.push_back(slot < 9 ? -1.0f : 1.0f);
        }
        const auto moved = field(frame, portrait.face, quarters, {1, level}, at);
        for (size_t i = 0; i < at.size(); ++i) {
          // The two minus signs cancel, leaving sign times shift, positive for an inward move. On
          // the first cheek inward content comes from further out, so a shift of -3 along `across`
          // times the sign -1 gives +3. With an eye span of 150 pixels that adds 2 %.
          total += -sign[i] * dot(moved[i], across) * -1.0f / portrait.face.eye_span() * 100;
          ++count;
        }
      }
      // The mean over ten points on all portraits, 40 samples when there are four.
      std::printf("  L%d %.2f", level, total / count);
    }
    std::printf("\n");
  }

  // Eye enlargement: the magnification across the iris, from the slope of the sampled positions.
  std::printf("eye enlargement: magnification across the iris at level 100 (left, right)\n");
  for (int quarters = 0; quarters < 4; ++quarters) {
    std::printf("  turn %d:", quarters);
    for (const Portrait& upright : portraits) {
      const Portrait portrait = turned(upright, quarters);
      const Frame frame(portrait.photo);
      const Position across = axis_of(upright.face, portrait.face, kLeftEyeOuter, kRightEyeOuter);
      for (auto [outer, inner] :
           {std::pair{kLeftEyeOuter, kLeftEyeInner}, std::pair{kRightEyeInner, kRightEyeOuter}}) {
        const Position a = portrait.face.landmarks[outer], b = portrait.face.landmarks[inner];
        const Position centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
        // The probes sit a fifth of the eye's width to either side of its middle. An eye 60 pixels
        // wide gives a radius of 12 and probes 24 apart.
        const float radius = std::hypot(b.x - a.x, b.y - a.y) * 0.2f;
        const std::vector<Position> at = {
            {centre.x - across.x * radius, centre.y - across.y * radius},
            {centre.x + across.x * radius, centre.y + across.y * radius}};
        const auto moved = field(frame, portrait.face, quarters, {2, 100}, at);
        // The distance between the two places that the probes were sampled from. If probes 24
        // apart shift by +2 and -2, towards each other, the source span is 20 and the
        // magnification 24 / 20 = 1.2. Shifts are whole pixels, so small eyes give coarse figures.
        const float source_span = 2 * radius + dot(moved[1], across) - dot(moved[0], across);
        std::printf(" %.3f", 2 * radius / source_span);
      }
    }
    std::printf("\n");
  }

  // Smile and cheek lift: how far the mouth corners and the cheeks rise, in pixels. The probes are
  // placed on the upright portrait and turned with it.
  for (int type : {3, 4}) {
    std::printf("%s: lift at level 100 in pixels, left and right (upward is positive)\n",
                kEffectNames[type]);
    for (int quarters = 0; quarters < 4; ++quarters) {
      std::printf("  turn %d:", quarters);
      for (const Portrait& upright : portraits) {
        const Portrait portrait = turned(upright, quarters);
        const Mapping turn = turn_mapping(upright.photo, quarters);
        const Frame frame(portrait.photo);
        const Position across = axis_of(upright.face, portrait.face, kLeftEyeOuter, kRightEyeOuter);
        // `across` turned by a quarter: (1, 0) becomes (0, 1), which is down in the image, since y
        // grows downwards. It turns with the face, so a lift is measured along the face at every
        // turn.
        const Position down{-across.y, across.x};
        const auto& l = upright.face.landmarks;
        std::vector<Position> at;
        if (type == 3) {
          at = {turn(l[kMouthLeft]), turn(l[kMouthRight])};
        } else {
          // On the cheek's line pair: between contour and wing, a third of the way to the mouth.
          for (auto [contour, wing, inner, corner] :
               {std::tuple{3, 67, 45, 75}, std::tuple{15, 70, 51, 81}}) {
            // Vertical place of the probe, worked out in the upright photo, where y runs along the
            // nose. With inner at 100, wing at 160 and corner at 210, nose_y is 140, m is 150 and
            // the probe lies at 170. Only then does `turn` carry it into the turned photo.
            const float nose_y = l[inner].y + 2 * (l[wing].y - l[inner].y) / 3;
            const float m = (nose_y + l[wing].y) / 2;
            at.push_back(turn({(l[contour].x + l[wing].x) / 2, m + (l[corner].y - m) / 3}));
          }
        }
        const auto moved = field(frame, portrait.face, quarters, {type, 100}, at);
        // No change of sign is needed: content that rose was sampled from below, so source minus
        // destination along `down` is positive for a lift.
        for (const Displacement& d : moved) std::printf(" %.1f", dot(d, down));
      }
      std::printf("\n");
    }
  }

  // Outside each region nothing may change, and at its border nothing may move.
  std::printf(
      "pixels changed outside the regions; largest move (px) or luma step on their border\n");
  for (int type = 1; type <= 5; ++type) {
    std::printf("  %s:", kEffectNames[type]);
    for (int quarters = 0; quarters < 4; ++quarters) {
      // `outside` adds up over the portraits, while `border` keeps the largest value found on any
      // of them.
      int outside = 0, border = 0;
      for (const Portrait& upright : portraits) {
        const Portrait portrait = turned(upright, quarters);
        const Frame before(portrait.photo);
        Frame after = before;
        apply(after, portrait.face, quarters, {type, 100});
        // This one is used to ask for the regions. The warps below go through `apply`, which makes
        // its own, so the levels here must match the level 100 used there.
        const Reshaper reshaper(type, {100, 0});
        auto points = portrait.face.points();
        Rect rect = portrait.face.box();
        const Offscreen image = before.host();
        RegionList* list = nullptr;
        OZM_GetTransformRegion(reshaper.handle(), &image, &rect, kOrientationOfQuarters[quarters],
                               points.data(), kLandmarkCount, type, reshaper.levels(), &list);
        std::vector<Rect> rects(list->rects, list->rects + std::max(1, list->count));
        const ImageView view = before.view();
        const Frame ramp_x = ramp(view.width, view.height, true),
                    ramp_y = ramp(view.width, view.height, false);
        Frame moved_x = ramp_x, moved_y = ramp_y;
        apply(moved_x, portrait.face, quarters, {type, 100});
        apply(moved_y, portrait.face, quarters, {type, 100});
        for (int y = 0; y < view.height; ++y) {
          for (int x = 0; x < view.width; ++x) {
            bool inside = false, on_border = false;
            // The regions count as a union: a pixel in any of them is inside. The edge of one
            // region is tested even where it lies within another. `right` and `bottom` are
            // exclusive, so the last column is right - 1.
            for (const Rect& r : rects) {
              inside |= contains(r, Point{x, y});
              on_border |= contains(r, Point{x, y}) &&
                           (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
            }
            const bool changed = get_pixel(before.view(), x, y) != get_pixel(after.view(), x, y);
            if (!inside && changed) ++outside;
            if (!on_border) continue;
            // The nose effect changes brightness, and on a ramp that would read as a move. For it
            // the luma step on the photo itself is taken instead.
            if (type == 5) {
              border = std::max(border, std::abs(after.luma().at(x, y) - before.luma().at(x, y)));
            } else {
              border = std::max({border, std::abs(shift_at(ramp_x, moved_x, x, y)),
                                 std::abs(shift_at(ramp_y, moved_y, x, y))});
            }
          }
        }
      }
      std::printf("  turn %d: %d, %d", quarters, outside, border);
    }
    std::printf("\n");
  }

  // Nose highlight: luma changes on the bridge and beside it; chroma must not change.
  std::printf(
      "nose highlight at level 100: mean luma change bridge / flanks, chroma bytes changed\n");
  for (int quarters = 0; quarters < 4; ++quarters) {
    std::printf("  turn %d:", quarters);
    for (const Portrait& upright : portraits) {
      const Portrait portrait = turned(upright, quarters);
      const Frame before(portrait.photo);
      Frame after = before;
      apply(after, portrait.face, quarters, {5, 100});
      // Mean luma change over a square of side 2 * radius + 1, so 9 pixels for radius 1 and 25 for
      // radius 2. The coordinates are not clamped: the point must lie at least `radius` pixels
      // inside the frame.
      const auto mean_change = [&](Position p, int radius) {
        int total = 0, count = 0;
        for (int dy = -radius; dy <= radius; ++dy) {
          for (int dx = -radius; dx <= radius; ++dx) {
            const int x = static_cast<int>(p.x) + dx, y = static_cast<int>(p.y) + dy;
            total += after.luma().at(x, y) - before.luma().at(x, y);
            ++count;
          }
        }
        return static_cast<float>(total) / count;
      };
      const auto& l = portrait.face.landmarks;
      const Position bridge{(l[kLeftEyeInner].x + l[kRightEyeInner].x) / 2,
                            (l[kLeftEyeInner].y + l[kRightEyeInner].y) / 2};
      // Halfway from the point between the inner eye corners to the point between landmarks 67 and
      // 70, so the brightening is sampled on the nose's length and not at its upper end.
      const Position lower{(bridge.x + (l[67].x + l[70].x) / 2) / 2,
                           (bridge.y + (l[67].y + l[70].y) / 2) / 2};
      // The flank: the darkest spot on a line across the nose at two thirds of its length.
      const Position across = axis_of(upright.face, portrait.face, kLeftEyeOuter, kRightEyeOuter);
      const Position side{l[kLeftEyeInner].x + (l[67].x - l[kLeftEyeInner].x) * 2 / 3,
                          l[kLeftEyeInner].y + (l[67].y - l[kLeftEyeInner].y) * 2 / 3};
      float flank_change = 0;
      // Walks 31 one-pixel steps across the nose and keeps the strongest darkening. As the search
      // starts from 0, a line without any darkening prints 0.
      for (int k = -15; k <= 15; ++k) {
        flank_change =
            std::min(flank_change, mean_change({side.x + k * across.x, side.y + k * across.y}, 1));
      }
      const ImageView view = after.view();
      // The luma plane comes first in the buffer and takes pitch times height bytes, padding
      // included. What follows it is chroma.
      const size_t luma_bytes = static_cast<size_t>(view.pitch[0]) * view.height;
      // std::mismatch stops at the first byte that differs. Reaching the end means that the chroma
      // is identical.
      const auto chroma_changed =
          std::mismatch(after.bytes().begin() + luma_bytes, after.bytes().end(),
                        before.bytes().begin() + luma_bytes)
              .first != after.bytes().end();
      std::printf("  %+.1f / %+.1f %s", mean_change(lower, 2), flank_change,
                  chroma_changed ? "CHROMA" : "luma only");
    }
    std::printf("\n");
  }

  // Layouts: every layout against NV21, upright, level 100.
  constexpr Layout kLayouts[] = {Layout::kNv12, Layout::kNv16, Layout::kI420,  Layout::kYv12,
                                 Layout::kI422, Layout::kYuyv, Layout::kY1vy0u};
  std::printf(
      "layouts against NV21, mean and 99th percentile of |dRGB| per channel, changed pixels "
      "only\n");
  for (int type = 1; type <= 5; ++type) {
    std::printf("  %s:", kEffectNames[type]);
    const Portrait& portrait = portraits[0];
    Frame reference(portrait.photo);
    // A copy from before the effect, needed because `apply` overwrites the reference. The change
    // per pixel is the difference between the two.
    const Frame reference_before = reference;
    apply(reference, portrait.face, 0, {type, 100});
    const Photo expected = reference.to_photo();
    const Photo unchanged = reference_before.to_photo();
    for (Layout layout : kLayouts) {
      Frame frame(portrait.photo, layout);
      apply(frame, portrait.face, 0, {type, 100});
      const Photo got = frame.to_photo();
      const Photo base = Frame(portrait.photo, layout).to_photo();
      std::vector<int> errors;
      for (size_t i = 0; i < got.argb.size(); ++i) {
        // Skips a pixel only if the effect left it alone in both layouts. One that changed in just
        // one of them is kept, since that is a disagreement too.
        if (expected.argb[i] == unchanged.argb[i] && got.argb[i] == base.argb[i]) continue;
        for (int shift = 0; shift < 24; shift += 8) {
          // Against each layout's own unchanged sampling, so that only the effect is compared.
          const int want = static_cast<int>(expected.argb[i] >> shift & 255) -
                           static_cast<int>(unchanged.argb[i] >> shift & 255);
          const int have = static_cast<int>(got.argb[i] >> shift & 255) -
                           static_cast<int>(base.argb[i] >> shift & 255);
          // Compares changes, not colours: if NV21 goes from 100 to 130 and this layout from 102
          // to 129, the changes are 30 and 27 and the error is 3.
          errors.push_back(std::abs(want - have));
        }
      }
      // The percentile below is read by position, so the errors must be in ascending order.
      std::sort(errors.begin(), errors.end());
      double mean = 0;
      for (int e : errors) mean += e;
      mean = errors.empty() ? 0 : mean / errors.size();
      // With 300 errors the index is 297. Whole-number division keeps it below the size for any
      // list that is not empty, and an empty one prints 0.
      std::printf(" %.1f/%d", mean, errors.empty() ? 0 : errors[errors.size() * 99 / 100]);
    }
    std::printf("\n");
  }
  // The measurements do not affect the exit status. They are printed for a person to judge.
  return 0;
}
