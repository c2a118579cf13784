// The level search that the outline models share, on a frame with one vertical edge and a
// classifier that scores a centred edge highest.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "landmarks/outline/level_search.h"

namespace quarnel {
namespace {

constexpr int kSide = 60;
constexpr int kEdge = 30;  // Columns before it are bright.

struct Frame {
  std::vector<uint8_t> gray_block, ii_block, sq_block, list_block;
  LevelFrame frame{};
  LutListRT* list = nullptr;
  Frame() {
    gray_block.resize(sizeof(ImageChar) + sizeof(uint8_t*) * kSide + kSide * kSide + 8);
    ii_block.resize(sizeof(ImageInt) + sizeof(int32_t*) * (kSide + 1) +
                    4 * (kSide + 1) * (kSide + 1) + 8);
    sq_block = ii_block;
    frame.image = makeImageChar_buff(gray_block.data(), kSide, kSide);
    frame.integral = makeImageInt_buff(ii_block.data(), kSide + 1, kSide + 1);
    frame.squared = makeImageInt_buff(sq_block.data(), kSide + 1, kSide + 1);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c) frame.image->rows[r][c] = c < kEdge ? 200 : 0;
    IntegImage(frame.image, frame.integral, frame.squared);
    // One left-minus-right feature over the 8 x 8 window; the score is its bin.
    list_block.resize(1024);
    list = makeLutListRT_buff(list_block.data(), 1, 32, 8, 8);
    WeakLUT* weak = list->items[0];
    *weak->feature = HaarFeature{0, 0, 0, 0, 0, 8, 8};
    configHaarFeatureBlocks(weak->feature, 1);
    weak->lo = 0;
    weak->hi = 100 * 65536;
    weak->scale = static_cast<int32_t>(32768.0f / 100.0f);
    for (int b = 0; b < 32; ++b) weak->lut[b] = static_cast<int16_t>(b);
  }
};

struct OnePoint {
  Shape2D* shape = makeShape2D(nullptr, 1);
  OnePoint(float x, float y) {
    shape->points[0] = x;
    shape->points[1] = y;
  }
  ~OnePoint() { freeShape2D(nullptr, &shape); }
};

TEST(OutlineLevelSearch, BestWindowMovesThePointOntoTheEdge) {
  Frame f;
  LutListRT* lists[1] = {f.list};
  const uint8_t on[1] = {1}, off[1] = {0};
  const int32_t half[1] = {6};
  const LevelPolicy best{8, PointChoice::kBest, 4, 4, 0, 0, 0, 0, false};
  OnePoint p(27, 20);
  ASSERT_EQ(search_level_points(nullptr, f.frame, lists, on, half, best, p.shape), 0);
  EXPECT_EQ(p.shape->points[0], kEdge);
  EXPECT_EQ(p.shape->points[1], 20 - 6 - 4 + 4);  // Ties keep the first row scanned.
  // Masked out, or without a list, the point stays; so does one that sees no edge.
  OnePoint q(27, 20);
  ASSERT_EQ(search_level_points(nullptr, f.frame, lists, off, half, best, q.shape), 0);
  EXPECT_EQ(q.shape->points[0], 27);
  LutListRT* none[1] = {nullptr};
  ASSERT_EQ(search_level_points(nullptr, f.frame, none, on, half, best, q.shape), 0);
  EXPECT_EQ(q.shape->points[0], 27);
  OnePoint far(10, 20);
  ASSERT_EQ(search_level_points(nullptr, f.frame, lists, on, half, best, far.shape), 0);
  EXPECT_EQ(far.shape->points[0], 10);
  // Near the frame's edge the corners start at 0 and end inside the image.
  OnePoint corner(2, 58);
  ASSERT_EQ(search_level_points(nullptr, f.frame, lists, on, half, best, corner.shape), 0);
  EXPECT_EQ(corner.shape->points[0], 2);
}

TEST(OutlineLevelSearch, VoteOfTheTenBestKeepsItsOffsets) {
  Frame f;
  LutListRT* lists[1] = {f.list};
  const uint8_t on[1] = {1};
  const int32_t half[1] = {6};
  // Ranked at the corner plus (1, 2), voted point at the mean plus (5, 5): the edge window's
  // corner 26 gives 32.
  const LevelPolicy vote{10, PointChoice::kVote, 0, 0, 1, 2, 5, 5, false};
  f.list->winWidth = f.list->winHeight = 10;
  f.list->items[0]->feature->width = 10;
  f.list->items[0]->feature->height = 10;
  OnePoint p(27, 20);
  ASSERT_EQ(search_level_points(nullptr, f.frame, lists, on, half, vote, p.shape), 0);
  EXPECT_EQ(p.shape->points[0], kEdge - 5 + 1 + 5);
  // One or two windows choose the best when the policy says so.
  const int32_t tight[1] = {0};
  const LevelPolicy few{10, PointChoice::kVote, 0, 0, 1, 2, 5, 5, true};
  OnePoint single(30, 20);
  ASSERT_EQ(search_level_points(nullptr, f.frame, lists, on, tight, few, single.shape), 0);
  EXPECT_EQ(single.shape->points[0], 30 - 5 + 1 + 5);
  EXPECT_EQ(single.shape->points[1], 20 - 5 + 2 + 5);
}

TEST(OutlineLevelSearch, WarpFollowsTheFitWithItsReversedRowWeights) {
  Frame source, target;
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      source.frame.image->rows[r][c] = static_cast<uint8_t>(r * 4 + c);
  Shape2D* mean = makeShape2D(nullptr, 3);
  Shape2D* current = makeShape2D(nullptr, 3);
  Shape2D* framed = makeShape2D(nullptr, 3);
  const float m[6] = {10, 10, 40, 10, 25, 40};
  std::memcpy(mean->points, m, sizeof m);
  for (int c = 0; c < 6; ++c) current->points[c] = m[c] + (c % 2 ? 3.0f : 5.0f);
  float sim[4];
  warp_level(source.frame.image, mean, current, framed, target.frame, sim);
  EXPECT_NEAR(sim[2], 5, 1e-4);
  EXPECT_NEAR(framed->points[4], 25, 1e-4);
  // Whole-pixel shift (5, 3): frame pixel (j, i) reads source row i + 3 + 1, column j + 5.
  EXPECT_EQ(target.frame.image->rows[10][20], source.frame.image->rows[14][25]);
  EXPECT_EQ(target.frame.integral->rows[1][1], target.frame.image->rows[0][0]);
  freeShape2D(nullptr, &mean);
  freeShape2D(nullptr, &current);
  freeShape2D(nullptr, &framed);
}

}  // namespace
}  // namespace quarnel
