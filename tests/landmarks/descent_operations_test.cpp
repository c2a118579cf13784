// The descent search's building blocks: tables, frame operations, descriptors, fits and the
// geometry of following a face.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "landmarks/descent/model.h"
#include "landmarks/descent/operations.h"
#include "landmarks/descent/tables.h"

namespace quarnel {
namespace {

// Owns one image made without a pool and releases it on scope exit, so pass it by reference: a
// copy would release the same image twice. at() reads elements as bytes and value() as int32_t, so
// the accessor must fit the kind given at creation; neither checks its coordinates.
struct WorkImage {
  SdmWorkImage* image;
  explicit WorkImage(int width, int height, int32_t kind = kSdmBytes)
      : image(CreateImage(nullptr, width, height, kind)) {}
  ~WorkImage() { ReleaseImage(nullptr, image); }
  uint8_t& at(int x, int y) { return elements<uint8_t>(image)[y * image->width + x]; }
  int32_t& value(int x, int y) { return elements<int32_t>(image)[y * image->width + x]; }
};

TEST(DescentTables, OrientationAndMagnitudeFollowTheirFormulas) {
  // The orientation table has rows for dy >= 0 only, and dx is shifted by 255 to index from 0, so
  // its angles run from 0 to 180. For dx = -1, dy = 1, column 254 holds 135.
  for (int dy = 0; dy < 256; ++dy) {
    for (int dx = -255; dx <= 255; ++dx) {
      const double degrees = std::atan2(dy, dx) * 180 / M_PI;
      const int expected = static_cast<int>(degrees + 1e-9);  // Ties at multiples of 45 are exact.
      ASSERT_EQ(kSdmOrientationTable[dy][dx + 255], expected) << dx << ", " << dy;
      // The magnitude table is indexed the other way round, dx first, and is checked for dx >= 0
      // only. Lengths are rounded: (1, 1) is 1.41 long and gives 1.
      if (dx >= 0) {
        ASSERT_EQ(kSdmMagnitudeTable[dx][dy], std::lround(std::hypot(dx, dy)));
      }
    }
  }
  // Each row is p, lower cell, weight. They fit the position (p + 0.5) / 4 - 0.5, whose floor is
  // the cell and whose distance to the next cell is the weight in eighths: p = 0 gives -0.375, so
  // cell -1 with 3 of 8. An index of -1 is valid and means the lower neighbour lies before the
  // first cell.
  const int cells[][3] = {{0, -1, 3}, {1, -1, 1}, {2, 0, 7}, {6, 1, 7}, {14, 3, 7}, {15, 3, 5}};
  for (const auto& [p, cell, weight] : cells) {
    EXPECT_EQ(kSdmCellTable[p].index, cell) << p;
    EXPECT_EQ(kSdmCellTable[p].weight, weight) << p;
  }
  // The same split for angles, with bins of 45 degrees and weights in ninetieths: 23 degrees sits
  // at 23 / 45 - 0.5 = 0.011, so bin 0 gets 89 of 90, while 22 still falls in bin -1 with 1.
  const int bins[][3] = {{0, -1, 45}, {22, -1, 1}, {23, 0, 89},
                         {67, 0, 1},  {68, 1, 89}, {359, 7, 47}};
  for (const auto& [degrees, bin, weight] : bins) {
    EXPECT_EQ(kSdmBinTable[degrees].index, bin) << degrees;
    EXPECT_EQ(kSdmBinTable[degrees].weight, weight) << degrees;
  }
}

// Callers lay their buffers out as header, then elements: a padded header would move every
// element on the 32-bit target.
TEST(DescentFrame, ElementsFollowTheHeaderDirectly) {
  WorkImage created(3, 2, kSdmInts);
  EXPECT_EQ(created.image->data, reinterpret_cast<uint8_t*>(created.image) + sizeof(SdmWorkImage));
  // Unlike CreateImage, the two set calls put the elements one image's size past the header: 6
  // bytes on for bytes, 24 for ints. The buffer therefore needs twice the element bytes, 48 for
  // the int image.
  alignas(8) uint8_t buffer[sizeof(SdmWorkImage) + 2 * 4 * 3 * 2];
  SdmWorkImage* laid = nullptr;
  setImageChar(&laid, buffer, 3, 2);
  EXPECT_EQ(laid->data, buffer + sizeof(SdmWorkImage) + 3 * 2);
  setImage(&laid, buffer, 3, 2);
  EXPECT_EQ(laid->data, buffer + sizeof(SdmWorkImage) + 4 * 3 * 2);
}

TEST(DescentFrame, AFreshWindowGrowsAroundTheBox) {
  std::vector<uint8_t> gray(640 * 480);
  // A ramp along x only. Column 206 holds 68 and column 207 holds 69, so the sample at frame
  // column 100 tells a truncated 159 from a rounded 160.
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = static_cast<uint8_t>(i % 640 / 3);
  SdmImage image{kFormatGray, gray.data(), 640, 480, 640};
  WorkImage frame(200, 200);
  SdmCrop crop{};
  float scale = 0;
  EXPECT_EQ(norm_face(frame.image, &image, 100, 100, 200, 200, 200, &crop, &scale, 0, 1, nullptr),
            0);
  // The window is 1.6 times the box, 320 source pixels for 200 frame pixels, which makes the scale
  // 200 / 320 = 0.625.
  EXPECT_EQ(crop.left, 47);
  EXPECT_EQ(crop.top, 52);
  EXPECT_EQ(crop.side, 320);
  EXPECT_FLOAT_EQ(scale, 0.625f);
  EXPECT_EQ(frame.at(0, 0), gray[52 * 640 + 47]);
  // 1.6 source pixels a frame pixel, held as 104857 / 65536.
  EXPECT_EQ(frame.at(100, 10), gray[(52 + 15) * 640 + 47 + 159]);

  // Left of and above the photo the frame stays black; the first filled pixel samples (0, 0).
  EXPECT_EQ(norm_face(frame.image, &image, -40, -40, 100, 100, 200, &crop, &scale, 1, 1, nullptr),
            0);
  // Two frame pixels cover one source pixel here, so the 40 source pixels before the photo's edge
  // take frame indices 0 to 79 on each axis.
  EXPECT_EQ(frame.at(79, 79), 0);
  EXPECT_EQ(frame.at(80, 80), gray[0]);
  // An unread format leaves a black frame and says so.
  image.format = kFormatRgb565;
  EXPECT_EQ(norm_face(frame.image, &image, 0, 0, 100, 100, 200, &crop, &scale, 1, 1, nullptr),
            kSdmBadImage);
  // The previous call left source pixel (10, 10) here, with value 10 / 3 = 3, so a 0 shows that
  // the refusal cleared the frame.
  EXPECT_EQ(frame.at(100, 100), 0);
}

// Every read format gives the frame of its luma; BGR, whose gray sums its three bytes, is always
// averaged, so it is compared on a wide window only.
TEST(DescentFrame, EachFormatSamplesItsLuma) {
  constexpr int kWidth = 640, kHeight = 480;
  std::vector<uint8_t> gray(kWidth * kHeight);
  // Neighbours along a row differ by 7 and along a column by 214, both modulo 251, so a sample
  // taken one pixel off reads another value.
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = static_cast<uint8_t>((i * 7 + i / 640) % 251);
  const auto frame_of = [&](const SdmImage& image, int side, WorkImage& frame) {
    SdmCrop crop{};
    float scale = 0;
    return norm_face(frame.image, &image, 30, 20, side, side, 200, &crop, &scale, 1, 1, nullptr);
  };
  const auto same = [](WorkImage& a, WorkImage& b) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (a.at(x, y) != b.at(x, y)) return false;
      }
    }
    return true;
  };
  std::vector<uint8_t> pairs(2 * gray.size()), bgr(3 * gray.size());
  for (size_t i = 0; i < gray.size(); ++i) {
    // Luma goes in the even bytes. The odd ones alternate between 40 and 220, so reading them as
    // luma would spoil the match.
    pairs[2 * i] = gray[i];
    pairs[2 * i + 1] = static_cast<uint8_t>(i % 2 == 0 ? 40 : 220);
    bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = gray[i];
  }
  // The planar formats get the gray buffer alone, with no chroma behind it, so norm_face must stay
  // within the first width * height bytes.
  const struct {
    uint32_t format;
    uint8_t* data;
    int32_t pitch;
    bool averaged_only;
  } cases[] = {
      {kFormatYuyv, pairs.data(), 2 * kWidth, false}, {kFormatI420, gray.data(), kWidth, false},
      {kFormatYv12, gray.data(), kWidth, false},      {kFormatNv12, gray.data(), kWidth, false},
      {kFormatNv21, gray.data(), kWidth, false},      {kFormatBgr, bgr.data(), 3 * kWidth, true},
  };
  const SdmImage plain{kFormatGray, gray.data(), kWidth, kHeight, kWidth};
  // A box of 300 takes 1.5 source pixels per frame pixel and one of 1000 takes five; the larger
  // also reaches past the photo's right and bottom edges.
  for (const int side : {300, 1000}) {
    WorkImage expected(200, 200);
    ASSERT_EQ(frame_of(plain, side, expected), 0);
    for (const auto& [format, data, pitch, averaged_only] : cases) {
      if (averaged_only && side < 800) continue;
      SCOPED_TRACE(testing::Message() << format << " " << side);
      WorkImage frame(200, 200);
      ASSERT_EQ(frame_of({format, data, kWidth, kHeight, pitch}, side, frame), 0);
      EXPECT_TRUE(same(frame, expected));
    }
  }
}

