#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/frame.h"
#include "common/portraits.h"
#include "detect/engine.h"
#include "quarnel/detect.h"
#include "support/ballast.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

struct Faces {
  Rect rects[kMaxFaces];
  int32_t confidence[kMaxFaces], orientation[kMaxFaces], score[kMaxFaces], neighbours[kMaxFaces];
  QFD_FaceResult result{rects, confidence, -1, orientation, score, neighbours};
};

TEST(Detector, RefusesBadArgumentsAndWritesTheHandleOnlyOnSuccess) {
  QFD_HANDLE handle = reinterpret_cast<QFD_HANDLE>(0x1);
  EXPECT_EQ(QFD_InitialFaceEngine(nullptr, &handle, 8, 16, 0), 2);
  EXPECT_EQ(handle, reinterpret_cast<QFD_HANDLE>(0x1));
  // Too little memory: 4, and everything taken is given back.
  TestPool pool(200000);
  EXPECT_EQ(QFD_InitialFaceEngine(pool.handle(), &handle, 8, 16, 4), 4);
  EXPECT_EQ(handle, reinterpret_cast<QFD_HANDLE>(0x1));
  EXPECT_TRUE(pool.is_all_free());
  Faces faces;
  EXPECT_EQ(QFD_StillImageFaceDetection(nullptr, nullptr, nullptr, &faces.result, nullptr, nullptr),
            2);
  EXPECT_EQ(QFD_SetFaceOutPriority(nullptr, 1), 2);
  EXPECT_EQ(QFD_UninitialFaceEngine(nullptr, nullptr), 0);
  EXPECT_EQ(Quarnel_Face_Detection_GetVersion()->minor, 12021);
}

// Whatever allocation of a creation runs short, it answers 4 (1 for a cascade) and gives back all
// that it took; the first creation with room enough detects, and its release gives all back.
TEST(Detector, CreationGivesBackAllThatItTookAtEveryShortfall) {
  const TestPool pool(8 << 20);
  Frame frame(Layout::kNv21, 96, 80);
  QFD_HANDLE handle = nullptr;
  const Shortfalls answers = run_short(
      pool, 6007,
      [&] {
        handle = reinterpret_cast<QFD_HANDLE>(0x1);
        const int32_t status = QFD_InitialFaceEngine(pool.handle(), &handle, 8, 16, 4);
        EXPECT_TRUE(status == kOk || handle == reinterpret_cast<QFD_HANDLE>(0x1));
        return status;
      },
      [&] {
        Offscreen image = frame.host();
        Faces faces;
        EXPECT_EQ(QFD_StillImageFaceDetection(pool.handle(), handle, &image, &faces.result, nullptr,
                                              nullptr),
                  kOk);
        EXPECT_EQ(QFD_UninitialFaceEngine(pool.handle(), handle), kOk);
      });
  EXPECT_TRUE(answers.created);
  EXPECT_GT(answers.out_of_memory, 10);
  EXPECT_GT(answers.failed, 10);
  EXPECT_TRUE(pool.is_all_free());
}

TEST(Detector, AspectBeyondSevenLeavesTheResultAndOddSizesBecomeEven) {
  QFD_HANDLE handle = nullptr;
  ASSERT_EQ(QFD_InitialFaceEngine(nullptr, &handle, 10, 16, 4), 0);
  for (const auto& [width, height, touched] : {std::tuple{702, 100, false}, {701, 100, true}}) {
    Frame frame(Layout::kNv21, width, height);
    Offscreen image = frame.host();
    Faces faces;
    EXPECT_EQ(QFD_StillImageFaceDetection(nullptr, handle, &image, &faces.result, nullptr, nullptr),
              0);
    EXPECT_EQ(faces.result.count != -1, touched) << width;
    EXPECT_EQ(image.width, width & ~1);
  }
  // A format the detector does not read finds nothing.
  Frame frame(Layout::kNv21, 64, 64);
  Offscreen image = frame.host();
  image.format = kFormatRgb565;
  Faces faces;
  EXPECT_EQ(QFD_StillImageFaceDetection(nullptr, handle, &image, &faces.result, nullptr, nullptr),
            0);
  EXPECT_EQ(faces.result.count, 0);
  QFD_UninitialFaceEngine(nullptr, handle);
}

