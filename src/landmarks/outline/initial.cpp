// The outline's starting shape, from the face rectangle, the feature detector's 16 key points or
// the caller's key-point sheet; the right-angle turns of the work image and the turn back of the
// points; and the general resampler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/buffer.h"
#include "base/landmark_slots.h"
#include "features/point_set.h"
#include "landmarks/outline/operations.h"
#include "quarnel/features.h"
#include "quarnel/memory.h"

namespace quarnel {

extern "C" {
// The mean outline in a unit face rectangle.
const float map_x[kLandmarkCount] = {
    0.082511f, 0.081832f, 0.088127f, 0.105435f, 0.13779f,  0.187716f, 0.251203f, 0.32454f,
    0.410829f, 0.510659f, 0.61064f,  0.697164f, 0.770739f, 0.834473f, 0.884626f, 0.917115f,
    0.934499f, 0.940851f, 0.940283f, 0.187459f, 0.243704f, 0.302379f, 0.36167f,  0.391133f,
    0.420596f, 0.388765f, 0.356933f, 0.300193f, 0.246756f, 0.600398f, 0.659577f, 0.718945f,
    0.77776f,  0.805944f, 0.834128f, 0.804373f, 0.774618f, 0.721043f, 0.664196f, 0.236892f,
    0.256316f, 0.27574f,  0.318812f, 0.361204f, 0.380243f, 0.399281f, 0.379599f, 0.359917f,
    0.317941f, 0.276619f, 0.256756f, 0.622007f, 0.641075f, 0.660142f, 0.702575f, 0.745676f,
    0.765134f, 0.784592f, 0.764682f, 0.744771f, 0.703386f, 0.66137f,  0.641689f, 0.462152f,
    0.457749f, 0.445482f, 0.398478f, 0.397041f, 0.479899f, 0.540759f, 0.623915f, 0.622466f,
    0.575323f, 0.563158f, 0.558888f, 0.334151f, 0.390739f, 0.447218f, 0.510525f, 0.573958f,
    0.630642f, 0.687345f, 0.633354f, 0.578084f, 0.510498f, 0.442977f, 0.387838f, 0.378751f,
    0.444605f, 0.510565f, 0.576658f, 0.64269f,  0.578281f, 0.510562f, 0.442989f,
};
// Heights as fractions of the face rectangle, paired with map_x by index. Values above 1 are meant
// to leave the rectangle: with y 100 and height 200, entry 9, the lowest, lands at 307, below the
// bottom edge at 300.
const float map_y[kLandmarkCount] = {
    0.301725f, 0.422636f, 0.535598f, 0.649108f, 0.755536f, 0.846852f, 0.921153f, 0.980215f,
    1.022014f, 1.038195f, 1.022186f, 0.98057f,  0.921683f, 0.847475f, 0.756215f, 0.649706f,
    0.53604f,  0.422905f, 0.301811f, 0.21988f,  0.175273f, 0.167289f, 0.17721f,  0.195813f,
    0.214415f, 0.216253f, 0.218091f, 0.213252f, 0.215404f, 0.214241f, 0.17707f,  0.167145f,
    0.17517f,  0.197498f, 0.219826f, 0.21753f,  0.215234f, 0.213085f, 0.217917f, 0.310143f,
    0.295709f, 0.281275f, 0.271262f, 0.281796f, 0.296682f, 0.311567f, 0.319219f, 0.32687f,
    0.332023f, 0.327341f, 0.319406f, 0.311471f, 0.296585f, 0.281699f, 0.271168f, 0.2812f,
    0.295639f, 0.310077f, 0.318691f, 0.327304f, 0.331985f, 0.326793f, 0.319132f, 0.289308f,
    0.367113f, 0.439576f, 0.489254f, 0.558696f, 0.583084f, 0.583086f, 0.558634f, 0.489186f,
    0.439639f, 0.367099f, 0.289283f, 0.715585f, 0.688742f, 0.676776f, 0.676754f, 0.676781f,
    0.688764f, 0.71565f,  0.766606f, 0.79458f,  0.805551f, 0.794528f, 0.766507f, 0.720469f,
    0.708583f, 0.709225f, 0.708597f, 0.720513f, 0.745126f, 0.752766f, 0.74511f,
};
}  // extern "C"

// The sheet holds every coordinate times its point's factor.
const int32_t kGvsPointFactors[kLandmarkCount] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace {

// The key points' cheeks anchor the contour one slot nearer the chin than the layout's cheeks.
constexpr int kLeftJaw = kLeftCheek + 1;
// refine fills four slots on either side of each of these two. With the chin they make up the 19
// contour points, 4 + 1 + 4 + 1 + 4 + 1 + 4, so moving an anchor means changing those loops as
// well.
constexpr int kRightJaw = kRightCheek - 1;
// Each right brow and eye follows its left one.
static_assert(kRightBrowSlots.first == kLeftBrowSlots.end());
// The brow and eye loops in refine reach the right side by adding one group's count to the left
// side's first slot, which holds only while the groups touch.
static_assert(kRightEyeSlots.first == kLeftEyeSlots.end());

// A fraction in Q10, rounded to the nearest step.
constexpr int32_t q10(double fraction) { return static_cast<int32_t>(fraction * 1024 + 0.5); }
constexpr int32_t kQuarter = q10(0.25);
constexpr int32_t kHalf = q10(0.5);
// A third rounds to 341 and two thirds to 683, which still add up to 1024. The same holds for the
// sixths, 171 and 853, and the fifths, 205 and 819, so complementary parts lose nothing through
// the constants themselves.
constexpr int32_t kThird = q10(1.0 / 3);
constexpr int32_t kTwoThirds = q10(2.0 / 3);
constexpr int32_t kSixth = q10(1.0 / 6);
constexpr int32_t kFiveSixths = q10(5.0 / 6);
constexpr int32_t kFifteenth = q10(1.0 / 15);
constexpr int32_t kFifth = q10(0.2);
constexpr int32_t kFourFifths = q10(0.8);
// The brows' arch over their width, the lower lip's drop below its key point over the lip's
// height, and the inner lip's lift over that height.
constexpr int32_t kBrowArch = q10(0.15);
constexpr int32_t kLowerLipDrop = q10(0.3);
constexpr int32_t kInnerLipLift = q10(0.45);

// From a toward b by the Q10 fraction f.
inline int32_t lerp(int32_t a, int32_t b, int32_t f) { return a + (((b - a) * f) >> 10); }
// The Q10 fraction f of d.
inline int32_t part(int32_t d, int32_t f) { return (d * f) >> 10; }
// Pulls v four fifths of the way to e. With e as v held inside the rectangle, a point may
// overshoot an edge by a fifth: v -10 against an edge at 0 gives -2.
inline int32_t blend(int32_t v, int32_t e) { return static_cast<int32_t>(0.2 * v + 0.8 * e); }
// Drops the fraction toward zero, whereas the shifts in lerp and part round down; the two differ
// for negative values.
inline int32_t trunc(double v) { return static_cast<int32_t>(v); }

// The points a quarter, a half and three quarters of the way from p to q, raised by `lift` into
// upper[0..2] and, from q back to p, lowered by it into lower[0..2].
void arcs(Point* upper, Point* lower, Point p, Point q, int32_t lift) {
  for (int k = 0; k < 3; ++k) {
    // Both fractions are measured from p, so the lower points run backward and the outline goes
    // round in one direction. From (0, 100) to (80, 100) with lift 20, the upper points are at x
    // 20, 40, 60 and y 80, the lower ones at x 60, 40, 20 and y 120.
    const int32_t fa = kQuarter * (k + 1), fb = kQuarter * (3 - k);
    upper[k] = Point{lerp(p.x, q.x, fa), lerp(p.y, q.y, fa) - lift};
    lower[k] = Point{lerp(p.x, q.x, fb), lerp(p.y, q.y, fb) + lift};
  }
}

// The refinement shared by the key-point start (anchors shifted by a fifth of the left eye's
// width) and the sheet's fallback (anchors as given, chin and cheeks only when plausible).
void refine(Point* out, const GvsRect& rect, const Point* keys, bool shifted) {
  // The mean outline supplies three heights for the top of the contour and, on the unshifted path,
  // the fallback for chin and cheeks.
  Point guess[kLandmarkCount];
  Rect2Guess(&rect, guess, map_x, map_y);
  const int32_t right_brow_upper_y = guess[kRightBrowInner + 2].y;
  const int32_t right_brow_lower_y = guess[kRightBrowOuter + 1].y;
  const int32_t left_eye_lower_y = guess[kLeftEyeBottom - 1].y;
  const int32_t left = rect.x, right = rect.x + rect.width, bottom = rect.y + rect.height;
  // The key points are the detector's 16, in its order.
  const Point* f = keys;
  // With the left eye's corners at x 100 and 130 the shift is 6: anchors move 6 to the right, the
  // mouth's 6 down and the others 6 up. Unshifted, c is 0 and the anchors equal the key points.
  const int32_t c = shifted ? (f[kFirstEyeInner].x - f[kFirstEyeOuter].x) / 5 : 0;
  Point a[kGvsKeyPoints];
  for (int k = 0; k < kGvsKeyPoints; ++k) {
    const bool mouth = k >= kFirstMouthCorner && k <= kLowerLipMiddle;
    a[k] = Point{f[k].x + c, mouth ? f[k].y + c : f[k].y - c};
  }
  // The loop above moved the nose centre with the rest; it alone goes back to where the detector
  // put it.
  a[kNoseCentre] = f[kNoseCentre];
  auto mid = [shifted](Point p, Point q) {
    // The shift rounds down and the division below rounds toward zero, so the two paths differ
    // only for negative odd sums: -3 gives -2 here and -1 there.
    if (shifted) return Point{(p.x + q.x) >> 1, (p.y + q.y) >> 1};
    return Point{(p.x + q.x) / 2, (p.y + q.y) / 2};
  };
  // Taken from the unshifted points, though both lip points move by the same amount. A height of
  // 30 drops the lip's bottom by 8 on the shifted path and by 10 on the other.
  const int32_t lip_height = f[kLowerLipMiddle].y - f[kUpperLipMiddle].y;
  const Point lip_bottom =
      shifted ? Point{a[kLowerLipMiddle].x, a[kLowerLipMiddle].y + part(lip_height, kLowerLipDrop)}
              : Point{f[kLowerLipMiddle].x, f[kLowerLipMiddle].y + lip_height / 3};

  // Contour anchors: cheeks and chin.
  Point cheek_l = a[kFirstCheek], chin = a[kChinPoint], cheek_r = a[kSecondCheek];
  if (!shifted) {
    cheek_l = guess[kLeftJaw];
    chin = guess[kChin];
    cheek_r = guess[kRightJaw];
    const int32_t left_eye = f[kFirstEyeInner].x - f[kFirstEyeOuter].x;
    const int32_t right_eye = f[kSecondEyeOuter].x - f[kSecondEyeInner].x;
    // The detected chin counts only when it lies more than 60 percent of the way from the lower
    // lip to the rectangle's bottom. With the lip at 200 and the bottom at 250 it must be below
    // 230; otherwise the mean outline's chin stays.
    if ((f[kChinPoint].y - f[kLowerLipMiddle].y) > 0.6 * (bottom - f[kLowerLipMiddle].y))
      chin = f[kChinPoint];
    // A cheek is believed only within 1.2 eye widths of the outer eye corner, measured across: for
    // an eye 30 wide, less than 36 pixels. An eye width of zero or less fails the test and keeps
    // the mean outline's cheek.
    if (std::abs(f[kFirstEyeOuter].x - f[kFirstCheek].x) < 1.2 * left_eye) cheek_l = f[kFirstCheek];
    if (std::abs(f[kSecondCheek].x - f[kSecondEyeOuter].x) < 1.2 * right_eye)
      cheek_r = f[kSecondCheek];
  }
  out[kLeftJaw] = cheek_l;
  out[kChin] = chin;
  out[kRightJaw] = cheek_r;
  // Where the four contour points between each cheek and the chin lie along the way, in x and y.
  static constexpr int32_t kLowerLeftX[4] = {q10(0.12), q10(0.28), q10(0.48), q10(0.72)};
  static constexpr int32_t kLowerLeftY[4] = {q10(0.26), q10(0.5), q10(0.75), q10(0.92)};
  // These run from the chin out to the cheek, so here x leads y where on the left y leads x. Both
  // sides thus stay flat near the chin and steep near the cheek. The values are not an exact
  // mirror of the left ones: the first step is 0.24 across, against 0.28 on the left.
  static constexpr int32_t kLowerRightX[4] = {q10(0.24), q10(0.46), q10(0.66), q10(0.88)};
  static constexpr int32_t kLowerRightY[4] = {q10(0.06), q10(0.2), q10(0.42), q10(0.72)};
  for (int k = 0; k < 4; ++k) {
    out[kLeftJaw + 1 + k] =
        Point{lerp(cheek_l.x, chin.x, kLowerLeftX[k]), lerp(cheek_l.y, chin.y, kLowerLeftY[k])};
    out[kChin + 1 + k] =
        Point{lerp(chin.x, cheek_r.x, kLowerRightX[k]), lerp(chin.y, cheek_r.y, kLowerRightY[k])};
  }
  // These two heights are what the contour's upper ends rise toward. The top points go only four
  // fifths of the way, by the first entry of kUpperRise.
  const int32_t top_l = (a[kFirstBrowOuter].y + right_brow_lower_y) >> 1;
  const int32_t top_r = (left_eye_lower_y + right_brow_upper_y) >> 1;
  // The four contour points above each cheek: outward by a part of the cheek-to-chin width, and
  // up by a part of the way to the temple's height.
  static constexpr int32_t kUpperOut[4] = {q10(0.16), q10(0.12), q10(0.08), q10(0.04)};
  static constexpr int32_t kUpperRise[4] = {q10(0.8), q10(0.6), q10(0.4), q10(0.2)};
  for (int k = 0; k < 4; ++k) {
    const int32_t v = cheek_l.x - part(chin.x - cheek_l.x, kUpperOut[k]);
    const int32_t inside = std::max(v, left);
    // The first point of the shifted path sums two parts that are each rounded down, while the
    // others use blend. For v -10 and an edge at 0 this gives -3 instead of -2, so the two forms
    // are not interchangeable.
    const int32_t x =
        (k == 0 && shifted) ? part(v, kFifth) + part(inside, kFourFifths) : blend(v, inside);
    out[kLeftTemple + k] = Point{x, cheek_l.y - part(cheek_l.y - top_l, kUpperRise[k])};
    // The slots run from the temple down to the cheek on the left and from the cheek upward on the
    // right, so the right side reads the tables backward.
    const int32_t w = cheek_r.x + part(cheek_r.x - chin.x, kUpperOut[3 - k]);
    out[kRightJaw + 1 + k] =
        Point{blend(w, std::min(w, right)), cheek_r.y - part(cheek_r.y - top_r, kUpperRise[3 - k])};
  }

  // Brows.
  for (int side = 0; side < 2; ++side) {
    // p is the brow's left end in the image and q its right end on both sides: outer to inner for
    // the first brow, inner to outer for the second. This keeps the width, and so the arch,
    // positive.
    const Point p = a[side == 0 ? kFirstBrowOuter : kSecondBrowInner];
    const Point q = a[side == 0 ? kFirstBrowInner : kSecondBrowOuter];
    Point* s = out + kLeftBrowSlots.first + side * kLeftBrowSlots.count;
    const int32_t d = part(q.x - p.x, kBrowArch);
    s[0] = p;
    // Must come before the midpoints, which read s[3] and s[7]. The arcs fill slots 1 to 3 and 7
    // to 9 of the ten; a brow 60 wide is raised and lowered by 9.
    arcs(s + 1, s + 7, p, q, d);
    s[4] = mid(s[3], q);
    s[5] = q;
    s[6] = mid(s[7], q);
  }

  // Eyes.
  for (int side = 0; side < 2; ++side) {
    const Point p = a[side == 0 ? kFirstEyeOuter : kSecondEyeInner];
    const Point q = a[side == 0 ? kFirstEyeInner : kSecondEyeOuter];
    Point* s = out + kLeftEyeSlots.first + side * kLeftEyeSlots.count;
    // The lids stand a quarter of the eye's width above and below the line between the corners: 10
    // pixels for an eye 40 wide.
    const int32_t e = (q.x - p.x) >> 2;
    s[0] = p;
    // Fills slots 2 to 4 and 8 to 10 of the twelve. The four midpoints beside the corners are
    // derived from these, so they have to follow.
    arcs(s + 2, s + 8, p, q, e);
    s[1] = mid(s[2], p);
    s[5] = mid(s[4], q);
    s[6] = q;
    s[7] = mid(s[8], q);
    s[11] = mid(s[10], p);
  }

  // Nose.
  const Point n = a[kNoseCentre], e3 = a[kFirstEyeInner], e4 = a[kSecondEyeInner];
  // The nose takes its width from the gap between the inner eye corners. With corners at x 100 and
  // 140 and the centre at 120, the top points lie at 110 and 130 and the wings at 100 and 140.
  // Each side uses the height of its own eye, so a tilted face keeps its tilt.
  const double w = e4.x - e3.x, d3 = n.y - e3.y, d4 = n.y - e4.y;
  const int32_t left_x = trunc(e3.x + 0.25 * w), right_x = trunc(e4.x - 0.25 * w);
  out[kNoseLeftTop] = Point{left_x, e3.y};
  out[kNoseLeftTop + 1] = Point{left_x, trunc(e3.y + 0.3 * d3)};
  out[kNoseLeftTop + 2] = Point{left_x, trunc(e3.y + 0.4 * d3)};
  out[kNoseLeftWing - 1] = Point{trunc(n.x - 0.5 * w), trunc(n.y - 0.2 * d3)};
  out[kNoseLeftWing] = Point{trunc(n.x - 0.5 * w), n.y};
  out[kNoseLeftWing + 1] = Point{trunc(n.x - 0.2 * (n.x - e3.x)), trunc(n.y + 0.2 * d3)};
  out[kNoseRightWing - 1] = Point{trunc(n.x - 0.2 * (n.x - e4.x)), trunc(n.y + 0.2 * d4)};
  out[kNoseRightWing] = Point{trunc(n.x + 0.5 * w), n.y};
  out[kNoseRightWing + 1] = Point{trunc(n.x + 0.5 * w), trunc(n.y - 0.2 * d4)};
  out[kNoseRightTop - 2] = Point{right_x, trunc(e4.y + 0.4 * d4)};
  out[kNoseRightTop - 1] = Point{right_x, trunc(e4.y + 0.3 * d4)};
  out[kNoseRightTop] = Point{right_x, e4.y};

  // Mouth.
  const Point m8 = a[kFirstMouthCorner], m9 = a[kUpperLipMiddle], m10 = a[kSecondMouthCorner],
              m11 = a[kLowerLipMiddle], b = lip_bottom;
  // Measured from the upper lip's top to the dropped lip bottom, not to the detected lower lip
  // point.
  const int32_t h = b.y - m9.y;
  // The inner lip starts an eighth of the mouth's width in from each corner: a mouth 80 wide has
  // an inner lip 60 wide.
  const int32_t inset = (m10.x - m8.x) >> 3;
  const int32_t li = m8.x + inset, ri = m10.x - inset, span = ri - li;
  out[kMouthLeft] = m8;
  out[kUpperLipTop] = m9;
  out[kMouthRight] = m10;
  out[kMouthLeft + 1] = Point{lerp(m8.x, m9.x, kThird), lerp(m8.y, m9.y, kHalf)};
  out[kUpperLipLeftPeak] = Point{lerp(m8.x, m9.x, kTwoThirds), lerp(m8.y, m9.y, kFiveSixths)};
  out[kUpperLipRightPeak] = Point{lerp(m9.x, m10.x, kThird), lerp(m9.y, m10.y, kSixth)};
  out[kMouthRight - 1] = Point{lerp(m9.x, m10.x, kTwoThirds), lerp(m9.y, m10.y, kHalf)};
  out[kMouthRight + 1] =
      Point{m10.x - part(m10.x - m11.x, kThird), m10.y - part(m10.y - b.y, kFiveSixths)};
  out[kLowerLipRight] = Point{m10.x - part(m10.x - m11.x, kTwoThirds), b.y};
  out[kLowerLipBottom] = b;
  out[kLowerLipLeft] =
      Point{m11.x - part(m11.x - m8.x, kThird), b.y - part(b.y - m8.y, kFifteenth)};
  out[kLowerLipLeft + 1] =
      Point{m11.x - part(m11.x - m8.x, kTwoThirds), b.y - part(b.y - m8.y, kThird)};
  out[kInnerLipLeft] = Point{li, m8.y};
  out[kInnerLipRight] = Point{ri, m10.y};
  const int32_t quarter = li + (span >> 2), half = li + (span >> 1), three = li + ((3 * span) >> 2);
  // The inner lip is set off from outer lip points already written, so those assignments must stay
  // above. With h 40 the upper inner points lie 10 below the outer ones and the lower inner points
  // 18 above theirs, which leaves the middle of the mouth open by 12.
  out[kInnerLipTopLeft] = Point{quarter, out[kUpperLipLeftPeak].y + (h >> 2)};
  out[kInnerLipTop] = Point{half, out[kUpperLipTop].y + (h >> 2)};
  out[kInnerLipTopRight] = Point{three, out[kUpperLipRightPeak].y + (h >> 2)};
  const int32_t lift = part(h, kInnerLipLift);
  out[kInnerLipBottomRight] = Point{three, out[kLowerLipRight].y - lift};
  out[kInnerLipBottom] = Point{half, out[kLowerLipBottom].y - lift};
  out[kInnerLipBottomLeft] = Point{quarter, out[kLowerLipLeft].y - lift};
}

}  // namespace

extern "C" {

// Both tables must hold one entry per landmark. The sum is truncated, not rounded: x 50 and width
// 200 with 0.082511 make 66.5 and give 66.
void Rect2Guess(const GvsRect* rect, Point* out, const float* xs, const float* ys) {
  const auto x = static_cast<float>(rect->x), y = static_cast<float>(rect->y);
  const auto w = static_cast<float>(rect->width), h = static_cast<float>(rect->height);
  for (int i = 0; i < kLandmarkCount; ++i)
    out[i] = Point{static_cast<int32_t>(x + w * xs[i]), static_cast<int32_t>(y + h * ys[i])};
}

// Starts from the key points alone, with the shifted anchors.
void GuessPnt(Point* out, GvsRect rect, const Point* keys) { refine(out, rect, keys, true); }

// A sheet of zeros is no sheet: the key points start the shape instead.
void InitialPnt(Point* out, GvsRect rect, const Point* keys, Point* sheet) {
  bool given = false;
  if (sheet != nullptr) {
    for (int i = 0; i < kLandmarkCount; ++i) {
      // The division truncates and writes back into the caller's sheet, so a sheet passed again is
      // divided again. With every factor at 1 its values stay the same.
      sheet[i].x /= kGvsPointFactors[i];
      sheet[i].y /= kGvsPointFactors[i];
      given = given || sheet[i].x != 0 || sheet[i].y != 0;
    }
  }
  if (given) {
    Point guess[kLandmarkCount];
    Rect2Guess(&rect, guess, map_x, map_y);
    // A sheet whose left temple is exactly the mean outline's for this rectangle is taken as an
    // unedited guess and is replaced by the key-point shape. One pixel of difference there, in x
    // or y, is enough for the whole sheet to be used as given.
    if (sheet[kLeftTemple].x != guess[kLeftTemple].x ||
        sheet[kLeftTemple].y != guess[kLeftTemple].y) {
      std::memcpy(out, sheet, sizeof(Point) * kLandmarkCount);
      return;
    }
  }
  refine(out, rect, keys, false);
}

int32_t GetFacialFeatures(MemHandle memory, const GvsImage* image, GvsRect rect, Point* keys) {
  // The detector writes the 16 key points here, x then y.
  auto buffer = Buffer<int32_t>::allocate(memory, 2 * kGvsKeyPoints);
  if (!buffer) return kResultOutOfMemory;
  // The image is passed on as YUYV whatever format it names, so callers must hand in that layout.
  FeatureImage source{image->width, image->height, kFormatYuyv, image->pitch, image->data};
  FeatureRequest request{};
  request.left = rect.x;
  request.top = rect.y;
  request.right = rect.x + rect.width;
  request.bottom = rect.y + rect.height;
  request.orientation = kOrientUpright;
  request.points = buffer.data();
  request.mode = kFeaturePoints16;
  const int32_t result = QMFB_FeatureDetect(memory, &source, &request, nullptr, nullptr);
  // The points are copied whatever the detector returned, so a caller must check the result before
  // using them.
  for (int k = 0; k < kGvsKeyPoints; ++k) keys[k] = Point{buffer[2 * k], buffer[2 * k + 1]};
  return result;
}

Point* PntsRotateBack(Point* in, Point* out, const GvsRotation* rotation) {
  // Applies the matrix that turn_image stored, which leads from a turned pixel to its source. With
  // centre (50, 40) after a 90 turn, (60, 45) goes back to (55, 30). Each point is read in full
  // before it is written, so `in` and `out` may be the same array; the returned pointer is `in`.
  const int32_t c = rotation->row0[0], s = rotation->row0[1];
  const int32_t cx = rotation->row0[2], cy = rotation->row1[2];
  for (int i = 0; i < kLandmarkCount; ++i) {
    const int32_t dx = in[i].x - cx, dy = in[i].y - cy;
    out[i] = Point{cx + c * dx + s * dy, cy - s * dx + c * dy};
  }
  return in;
}

}  // extern "C"

namespace {

enum class Turn { k90, k180, k270 };

int32_t turn_image(const GvsImage* src, GvsImage* dst, int32_t x, int32_t y, int32_t width,
                   int32_t height, GvsRotation* rotation, Turn turn) {
  if (src == nullptr || dst == nullptr || src->data == nullptr || dst->data == nullptr)
    return kGvsRefused;
  // The target keeps the source's size even for quarter turns, so whatever is turned past its
  // edges is lost.
  if (src->width != dst->width || src->height != dst->height || src->pitch != dst->pitch)
    return kGvsTurnMismatch;
  const int32_t w = src->width, h = src->height, pitch = src->pitch;
  const size_t bytes = static_cast<size_t>(h) * pitch;
  // Without a place for the matrix nothing is turned: the image is copied, and the separate code
  // tells the caller that its points need no turning back.
  if (rotation == nullptr) {
    std::memmove(dst->data, src->data, bytes);
    return kGvsCopiedUnturned;
  }
  // Clears the target before the source is read, so the two must not share pixels here, unlike in
  // the copy above. Pixels with no source stay zero.
  std::memset(dst->data, 0, bytes);
  // The turn is about the middle of the given rectangle, not of the image, so a face stays centred
  // where it was.
  const int32_t cx = x + width / 2, cy = y + height / 2;
  switch (turn) {
    case Turn::k90:
      *rotation = GvsRotation{{0, 1, cx}, {-1, 0, cy}};
      break;
    case Turn::k270:
      *rotation = GvsRotation{{0, -1, cx}, {1, 0, cy}};
      break;
    case Turn::k180:
      *rotation = GvsRotation{{-1, 0, cx}, {0, -1, cy}};
      break;
  }
  for (int32_t i = 0; i < h; ++i) {
    uint8_t* out = dst->data + static_cast<ptrdiff_t>(i) * pitch;
    for (int32_t j = 0; j < w; ++j) {
      // Goes over the target's pixels and looks up the source of each, which leaves no holes. The
      // formulas must agree with the matrices above, or PntsRotateBack would return points that
      // miss the face.
      int32_t row, column;
      switch (turn) {
        case Turn::k90:
          row = cx + cy - j;
          column = cx - cy + i;
          break;
        case Turn::k270:
          row = j + cy - cx;
          column = cx + cy - i;
          break;
        default:
          row = 2 * cy - i;
          column = 2 * cx - j;
          break;
      }
      // Row 0 and column 0 count as outside.
      if (row <= 0 || row >= h || column <= 0 || column >= w) continue;
      const uint8_t* in = src->data + static_cast<ptrdiff_t>(row) * pitch;
      out[2 * j] = in[2 * column];
      // Two pixels share four bytes, and the last pair may be cut short: at width 5 and pitch 10,
      // pixel 4 would need byte 11, so its chroma is left alone.
      const bool pairs_fit = 4 * (j >> 1) + 3 < pitch && 4 * (column >> 1) + 3 < pitch;
      // A quarter turn takes the pair's chroma from its even pixel alone. In a half turn both
      // pixels write it, and the odd one, coming later, decides.
      if (pairs_fit && (turn == Turn::k180 || (j & 1) == 0)) {
        const uint8_t* pair = in + 4 * (column >> 1);
        uint8_t* target = out + 4 * (j >> 1);
        target[1] = pair[1];
        target[3] = pair[3];
      }
    }
  }
  return kOk;
}

}  // namespace

extern "C" {

// Turns clockwise: the source's left column becomes the top row, with the source's top at the
// right.
int32_t RotateImg_90_YUV422(const GvsImage* src, GvsImage* dst, int32_t x, int32_t y, int32_t width,
                            int32_t height, GvsRotation* rotation) {
  return turn_image(src, dst, x, y, width, height, rotation, Turn::k90);
}

int32_t RotateImg_180_YUV422(const GvsImage* src, GvsImage* dst, int32_t x, int32_t y,
                             int32_t width, int32_t height, GvsRotation* rotation) {
  return turn_image(src, dst, x, y, width, height, rotation, Turn::k180);
}

// Turns counterclockwise: the source's right column becomes the top row.
int32_t RotateImg_270_YUV422(const GvsImage* src, GvsImage* dst, int32_t x, int32_t y,
                             int32_t width, int32_t height, GvsRotation* rotation) {
  return turn_image(src, dst, x, y, width, height, rotation, Turn::k270);
}

}  // extern "C"

namespace {

// One element of channel `channel` at (x, y), of either element type.
struct Elements {
  const void* data;
  // Counted in elements, not bytes, so a row of 32-bit words is 4 * step bytes long.
  int32_t step;
  int32_t channels;
  bool words;
  int64_t at(int32_t x, int32_t y, int32_t channel) const {
    const ptrdiff_t index =
        static_cast<ptrdiff_t>(y) * step + static_cast<ptrdiff_t>(x) * channels + channel;
    if (words) return static_cast<const int32_t*>(data)[index];
    return static_cast<const uint8_t*>(data)[index];
  }
};

void store(void* data, int32_t step, int32_t channels, bool words, int32_t x, int32_t y,
           int32_t channel, int64_t value) {
  const ptrdiff_t index =
      static_cast<ptrdiff_t>(y) * step + static_cast<ptrdiff_t>(x) * channels + channel;
  // Words keep only the low byte of the value, as the byte branch does by its cast: 261 is stored
  // as 5 in both.
  if (words)
    static_cast<int32_t*>(data)[index] = static_cast<int32_t>(value & 0xFF);
  else
    static_cast<uint8_t*>(data)[index] = static_cast<uint8_t>(value);
}

// Where a destination column or row samples, in 1/1024 pixel, for the bilinear path.
void bilinear_tap(int32_t k, int32_t step, int32_t size, int32_t* index, int32_t* fraction) {
  // Lines up pixel centres: (k + 0.5) * step - 0.5 pixel. Going from 4 to 8 the step is 512, so k
  // 0 gives -256 and is held at pixel 0, k 1 gives a quarter of the way from pixel 0 to 1, and k 7
  // reaches the last pixel with fraction 0.
  const int32_t s = step / 2 - 512 + k * step;
  if ((s >> 10) < size - 1) {
    *index = std::max(s, 0) >> 10;
    *fraction = s < 0 ? 0 : (s & 1023);
  } else {
    *index = size - 1;
    *fraction = 0;
  }
}

}  // namespace

extern "C" {

int32_t ResampleImage(MemHandle, int32_t src_width, int32_t src_height, int32_t src_step,
                      int32_t dst_width, int32_t dst_height, int32_t dst_step, const void* src_data,
                      void* dst_data, int32_t channels, int32_t type) {
  if (dst_width == 0 || dst_height == 0) return kGvsRefused;
  const int32_t kind = type & 0xFF;
  // Any other element type reports success and leaves the target untouched, so kOk alone does not
  // prove that pixels were written.
  if (kind != 1 && kind != 4) return kOk;
  if (src_data == nullptr || dst_data == nullptr) return kGvsRefused;
  if (dst_width < 0 || dst_height < 0 || src_width <= 0 || src_height <= 0) return kGvsRefused;
  const int32_t n = channels & 0xFF;
  const bool words = kind == 4;
  const Elements src{src_data, src_step, n, words};
  // Equal sizes are copied row by row. Only the pixels move, so padding in the target rows stays
  // as it was, and values are neither clamped nor cut to a byte.
  if (src_width == dst_width && src_height == dst_height) {
    const size_t row_bytes = static_cast<size_t>(dst_width) * n * (words ? 4 : 1);
    for (int32_t y = 0; y < dst_height; ++y) {
      const size_t elem = words ? 4 : 1;
      std::memmove(static_cast<uint8_t*>(dst_data) + static_cast<size_t>(y) * dst_step * elem,
                   static_cast<const uint8_t*>(src_data) + static_cast<size_t>(y) * src_step * elem,
                   row_bytes);
    }
    return kOk;
  }
  const bool smaller = dst_width < src_width && dst_height < src_height;
  // Whole-number ratios average plain blocks without weights. The division truncates: 10, 11, 11,
  // 11 add up to 43 and give 10.
  if (smaller && src_width % dst_width == 0 && src_height % dst_height == 0) {
    const int32_t kx = src_width / dst_width, ky = src_height / dst_height;
    for (int32_t y = 0; y < dst_height; ++y)
      for (int32_t x = 0; x < dst_width; ++x)
        for (int32_t ch = 0; ch < n; ++ch) {
          int64_t sum = 0;
          for (int32_t v = 0; v < ky; ++v)
            for (int32_t u = 0; u < kx; ++u) sum += src.at(x * kx + u, y * ky + v, ch);
          store(dst_data, dst_step, n, words, x, y, ch, sum / (kx * ky));
        }
    return kOk;
  }
  // Source pixels per target pixel in Q10: from 10 to 4 gives 2560, or 2.5 pixels. The division
  // truncates, so the last span may end slightly short of the source's edge.
  const int32_t hx = (src_width << 10) / dst_width, hy = (src_height << 10) / dst_height;
  if (smaller) {
    // A target pixel's full area, brought to the same scale as the weighted terms below: 2560 by
    // 2560 gives 6400.
    const int64_t unit = (int64_t{hx} * hy) >> 10;
    for (int32_t y = 0; y < dst_height; ++y) {
      const int64_t y0 = int64_t{y} * hy, y1 = y0 + hy;
      for (int32_t x = 0; x < dst_width; ++x) {
        const int64_t x0 = int64_t{x} * hx, x1 = x0 + hx;
        for (int32_t ch = 0; ch < n; ++ch) {
          int64_t sum = 0;
          for (auto sy = static_cast<int32_t>(y0 >> 10); sy < src_height && int64_t{sy} * 1024 < y1;
               ++sy) {
            const int64_t oy =
                std::min<int64_t>(y1, (sy + 1) * 1024LL) - std::max<int64_t>(y0, sy * 1024LL);
            // Visits the source pixels the span touches, each weighted by its overlap. Target
            // column 1 at 2560 per step covers 2560 to 5120: half of pixel 2, then all of pixels 3
            // and 4.
            for (auto sx = static_cast<int32_t>(x0 >> 10);
                 sx < src_width && int64_t{sx} * 1024 < x1; ++sx) {
              const int64_t ox =
                  std::min<int64_t>(x1, (sx + 1) * 1024LL) - std::max<int64_t>(x0, sx * 1024LL);
              sum += (src.at(sx, sy, ch) * ox * oy) >> 10;
            }
          }
          store(dst_data, dst_step, n, words, x, y, ch, sum / unit);
        }
      }
    }
    return kOk;
  }
  // Takes enlargements and also sizes that shrink along one axis only; the shrinking axis is then
  // sampled at two neighbours, not averaged.
  for (int32_t y = 0; y < dst_height; ++y) {
    int32_t ry, fy;
    bilinear_tap(y, hy, src_height, &ry, &fy);
    // Row ry + 1 is read only when it carries weight, which keeps the last row from reading past
    // the image.
    const bool second_row = ry < src_height - 1 && fy > 0;
    for (int32_t x = 0; x < dst_width; ++x) {
      int32_t cx, fx;
      bilinear_tap(x, hx, src_width, &cx, &fx);
      // Without a fraction the neighbour is the pixel itself, so the last column does not read
      // beyond its row.
      const int32_t next = fx > 0 ? cx + 1 : cx;
      for (int32_t ch = 0; ch < n; ++ch) {
        auto across = [&](int32_t row) {
          const int64_t p0 = src.at(cx, row, ch), p1 = src.at(next, row, ch);
          return p0 * 1024 + fx * (p1 - p0);
        };
        const int64_t h0 = across(ry);
        int64_t value;
        if (second_row)
          value = (fy * (across(ry + 1) - h0) + h0 * 1024 + 0x80000) >> 20;
        else
          value = (h0 * 1024 + 0x80000) >> 20;
        // Word input outside 0 to 255 is clipped here, before store would cut it to its low byte;
        // the averaging paths above have no such step.
        value = std::clamp<int64_t>(value, 0, 255);
        store(dst_data, dst_step, n, words, x, y, ch, value);
      }
    }
  }
  return kOk;
}

}  // extern "C"
}  // namespace quarnel
