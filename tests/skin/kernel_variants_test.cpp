// The fixed-size and per-layout names of the filter and pyramid kernels, each against a
// per-sample reading of its rule, on random cells at aligned and unaligned addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "base/image/formats.h"
#include "skin/blocks.h"
#include "skin/nl_filter.h"

namespace quarnel {
namespace {

// Recomputes each kernel's output with plain integer arithmetic and demands exact equality,
// including the rounding. The non-local tests run on loose cells with a pitch of 13 and start
// offsets, and also look at the memory around the output. The packed luma tests build 4:2:2 rows
// from a gray plane with pack, call the kernel of each layout, and then go through
// PL31ReduceYBlock and PL31ExpandYBlock, which choose the kernel from the image format. Layouts
// and kernels are matched by list position, so these lists must keep the same order.
constexpr int kPitch = 13;  // Odd, so that rows start at every alignment.

std::vector<uint8_t> random_bytes(size_t count, uint32_t seed, int low = 0, int high = 255) {
  std::mt19937 random(seed);
  // The distribution works on int because the standard does not allow uint8_t as its type. The
  // exact bytes may differ between standard libraries, which does no harm since expected and
  // actual values come from the same bytes.
  std::uniform_int_distribution<int> value(low, high);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(value(random));
  return bytes;
}

TEST(NonLocalKernels, PlainDifferencesMatchTheRule) {
  const std::vector<uint8_t> a = random_bytes(kPitch * 9, 1), b = random_bytes(kPitch * 9, 2);
  for (int offset = 0; offset < 4; ++offset) {
    for (const bool is_signed : {false, true}) {
      int sum = 0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int i = offset + y * kPitch + x;
          // The same bytes are read as unsigned or signed: 200 against 100 differs by 100
          // unsigned, but as -56 against 100 by 156. The subtraction happens in int, so it does
          // not wrap.
          sum += is_signed ? std::abs(int8_t(a[i]) - int8_t(b[i])) : std::abs(a[i] - b[i]);
        }
      }
      const auto plain = is_signed ? PL31DiffAbsSum_I8_C : PL31DiffAbsSum_U8_C;
      // The rule is the square of the sum divided by the 64 samples. The largest sum, 64 * 255 =
      // 16320, squares to 266342400 and still fits an int.
      EXPECT_EQ(plain(a.data() + offset, kPitch, b.data() + offset, kPitch), (sum * sum) >> 6)
          << offset << " " << is_signed;
    }
  }
}

