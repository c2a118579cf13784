/*
 * Runs the face search and the facial point search as one call, on a portrait with labelled
 * points, on a flat gray image and on arguments that must be refused. One portrait is written out
 * in eight pixel layouts, and detect() runs each through QMFB_FaceFeatureDetect. The BGR run is
 * checked against the portrait's labels and then serves as the reference for the other layouts.
 * Progress, cancelling, the fixed points given without a face and the memory pools are checked by
 * direct calls, often with preset values that show what was left unwritten.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/frame.h"
#include "common/portraits.h"
#include "features/pipeline.h"
#include "quarnel/features.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// The astronaut with her face a third of the width: 107 pixels of a 320 x 240 photo.
const Portrait& portrait() {
  // Built on the first call and kept for the whole run, so the tests share one portrait and must
  // not change it.
  static const Portrait framed = framed_portrait(320, 240);
  return framed;
}

// The photo as packed bytes of a host format, rows padded to 4 bytes.
std::vector<uint8_t> packed(const Photo& photo, uint32_t format, int32_t* pitch) {
  // The two 24-bit formats take three bytes a pixel; anything else gets two, and a format not
  // handled below would leave its pixels zero.
  const int32_t bytes = format == kFormatBgr || format == kFormatRgb ? 3 : 2;
  *pitch = (photo.width * bytes + 3) & ~3;
  // The pitch is rounded up to a multiple of 4: 320 BGR pixels give 960 as is, while 321 would
  // give 963 and so 964. The vector starts zeroed, which fixes the padding bytes too.
  std::vector<uint8_t> out(size_t(*pitch) * size_t(photo.height));
  for (int32_t y = 0; y < photo.height; ++y)
    for (int32_t x = 0; x < photo.width; ++x) {
      const uint32_t p = photo.at(x, y);
      const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      uint8_t* at = &out[size_t(y) * size_t(*pitch) + size_t(x * bytes)];
      if (format == kFormatBgr) at[0] = uint8_t(b), at[1] = uint8_t(g), at[2] = uint8_t(r);
      if (format == kFormatRgb) at[0] = uint8_t(r), at[1] = uint8_t(g), at[2] = uint8_t(b);
      if (format == kFormatRgb565 || format == kFormatBgr565) {
        // The two 16-bit formats differ only in which of red and blue takes the top five bits;
        // green stays in the middle.
        const int32_t high = format == kFormatRgb565 ? r : b, low = format == kFormatRgb565 ? b : r;
        // The low bits are dropped, not rounded. For kFormatRgb565, r 255, g 128, b 8 become 31,
        // 32 and 1, so the word is 0xFC01.
        const int32_t word = (high >> 3) << 11 | (g >> 2) << 5 | low >> 3;
        // The low byte goes first, whatever the byte order of the machine running the test.
        at[0] = uint8_t(word), at[1] = uint8_t(word >> 8);
      }
    }
  return out;
}

struct Found {
  int32_t result;
  // Its points field is the address of the array in the Found that detect() filled, and copying a
  // Found does not update it. Read results through the points member below, as the tests do.
  FeatureRequest request;
  int32_t points[32];
};

Found detect(const FeatureImage& image, int32_t mode) {
  // Zeroed first, so coordinates that the call does not write read as 0 rather than as garbage.
  Found found{};
  found.request = {0, 0, 0, 0, kOrientUpright, found.points, mode};
  found.result = QMFB_FaceFeatureDetect(nullptr, &image, &found.request, nullptr, nullptr);
  return found;
}

TEST(FaceFeature, FindsTheFaceAndItsPointsInEveryFormat) {
  const Portrait& sample = portrait();
  const FaceLabel& face = sample.face;
  const auto truth = sample.face.points();
  // Point errors are allowed as a share of the distance between the eyes, so the limits follow the
  // size of the face.
  const double span = face.eye_span();
  std::vector<std::vector<uint8_t>> buffers;
  std::vector<FeatureImage> images;
  for (uint32_t format : {kFormatBgr, kFormatRgb, kFormatRgb565, kFormatBgr565}) {
    int32_t pitch = 0;
    buffers.push_back(packed(sample.photo, format, &pitch));
    // The stored data pointer survives later growth of buffers: the outer vector moves its inner
    // vectors, and a moved vector keeps its heap block.
    images.push_back({320, 240, format, pitch, buffers.back().data()});
  }
  const Frame nv12(sample.photo, Layout::kNv12);
  const Offscreen host = nv12.host();
  // A FeatureImage is given one data pointer and one pitch, so the chroma rows must follow
  // directly after the 240 luma rows.
  ASSERT_EQ(host.ppu8Plane[1], host.ppu8Plane[0] + host.pi32Pitch[0] * 240);
  images.push_back({320, 240, kFormatNv12, host.pi32Pitch[0], host.ppu8Plane[0]});
  // The same samples as two planes of 4:2:2 chroma, and as the two packed two-byte codes.
  const uint8_t* luma = host.ppu8Plane[0];
  const uint8_t* pairs = host.ppu8Plane[1];
  const int32_t stride = host.pi32Pitch[0];
  // Two bytes a pixel in each case, 153600 in all: a full luma plane plus two chroma planes of
  // half its size, or interleaved pairs.
  std::vector<uint8_t> planar(size_t(320) * 240 * 2), yuv(planar.size()), yuv_alt(planar.size());
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      // NV12 holds one chroma pair for each 2 x 2 block. Pixel (5, 3) reads row 1, bytes 4 and 5,
      // so two image rows share the same chroma.
      const uint8_t* pair = pairs + (y / 2) * stride + (x & ~1);
      const size_t at = size_t(y) * 320 + size_t(x);
      planar[at] = luma[y * stride + x];
      if (x % 2 == 0) {
        // The chroma planes start at 76800 and 115200. Pixel (2, 1) has at = 322, so its pair goes
        // to 76961 and 115361.
        planar[320 * 240 + at / 2] = pair[0];
        planar[320 * 240 * 3 / 2 + at / 2] = pair[1];
      }
      yuv[2 * at] = luma[y * stride + x];
      // Even pixels carry the first chroma byte and odd ones the second, giving Y0 U Y1 V.
      yuv[2 * at + 1] = pair[x & 1];
      // Y1 V Y0 U: each pair's luma exchanged, V before U.
      yuv_alt[2 * (at ^ 1)] = luma[y * stride + x];
      // Pixel 0 writes its luma to byte 2 and V to byte 1; pixel 1 writes its luma to byte 0 and U
      // to byte 3. The even width keeps each exchange inside its row.
      yuv_alt[2 * at + 1] = pair[(x & 1) ^ 1];
    }
  images.push_back({320, 240, kFormatI422Alt, 320, planar.data()});
  images.push_back({320, 240, kFormatYuv, 640, yuv.data()});
  images.push_back({320, 240, kFormatYuvAlt, 640, yuv_alt.data()});
  const Found reference = detect(images[0], kFeaturePoints16);
  ASSERT_EQ(reference.result, kOk);
  // The box is the face's, the eye corners and mouth corners lie on hers.
  const FeatureRequest& box = reference.request;
  EXPECT_NEAR((box.left + box.right) / 2.0, face.centre.x, 0.15 * face.side);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, face.centre.y, 0.2 * face.side);
  EXPECT_NEAR(box.right - box.left, face.side, 0.35 * face.side);
  // Each entry pairs an index in the returned points with an index in the portrait's labels.
  // Returned points are x, y pairs, so point 7 is read at 14 and 15.
  constexpr int kSlots[4][2] = {{0, 39}, {7, 57}, {8, 75}, {10, 81}};
  for (const auto& [index, slot] : kSlots) {
    const double error = std::hypot(reference.points[2 * index] - truth[size_t(slot)].x,
                                    reference.points[2 * index + 1] - truth[size_t(slot)].y);
    EXPECT_LT(error, 0.2 * span) << index;
  }
  EXPECT_GT(reference.points[29], reference.points[17]);  // The chin below the mouth.
  for (size_t i = 1; i < images.size(); ++i) {
    const Found other = detect(images[i], kFeaturePoints16);
    ASSERT_EQ(other.result, kOk) << images[i].format;
    EXPECT_NEAR(other.request.left, box.left, 4) << images[i].format;
    EXPECT_NEAR(other.request.right, box.right, 4) << images[i].format;
    // Twelve coordinates, that is the first six points, are compared with the BGR run.
    for (int32_t k = 0; k < 12; ++k)
      EXPECT_NEAR(other.points[k], reference.points[k], 0.06 * span) << images[i].format << k;
  }
  // Progress: the face search, the crop, the nose and mouth step, the end.
  std::vector<int32_t> seen;
  // It captures nothing, so it converts to a plain function pointer; the vector to fill arrives
  // through user. Returning 0 lets the search go on.
  const auto record = [](int32_t percent, int32_t, void* user) -> int32_t {
    static_cast<std::vector<int32_t>*>(user)->push_back(percent);
    return 0;
  };
  int32_t four_points[8];
  FeatureRequest plain = {0, 0, 0, 0, kOrientUpright, four_points, kFeaturePoints4};
  ASSERT_EQ(QMFB_FaceFeatureDetect(nullptr, &images[0], &plain, record, &seen), kOk);
  EXPECT_EQ(seen, (std::vector<int32_t>{25, 50, 75, 100}));
  // The comparison yields 1 at the second report only, so the call passes 25 and stops at 50.
  const auto stop_at_half = [](int32_t percent, int32_t, void*) -> int32_t {
    return percent == 50;
  };
  // Cancelled after the face was found: the box is the face's, the points are not written.
  int32_t untouched[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
  FeatureRequest halted = {0, 0, 0, 0, kOrientUpright, untouched, kFeaturePoints4};
  EXPECT_EQ(QMFB_FaceFeatureDetect(nullptr, &images[0], &halted, stop_at_half, nullptr),
            kResultCancelled);
  EXPECT_EQ(halted.left, box.left);
  EXPECT_EQ(halted.bottom, box.bottom);
  EXPECT_EQ(untouched[0], -7);
  // DetectFaceAndFeature is the 4-point search of the packed 16- and 24-bit layouts.
  const FeatureCascades cascades = {qfFaceModel, nullptr, qfNoseModel, qfMouthModel};
  Rect rect{};
  int32_t four[8];
  // This entry takes a bit depth and no pitch, which suits the BGR buffer because its 960-byte
  // rows have no padding.
  ASSERT_EQ(DetectFaceAndFeature(nullptr, &cascades, images[0].data, 320, 240, 24, &rect, four),
            kOk);
  EXPECT_EQ(rect.left, box.left);
  EXPECT_EQ(rect.bottom, box.bottom);
  // The first two of the four points are points 0 and 7 of the sixteen: k = 2 and 3 map to 14 and
  // 15.
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(four[k], reference.points[k < 2 ? k : 12 + k]) << k;
}

TEST(FaceFeature, WithoutAFaceGivesFixedPointsAndLeavesTheBox) {
  std::vector<uint8_t> flat(size_t(320) * 240 * 3, 128);
  const FeatureImage image = {320, 240, kFormatBgr, 960, flat.data()};
  int32_t points[8];
  // The box is preset to distinct values, so a write to it would show.
  FeatureRequest request = {1, 2, 3, 4, kOrientUpright, points, kFeaturePoints4};
  ASSERT_EQ(QMFB_FaceFeatureDetect(nullptr, &image, &request, nullptr, nullptr), kOk);
  EXPECT_EQ(request.left, 1);
  EXPECT_EQ(request.bottom, 4);
  // The points are fixed shares of 320 x 240: x at 1/4, 3/4, 3/8 and 5/8 of the width, y at 1/4
  // and 5/8 of the height.
  const int32_t expected[8] = {80, 60, 240, 60, 120, 150, 200, 150};
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(points[k], expected[k]) << k;
  // The face search reports once, though it tried its finer schedule too; then the end.
  std::vector<int32_t> seen;
  const auto record = [](int32_t percent, int32_t, void* user) -> int32_t {
    static_cast<std::vector<int32_t>*>(user)->push_back(percent);
    return 0;
  };
  ASSERT_EQ(QMFB_FaceFeatureDetect(nullptr, &image, &request, record, &seen), kOk);
  EXPECT_EQ(seen, (std::vector<int32_t>{25, 100}));
  // The report at the end of an empty search cancels.
  const auto cancel = [](int32_t, int32_t, void*) -> int32_t { return 1; };
  EXPECT_EQ(QMFB_FaceFeatureDetect(nullptr, &image, &request, cancel, nullptr), kResultCancelled);
}

TEST(FaceFeature, RefusesBadArgumentsAndGivesEveryByteBack) {
  std::vector<uint8_t> bytes(size_t(320) * 240 * 3, 128);
  FeatureImage image = {320, 240, kFormatBgr, 960, bytes.data()};
  int32_t points[32];
  FeatureRequest request = {0, 0, 0, 0, kOrientUpright, points, kFeaturePoints16};
  EXPECT_EQ(QMFB_FaceFeatureDetect(nullptr, nullptr, &request, nullptr, nullptr),
            kResultInvalidParam);
  EXPECT_EQ(QMFB_FaceFeatureDetect(nullptr, &image, nullptr, nullptr, nullptr),
            kResultInvalidParam);
  request.points = nullptr;
  EXPECT_EQ(QMFB_FaceFeatureDetect(nullptr, &image, &request, nullptr, nullptr),
            kResultInvalidParam);
  request.points = points;
  // Works on copies of the image and the request, so a case changes only what it names. The
  // request is read when the lambda is called, hence points is restored before.
  const auto refused = [&](FeatureImage changed, int32_t mode) {
    FeatureRequest r = request;
    r.mode = mode;
    return QMFB_FaceFeatureDetect(nullptr, &changed, &r, nullptr, nullptr) == kResultInvalidParam;
  };
  FeatureImage gray = image, empty = image, narrow = image;
  gray.format = kFormatGray;
  empty.data = nullptr;
  // One byte less than the 960 that 320 BGR pixels need.
  narrow.pitch = 959;
  EXPECT_TRUE(refused(gray, kFeaturePoints16));
  EXPECT_TRUE(refused(empty, kFeaturePoints16));
  EXPECT_TRUE(refused(narrow, kFeaturePoints16));
  EXPECT_TRUE(refused(image, 0));
  EXPECT_TRUE(refused(image, 9));
  const FeatureCascades cascades = {qfFaceModel, nullptr, qfNoseModel, qfMouthModel};
  Rect rect{};
  EXPECT_EQ(DetectFaceAndFeature(nullptr, &cascades, bytes.data(), 320, 240, 32, &rect, points),
            kResultInvalidParam);
  EXPECT_EQ(DetectFaceAndFeature(nullptr, nullptr, bytes.data(), 320, 240, 24, &rect, points),
            kResultInvalidParam);

  // A found face in every mode, from a pool that gets every byte back.
  int32_t pitch = 0;
  std::vector<uint8_t> photo = packed(portrait().photo, kFormatBgr, &pitch);
  // Only the data changes: packed() gives a pitch of 960 at this width, which the image already
  // has.
  image.data = photo.data();
  TestPool pool(4 << 20);
  // Steps through the modes as consecutive integers; the array of 32 has room for the largest.
  for (int32_t mode = kFeaturePoints4; mode <= kFeaturePoints16; ++mode) {
    FeatureRequest r = request;
    r.mode = mode;
    ASSERT_EQ(QMFB_FaceFeatureDetect(pool.handle(), &image, &r, nullptr, nullptr), kOk) << mode;
    EXPECT_TRUE(pool.is_all_free()) << mode;
  }
  // The search images fit this pool but the face cascade does not: out of memory, not a photo
  // without a face and its fixed points.
  TestPool small(64 << 10);
  // A preset that the fixed points of an image without a face would overwrite.
  request.points[0] = -7;
  EXPECT_EQ(QMFB_FaceFeatureDetect(small.handle(), &image, &request, nullptr, nullptr),
            kResultOutOfMemory);
  EXPECT_EQ(request.points[0], -7);
  EXPECT_TRUE(small.is_all_free());
}

}  // namespace
}  // namespace quarnel
