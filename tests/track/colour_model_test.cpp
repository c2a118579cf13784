// The colour model's tables, transforms, histograms and upkeep on small hand-made planes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "track/colour/colour_model.h"

namespace quarnel {
namespace {

struct Plane {
  Plane(int32_t width, int32_t height, int32_t pitch, uint8_t value)
      : pixels(static_cast<size_t>(pitch) * height, value) {
    header.width = width;
    header.height = height;
    header.widthStep = pitch;
    header.imageData = pixels.data();
  }
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * header.widthStep + x]; }
  void fill(const Rect& r, uint8_t value) {
    for (int y = r.top; y <= r.bottom; ++y) {
      for (int x = r.left; x <= r.right; ++x) at(x, y) = value;
    }
  }
  std::vector<uint8_t> pixels;
  QfImage header{};
};

TEST(ColourModel, Tables) {
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(fpqf_qfLogTab[i], static_cast<int32_t>(std::floor(std::log(i + 1.0) * 1048576.0)))
        << i;
    if (i > 0) {
      EXPECT_GE(sigmoidTable[i], sigmoidTable[i - 1]) << i;
    }
  }
  EXPECT_EQ(sigmoidTable[0], 0);
  EXPECT_EQ(sigmoidTable[255], 194);
}

TEST(ColourModel, LogTransformStretchesByRowStep) {
  int32_t table[256];
  // Width 5 in rows of 8: the padding (0) must not widen the range.
  Plane flat(5, 3, 8, 0);
  flat.fill({0, 0, 4, 2}, 90);
  LogTransform(&flat.header, &flat.header, table, 2);
  EXPECT_EQ(flat.at(4, 2), 0);  // A flat image stretches to 0.
  EXPECT_EQ(table[91], 255);    // Above its single level.
  Plane two(5, 3, 8, 7);
  two.fill({0, 0, 4, 2}, 10);
  two.at(2, 1) = 200;
  Plane out(5, 3, 8, 7);
  LogTransform(&two.header, &out.header, table, 0);
  EXPECT_EQ(out.at(0, 0), 0);
  // The top level: ((255 << 20) / range) * range >> 20, short of 255 by the truncated factor.
  const int32_t top_range = fpqf_qfLogTab[200] - fpqf_qfLogTab[10];
  EXPECT_EQ(out.at(2, 1),
            static_cast<int32_t>((((int64_t{255} << 20) / top_range) * top_range) >> 20));
  EXPECT_GT(out.at(2, 1), 250);
  EXPECT_EQ(out.at(5, 0), 7);  // Padding untouched.
  // Half-way in log: ln 101 between ln 11 and ln 201.
  const int32_t range = fpqf_qfLogTab[200] - fpqf_qfLogTab[10];
  EXPECT_EQ(table[100],
            static_cast<int32_t>(
                (((int64_t{255} << 20) / range) * (fpqf_qfLogTab[100] - fpqf_qfLogTab[10])) >> 20));
  LogTransform(&two.header, &out.header, table, 1);
  EXPECT_EQ(out.at(2, 1), sigmoidTable[200]);
  EXPECT_EQ(out.at(0, 2), sigmoidTable[10]);
}

TEST(ColourModel, HistogramBinsAndChromaWalk) {
  Plane y(8, 4, 8, 200), u(4, 2, 4, 110), v(4, 2, 4, 150);
  u.at(1, 0) = 200;  // Chroma column 1: pixels 2 and 3 of row 0 and 1.
  std::vector<int32_t> hist(kRingHistBins);
  // Left 1 (odd): pixels 1, 2 take chroma columns 0, 0 and pixel 3 column 1.
  const Rect rect{1, 0, 3, 0};
  fpqf_qfGetRectHistogram(&rect, hist.data(), &y.header, &u.header, &v.header);
  const int normal = 121 * 8 + 11 * 4 + 6;
  EXPECT_EQ(hist[normal], 2);
  EXPECT_EQ(hist[121 * 8 + 11 * 8 + 6], 1);
  std::fill(hist.begin(), hist.end(), 0);
  fpqf_qfGetRectHistogram_Darkmode(&rect, hist.data(), &y.header, &u.header, &v.header);
  EXPECT_EQ(hist[121 * 8 + 0 + 10], 2);    // U 110 -> 0, V 150 -> 10.
  EXPECT_EQ(hist[121 * 8 + 110 + 10], 1);  // U 200 -> 10.
  std::fill(hist.begin(), hist.end(), 0);
  fpqf_qfGetRectHistogram_MONOmode(&rect, hist.data(), &y.header);
  EXPECT_EQ(hist[50], 3);
}

