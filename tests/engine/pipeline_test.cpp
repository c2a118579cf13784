#include <gtest/gtest.h>

#include <span>
#include <utility>
#include <vector>

#include "engine/faces_fixture.h"
#include "engine/key_points.h"
#include "engine/pipeline.h"
#include "quarnel/reshape.h"
#include "support/lying_records.h"

namespace quarnel {
namespace {

class ProcessTest : public PipelineTest {
 protected:
  // The portrait with its labelled landmarks, prepared for processing.
  void prepare(const Portrait& portrait, uint32_t mode = kModeHostStill) {
    frame_ = Frame(portrait.photo);
    CallerFaces faces;
    faces.add(portrait.face);
    ASSERT_EQ(reset(frame_, faces, true, mode), kOk);
  }

  void enable_all() {
    for (const PipelineFeature& feature : pipeline_features()) enable(feature);
  }

  int32_t process(const Frame& source, const Frame& destination, const FaceListEx* faces = nullptr,
                  ProgressCallback progress = nullptr, void* user = nullptr) {
    const Offscreen in = source.host(), out = destination.host();
    return QNV_Process(engine_, &in, &param_, faces, &out, progress, user);
  }

  // Takes face 0's sub-engine instances out of the context, so that every call made on them
  // fails and is logged under its name; TearDown gives them back for release.
  void detach_instances() {
    swap_instances();
    detached_ = true;
  }
  void TearDown() override {
    if (detached_) swap_instances();
    PipelineTest::TearDown();
  }
  void swap_instances() {
    std::swap(skin_, context().skin[0]);
    std::swap(makeup_, context().makeup[0]);
    std::swap(frame_soften_, context().frame_soften);
  }