TEST(NonLocalKernels, FixedSizeWeightedSumsMatchTheRule) {
  // The extra 4 bytes leave room for the start offsets; the last sample read is 3 + 7 * 13 + 7 =
  // 101 of 108.
  const std::vector<uint8_t> a = random_bytes(kPitch * 8 + 4, 3);
  const std::vector<uint8_t> b = random_bytes(kPitch * 8 + 4, 4);
  // Non-zero starting sums show that the kernels add to what is there and do not overwrite it. The
  // largest result is 200 + 16 * 255 = 4280, far within 16 bits.
  const std::vector<uint8_t> start = random_bytes(64, 5, 0, 200);
  struct Case {
    const char* name;
    int size;
    bool wide;
    bool pair;
    // One signature covers kernels with one or two sources and with 16-bit or 32-bit sums; wide
    // must agree with the type each lambda casts the void pointer to.
    std::function<void(void* sums, const uint8_t* a, const uint8_t* b, int weight)> run;
  };
  const Case cases[] = {
      {"one B8 16", 8, false, false,
       [](void* s, const uint8_t* p, const uint8_t*, int w) {
         PL31OneWeightSum_B8_U8_Arm_16(static_cast<uint16_t*>(s), p, kPitch, w);
       }},
      {"one B4 16", 4, false, false,
       [](void* s, const uint8_t* p, const uint8_t*, int w) {
         PL31OneWeightSum_B4_U8_Arm_16(static_cast<uint16_t*>(s), p, kPitch, w);
       }},
      {"one B8 32", 8, true, false,
       [](void* s, const uint8_t* p, const uint8_t*, int w) {
         PL31OneWeightSum_B8_U8_Arm_32(static_cast<uint32_t*>(s), p, kPitch, w);
       }},
      {"two B4 16", 4, false, true,
       [](void* s, const uint8_t* p, const uint8_t* q, int w) {
         PL31TwoWeightSum_B4_U8_Arm_16(static_cast<uint16_t*>(s), p, q, kPitch, w, 16 - w);
       }},
      {"two B8 16", 8, false, true,
       [](void* s, const uint8_t* p, const uint8_t* q, int w) {
         PL31TwoWeightSum_B8_U8_Arm_16(static_cast<uint16_t*>(s), p, q, kPitch, w, 16 - w);
       }},
  };
  for (const Case& c : cases) {
    for (int offset = 0; offset < 4; ++offset) {
      // Weights run from 11 to 14, and the paired kernels give the second source the remainder up
      // to 16, here 5 down to 2.
      const int weight = 11 + offset;
      std::vector<uint16_t> narrow(start.begin(), start.end());
      std::vector<uint32_t> wide(start.begin(), start.end());
      void* sums = c.wide ? static_cast<void*>(wide.data()) : static_cast<void*>(narrow.data());
      c.run(sums, a.data() + offset, b.data() + offset, weight);
      for (int y = 0; y < c.size; ++y) {
        for (int x = 0; x < c.size; ++x) {
          const int i = offset + y * kPitch + x;
          // Sums lie packed at the cell's own size, not at the source pitch: in a 4 x 4 cell the
          // sample (1, 2) is entry 9.
          const int k = y * c.size + x;
          const int expected = start[k] + weight * a[i] + (c.pair ? (16 - weight) * b[i] : 0);
          const int got = c.wide ? static_cast<int>(wide[k]) : narrow[k];
          ASSERT_EQ(got, expected) << c.name << " at " << x << "," << y << " offset " << offset;
        }
      }
      // A 4 x 4 kernel may touch only the first 16 sums; the other 48 must keep their start
      // values. For 8 x 8 the loop has nothing to check.
      for (int k = c.size * c.size; k < 64; ++k) {
        ASSERT_EQ(c.wide ? static_cast<int>(wide[k]) : narrow[k], start[k]) << c.name;
      }
    }
  }
}

TEST(NonLocalKernels, ReciprocalOutputsMatchTheRule) {
  const std::vector<uint8_t> source = random_bytes(kPitch * 8, 6);
  for (const int size : {8, 4}) {
    for (const int total : {16, 48, 255}) {
      std::vector<uint16_t> sums(64);
      std::mt19937 random(static_cast<uint32_t>(total));
      // Sums stay within 255 * total, the most that samples weighted to that total can reach; for
      // 255 that is 65025, which still fits 16 bits.
      for (uint16_t& s : sums) s = static_cast<uint16_t>(random() % (255 * total + 1));
      sums[0] = static_cast<uint16_t>(std::min(1592, 255 * total));  // 99, not 100, at T = 16.
      const int level = 40;
      // The sevens are guards: output starts at byte 1, so byte 0 and the byte right after the
      // first row must still be 7 afterwards.
      std::vector<uint8_t> out(kPitch * 8, 7);
      const auto kernel = size == 8 ? PL31ImgFromSum_B8_U8_U16_Arm : PL31ImgFromSum_B4_U8_U16_Arm;
      kernel(out.data() + 1, kPitch, source.data() + 1, kPitch, sums.data(), total, level);
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const int i = 1 + y * kPitch + x;
          // The mean comes from multiplying by a truncated reciprocal. For a total of 16 that is
          // 4095 and not 4096, so the exact half 1592 / 16 = 99.5 comes out as 99 where a true
          // division would round to 100.
          const int mean =
              static_cast<int>((int64_t{65535 / total} * (sums[y * size + x] + total / 2)) >> 16);
          // The level is the share of the source's difference from the mean that is kept, in
          // 256ths: source 200, mean 100 and level 40 give (4000 + 25600 + 128) >> 8 = 116.
          const int expected =
              std::clamp((level * (source[i] - mean) + 256 * mean + 128) >> 8, 0, 255);
          ASSERT_EQ(out[i], expected) << size << " " << total << " at " << x << "," << y;
        }
      }
      EXPECT_EQ(out[0], 7);
      EXPECT_EQ(out[1 + size], 7);
    }
  }
  uint16_t sums[16] = {1592};
  const uint8_t zeros[16] = {};
  uint8_t out[16] = {};
  // Level 0 removes the source from the result, leaving the bare mean of the first sum.
  PL31ImgFromSum_B4_U8_U16_Arm(out, 4, zeros, 4, sums, 16, 0);
  EXPECT_EQ(out[0], 99);
}

