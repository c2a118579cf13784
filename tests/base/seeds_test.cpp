/*
 * Checks how colour seeds are sampled from a face rectangle, reduced to a middle colour, filtered
 * and sorted, how connected regions are taken out of a flagged mask, and how a mask is smoothed.
 * The seed tests work on a fixed-size list that the called functions fill or reorder in place.
 * Expected values are worked out by hand or recomputed with a loop, a sort or a direct smoothing
 * call. In the region test the order of calls matters, because the row and the flag bits carry
 * over from one call to the next.
 */
#include "base/seeds/seeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/colour/colour.h"
#include "base/image/image.h"
#include "base/mask_support.h"
#include "base/resize/resize.h"
#include "common/frame.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// Each part must lie in 0 to 255, as a larger one would spill into its neighbour; yuv(100, 110,
// 150) is 0x646E96.
constexpr uint32_t yuv(int y, int u, int v) { return static_cast<uint32_t>(y) << 16 | u << 8 | v; }

// Room for every grid point.
struct Seeds {
  Point16 points[256];
  uint32_t colours[256];
  // The list points into this very object, so a copied Seeds would still refer to the arrays it
  // was copied from. The count starts at -1, so a 0 read later was written by a call.
  SeedList list{points, colours, -1};
};

Frame uniform(Layout layout, int width, int height, uint32_t word) {
  Frame frame(layout, width, height, 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) set_pixel(frame.view(), x, y, word);
  }
  return frame;
}

TEST(Seeds, SkinSamplesInsideTheFaceEllipse) {
  const Frame skin = uniform(Layout::kYuv, 40, 40, yuv(100, 110, 150));
  const SkinImage image = skin.skin();
  Seeds seeds;
  const Rect face{0, 0, 32, 32};  // Grid steps of 2; with margin 2 columns 4..26, rows 4..28.
  ASSERT_EQ(PL31GenerateSeeds(&image, &face, &seeds.list, 2), kOk);
  // The margin of 2 takes 4 pixels off each half of 16, which leaves semi-axes of 12 with the
  // square 144. Weights are fixed point with 2^30 as one, and the division rounds down, so a point
  // on the ellipse itself counts: 12 pixels out weighs 7456540 * 144 = 1073741760, 64 below the
  // limit.
  int inside = 0;
  for (int y = 4; y <= 28; y += 2) {
    // Columns stop before 28 while rows include it, so (16, 28) is a grid point and (28, 16) is
    // not, though both lie on the ellipse.
    for (int x = 4; x < 28; x += 2) {
      inside += (int64_t{1} << 30) / 144 * (x - 16) * (x - 16) +
                    (int64_t{1} << 30) / 144 * (y - 16) * (y - 16) <=
                int64_t{1} << 30;
    }
  }
  EXPECT_EQ(seeds.list.count, inside);
  EXPECT_EQ(seeds.colours[0], yuv(100, 110, 150));
  EXPECT_EQ(seeds.points[0].y, 4);
  // In row 4 the vertical part uses up all but 64 of the limit, which leaves the centre column as
  // the row's one sample.
  EXPECT_EQ(seeds.points[0].x, 16);

  // Semi-axes of 16 put the grid's corners at weights of 2^30 + 2^30, which must not wrap.
  const Frame large = uniform(Layout::kYuv, 60, 60, yuv(100, 110, 150));
  const SkinImage large_image = large.skin();
  const Rect offset{10, 10, 42, 42};
  ASSERT_EQ(PL31GenerateSeeds(&large_image, &offset, &seeds.list, 0), kOk);
  for (int index = 0; index < seeds.list.count; ++index) {
    // The rectangle's centre is (26, 26). Its corner (10, 10) weighs 2^31, which in 32 signed bits
    // would turn negative and pass for a point inside.
    const int dx = seeds.points[index].x - 26, dy = seeds.points[index].y - 26;
    EXPECT_LE(dx * dx + dy * dy, 256) << index;
  }
  const Rect narrow{0, 0, 4, 32};  // Width within twice the margin.
  // A face without room for a grid succeeds with no seeds, unlike a face whose samples all fail
  // the skin test, which gives -1001 in the next test.
  EXPECT_EQ(PL31GenerateSeeds(&image, &narrow, &seeds.list, 2), kOk);
  EXPECT_EQ(seeds.list.count, 0);
}

