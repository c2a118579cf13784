// Base's nearest-sample resampler against the plain bodies that base's resizes and zooms had before
// they took it, over random planes and sizes.
#include "base/resize/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/mask/mask.h"
#include "base/resize/resize.h"
#include "base/resize/zoom.h"
#include "common/frame.h"

namespace quarnel {
namespace {

int scaled_index(int64_t index, int source_size, int destination_size) {
  return static_cast<int>(index * source_size / destination_size);
}

void plain_nearest_fixed(ConstByteView source, ByteView destination) {
  const int64_t step = (int64_t{source.width} * 256 + destination.width / 2) / destination.width;
  for (int k = 0; k < destination.height; ++k) {
    const uint8_t* from = source.row(scaled_index(k, source.height, destination.height));
    uint8_t* to = destination.row(k);
    for (int l = 0; l < destination.width; ++l) {
      const int64_t column = (128 + l * step) >> 8;
      to[l] = from[std::min<int64_t>(column, source.width - 1)];
    }
  }
}

void plain_nearest_integer(ConstByteView source, ByteView destination) {
  for (int k = 0; k < destination.height; ++k) {
    const uint8_t* from = source.row(scaled_index(k, source.height, destination.height));
    uint8_t* to = destination.row(k);
    for (int l = 0; l < destination.width; ++l) {
      to[l] = from[scaled_index(l, source.width, destination.width)];
    }
  }
}

// The bilinear sample at 8.8 position (sx, sy): each of the four neighbours weighted by the
// product of its two weights in 1/256, the right and lower ones clamped into the plane.
uint8_t plain_blend(ConstByteView source, int64_t sx, int64_t sy) {
  const int left = static_cast<int>(sx / 256), top = static_cast<int>(sy / 256);
  const int right = std::min(left + 1, source.width - 1);
  const int bottom = std::min(top + 1, source.height - 1);
  const int fx = static_cast<int>(sx % 256), fy = static_cast<int>(sy % 256);
  const int sum = source.at(left, top) * (256 - fx) * (256 - fy) +
                  source.at(right, top) * fx * (256 - fy) +
                  source.at(left, bottom) * (256 - fx) * fy + source.at(right, bottom) * fx * fy;
  return static_cast<uint8_t>(sum / 65536);
}

void plain_bilinear_reduce(ConstByteView source, ByteView destination) {
  for (int k = 0; k < destination.height; ++k) {
    const int64_t sy = int64_t{k} * source.height * 256 / destination.height;
    uint8_t* to = destination.row(k);
    for (int l = 0; l < destination.width; ++l) {
      to[l] = plain_blend(source, int64_t{l} * source.width * 256 / destination.width, sy);
    }
  }
}

void plain_zoom_plane(ByteView destination, ConstByteView source, int step) {
  for (int i = 0; i < destination.height; ++i) {
    const uint8_t* row = source.row((512 + i * step) >> 10);
    uint8_t* out = destination.row(i);
    for (int j = 0, position = 512; j < destination.width; ++j, position += step) {
      out[j] = row[position >> 10];
    }
  }
}

void plain_mask_zoom_out(ConstByteView from, ByteView to) {
  const int64_t step_x = (int64_t{from.width} << 16) / to.width;
  const int64_t step_y = (int64_t{from.height} << 16) / to.height;
  int64_t source_y = 0;
  for (int y = 0; y < to.height; ++y, source_y += step_y) {
    const uint8_t* row = from.row(static_cast<int>(source_y >> 16));
    int64_t source_x = 0;
    for (int x = 0; x < to.width; ++x, source_x += step_x) to.at(x, y) = row[source_x >> 16];
  }
}

void plain_reduce_yuyv(const ImageView& source, const ImageView& destination) {
  const int64_t hstep = (int64_t{source.width} << 16) / destination.width;
  const int64_t vstep = (int64_t{source.height} << 16) / destination.height;
  for (int k = 0; k < destination.height; ++k) {
    const uint8_t* from = source.plane_row(0, static_cast<int>((k * vstep) >> 16));
    uint8_t* to = destination.plane_row(0, k);
    for (int j = 0; j < destination.width / 2; ++j) {
      const auto x0 = static_cast<int>((2 * j * hstep) >> 16);
      const auto x1 = static_cast<int>((2 * j * hstep + hstep) >> 16);
      const uint8_t* pair = from + (x1 & ~1) * 2;
      to[4 * j] = from[2 * x0];
      to[4 * j + 1] = pair[1];
      to[4 * j + 2] = from[2 * x1];
      to[4 * j + 3] = pair[3];
    }
  }
}

// A plane of random bytes whose pitch runs a few bytes past its width.
struct RandomPlane {
  RandomPlane(std::mt19937& random, int width, int height)
      : pitch(width + static_cast<int>(random() % 5)), bytes(static_cast<size_t>(pitch) * height) {
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    view = {bytes.data(), width, height, pitch};
  }
  RandomPlane(const RandomPlane& other)
      : pitch(other.pitch),
        bytes(other.bytes),
        view{bytes.data(), other.view.width, other.view.height, pitch} {}
  RandomPlane& operator=(const RandomPlane&) = delete;
  int pitch;
  std::vector<uint8_t> bytes;
  ByteView view;
};

int random_size(std::mt19937& random) { return 1 + static_cast<int>(random() % 70); }

TEST(Resample, BaseResizesMatchTheirPlainBodies) {
  std::mt19937 random(10);
  for (int trial = 0; trial < 500; ++trial) {
    RandomPlane source(random, random_size(random), random_size(random));
    const int width = random_size(random), height = random_size(random);
    const RandomPlane now(random, width, height);
    RandomPlane before(now);
    const ConstByteView from = source.view;
    switch (trial % 4) {
      case 0:
        GrayResize(from.data, from.pitch, from.width, from.height, now.view.data, now.pitch, width,
                   height, kResizeNearest);
        if (from.width == width && from.height == height) {
          copy_plane(from, before.view);
        } else {
          plain_nearest_fixed(from, before.view);
        }
        break;
      case 1:
        qnvGrayResize(from.data, from.pitch, from.width, from.height, now.view.data, now.pitch,
                      width, height, kResizeNearest);
        if (from.width == width && from.height == height) {
          copy_plane(from, before.view);
        } else {
          plain_nearest_integer(from, before.view);
        }
        break;
      case 2:
        if (width > from.width || height > from.height) continue;
        GrayResize(from.data, from.pitch, from.width, from.height, now.view.data, now.pitch, width,
                   height, kSkinResizeBilinear);
        if (from.width == width && from.height == height) {
          copy_plane(from, before.view);
        } else {
          plain_bilinear_reduce(from, before.view);
        }
        break;
      default: {
        Mask mask{source.view.data, source.pitch, from.width, from.height, {}};
        Mask out{now.view.data, now.pitch, width, height, {}};
        ASSERT_EQ(PL31MaskZoomOut(&mask, &out), kOk);
        plain_mask_zoom_out(from, before.view);
      }
    }
    ASSERT_EQ(now.bytes, before.bytes) << trial;
  }
}

TEST(Resample, Q10ZoomMatchesItsPlainBody) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    const int step = 200 + static_cast<int>(random() % 4000);
    const int width = random_size(random), height = random_size(random);
    RandomPlane source(random, zoom_q10(width - 1, step) + 1 + static_cast<int>(random() % 3),
                       zoom_q10(height - 1, step) + 1);
    const RandomPlane now(random, width, height);
    RandomPlane before(now);
    zoom_plane(now.view.data, now.pitch, source.view.data, source.pitch, step, width, height);
    plain_zoom_plane(before.view, source.view, step);
    ASSERT_EQ(now.bytes, before.bytes) << trial;
  }
}

TEST(Resample, YuyvReductionMatchesItsPlainBody) {
  std::mt19937 random(19);
  for (int trial = 0; trial < 200; ++trial) {
    const int width = random_size(random), height = random_size(random);
    const Frame source(Layout::kYuyv, width, height, static_cast<int>(random() % 3));
    for (uint8_t& byte : source.bytes()) byte = static_cast<uint8_t>(random());
    const int reduced_width = 1 + static_cast<int>(random() % width);
    const int reduced_height = 1 + static_cast<int>(random() % height);
    const Frame now(Layout::kYuyv, reduced_width, reduced_height, 1);
    for (uint8_t& byte : now.bytes()) byte = static_cast<uint8_t>(random());
    const Frame before(now);
    const Offscreen from = source.interior(), to = now.interior();
    qnvImgResize(&from, &to, kResizeNearest);
    plain_reduce_yuyv(source.view(), before.view());
    ASSERT_TRUE(now == before) << trial;
  }
}

}  // namespace
}  // namespace quarnel