TEST(ColourModel, DarknessOfACropBox) {
  // A 41 x 41 crop: its 16-bit wrapping integral, 42 elements a row.
  const auto dark_for = [](uint8_t gray, int32_t log_applied) {
    std::vector<uint16_t> sums(42 * 44);
    for (int r = 1; r <= 41; ++r) {
      for (int c = 1; c <= 41; ++c) {
        sums[r * 42 + c] = static_cast<uint16_t>(sums[(r - 1) * 42 + c] + sums[r * 42 + c - 1] -
                                                 sums[(r - 1) * 42 + c - 1] + gray);
      }
    }
    QfImage integral{};
    integral.width = 42;
    integral.height = 44;
    integral.imageData = reinterpret_cast<uint8_t*>(sums.data());
    TrackerEngine engine{};
    engine.cropIntegral = &integral;
    engine.logApplied = log_applied;
    return GetHistMode(&engine, 0, 0, 41);
  };
  EXPECT_EQ(dark_for(64, 0), 1);
  EXPECT_EQ(dark_for(65, 0), 0);
  // Bright enough that each half of the box passes 2^16: still not dark.
  EXPECT_EQ(dark_for(200, 0), 0);
  EXPECT_EQ(dark_for(250, 0), 0);
  EXPECT_EQ(dark_for(200, 1), 1);
}

TEST(ColourModel, WeightsAndBlending) {
  int32_t ring[4] = {10, 10, 0, 10};
  const int32_t face[4] = {10, 11, 16, 500};
  // Ratio 1.0: f == g weighs 0, f = 11 against 10 weighs 12 * 128 / 11.
  EXPECT_EQ(UpdateHistogramNor(4, 1024, ring, face), 2048);
  EXPECT_EQ(ring[0], 0);
  EXPECT_EQ(ring[1], 12 * 128 / 11);
  EXPECT_EQ(ring[2], 2048);
  EXPECT_EQ(ring[3], 2048);
  int32_t model[4] = {100, 100, 100, 100};
  int32_t weights[4] = {0, 1024, 2048, 2048};
  UpdateHistogramPro(kModelPeak / 2048, 4, 0, weights, model, 1);
  EXPECT_EQ(model[0], 50);
  EXPECT_EQ(model[2], (100 + 255) >> 1);
  int32_t fresh[4] = {0, 1024, 2048, 2048};
  UpdateHistogramPro(kModelPeak / 2048, 4, 0, fresh, model, 0);
  EXPECT_EQ(model[0], 0);
  EXPECT_EQ(model[2], 255);
}

TEST(ColourModel, SixSegmentTests) {
  std::array<std::array<int32_t, 1>, 12> a{};
  SixSegCells record{};
  for (int k = 0; k < 12; ++k) record.cells[k] = a[k].data();
  // All equal: every test holds with equality.
  for (auto& cell : a) cell[0] = 5;
  EXPECT_EQ(qfSixSeg1_feature(&record, 0), 1);
  EXPECT_EQ(qfSixSeg1_feature_Looser(&record, 0), 1);
  EXPECT_EQ(qfSixSeg23_feature(&record, 0, 2), 1);
  EXPECT_EQ(qfSixSeg23_feature(&record, 0, 3), 1);
  // Bright A5 and A7 fail the first pair; the second pair then leans one way.
  a[5][0] = 20;
  a[7][0] = 20;
  EXPECT_EQ(qfSixSeg1_feature_Looser(&record, 0), 0);
  EXPECT_EQ(qfSixSeg1_feature(&record, 0), 0);
  EXPECT_EQ(qfSixSeg23_feature_Looser(&record, 0, 2), 1);
  EXPECT_EQ(qfSixSeg23_feature_Looser(&record, 0, 1), 0);
  EXPECT_EQ(qfSixSeg23_feature(&record, 0, 2), 1);
  // E = 0 and (A8 - A11) - (A0 - A3) > 0 rejects outright.
  a[8][0] = 9;
  EXPECT_EQ(qfSixSeg23_feature(&record, 0, 2), 0);
}

