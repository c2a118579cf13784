/*
 * Checks the four RGB to NV21 converters and the way back, yuv2rgb, against the oracle's formulas,
 * byte for byte. The forward test feeds noise photos of many sizes through the converter that
 * matches their parity. The backward test walks through all 16,777,216 combinations of Y, U and V.
 * The last test fills both buffers with a marker value and expects refused sizes to leave it
 * intact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/guarded_buffer.h"
#include "oracle.h"
#include "quarnel/host.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

std::vector<uint32_t> noise_photo(int width, int height, uint32_t seed) {
  std::vector<uint32_t> photo(static_cast<size_t>(width) * height);
  fill_with_noise({reinterpret_cast<uint8_t*>(photo.data()), photo.size() * 4}, seed);
  return photo;
}

using Converter = void (*)(uint8_t*, const int32_t*, int32_t, int32_t);

// The parity of the real sides picks the function, because the sizes passed later are rounded up
// to even: 7 x 3 and 8 x 4 both arrive as 8 x 4, and only the function tells them apart.
Converter converter_for(int width, int height) {
  if (width % 2 == 0) return height % 2 == 0 ? rgb2yuv : rgb2yuvhOdd;
  return height % 2 == 0 ? rgb2yuvOdd : rgb2yuvOddhOdd;
}

// Sides around the vector widths, of every parity; the image ends at a guard page.
TEST(Convert, EveryParityGivesThePlainFormulasBytes) {
  for (int width : {1, 2, 3, 7, 8, 31, 32, 33, 64, 65, 97}) {
    for (int height : {1, 2, 3, 4, 5}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height);
      const auto photo = noise_photo(width, height, width * 100 + height);
      const auto expected = oracle::nv21(photo, width, height);
      GuardedBuffer nv21(expected.size());
      // The photo holds only the real pixels, 21 for 7 x 3, so a converter that read the padded
      // column or row as pixels would take wrong ones or run past the end.
      converter_for(width, height)(nv21.data(), reinterpret_cast<const int32_t*>(photo.data()),
                                   width + width % 2, height + height % 2);
      EXPECT_TRUE(std::ranges::equal(nv21.span(), expected));
    }
  }
}

TEST(Convert, EverySampleComesBackAsThePlainFormulaSays) {
  // Each row holds every luma with one chroma pair; 65,536 rows make every triple.
  constexpr int kWidth = 256, kHeight = 2;
  std::vector<uint8_t> nv21(kWidth * kHeight * 3 / 2);
  std::vector<int32_t> pixels(kWidth * kHeight);
  // Both luma rows are filled once with 0 to 255; later passes rewrite only the 128 chroma pairs
  // that start at byte 512, V before U.
  for (int y = 0; y < kWidth; ++y) nv21[y] = nv21[kWidth + y] = static_cast<uint8_t>(y);
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v) {
      for (int pair = 0; pair < kWidth / 2; ++pair) {
        nv21[kWidth * kHeight + 2 * pair] = static_cast<uint8_t>(v);
        nv21[kWidth * kHeight + 2 * pair + 1] = static_cast<uint8_t>(u);
      }
      yuv2rgb(pixels.data(), nv21.data(), kWidth, kHeight);
      for (int x = 0; x < kWidth * kHeight; ++x) {
        const uint32_t expected = oracle::rgb(nv21[x], u, v);
        // A plain comparison keeps 33,554,432 pixel checks cheap, and FAIL leaves the test at the
        // first mismatch.
        if (static_cast<uint32_t>(pixels[x]) != expected) {
          FAIL() << "Y " << int{nv21[x]} << " U " << u << " V " << v << ": " << std::hex
                 << pixels[x] << " for " << expected;
        }
      }
    }
  }
}

TEST(Convert, ASizeThatIsNotPaddedWritesNothing) {
  std::vector<uint8_t> nv21(64, 7);
  std::vector<int32_t> pixels(16, 7);
  // Odd, zero and negative sides. Even 3 x 2 fits inside both buffers, so a stray write would show
  // up as a changed 7.
  for (const auto& [width, height] : {std::pair{3, 2}, {2, 3}, {0, 2}, {2, 0}, {-2, 2}}) {
    rgb2yuv(nv21.data(), pixels.data(), width, height);
    rgb2yuvOddhOdd(nv21.data(), pixels.data(), width, height);
    yuv2rgb(pixels.data(), nv21.data(), width, height);
  }
  EXPECT_TRUE(std::ranges::all_of(nv21, [](uint8_t byte) { return byte == 7; }));
  EXPECT_TRUE(std::ranges::all_of(pixels, [](int32_t pixel) { return pixel == 7; }));
}

}  // namespace
}  // namespace quarnel
