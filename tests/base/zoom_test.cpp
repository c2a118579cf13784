// The chroma zoom read from the layouts' description, against the plain rule of each layout.
#include "base/resize/zoom.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/bytes.h"

namespace quarnel {
namespace {

// The zoom's rules as they were written for each layout on its own: the oracle.
enum class Plain { kPlanar420, kPlanar422, kNv12, kNv21, kNv16 };

// Picks one source sample for each output pixel, in fixed point with 11 fraction bits: a step of
// 2048 moves one source column per output column, and 512 adds a quarter before the shift drops
// the fraction. At step 2900, columns 0, 1 and 2 read 0, 1 and 3, since (512 + 5800) >> 11 = 3.
void plain_zoom(Plain layout, uint8_t* dst_u, uint8_t* dst_v, int dst_pitch, const uint8_t* src_u,
                const uint8_t* src_v, int src_pitch, int step, int width, int height) {
  const bool planar = layout == Plain::kPlanar420 || layout == Plain::kPlanar422;
  const int u_byte = layout == Plain::kNv21 ? 1 : 0;
  for (int i = 0; i < height; ++i) {
    // A chroma plane of full height is walked at twice the step, and the odd rule starts one step
    // further on. At step 4096, output row 1 reads row 6 for kPlanar422, 4 for kNv16 and 2 for the
    // 4:2:0 layouts.
    const int row = layout == Plain::kPlanar422 ? (512 + (2 * i + 1) * step) >> 11
                    : layout == Plain::kNv16    ? (512 + 2 * i * step) >> 11
                                                : (512 + i * step) >> 11;
    const uint8_t* u_row = src_u + row * src_pitch;
    const uint8_t* v_row = planar ? src_v + row * src_pitch : nullptr;
    for (int j = 0; j < width; ++j) {
      const int c = (512 + j * step) >> 11;
      dst_u[i * dst_pitch + j] = planar ? u_row[c] : u_row[2 * c + u_byte];
      dst_v[i * dst_pitch + j] = planar ? v_row[c] : u_row[2 * c + 1 - u_byte];
    }
  }
}

TEST(ChromaZoom, EveryLayoutZoomsAsItsPlainRule) {
  const struct {
    ChromaZoom zoom;
    Plain plain;
  } cases[] = {
      {{describe(Layout::kI420)}, Plain::kPlanar420},
      {{describe(Layout::kI422), ChromaRow::kOdd}, Plain::kPlanar422},
      {{describe(Layout::kNv12)}, Plain::kNv12},
      {{describe(Layout::kNv21)}, Plain::kNv21},
      {{describe(Layout::kNv16), ChromaRow::kEven}, Plain::kNv16},
  };
  constexpr int kSource = 64, kWidth = 20, kHeight = 12;
  std::vector<uint8_t> u(kSource * 2 * kSource), v(kSource * 2 * kSource);
  fill_with_noise(u, 3);
  fill_with_noise(v, 4);
  for (const auto& [zoom, plain] : cases) {
    for (int step : {2048, 2900, 4096, 5000}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(plain) << " step " << step);
      // The two buffers start out different, so a byte that neither function writes still shows up
      // as a mismatch.
      std::vector<uint8_t> got(2 * kWidth * kHeight), want(2 * kWidth * kHeight, 1);
      const bool planar = zoom.layout.plane_count == 3;
      // An interleaved layout gets no V plane here, so its V has to come out of the first plane.
      zoom_chroma(zoom, got.data(), got.data() + kWidth * kHeight, kWidth, u.data(),
                  planar ? v.data() : nullptr, 2 * kSource, step, kWidth, kHeight);
      plain_zoom(plain, want.data(), want.data() + kWidth * kHeight, kWidth, u.data(), v.data(),
                 2 * kSource, step, kWidth, kHeight);
      EXPECT_EQ(got, want);
    }
  }
}

// The row parameter alone decides which rows of a 4:2:2 plane are read, in either layout.
TEST(ChromaZoom, TheFullHeightRowIsNamedNotTakenFromTheLayout) {
  constexpr int kSource = 32;
  std::vector<uint8_t> u(2 * kSource * kSource), v(u.size());
  // Each byte holds the number of its own row, so an output byte tells which source row was read.
  for (size_t i = 0; i < u.size(); ++i) u[i] = v[i] = static_cast<uint8_t>(i / (2 * kSource));
  for (Layout layout : {Layout::kI422, Layout::kNv16}) {
    for (ChromaRow row : {ChromaRow::kEven, ChromaRow::kOdd}) {
      uint8_t out_u[4 * 4], out_v[4 * 4];
      zoom_chroma({describe(layout), row}, out_u, out_v, 4, u.data(), v.data(), 2 * kSource, 4096,
                  4, 4);
      for (int i = 0; i < 4; ++i) {
        // Row 3 reads (512 + 7 * 4096) >> 11 = 14 when odd and 12 when even, inside the 32 rows.
        EXPECT_EQ(out_u[4 * i], row == ChromaRow::kOdd ? 4 * i + 2 : 4 * i) << i;
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