  Frame frame_{Layout::kNv21, 2, 2};
  SkinEngine* skin_ = nullptr;
  MakeupEngine* makeup_ = nullptr;
  FrameSoften* frame_soften_ = nullptr;
  bool detached_ = false;
};

TEST_F(ProcessTest, ChecksItsArguments) {
  prepare(astronaut());
  const Offscreen image = frame_.host();
  EXPECT_EQ(QNV_Process(nullptr, &image, nullptr, nullptr, &image, nullptr, nullptr),
            kErrInvalidParam);
  EXPECT_EQ(QNV_Process(engine_, nullptr, nullptr, nullptr, &image, nullptr, nullptr),
            kErrInvalidParam);
  EXPECT_EQ(QNV_Process(engine_, &image, nullptr, nullptr, nullptr, nullptr, nullptr),
            kErrInvalidParam);
  Offscreen other = image;
  other.width -= 2;
  EXPECT_EQ(QNV_Process(engine_, &image, nullptr, nullptr, &other, nullptr, nullptr),
            kErrSizeMismatch);
  FaceListEx subset{};
  subset.lFaceNum = 1;
  subset.first_face = 1;
  EXPECT_EQ(QNV_Process(engine_, &image, nullptr, &subset, &image, nullptr, nullptr),
            kErrSharedSkin);
  context().mode &= ~kModeSharedSkin;
  EXPECT_EQ(QNV_Process(engine_, &image, nullptr, &subset, &image, nullptr, nullptr),
            kErrBadOrientation);
  subset = {};
  subset.lFaceNum = 1;
  EXPECT_EQ(QNV_Process(engine_, &image, nullptr, &subset, &image, nullptr, nullptr), kOk);
  // Another buffer in a format it cannot copy.
  Frame yvyu(Layout::kYvyu, image.width, image.height);
  Frame yvyu_out(Layout::kYvyu, image.width, image.height);
  CaughtLog::text().clear();
  EXPECT_EQ(process(yvyu, yvyu_out), kErrUnsupportedFormat);
  EXPECT_TRUE(CaughtLog::has("Error: QNV_Process=-101!!!\n"));
  // In place, any format goes.
  EXPECT_EQ(process(yvyu, yvyu), kOk);
}

// Records that cannot be true to their buffers are refused by every call that takes an image,
// before a pixel is read: the frame stays as it was, and the true record still goes.
TEST_F(ProcessTest, RefusesRecordsThatCannotHoldTheirFormat) {
  prepare(astronaut());
  enable_all();
  const Frame original = frame_;
  const Offscreen image = frame_.host();
  for (const Offscreen& lying : lying_host_records(image)) {
    SCOPED_TRACE(testing::Message() << lying.format << ", pitch " << lying.pi32Pitch[0]);
    EXPECT_EQ(QNV_Process(engine_, &lying, &param_, nullptr, &lying, nullptr, nullptr),
              kErrInvalidParam);
    EXPECT_EQ(QNV_Process(engine_, &image, &param_, nullptr, &lying, nullptr, nullptr),
              lying.format == image.format ? kErrInvalidParam : kErrSizeMismatch);
    FaceList faces{};
    EXPECT_EQ(QNV_FaceDetect(engine_, &lying, kModeHostStill, 16, &faces), kErrInvalidParam);
    EXPECT_EQ(
        QNV_ResetFaceInImage(engine_, &lying, nullptr, nullptr, nullptr, nullptr, kModeHostStill),
        kErrInvalidParam);
    EXPECT_EQ(QNV_UpdateFaceInfo(engine_, &lying, nullptr, nullptr, nullptr, nullptr, nullptr),
              kErrInvalidParam);
    QNV_DrawFeaturePoints(engine_, &lying, 1);
  }
  EXPECT_EQ(frame_, original);
  EXPECT_EQ(QNV_Process(engine_, &image, &param_, nullptr, &image, nullptr, nullptr), kOk);
  EXPECT_NE(frame_, original);
}

// A separate destination gets the source's pixels whatever the two pitches, and nothing more
// when no feature is on.
TEST_F(ProcessTest, CopiesIntoADestinationOfAnotherPitch) {
  prepare(astronaut());
  for (const Layout layout : {Layout::kNv21, Layout::kYuyv, Layout::kI420}) {
    const Frame source(astronaut().photo, layout, 12);
    const Frame destination(Layout(layout), source.view().width, source.view().height, 4);
    ASSERT_EQ(process(source, destination), kOk);
    EXPECT_EQ(destination.to_photo(), source.to_photo());
  }
}

int32_t record_progress(int32_t percent, int32_t, void* user) {
  static_cast<std::vector<int32_t>*>(user)->push_back(percent);
  return 0;
}

TEST_F(ProcessTest, ReportsProgressFromFourToOneHundred) {
  prepare(astronaut());
  context().mode &= ~kModeSharedSkin;
  context().mode &= ~kModeSkinExtractorMask;
  std::vector<int32_t> reports;
  ASSERT_EQ(process(frame_, frame_, nullptr, record_progress, &reports), kOk);
  ASSERT_EQ(reports.size(), 25u);
  for (size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i], 4 * static_cast<int>(i + 1));
  // A face without landmarks reports only its skin phase.
  std::fill_n(context().outlines[0].points, 95, Point{0, 9});
  reports.clear();
  CaughtLog::text().clear();
  ASSERT_EQ(process(frame_, frame_, nullptr, record_progress, &reports), kOk);
  EXPECT_EQ(reports.size(), 12u);
  EXPECT_FALSE(CaughtLog::has("EyeLine Skip"));
}

TEST_F(ProcessTest, TheCallbackStopsTheCall) {
  prepare(astronaut());
  auto stop_third = [](int32_t, int32_t, void* user) {
    return ++*static_cast<int*>(user) == 3 ? 7 : 0;
  };
  int calls = 0;
  CaughtLog::text().clear();
  EXPECT_EQ(process(frame_, frame_, nullptr, stop_third, &calls), 7);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(CaughtLog::has(" 1----Face(0) Deblemish Skip! \n"));
  EXPECT_FALSE(CaughtLog::has("Depouch Skip"));
  EXPECT_TRUE(CaughtLog::has("Error: QNV_Process=7!!!\n"));
}

// Every step logs once, in its order, with running step numbers; enabled steps log OK.
TEST_F(ProcessTest, LogsEveryStepInOrder) {
  prepare(astronaut());
  QNV_Set_Status(param_.eye_shadow.status, kStatusEnable, -1);
  QNV_Set_Status(param_.nose_highlight.status, kStatusEnable, -1);
  QNV_Set_Status(param_.skin_bright.status, kStatusEnable, -1);
  detach_instances();
  CaughtLog::text().clear();
  ASSERT_EQ(process(frame_, frame_), kOk);
  const std::string& log = CaughtLog::text();
  const char* expected[] = {
      "**----Face(0) Skin Mask Detect OK!",
      " 1----Face(0) Deblemish Skip! \n",
      " 2----Face(0) Depouch Skip! \n",
      " 3----Face(0) EyeBright Skip! \n",
      " 6----Face(0) SkinSoften Skip! \n",
      " 7----Face(0) SkinBright OK!\t\ttime= 0     ms\n",
      "10----Face(0) SkinTone Skip! \n",
      "11----Face(0) EyeLine Skip! \n",
      "12----Face(0) EyeShadow OK!\t\ttime= 0     ms\n",
      "17----Face(0) NoseHighlight OK!\t\ttime= 0     ms\n",
      "20----Face(0) EyeEnlargment Skip! \n",
      "21----Face(0) SlenderFace Skip! \n",
  };
  size_t at = 0;
  for (const char* line : expected) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  EXPECT_TRUE(CaughtLog::has("Error: QFM_EyeShadow="));
}

TEST_F(ProcessTest, ChoosesTheSofteningModelAndPath) {
  prepare(astronaut(), kModeHostStill);
  QNV_Set_Status(param_.skin_bright.status, kStatusEnable, -1);
  detach_instances();
  CaughtLog::text().clear();
  ASSERT_EQ(process(frame_, frame_), kOk);
  EXPECT_TRUE(CaughtLog::has("Error: QPL_SkinComplexion="));
  EXPECT_TRUE(CaughtLog::has("Error: QSS_SkinSoften="));
  context().mode = kModeHostVideo;
  CaughtLog::text().clear();
  ASSERT_EQ(process(frame_, frame_), kOk);
  EXPECT_TRUE(CaughtLog::has("Error: QEG_SkinSoften="));
  EXPECT_FALSE(CaughtLog::has("QSS_SkinSoften"));
}

// Either softening-model bit, as in both host modes, softens the luma alone: the chroma keeps the
// eyes' and lips' colours. Without the bits the chroma is softened too.
TEST_F(ProcessTest, HostModesSoftenTheLumaAlone) {
  for (const auto& [mode, chroma_kept] :
       {std::pair{kModeHostStill, true},
        std::pair{(kModeHostStill & ~kModeSoftenModelA) | kModeSoftenModelB, true},
        std::pair{kModeHostStill & ~kModeSoftenModelA, false}}) {
    prepare(astronaut(), mode);
    param_.skin_soften.level = 100;
    QNV_Set_Status(param_.skin_soften.status, kStatusEnable, -1);
    const Frame before = frame_;
    ASSERT_EQ(process(frame_, frame_), kOk);
    const ByteView luma = frame_.view().bytes(0), luma_before = before.view().bytes(0);
    const ByteView chroma = frame_.view().bytes(1), chroma_before = before.view().bytes(1);
    const auto differs = [](const ByteView& a, const ByteView& b) {
      for (int y = 0; y < a.height; ++y) {
        if (!std::equal(a.row(y), a.row(y) + a.width, b.row(y))) return true;
      }
      return false;
    };
    EXPECT_TRUE(differs(luma, luma_before)) << std::hex << mode;
    EXPECT_EQ(differs(chroma, chroma_before), !chroma_kept) << std::hex << mode;
  }
}

// Slender face and eye enlargement run on the labelled landmarks: the face changes, the corners
// of the photo do not, and the same photo gives the same bytes every time.
TEST_F(ProcessTest, ReshapesTheFaceAlikeOnEveryRun) {
  prepare(astronaut());
  QNV_Set_Status(param_.slender_face.status, kStatusEnable, -1);
  QNV_Set_Status(param_.eye_enlargement.status, kStatusEnable, -1);
  param_.slender_face.level = 100;
  param_.eye_enlargement.level = 100;
  const Frame original = frame_;
  Frame first(frame_), second(frame_);
  CaughtLog::text().clear();
  ASSERT_EQ(process(original, first), kOk);
  EXPECT_TRUE(CaughtLog::has("20----Face(0) EyeEnlargment OK!"));
  EXPECT_TRUE(CaughtLog::has("21----Face(0) SlenderFace OK!"));
  EXPECT_FALSE(CaughtLog::has("Error: eEyeEnlargment"));
  ASSERT_EQ(process(original, second), kOk);
  EXPECT_TRUE(first == second);
  EXPECT_FALSE(first == original);
  const Photo before = original.to_photo(), after = first.to_photo();
  const Rect box = astronaut().face.box();
  int changed_inside = 0, changed_outside = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      const bool inside = x >= box.left - box.width() / 2 && x < box.right + box.width() / 2 &&
                          y >= box.top - box.height() / 2 && y < box.bottom + box.height() / 2;
      (inside ? changed_inside : changed_outside) += before.at(x, y) != after.at(x, y);
    }
  }
  EXPECT_GT(changed_inside, 1000);
  EXPECT_EQ(changed_outside, 0);
}