// A track block of four slots, with colour histograms.
struct Tracks {
  Tracks() : ints(4 * 16), rects(8), hists(4) {
    int32_t** arrays[] = {
        &block.smoothedSize, &block.trackState,   &block.sizeTrend,     &block.trackAge,
        &block.centreX,      &block.centreXTrend, &block.centreY,       &block.centreYTrend,
        &block.trackPose,    &block.colourHold,   &block.outputOn,      &block.histSlot,
        &block.slotUsed,     &block.trackDark,    &block.trackLogLevel, &block.trackScore};
    for (size_t k = 0; k < std::size(arrays); ++k) *arrays[k] = ints.data() + 4 * k;
    block.measuredRect = rects.data();
    block.outputRect = rects.data() + 4;
    block.history = reinterpret_cast<int32_t(*)[6]>(history.data());
    block.trackHist = reinterpret_cast<int32_t(*)[2][kRingHistBins]>(hists.data());
  }
  void add(Rect rect) {
    const int i = block.trackCount++;
    block.trackState[i] = kTrackMeasured;
    block.measuredRect[i] = rect;
    block.trackAge[i] = 1;
    block.outputOn[i] = 1;
  }
  std::vector<int32_t> ints;
  std::vector<Rect> rects;
  std::array<std::array<int32_t, 6>, 4> history{};
  std::vector<std::array<std::array<int32_t, kRingHistBins>, 2>> hists;
  TrackBlock block{};
};

TEST(ColourModel, DarkModeCleanUp) {
  Tracks tracks;
  TrackerEngine engine{};
  engine.width = 100;
  engine.height = 100;
  engine.maxFaceNum = 4;
  engine.logApplied = 1;
  tracks.add({2, 40, 30, 68});   // At the left edge, held 21 frames: dropped.
  tracks.add({2, 10, 30, 38});   // At the edge, held 20: kept.
  tracks.add({40, 40, 60, 60});  // Inside, held long: kept.
  tracks.block.colourHold[0] = 21;
  tracks.block.colourHold[1] = 20;
  tracks.block.colourHold[2] = 50;
  tracks.block.histSlot[0] = 3;
  tracks.block.slotUsed[2] = 1;
  tracks.block.trackState[1] = kTrackSmoothed;
  fpqf_PostProcessDarkMode(&tracks.block, &engine);
  EXPECT_EQ(tracks.block.trackCount, 2);
  EXPECT_EQ(tracks.block.slotUsed[2], 0);
  EXPECT_EQ(tracks.block.trackState[0], kTrackMeasured);  // Remeasured, and moved from slot 2.
  EXPECT_EQ(tracks.block.measuredRect[0].left, 40);
  EXPECT_EQ(tracks.block.trackState[1], kTrackMeasured);
  EXPECT_EQ(tracks.block.colourHold[1], 20);
}

