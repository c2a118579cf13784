/*
 * Checks the smoothing, Sobel and corner filters on small images whose results can be worked out
 * by hand. The fixture's images come from a memory manager of its own, while filter states are
 * made with a null manager and freed by the test that made them. Spikes reveal the kernel weights,
 * ramps the derivatives, and preset values whether an output was written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "features/base/stolvo.h"

namespace quarnel {
namespace {

class Filters : public ::testing::Test {
 protected:
  // Tests do not release their images one by one; destroying the manager ends their use.
  ~Filters() override { STOLVO_qfDestroyMemManager(&manager_); }
  QfImage* image(int32_t width, int32_t height, uint32_t depth, int32_t channels = 1) {
    return qfCreateImage(width, height, depth, channels, manager_);
  }
  template <class T>
  static T& at(QfImage* image, int32_t x, int32_t y) {
    // The row offset is added before the cast, so widthStep counts in units of imageData and not
    // of T.
    return reinterpret_cast<T*>(image->imageData + y * image->widthStep)[x];
  }
  QfMemManager* manager_ = STOLVO_qfCreateMemManager(1 << 18, nullptr);
};

TEST_F(Filters, BoxAverageOfConstantAndSpike) {
  QfImage* flat = image(7, 6, kDepth8u);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 7; ++x) at<uint8_t>(flat, x, y) = 77;
  STOLVO_qfSmooth(nullptr, flat, flat, kSmoothBox, 5, 5);  // In place.
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(at<uint8_t>(flat, x, y), 77);
  QfImage* spike = image(9, 9, kDepth8u);
  // Only this pixel is set, so the expected sums rely on qfCreateImage giving zeroed pixels.
  at<uint8_t>(spike, 4, 4) = 255;
  QfImage* out = image(9, 9, kDepth8u);
  STOLVO_qfSmooth(nullptr, spike, out, kSmoothBox, 5, 5);
  // 255 / 25 is 10.2, stored as 10. The window reaches two pixels, so the corner at (0, 0) does
  // not see the spike.
  EXPECT_EQ(at<uint8_t>(out, 4, 4), 10);
  EXPECT_EQ(at<uint8_t>(out, 0, 0), 0);
  // Empty and missing kernels leave the destination alone.
  for (int32_t type : {kSmoothSum, kSmoothGaussian, kSmoothMedian, kSmoothBilateral}) {
    // The 10 left by the box filter must still be there after each call.
    STOLVO_qfSmooth(nullptr, spike, out, type, 3, 3);
    EXPECT_EQ(at<uint8_t>(out, 4, 4), 10) << type;
  }
}

TEST_F(Filters, GaussianOfFloats) {
  QfImage* spike = image(5, 5, kDepth32f);
  at<float>(spike, 2, 2) = 16;
  QfImage* out = image(5, 5, kDepth32f);
  STOLVO_qfSmooth(nullptr, spike, out, kSmoothGaussian, 3, 3);
  EXPECT_FLOAT_EQ(at<float>(out, 2, 2), 4);  // 16 x 0.5 x 0.5.
  // The taps are 0.25, 0.5, 0.25: a side neighbour gets 16 x 0.25 x 0.5, a diagonal one 16 x 0.25
  // x 0.25.
  EXPECT_FLOAT_EQ(at<float>(out, 1, 2), 2);
  EXPECT_FLOAT_EQ(at<float>(out, 1, 1), 1);
  // A one-row image is smoothed along its row only.
  QfImage* row = image(3, 1, kDepth32f);
  at<float>(row, 1, 0) = 4;
  STOLVO_qfSmooth(nullptr, row, row, kSmoothGaussian, 3, 9);
  EXPECT_FLOAT_EQ(at<float>(row, 1, 0), 2);
  EXPECT_FLOAT_EQ(at<float>(row, 0, 0), 1);
  // Size 9: sigma 1.7, taps summing to 1.
  QfFilterState* state = nullptr;
  iqfSmoothInitAlloc(nullptr, 16, kFilterData32f, 1, 9, 9, kSmoothGaussian, &state);
  ASSERT_NE(state, nullptr);
  const auto* taps = static_cast<const float*>(state->ker0);
  double sum = 0;
  for (int32_t i = 0; i < 9; ++i) sum += taps[i];
  EXPECT_NEAR(sum, 1.0, 1e-6);
  // The centre tap is the normal density at 0, 1 / (sqrt(2 pi) x sigma), about 0.2347.
  EXPECT_NEAR(taps[4], 0.3989422804014327 / 1.7, 1e-7);
  iqfSmoothFree(&state, nullptr);
}

TEST_F(Filters, SobelKernelsAndRefusals) {
  QfFilterState* state = nullptr;
  // Refused in turn: both derivatives with aperture 1, an even aperture, aperture 9, and a third
  // derivative with aperture 3.
  for (const auto& [aperture, dx, dy] :
       {std::tuple{1, 1, 1}, std::tuple{4, 1, 0}, std::tuple{9, 1, 0}, std::tuple{3, 3, 0}}) {
    iqfSobelInitAlloc(nullptr, 8, kFilterData32s, aperture, 0, dx, dy, &state);
    EXPECT_EQ(state, nullptr) << aperture << " " << dx << " " << dy;
  }
  iqfSobelInitAlloc(nullptr, 8, kFilterData32s, 5, 0, 1, 0, &state);
  ASSERT_NE(state, nullptr);
  // For dx = 1, ker0 holds the derivative taps and ker1 the smoothing taps across it.
  const int32_t derivative[5] = {-1, -2, 0, 2, 1}, smooth[5] = {1, 4, 6, 4, 1};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<const int32_t*>(state->ker0)[i], derivative[i]);
    EXPECT_EQ(static_cast<const int32_t*>(state->ker1)[i], smooth[i]);
  }
  STOLVO_iqfFilterFree(&state, nullptr);
  // A horizontal ramp of 10 a column: the 3x3 derivative is 10 x 2 x 4 inside, half at the ends.
  iqfSobelInitAlloc(nullptr, 8, kFilterData32s, 3, 0, 1, 0, &state);
  uint8_t ramp[4 * 8];
  for (int32_t i = 0; i < 32; ++i) ramp[i] = uint8_t((i % 8) * 10);
  int16_t out[4 * 8];
  QfSize size = {8, 4};
  // Steps are in bytes: 8 for the input row, 16 for the eight 16-bit results.
  iqfSobel_8u16s_C1R(ramp, 8, reinterpret_cast<uint8_t*>(out), 16, &size, state, kStripWhole);
  EXPECT_EQ(out[8 + 3], 80);
  // Past the edge the border value repeats, so column 0 sees a difference of 10 instead of 20: 10
  // x 4 = 40.
  EXPECT_EQ(out[8 + 0], 40);
  STOLVO_iqfFilterFree(&state, nullptr);
}

TEST_F(Filters, CornerMeasure) {
  QfImage* src = image(12, 12, kDepth8u);
  QfImage* eig = image(12, 12, kDepth32f);
  STOLVO_qfCornerMinEigenVal(nullptr, src, eig, 3, 3);
  for (int32_t i = 0; i < 144; ++i) EXPECT_EQ(at<float>(eig, i % 12, i / 12), 0.0f);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) at<uint8_t>(src, x, y) = uint8_t(x * 20);
  // A ramp changes in one direction only, so the smaller eigenvalue stays near 0 even though the
  // gradient is strong.
  STOLVO_qfCornerMinEigenVal(nullptr, src, eig, 3, 3);
  for (int32_t i = 0; i < 144; ++i) EXPECT_NEAR(at<float>(eig, i % 12, i / 12), 0.0f, 1e-6);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) at<uint8_t>(src, x, y) = (x >= 6 && y >= 6) ? 200 : 0;
  STOLVO_qfCornerMinEigenVal(nullptr, src, eig, 3, 3);
  // Two edges meet at (6, 6), so both eigenvalues are large there; (9, 2) lies in a flat part.
  EXPECT_GT(at<float>(eig, 6, 6), 0.1f);
  EXPECT_NEAR(at<float>(eig, 9, 2), 0.0f, 1e-6);
  for (int32_t rows : {1, 2}) {
    QfImage* thin = image(6, rows, kDepth8u);
    QfImage* thin_eig = image(6, rows, kDepth32f);
    // Images with fewer rows than the aperture must still be processed: the -1 has to be replaced
    // by 0, even in the last row.
    at<float>(thin_eig, 0, rows - 1) = -1;
    STOLVO_qfCornerMinEigenVal(nullptr, thin, thin_eig, 3, 3);
    EXPECT_EQ(at<float>(thin_eig, 0, rows - 1), 0.0f);
  }
}

}  // namespace
}  // namespace quarnel
