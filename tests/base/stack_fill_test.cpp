// Base's 4-connected stack fill against the plain walks that the seed fills and the flagged
// regions had before it, each run through the fill's own driver, and against the neck fade's
// region fill, which marks a pixel as it pushes it, over random masks, seeds and rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/mask/fill.h"
#include "base/mask/seed_fill.h"
#include "base/mask/stack_fill.h"
#include "base/mask_support.h"
#include "base/seeds/flagged_region.h"
#include "base/seeds/seeds.h"

namespace quarnel {
namespace {

// The seed fills' walk as it was written before base's stack fill: a written pixel pushes its
// neighbours, left into the slot it was taken from, then right, up and down, but only while that
// slot lies below capacity - 4.
struct PlainSeedWalk {
  // Nothing is marked on pushing, so a pixel can be on the stack several times; visit has to
  // return false for one already written, or the walk would not end. The guard keeps pushes in
  // bounds: the highest slot that may push is capacity - 5, and its four pushes end at capacity -
  // 2. With a capacity of 4 or less only the seed is visited.
  template <typename Visit>
  void operator()(StackPoint<int16_t>* stack, int64_t capacity, Point seed, int width, int height,
                  Visit&& visit) const {
    int64_t top = 0;
    stack[top++] = {static_cast<int16_t>(seed.x), static_cast<int16_t>(seed.y)};
    while (top > 0) {
      const int64_t slot = --top;
      // Both coordinates are read out before pushing, because the first push overwrites this slot.
      const int x = stack[slot].x;
      const int y = stack[slot].y;
      // The visit comes before the room test, so a pixel taken from a high slot is still written
      // and only its neighbours are given up. A fill can therefore stop short, and the walk under
      // test must stop at the same pixels.
      if (!visit(x, y) || slot >= capacity - 4) continue;
      const auto push = [&](int to_x, int to_y) {
        stack[top++] = {static_cast<int16_t>(to_x), static_cast<int16_t>(to_y)};
      };
      if (x > 0) push(x - 1, y);
      if (x < width - 1) push(x + 1, y);
      if (y > 0) push(x, y - 1);
      if (y < height - 1) push(x, y + 1);
    }
  }
};

// The flagged regions' walk as it was written before base's stack fill: the open neighbours
// below, left, right and above, each inside the reach on its own side, while the taken slot lies
// below capacity - 4.
struct PlainFlaggedWalk {
  // The open test runs when a neighbour is pushed and visit runs when it is taken. Two neighbours
  // can push the same pixel in between, so visit must judge it again.
  template <typename Open, typename Visit>
  void operator()(StackPoint<int16_t>* stack, int64_t capacity, Point seed, const Rect& reach,
                  Open&& open, Visit&& visit) const {
    int64_t top = 0;
    stack[top++] = {static_cast<int16_t>(seed.x), static_cast<int16_t>(seed.y)};
    while (top > 0) {
      // This is a copy, since the first push below reuses the slot. After the decrement top equals
      // the taken slot, so the guard is the same as in the seed walk.
      const StackPoint<int16_t> at = stack[--top];
      const int x = at.x, y = at.y;
      if (!visit(x, y) || top >= capacity - 4) continue;
      const auto consider = [&](int to_x, int to_y) {
        if (open(to_x, to_y)) {
          stack[top++] = {static_cast<int16_t>(to_x), static_cast<int16_t>(to_y)};
        }
      };
      if (y + 1 < reach.bottom) consider(x, y + 1);
      if (x > reach.left) consider(x - 1, y);
      if (x + 1 < reach.right) consider(x + 1, y);
      if (y > reach.top) consider(x, y - 1);
    }
  }
};

// Each mask draws its own share of zeros, from 0 to 99 percent, so both dense and nearly empty
// masks occur. The other pixels get 1 to levels, which must fit in a byte.
void scatter(std::mt19937& random, TestMask& mask, int levels) {
  const int open = static_cast<int>(random() % 100);
  for (int y = 0; y < mask->height; ++y)
    for (int x = 0; x < mask->width; ++x)
      mask.at(x, y) = static_cast<int>(random() % 100) < open ? 0 : 1 + random() % levels;
}

// The rectangle is never empty and stays inside: right is at least left + 1 and at most left + 1 +
// (width - left - 1) = width. Both sizes must be at least 1, or the remainder would divide by
// zero.
Rect random_rect(std::mt19937& random, int width, int height) {
  const int left = static_cast<int>(random() % width), top = static_cast<int>(random() % height);
  return {left, top, left + 1 + static_cast<int>(random() % (width - left)),
          top + 1 + static_cast<int>(random() % (height - top))};
}

int32_t plus_one(int32_t pixel, int32_t) { return pixel + 1; }

TEST(StackFill, SeedFillsMatchTheirPlainBody) {
  std::mt19937 random(40);
  for (int trial = 0; trial < 600; ++trial) {
    // Sizes start at 1, so single pixels, rows and columns are covered as well.
    const int width = 1 + static_cast<int>(random() % 60),
              height = 1 + static_cast<int>(random() % 50);
    TestMask mask(width, height), plain(width, height);
    scatter(random, mask, 2);
    mask->valid = trial % 3 ? Rect{0, 0, width, height} : random_rect(random, width, height);
    // The fills write into the mask they search, so each side needs its own copy of the pixels.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) plain.at(x, y) = mask.at(x, y);
    plain->valid = mask->valid;
    const int x = static_cast<int>(random() % width), y = static_cast<int>(random() % height);
    // Even trials test against the fixed key 2; odd ones pass no test and take the seed's own
    // value as the key. The changed value is tried only in trials 1, 5, 9 and so on, which are
    // odd.
    const PixelTest test = trial % 2 ? nullptr : qfmfunIsLess;
    const int32_t key = trial % 2 ? mask.at(x, y) : 2;
    const PixelValue value_of = trial % 4 == 1 ? plus_one : nullptr;
    if (trial % 5 < 3) {
      // Both sides run the same driver and differ only in the walk handed to it, so a mismatch
      // points to the order or the room rule of the walk.
      ASSERT_EQ(PL31MaskFillBySeed(nullptr, mask.get(), x, y, test, key, value_of, 3),
                mask_fill_by_seed_with(PlainSeedWalk{}, nullptr, plain.get(), x, y, test, key,
                                       value_of, 3))
          << trial;
      EXPECT_EQ(mask->valid, plain->valid) << trial;
    } else {
      TestMask limit(width, height);
      // The limit is drawn even in trials that pass none, so the random sequence does not depend
      // on that choice.
      scatter(random, limit, 1);
      const MakeupMask source = mask.makeup(), plain_source = plain.makeup();
      const MakeupMask limit_mask = limit.makeup();
      const MakeupMask* limit_of = trial % 2 ? &limit_mask : nullptr;
      Rect box{}, plain_box{};
      // Source and destination are the same mask, so the fill works in place and the pixel
      // comparison after the branches serves both kinds of fill.
      ASSERT_EQ(qfmMaskFillBySeedEx(nullptr, &source, &source, &box, limit_of, x, y, test, key,
                                    nullptr, 3),
                makeup_fill_by_seed_with(PlainSeedWalk{}, nullptr, &plain_source, &plain_source,
                                         &plain_box, limit_of, x, y, test, key, nullptr, 3))
          << trial;
      EXPECT_EQ(box, plain_box) << trial;
    }
    ASSERT_EQ(mask.rows(), plain.rows()) << trial;
  }
}

TEST(StackFill, FlaggedRegionsMatchTheirPlainBody) {
  std::mt19937 random(43);
  for (int trial = 0; trial < 200; ++trial) {
    const int width = 1 + static_cast<int>(random() % 60),
              height = 1 + static_cast<int>(random() % 50);
    TestMask flagged(width, height), plain(width, height);
    scatter(random, flagged, 120);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Doubling leaves bit 0 clear, which stands for not yet visited, and keeps zeros at zero.
        // With 120 levels the largest value is 240, which still fits in a byte.
        flagged.at(x, y) = static_cast<uint8_t>(flagged.at(x, y) * 2);
        plain.at(x, y) = flagged.at(x, y);
      }
    flagged->valid = plain->valid = random_rect(random, width, height);
    TestMask region(width, height), plain_region(width, height);
    int32_t row = 0, plain_row = 0;
    // Regions are taken until none is left, and the last, empty call is compared too. The row is
    // kept across calls while the sums start afresh.
    for (int found = 1; found > 0;) {
      int32_t sum = 0, plain_sum = 0;
      found = PL31CatchEachConnectedMask(nullptr, flagged.get(), region.get(), &row, &sum);
      ASSERT_EQ(found, catch_region_with(PlainFlaggedWalk{}, nullptr, plain.get(),
                                         plain_region.get(), &plain_row, &plain_sum))
          << trial;
      ASSERT_EQ(row, plain_row);
      ASSERT_EQ(sum, plain_sum);
      ASSERT_EQ(region->valid, plain_region->valid);
      ASSERT_EQ(region.rows(), plain_region.rows());
      // The flagged masks must agree after each region, as their visited bits decide what the next
      // call finds.
      ASSERT_EQ(flagged.rows(), plain.rows());
    }
  }
}

// A region as the seed starts it: the seed marked, and the box.
struct MarkedRegion {
  MarkedRegion(const TestMask& mask, Point seed)
      : width(mask.get()->width),
        marks(static_cast<size_t>(width) * mask.get()->height),
        box{seed.x, seed.y, seed.x, seed.y} {
    marked(seed.x, seed.y) = 255;
  }
  // Unchecked access by rows; callers test the bounds first.
  uint8_t& marked(int32_t x, int32_t y) { return marks[y * width + x]; }

