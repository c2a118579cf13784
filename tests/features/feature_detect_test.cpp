/*
 * Checks the point search that is handed a face box, using a synthetic face whose feature
 * positions are known exactly. drawn_face() makes the upright drawing, turned() lays it out for an
 * orientation code together with its box, and upright_point() takes the results back to upright
 * coordinates. Orientation 1 therefore has to run first, since it fills the reference that the
 * other codes are compared with. Refused requests, progress reports, cancelling and the reuse of a
 * memory pool are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "quarnel/features.h"
#include "quarnel/memory.h"

namespace quarnel {
namespace {

// The sides differ, so a mix-up of width and height in a turned image shows.
constexpr int32_t kWidth = 220, kHeight = 260;

// A drawn face: a bright oval with dark eyes, brows, nostrils and a mouth line.
std::vector<uint8_t> drawn_face() {
  std::vector<uint8_t> gray(size_t(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      // Tests for an axis-aligned ellipse, edge included: for the face oval, (182, 130) gives u =
      // 1, v = 0 and counts as inside.
      const auto inside = [&](double cx, double cy, double rx, double ry) {
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1;
      };
      // Later shapes overwrite earlier ones, so the order runs from background to face to
      // features. The remainder adds a faint repeatable texture: background 90 to 94, face 190 to
      // 196.
      int32_t value = 90 + (x * 13 + y * 7) % 5;
      if (inside(110, 130, 72, 95)) value = 190 + (x * 7 + y * 3) % 7;
      for (int32_t cx : {80, 140}) {
        if (inside(cx, 110, 15, 6)) value = 40;
        if (inside(cx, 90, 18, 3)) value = 80;
      }
      if (inside(102, 158, 4, 3) || inside(118, 158, 4, 3)) value = 70;
      if (inside(110, 185, 24, 4)) value = 50;
      gray[size_t(y) * kWidth + size_t(x)] = uint8_t(value);
    }
  return gray;
}

struct Turned {
  std::vector<uint8_t> gray;
  int32_t width, height;
  // The box in the turned image's own coordinates, ready to be put in a request.
  Rect face;
};

// The drawn face as the host holds it for each orientation code.
Turned turned(const std::vector<uint8_t>& upright, const Rect& face, int32_t code) {
  // Codes 2 and 3 are quarter turns and swap the sides; code 4 is a half turn and keeps them.
  Turned t{{},
           code == 2 || code == 3 ? kHeight : kWidth,
           code == 2 || code == 3 ? kWidth : kHeight,
           face};
  t.gray.resize(upright.size());
  for (int32_t v = 0; v < kHeight; ++v)
    for (int32_t u = 0; u < kWidth; ++u) {
      // (u, v) is the upright pixel and (x, y) its place in the turned image. Upright (40, 40)
      // goes to (40, 179) for code 2, (219, 40) for code 3 and (179, 219) for code 4.
      int32_t x = u, y = v;
      if (code == 2) x = v, y = kWidth - 1 - u;
      if (code == 3) x = kHeight - 1 - v, y = u;
      if (code == 4) x = kWidth - 1 - u, y = kHeight - 1 - v;
      t.gray[size_t(y) * size_t(t.width) + size_t(x)] = upright[size_t(v) * kWidth + size_t(u)];
    }
  // Mirroring an axis exchanges its two edges, which keeps left below right and top below bottom.
  // For code 2, {40, 40, 180, 200} becomes {40, 39, 200, 179}.
  if (code == 2) t.face = {face.top, kWidth - 1 - face.right, face.bottom, kWidth - 1 - face.left};
  if (code == 3)
    t.face = {kHeight - 1 - face.bottom, face.left, kHeight - 1 - face.top, face.right};
  if (code == 4)
    t.face = {kWidth - 1 - face.right, kHeight - 1 - face.bottom, kWidth - 1 - face.left,
              kHeight - 1 - face.top};
  return t;
}

// The host point back in the upright drawing.
void upright_point(int32_t code, int32_t x, int32_t y, int32_t* u, int32_t* v) {
  *u = x, *v = y;
  // Each case undoes the matching one in turned(), and the two must change together. For code 2,
  // (40, 179) gives back (40, 40).
  if (code == 2) *u = kWidth - 1 - y, *v = x;
  if (code == 3) *u = y, *v = kHeight - 1 - x;
  if (code == 4) *u = kWidth - 1 - x, *v = kHeight - 1 - y;
}

// Lies just within the drawn oval, which spans 38 to 182 across and 35 to 225 down.
const Rect kFace = {40, 40, 180, 200};

TEST(FeatureDetect, RefusesBadRequests) {
  std::vector<uint8_t> gray = drawn_face();
  FeatureImage image = {kWidth, kHeight, kFormatGray, kWidth, gray.data()};
  int32_t points[32];
  FeatureRequest request = {40, 40, 180, 200, 1, points, kFeaturePoints4};
  EXPECT_EQ(QMFB_FeatureDetect(nullptr, nullptr, &request, nullptr, nullptr), kResultInvalidParam);
  struct Case {
    Rect face;
    int32_t orientation, mode;
    uint32_t format;
  };
  // Each case spoils one thing: a box 19 across, a bottom one past the last row, orientations 0
  // and 5, mode 9, then two formats. The format cases keep the pitch and data of the gray drawing.
  for (const Case& c :
       {Case{{40, 40, 59, 200}, 1, 1, kFormatGray}, Case{{40, 40, 180, kHeight}, 1, 1, kFormatGray},
        Case{kFace, 0, 1, kFormatGray}, Case{kFace, 5, 1, kFormatGray},
        Case{kFace, 1, 9, kFormatGray}, Case{kFace, 1, 1, kFormatYuv},
        Case{kFace, 1, 1, kFormatLumaTiled16}}) {
    image.format = c.format;
    request = {c.face.left, c.face.top, c.face.right, c.face.bottom, c.orientation, points, c.mode};
    EXPECT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr), kResultInvalidParam)
        << c.face.right << " " << c.orientation << " " << c.mode;
  }
  // The loop leaves the last refused format in the image, so it is put back before the request
  // that must pass.
  image.format = kFormatGray;
  request = {40, 40, 60, 200, 1, points, kFeaturePoints4};  // 20 across is enough.
  EXPECT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr), kOk);
}

TEST(FeatureDetect, FourPointsAgreeAcrossOrientationsAndFormats) {
  const std::vector<uint8_t> upright = drawn_face();
  int32_t reference[8] = {};
  for (int32_t code = 1; code <= 4; ++code) {
    Turned t = turned(upright, kFace, code);
    FeatureImage image = {t.width, t.height, kFormatGray, t.width, t.gray.data()};
    int32_t points[10];
    // Four points fill entries 0 to 7; the two after them are guards against writing too far.
    points[8] = points[9] = -7;
    FeatureRequest request = {t.face.left, t.face.top, t.face.right,   t.face.bottom,
                              code,        points,     kFeaturePoints4};
    ASSERT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr), kOk) << code;
    EXPECT_EQ(points[8], -7);  // Only four points are written.
    for (int32_t i = 0; i < 4; ++i) {
      int32_t u = 0, v = 0;
      upright_point(code, points[2 * i], points[2 * i + 1], &u, &v);
      if (code == 1) {
        // Code 1 comes first and sets the reference, so the loop cannot start at another code.
        reference[2 * i] = u, reference[2 * i + 1] = v;
      } else {
        // The same face, up to the sampling of the turned crop.
        EXPECT_NEAR(u, reference[2 * i], 4) << code << " point " << i;
        EXPECT_NEAR(v, reference[2 * i + 1], 4) << code << " point " << i;
      }
    }
  }
  // The eyes lie on the drawn eyes, the mouth corners on the mouth's row.
  EXPECT_LT(reference[0], reference[2]);
  // The eyes are drawn centred on row 110.
  EXPECT_NEAR(reference[1], 110, 12);
  // The mouth is drawn on row 185, 75 below the eyes, so a gap of 40 leaves wide room for error.
  EXPECT_GT(reference[5], reference[1] + 40);
  EXPECT_LT(reference[4], reference[6]);
  // Gray, BGR of equal channels and Y U Y V give the same points.
  std::vector<uint8_t> bgr(upright.size() * 3), yuyv(upright.size() * 2);
  for (size_t i = 0; i < upright.size(); ++i) {
    // Equal channels carry no colour, so converting to luma should give back the gray value.
    bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = upright[i];
    yuyv[2 * i] = upright[i];
    // 128 is neutral chroma, so only the luma carries the drawing.
    yuyv[2 * i + 1] = 128;
  }
  const FeatureImage formats[2] = {{kWidth, kHeight, kFormatBgr, kWidth * 3, bgr.data()},
                                   {kWidth, kHeight, kFormatYuyv, kWidth * 2, yuyv.data()}};
  for (const FeatureImage& image : formats) {
    int32_t points[8];
    FeatureRequest request = {kFace.left, kFace.top, kFace.right,    kFace.bottom,
                              1,          points,    kFeaturePoints4};
    ASSERT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr), kOk);
    // Exact equality is asked for here, unlike for the turned images, because the luma samples and
    // the box are the same.
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(points[i], reference[i]) << image.format;
  }
}

TEST(FeatureDetect, ProgressCancelsAndPoolsComeBack) {
  std::vector<uint8_t> gray = drawn_face();
  const FeatureImage image = {kWidth, kHeight, kFormatGray, kWidth, gray.data()};
  int32_t points[26];
  FeatureRequest request = {kFace.left, kFace.top, kFace.right,     kFace.bottom,
                            1,          points,    kFeaturePoints12};
  std::vector<int32_t> seen;
  const auto record = [](int32_t percent, int32_t, void* user) -> int32_t {
    static_cast<std::vector<int32_t>*>(user)->push_back(percent);
    return 0;
  };
  ASSERT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, record, &seen), kOk);
  // The exact list is compared, so an added, missing or reordered report fails the test.
  EXPECT_EQ(seen, (std::vector<int32_t>{50, 75, 100}));
  const auto always = [](int32_t, int32_t, void*) -> int32_t { return 1; };
  // The callback asks to stop at the first report it gets.
  EXPECT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, always, nullptr), kResultCancelled);
  std::vector<uint8_t> arena(4 << 20);
  MemHandle pool = MMemMgrCreate(arena.data(), int32_t(arena.size()));
  // Measured before any search. Memory kept by a round, or freed pieces that do not join up again,
  // could shrink this block, and each of the five rounds is held to the same figure.
  const int32_t largest = GetMaxAllocMemSize(pool);
  for (int32_t round = 0; round < 5; ++round) {
    ASSERT_EQ(QMFB_FeatureDetect(pool, &image, &request, nullptr, nullptr), kOk);
    EXPECT_EQ(GetMaxAllocMemSize(pool), largest);
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(FeatureDetect, SixteenPointsInEveryOrientationOfAPackedImage) {
  const std::vector<uint8_t> upright = drawn_face();
  int32_t reference[32] = {};
  for (int32_t code = 1; code <= 4; ++code) {
    Turned t = turned(upright, kFace, code);
    std::vector<uint8_t> yuyv(t.gray.size() * 2);
    // Both possible widths, 220 and 260, are even, so each row holds whole Y U Y V groups.
    for (size_t i = 0; i < t.gray.size(); ++i) yuyv[2 * i] = t.gray[i], yuyv[2 * i + 1] = 128;
    FeatureImage image = {t.width, t.height, kFormatYuyv, t.width * 2, yuyv.data()};
    int32_t points[32];
    FeatureRequest request = {t.face.left, t.face.top, t.face.right,    t.face.bottom,
                              code,        points,     kFeaturePoints16};
    std::vector<int32_t> seen;
    const auto record = [](int32_t percent, int32_t, void* user) -> int32_t {
      static_cast<std::vector<int32_t>*>(user)->push_back(percent);
      return 0;
    };
    ASSERT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, record, &seen), kOk) << code;
    // Only the first and last reports are fixed here; those between are left open.
    EXPECT_EQ(seen.front(), 42);
    EXPECT_EQ(seen.back(), 100);
    for (int32_t i = 0; i < 16; ++i) {
      int32_t u = 0, v = 0;
      upright_point(code, points[2 * i], points[2 * i + 1], &u, &v);
      if (code == 1) {
        reference[2 * i] = u, reference[2 * i + 1] = v;
      } else {
        // The limit is 6 pixels, against 4 in the four-point test.
        EXPECT_NEAR(u, reference[2 * i], 6) << code << " point " << i;
        EXPECT_NEAR(v, reference[2 * i + 1], 6) << code << " point " << i;
      }
    }
  }
  // Odd entries are y and grow downward: 29 belongs to point 14 and 21 to point 10.
  EXPECT_GT(reference[29], reference[21]);  // The chin below the mouth corners.
  {
    // The colour stage moves only the chin and the cheeks: the other points are the plain mode's.
    std::vector<uint8_t> yuyv(upright.size() * 2);
    for (size_t i = 0; i < upright.size(); ++i) yuyv[2 * i] = upright[i], yuyv[2 * i + 1] = 128;
    FeatureImage image = {kWidth, kHeight, kFormatYuyv, kWidth * 2, yuyv.data()};
    int32_t plain[26];
    FeatureRequest request = {kFace.left, kFace.top, kFace.right,     kFace.bottom,
                              1,          plain,     kFeaturePoints13};
    ASSERT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr), kOk);
    // The first 12 points must match exactly. The thirteenth point of the plain mode, entries 24
    // and 25, is the last of the sixteen, entries 30 and 31.
    for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(plain[i], reference[i]) << i;
    EXPECT_EQ(plain[24], reference[30]);
    EXPECT_EQ(plain[25], reference[31]);
  }
  // Turned requests of layouts copied only upright are refused.
  std::vector<uint8_t> gray = upright;
  // Turned gray images pass in four-point mode, as the earlier test shows; it is together with
  // sixteen points that orientation 2 is refused.
  FeatureImage image = {kWidth, kHeight, kFormatGray, kWidth, gray.data()};
  int32_t points[32];
  FeatureRequest request = {kFace.left, kFace.top, kFace.right,     kFace.bottom,
                            2,          points,    kFeaturePoints16};
  EXPECT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr), kResultInvalidParam);
  // This request is upright and is refused as well. The buffer holds a gray plane alone, so the
  // refusal has to come before any chroma is read.
  image.format = kFormatI420;
  request.orientation = 1;
  request.mode = kFeaturePoints7;
  EXPECT_EQ(QMFB_FeatureDetect(nullptr, &image, &request, nullptr, nullptr), kResultInvalidParam);
}

}  // namespace
}  // namespace quarnel
