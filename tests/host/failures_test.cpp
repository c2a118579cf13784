// Every allocation and every thread start that the library asks for, failed one at a time, on the
// whole host road: initialisation with the full style, each effect on a portrait, release; and a
// video frame through the facade. Each failure must end in an error or a skipped step: no crash,
// nothing pinned, nothing left on the heap, and the next round as good as new.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/frame.h"
#include "common/portraits.h"
#include "fake_jni.h"
#include "oracle.h"
#include "quarnel/host.h"
#include "support/fail_points.h"
#include "support/process_status.h"

namespace quarnel {
namespace {

enum Effect { kSoften = 1, kSlender, kEyes, kBlush, kBrighten };

// An asset directory that holds the style that enables every feature.
class FullStyleAssets {
 public:
  FullStyleAssets()
      : directory_(std::filesystem::path(testing::TempDir()) /
                   ("quarnel_full_style_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(directory_ / "visage_fx");
    std::filesystem::copy_file(project_path("example/styles/full.cng"),
                               directory_ / "visage_fx/style.cng",
                               std::filesystem::copy_options::overwrite_existing);
  }
  ~FullStyleAssets() { std::filesystem::remove_all(directory_); }
  std::string path() const { return directory_.string(); }

 private:
  std::filesystem::path directory_;
};

// Small enough for a few thousand rounds, large enough that the face is found.
const Portrait& small_framed_portrait() {
  static const Portrait portrait = framed_portrait(160, 160);
  return portrait;
}
const Photo& small_portrait() { return small_framed_portrait().photo; }

// One round of the host: initialise, one effect at level 100, release. The result, or empty for
// null.
std::vector<uint32_t> host_round(FakeJni& jni, const std::string& assets, const Photo& photo,
                                 int effect) {
  Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(jni.env(), nullptr,
                                                               jni.string(assets));
  const std::vector<jint> pixels(photo.argb.begin(), photo.argb.end());
  const jintArray result = Java_com_ovik_gallery_filtershow_filters_Quarnel_nivaro(
      jni.env(), nullptr, jni.int_array(pixels), photo.width, photo.height, effect, 100, 0xE0, 0x50,
      0x30);
  Java_com_ovik_gallery_filtershow_filters_Quarnel_UnInitQuarnel(jni.env(), nullptr);
  if (!result) return {};
  const std::vector<jint>& values = jni.values(result);
  return {values.begin(), values.end()};
}

class HostFailures : public testing::TestWithParam<int> {
 protected:
  void TearDown() override { fail_points::reset(); }