// An 80 x 60 search set: gray background with a skin patch where the track is.
struct ModelRig {
  ModelRig()
      : y(80, 60, 80, 128),
        u(40, 30, 40, 128),
        v(40, 30, 40, 128),
        log_y(80, 60, 80, 0),
        skin(80, 60, 80, 0),
        scratch(81 * 61 * 4, 0) {
    engine.skinMap = &skin.header;
    y.fill({20, 20, 39, 39}, 170);
    u.fill({10, 10, 19, 19}, 110);
    v.fill({10, 10, 19, 19}, 150);
    sq.imageData = scratch.data();
    engine.graySearch = &y.header;
    engine.halfU = &u.header;
    engine.halfV = &v.header;
    engine.colourY = &y.header;
    engine.colourU = &u.header;
    engine.colourV = &v.header;
    engine.logY = &log_y.header;
    engine.sqIntegral = &sq;
    engine.unzoomQ10 = 1024;
    engine.orientIndex = 1;
    engine.maxFaceNum = 4;
  }
  // A textured skin face (luma 140 and 200 in a checker) at (left, top), 20 pixels square, with 5
  // rows of chin below it.
  void draw_face(int left, int top) {
    y.fill({0, 0, 79, 59}, 128);
    u.fill({0, 0, 39, 29}, 128);
    v.fill({0, 0, 39, 29}, 128);
    for (int yy = top; yy < top + 25; ++yy) {
      for (int xx = left; xx < left + 20; ++xx) y.at(xx, yy) = ((xx + yy) & 1) ? 140 : 200;
    }
    u.fill({left >> 1, top >> 1, (left + 19) >> 1, (top + 24) >> 1}, 110);
    v.fill({left >> 1, top >> 1, (left + 19) >> 1, (top + 24) >> 1}, 150);
  }
  Plane y, u, v, log_y, skin;
  std::vector<uint8_t> scratch;
  QfImage sq{};
  TrackerEngine engine{};
  Tracks tracks;
};

TEST(ColourModel, NewModelsSlotsAndUpdates) {
  ModelRig rig;
  rig.tracks.add({20, 20, 39, 39});
  EXPECT_EQ(HistogramMaintenance(&rig.engine, &rig.tracks.block), 0);
  EXPECT_EQ(rig.tracks.block.histSlot[0], 1);
  EXPECT_EQ(rig.tracks.block.slotUsed[0], 1);
  EXPECT_EQ(rig.engine.overrideOn, 1);
  EXPECT_EQ(rig.engine.prevTrackCount, 1);
  const int skin = 121 * (170 / 24) + 11 * ((110 >> 3) / 3) + (150 >> 3) / 3;
  const int gray = 121 * ((128 >> 3) / 3) + 11 * ((128 >> 3) / 3) + (128 >> 3) / 3;
  const int32_t* model = rig.tracks.block.trackHist[0][1];
  EXPECT_GE(model[skin], 254);  // The face's own colour is the peak.
  EXPECT_EQ(model[gray], 0);    // The ring's colour weighs nothing.
  // Held by colour: the model stays.
  rig.tracks.block.colourHold[0] = 1;
  rig.y.fill({20, 20, 39, 39}, 100);
  HistogramMaintenance(&rig.engine, &rig.tracks.block);
  EXPECT_GE(model[skin], 254);
  // An update after the light changed replaces the model instead of blending it.
  rig.tracks.block.colourHold[0] = 0;
  rig.tracks.block.trackDark[0] = 2;
  HistogramMaintenance(&rig.engine, &rig.tracks.block);
  const int dimmed = 121 * (100 / 24) + 11 * ((110 >> 3) / 3) + (150 >> 3) / 3;
  EXPECT_EQ(model[skin], 0);
  EXPECT_GE(model[dimmed], 254);
  // Every slot used: a new reported track gets no model and the frame returns 1.
  for (int s = 1; s < 4; ++s) rig.tracks.block.slotUsed[s] = 1;
  rig.tracks.add({50, 20, 69, 39});
  EXPECT_EQ(HistogramMaintenance(&rig.engine, &rig.tracks.block), 1);
  EXPECT_EQ(rig.tracks.block.histSlot[1], 0);
}

