/*
 * Checks how an engine context is created, set up and released, and how the log hooks, the timer
 * hook and the version records behave. Tests that need a ready engine take it from EngineTest,
 * while those that starve creation of memory or compare two contexts make their own. The hooks
 * belong to no engine, so a test that installs one sets it back to null before it ends, or leaves
 * that to the fixture's TearDown.
 */
#include <string>

#include "engine/engine_fixture.h"
#include "engine/faces_fixture.h"
#include "quarnel/reshape.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

TEST(EngineLifecycle, CreateTakesTheGivenTablesOrTheBuiltInOnes) {
  // The context keeps these very addresses, as the comparisons below show, so a caller's tables
  // must stay alive while the engine may read them.
  static const uint8_t table[8] = {};
  static const uint8_t blob[4] = {};
  // The lambda captures nothing, which lets it convert to the plain function pointer that the
  // parameters hold.
  auto decode = [](MemHandle, const uint8_t*, int32_t, uint8_t**, int32_t*, int32_t*, int32_t*) {
    return 0;
  };
  const EngineInitParams params = {table, 8, blob, 4, decode};
  EngineHandle engine = nullptr;
  ASSERT_EQ(QNV_Create(nullptr, &params, &engine), kOk);
  const EngineContext& context = *context_of(engine);
  EXPECT_EQ(context.init.outline_table, table);
  EXPECT_EQ(context.init.outline_table_size, 8);
  EXPECT_EQ(context.init.makeup_blob, blob);
  EXPECT_EQ(context.init.makeup_blob_size, 4);
  EXPECT_EQ(context.init.decode, params.decode);
  EXPECT_EQ(context.max_faces, 32);
  EXPECT_EQ(context.video_angle, -1);
  EXPECT_EQ(QNV_Release(engine), nullptr);

  ASSERT_EQ(QNV_Create(nullptr, nullptr, &engine), kOk);
  EXPECT_EQ(context_of(engine)->init.decode, nullptr);
  QNV_Release(engine);
  EXPECT_EQ(QNV_Release(nullptr), nullptr);
}

// Out of memory gives no context or a partly built one, and QNV_Release takes both.
TEST(EngineLifecycle, CreateFailsCleanlyWithoutMemory) {
  int partial = 0;
  // The pool grows by 512 bytes a round, so creation runs out of memory at different points until
  // it first succeeds.
  for (int32_t bytes = 1024; bytes < 64 << 10; bytes += 512) {
    TestPool pool(bytes);
    // The handle starts as a non-null address, so a null seen after the call was written by
    // QNV_Create.
    EngineHandle engine = reinterpret_cast<EngineHandle>(&partial);
    const int32_t result = QNV_Create(pool.handle(), nullptr, &engine);
    if (result == kOk) break;
    EXPECT_EQ(result, kErrOutOfMemory);
    if (engine) {
      ++partial;
      // A context from a failed creation lacks at least one of these two blocks.
      EXPECT_FALSE(context_of(engine)->key_sheet && context_of(engine)->second_table);
    }
    QNV_Release(engine);
    EXPECT_TRUE(pool.is_all_free());
  }
  // Without this the test could pass on null handles alone and never look at a partly built
  // context.
  EXPECT_GT(partial, 0);
}

// A context that could not be built whole refuses a reset, which would fill its missing sheet.
TEST(EngineLifecycle, APartlyBuiltContextRefusesWork) {
  Frame frame(Layout::kNv21, 64, 64);
  const Offscreen image = frame.host();
  CallerFaces faces;
  faces.add({8, 8, 56, 56}, 0);
  int refused = 0;
  for (int32_t bytes = 1024; bytes < 64 << 10; bytes += 512) {
    TestPool pool(bytes);
    EngineHandle engine = nullptr;
    if (QNV_Create(pool.handle(), nullptr, &engine) == kOk) break;
    // With no context there is nothing to reset, so only failures that still handed one out are
    // counted.
    if (!engine) continue;
    ++refused;
    ParamBlock block{};
    FaceListEx info{};
    EXPECT_EQ(QNV_ResetFaceInImage(engine, &image, &faces.faces, nullptr, &block, &info, 0),
              kErrOutOfMemory);
    QNV_Release(engine);
    EXPECT_TRUE(pool.is_all_free());
  }
  EXPECT_GT(refused, 0);
}

using EngineSettersTest = EngineTest;