  FullStyleAssets assets_;
};

// The failing allocation is each one of a round in turn. The round then gives the photo retouched
// (a step that could not run is skipped), the round trip alone, or null; never a crash or a leak.
TEST_P(HostFailures, SlowEachAllocationOfARoundFailsInTurn) {
  const int effect = GetParam();
  const Photo& photo = small_portrait();
  FakeJni jni;
  fail_points::reset();
  const std::vector<uint32_t> retouched = host_round(jni, assets_.path(), photo, effect);
  const int64_t count = fail_points::allocations();
  const int64_t held = fail_points::heap_blocks();
  ASSERT_NE(retouched, oracle::round_trip(photo.argb, photo.width, photo.height));
  ASSERT_GT(count, 100);

  int nulls = 0;
  for (int64_t failing = 1; failing <= count; ++failing) {
    fail_points::reset();
    fail_points::fail_allocation(failing);
    const std::vector<uint32_t> result = host_round(jni, assets_.path(), photo, effect);
    ASSERT_EQ(jni.pinned(), 0) << "allocation " << failing;
    ASSERT_EQ(fail_points::heap_blocks(), held) << "allocation " << failing;
    if (result.empty()) {
      ++nulls;
    } else {
      ASSERT_EQ(result.size(), photo.argb.size()) << "allocation " << failing;
    }
  }
  // Only the bridge's own buffers give null.
  EXPECT_LE(nulls, 2);
  fail_points::reset();
  EXPECT_EQ(host_round(jni, assets_.path(), photo, effect), retouched);
}

// Thread starts refused: one at a time (the pool falls back to default attributes), both attempts
// at one worker (that pool cannot start and its step is skipped), and every one. The photo always
// comes back whole, retouched exactly as usual while every worker starts, and no thread stays.
TEST_P(HostFailures, RefusedThreadsEndInASkippedStep) {
  const int effect = GetParam();
  const Photo& photo = small_portrait();
  FakeJni jni;
  fail_points::reset();
  const std::vector<uint32_t> retouched = host_round(jni, assets_.path(), photo, effect);
  const int64_t starts = fail_points::thread_starts();
  const int64_t held = fail_points::heap_blocks();
  const int64_t threads = status_field("Threads");
  ASSERT_GT(starts, 0);
  for (int64_t first = 1; first <= starts + 1; ++first) {
    for (int64_t count : {1, 2, 1000}) {
      SCOPED_TRACE(testing::Message() << "starts " << first << " to " << first + count - 1);
      fail_points::reset();
      fail_points::refuse_threads(first, count);
      const std::vector<uint32_t> result = host_round(jni, assets_.path(), photo, effect);
      ASSERT_EQ(result.size(), photo.argb.size());
      if (count == 1) {
        EXPECT_EQ(result, retouched);
      }
      EXPECT_EQ(fail_points::heap_blocks(), held);
      EXPECT_EQ(settled_thread_count(threads), threads);
    }
  }
}

// The facade in its video mode over a few frames: the face found by the tracker or given, as a host
// that tracks faces of its own would give it; the shared skin pass and the frame softening, with
// every feature of the full style. Each call answers 0 or a code.
struct VideoRound {
  std::vector<uint8_t> last_frame;
  int32_t faces = 0;
};

VideoRound video_round(const std::vector<uint8_t>& style, const Portrait& portrait, bool tracked) {
  const Photo& photo = portrait.photo;
  VideoRound round;
  CVelistoEx facade;
  const auto is_code = [](int32_t result) {
    return result == kOk || result == kResultInvalidParam || result == kResultOutOfMemory ||
           (result >= kResultFailed && result <= kResultCancelled) || result < 0;
  };
  EXPECT_TRUE(is_code(facade.Init(kDataTypeVideo)));
  EXPECT_TRUE(is_code(facade.LoadStyle(style.data(), static_cast<int32_t>(style.size()))));
  facade.SetSkinSoftenLevel(80);
  facade.SetSkinBrightLevel(60);
  facade.SetSlenderFaceLevel(40);
  Frame frame(photo);
  for (int index = 0; index < 4; ++index) {
    Frame current = frame;
    const Offscreen image = current.host();
    FaceList given{}, faces{};
    given.lFaceNum = 1;
    given.rects[0] = portrait.face.box();
    given.confidence[0] = 90;
    const int32_t found = facade.Preprocess(&image, 30, tracked ? nullptr : &given, &faces);
    EXPECT_TRUE(is_code(found)) << found;
    if (found == kOk) round.faces = std::max(round.faces, faces.lFaceNum);
    const int32_t processed = facade.Process(&image, &image);
    EXPECT_TRUE(is_code(processed)) << processed;
    round.last_frame.assign(current.bytes().begin(), current.bytes().end());
  }
  facade.Uninit();
  return round;
}

class HostVideoFailures : public testing::TestWithParam<bool> {
 protected:
  void TearDown() override { fail_points::reset(); }
};

TEST_P(HostVideoFailures, SlowEachAllocationOfAVideoRoundFailsInTurn) {
  const bool tracked = GetParam();
  const std::vector<uint8_t> style = read_file(project_path("example/styles/full.cng"));
  const Portrait& portrait = small_framed_portrait();
  fail_points::reset();
  const VideoRound normal = video_round(style, portrait, tracked);
  const int64_t count = fail_points::allocations();
  const int64_t held = fail_points::heap_blocks();
  ASSERT_GT(normal.faces, 0);
  ASSERT_GT(count, 100);
  for (int64_t failing = 1; failing <= count; ++failing) {
    SCOPED_TRACE(testing::Message() << "allocation " << failing);
    fail_points::reset();
    fail_points::fail_allocation(failing);
    video_round(style, portrait, tracked);
    ASSERT_EQ(fail_points::heap_blocks(), held);
    ASSERT_FALSE(HasFailure());
  }
  fail_points::reset();
  const Frame untouched(portrait.photo);
  EXPECT_FALSE(std::ranges::equal(normal.last_frame, untouched.bytes()));
  EXPECT_EQ(video_round(style, portrait, tracked).last_frame, normal.last_frame);
}

INSTANTIATE_TEST_SUITE_P(Faces, HostVideoFailures, testing::Bool());

INSTANTIATE_TEST_SUITE_P(Effects, HostFailures,
                         testing::Values(kSoften, kSlender, kEyes, kBlush, kBrighten));

}  // namespace
}  // namespace quarnel
