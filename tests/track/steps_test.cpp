// The frame steps on a tracker's own records: output smoothing, the pairing and association of
// hits, and the colour keep-alive.
#include <gtest/gtest.h>

#include <vector>

#include "track/clip.h"
#include "track/engine.h"
#include "track/steps.h"

namespace quarnel {
namespace {

// A VGA tracker whose records the tests fill by hand, with the candidate sequences of one search.
class Steps : public ::testing::Test {
 protected:
  Steps()
      : frame_(Photo(640, 480, argb_of(100, 100, 100)), Layout::kNv21),
        tracker_(frame_.host(), 4),
        e_(*tracker_.handle()->engine),
        t_(*tracker_.handle()->trackBlock) {
    storage_ = qf_create_storage(kTrackerAllocator, 0, nullptr);
    for (QfSeq** seq : {&e_.rawSeq, &e_.groupedSeq, &e_.groupScratchSeq, &e_.trackWindowSeq}) {
      *seq = qf_create_seq(kTrackerAllocator, 0, sizeof(QfSeq), sizeof(CandidateElement), storage_,
                           nullptr);
    }
    e_.labelCounter = 1;
  }
  ~Steps() override {
    for (QfSeq** seq : {&e_.rawSeq, &e_.groupedSeq, &e_.groupScratchSeq, &e_.trackWindowSeq}) {
      *seq = nullptr;
    }
    qf_release_storage(kTrackerAllocator, &storage_, nullptr);
  }

  // A live track measured at the square (x, y, side).
  void add_track(int32_t x, int32_t y, int32_t side, int32_t age = 1, int32_t score = 100) {
    const int32_t i = t_.trackCount++;
    t_.measuredRect[i] = {x, y, x + side - 1, y + side - 1};
    t_.trackState[i] = kTrackMeasured;
    t_.trackAge[i] = age;
    t_.outputOn[i] = 1;
    t_.trackScore[i] = score;
    const int32_t cx = x + side / 2;
    const int32_t cy = y + side / 2;
    const int32_t history[6] = {cx, cx, cy, cy, side, side};
    std::copy(history, history + 6, t_.history[i]);
  }

  void smooth() { fpqf_qfExpSmooth(&tracker_.result(), &t_, &e_); }

  // Appends a raw hit and associates it, as a full search does after every window.
  int32_t hit(int32_t x, int32_t y, int32_t side, int32_t pose, int32_t score) {
    push_element(e_.rawSeq, {score, pose, x, y, side, 0, 1}, nullptr);
    return GroupSeqEleandDataAssociation(nullptr, e_.rawSeq, e_.groupedSeq, e_.groupScratchSeq, &e_,
                                         &t_, &tracker_.result(), nullptr, nullptr);
  }