  // Must stay declared before marks, whose size is computed from it during construction.
  int32_t width;
  std::vector<uint8_t> marks;
  // Pixels in the order they leave the stack, so that the comparison covers the walk's order and
  // not just its result.
  std::vector<Point> taken;
  Rect box;  // Inclusive.
};

// 4-connected from a set seed, marking each pixel as it is pushed: left, right, up, then down,
// each only while the stack holds fewer than its size - 2 entries.
MarkedRegion plain_neck_region(TestMask& mask, Point seed) {
  const int32_t w = mask->width, h = mask->height;
  MarkedRegion region(mask, seed);
  std::vector<Point> stack(static_cast<size_t>(w) * h);
  auto marked = [&](int32_t x, int32_t y) -> uint8_t& { return region.marked(x, y); };
  Rect& box = region.box;
  int32_t top = 0;
  stack[top++] = seed;
  while (top > 0) {
    const Point p = stack[--top];
    region.taken.push_back(p);
    box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
           std::max(box.bottom, p.y)};
    const Point next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
    for (const Point& n : next) {
      // Room is tested before the pixel is marked, so a neighbour refused for lack of room stays
      // unmarked and can be reached from another side. In a mask of 3 by 1 with the seed in the
      // middle, the left pixel is pushed, the right is refused as 1 + 3 > 3, and the region ends
      // with two pixels.
      if (n.x < 0 || n.x >= w || n.y < 0 || n.y >= h ||
          top + 3 > static_cast<int64_t>(stack.size())) {
        continue;
      }
      if (mask.at(n.x, n.y) == 0 || marked(n.x, n.y) != 0) continue;
      marked(n.x, n.y) = 255;
      stack[top++] = n;
    }
  }
  return region;
}