TEST(DescentFrame, TurnsUndoEachOther) {
  WorkImage source(5, 5), once(5, 5), twice(5, 5);
  for (int i = 0; i < 25; ++i) elements<uint8_t>(source.image)[i] = static_cast<uint8_t>(i * 7);
  // Code 4 undoes itself, while 2 and 3 undo each other.
  for (const auto& [first, second] : {std::pair{4, 4}, std::pair{2, 3}, std::pair{3, 2}}) {
    rota_img(once.image, source.image, first);
    rota_img(twice.image, once.image, second);
    EXPECT_EQ(std::memcmp(twice.image->data, source.image->data, 25), 0) << first;
    // A point follows its pixel: turning it by the same code finds it in the source.
    SdmPointF point{1, 3};
    // The sizes passed are the last column and row, 4, not the width and height of 5. Input and
    // output are the same array, so the turn has to work in place.
    rota_shape(&point, &point, 1, 4, 4, first);
    EXPECT_EQ(once.at(1, 3), source.at(static_cast<int>(point.x), static_cast<int>(point.y)));
  }
}

TEST(DescentFrame, IdentityResamplingBlanksTheLastRowAndColumn) {
  WorkImage source(6, 4), out(6, 4);
  // Values start at 10, so a 0 in the output can only come from blanking.
  for (int i = 0; i < 24; ++i) elements<uint8_t>(source.image)[i] = static_cast<uint8_t>(10 + i);
  float matrix[6];
  get_rotamat(0, 6, 4, matrix);
  EXPECT_EQ(affine_image(out.image, source.image, matrix), 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(out.at(x, y), x == 5 || y == 3 ? 0 : source.at(x, y)) << x << ", " << y;
    }
  }
}

