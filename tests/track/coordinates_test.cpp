// Detection-to-frame coordinates for every preparation mode, and the track-table upkeep.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "track/candidates.h"

namespace quarnel {
namespace {

// The geometry that creation gives a 640 x 480 frame at scale 16.
TrackerEngine vga_engine() {
  // Each zoom is paired with its inverse in Q10: 4096 is 4.0 and 256 is 0.25. The origins centre a
  // 160 x 120 window at its zoom: at 3.0 it covers 480 x 360, leaving (640 - 480) / 2 = 80 and
  // (480 - 360) / 2 = 60.
  TrackerEngine engine{};
  engine.width = 640;
  engine.height = 480;
  engine.zoomQ10 = 4096;
  engine.unzoomQ10 = 256;
  engine.fineZoomQ10 = 2048;
  engine.fineUnzoomQ10 = 512;
  engine.midZoomQ10 = 3072;
  engine.midUnzoomQ10 = 341;
  engine.fineOriginX = 160;
  engine.fineOriginY = 120;
  engine.midOriginX = 80;
  engine.midOriginY = 60;
  // Both quadrants start at -1, none chosen; the quadrant cases below set them.
  engine.detectQuadrant = -1;
  engine.trackQuadrant = -1;
  return engine;
}

TEST(TrackCoordinates, EveryPreparationMode) {
  const struct {
    int32_t mode, full_search, detect_quadrant, track_quadrant;
    // The expected x, y and side in the frame for a detection at (10, 20) of side 20. Origins are
    // added to x and y but never to the side: mid scale gives 80 + 3 * 10, 60 + 3 * 20 and 3 * 20.
    int32_t image[3];
  } cases[] = {
      {kPrepFullFrame, 1, -1, -1, {40, 80, 80}},
      {kPrepMidScale, 1, -1, -1, {80 + 30, 60 + 60, 60}},
      {kPrepFineCrop, 0, -1, -1, {160 + 20, 120 + 40, 40}},
      {kPrepQuadrant, 1, 0, 3, {20, 40, 40}},              // Full search: the detect quadrant.
      {kPrepQuadrant, 0, 0, 3, {320 + 20, 240 + 40, 40}},  // Otherwise the track quadrant.
      {kPrepQuadrant, 1, 2, 0, {320 + 20, 40, 40}},        // Bit 1: the right half.
      {kPrepQuadrant, 1, 1, 0, {20, 240 + 40, 40}},        // Bit 0: the lower half.
  };
  for (const auto& c : cases) {
    TrackerEngine engine = vga_engine();
    // The two quadrants differ in every quadrant case, so reading the wrong one for the search
    // type moves the result by half a frame in at least one axis.
    engine.prepMode = c.mode;
    engine.fullSearch = c.full_search;
    engine.detectQuadrant = c.detect_quadrant;
    engine.trackQuadrant = c.track_quadrant;
    int32_t x, y, side;
    TransformDetectionCoordinatestoImageCoordinates(10, 20, 20, &engine, &x, &y, &side);
    EXPECT_EQ(x, c.image[0]) << c.mode << " " << c.detect_quadrant;
    EXPECT_EQ(y, c.image[1]) << c.mode << " " << c.detect_quadrant;
    EXPECT_EQ(side, c.image[2]) << c.mode;
    // The results overwrite the inputs, so from here x, y and side are detection coordinates again
    // and must match the 10, 20, 20 that went in.
    TransformImageCoordinatestoDetectionCoordinates(x, y, side, &engine, &x, &y, &side);
    // The mid-scale inverse is 341 / 1024, a little under a third.
    const int32_t slack = c.mode == kPrepMidScale ? 1 : 0;
    // At mid scale 30 * 341 / 1024 is 9.99, which gives 10 rounded and 9 truncated; the slack
    // admits both.
    EXPECT_NEAR(x, 10, slack) << c.mode;
    EXPECT_NEAR(y, 20, slack) << c.mode;
    EXPECT_NEAR(side, 20, slack) << c.mode;
  }
}

TEST(TrackCoordinates, RoundsHalfUp) {
  TrackerEngine engine = vga_engine();
  // prepMode keeps its zero from initialization, and the test counts on that mode using zoomQ10
  // with no origin. Of the three values, 4.5 is the one that tells half up (5) from half to even
  // (4).
  engine.zoomQ10 = 1536;  // 1.5.
  int32_t x, y, side;
  TransformDetectionCoordinatestoImageCoordinates(1, 3, 5, &engine, &x, &y, &side);
  EXPECT_EQ(x, 2);     // 1.5 rounds up.
  EXPECT_EQ(y, 5);     // 4.5.
  EXPECT_EQ(side, 8);  // 7.5.
}

// A track block over vectors, for `slots` tracks.
struct Tracks {
  // All storage starts at zero, and the tests count on a zero trackState meaning a free slot. The
  // block points into the vectors, so a copied Tracks would still refer to the original's storage.
  // trackHist is not set, so code that reads histograms cannot use this rig.
  explicit Tracks(int32_t slots)
      : ints(static_cast<size_t>(slots) * 16),
        rects(static_cast<size_t>(slots) * 2),
        history(static_cast<size_t>(slots)),
        block{} {
    int32_t** arrays[] = {
        &block.smoothedSize, &block.trackState,   &block.sizeTrend,     &block.trackAge,
        &block.centreX,      &block.centreXTrend, &block.centreY,       &block.centreYTrend,
        &block.trackPose,    &block.colourHold,   &block.outputOn,      &block.histSlot,
        &block.slotUsed,     &block.trackDark,    &block.trackLogLevel, &block.trackScore};
    // Sixteen arrays share one vector: array k begins at k * slots. Adding an array here means
    // raising the 16 in the constructor too.
    for (size_t k = 0; k < std::size(arrays); ++k) *arrays[k] = ints.data() + k * slots;
    block.measuredRect = rects.data();
    block.outputRect = rects.data() + slots;
    // std::array<int32_t, 6> is laid out like int32_t[6], which lets the vector's elements serve
    // as the block's rows.
    block.history = reinterpret_cast<int32_t(*)[6]>(history.data());
  }
  // A live track whose every field is tagged with `tag`.
  void live(int32_t i, int32_t tag) {
    block.trackState[i] = kTrackSmoothed;
    // The two rectangles differ in size, so a move that mixes them up is caught. trackCount is
    // left alone: CompactTracks has to work it out.
    block.measuredRect[i] = {tag, tag, tag + 10, tag + 10};
    block.outputRect[i] = {tag, tag, tag + 9, tag + 9};
    block.trackAge[i] = tag;
    block.histSlot[i] = tag;
    block.trackScore[i] = tag;
    block.centreY[i] = tag;
    block.trackDark[i] = 1;
    block.history[i][5] = tag;
  }
  std::vector<int32_t> ints;
  std::vector<Rect> rects;
  std::vector<std::array<int32_t, 6>> history;
  TrackBlock block;
};

TEST(TrackCoordinates, CompactTracksFillsGapsFromTheBack) {
  Tracks tracks(6);
  tracks.live(0, 100);
  tracks.live(2, 102);
  tracks.live(5, 105);
  TrackerEngine engine = vga_engine();
  engine.maxFaceNum = 6;
  CompactTracks(&tracks.block, &engine);
  const TrackBlock& t = tracks.block;
  EXPECT_EQ(t.trackCount, 3);
  // Slot 1 is the first gap and slot 5 the last live track, so 105 moves to slot 1 while 100 and
  // 102 stay put. Track order is therefore not kept, and the vacated slot must read as zero, not
  // as a stale copy.
  const int32_t expected_tag[6] = {100, 105, 102, 0, 0, 0};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(t.trackState[i] != kTrackFree, i < 3) << i;
    EXPECT_EQ(t.trackAge[i], expected_tag[i]) << i;
    EXPECT_EQ(t.histSlot[i], expected_tag[i]) << i;
    EXPECT_EQ(t.trackDark[i], i < 3 ? 1 : 0) << i;
  }
  EXPECT_EQ(t.measuredRect[1].right, 115);
  EXPECT_EQ(t.outputRect[1].bottom, 114);
  // The last of the six history entries, which a copy that stops short would miss.
  EXPECT_EQ(t.history[1][5], 105);
  EXPECT_EQ(t.trackScore[1], 105);
  EXPECT_EQ(t.centreY[1], 105);
}

TEST(TrackCoordinates, FreeOfTrackOverlap) {
  Tracks tracks(3);
  TrackerEngine engine = vga_engine();
  engine.maxFaceNum = 3;
  // Zoom 1.0 makes search and frame pixels the same, so the areas below can be read directly.
  engine.zoomQ10 = 1024;
  // 10 x 10 = 100 pixels; a third is 33.3.
  const Rect rect{0, 0, 9, 9};
  tracks.block.trackState[1] = kTrackMeasured;
  const struct {
    Rect track;
    int32_t skip;
    int32_t free;
  } cases[] = {
      {{0, 0, 9, 2}, -1, 1},    // 30 pixels: less than a third.
      {{0, 0, 9, 3}, -1, 0},    // 40.
      {{0, 0, 9, 3}, 1, 1},     // The track itself is skipped.
      {{9, 9, 20, 20}, -1, 1},  // One pixel.
      {{10, 0, 20, 9}, -1, 1},  // Beside it.
  };
  for (const auto& c : cases) {
    // Edges are inclusive: {0, 0, 9, 2} is 10 x 3 = 30 pixels, and a track starting at column 10
    // shares nothing with one ending at 9.
    tracks.block.measuredRect[1] = c.track;
    EXPECT_EQ(IsFreeOfTrackOverlap(&rect, &tracks.block, c.skip, &engine), c.free)
        << c.track.right << "," << c.track.bottom;
  }
  // Full cover, yet it does not count: the state decides whether a slot is looked at, not the
  // rectangle left in it.
  tracks.block.measuredRect[1] = {0, 0, 9, 9};
  tracks.block.trackState[1] = kTrackFree;
  EXPECT_EQ(IsFreeOfTrackOverlap(&rect, &tracks.block, -1, &engine), 1);
  // The rectangle is in search pixels: at zoom 4 it covers frame pixels 0..36.
  engine.zoomQ10 = 4096;
  // Columns 20..36 by rows 0..36 make 17 * 37 = 629 shared pixels, over a third of 37 * 37 = 1369.
  // Without the scaling, 0..9 and 20..40 would not meet and the answer would be 1.
  tracks.block.trackState[2] = kTrackSmoothed;
  tracks.block.measuredRect[2] = {20, 0, 40, 36};
  EXPECT_EQ(IsFreeOfTrackOverlap(&rect, &tracks.block, -1, &engine), 0);
}

}  // namespace
}  // namespace quarnel