MarkedRegion neck_region(TestMask& mask, Point seed) {
  const int32_t w = mask->width, h = mask->height;
  MarkedRegion region(mask, seed);
  std::vector<Point> stack(static_cast<size_t>(w) * h);
  auto marked = [&](int32_t x, int32_t y) -> uint8_t& { return region.marked(x, y); };
  Rect& box = region.box;
  // Returns true for each pixel, because wanted has already marked it and let it in just once.
  auto visit = [&](int32_t x, int32_t y) {
    region.taken.push_back({x, y});
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
           std::max(box.bottom, y)};
    return true;
  };
  // Accepting a pixel also marks it, so the fill may ask only when it has room to push. Asking
  // with a full stack would leave a marked pixel that is never taken, and the marks would differ
  // from the plain walk's.
  auto wanted = [&](int32_t x, int32_t y) {
    if (x < 0 || x >= w || y < 0 || y >= h || mask.at(x, y) == 0 || marked(x, y) != 0) {
      return false;
    }
    marked(x, y) = 255;
    return true;
  };
  // The order and the reserve of 2 correspond to the plain walk's left, right, up, down and its
  // limit of size - 2 entries.
  stack_fill_with(PointEntries<Point>{stack.data()}, static_cast<int64_t>(stack.size()), seed.x,
                  seed.y, visit, wanted, FillOrder::kLeftFirst, per_push(2));
  return region;
}

TEST(StackFill, MarkingOnPushMatchesItsPlainBody) {
  std::mt19937 random(44);
  for (int trial = 0; trial < 600; ++trial) {
    // Masks of a few pixels, where the stack runs full, as well as larger ones.
    const int side = trial % 2 ? 3 : 30;
    const int width = 1 + static_cast<int>(random() % side),
              height = 1 + static_cast<int>(random() % side);
    TestMask mask(width, height);
    scatter(random, mask, 1);
    // Half of the small masks are made solid, which gives the most pushes for their size.
    if (trial % 4 == 1) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) mask.at(x, y) = 1;
    }
    const Point seed = {static_cast<int32_t>(random() % width),
                        static_cast<int32_t>(random() % height)};
    // Both walks take the seed without testing it, so it has to be set.
    mask.at(seed.x, seed.y) = 1;
    const MarkedRegion expected = plain_neck_region(mask, seed);
    const MarkedRegion region = neck_region(mask, seed);
    ASSERT_EQ(region.marks, expected.marks) << trial;
    ASSERT_EQ(region.box, expected.box) << trial;
    // The lengths must match before the entries are compared by index.
    ASSERT_EQ(region.taken.size(), expected.taken.size()) << trial;
    for (size_t i = 0; i < region.taken.size(); ++i) {
      ASSERT_EQ(region.taken[i].x, expected.taken[i].x) << trial;
      ASSERT_EQ(region.taken[i].y, expected.taken[i].y) << trial;
    }
  }
}

}  // namespace
}  // namespace quarnel