  Frame frame_;
  Tracker tracker_;
  TrackerEngine& e_;
  TrackBlock& t_;
  QfMemStorage* storage_ = nullptr;
};

TEST_F(Steps, FirstFrameSquareAndSteadyOutput) {
  add_track(100, 100, 61);
  smooth();
  const TrackerResult& r = tracker_.result();
  ASSERT_EQ(r.count, 1);
  // Centre (100 + 160 + 1) >> 1 = 130, half 61 >> 1 = 30.
  EXPECT_TRUE(r.rects[0] == (Rect{100, 100, 160, 160}));
  EXPECT_EQ(t_.trackState[0], kTrackSmoothed);
  // A one-pixel jitter of a small face keeps the reported square.
  for (int32_t f = 0; f < 6; ++f) {
    int32_t* h = t_.history[0];
    const Rect old = t_.measuredRect[0];
    h[0] = h[1], h[1] = (old.left + old.right + 1) >> 1, h[2] = h[3];
    h[3] = (old.top + old.bottom + 1) >> 1, h[4] = h[5], h[5] = old.right + 1 - old.left;
    const int32_t x = 100 + (f & 1);
    t_.measuredRect[0] = {x, 100, x + 60, 160};
    t_.trackState[0] = kTrackMeasured;
    t_.trackAge[0] += 1;
    smooth();
    EXPECT_TRUE(r.rects[0] == (Rect{100, 100, 160, 160})) << f;
  }
  // A move by more than a twentieth of the side makes the output follow.
  for (int32_t f = 0; f < 3; ++f) {
    t_.measuredRect[0] = {120, 100, 180, 160};
    t_.history[0][0] = t_.history[0][1] = 150;
    t_.trackState[0] = kTrackMeasured;
    t_.trackAge[0] += 1;
    smooth();
  }
  EXPECT_GT(r.rects[0].left, 103);
}

TEST_F(Steps, ConfidenceClampAndOutNumber) {
  const int32_t scores[4] = {70, 150, 0, -100};
  const int32_t confidences[4] = {60, 100, 25, 0};
  for (int32_t i = 0; i < 4; ++i) add_track(20 + 150 * i, 200, 60, 1, scores[i]);
  smooth();
  TrackerResult& r = tracker_.result();
  ASSERT_EQ(r.count, 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(r.confidence[i], confidences[i]) << scores[i];
  // A face more than half outside the output area is not reported; the ones after it move up.
  const Rect area[2] = {{0, 0, 639, 479}, {195, 0, 639, 479}};
  ASSERT_EQ(QMFPQF_SetProcessArea(tracker_.handle(), area), 0);
  for (int32_t i = 0; i < 4; ++i) t_.trackState[i] = kTrackMeasured;
  smooth();
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(r.rects[0].left, 195);  // Track 1 (x 170..230), clamped.
  EXPECT_EQ(r.confidence[0], 100);
  QMFPQF_SetFaceOutNumber(tracker_.handle(), 1);
  smooth();
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.confidence[0], 100);
}

TEST_F(Steps, StabilityZeroFollowsTheMeanOfThreeCentres) {
  add_track(100, 100, 60);
  smooth();
  QFT_TuneRectangleStability(tracker_.handle(), 0);
  t_.centreXTrend[0] = 7;
  t_.history[0][0] = 120;
  t_.history[0][1] = 126;
  t_.measuredRect[0] = {105, 100, 164, 159};  // Centre x 135.
  t_.trackState[0] = kTrackMeasured;
  t_.trackAge[0] = 2;
  smooth();
  EXPECT_EQ(t_.centreX[0], ((120 + 126 + 135) * 341 + 512) >> 10);
}

TEST_F(Steps, PairsTakeTheFrontalPoseWithinItsMarginAndAThirdHitIsAbsorbed) {
  struct Case {
    int32_t profile_score;
    int32_t pose;
    int32_t score;
  };
  for (const Case& c : {Case{125, kPoseFrontal, 125}, Case{135, kPoseYaw, 135}}) {
    drop_all_tracks(t_, e_.maxFaceNum);
    qf_clear_seq(e_.rawSeq);
    qf_clear_seq(e_.groupedSeq);
    EXPECT_EQ(hit(200, 160, 100, kPoseFrontal, 100), 0);
    EXPECT_EQ(t_.trackCount, 0);
    hit(204, 162, 104, kPoseYaw, c.profile_score);
    // The pair is strong: it becomes a track at once, with the merged square.
    ASSERT_EQ(t_.trackCount, 1);
    EXPECT_EQ(t_.trackPose[0], c.pose);
    EXPECT_EQ(t_.trackScore[0], c.score);
    EXPECT_TRUE(t_.measuredRect[0] == (Rect{202, 161, 303, 262}));
    EXPECT_EQ(element_at(e_.rawSeq, 0)->height_or_label, -1);
    // A third hit of the face is consumed without a second pair or a second track.
    hit(203, 161, 102, kPoseFrontal, 120);
    EXPECT_EQ(element_at(e_.rawSeq, 2)->height_or_label, -1);
    EXPECT_EQ(t_.trackCount, 1);
  }
}

TEST_F(Steps, TracksTakeTheHitsCentredInThem) {
  add_track(200, 160, 100, 1);
  t_.outputOn[0] = 0;
  for (int32_t i = 0; i < e_.maxFaceNum; ++i) t_.trackState[i] = kTrackFree;
  hit(210, 170, 90, kPoseFrontal, 100);
  hit(212, 171, 92, kPoseFrontal, 100);
  // The pair continues the track on its second frame; a pair confirms it.
  EXPECT_EQ(t_.trackCount, 1);
  EXPECT_EQ(t_.trackState[0], kTrackMeasured);
  EXPECT_EQ(t_.trackAge[0], 2);
  EXPECT_EQ(t_.outputOn[0], 1);
  EXPECT_TRUE(t_.measuredRect[0] == (Rect{211, 171, 301, 261}));
  EXPECT_EQ(t_.history[0][5], 100);
}

TEST_F(Steps, BatchAssociationResizesAHitOfAnotherSize) {
  add_track(200, 160, 100, 3);
  for (int32_t i = 0; i < e_.maxFaceNum; ++i) t_.trackState[i] = kTrackFree;
  // A singleton of side 60 centred in the track: more than a factor root 2 smaller.
  push_element(e_.rawSeq, {90, kPoseFrontal, 220, 190, 60, 60, 1}, nullptr);
  ASSERT_EQ(AssociateAfterFullSearch(nullptr, e_.rawSeq, e_.groupScratchSeq, &t_, &e_), 0);
  ASSERT_EQ(t_.trackCount, 1);
  // Centre (250, 220) kept, side taken from the track.
  EXPECT_TRUE(t_.measuredRect[0] == (Rect{200, 170, 299, 269}));
  EXPECT_EQ(t_.trackAge[0], 4);
}

TEST_F(Steps, ColourKeepsOnlyTracksWithAModel) {
  add_track(200, 160, 100, 3);
  add_track(400, 160, 100, 3);
  t_.histSlot[1] = 1;
  t_.slotUsed[0] = 1;
  // A flat frame: the colour check fails too, and both tracks go; the slot is given back.
  KeepTracksByColour(&t_, &e_);
  EXPECT_EQ(t_.trackCount, 0);
  EXPECT_EQ(t_.slotUsed[0], 0);
}

}  // namespace
}  // namespace quarnel