// A record that cannot be true to its buffer is refused before a pixel is read; the chroma counts
// too, for the skin labels.
TEST(Detector, RefusesARecordThatCannotHoldItsFormat) {
  QFD_HANDLE handle = nullptr;
  ASSERT_EQ(QFD_InitialFaceEngine(nullptr, &handle, 10, 16, 4), 0);
  const Frame frame(astronaut().photo);
  const auto detect = [&](Offscreen image) {
    Faces faces;
    const int32_t result =
        QFD_StillImageFaceDetection(nullptr, handle, &image, &faces.result, nullptr, nullptr);
    return std::pair{result, faces.result.count};
  };
  EXPECT_EQ(detect(frame.host()), std::pair(0, 1));
  Offscreen luma_only = frame.host();
  luma_only.ppu8Plane[1] = nullptr;
  EXPECT_EQ(detect(luma_only), std::pair(2, 0));
  for (const uint32_t code : {kFormatBgr, kFormatYuyv}) {
    Offscreen relabelled = frame.host();
    relabelled.format = code;
    EXPECT_EQ(detect(relabelled), std::pair(2, 0)) << code;
  }
  for (const int plane : {0, 1}) {
    Offscreen narrow = frame.host();
    narrow.pi32Pitch[plane] = narrow.width - 2;
    EXPECT_EQ(detect(narrow), std::pair(2, 0)) << plane;
  }
  QFD_UninitialFaceEngine(nullptr, handle);
}

TEST(Detector, RectanglesCodesAndConfidence) {
  Rect out{};
  ResizeRectangle(&out, 10, 20, 29, 59, 1.0f);
  EXPECT_EQ(out, (Rect{10, 30, 30, 50}));
  struct Case {
    int32_t level;
    int32_t code;
  };
  for (const Case& c : {Case{15, 1},
                        {31, 2},
                        {47, 3},
                        {63, 4},
                        {16, 0},
                        {17, 13},
                        {34, 14},
                        {19, 5},
                        {20, 12},
                        {35, 7},
                        {36, 6},
                        {51, 11},
                        {52, 10},
                        {67, 9},
                        {68, 8},
                        {25, 0},
                        {73, 0},
                        {14, 0}})
    EXPECT_EQ(orientation_code(c.level), c.code) << c.level;
}

// A photo within the working size that is nearly seven times as long as it is wide has a single
// level at scale 1, padded on its short side to 36 and longer than the working side (160 at
// scale 8). The level keeps its rows apart, and neither it nor its integrals reach into the grey
// image that every level is made from.
TEST(Detector, LongNarrowPhotosKeepTheirPaddedLevelInsideItsImage) {
  for (const auto& [width, height] : {std::pair{24, 160}, {160, 24}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    QFD_HANDLE handle = nullptr;
    ASSERT_EQ(QFD_InitialFaceEngine(nullptr, &handle, 3, 8, 8), 0);
    Frame frame(Layout::kNv21, width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) frame.luma().at(x, y) = static_cast<uint8_t>(7 * x + 3 * y);
    Offscreen image = frame.host();
    Faces faces;
    EXPECT_EQ(QFD_StillImageFaceDetection(nullptr, handle, &image, &faces.result, nullptr, nullptr),
              0);
    const DetectorEngine& engine = *static_cast<DetectorHandle*>(handle)->engine;
    ASSERT_EQ(engine.level_scale, 1.0);
    const QfImage& gray = *engine.gray;
    const QfImage& level = *engine.levels[0];
    int32_t gray_changed = 0, level_wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t luma = frame.luma().at(x, y);
        gray_changed += gray.imageData[y * gray.widthStep + x] != luma;
        level_wrong += level.imageData[(y + 6) * level.widthStep + x + 6] != luma;
      }
    }
    EXPECT_EQ(gray_changed, 0);
    EXPECT_EQ(level_wrong, 0);
    QFD_UninitialFaceEngine(nullptr, handle);
  }
}

