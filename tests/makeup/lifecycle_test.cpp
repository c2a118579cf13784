/*
 * Checks how a makeup context is created, filled and torn down, mostly by reading its fields
 * directly after calls to the public functions. The tests cover default settings, translated
 * format codes, the copied face mask and refused arguments. One test runs a context on a bounded
 * pool and expects all of the memory back once the context is gone. The last test covers the job
 * runner, which needs no context.
 */
#include <gtest/gtest.h>

#include "makeup/context.h"
#include "makeup_fixture.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

TEST(Lifecycle, NewContextHoldsTheDefaults) {
  const Engine engine = make_engine();
  const MakeupEngine& e = *engine;
  for (int layer = 0; layer < 4; ++layer) {
    EXPECT_EQ(e.shadowIntensity[layer], 50);
    EXPECT_EQ(e.sparkleIntensity[layer], 50);
    EXPECT_EQ(e.blushIntensity[layer], 50);
  }
  EXPECT_EQ(e.glitterIntensity, 50);
  EXPECT_EQ(e.eyeLineIntensity, 50);
  EXPECT_EQ(e.lashIntensity, 50);
  EXPECT_EQ(e.lipStickIntensity, 50);
  EXPECT_EQ(e.lipGlossIntensity, 50);
  EXPECT_EQ(e.lipSmoothIntensity + e.lipLineIntensity + e.tattooIntensity, 0);
  EXPECT_EQ(e.shadowColorNum, 1);
  EXPECT_EQ(e.blushColorNum, 1);
  EXPECT_EQ(e.shadowColor[0], 0x45423Eu);
  EXPECT_EQ(e.blushColor[0], 0x6D80E1u);
  EXPECT_EQ(e.lipStickColor, 0x7D6EEDu);
  EXPECT_EQ(e.lipLineColor, 0x7D6EEDu);
}

TEST(Lifecycle, FormatCodesTurnIntoInteriorCodes) {
  const struct {
    uint32_t external, interior;
  } cases[] = {{0x11, 0x10100011},  {0x14, 0x10100014},  {0x23, 0x21200013},
               {0x123, 0x25200013}, {0x323, 0x52200013}, {0xA23, 0x36200013},
               {0x33, 0x00700013},  {0x233, 0x01600013}, {0x456, 0x456}};
  for (const auto& [external, interior] : cases) {
    Offscreen in{external, 3, 4, {}, {7}}, out{};
    EXPECT_EQ(QFM_TransToInteriorImgFmt(&out, &in), &out);
    EXPECT_EQ(out.format, interior) << std::hex << external;
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.pi32Pitch[0], 7);
  }
}

TEST(Lifecycle, FaceMaskIsCopiedByRowsAndAWrongCodeKeepsTheOldOne) {
  const Engine engine = make_engine();
  std::vector<uint8_t> pixels(9 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  Offscreen mask{kMakeupGray, 7, 3, {pixels.data()}, {9}};
  ASSERT_EQ(QFM_SetFaceMask(engine.get(), &mask), kOk);
  // The source rows are 9 bytes apart, while the copy rounds the width of 7 up to 8. The last
  // pixel of row 2 therefore moves from offset 9 * 2 + 6 = 24 to 8 * 2 + 6 = 22 and keeps its
  // value of 24.
  EXPECT_EQ(engine->faceMask.pitch, 8);
  EXPECT_EQ(engine->faceMask.data[8 * 2 + 6], 9 * 2 + 6);
  uint8_t* kept = engine->faceMask.data;
  mask.format = kMakeupYuyv;
  EXPECT_EQ(QFM_SetFaceMask(engine.get(), &mask), kErrUnsupportedFormat);
  EXPECT_EQ(engine->faceMask.data, kept);
  mask = {kMakeupGray, 7, 3, {pixels.data()}, {6}};  // Rows narrower than the mask.
  EXPECT_EQ(QFM_SetFaceMask(engine.get(), &mask), kErrInvalidParam);
  Offscreen image{kMakeupNv21, 8, 8, {pixels.data(), pixels.data()}, {8, 8}};
  EXPECT_EQ(QFM_SetInputImage(engine.get(), &image), kOk);
  // A face mask belongs to the image it was set for, so a new input image drops it. A caller has
  // to set the mask after the image.
  EXPECT_EQ(engine->faceMask.data, nullptr);
  EXPECT_EQ(engine->pImage->format, kInteriorNv21);
}

TEST(Lifecycle, NullsAndAFullPoolAreRefused) {
  EXPECT_EQ(QFM_InitialEngine(nullptr, nullptr), kErrInvalidParam);
  TestPool tiny(64);
  // The pointer starts with a value that is not null, so the check below proves that a failed
  // creation writes null into it.
  MakeupEngine* engine = reinterpret_cast<MakeupEngine*>(1);
  EXPECT_EQ(QFM_InitialEngine(tiny.handle(), &engine), kErrOutOfMemory);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(QFM_SetInputImage(nullptr, nullptr), kErrInvalidParam);
  EXPECT_EQ(QFM_Blush(nullptr, nullptr), kErrInvalidParam);
  QFM_UnInitialEngine(nullptr);
}

TEST(Lifecycle, EverythingComesBackToThePool) {
  // The inner scope destroys the context before the pool is examined. Calls that compute curves
  // and masks are made on purpose, so that data kept by the context has to be released too.
  TestPool pool(4 << 20);
  {
    const Engine engine = make_engine(pool.handle());
    const Portrait& portrait = astronaut();
    Frame frame(portrait.photo, Layout::kNv21);
    const Offscreen image = makeup_record(frame);
    ASSERT_EQ(QFM_SetInputImage(engine.get(), &image), kOk);
    ASSERT_EQ(QFM_SetModelData(engine.get(), builtin_blob().data(),
                               static_cast<int32_t>(builtin_blob().size())),
              kOk);
    auto points = portrait.face.points();
    ASSERT_EQ(QFM_SetInputFaceOutline(engine.get(), points.data(), kLandmarkCount), kOk);
    ASSERT_EQ(QFM_GetEyeMask(engine.get(), nullptr, nullptr), kOk);
    MakeupPoints curve{};
    ASSERT_EQ(QFM_GetCheekCurve(engine.get(), &curve), kOk);
    ASSERT_EQ(QFM_GetEyeCurve(engine.get(), &curve, nullptr), kOk);
    ASSERT_EQ(QFM_GetEyebrowCurve(engine.get(), &curve, &curve), kOk);
  }
  EXPECT_TRUE(pool.is_all_free());
}

TEST(Lifecycle, JobsRunInIndexOrder) {
  std::vector<int> order;
  struct Job {
    std::vector<int>* order;
    int index;
  } jobs[2] = {{&order, 0}, {&order, 1}};
  void* arguments[2] = {&jobs[0], &jobs[1]};
  const MakeupJob run = [](void* argument) {
    auto* job = static_cast<Job*>(argument);
    job->order->push_back(job->index);
  };
  // With a count of 0 no job may run, even though the argument array holds two.
  qfmDoWork_Parallel(nullptr, run, arguments, 0);
  EXPECT_TRUE(order.empty());
  qfmDoWork_Parallel(nullptr, run, arguments, 2);
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace quarnel