// Without faces nothing acts, whatever is enabled; with a face and nothing enabled, nothing
// acts either. Either way the photo comes back with the colour round trip alone.
TEST_F(ProcessTest, NoFaceOrNoFeatureLeavesThePixels) {
  prepare(astronaut());
  const Frame original = frame_;
  ASSERT_EQ(process(frame_, frame_), kOk);
  EXPECT_TRUE(frame_ == original);
  CallerFaces none;
  ASSERT_EQ(reset(frame_, none, false), kOk);
  enable_all();
  ASSERT_EQ(process(frame_, frame_), kOk);
  EXPECT_TRUE(frame_ == original);
}

// A video frame without faces and without the shared instance goes through the frame-soften
// engine, and every slot's skin mask is made anew.
TEST_F(ProcessTest, AVideoFrameWithoutFacesIsSoftenedWhole) {
  const Frame frame(Layout::kNv21, 64, 48);
  CallerFaces none;
  ASSERT_EQ(reset(frame, none, false, kModeVideo | kModeNoLandmarks), kOk);
  detach_instances();
  CaughtLog::text().clear();
  ASSERT_EQ(process(frame, frame), kOk);
  const std::string& log = CaughtLog::text();
  EXPECT_NE(log.find("Error: QEG_SkinSoften="), std::string::npos);
  EXPECT_NE(log.find("**----Face(31) Skin Mask Reinitialize OK!"), std::string::npos);
  EXPECT_EQ(log.find("Skin Mask Detect OK"), std::string::npos);
}