// The packed 4:2:2 layouts with the luma of a gray plane and chroma that must not move.
struct Packed {
  uint32_t format;
  int luma_byte[2];  // Of the first and the second pixel of a group of four bytes.
};
// The order matters: the tests use the same index for this table and for their kernel lists.
constexpr Packed kPackedLayouts[] = {
    {kSkinYuyv, {0, 2}}, {kSkinUyvy, {1, 3}}, {kSkinY1vy0u, {2, 0}}};

std::vector<uint8_t> pack(const std::vector<uint8_t>& gray, int width, int height,
                          const Packed& layout) {
  // Random bytes fill the whole row first, so the chroma positions hold varied values that would
  // show up in a result if a kernel read them as luma.
  std::vector<uint8_t> packed = random_bytes(size_t(width) * 2 * height, 9);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Two pixels share a group of four bytes: pixel 5 in UYVY is in group 2 and lands on byte 2
      // * 4 + 3 = 11.
      packed[y * 2 * width + 4 * (x / 2) + layout.luma_byte[x & 1]] = gray[y * width + x];
    }
  }
  return packed;
}

TEST(PackedLumaKernels, ReduceOfEveryLayoutMatchesTheRuleAtItsEdges) {
  constexpr int kW = 14, kH = 10;
  const std::vector<uint8_t> gray = random_bytes(kW * kH, 7);
  // Coordinates outside the image repeat the nearest edge sample. With even sizes only -1 occurs:
  // the last output column reads up to 2 * 6 + 1 = 13, which is still inside.
  auto luma = [&](int x, int y) {
    return int{gray[std::clamp(y, 0, kH - 1) * kW + std::clamp(x, 0, kW - 1)]};
  };
  // Braces with auto make an initializer_list, which has no index operator, hence begin()[l]
  // below.
  const auto blocks = {PL31ReduceYBlock_YUYV, PL31ReduceYBlock_UYVY, PL31ReduceYBlock_Y1VY0U};
  const auto rows = {PL31ReduceYRow_YUYV, PL31ReduceYRow_UYVY, PL31ReduceYRow_Y1VY0U};
  for (int l = 0; l < 3; ++l) {
    const std::vector<uint8_t> packed = pack(gray, kW, kH, kPackedLayouts[l]);
    std::vector<uint8_t> out(7 * 5, 0);
    blocks.begin()[l](packed.data(), 2 * kW, kW, kH, 0, 7, 0, 5, out.data(), 7);
    for (int j = 0; j < 5; ++j) {
      for (int i = 0; i < 7; ++i) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            // The 3 x 3 weights 1 2 1, 2 4 2, 1 2 1 sum to 16, so adding 8 and shifting by 4
            // rounds to nearest.
            sum += (dy == 0 ? 2 : 1) * (dx == 0 ? 2 : 1) * luma(2 * i + dx, 2 * j + dy);
          }
        }
        ASSERT_EQ(out[j * 7 + i], (sum + 8) >> 4) << l << " at " << i << "," << j;
      }
    }
    // The first row from its row kernel: the row above is the centre row again.
    std::vector<uint8_t> first(7, 0);
    // The column range is 1 to 7, so entry 0 must keep its zero and the comparison starts at entry
    // 1.
    rows.begin()[l](packed.data(), packed.data(), packed.data() + 2 * kW, kW, 1, 7, first.data());
    EXPECT_EQ(first[0], 0);
    EXPECT_TRUE(std::equal(first.begin() + 1, first.end(), out.begin() + 1)) << l;
    // Through the block entry the layout picks its kernel.
    SkinImage image = {
        kW, kH, kPackedLayouts[l].format, {2 * kW}, {const_cast<uint8_t*>(packed.data())}};
    PL31CB block{};
    const int32_t size[2] = {7, 5};
    ASSERT_EQ(PL31CB_Init_Ex(nullptr, &block, kBlockU8, nullptr, size, 7, 5), kOk);
    ASSERT_EQ(PL31ReduceYBlock(nullptr, &block, &image), kOk);
    for (int j = 0; j < 5; ++j) {
      // Rows are compared one by one because the allocated block has its own pitch, which need not
      // be 7.
      EXPECT_TRUE(
          std::equal(out.begin() + 7 * j, out.begin() + 7 * j + 7, block.data + j * block.pitch))
          << l << " row " << j;
    }
    PL31CB_Release(nullptr, &block);
  }
}

