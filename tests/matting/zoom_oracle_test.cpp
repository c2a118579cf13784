// The matting resamplers' kernels against the plain bodies they had before they took base's
// resamplers and the layout description, both run by the same frame functions, over random frames
// of every format, sizes, steps and rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "matting/matting.h"
#include "matting/plain_zoom.h"

namespace quarnel {
namespace {

// The rows of each plane, at most three, of an even-sized frame.
std::vector<int> plane_rows(uint32_t format, int height) {
  // With an odd height the halves round down, to the chroma rows that a 4:2:0 conversion reads:
  // height 5 gives 2.
  if (format == kMattingYuyv || format == kMattingBgr) return {height};
  if (format == kMattingI420) return {height, height / 2, height / 2};
  if (format == kMattingNv16) return {height, height};
  return {height, height / 2};
}

// Owns its image: the destructor releases it, so copying is deleted to keep the planes from being
// released twice. The record starts out zeroed, before the constructor creates the image.
struct Frame {
  Frame(uint32_t format, int width, int height) {
    // ASSERT_EQ returns from the function, which a constructor does not allow, so a failure here
    // is recorded and the test goes on.
    EXPECT_EQ(qfvideomskd_ImgCreate(nullptr, &image, format, width, height), kOk);
  }
  Frame(const Frame&) = delete;
  ~Frame() { qfvideomskd_ImgRelease(nullptr, &image); }
  // Every byte of every plane, so that what was not written shows too.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> all;
    const std::vector<int> rows = plane_rows(image.format, image.height);
    for (size_t plane = 0; plane < rows.size(); ++plane) {
      const uint8_t* data = image.ppu8Plane[plane];
      // Whole pitches are taken, padding included, so a stray write past the end of a row shows as
      // well.
      all.insert(all.end(), data, data + ptrdiff_t{image.pi32Pitch[plane]} * rows[plane]);
    }
    return all;
  }
  // Const because it changes the pixels and not the record, so a const source can be filled. It
  // draws one number a byte, so two frames of the same format and size use up equally many.
  void fill(std::mt19937& random) const {
    const std::vector<int> rows = plane_rows(image.format, image.height);
    for (size_t plane = 0; plane < rows.size(); ++plane) {
      for (ptrdiff_t i = 0; i < ptrdiff_t{image.pi32Pitch[plane]} * rows[plane]; ++i) {
        image.ppu8Plane[plane][i] = static_cast<uint8_t>(random());
      }
    }
  }
  Offscreen image{};
};

// The order matters: the conversion test takes the first four by trial % 4, which leaves out YUYV,
// its target. A new format belongs before YUYV, and the divisors in the tests must follow.
constexpr uint32_t kFormats[] = {kMattingNv21, kMattingNv12, kMattingNv16, kMattingI420,
                                 kMattingYuyv};

// Even sizes from 2 to 80, so that chroma pairs and half rows come out whole.
int even_size(std::mt19937& random) { return 2 + 2 * static_cast<int>(random() % 40); }

TEST(MattingZoomOracle, ReductionsMatchThePlainBodies) {
  // The fixed seed repeats the same numbers in each run, so the trial number in a failure is
  // enough to find the case again.
  std::mt19937 random(12);
  for (int trial = 0; trial < 400; ++trial) {
    const uint32_t format = kFormats[trial % 5];
    const Frame source(format, even_size(random), even_size(random));
    source.fill(random);
    const int width = even_size(random), height = even_size(random);
    Frame now(format, width, height), before(format, width, height);
    now.fill(random);
    // A copy of the record that points at the same planes: what is written through it shows in
    // before.bytes().
    Offscreen before_image = before.image;
    // The same starting bytes in both.
    const std::vector<uint8_t> start = now.bytes();
    {
      size_t at = 0;
      const std::vector<int> rows = plane_rows(format, height);
      for (size_t plane = 0; plane < rows.size(); ++plane) {
        for (ptrdiff_t i = 0; i < ptrdiff_t{before_image.pi32Pitch[plane]} * rows[plane]; ++i) {
          before_image.ppu8Plane[plane][i] = start[at++];
        }
      }
    }
    // Five formats and two kinds of zoom have no common factor, so each of the ten combinations
    // gets 40 of the 400 trials.
    if (trial % 2 == 0) {
      // The return codes are compared and not required to be kOk, so a refusal must be the same on
      // both sides, and the bytes below must then still agree.
      ASSERT_EQ(qfvideomskd_ImgZoomOut_Simple(nullptr, &source.image, &now.image),
                plain::PlainZoom::nearest(&source.image, &before_image));
    } else {
      const int32_t step_x = 1 + static_cast<int32_t>(random() % 3);
      const int32_t step_y = 1 + static_cast<int32_t>(random() % 3);
      ASSERT_EQ(
          qfvideomskd_ImgZoomOut_SimpleIntegr(nullptr, &source.image, &now.image, step_x, step_y),
          plain::PlainZoom::by_steps(&source.image, &before_image, step_x, step_y));
    }
    ASSERT_EQ(now.bytes(), before.bytes()) << trial;
  }
}

TEST(MattingZoomOracle, LocalZoomsMatchThePlainBody) {
  std::mt19937 random(13);
  for (int trial = 0; trial < 200; ++trial) {
    const uint32_t format = kFormats[trial % 5];
    const int width = even_size(random), height = even_size(random);
    const Frame source(format, width, height);
    source.fill(random);
    // Left and top are even and leave at least one pair. With width 10 and left 4, the right edge
    // is 4 + 2 + 2 * (0 to 2), so 6, 8 or 10: not empty and inside the frame.
    const int left = 2 * static_cast<int>(random() % (width / 2));
    const int top = 2 * static_cast<int>(random() % (height / 2));
    const Rect rect{left, top, left + 2 + 2 * static_cast<int>(random() % ((width - left) / 2)),
                    top + 2 + 2 * static_cast<int>(random() % ((height - top) / 2))};
    // From 0.5 to 2.25 in quarters, so the rectangle is enlarged as well as reduced.
    const float factor = 0.5f + static_cast<float>(random() % 8) / 4;
    Offscreen now{}, before{};
    const int32_t result = qfvideomskd_ImgLocZoom(nullptr, &source.image, factor, &rect, &now);
    ASSERT_EQ(result, plain::PlainZoom::local(nullptr, &source.image, factor, &rect, &before));
    // A refused zoom has been checked by its code, and there are no pixels to compare.
    if (result != kOk || now.width == 0) continue;
    // The luma and the chroma planes that the local zoom writes.
    std::vector<int> rows = plane_rows(format, now.height);
    for (size_t plane = 0; plane < rows.size(); ++plane) {
      for (int y = 0; y < rows[plane]; ++y) {
        // The zoom creates these images itself, so the test could not fill them first and compares
        // the pixels without the padding. For a width of 5 that is 10 bytes of YUYV, 5 of luma, 2
        // of an I420 chroma plane and 4 of interleaved chroma.
        const int bytes = format == kMattingYuyv   ? 2 * now.width
                          : plane == 0             ? now.width
                          : format == kMattingI420 ? now.width / 2
                                                   : now.width / 2 * 2;
        // A width of 1 has no chroma pair at all.
        if (bytes == 0 || !now.ppu8Plane[plane]) continue;
        ASSERT_TRUE(std::equal(now.ppu8Plane[plane] + y * now.pi32Pitch[plane],
                               now.ppu8Plane[plane] + y * now.pi32Pitch[plane] + bytes,
                               before.ppu8Plane[plane] + y * before.pi32Pitch[plane]))
            << trial << " plane " << plane << " row " << y;
      }
    }
    qfvideomskd_ImgRelease(nullptr, &now);
    qfvideomskd_ImgRelease(nullptr, &before);
  }
}

TEST(MattingZoomOracle, ConversionsToYuyvMatchThePlainBody) {
  std::mt19937 random(15);
  for (int trial = 0; trial < 200; ++trial) {
    const uint32_t format = kFormats[trial % 4];
    // Odd sizes too: an odd last row of 4:2:0 and an odd last column are left as they were.
    const int width = 1 + static_cast<int>(random() % 41),
              height = 1 + static_cast<int>(random() % 41);
    const Frame source(format, width, height);
    source.fill(random);
    Frame now(kMattingYuyv, width, height), before(kMattingYuyv, width, height);
    // Both fills start from a copy of the same generator state, so the two targets begin with
    // equal random bytes.
    std::mt19937 start = random;
    now.fill(start);
    start = random;
    before.fill(start);
    ASSERT_EQ(qfvideomskd_ImgTrans(&source.image, &now.image), kOk);
    ASSERT_EQ(plain::PlainZoom::convert(&source.image, &before.image), kOk);
    // The whole buffers are compared, so the odd row and column must still hold their random
    // bytes.
    ASSERT_EQ(now.bytes(), before.bytes()) << trial;
  }
}

TEST(MattingZoomOracle, BlockReductionMatchesThePlainBody) {
  std::mt19937 random(14);
  for (int trial = 0; trial < 200; ++trial) {
    const int cell = 1 + static_cast<int>(random() % 4);
    const int width = 1 + static_cast<int>(random() % 40),
              height = 1 + static_cast<int>(random() % 40);
    std::vector<uint8_t> source(static_cast<size_t>(cell * width + 3) * cell * height);
    for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
    // One spare byte a row, set to 7, shows a write past the width. `before` is copied from the
    // finished `now`.
    std::vector<uint8_t> now(static_cast<size_t>(width + 1) * height, 7), before = now;
    // The source may be up to 2 wider than a whole multiple, still within its pitch, so the ratio
    // is not a whole number in some trials.
    const MattingBlock from{cell * width + static_cast<int>(random() % 3),
                            cell * height,
                            cell * width + 3,
                            source.data(),
                            {}};
    MattingBlock to{width, height, width + 1, now.data(), {}};
    MattingBlock plain_to{width, height, width + 1, before.data(), {}};
    ASSERT_EQ(qfvideomskd_BlockZoomOut_Simple(&from, &to),
              plain::PlainZoom::block(&from, &plain_to));
    ASSERT_EQ(now, before) << trial;
  }
}

TEST(MattingZoomOracle, BilinearResizesMatchThePlainBodies) {
  std::mt19937 random(21);
  using PlainResize = void (*)(const PlainImage*, PlainImage*);
  // Pairs each library resize with the plain loop at its channel count and fraction bits. The
  // lambdas capture nothing, which lets them convert to function pointers.
  const struct {
    PlainResize now, before;
    int channels;
  } resizes[] = {
      {qfvideomskd_Resize_grey,
       [](const PlainImage* from, PlainImage* to) { plain::PlainZoom::resize(from, to, 1, 7); }, 1},
      {qfvideomskd_Resize_BGR,
       [](const PlainImage* from, PlainImage* to) { plain::PlainZoom::resize(from, to, 3, 7); }, 3},
      {qfvideomskd_Resize_BGR2,
       [](const PlainImage* from, PlainImage* to) { plain::PlainZoom::resize(from, to, 3, 8); },
       3}};
  for (int trial = 0; trial < 300; ++trial) {
    const auto size = [&] { return 1 + static_cast<int>(random() % 50); };
    const int width = size(), height = size(), to_width = size(), to_height = size();
    // Every fourth trial goes to BGR frames; the rest use trial % 4 as an index into the three
    // resizes, so this branch must end in `continue`.
    if (trial % 4 == 3) {
      // BGR frames: the bilinear reduction, to sizes up to the source's, and the nearest zoom.
      const Frame source(kMattingBgr, width, height);
      source.fill(random);
      // Brings the size into 1 to the source's: 23 against a width of 10 gives 1 + 3 = 4.
      const int reduced_width = 1 + to_width % width, reduced_height = 1 + to_height % height;
      Frame now(kMattingBgr, reduced_width, reduced_height),
          before(kMattingBgr, reduced_width, reduced_height);
      ASSERT_EQ(qfvideomskd_ImgZoomOut(&source.image, &now.image),
                plain::PlainZoom::bilinear(&source.image, &before.image));
      ASSERT_EQ(now.bytes(), before.bytes()) << trial;
      Frame zoomed(kMattingBgr, to_width, to_height),
          plain_zoomed(kMattingBgr, to_width, to_height);
      ASSERT_EQ(qfvideomskd_ZoomBGR_Simple(&source.image, &zoomed.image),
                plain::PlainZoom::nearest_bgr(&source.image, &plain_zoomed.image));
      ASSERT_EQ(zoomed.bytes(), plain_zoomed.bytes()) << trial;
      const int32_t step = 1 + to_width % 4;
      Offscreen sampled{}, plain_sampled{};
      ASSERT_EQ(qfvideomskd_ImgDownSapling(nullptr, step, &source.image, &sampled), kOk);
      ASSERT_EQ(plain::PlainZoom::down_sample(nullptr, step, &source.image, &plain_sampled), kOk);
      for (int y = 0; y < sampled.height; ++y) {
        // Both images are made by the calls themselves, so each is read by its own pitch and the
        // padding is left out.
        ASSERT_TRUE(std::equal(sampled.ppu8Plane[0] + y * sampled.pi32Pitch[0],
                               sampled.ppu8Plane[0] + y * sampled.pi32Pitch[0] + 3 * sampled.width,
                               plain_sampled.ppu8Plane[0] + y * plain_sampled.pi32Pitch[0]))
            << trial;
      }
      qfvideomskd_ImgRelease(nullptr, &sampled);
      qfvideomskd_ImgRelease(nullptr, &plain_sampled);
      continue;
    }
    const auto& resize = resizes[trial % 4];
    PlainImage* source = qfvideomskd_CreateImg(nullptr, width, height, 8, resize.channels);
    PlainImage* now = qfvideomskd_CreateImg(nullptr, to_width, to_height, 8, resize.channels);
    PlainImage* before = qfvideomskd_CreateImg(nullptr, to_width, to_height, 8, resize.channels);
    ASSERT_TRUE(source && now && before);
    for (int32_t i = 0; i < source->size; ++i) source->data[i] = static_cast<uint8_t>(random());
    // Equal starting bytes, so that padding written by one side alone shows in the comparison over
    // the full size.
    std::fill_n(now->data, now->size, 1);
    std::fill_n(before->data, before->size, 1);
    resize.now(source, now);
    resize.before(source, before);
    ASSERT_TRUE(std::equal(now->data, now->data + now->size, before->data)) << trial;
    // The release clears the loop's copy of each pointer; source, now and before themselves must
    // not be used after this.
    for (PlainImage* image : {source, now, before}) qfvideomskd_ReleaseImg(nullptr, &image);
  }
}

}  // namespace
}  // namespace quarnel