TEST_F(EngineSettersTest, SettersRefuseANullContextAndStoreTheirValues) {
  EXPECT_EQ(QNV_SetMaxFaceNum(nullptr, 5), kErrInvalidParam);
  // The message is logged even though the call was refused for its null context.
  EXPECT_TRUE(CaughtLog::has("\n=============QNV_SetMaxFaceNum============\n"));
  EXPECT_EQ(QNV_ImageOffset(nullptr, 1, 2), kErrInvalidParam);
  EXPECT_EQ(QNV_EnableVideoFlip(nullptr, 1, 0), kErrInvalidParam);
  EXPECT_EQ(QNV_VideoImageDiff(nullptr, 0), kErrInvalidParam);

  // A request above 32 is cut to 32 and still answers kOk, so a caller does not learn of the cut
  // from the result.
  for (const auto& [asked, kept] : {std::pair{40, 32}, {30, 30}, {32, 32}}) {
    EXPECT_EQ(QNV_SetMaxFaceNum(engine_, asked), kOk);
    EXPECT_EQ(context().max_faces, kept);
  }
  EXPECT_EQ(QNV_ImageOffset(engine_, 12, -3), kOk);
  EXPECT_TRUE(CaughtLog::has("QNV_ImageOffset lOffsetX=12, lOffsetY=-3 ="));
  EXPECT_EQ(QNV_EnableVideoFlip(engine_, 1, 1), kOk);
  EXPECT_EQ(QNV_VideoImageDiff(engine_, 0), kOk);
  EXPECT_EQ(context().offset_y, -3);
  EXPECT_EQ(context().vertical, 1);
  // A new context holds -1 here, so 0 shows that the setter stored its value.
  EXPECT_EQ(context().video_angle, 0);
}

// The hook is a plain function pointer without captures, so what it receives has to be kept in
// static members. The second argument is the number given when the hook was registered.
struct ExtendedHook {
  static inline std::string text;
  static inline int32_t user = 0;
  static void hook(const char* message, int32_t value) {
    text += message;
    user = value;
  }
};

TEST(EngineLog, ThePlainHookWinsAndMessagesAreCut) {
  ExtendedHook::text.clear();
  QNV_SetPrintf(nullptr);
  QNV_SetPrintfEx(ExtendedHook::hook, 42);
  qnvJPrintf("%s=%d", "level", 7);
  EXPECT_EQ(ExtendedHook::text, "level=7");
  EXPECT_EQ(ExtendedHook::user, 42);

  CaughtLog::install();
  QNV_SetPrintfEx(ExtendedHook::hook, 42);
  qnvJPrintf("%s", std::string(5000, 'x').c_str());
  // Of the 5000 characters 1023 arrive, and the rest are dropped without an error.
  EXPECT_EQ(CaughtLog::text(), std::string(1023, 'x'));
  // The extended hook is installed too, but its text is unchanged: it is passed over while a plain
  // hook is set.
  EXPECT_EQ(ExtendedHook::text, "level=7");
  CaughtLog::remove();
  qnvJPrintf("nobody hears this");
  EXPECT_EQ(ExtendedHook::text, "level=7");
}

TEST(EngineLog, TimeComesFromTheTimerHook) {
  EXPECT_EQ(qnvJGetCurrentTime(), 0);
  QNV_SetTimer([] { return int32_t{1234}; });
  EXPECT_EQ(qnvJGetCurrentTime(), 1234);
  QNV_SetTimer(nullptr);
  EXPECT_EQ(qnvJGetCurrentTime(), 0);
}

TEST(EngineVersion, ConfigVersionNamesTheTemplateOfTheContextAskedLast) {
  EngineHandle first = nullptr;
  EngineHandle second = nullptr;
  ASSERT_EQ(QNV_Create(nullptr, nullptr, &first), kOk);
  ASSERT_EQ(QNV_Create(nullptr, nullptr, &second), kOk);
  StyleWriter style;
  style.template_name("spring");
  const GuardedBuffer bytes = style.guarded();
  ParamBlock block;
  ASSERT_EQ(QNV_LoadParamFromConfig(second, &block, bytes.data(), style.size()), kOk);
  const Version* of_first = QNV_GetConfigVersion(first);
  EXPECT_STREQ(of_first->version, "");
  // Both calls return the same record, and the second rewrites it. The pointer obtained for the
  // first engine therefore reads "spring" below, so a caller that needs two versions must copy one
  // before asking again.
  EXPECT_EQ(QNV_GetConfigVersion(second), of_first);
  EXPECT_STREQ(of_first->version, "spring");
  EXPECT_EQ(QNV_GetConfigVersion(nullptr), nullptr);
  const Version* engine = QNV_GetIntegrateVersion();
  EXPECT_EQ(engine->codebase, 3);
  EXPECT_EQ(engine->build, 1217);
  EXPECT_EQ(of_first->build_date, engine->build_date);
  QNV_Release(first);
  QNV_Release(second);
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

using EngineCreateTest = EngineTest;

TEST_F(EngineCreateTest, PrintsAndHandsOnTheSubEnginesVersions) {
  Version reshape{};
  ASSERT_NE(OZM_GetVersion(&reshape), nullptr);
  // The fixture installs the log before it calls QNV_Create, which is why lines printed during
  // creation can be found here.
  EXPECT_TRUE(CaughtLog::has(std::string("Nivaro - ") + QNV_GetIntegrateVersion()->version));
  EXPECT_TRUE(CaughtLog::has(std::string("Ozmira - ") + reshape.version + "\n"));
  const Version* copy = QNV_GetOzmiraVersion();
  EXPECT_EQ(copy->build, reshape.build);
  EXPECT_STREQ(copy->version, reshape.version);
  EXPECT_EQ(QNV_GetFaceMakeupVersion(), QFM_GetCommonVersion());
  EXPECT_EQ(QNV_GetStolvoVersion(), Quarnel_Stolvo_GetVersion());
}

}  // namespace
}  // namespace quarnel