TEST(Seeds, TheSkinTestOfASample) {
  // The first case is the base for several others: changing only v to 127 or 190, or only the luma
  // to 31, turns an accepted sample into a rejected one.
  const struct {
    uint32_t colour;
    bool skin;
  } cases[] = {
      {yuv(100, 128, 128), true},  {yuv(100, 128, 127), false}, {yuv(100, 141, 150), false},
      {yuv(100, 128, 190), false}, {yuv(31, 128, 128), false},  {yuv(100, 75, 128), true},
      {yuv(100, 130, 129), false},
  };
  const Rect face{0, 0, 32, 32};
  for (const auto& [colour, skin] : cases) {
    // With one colour throughout, each sample gets the same verdict, and the coarser chroma of
    // I420 changes nothing.
    const Frame frame = uniform(Layout::kI420, 34, 34, colour);
    const SkinImage image = frame.skin();
    Seeds seeds;
    EXPECT_EQ(PL31GenerateSeeds(&image, &face, &seeds.list, 1), skin ? kOk : -1001) << colour;
    EXPECT_EQ(seeds.list.count > 0, skin);
  }
  // A B, G, R image is sampled as its colour.
  const uint8_t red = 200, green = 140, blue = 110;
  uint32_t expected = 0;
  PL31RGB2YUV(red << 16 | green << 8 | blue, &expected);
  // The frame's word has blue in the high byte, 0x6E8CC8, while the converter above takes red
  // there, 0xC88C6E. Reading the channels in the wrong order would give another colour.
  const Frame bgr = uniform(Layout::kBgr, 34, 34, blue << 16 | green << 8 | red);
  const SkinImage image = bgr.skin();
  Seeds seeds;
  ASSERT_EQ(PL31GenerateSeeds(&image, &face, &seeds.list, 1), kOk);
  EXPECT_EQ(seeds.colours[0], expected);
}

TEST(Seeds, MidColourTakesTheMedianLumaAndTheFullestBins) {
  // Sorted lumas are 10, 50, 200, so the median is 50, taken from a different sample than the
  // chroma. The two close samples outvote the third for u and v.
  const uint32_t three[] = {yuv(10, 110, 150), yuv(200, 111, 151), yuv(50, 40, 20)};
  EXPECT_EQ(PL31MidColor(nullptr, three, 3), yuv(50, 110, 150));
  // Of an even number the upper middle is taken: index 2 / 2 = 1 of 10, 200.
  EXPECT_EQ(PL31MidColor(nullptr, three, 2) >> 16, 200u);
  EXPECT_EQ(PL31MidColor(nullptr, three, 0), 0u);
  std::vector<uint32_t> many(3000);
  for (size_t index = 0; index < many.size(); ++index) {
    many[index] = yuv(static_cast<int>(index % 256), index % 3 ? 60 : 100, 130);
  }
  // Lumas 0 to 183 occur 12 times each, so sorted place 1500 holds 1500 / 12 = 125. For u, 2000
  // samples of 60 beat 1000 of 100; the expected 62, like 110 and 130, fits bins four wide
  // answered by their start plus 2.
  EXPECT_EQ(PL31MidColor(nullptr, many.data(), 3000), yuv(125, 62, 130));
  TestPool tiny(64);
  // Failing to get scratch memory gives the same 0 as an empty list, so a caller can't tell the
  // two apart by the result.
  EXPECT_EQ(PL31MidColor(tiny.handle(), many.data(), 3000), 0u);
}

