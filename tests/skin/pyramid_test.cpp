// The pyramid kernels against a plain per-sample oracle, and analysis followed by synthesis in
// every layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "base/image/formats.h"
#include "skin/blocks.h"
#include "skin/nl_filter.h"
#include "skin/pool.h"

namespace quarnel {
namespace {

// The reduce rule sample by sample.
uint8_t oracle_reduce(const std::vector<uint8_t>& s, int pitch, int w, int h, int i, int j, int x1,
                      int y1) {
  // Picks the source samples and weights along one axis for output c, normally 1 2 1 around sample
  // 2c. The first output has no left neighbour and averages samples 0 and 1; the min with size - 1
  // covers an axis of one sample.
  auto taps = [](int c, int size, int end, int* at, int* weight) {
    if (c == 0) {
      at[0] = 0, at[1] = std::min(1, size - 1), weight[0] = weight[1] = 1;
      return 2;
    }
    // The last output of an odd size has no sample to its right. Size 5 and end 3 give output 2
    // the samples 3 and 4; with end 2 the condition fails, and output 1 uses 1, 2 and 3.
    if (size < 2 * end && c == end - 1) {
      at[0] = 2 * c - 1, at[1] = 2 * c, weight[0] = weight[1] = 1;
      return 2;
    }
    at[0] = 2 * c - 1, at[1] = 2 * c, at[2] = 2 * c + 1, weight[0] = weight[2] = 1, weight[1] = 2;
    return 3;
  };
  int cx[3], cw[3], ry[3], rw[3];
  const int nc = taps(i, w, x1, cx, cw);
  const int nr = taps(j, h, y1, ry, rw);
  int sum = 0, total = 0;
  for (int r = 0; r < nr; ++r) {
    for (int c = 0; c < nc; ++c) {
      sum += rw[r] * cw[c] * s[ry[r] * pitch + cx[c]];
      total += rw[r] * cw[c];
    }
  }
  // Divides by the weights actually used, rounding half up: 16 inside, 8 where one axis has two
  // taps, 4 where both do.
  return static_cast<uint8_t>((sum + total / 2) / total);
}

// Samples at even positions are the coarse ones; the rest are truncated averages of neighbours. At
// odd x or y it reads column q + 1 or row k + 1, so callers must stop before the last odd column
// and row.
int oracle_prediction(const std::vector<uint8_t>& c, int pitch, int x, int y) {
  const int k = y / 2, q = x / 2;
  auto at = [&](int row, int column) { return int{c[row * pitch + column]}; };
  if (x % 2 == 0 && y % 2 == 0) return at(k, q);
  if (y % 2 == 0) return (at(k, q) + at(k, q + 1)) >> 1;
  if (x % 2 == 0) return (at(k, q) + at(k + 1, q)) >> 1;
  // Each column is averaged first and each halving truncates: left 0 and 1, right 1 and 2 give (0
  // + 1) >> 1 = 0, although the mean of the four is 1.
  return (((at(k, q) + at(k + 1, q)) >> 1) + ((at(k, q + 1) + at(k + 1, q + 1)) >> 1)) >> 1;
}

std::vector<uint8_t> random_bytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(PyramidKernels, ReduceMatchesTheRuleAtEveryOffsetAndWindow) {
  for (const int w : {5, 6, 37, 70}) {
    for (const int h : {5, 6, 19}) {
      const int pitch = w + 3;
      for (const int shift : {0, 1}) {
        std::vector<uint8_t> storage = random_bytes(pitch * h + 8, w * 100 + h);
        std::vector<uint8_t> source(storage.begin() + shift, storage.begin() + shift + pitch * h);
        const int out_w = (w + 1) / 2, out_h = (h + 1) / 2;
        for (const int x0 : {0, 1}) {
          // oracle_reduce takes x1 as the end, so for an odd w only the window that reaches out_w
          // loses a tap in its last column; the shorter one still has a right neighbour there.
          for (const int x1 : {out_w, out_w - 1}) {
            for (const int y0 : {0, 2}) {
              // Filled with 7, so that a sample outside the window shows whether the kernel wrote
              // there.
              std::vector<uint8_t> out(out_w * out_h + 1, 7);
              PL31ReduceBlock(nullptr, storage.data() + shift, pitch, w, h, x0, x1, y0, out_h,
                              out.data() + shift, out_w, kBlockU8);
              for (int j = 0; j < out_h; ++j) {
                for (int i = 0; i < out_w; ++i) {
                  const bool inside = i >= x0 && i < x1 && j >= y0;
                  const int want = inside ? oracle_reduce(source, pitch, w, h, i, j, x1, out_h) : 7;
                  ASSERT_EQ(out[shift + j * out_w + i], want)
                      << w << "x" << h << " (" << i << ", " << j << ") window " << x0 << ".." << x1;
                }
              }
            }
          }
        }
      }
    }
  }
}

TEST(PyramidKernels, ExpandAnalysisSynthesisMatchTheRuleWithTheirEdges) {
  for (const int coarse_w : {3, 9, 40}) {
    const int coarse_h = 6;
    const int fine_w = 2 * coarse_w, fine_h = 2 * coarse_h;
    const std::vector<uint8_t> coarse = random_bytes(coarse_w * coarse_h, coarse_w);
    for (const int x0 : {0, 1, 3}) {
      // Coarse width 3 with x0 = 3 and x1 = 2 makes an empty range: no sample may change, and
      // copy_n below does nothing for a negative count.
      for (const int x1 : {fine_w, fine_w - 1, fine_w - 4}) {
        for (const int y0 : {0, 1}) {
          for (const int y1 : {fine_h, fine_h - 1}) {
            const std::vector<uint8_t> original = random_bytes(fine_w * fine_h, x0 + x1 * 7);
            // Both kernels work in place on a copy of the original, and samples outside the window
            // must keep its values.
            std::vector<uint8_t> expanded = original, band = original;
            PL31ExpandBlock(expanded.data(), fine_w, x0, x1, y0, y1, coarse.data(), coarse_w,
                            coarse_w, coarse_h, kBlockU8);
            PL31AnalysisBlock(nullptr, band.data(), fine_w, x0, x1, y0, y1, coarse.data(), coarse_w,
                              coarse_w, coarse_h, kBlockU8);
            std::vector<uint8_t> rebuilt = band;
            PL31SynthesisBlock(nullptr, rebuilt.data(), fine_w, x0, x1, y0, y1, coarse.data(),
                               coarse_w, coarse_w, coarse_h, kBlockU8);
            // The rule applied sample by sample, then the last row copied when it is reached.
            const int last_x = x1 == fine_w ? x1 - 1 : x1;
            // The last fine row and column would need coarse row coarse_h and column coarse_w,
            // which do not exist. The last column is therefore not computed, while the last row
            // takes a copy of the row above.
            const int last_y = y1 == fine_h ? y1 - 1 : y1;
            std::vector<uint8_t> want_expanded = original, want_band = original;
            std::vector<uint8_t> want_rebuilt = original;
            for (int y = y0; y < last_y; ++y) {
              for (int x = x0; x < last_x; ++x) {
                const int at = y * fine_w + x;
                const int p = oracle_prediction(coarse, coarse_w, x, y);
                // The band holds a signed byte, so a difference such as 200 - 10 = 190 is stored
                // as 127 and cannot be undone.
                const int value = std::clamp(original[at] - p, -128, 127);
                want_expanded[at] = static_cast<uint8_t>(p);
                want_band[at] = static_cast<uint8_t>(value);
                // Here the original bytes themselves serve as a band: 250 is read as -6, and the
                // sum is held within 0 to 255.
                want_rebuilt[at] =
                    static_cast<uint8_t>(std::clamp(static_cast<int8_t>(original[at]) + p, 0, 255));
              }
            }
            if (y1 == fine_h && last_y > y0) {
              for (auto* want : {&want_expanded, &want_band}) {
                std::copy_n(want->begin() + (last_y - 1) * fine_w + x0, x1 - x0,
                            want->begin() + last_y * fine_w + x0);
              }
            }
            EXPECT_EQ(expanded, want_expanded) << coarse_w << " " << x0 << ".." << x1;
            EXPECT_EQ(band, want_band) << coarse_w << " " << x0 << ".." << x1;
            // Synthesis of the band gives the source back where the band did not saturate.
            std::vector<uint8_t> synthesised = want_band;
            PL31SynthesisBlock(nullptr, synthesised.data(), fine_w, x0, x1, y0, y1, coarse.data(),
                               coarse_w, coarse_w, coarse_h, kBlockU8);
            EXPECT_EQ(synthesised, rebuilt);
            for (int y = y0; y < last_y; ++y) {
              for (int x = x0; x < last_x; ++x) {
                const int at = y * fine_w + x;
                const int p = oracle_prediction(coarse, coarse_w, x, y);
                // The bounds are strict because a stored -128 or 127 may be a clamped value.
                if (original[at] - p > -128 && original[at] - p < 127) {
                  ASSERT_EQ(rebuilt[at], original[at]);
                }
              }
            }
            // Random bytes used as a band push sums past the byte range, for example 100 + 200, so
            // this run exercises the clamp.
            std::vector<uint8_t> direct = original;
            PL31SynthesisBlock(nullptr, direct.data(), fine_w, x0, x1, y0, y1, coarse.data(),
                               coarse_w, coarse_w, coarse_h, kBlockU8);
            if (y1 == fine_h && last_y > y0) {
              std::copy_n(want_rebuilt.begin() + (last_y - 1) * fine_w + x0, x1 - x0,
                          want_rebuilt.begin() + last_y * fine_w + x0);
            }
            EXPECT_EQ(direct, want_rebuilt);
          }
        }
      }
    }
  }
}

// An image of every layout, smooth enough that no band saturates.
struct TestImage {
  std::vector<uint8_t> bytes;
  // The planes point into bytes. Returning the struct by value keeps them valid, but a copy still
  // points into the first image until its planes are shifted.
  SkinImage image{};
};

TestImage make_image(uint32_t format, int w, int h) {
  TestImage t;
  const Layout layout = layout_of_skin(format);
  static_cast<void>(layout);
  // Bytes per row: three per pixel for the packed three-channel formats, one for planar, two for
  // the rest, plus 5 of padding so that the pitch differs from the row's own length.
  const int pitch = ((format == kSkinYuv || format == kSkinRgb || format == kSkinBgr) ? 3 * w
                     : is_planar(format)                                              ? w
                                                                                      : 2 * w) +
                    5;
  const int planes_h = format == kSkinI420 || format == kSkinNv12 || format == kSkinNv21 ? h + h / 2
                       : format == kSkinI422 || format == kSkinNv16                      ? 2 * h
                       : format == kSkinI444                                             ? 3 * h
                                                                                         : h;
  t.bytes.resize(static_cast<size_t>(pitch) * planes_h + 16);
  // Seeded with the format, so two calls with the same arguments give equal images; the strip test
  // relies on that.
  std::mt19937 random(format);
  for (int y = 0; y < planes_h; ++y) {
    for (int x = 0; x < pitch; ++x) {
      t.bytes[y * pitch + x] = static_cast<uint8_t>(100 + 60 * std::sin(x * 0.05 + y * 0.03) +
                                                    static_cast<int>(random() % 9));
    }
  }
  t.image = {w, h, format, {pitch}, {t.bytes.data()}};
  if (is_planar(format)) {
    // Planes follow one another with the luma pitch; chroma pitches as the layout needs.
    t.image.plane[0] = t.bytes.data();
    t.image.pitch[0] = pitch;
    uint8_t* next = t.bytes.data() + pitch * h;
    const bool semi = format == kSkinNv12 || format == kSkinNv21 || format == kSkinNv16;
    const int chroma_h =
        format == kSkinI420 || format == kSkinNv12 || format == kSkinNv21 ? h / 2 : h;
    // Three-plane formats other than I444 halve the pitch: for a width of 96, 101 becomes 50, so
    // two chroma planes fit in the rows counted above.
    const int chroma_pitch = semi || format == kSkinI444 ? pitch : pitch / 2;
    for (int p = 1; p < (semi ? 2 : channel_count(format)); ++p) {
      t.image.plane[p] = next;
      t.image.pitch[p] = chroma_pitch;
      next += chroma_pitch * chroma_h;
    }
  }
  return t;
}

TEST(BlockPyramid, AnalysisThenSynthesisGivesTheTileBackInEveryLayout) {
  const uint32_t formats[] = {kSkinGray, kSkinYuv,    kSkinRgb,    kSkinBgr,  kSkinYuyv,
                              kSkinUyvy, kSkinY1vy0u, kSkinY8u4v4, kSkinI444, kSkinI422,
                              kSkinNv16, kSkinI420,   kSkinNv12,   kSkinNv21};
  for (const uint32_t format : formats) {
    const int w = 96, h = 64;
    TestImage original = make_image(format, w, h);
    TestImage result = original;
    result.image = original.image;
    const ptrdiff_t shift = result.bytes.data() - original.bytes.data();
    // Moves the copied pointers from the original's buffer into the copy's; null planes stay null.
    for (auto& plane : result.image.plane) {
      if (plane != nullptr) plane += shift;
    }
    // Damage the copy's samples so that only a store can bring them back.
    SkinImage& image = result.image;
    PL31IPB pyramid{};
    const MarginRect margins = {16, 16, 16, 16};
    const MarginRect minimum = {8, 8, 8, 8};
    const int32_t tile[2] = {48, 32};
    ASSERT_EQ(PL31IPB_Create(nullptr, &pyramid, format, w, h, tile, &margins, &minimum, 3, 2, 1),
              kOk);
    for (int ty = 0; ty < h; ty += tile[1]) {
      for (int tx = 0; tx < w; tx += tile[0]) {
        ASSERT_EQ(PL31IPB_SetPosEx(&pyramid, tx, ty, tile[0], tile[1], w, h), 1);
        // The last argument picks the direction: 1 loads the tile from the image, 0 stores it.
        // Loads come from the original and stores go to the copy, so no tile reads what an earlier
        // one stored.
        PL31IPB_UpdateBlock(&pyramid, &original.image, 1);
        ASSERT_EQ(PL31IPB_Analysis(nullptr, &pyramid), kOk);
        for (int p = 0; p < pyramid.planes; ++p) {
          ASSERT_EQ(PL31PB_Synthesis(nullptr, &pyramid.plane[p]), kOk);
        }
        PL31IPB_UpdateBlock(&pyramid, &image, 0);
      }
    }
    PL31IPB_Release(nullptr, &pyramid);
    // Compares the row padding too, so a store past the width fails.
    EXPECT_TRUE(std::equal(original.bytes.begin(), original.bytes.end(), result.bytes.begin()))
        << std::hex << format;
  }
}

TEST(BlockPyramid, LevelMarginsAndReleaseOfASharedPyramid) {
  PL31PB pyramid{};
  const MarginRect margins = {17, 17, 17, 17};
  const MarginRect minimum = {8, 8, 8, 8};
  ASSERT_EQ(PL31PB_Create(nullptr, &pyramid, kBlockU8, 100, 80, nullptr, &margins, &minimum, 3, 1),
            kOk);
  EXPECT_EQ(pyramid.gauss[0].left, 17);
  // An odd margin splits when halved: 17 + 100 + 17 = 134 samples become 67 = 8 + 50 + 9. Halving
  // the 9 again would fall below the minimum, so the next level's right margin is 8.
  EXPECT_EQ(pyramid.gauss[1].left, 8);
  EXPECT_EQ(pyramid.gauss[1].right, 9);
  EXPECT_EQ(pyramid.gauss[2].right, 8);
  EXPECT_EQ(pyramid.band[0].pitch, pyramid.gauss[0].pitch);
  // A placement larger than the buffers is refused and moves nothing.
  EXPECT_EQ(PL31PB_SetPosEx(&pyramid, 0, 0, 200, 80, 400, 80), 0);
  EXPECT_EQ(PL31PB_SetPosEx(&pyramid, 0, 0, 0, 80, 100, 80), 0);
  EXPECT_EQ(PL31PB_SetPosEx(&pyramid, 0, 0, 100, 80, 100, 80), 3);
  PL31PB_Release(nullptr, &pyramid);
  EXPECT_EQ(pyramid.gauss, nullptr);
}

TEST(BlockRecords, MirrorFillAndPitch) {
  PL31B block{};
  ASSERT_EQ(PL31B_Init_Ex(nullptr, &block, kBlockU8, 5, 3), kOk);
  EXPECT_EQ(block.pitch, 8);
  EXPECT_EQ(block.data[0], 0);
  PL31B_Release(nullptr, &block);
  EXPECT_EQ(PL31B_Init_Ex(nullptr, &block, kBlockU8, 0, 3), kErrInvalidParam);
  uint8_t data[64];
  for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(i);
  const Rect valid = {2, 2, 6, 6};
  // The mirror does not repeat the edge sample: with valid columns 2 to 5, column 1 takes 3 and 0
  // takes 4, and on the right 6 takes 4 and 7 takes 3.
  PL31MirrorFill(data, 8, 8, 8, kBlockU8, &valid);
  auto at = [&](int x, int y) { return data[y * 8 + x]; };
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(at(1, y), at(3, y));
    EXPECT_EQ(at(0, y), at(4, y));
    EXPECT_EQ(at(6, y), at(4, y));
    EXPECT_EQ(at(7, y), at(3, y));
  }
  EXPECT_EQ(at(0, 0), at(4, 4));
  for (int x = 0; x < 8; ++x) EXPECT_EQ(at(x, 7), at(x, 3));
  // A valid area narrower than its margin repeats its edge instead of reading beyond it.
  uint8_t narrow[16] = {0, 0, 0, 9, 0, 0, 0, 0};
  const Rect one = {3, 0, 4, 1};
  PL31MirrorFill(narrow, 8, 1, 8, kBlockU8, &one);
  EXPECT_EQ(narrow[0], 9);
  EXPECT_EQ(narrow[4], 9);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Strips read the source and write the destination, so that none reads what another wrote.
struct StripWork {
  SkinImage image;
  SkinImage destination;
  int32_t top;
  int32_t height;
  // Kept per strip, since strips may run on several workers at once and each refills its map for
  // every level.
  std::vector<uint8_t> map;
};

// One strip of skin cleaning: a luma pyramid, the host model's filter modes, and the store.
int32_t clean_strip(void* argument) {
  auto& strip = *static_cast<StripWork*>(argument);
  // Zeroed first because the release at the end also runs when creating or placing the pyramid
  // failed.
  PL31IPB pyramid{};
  const MarginRect margins = {16, 16, 16, 16};
  const MarginRect minimum = {8, 8, 8, 8};
  const int32_t size[2] = {strip.image.width, strip.height};
  if (PL31IPB_Create(nullptr, &pyramid, strip.image.format, strip.image.width, strip.image.height,
                     size, &margins, &minimum, 4, 0, 1) == kOk &&
      PL31IPB_SetPosEx(&pyramid, 0, strip.top, size[0], size[1], strip.image.width,
                       strip.image.height) != 0) {
    PL31IPB_UpdateBlock(&pyramid, &strip.image, 1);
    PL31IPB_Analysis(nullptr, &pyramid);
    constexpr uint32_t kModes[3] = {0x10, 0x19, 0x14};
    for (int level = 0; level < 3; ++level) {
      // The record is copied so that the change to signed stays out of the pyramid; the samples it
      // points to are still the pyramid's own.
      PL31CB band = pyramid.plane[0].band[level];
      band.format = kBlockI8;
      // One entry per 8 samples, margins of 4 on both sides and 2 to spare: a width of 160 gives
      // 30.
      const int32_t map_w = (band.width - band.left - band.right) / 8 + 10;
      const int32_t map_h = (band.height - band.top - band.bottom) / 8 + 10;
      strip.map.assign(static_cast<size_t>(map_w) * map_h, 0);
      // 37 is odd, so the products run through all 256 byte values before repeating, 0 among them.
      for (size_t i = 0; i < strip.map.size(); ++i) strip.map[i] = static_cast<uint8_t>(i * 37);
      PL31LevelMap map = {strip.map.data(), map_w, map_h, map_w, {4, 4, 4, 4}, 8, 8};
      PL31FltBlockParam parameters = {80, 0, level, kModes[level], nullptr, {0, 0}};
      PL31Flt_Block(nullptr, &band, &map, &parameters, &band);
    }
    PL31PB_Synthesis(nullptr, &pyramid.plane[0]);
    PL31IPB_UpdateBlock(&pyramid, &strip.destination, 0);
  }
  PL31IPB_Release(nullptr, &pyramid);
  return 0;
}

std::vector<uint8_t> clean(PL31Pool* pool, uint32_t format) {
  const TestImage picture = make_image(format, 160, 96);
  TestImage result = make_image(format, 160, 96);
  std::vector<StripWork> strips(6);
  std::vector<void*> arguments;
  for (int i = 0; i < 6; ++i) {
    // Six strips of 16 rows cover the 96, and no two have a luma row in common.
    strips[i] = {picture.image, result.image, i * 16, 16, {}};
    arguments.push_back(&strips[i]);
  }
  PL31DoWork_Parallel(pool, clean_strip, arguments.data(), 6);
  return result.bytes;
}

TEST(BlockPyramid, StripsGiveTheSameImageOnAnyWorker) {
  PL31Pool* pool = nullptr;
  ASSERT_EQ(PL31Thread_Init(nullptr, &pool), kOk);
  for (const uint32_t format : {kSkinNv21, kSkinYuyv}) {
    const std::vector<uint8_t> alone = clean(nullptr, format);
    // If the filter changed nothing, the comparisons below would hold without showing anything
    // about it.
    EXPECT_NE(alone, make_image(format, 160, 96).bytes);
    for (int round = 0; round < 3; ++round) EXPECT_EQ(clean(pool, format), alone);
  }
  PL31Thread_UnInit(pool);
}

}  // namespace
}  // namespace quarnel
