// Moving an image's samples into planar blocks and back, for every layout the skin engine reads:
// each sample comes from, and goes back to, where the layout's description puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/image/formats.h"
#include "common/frame.h"
#include "skin/blocks.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

constexpr int kWidth = 16, kHeight = 8;

struct Blocks {
  PL31CB block[3] = {};
  int count = 0;

  Blocks(int planes, int chroma_width, int chroma_height) : count(planes) {
    const MarginRect margins = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
      const int32_t size[2] = {i == 0 ? kWidth : chroma_width, i == 0 ? kHeight : chroma_height};
      EXPECT_EQ(PL31CB_Init_Ex(nullptr, &block[i], kBlockU8, &margins, size, size[0], size[1]),
                kOk);
    }
  }
  ~Blocks() {
    for (int i = 0; i < count; ++i) PL31CB_Release(nullptr, &block[i]);
  }
  uint8_t& at(int plane, int x, int y) { return block[plane].data[y * block[plane].pitch + x]; }
};

// The byte of block `c` of sample (x, y), where the description puts it: luma, then U and V, but
// an interleaved chroma plane gives its bytes in their order (V first in NV21).
uint8_t& sample(const Frame& frame, int c, int x, int y) {
  const ImageView& view = frame.view();
  const LayoutInfo info = describe(view.layout);
  if (c == 0) return view.row(info, y).y[info.y_at(x)];
  const PixelRow row = view.row(info, y << info.chroma_shift_y);
  const int pixel = x << info.chroma_shift_x;
  const bool swapped = info.plane_count == 2 && info.v.offset < info.u.offset;
  return (c == 1) != swapped ? row.u[info.u_at(pixel)] : row.v[info.v_at(pixel)];
}

TEST(ChannelAccess, EveryLayoutMovesItsSamplesWhereItsDescriptionSays) {
  for (Layout layout : {Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u, Layout::kY8u4v4,
                        Layout::kYuv, Layout::kRgb, Layout::kBgr, Layout::kNv12, Layout::kNv21,
                        Layout::kNv16, Layout::kI420, Layout::kI422, Layout::kI444}) {
    SCOPED_TRACE(static_cast<int>(layout));
    const LayoutInfo info = describe(layout);
    Frame frame(layout, kWidth, kHeight);
    fill_with_noise(frame.bytes(), static_cast<uint32_t>(layout));
    const Frame original = frame;
    const int chroma_width = kWidth >> info.chroma_shift_x;
    const int chroma_height = kHeight >> info.chroma_shift_y;
    Blocks blocks(3, chroma_width, chroma_height);
    PL31CB* const pointers[3] = {&blocks.block[0], &blocks.block[1], &blocks.block[2]};
    const SkinImage image = frame.skin();
    PL31IPB_AccessAllChannels(pointers, nullptr, &image, 1);
    for (int c = 0; c < 3; ++c) {
      for (int y = 0; y < (c == 0 ? kHeight : chroma_height); ++y) {
        for (int x = 0; x < (c == 0 ? kWidth : chroma_width); ++x) {
          ASSERT_EQ(blocks.at(c, x, y), sample(frame, c, x, y)) << c << ": " << x << "," << y;
          blocks.at(c, x, y) = static_cast<uint8_t>(~blocks.at(c, x, y));
        }
      }
    }
    // Stored back: every sample moved, and nothing else.
    PL31IPB_AccessAllChannels(pointers, nullptr, &image, 0);
    Frame expected = original;
    for (int c = 0; c < 3; ++c) {
      for (int y = 0; y < (c == 0 ? kHeight : chroma_height); ++y) {
        for (int x = 0; x < (c == 0 ? kWidth : chroma_width); ++x) {
          sample(expected, c, x, y) = static_cast<uint8_t>(~sample(expected, c, x, y));
        }
      }
    }
    EXPECT_TRUE(frame == expected);
  }
}

TEST(ChannelAccess, EveryLayoutMovesItsLumaWhereItsDescriptionSays) {
  for (Layout layout : {Layout::kYuyv, Layout::kUyvy, Layout::kY1vy0u, Layout::kY8u4v4,
                        Layout::kYyuv, Layout::kYuv, Layout::kNv21, Layout::kI420}) {
    SCOPED_TRACE(static_cast<int>(layout));
    Frame frame(layout, kWidth, kHeight);
    fill_with_noise(frame.bytes(), static_cast<uint32_t>(layout));
    Frame expected = frame;
    Blocks blocks(1, 0, 0);
    const SkinImage image = frame.skin();
    PL31IPB_AccessLuminance(&blocks.block[0], nullptr, &image, 1);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(blocks.at(0, x, y), sample(frame, 0, x, y)) << x << "," << y;
        blocks.at(0, x, y) = static_cast<uint8_t>(x * 16 + y);
        sample(expected, 0, x, y) = static_cast<uint8_t>(x * 16 + y);
      }
    }
    PL31IPB_AccessLuminance(&blocks.block[0], nullptr, &image, 0);
    EXPECT_TRUE(frame == expected);
  }
}

// The colour layouts hold the same colours with red in other places: their luma movers read the
// same luma from them, and a store of the same luma gives the same colours back.
TEST(ChannelAccess, TheColourLayoutsMoveTheSameLuma) {
  Photo photo(kWidth, kHeight);
  std::vector<uint8_t> noise(photo.argb.size() * 4);
  fill_with_noise(noise);
  for (size_t i = 0; i < photo.argb.size(); ++i) {
    // Colours that 5-6-5 holds exactly, so that every layout holds the same ones.
    photo.argb[i] = 0xFF000000u | (noise[4 * i] & 0xF8u) << 16 | (noise[4 * i + 1] & 0xFCu) << 8 |
                    (noise[4 * i + 2] & 0xF8u);
  }
  const struct {
    Layout layout;
    decltype(PL31AccessLuminChannel_RGB888)* move;
  } movers[] = {{Layout::kRgb, PL31AccessLuminChannel_RGB888},
                {Layout::kBgr, PL31AccessLuminChannel_BGR888},
                {Layout::kRgb565, PL31AccessLuminChannel_RGB565}};
  std::vector<uint8_t> first_luma;
  Photo first_stored;
  for (const auto& mover : movers) {
    SCOPED_TRACE(static_cast<int>(mover.layout));
    const Frame frame(photo, mover.layout);
    ASSERT_TRUE(frame.to_photo() == photo);
    const ByteView pixels = frame.view().bytes(0);
    std::vector<uint8_t> luma(kWidth * kHeight);
    mover.move(pixels.data, pixels.pitch, luma.data(), kWidth, kWidth, kHeight, 1);
    std::vector<uint8_t> lifted = luma;
    for (uint8_t& value : lifted) value = static_cast<uint8_t>(std::min(value + 24, 255));
    mover.move(pixels.data, pixels.pitch, lifted.data(), kWidth, kWidth, kHeight, 0);
    if (first_luma.empty()) {
      first_luma = luma;
      first_stored = frame.to_photo();
      EXPECT_FALSE(first_stored == photo);
      continue;
    }
    EXPECT_EQ(luma, first_luma);
    // 5-6-5 drops the low bits of what is stored.
    if (mover.layout != Layout::kRgb565) {
      EXPECT_TRUE(frame.to_photo() == first_stored);
    }
  }
}

}  // namespace
}  // namespace quarnel