TEST(Seeds, FilteringKeepsTheNearestNinetyPercent) {
  Seeds seeds;
  for (int index = 0; index < 10; ++index) {
    seeds.points[index] = {static_cast<int16_t>(index), 0};
    seeds.colours[index] = yuv(100, 120 + (9 - index), 150);  // Distances 2 k^2, farthest first.
  }
  seeds.list.count = 10;
  ASSERT_EQ(PL31FilterSeeds(nullptr, yuv(100, 120, 150), &seeds.list, 0), kOk);
  ASSERT_EQ(seeds.list.count, 9);
  // The seeds come back sorted by distance. Seed 9 matches the colour exactly and leads, and seed
  // 0, at 2 * 9 * 9 = 162, is the one dropped.
  EXPECT_EQ(seeds.points[0].x, 9);
  EXPECT_EQ(seeds.points[8].x, 1);

  // Distances 0, 2, 8, 18, 32, 703 (bright), 578, 648, 722, 800: the farthest goes with the
  // 90%, thinning by 4 x the number kept drops 2, and of the rest beyond 512 only the bright stays.
  const uint32_t colours[] = {yuv(100, 120, 150), yuv(100, 121, 150), yuv(100, 122, 150),
                              yuv(100, 123, 150), yuv(100, 124, 150), yuv(250, 120, 150),
                              yuv(100, 137, 150), yuv(100, 138, 150), yuv(100, 139, 150),
                              yuv(100, 140, 150)};
  // The listed distances fit a luma difference squared over 32 plus twice the chroma difference
  // squared: 150 * 150 / 32 = 703 and 2 * 17 * 17 = 578.
  std::copy(std::begin(colours), std::end(colours), seeds.colours);
  seeds.list.count = 10;
  ASSERT_EQ(PL31FilterSeeds(nullptr, yuv(100, 120, 150), &seeds.list, 4), kOk);
  ASSERT_EQ(seeds.list.count, 5);
  // The survivors are at distances 0, 8, 18, 32 and 703, in that order.
  EXPECT_EQ(seeds.colours[1], yuv(100, 122, 150));
  EXPECT_EQ(seeds.colours[4], yuv(250, 120, 150));
  TestPool tiny(32);
  seeds.list.count = 100;
  EXPECT_EQ(PL31FilterSeeds(tiny.handle(), 0, &seeds.list, 0), kErrOutOfMemory);
  // On failure the list keeps its length.
  EXPECT_EQ(seeds.list.count, 100);
}

TEST(Seeds, SortingTakesTheFirstOfEqualDistances) {
  Seeds seeds;
  int32_t distances[] = {5, 3, 5, 3};
  for (int index = 0; index < 4; ++index) {
    seeds.points[index] = {static_cast<int16_t>(index), 0};
    seeds.colours[index] = static_cast<uint32_t>(index);
  }
  seeds.list.count = 4;
  // The distances are swapped together with the seeds. The first pass swaps places 0 and 1, the
  // second places 1 and 3, which leaves the seeds in the order 1, 3, 2, 0.
  PL31SortSeeds(&seeds.list, distances);
  EXPECT_EQ(seeds.points[0].x, 1);
  EXPECT_EQ(seeds.points[1].x, 3);
  EXPECT_EQ(seeds.colours[2], 2u);  // Selection swaps moved seed 0 behind seed 2.
  EXPECT_EQ(distances[3], 5);
}

TEST(Seeds, SelectionHelpers) {
  const uint16_t bins[] = {3, 7, 7, 1};
  EXPECT_EQ(PL31FindMaxIndex(bins, 4, 32), 1);
  EXPECT_EQ(PL31FindMaxIndex(bins, 1, 32), 0);
  // The last argument has to suit the element type: these 16-bit bins are accepted with 32 and
  // answered with -1 for 16.
  EXPECT_EQ(PL31FindMaxIndex(bins, 4, 16), -1);
  std::mt19937 random(5);
  for (int count : {1, 2, 7, 64, 301}) {
    std::vector<uint16_t> words(count);
    std::vector<uint8_t> bytes(count);
    for (int index = 0; index < count; ++index) {
      // Only 40 different values, so the longer lists are full of duplicates.
      words[index] = static_cast<uint16_t>(random() % 40);
      bytes[index] = static_cast<uint8_t>(random());
    }
    // The reference is sorted from copies made beforehand, so it holds even if the selection
    // reorders its input.
    auto sorted_words = words;
    auto sorted_bytes = bytes;
    std::ranges::sort(sorted_words);
    std::ranges::sort(sorted_bytes);
    EXPECT_EQ(PL31FindMidian(words.data(), count, 32), sorted_words[count / 2]);
    EXPECT_EQ(PL31FindMidian(bytes.data(), count, 16), sorted_bytes[count / 2]);
  }
  uint16_t values[] = {9, 1, 8, 2, 5};
  const int at = PL31PartitionU16(values, 0, 4);
  // Both bounds are inclusive. The pivot 5 has two smaller values, 1 and 2, and so ends at index
  // 2.
  EXPECT_EQ(at, 2);
  EXPECT_EQ(values[at], 5);
  EXPECT_TRUE(std::all_of(values, values + at, [](uint16_t v) { return v <= 5; }));
  EXPECT_EQ(PL31FindMidian(values, 5, 8), -1);
}

