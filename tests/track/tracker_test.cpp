// The tracker through its public calls: creation and its geometry, the setters, the refusals, and
// clips of a framed portrait in every format.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/tracker_formats.h"
#include "support/ballast.h"
#include "support/test_pool.h"
#include "track/clip.h"
#include "track/engine.h"
#include "track/steps.h"

namespace quarnel {
namespace {

Frame nv21_frame(int width, int height, uint32_t colour = argb_of(90, 110, 100)) {
  return Frame(Photo(width, height, colour), Layout::kNv21);
}

TEST(TrackerCreation, GeometryOfAVgaFrame) {
  const Frame frame = nv21_frame(640, 480);
  Tracker tracker(frame.host());
  ASSERT_EQ(tracker.status(), 0);
  const TrackerEngine& e = *tracker.handle()->engine;
  EXPECT_EQ(e.graySearch->width, 160);
  EXPECT_EQ(e.graySearch->height, 120);
  EXPECT_EQ(e.zoomQ10, 4096);
  EXPECT_EQ(e.unzoomQ10, 256);
  EXPECT_EQ(e.fineZoomQ10, 2048);
  EXPECT_EQ(e.fineUnzoomQ10, 512);
  EXPECT_EQ(e.midZoomQ10, 3072);
  EXPECT_EQ(e.midUnzoomQ10, 341);
  EXPECT_EQ(e.fineOriginX, 160);
  EXPECT_EQ(e.fineOriginY, 120);
  EXPECT_EQ(e.midOriginX, 80);
  EXPECT_EQ(e.midOriginY, 60);
  EXPECT_EQ(e.zoomR, 4096 * 181);
  EXPECT_EQ(e.orientIndex, 1);
  EXPECT_EQ(tracker.handle()->frontalCascade, e.cascades[4].get());
  // The frontal cascade runs two stages fewer than its table, the roll cascades one.
  EXPECT_EQ(e.cascades[4]->stage_count, std::max(table_stage_count(kPoseFrontal) - 2, 1));
  EXPECT_EQ(e.cascades[2]->stage_count, std::max(table_stage_count(kPoseRoll) - 1, 1));
  EXPECT_EQ(e.cascades[0]->stage_count, table_stage_count(kPoseYaw));
  EXPECT_EQ(tracker.result().count, 0);
  EXPECT_EQ(QMFPQF_UpdateBufferSignaled(tracker.handle()), 1);
}

TEST(TrackerCreation, SmallFramesAreSearchedAsTheyAre) {
  // A longer side at most the zoom target: the search image is the frame, evened.
  const Frame frame = nv21_frame(100, 75);
  Tracker tracker(frame.host());
  ASSERT_EQ(tracker.status(), 0);
  const TrackerEngine& e = *tracker.handle()->engine;
  EXPECT_EQ(e.scale, 5);
  EXPECT_EQ(e.graySearch->width, 100);
  EXPECT_EQ(e.graySearch->height, 74);
  EXPECT_EQ(e.zoomQ10, 1024);
  EXPECT_EQ(e.fineZoomQ10, 1024);
  EXPECT_EQ(e.midZoomQ10, 1536);
  EXPECT_EQ(e.midUnzoomQ10, 683);
  // Tiny frames get no scan positions, and track nothing.
  const Frame tiny = nv21_frame(6, 4);
  Tracker small(tiny.host());
  ASSERT_EQ(small.status(), 0);
  EXPECT_EQ(small.handle()->engine->positionCap, 0);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(small.track(tiny.host()), 0);
  EXPECT_EQ(small.result().count, 0);
}

TEST(TrackerCreation, RefusesBadArgumentsAndFreesAllOnFailure) {
  const Frame frame = nv21_frame(320, 240);
  const Offscreen image = frame.host();
  FaceTracker* const untouched = reinterpret_cast<FaceTracker*>(0x10);
  struct Case {
    uint32_t format;
    int32_t width;
    int32_t scale;
    int32_t max_faces;
    int32_t expected;
  };
  const Case cases[] = {{kFormatNv21, 320, 16, 0, 2}, {kFormatGray, 320, 16, 4, 2},
                        {kFormatI444, 320, 16, 4, 2}, {kFormatNv21, 0, 16, 4, 2},
                        {kFormatNv21, -8, 16, 4, 2},  {kFormatNv21, 320, 17, 4, 2}};
  for (const Case& c : cases) {
    Offscreen odd = image;
    odd.format = c.format;
    odd.width = c.width;
    TrackerResult result{};
    FaceTracker* handle = untouched;
    EXPECT_EQ(QFT_InitialFaceEngine(nullptr, &odd, &result, &handle, 7, c.scale, c.max_faces),
              c.expected);
    EXPECT_EQ(handle, untouched);
  }
  FaceTracker* handle = untouched;
  EXPECT_EQ(QFT_InitialFaceEngine(nullptr, &image, nullptr, &handle, 7, 16, 4), 2);
  EXPECT_EQ(QFT_InitialFaceEngine(nullptr, nullptr, nullptr, &handle, 7, 16, 4), 2);
  EXPECT_EQ(QFT_UninitialFaceEngine(nullptr, nullptr, nullptr), 0);
  FaceTracker* none = nullptr;
  EXPECT_EQ(QFT_UninitialFaceEngine(nullptr, &none, nullptr), 0);

  // In pools too small for it, creation fails with 4 at every step and leaves the pool as it was.
  for (int32_t bytes : {2000, 60000, 400000, 900000}) {
    TestPool pool(bytes);
    TrackerResult result{};
    handle = untouched;
    // A cascade that cannot be loaded gives 1, any other allocation 4.
    const int32_t status = QFT_InitialFaceEngine(pool.handle(), &image, &result, &handle, 7, 16, 4);
    EXPECT_TRUE(status == 1 || status == 4) << bytes << ": " << status;
    EXPECT_EQ(handle, untouched);
    EXPECT_EQ(result.rects, nullptr);
    EXPECT_TRUE(pool.is_all_free()) << bytes;
  }
}

// Whatever allocation of a creation runs short, it answers 4 (1 for a cascade), leaves the handle
// and the result's arrays alone and null, and gives back all that it took; the first creation
// with room enough tracks a frame, and its release gives all back.
TEST(TrackerCreation, GivesBackAllThatItTookAtEveryShortfall) {
  const TestPool pool(8 << 20);
  const Frame frame = nv21_frame(320, 240);
  const Offscreen image = frame.host();
  FaceTracker* const untouched = reinterpret_cast<FaceTracker*>(0x10);
  FaceTracker* handle = nullptr;
  TrackerResult result{};
  const Shortfalls answers = run_short(
      pool, 4099,
      [&] {
        handle = untouched;
        result = {};
        const int32_t status =
            QFT_InitialFaceEngine(pool.handle(), &image, &result, &handle, 7, 16, 4);
        EXPECT_TRUE(status == kOk || (handle == untouched && !result.rects && !result.confidence));
        return status;
      },
      [&] {
        EXPECT_EQ(QFT_FaceFeatureDetect(pool.handle(), handle, &image, &result, 7, nullptr, nullptr,
                                        nullptr, nullptr),
                  kOk);
        EXPECT_EQ(QFT_UninitialFaceEngine(pool.handle(), &handle, &result), kOk);
        EXPECT_TRUE(!handle && !result.rects && !result.confidence);
      });
  EXPECT_TRUE(answers.created);
  EXPECT_GT(answers.out_of_memory, 10);
  EXPECT_GT(answers.failed, 10);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(TrackerSetters, ClampAndRefuseANullTracker) {
  const Frame frame = nv21_frame(320, 240);
  Tracker tracker(frame.host(), 4);
  FaceTracker* h = tracker.handle();
  const TrackerEngine& e = *h->engine;
  EXPECT_EQ(QMFPQF_SetFaceOutNumber(h, 0), 0);
  EXPECT_EQ(e.outNumber, 4);
  QMFPQF_SetFaceOutNumber(h, 9);
  EXPECT_EQ(e.outNumber, 4);
  QMFPQF_SetFaceOutNumber(h, 2);
  EXPECT_EQ(e.outNumber, 2);
  for (auto [level, gain] : {std::pair{10, 514}, {11, 514}, {-1, 1024}, {0, 1024}, {4, 820}}) {
    QFT_TuneRectangleStability(h, level);
    EXPECT_EQ(h->trackBlock->centreGainQ10, gain) << level;
  }
  EXPECT_EQ(QFT_WriteFaceRes(h, 2), 2);
  EXPECT_EQ(QFT_WriteFaceRes(h, -1), 2);
  EXPECT_EQ(e.writeFaceRes, 0);
  EXPECT_EQ(QFT_WriteFaceRes(h, 1), 0);
  EXPECT_EQ(e.writeFaceRes, 1);
  QFT_SetTrackingFrameNumber(h, 7);
  QFT_SetTrackingFrameNumber(h, -1);
  EXPECT_EQ(e.trackingFrameNumber, 7);
  QFT_SetFaceOutPriority(h, 4);
  EXPECT_EQ(e.outPriority, 0);
  QFT_SetFaceOutPriority(h, 3);
  EXPECT_EQ(e.outPriority, 3);
  const Rect outside[2] = {{0, 0, 319, 239}, {0, 0, 320, 239}};
  EXPECT_EQ(QMFPQF_SetProcessArea(h, outside), 2);
  const Rect inside[2] = {{0, 0, 319, 239}, {10, 20, 300, 200}};
  EXPECT_EQ(QMFPQF_SetProcessArea(h, inside), 0);
  EXPECT_EQ(e.processRect2.top, 20);
  EXPECT_EQ(QMFPQF_SetProcessArea(h, nullptr), 0);
  EXPECT_EQ(e.processRect2.right, 319);
  EXPECT_EQ(Quarnel_Face_Tracking_GetVersion()->minor, 14019);

  EXPECT_EQ(QFT_SetTrackingFrameNumber(nullptr, 1), 2);
  EXPECT_EQ(QFT_SetFaceOutPriority(nullptr, 1), 2);
  EXPECT_EQ(QFT_EnableFaceTracking(nullptr, 1), 2);
  EXPECT_EQ(QFT_TuneRectangleStability(nullptr, 1), 2);
  EXPECT_EQ(QFT_TrackingFaceLevel(nullptr, 1), 2);
  EXPECT_EQ(QFT_WriteFaceRes(nullptr, 0), 2);
  EXPECT_EQ(QMFPQF_SetFaceOutNumber(nullptr, 1), 2);
  EXPECT_EQ(QMFPQF_SetProcessArea(nullptr, nullptr), 2);
  EXPECT_EQ(QMFPQF_UpdateBufferSignaled(nullptr), 2);
}

// A framed portrait, tracked frame after frame.
class PortraitClip : public ::testing::Test {
 protected:
  PortraitClip() : portrait_(framed_portrait(640, 480)), frame_(portrait_.photo, Layout::kNv21) {}
  const Portrait portrait_;
  Frame frame_;
};

TEST_F(PortraitClip, AcquiresAtOnceAndHoldsASteadyBox) {
  Tracker tracker(frame_.host());
  ASSERT_EQ(tracker.status(), 0);
  Rect first{};
  for (int f = 0; f < 24; ++f) {
    ASSERT_EQ(tracker.track(frame_.host()), 0) << f;
    const TrackerResult& r = tracker.result();
    ASSERT_EQ(r.count, 1) << f;
    EXPECT_TRUE(on_face(r.rects[0], portrait_.face)) << f;
    EXPECT_EQ(r.orientCode, kOrientUpright);
    EXPECT_GE(r.confidence[0], 60);
    // Square, and on a still face it does not move.
    EXPECT_EQ(r.rects[0].right - r.rects[0].left, r.rects[0].bottom - r.rects[0].top);
    if (f == 0) first = r.rects[0];
    EXPECT_TRUE(r.rects[0] == first) << f;
  }
}

TEST_F(PortraitClip, FollowsAPanAndLetsGoAfterACut) {
  Tracker tracker(frame_.host());
  const Photo wide = framed_portrait(800, 480).photo;
  int held = 0;
  for (int f = 0; f < 30; ++f) {
    const int shift = 4 * f;  // The face moves 4 pixels a frame to the left.
    const Photo view = cropped(wide, {shift, 0, shift + 640, 480});
    Frame frame(view, Layout::kNv21);
    ASSERT_EQ(tracker.track(frame.host()), 0);
    FaceLabel face = portrait_.face;
    face.centre.x += 80 - shift;
    held += reports_face(tracker.result(), face);
  }
  EXPECT_GE(held, 28);
  // A cut to a textured background: the track ends within 30 frames.
  Photo wall(640, 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      wall.at(x, y) = argb_of(120 + (x * 7 + y * 3) % 40, 100 + (x ^ y) % 30, 90 + y % 20);
    }
  }
  const Frame background(wall, Layout::kNv21);
  int ended = -1;
  for (int f = 0; f < 40 && ended < 0; ++f) {
    ASSERT_EQ(tracker.track(background.host()), 0);
    if (tracker.result().count == 0) ended = f;
  }
  EXPECT_GE(ended, 0);
  EXPECT_LT(ended, 30);
}

TEST_F(PortraitClip, RefusesOtherFramesAndStopsWhenSwitchedOff) {
  Tracker tracker(frame_.host());
  const Frame other = nv21_frame(640, 482);
  EXPECT_EQ(tracker.track(other.host()), 2);
  Offscreen nv12 = frame_.host();
  nv12.format = kFormatNv12;
  EXPECT_EQ(tracker.track(nv12), 2);
  Offscreen missing = frame_.host();
  missing.ppu8Plane[1] = nullptr;
  EXPECT_EQ(tracker.track(missing), 2);
  // Pitches narrower than a row cannot be true to the buffer.
  for (const int plane : {0, 1}) {
    Offscreen narrow = frame_.host();
    narrow.pi32Pitch[plane] = narrow.width - 2;
    EXPECT_EQ(tracker.track(narrow), 2) << plane;
  }
  const Offscreen image = frame_.host();
  EXPECT_EQ(QFT_FaceFeatureDetect(nullptr, nullptr, &image, &tracker.result(), 7, nullptr, nullptr,
                                  nullptr, nullptr),
            2);
  ASSERT_EQ(tracker.track(frame_.host()), 0);
  EXPECT_EQ(tracker.result().count, 1);
  QFT_EnableFaceTracking(tracker.handle(), 0);
  EXPECT_EQ(tracker.result().count, 0);
  EXPECT_EQ(tracker.handle()->trackBlock->trackCount, 0);
  EXPECT_EQ(tracker.track(frame_.host()), kTrackerOff);
  EXPECT_EQ(tracker.result().count, 0);
  // The schedule goes on: the face is found again by the next whole-frame search.
  QFT_EnableFaceTracking(tracker.handle(), 1);
  bool found = false;
  for (int f = 0; f < 4 && !found; ++f) {
    ASSERT_EQ(tracker.track(frame_.host()), 0);
    found = reports_face(tracker.result(), portrait_.face);
  }
  EXPECT_TRUE(found);
}

TEST_F(PortraitClip, EarlyResultsAndDrawnBoxes) {
  Tracker tracker(frame_.host());
  struct Calls {
    int count = 0;
    int faces = 0;
  } calls;
  auto early = [](TrackerResult* result, void* user) -> int32_t {
    auto* c = static_cast<Calls*>(user);
    ++c->count;
    c->faces = result->count;
    return 0;
  };
  // The abort is asked between the tracks verified in the frame on full searches; stopping ends
  // the verification only.
  int aborts = 0;
  auto stop = [](int32_t, void* user) -> int32_t {
    ++*static_cast<int*>(user);
    return 1;
  };
  for (int f = 0; f < 8; ++f) {
    ASSERT_EQ(tracker.track(frame_.host(), early, &calls, stop, &aborts), 0);
    EXPECT_EQ(tracker.result().count, 1) << f;
  }
  // Once, on the first full search, with the face already in the result.
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(calls.faces, 1);
  EXPECT_GE(aborts, 1);

  Frame nv12(portrait_.photo, Layout::kNv12);
  Tracker drawing(nv12.host());
  QFT_WriteFaceRes(drawing.handle(), 1);
  ASSERT_EQ(drawing.track(nv12.host()), 0);
  ASSERT_EQ(drawing.result().count, 1);
  const Rect r = drawing.result().rects[0];
  const ByteView luma = nv12.luma();
  EXPECT_EQ(luma.row(r.top & ~1)[(r.left + r.right) / 2 & ~1], 255);
  EXPECT_EQ(luma.row((r.top + r.bottom) / 2)[r.left & ~1], 255);
}

// Every format the tracker reads, at a portrait, a square and an odd frame size. The 16-bit
// formats lose colour bits, which moves the cascade's scores: all but two of the fifteen must
// acquire the face at each size, and none may fail.
TEST(TrackerFormats, EveryFormatAndSize) {
  for (auto [width, height] : {std::pair{720, 1280}, {480, 480}, {333, 251}}) {
    const Portrait portrait = framed_portrait(width, height);
    int acquiring = 0;
    for (const TrackerFormat& format : kTrackerFormats) {
      Frame frame(portrait.photo, format.layout);
      // The negated format carries every byte inverted.
      if (format.code == kFormatUyvyNegative) {
        for (uint8_t& byte : frame.bytes()) byte = static_cast<uint8_t>(255 - byte);
      }
      Offscreen image = frame.host();
      image.format = format.code;
      Tracker tracker(image);
      ASSERT_EQ(tracker.status(), 0);
      int acquired = -1;
      for (int f = 0; f < 8 && acquired < 0; ++f) {
        ASSERT_EQ(tracker.track(image), 0);
        if (reports_face(tracker.result(), portrait.face)) acquired = f;
      }
      acquiring += acquired >= 0;
    }
    EXPECT_GE(acquiring, 13) << width << "x" << height;
  }
}

// A video tracker of 640 x 480 and the sample portrait as a still image for it.
class TrackerStill : public ::testing::Test {
 protected:
  const Frame video = nv21_frame(640, 480);
  Tracker tracker{video.host(), 4, 16, kTrackerPriorityVideo};
  const Portrait& sample = astronaut();
  const Frame still_frame{sample.photo, Layout::kI420};
  const Offscreen still = still_frame.host();
  TrackerResult& result = tracker.result();
};

TEST_F(TrackerStill, FindsAPortraitAndLeavesTheTrackerAsNew) {
  ASSERT_EQ(QFT_StillImageFaceDetection(nullptr, tracker.handle(), &still, &result, nullptr,
                                        nullptr, nullptr, nullptr),
            0);
  EXPECT_TRUE(reports_face(result, sample.face)) << result.count;
  const TrackerEngine& e = *tracker.handle()->engine;
  EXPECT_EQ(e.stillMode, 0);
  EXPECT_EQ(e.zoomQ10, 4096);
  EXPECT_EQ(e.format, kFormatNv21);
  EXPECT_EQ(e.orientPriority, kTrackerPriorityVideo);
  EXPECT_EQ(tracker.handle()->trackBlock->trackCount, 0);
  // Video goes on with a full search.
  const Portrait portrait = framed_portrait(640, 480);
  Frame frame(portrait.photo, Layout::kNv21);
  ASSERT_EQ(tracker.track(frame.host()), 0);
  EXPECT_TRUE(reports_face(tracker.result(), portrait.face));

  // Refusals, with no faces.
  EXPECT_EQ(QFT_StillImageFaceDetection(nullptr, nullptr, &still, &result, nullptr, nullptr,
                                        nullptr, nullptr),
            2);
  EXPECT_EQ(result.count, 0);
  Offscreen unknown = still;
  unknown.format = kFormatGray;
  EXPECT_EQ(QFT_StillImageFaceDetection(nullptr, tracker.handle(), &unknown, &result, nullptr,
                                        nullptr, nullptr, nullptr),
            2);
  for (const int plane : {0, 2}) {
    Offscreen narrow = still;
    narrow.pi32Pitch[plane] = plane == 0 ? still.width - 2 : still.width / 2 - 2;
    EXPECT_EQ(QFT_StillImageFaceDetection(nullptr, tracker.handle(), &narrow, &result, nullptr,
                                          nullptr, nullptr, nullptr),
              2)
        << plane;
    EXPECT_EQ(result.count, 0);
  }
  // A search image under 160 on both sides is not enough for the still path.
  const Frame small = nv21_frame(320, 240);
  Tracker low(small.host(), 4, 4);
  EXPECT_EQ(QFT_StillImageFaceDetection(nullptr, low.handle(), &still, &low.result(), nullptr,
                                        nullptr, nullptr, nullptr),
            2);
}

// In a pool too small for some pass, the still search says so: it never reports success without
// the face that is there.
TEST_F(TrackerStill, RunningOutOfMemoryIsReported) {
  int refused = 0;
  for (int32_t kilobytes = 20; kilobytes <= 400; kilobytes += 20) {
    TestPool pool(kilobytes << 10);
    const int32_t status = QFT_StillImageFaceDetection(pool.handle(), tracker.handle(), &still,
                                                       &result, nullptr, nullptr, nullptr, nullptr);
    if (status == 4) {
      ++refused;
      EXPECT_EQ(result.count, 0) << kilobytes;
    } else {
      ASSERT_EQ(status, 0) << kilobytes;
      EXPECT_TRUE(reports_face(result, sample.face)) << kilobytes;
    }
    EXPECT_TRUE(pool.is_all_free()) << kilobytes;
  }
  EXPECT_GT(refused, 0);
}

// Faces come and go for 10,000 frames: every call succeeds, and the pool the tracker lives in
// ends each cycle as it began.
TEST(TrackerSlow, TenThousandFramesWithinAPool) {
  const Portrait portrait = framed_portrait(320, 240);
  const Frame face(portrait.photo, Layout::kNv21);
  const Frame empty = nv21_frame(320, 240, argb_of(60, 80, 70));
  TestPool pool(4 << 20);
  Tracker tracker(face.host(), 4, 16, kTrackerPriorityVideo, pool.handle());
  ASSERT_EQ(tracker.status(), 0);
  int32_t free_after_first_cycle = 0;
  int reported = 0;
  for (int f = 0; f < 10000; ++f) {
    const bool present = (f / 100) % 2 == 0;
    ASSERT_EQ(tracker.track(present ? face.host() : empty.host()), 0) << f;
    reported += present && reports_face(tracker.result(), portrait.face);
    if (f == 199) free_after_first_cycle = pool.largest_free();
    if (f % 200 == 199) {
      EXPECT_EQ(pool.largest_free(), free_after_first_cycle) << f;
    }
  }
  EXPECT_GT(reported, 4500);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(TrackerSchedule, FullSearchesLocalSearchesAndLogLevels) {
  const Portrait portrait = framed_portrait(640, 480);
  const Frame face(portrait.photo, Layout::kNv21);
  Tracker tracker(face.host());
  QFT_SetTrackingFrameNumber(tracker.handle(), 5);
  const TrackerEngine& e = *tracker.handle()->engine;
  std::vector<int32_t> full;
  for (int f = 0; f < 13; ++f) {
    ASSERT_EQ(tracker.track(face.host()), 0);
    full.push_back(e.fullSearch);
  }
  // New tracks hold full searches for three frames more; then five local frames follow each.
  EXPECT_EQ(full, (std::vector<int32_t>{1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));

  // An empty scene: every frame is a full search, the modes turn 0, 1, 2, 3, and every third
  // whole-frame search is tone-mapped, every sixth log-stretched.
  const Frame empty = nv21_frame(640, 480, argb_of(140, 120, 110));
  Tracker idle(empty.host());
  const TrackerEngine& i = *idle.handle()->engine;
  std::vector<int32_t> modes;
  std::vector<int32_t> levels;
  for (int f = 0; f < 24; ++f) {
    ASSERT_EQ(idle.track(empty.host()), 0);
    modes.push_back(i.prepMode);
    if (i.prepMode == kPrepFullFrame) levels.push_back(i.logLevel);
  }
  EXPECT_EQ(std::vector<int32_t>(modes.begin(), modes.begin() + 8),
            (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3}));
  EXPECT_EQ(levels, (std::vector<int32_t>{0, 0, 1, 0, 0, 2}));

  // At scale 10 the full searches alternate between the whole frame and the fine crop.
  Tracker coarse(empty.host(), 4, 10);
  std::vector<int32_t> alternating;
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(coarse.track(empty.host()), 0);
    alternating.push_back(coarse.handle()->engine->prepMode);
  }
  EXPECT_EQ(alternating, (std::vector<int32_t>{0, 2, 0, 2}));
}

TEST(TrackerSchedule, DarkModeFollowsTheMeasuredGray) {
  const Frame dark = nv21_frame(640, 480, argb_of(0, 0, 0));  // Luma 16.
  const Frame bright = nv21_frame(640, 480, argb_of(150, 150, 150));
  Tracker tracker(dark.host());
  const TrackerEngine& e = *tracker.handle()->engine;
  // The decision falls at the end of the quadrant searches, every fourth frame.
  for (int f = 0; f < 4; ++f) ASSERT_EQ(tracker.track(dark.host()), 0);
  EXPECT_EQ(e.darkMode, 1);
  EXPECT_LE(e.meanLuma, 16);
  for (int f = 0; f < 4; ++f) ASSERT_EQ(tracker.track(dark.host()), 0);
  EXPECT_EQ(e.darkMode, 1);
  EXPECT_EQ(e.logApplied, 1);
  for (int f = 0; f < 4; ++f) ASSERT_EQ(tracker.track(bright.host()), 0);
  EXPECT_EQ(e.darkMode, 0);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Faces turned by quarter turns are found in their orientation, which the result reports.
TEST(TrackerOrientations, QuarterTurnedPortraits) {
  for (int quarters = 1; quarters < 4; ++quarters) {
    const Portrait portrait = turned(framed_portrait(640, 480), quarters);
    const Frame frame(portrait.photo, Layout::kNv21);
    Tracker tracker(frame.host());
    int acquired = -1;
    for (int f = 0; f < 10 && acquired < 0; ++f) {
      ASSERT_EQ(tracker.track(frame.host()), 0);
      if (reports_face(tracker.result(), portrait.face)) acquired = f;
    }
    EXPECT_GE(acquired, 0) << quarters;
    constexpr int32_t kCodes[4] = {kOrientUpright, kOrient90, kOrient180, kOrient270};
    EXPECT_EQ(tracker.result().orientCode, kCodes[quarters]);
  }
}

}  // namespace
}  // namespace quarnel