TEST(PackedLumaKernels, ExpandOfEveryLayoutMatchesTheRuleAndLeavesChroma) {
  constexpr int kW = 16, kH = 12, kCell = 4;
  const std::vector<uint8_t> gray = random_bytes(kW * kH, 10);
  // A coarse block over coarse columns -1..7 and rows -1..5: the last fine column and row of the
  // image have no coarse neighbour beyond and repeat the last one.
  const std::vector<uint8_t> coarse_bytes = random_bytes(10 * 8, 11);
  PL31CB coarse{};
  coarse.data = const_cast<uint8_t*>(coarse_bytes.data());
  coarse.format = kBlockU8;
  coarse.width = 9;
  coarse.height = 7;
  coarse.pitch = 10;
  // The data pointer addresses coarse sample (-1, -1), since the block carries one margin column
  // and row at its left and top.
  coarse.left = coarse.top = 1;
  coarse.image_width = kW / 2;
  coarse.image_height = kH / 2;
  // Mask weights 0, 1 (both untouched), 2, 128, 255, one per 4 x 4 pixels.
  std::vector<uint8_t> weights = {0, 1, 2,  128, 255, 200, 64, 30, 255, 2,
                                  1, 0, 90, 180, 250, 3,   77, 9,  10,  11};
  // Five columns and four rows for a 4 x 3 grid of cells: the packed kernels round to the nearest
  // weight, so pixel 14 already asks for column (14 + 2) / 4 = 4.
  const PL31B mask = {weights.data(), kBlockU8, 5, 4, 5};
  auto c = [&](int q, int k) {
    return int{coarse_bytes[(std::min(k, 5) + 1) * 10 + std::min(q, 7) + 1]};
  };
  // Even positions copy a coarse sample, positions odd in one direction average two, and those odd
  // in both average four, each rounded up at half. At x = 15 the right neighbour is column 7
  // again, so the average returns the sample itself.
  auto expansion = [&](int x, int y) {
    const int q = x / 2, k = y / 2;
    const bool odd_x = (x & 1) != 0, odd_y = (y & 1) != 0;
    return !odd_x && !odd_y ? c(q, k)
           : !odd_y         ? (c(q, k) + c(q + 1, k) + 1) >> 1
           : !odd_x         ? (c(q, k) + c(q, k + 1) + 1) >> 1
                            : (c(q, k) + c(q + 1, k) + c(q, k + 1) + c(q + 1, k + 1) + 2) >> 2;
  };
  auto expected = [&](int x, int y) {
    // Both pixels of a pair and both rows of a pair share one weight, that of the nearest cell:
    // columns 0 and 1 use weight column 0, columns 2 to 5 use column 1.
    const int gx = x & ~1, gy = y & ~1;
    const int v =
        weights[std::min((gy + kCell / 2) / kCell, 3) * 5 + std::min((gx + kCell / 2) / kCell, 4)];
    const int fine = gray[y * kW + x];
    if (v <= 1) return fine;
    const int e = expansion(x, y);
    // The weight shrinks the detail above the expansion: fine 200, expansion 100 and weight 128
    // give (12800 + 25600 + 128) >> 8 = 150. Even 255 keeps 1/256 of the difference.
    return std::clamp(((fine - e) * (256 - v) + e * 256 + 128) >> 8, 0, 255);
  };
  // A planar image takes the mask-blended expand: one weight per cell, 5 or less untouched, 250
  // or more the expansion itself.
  auto expected_planar = [&](int x, int y) {
    // The cell is found by plain division here, so pixel 2 uses weight column 0 where the packed
    // kernels already use column 1.
    const int v = weights[(y / kCell) * 5 + x / kCell];
    const int fine = gray[y * kW + x];
    const int e = expansion(x, y);
    if (v <= 5) return fine;
    if (v >= 250) return e;
    return std::clamp((e * 256 + (256 - v) * (fine - e) + 128) >> 8, 0, 255);
  };
  const auto kernels = {PL31ExpandYBlock_YUYV, PL31ExpandYBlock_UYVY, PL31ExpandYBlock_Y1VY0U};
  std::vector<uint8_t> planar = gray;
  const SkinImage gray_image = {kW, kH, kSkinGray, {kW}, {planar.data()}};
  ASSERT_EQ(PL31ExpandYBlock(&gray_image, &coarse, kCell, kCell, &mask), kOk);
  // Rounds 0 to 2 call the layout kernels directly; round 3 repeats YUYV through the block entry,
  // which has to reach the same result.
  for (int l = 0; l < 4; ++l) {
    std::vector<uint8_t> packed = pack(gray, kW, kH, kPackedLayouts[l % 3]);
    const std::vector<uint8_t> before = packed;
    if (l < 3) {
      ASSERT_EQ(kernels.begin()[l](packed.data(), 2 * kW, kW, kH, &coarse, kCell, kCell, &mask),
                kOk);
    } else {
      const SkinImage image = {kW, kH, kSkinYuyv, {2 * kW}, {packed.data()}};
      ASSERT_EQ(PL31ExpandYBlock(&image, &coarse, kCell, kCell, &mask), kOk);
    }
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const int group = y * 2 * kW + 4 * (x / 2);
        const int at = group + kPackedLayouts[l % 3].luma_byte[x & 1];
        ASSERT_EQ(packed[at], expected(x, y)) << l << " at " << x << "," << y;
        ASSERT_EQ(planar[y * kW + x], expected_planar(x, y)) << "planar at " << x << "," << y;
        for (int b = 0; b < 4; ++b) {
          // The two bytes of a group that hold no luma are chroma and must equal the bytes before
          // the call.
          if (b != kPackedLayouts[l % 3].luma_byte[0] && b != kPackedLayouts[l % 3].luma_byte[1]) {
            ASSERT_EQ(packed[group + b], before[group + b]);
          }
        }
      }
    }
  }
  const SkinImage other = {kW, kH, kSkinY8u4v4, {2 * kW}, {planar.data()}};
  EXPECT_EQ(PL31ExpandYBlock(&other, &coarse, kCell, kCell, &mask), kErrUnsupportedFormat);
}

}  // namespace
}  // namespace quarnel