TEST(Seeds, RegionsComeOutOneAtATime) {
  TestMask flagged({"000000", "0cc000", "0c0000", "000060", "000066"});
  flagged.at(1, 1) = 200;
  flagged.at(2, 1) = flagged.at(1, 2) = 254;  // Bit 0 clear: not yet visited.
  // Right and bottom are exclusive, so row 4 and column 5 lie outside although the second region
  // has pixels there.
  flagged->valid = {1, 1, 5, 4};
  TestMask region(6, 5);
  TestPool pool(4096);
  int32_t row = 0, sum = 0;
  EXPECT_EQ(PL31CatchEachConnectedMask(pool.handle(), flagged.get(), region.get(), &row, &sum), 3);
  EXPECT_EQ(sum, 200 + 254 + 254);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(region->valid, (Rect{1, 1, 3, 3}));
  EXPECT_EQ(region.at(1, 1), 200);
  // Taking a region sets bit 0 of its pixels in the flagged mask, which keeps later calls from
  // finding it again; the region mask gets the value without the bit.
  EXPECT_EQ(flagged.at(1, 1), 201);
  // The second region reaches past the valid rectangle's bottom and is clipped to it.
  EXPECT_EQ(PL31CatchEachConnectedMask(pool.handle(), flagged.get(), region.get(), &row, nullptr),
            3);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(region->valid, (Rect{4, 3, 5, 4}));
  // The region mask is emptied of the previous region before the next is written.
  EXPECT_EQ(region.at(1, 1), 0);
  // Only the reported rectangle is clipped: this pixel outside it is still written and is one of
  // the 3 counted.
  EXPECT_EQ(region.at(5, 4), 6);
  EXPECT_EQ(PL31CatchEachConnectedMask(pool.handle(), flagged.get(), region.get(), &row, &sum), 0);
  EXPECT_TRUE(pool.is_all_free());

  PL31ClearMaskFlag(flagged.get());
  EXPECT_EQ(flagged.at(1, 1), 200);
  // The clearing has to cover pixels outside the valid rectangle too.
  EXPECT_EQ(flagged.at(5, 4), 6);
  EXPECT_TRUE(flagged.padding_intact());
  // The search starts at the given row, so it must go back to 0 for the first region to be found
  // again.
  row = 0;
  EXPECT_EQ(PL31CatchEachConnectedMask(pool.handle(), flagged.get(), region.get(), &row, &sum), 3);
  TestPool tiny(32);
  // The second region is still unvisited, so this 0 comes from the lack of memory and not from an
  // exhausted mask.
  EXPECT_EQ(PL31CatchEachConnectedMask(tiny.handle(), flagged.get(), region.get(), &row, &sum), 0);
}

TEST(Seeds, MaskSmoothingGrowsTheRectangleAndSmoothsInside) {
  TestMask source(9, 8), destination(9, 8), expected(9, 8);
  for (int y = 2; y < 4; ++y) {
    for (int x = 3; x < 6; ++x) source.at(x, y) = expected.at(x, y) = 240;
  }
  source->valid = {3, 2, 6, 4};
  EXPECT_EQ(PL31SmoothMask(nullptr, source.get(), destination.get(), 4), kOk);
  // The rectangle grows by half the window, 4 / 2 = 2, on each side.
  EXPECT_EQ(destination->valid, (Rect{1, 0, 8, 6}));
  EXPECT_EQ(source->valid, (Rect{3, 2, 6, 4}));
  uint8_t* corner = &expected.at(1, 0);
  // The reference smooths just the grown rectangle, 7 by 6 from (1, 0), in place.
  ASSERT_EQ(PL31SmoothBlock(nullptr, corner, expected->pitch, kBlockU8, corner, expected->pitch,
                            kBlockU8, 7, 6, 4),
            kOk);
  EXPECT_EQ(destination.rows(), expected.rows());
  EXPECT_GT(destination.at(2, 1), 0);
  EXPECT_EQ(destination.at(0, 1), 0);  // Outside the grown rectangle.
  EXPECT_TRUE(destination.padding_intact());

  // In place, with a window as large as the area: nothing is smoothed, the rectangle still grows.
  EXPECT_EQ(PL31SmoothMask(nullptr, source.get(), source.get(), 8), kOk);
  // Growing by 4 would give {-1, -2, 10, 8}, which is cut to the mask.
  EXPECT_EQ(source->valid, (Rect{0, 0, 9, 8}));
  EXPECT_EQ(source.at(3, 2), 240);
}

}  // namespace
}  // namespace quarnel