// A photo below the working size whose short side is under 22 pixels has one coarse level at
// 1.2 times its size, padded; every orientation's list holds all of its positions there.
TEST(Detector, EveryOrientationListsEveryPositionOfAnUpsampledLevel) {
  QFD_HANDLE handle = nullptr;
  ASSERT_EQ(QFD_InitialFaceEngine(nullptr, &handle, 8, 2, 8), 0);
  Frame frame(Layout::kNv21, 40, 20);
  std::fill(frame.bytes().begin(), frame.bytes().end(), 128);  // Mid-grey: skin everywhere.
  Offscreen image = frame.host();
  Faces faces;
  EXPECT_EQ(QFD_StillImageFaceDetection(nullptr, handle, &image, &faces.result, nullptr, nullptr),
            0);
  const DetectorEngine& engine = *static_cast<DetectorHandle*>(handle)->engine;
  EXPECT_EQ(engine.level_width, 48 + 12);
  // 27 columns and 11 rows at steps of 1.5 pixels.
  for (int32_t o = 0; o < kOrientations; ++o) EXPECT_EQ(engine.position_counts[o], 27 * 11) << o;
  QFD_UninitialFaceEngine(nullptr, handle);
}

// The first level of a photo at its own size: every YUV layout gives its luma as the grey image,
// and every layout marks skin-coloured chroma 1 and blue 0; layouts of one subsampling agree.
TEST(Detector, EveryLayoutGivesTheSameGreyAndSkinLabels) {
  Photo photo(64, 48, 0xFFE0AC8Cu);  // Skin on the left.
  for (int y = 0; y < photo.height; ++y)
    std::fill_n(photo.argb.begin() + y * photo.width + 32, 32, 0xFF283CC8u);  // Blue on the right.
  QFD_HANDLE handle = nullptr;
  ASSERT_EQ(QFD_InitialFaceEngine(nullptr, &handle, 3, 16, 8), 0);
  const DetectorEngine& engine = *static_cast<DetectorHandle*>(handle)->engine;
  const Frame reference(photo, Layout::kNv21);
  std::vector<uint8_t> labels_420, labels_422;
  for (Layout layout : {Layout::kNv21, Layout::kNv12, Layout::kI420, Layout::kI422, Layout::kNv16,
                        Layout::kYuyv, Layout::kBgr}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(layout));
    const Frame frame(photo, layout);
    Offscreen image = frame.host();
    Faces faces;
    ASSERT_EQ(QFD_StillImageFaceDetection(nullptr, handle, &image, &faces.result, nullptr, nullptr),
              0);
    const QfImage& gray = *engine.gray;
    const QfImage& labels = *engine.skin_labels;
    std::vector<uint8_t> cells;
    for (int y = 0; y < labels.height; ++y)
      cells.insert(cells.end(), labels.imageData + y * labels.widthStep,
                   labels.imageData + y * labels.widthStep + labels.width);
    EXPECT_EQ(cells[5 * labels.width + 4], 1);
    EXPECT_EQ(cells[5 * labels.width + 28], 0);
    if (layout == Layout::kBgr) continue;
    int32_t wrong = 0;
    for (int y = 0; y < photo.height; ++y)
      for (int x = 0; x < photo.width; ++x)
        wrong += gray.imageData[y * gray.widthStep + x] != reference.luma().at(x, y);
    EXPECT_EQ(wrong, 0);
    const bool full_height = layout == Layout::kI422 || layout == Layout::kNv16;
    std::vector<uint8_t>& same = full_height ? labels_422 : labels_420;
    if (layout == Layout::kYuyv) continue;
    if (same.empty()) same = cells;
    EXPECT_EQ(cells, same);
  }
  QFD_UninitialFaceEngine(nullptr, handle);
}