TEST(DescentFrame, FiltersAndResizersKeepToTheirImages) {
  WorkImage source(4, 4), out(4, 4);
  for (int i = 0; i < 16; ++i) elements<uint8_t>(source.image)[i] = static_cast<uint8_t>(i * 10);
  // The 99s mark what the filter leaves alone: with three taps, the first and last columns lack a
  // neighbour and are not written.
  std::memset(out.image->data, 99, 16);
  const int32_t kernel[3] = {1, 2, 1};
  Filter1D(out.image, source.image, kernel, 3, 0);
  EXPECT_EQ(out.at(0, 1), 99);
  EXPECT_EQ(out.at(3, 1), 99);
  EXPECT_EQ(out.at(1, 1), (40 + 2 * 50 + 60) / 4);
  // The filter divides by the sum of its kernel, as the 4 above shows. This one sums to 0, so
  // nothing is written, not even at the inner pixel (1, 1).
  const int32_t zero_sum[3] = {1, -2, 1};
  std::memset(out.image->data, 99, 16);
  Filter1D(out.image, source.image, zero_sum, 3, 1);
  EXPECT_EQ(out.at(1, 1), 99);

  WorkImage small(2, 2);
  EXPECT_EQ(ResizeImageChar(small.image, source.image), 0);
  EXPECT_EQ(small.at(1, 1), source.at(2, 2));
  EXPECT_EQ(small.at(1, 0), source.at(2, 0));
  // Enlarging a single pixel reads nothing beyond it.
  WorkImage one(1, 1), big(3, 3);
  one.at(0, 0) = 42;
  EXPECT_EQ(ResizeImageChar(big.image, one.image), 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(elements<uint8_t>(big.image)[i], 42);
  // A size of zero gives a null image, which the destructor then hands to ReleaseImage, so that
  // call has to accept null.
  WorkImage empty_source{0, 0};
  EXPECT_EQ(empty_source.image, nullptr);
  EXPECT_EQ(ResizeImageChar(big.image, nullptr), -1);
}

TEST(DescentDescriptor, GradientsAndDescriptorsOfSimpleFrames) {
  WorkImage frame(200, 200), magnitude(200, 200, kSdmInts), orientation(200, 200, kSdmInts);
  cal_gradient(frame.image, magnitude.image, orientation.image, sdm_orientation_table());
  // Each point has 128 features, and one constant entry follows them all. Starting from 7 shows
  // that the zeros are written, also for the points at the corner and past the last column.
  std::vector<int32_t> features(3 * 128 + 1, 7), scratch(128);
  const SdmPointF points[3] = {{50, 50}, {0, 0}, {199.5f, 20}};
  EXPECT_EQ(
      extract_sifts(points, 3, magnitude.image, orientation.image, features.data(), scratch.data()),
      1);
  for (int i = 0; i < 3 * 128; ++i) ASSERT_EQ(features[i], 0);
  EXPECT_EQ(features[3 * 128], kSdmQ20One);

  // dx = 1, dy = -1 points at 315 degrees; dx = -1, dy = 0 at 180.
  frame.at(11, 10) = 1;
  frame.at(10, 9) = 1;
  frame.at(30, 30) = 1;
  cal_gradient(frame.image, magnitude.image, orientation.image, sdm_orientation_table());
  // Differences are taken across the pixel: at (10, 10) dx is right minus left, 1 - 0, and dy is
  // lower minus upper, 0 - 1. The table has no negative dy, so cal_gradient must bring -45 round
  // to 315 itself.
  EXPECT_EQ(orientation.value(10, 10), 315);
  EXPECT_EQ(magnitude.value(10, 10), 1);
  EXPECT_EQ(orientation.value(31, 30), 180);

  int32_t single[128] = {};
  single[5] = 12345;
  // With a single non-zero entry the norm equals that entry, so it becomes exactly one whatever
  // its size.
  norm_sift(single, 128);
  EXPECT_EQ(single[5], kSdmQ20One);
  SdmRect window{};
  EXPECT_EQ(get_featrct(0, 0, 16, &window, 200, 200), 1);
  EXPECT_EQ(window.x, -7);
  EXPECT_EQ(get_featrct(3.5f, 3.5f, 16, &window, 200, 200), 1);
  EXPECT_EQ(window.x, -3);
  EXPECT_EQ(get_featrct(199.5f, 3, 16, &window, 200, 200), 0);
  // A window wider than the cells is held to 16 pixels.
  for (int i = 0; i < 200 * 200; ++i) elements<int32_t>(magnitude.image)[i] = 5;
  // The 128 entries are 4 by 4 cells of 8 bins. Pixel 15 already reaches cell 3, the last, so a
  // pixel beyond 16 would have no cell.
  int32_t histogram[128];
  const SdmRect wide{10, 10, 40, 40};
  EXPECT_EQ(
      get2d_hist(orientation.image, magnitude.image, nullptr, nullptr, nullptr, &wide, histogram),
      1);
  EXPECT_EQ(smooth_grad_x(magnitude.image, 0, 200), 1);
  EXPECT_EQ(smooth_grad_y(magnitude.image, 199), 0);
}

TEST(DescentRegression, StagesFitsAndScores) {
  // A frame of zero descriptors moves each point by its bias weights over 128.
  std::vector<int16_t> weights(kSdmStageRows * kSdmStageColumns, 300);
  weights[kSdmStageColumns - 1] = -261;
  weights[2 * kSdmStageColumns - 1] = 229;
  std::vector<int32_t> features(kSdmStageColumns, 0);
  // The last column belongs to the constant entry that extract_sifts appends, so with all else
  // zero only the weights set above contribute.
  features.back() = kSdmQ20One;
  int64_t wide[2 * kSdmPointCount] = {};
  cal_offsets(weights.data(), features.data(), wide + 2 * kSdmInnerFirst, kSdmInnerCount);
  // The product carries the feature's 20 fractional bits, and 2^-27 removes them along with the 7
  // of the weight, leaving -261 / 128. Output begins at the first inner point, so wide[0] stays 0.
  EXPECT_FLOAT_EQ(static_cast<float>(wide[6]) * 0x1p-27f, -261 / 128.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(wide[7]) * 0x1p-27f, 229 / 128.0f);
  EXPECT_EQ(wide[0], 0);
  // The largest weight times the largest feature still fits 32 bits.
  std::fill(weights.begin(), weights.end(), 2047);
  std::fill(features.begin(), features.end(), kSdmQ20One);
  cal_offsets(weights.data(), features.data(), wide + 6, kSdmInnerCount);
  // 2047 * 2^20 is 2146435072, just under 2^31, but the sum over a row needs 64 bits. The slot
  // still held the first result, so equality also shows that cal_offsets overwrites instead of
  // adding.
  EXPECT_EQ(wide[6], int64_t{2047} * kSdmQ20One * kSdmStageColumns);

  SdmSimilarity t{};
  GetAffine4Param_sdm(kSdmMeanShape.data(), kSdmMeanShape.data(), nullptr, nullptr, &t, 3, 26);
  EXPECT_NEAR(t.a, 1, 1e-6);
  EXPECT_NEAR(t.b, 0, 1e-6);
  EXPECT_NEAR(t.tx, 0, 1e-3);
  // Four equal points fix no scale or turn. t.a is still near 1 from the fit above, so the 0 shows
  // that this case writes its answer.
  const SdmPointF same[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
  GetAffine4Param_sdm(kSdmMeanShape.data(), same, nullptr, nullptr, &t, 0, 3);
  EXPECT_EQ(t.a, 0);
  EXPECT_EQ(t.tx, 0);

  float score = 3;
  EXPECT_EQ(get_socre(features.data(), features.data(), 0, &score), -1);
  EXPECT_EQ(score, 3);
  const int32_t ones[2] = {kSdmQ20One, kSdmQ20One};
  // 1024 stands for an eighth, in units of 1 / 8192, so two products of 1 and 1/8 give 0.25. The
  // raw sum is 2^31, one more than an int32_t holds.
  const int32_t eighths[2] = {1024, 1024};
  EXPECT_EQ(get_socre(ones, eighths, 2, &score), 0);
  EXPECT_FLOAT_EQ(score, 0.25f);
}

TEST(DescentTracking, WindowsAnglesAndChecks) {
  SdmRect box{};
  EXPECT_EQ(get_rect(kSdmMeanShape.data(), kSdmMeanShape.data(), 27, 200, 200, &box), 0);
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.width, 200);
  EXPECT_EQ(box.height, 200);
  const SdmPointF flat[27] = {};
  EXPECT_EQ(get_rect(flat, kSdmMeanShape.data(), 27, 200, 200, &box), -1);
  float angle = 0;
  get_rotagl(kSdmMeanShape.data(), 27, &angle);
  EXPECT_NEAR(angle, -0.0211, 5e-4);
  EXPECT_EQ(predict_yaw(flat, 24), 0);

  // The second box spans 110 to 200 by 105 to 200, inside the first. The next pair shares a corner
  // but one box has no width, and the last pair lies apart.
  EXPECT_EQ(is_same_rct(100, 100, 100, 100, 110, 105, 90, 95), 1);
  EXPECT_EQ(is_same_rct(100, 100, 0, 100, 100, 100, 100, 100), 0);
  EXPECT_EQ(is_same_rct(0, 0, 50, 50, 300, 300, 50, 50), 0);

  // Moves of a nose point with c = 3: kept, weighted 0.8, averaged, taken as found.
  const struct {
    float move;
    float expected;
  } moves[] = {{0.5f, 10}, {1.5f, 10 - 0.2f * 1.5f}, {2.5f, 10 - 1.25f}, {3, 7}};
  for (const auto& [move, expected] : moves) {
    SdmPointF previous[27] = {}, current[27] = {};
    previous[15] = {10, 10};
    current[15] = {10 - move, 10};
    // The result goes back into current. For a move of 1.5 it is 0.8 * 10 + 0.2 * 8.5 = 9.7.
    avg2pnts(previous, current, 27, current, 3, 1);
    EXPECT_NEAR(current[15].x, expected, 1e-5) << move;
  }

  SdmPointF lips[27] = {};
  for (int i = 21; i < 27; ++i) lips[i] = {100, 120};
  // Points 22 and 25 are one pair, 21 and 26 another. A gap of half a pixel is closed by giving 22
  // the y of 25; when 21 falls below 26, 26 takes the y of 21.
  lips[25].y = 120.5f;
  check_mouse_pnt(lips, 27);
  EXPECT_EQ(lips[22].y, 120.5f);
  lips[21].y = 130;
  check_mouse_pnt(lips, 27);
  EXPECT_EQ(lips[26].y, 130);

  Point points[2] = {{-3, 5}, {700, 500}};
  // The limits are the last valid pixel, and each coordinate is clamped on its own.
  bound_output(points, 2, 0, 0, 639, 479);
  EXPECT_EQ(points[0], (Point{0, 5}));
  EXPECT_EQ(points[1], (Point{639, 479}));
}

TEST(DescentTracking, FacesFindTheirInstances) {
  SdmHandle* handle = sdm_create(nullptr);
  ASSERT_NE(handle, nullptr);
  // Both instances follow faces whose bounds contain the new box: the box takes instance 1 and
  // both, so a second face is left out.
  for (SdmInstance* instance : handle->instance) {
    instance->tracked = 1;
    for (int i = 0; i < 27; ++i) {
      const int column = i % 5, row = i / 5;  // A grid of five columns.
      // The 27 points span 100 to 200 on both axes, so the first box below, 110 to 200, lies
      // inside while the second, from 400, does not.
      instance->outShape[i] = {100.0f + column * 25, 100.0f + row * 20};
    }
  }
  int32_t rects[8] = {110, 110, 90, 90, 400, 400, 80, 80};
  const SdmFaces faces{rects, 2, nullptr};
  int32_t map[2];
  map_faces(&faces, handle, map);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], -1);
  // Instance 0 matched as well, so it keeps its track although no face maps to it.
  EXPECT_EQ(handle->instance[0]->tracked, 1);

  // A first frame: the face gets instance 0, reset; instance 1 is reset too.
  const SdmFaces one{rects + 4, 1, nullptr};
  map_faces(&one, handle, map);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(handle->instance[0]->tracked, 0);
  EXPECT_EQ(handle->instance[1]->tracked, 0);
  EXPECT_EQ(handle->instance[1]->outShape[5].x, 0);
  sdm_release(nullptr, &handle);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
}  // namespace quarnel