TEST(ColourModel, FaceBoxAndRing) {
  // A 16-pixel face at (8, 8) in a 40 x 40 plane: d = 2, ring half-width 8.
  const FaceRegions frontal = face_regions({8, 8, 23, 23}, 1024, 0, 1, 40, 40);
  EXPECT_EQ(frontal.box.left, 10);
  EXPECT_EQ(frontal.box.top, 10);
  EXPECT_EQ(frontal.box.right, 21);
  EXPECT_EQ(frontal.box.bottom, 27);
  EXPECT_EQ(frontal.outer.left, 0);  // Clamped on two sides.
  EXPECT_EQ(frontal.outer.bottom, 31);
  const int64_t ring = int64_t{32} * 32 - 14 * 14;
  EXPECT_EQ(frontal.ratio_q10, 12 * 18 * 1024 / ring);
  const FaceRegions profile = face_regions({8, 8, 23, 23}, 1024, 2, 3, 40, 40);
  EXPECT_EQ(profile.box.left, 4);
  EXPECT_EQ(profile.box.top, 14);
  EXPECT_EQ(profile.box.right, 21);
  EXPECT_EQ(profile.box.bottom, 25);
  // A face over the whole plane leaves no ring: nothing is divided by 0.
  EXPECT_EQ(face_regions({0, 0, 1, 1}, 1024, 0, 1, 2, 2).ratio_q10 >= 0, true);
}

TEST(ColourVerification, FollowsTheFaceAndRejectsFlatOrForeignColour) {
  ModelRig rig;
  rig.draw_face(20, 20);
  rig.tracks.add({20, 20, 39, 39});
  ASSERT_EQ(HistogramMaintenance(&rig.engine, &rig.tracks.block), 0);
  // Moved by 6 to the right: confirmed, and the rectangle follows.
  rig.draw_face(26, 20);
  Rect rect{20, 20, 39, 39};
  EXPECT_EQ(verify_track_colour(&rig.tracks.block, &rect, 0, &rig.engine, 0, 0), 1);
  EXPECT_GE(rect.left, 24);
  EXPECT_LE(rect.left, 27);
  EXPECT_EQ(rect.right - rect.left, 19);
  // Moved by one pixel: confirmed in place.
  rig.draw_face(21, 20);
  rect = {20, 20, 39, 39};
  EXPECT_EQ(verify_track_colour(&rig.tracks.block, &rect, 0, &rig.engine, 0, 0), 1);
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.top, 20);
  // A flat patch, even of the face's colour, is rejected.
  rig.draw_face(20, 20);
  rig.y.fill({10, 10, 49, 54}, 140);
  rect = {20, 20, 39, 39};
  EXPECT_EQ(verify_track_colour(&rig.tracks.block, &rect, 0, &rig.engine, 0, 0), 0);
  EXPECT_EQ(rect.left, 20);
  // A textured background of another colour is rejected.
  rig.draw_face(20, 20);
  rig.u.fill({0, 0, 39, 29}, 128);
  rig.v.fill({0, 0, 39, 29}, 128);
  rect = {20, 20, 39, 39};
  EXPECT_EQ(verify_track_colour(&rig.tracks.block, &rect, 0, &rig.engine, 0, 0), 0);
}

TEST(ColourVerification, ProfileAtTheRightEdge) {
  ModelRig rig;
  rig.draw_face(60, 20);
  rig.tracks.add({60, 20, 79, 39});
  rig.tracks.block.trackPose[0] = 1;
  ASSERT_EQ(HistogramMaintenance(&rig.engine, &rig.tracks.block), 0);
  Rect rect{60, 20, 79, 39};
  EXPECT_EQ(verify_track_colour(&rig.tracks.block, &rect, 0, &rig.engine, 0, 1), 1);
  EXPECT_LE(rect.right, 79);
  EXPECT_EQ(rect.left, 60);
}

TEST(ColourVerification, Moments) {
  Plane image(4, 3, 4, 0);
  image.at(1, 1) = 10;
  image.at(2, 2) = 5;
  const Rect rect{1, 1, 3, 2};
  int32_t m00, m10, m01;
  qfMoments_00_10_01(&image.header, &rect, &m00, &m10, &m01);
  EXPECT_EQ(m00, 15);
  EXPECT_EQ(m10, 10 * 1 + 5 * 2);
  EXPECT_EQ(m01, 10 * 1 + 5 * 2);
}

}  // namespace
}  // namespace quarnel