TEST(Detector, FindsTheAstronautInEveryQuarterTurn) {
  QFD_HANDLE handle = nullptr;
  ASSERT_EQ(QFD_InitialFaceEngine(nullptr, &handle, 8, 16, 8), 0);
  for (int quarters = 0; quarters < 4; ++quarters) {
    const Portrait portrait = turned(astronaut(), quarters);
    Frame frame(portrait.photo, Layout::kNv21);
    Offscreen image = frame.host();
    Faces faces;
    ASSERT_EQ(QFD_StillImageFaceDetection(nullptr, handle, &image, &faces.result, nullptr, nullptr),
              0);
    bool found = false;
    for (int i = 0; i < faces.result.count; ++i) {
      const Rect& r = faces.rects[i];
      const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
      found = found || (std::abs(cx - portrait.face.centre.x) < 0.3f * portrait.face.side &&
                        std::abs(cy - portrait.face.centre.y) < 0.3f * portrait.face.side);
    }
    EXPECT_TRUE(found) << quarters;
  }
  QFD_UninitialFaceEngine(nullptr, handle);
}

// The astronaut framed so that her face is a third of the width: at every size the upright face is
// found, at its own size and upright, and no quarter-turned window at a coarse level takes it.
TEST(Detector, FindsTheFramedPortraitUprightAtEverySizeSlow) {
  for (const auto& [width, height] : {std::pair{640, 480}, {4000, 3000}, {8000, 6000}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    const Portrait portrait = framed_portrait(width, height);
    QFD_HANDLE handle = nullptr;
    ASSERT_EQ(QFD_InitialFaceEngine(nullptr, &handle, 8, 16, 8), 0);
    Frame frame(portrait.photo, Layout::kNv21);
    Offscreen image = frame.host();
    Faces faces;
    ASSERT_EQ(QFD_StillImageFaceDetection(nullptr, handle, &image, &faces.result, nullptr, nullptr),
              0);
    QFD_UninitialFaceEngine(nullptr, handle);
    ASSERT_EQ(faces.result.count, 1);
    const Rect& r = faces.rects[0];
    const float side = static_cast<float>(r.right + 1 - r.left);
    const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
    EXPECT_EQ(faces.orientation[0], QFD_OrientationUp);
    EXPECT_LT(std::abs(cx - portrait.face.centre.x), 0.15f * portrait.face.side);
    EXPECT_LT(std::abs(cy - portrait.face.centre.y), 0.15f * portrait.face.side);
    EXPECT_GT(side, 0.8f * portrait.face.side);
    EXPECT_LT(side, 1.3f * portrait.face.side);
  }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Every level code against the detection codes' table, whose rows also name pose codes 5..8 that
// no window carries; every code that no row names gives 0.
TEST(Grouping, EveryLevelCodeGivesItsDetectionCode) {
  struct Row {
    std::vector<int32_t> levels;
    int32_t code;
  };
  const Row rows[] = {{{15}, 1},          {{31}, 2},          {{47}, 3},         {{63}, 4},
                      {{17, 18}, 13},     {{33, 34}, 14},     {{49, 50}, 15},    {{65, 66}, 16},
                      {{19, 21, 24}, 5},  {{20, 22, 23}, 12}, {{35, 37, 40}, 7}, {{36, 38, 39}, 6},
                      {{51, 53, 56}, 11}, {{52, 54, 55}, 10}, {{67, 69, 72}, 9}, {{68, 70, 71}, 8}};
  for (int32_t level = -2; level <= 90; ++level) {
    int32_t expected = QFD_OrientationNone;
    for (const Row& row : rows)
      if (std::ranges::find(row.levels, level) != row.levels.end()) expected = row.code;
    EXPECT_EQ(orientation_code(level), expected) << level;
  }
}

TEST(Grouping, SameFaceNeedsNearCentresAndSimilarSizes) {
  struct Case {
    Candidate a, b;
    int32_t same;
  };
  const Case cases[] = {
      {{0, 16, 0, 0, 20, 20, 1}, {0, 16, -4, -4, 29, 29, 1}, 1},
      {{0, 16, 0, 0, 20, 20, 1}, {0, 16, -5, -5, 30, 30, 1}, 0},
      {{0, 16, 0, 0, 20, 20, 1}, {0, 16, 5, 0, 20, 20, 1}, 1},
      {{0, 16, 0, 0, 20, 20, 1}, {0, 16, 6, 0, 20, 20, 1}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FDIsSameFace(&c.a, &c.b, nullptr), c.same);
    EXPECT_EQ(FDIsSameFace(&c.b, &c.a, nullptr), c.same);
  }
}

TEST(Grouping, GroupsAverageAndAFrontalMemberMarksTheGroup) {
  DetectorEngine engine{};
  engine.orientation = 1;
  QfMemStorage* storage = fpqf_qfCreateMemStorage(0, nullptr);
  auto seq = [&] {
    return fpqf_qfCreateSeq(0, sizeof(QfSeq), sizeof(Candidate), storage, nullptr);
  };
  QfSeq* pose = seq();
  QfSeq* groups = seq();
  engine.spare = seq();
  for (const Candidate& c :
       {Candidate{30, 19, 10, 10, 20, 20, 1}, Candidate{50, 16, 11, 10, 20, 20, 1},
        Candidate{40, 19, 11, 10, 20, 20, 1}, Candidate{9, 16, 200, 200, 20, 20, 1},
        Candidate{9, 35, 11, 10, 20, 20, 1}})
    push_candidate(pose, c, nullptr);
  FDGroupOrientationCandidates(nullptr, pose, groups, &engine);
  ASSERT_EQ(groups->total, 1);
  const Candidate& group = *candidate_at(groups, 0);
  EXPECT_EQ(group.x, 11);  // (3 + 64) / 6.
  EXPECT_EQ(group.level, 15);
  EXPECT_EQ(group.score, 50);
  EXPECT_EQ(group.neighbours, 3);
  // The lone window stays, and so does the window of another orientation.
  ASSERT_EQ(pose->total, 2);
  EXPECT_EQ(candidate_at(pose, 0)->x, 200);
  EXPECT_EQ(candidate_at(pose, 1)->level, 35);
  fpqf_qfReleaseMemStorage(&storage, nullptr);
}

// Leftovers join the list by score, nearest the centre or largest first, earlier ones winning
// ties, only while the list has room and only when eligible.
TEST(Grouping, LeftoversJoinByTheOutputPriority) {
  QfMemStorage* storage = fpqf_qfCreateMemStorage(0, nullptr);
  QfSeq* seq = fpqf_qfCreateSeq(0, sizeof(QfSeq), sizeof(Candidate), storage, nullptr);
  for (const Candidate& c :
       {Candidate{150, 15, 0, 0, 20, 20, 3}, Candidate{150, 15, 100, 100, 40, 40, 1},
        Candidate{101, 15, 40, 40, 20, 20, 1}, Candidate{900, 15, 45, 45, 20, 20, 1}})
    push_candidate(seq, c, nullptr);
  struct Case {
    int32_t priority;
    int32_t first_x, second_x;
  };
  for (const Case& c :
       {Case{kByScore, 0, 100}, Case{kNearestCentre, 40, 0}, Case{kLargest, 100, 0}}) {
    DetectorEngine engine{};
    engine.face_maximum = 2;
    engine.output_priority = c.priority;
    Rect rects[4] = {};
    int32_t kept[4] = {}, verified[4] = {}, level[4] = {}, score[4] = {}, neighbours[4] = {};
    CandidateList list{0, rects, kept, verified, level, score, neighbours};
    int32_t choice[4] = {kEligible, kEligible, kEligible, kNotEligible};
    EXPECT_EQ(add_by_priority(list, seq, choice, engine, 50, 50, false), 2);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(rects[0].left, c.first_x) << c.priority;
    EXPECT_EQ(rects[1].left, c.second_x) << c.priority;
    // A group of three windows needs no verification; a lone window does.
    EXPECT_EQ(verified[0], rects[0].left == 0);
    EXPECT_EQ(choice[3], kNotEligible);
  }
  fpqf_qfReleaseMemStorage(&storage, nullptr);
}

}  // namespace
}  // namespace quarnel