uint64_t checksum(std::span<const uint8_t> bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// The bytes of the sample portraits after each effect that has its engine, on the labelled
// landmarks: the reshaping effects, and skin effects that the pipeline runs in place. They change
// only with the effect's arithmetic: an optimisation must keep them.
TEST_F(ProcessTest, SamplePortraitsKeepTheirChecksums) {
  struct Case {
    const Portrait* portrait;
    LevelFeature ParamBlock::*feature;
    uint64_t expected;
  };
  for (const Case& c : {Case{&astronaut(), &ParamBlock::slender_face, 0xf3d82c31d7f60d69},
                        Case{&astronaut(), &ParamBlock::eye_enlargement, 0xcffde94e63a2bc5c},
                        Case{&grace_hopper(), &ParamBlock::slender_face, 0xaa3ac9c92f7d7543},
                        Case{&grace_hopper(), &ParamBlock::eye_enlargement, 0x5b65e7f32cc57600},
                        Case{&astronaut(), &ParamBlock::eye_bright, 0xf7157a2b0e3934df},
                        Case{&astronaut(), &ParamBlock::teeth_white, 0x1f0d694a616bc56c},
                        Case{&astronaut(), &ParamBlock::skin_colour, 0x097606dc929229ef}}) {
    prepare(*c.portrait);
    (param_.*c.feature).level = 100;
    QNV_Set_Status((param_.*c.feature).status, kStatusEnable, -1);
    ASSERT_EQ(process(frame_, frame_), kOk);
    EXPECT_EQ(checksum(frame_.bytes()), c.expected) << std::hex << checksum(frame_.bytes());
  }
}

TEST(Translators, NameTheImageForEachEngine) {
  struct Case {
    uint32_t host, skin, makeup, utility;
  };
  uint8_t bytes[16] = {};
  for (const Case& c : {Case{kFormatYuyv, kSkinFormatYuyv, kMakeupYuyv, 0x21200013},
                        Case{kFormatY1vy0u, kSkinFormatY1vy0u, kMakeupY1vy0u, kFormatY1vy0u},
                        Case{kFormatNv21, kSkinFormatNv21, kMakeupNv21, 0x52200013},
                        Case{kFormatI444, kSkinFormatI444, kMakeupI444, 0x10200013},
                        Case{kFormatNv16, kSkinFormatNv16, kMakeupNv16, 0x36200013},
                        Case{kFormatBgr, kSkinFormatGray, kFormatBgr, 0x700013}}) {
    const Offscreen image = {c.host, 6, 4, {bytes, bytes + 1, bytes + 2}, {8, 6, 4}};
    SkinImage skin;
    Offscreen makeup, utility;
    EXPECT_EQ(_ConvertImgForSkin(&skin, &image), &skin);
    EXPECT_EQ(skin.format, c.skin);
    EXPECT_EQ(skin.width, 6);
    const bool packed = c.skin == kSkinFormatYuyv || c.skin == kSkinFormatY1vy0u;
    EXPECT_EQ(skin.plane[1], packed || c.skin == kSkinFormatGray ? nullptr : bytes + 1);
    EXPECT_EQ(skin.pitch[0], c.skin == kSkinFormatGray ? 0 : 8);
    EXPECT_EQ(_ConvertImgForMakeup(&makeup, &image)->format, c.makeup);
    EXPECT_EQ(_ConvertImgForUtil(&utility, &image)->format, c.utility);
    EXPECT_EQ(utility.ppu8Plane[2], bytes + 2);
  }
  EXPECT_EQ(_DetectOutline(), kOk);
}

TEST(KeySheet, ConvertsEachPatternOfCounts) {
  Point store[32];
  for (int i = 0; i < 32; ++i) store[i] = {i + 1, 100 + i};
  auto record_of = [&](std::initializer_list<int32_t> counts) {
    KeyPointRecord record{};
    OutlineEntry* parts = &record.contour;
    Point* next = store;
    int part = 0;
    for (const int32_t count : counts) {
      parts[part++] = {next, count};
      next += count;
    }
    return record;
  };
  OutlineRecord outline{};
  KeyPointRecord four = record_of({0, 0, 0, 1, 1, 0, 2, 0});
  _KeySheetToOutline(&four, &outline);
  EXPECT_EQ(outline.count, 4);
  EXPECT_EQ(outline.points[3], store[3]);
  // Not the 16-point pattern: an inner lip makes it a 95-point outline with A, G and H placed.
  outline = {};
  KeyPointRecord mixed = record_of({2, 2, 2, 2, 2, 1, 4, 2});
  _KeySheetToOutline(&mixed, &outline);
  EXPECT_EQ(outline.count, 95);
  EXPECT_EQ(outline.points[15], store[1]);
  EXPECT_EQ(outline.points[84], store[14]);
  EXPECT_EQ(outline.points[93], store[16]);
  EXPECT_EQ(outline.points[39], (Point{0, 0}));
  KeyPointRecord none = record_of({0, 0, 0, 0, 0, 0, 0, 0});
  _KeySheetToOutline(&none, &outline);
  EXPECT_EQ(outline.count, 0);
  // A count without its array is refused.
  outline.count = 16;
  KeyPointRecord broken = four;
  broken.left_eye.points = nullptr;
  _KeySheetToOutline(&broken, &outline);
  EXPECT_EQ(outline.count, 16);
  _ReleaseKeyPtsRecord(nullptr, nullptr);
}

}  // namespace
}  // namespace quarnel
