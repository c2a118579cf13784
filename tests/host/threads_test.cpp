// Natives called from several threads at once, as a host that breaks the one-at-a-time rule does:
// each call must still run whole, as if alone. Under the thread sanitizer these cases also show
// that no two calls touch the engine at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/portraits.h"
#include "fake_jni.h"
#include "oracle.h"
#include "quarnel/host.h"

namespace quarnel {
namespace {

enum Effect { kSoften = 1, kSlender, kEyes, kBlush, kBrighten };

constexpr int kThreads = 4;
constexpr int kRounds = 3;

const Photo& small_portrait() {
  static const Photo photo = framed_portrait(160, 120).photo;
  return photo;
}

bool init(FakeJni& jni) {
  return Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(
      jni.env(), nullptr, jni.string(project_path("assets")));
}

// The photo through the native, or empty for null.
std::vector<uint32_t> retouch(FakeJni& jni, const Photo& photo, int effect) {
  const std::vector<jint> pixels(photo.argb.begin(), photo.argb.end());
  const jintArray result = Java_com_ovik_gallery_filtershow_filters_Quarnel_nivaro(
      jni.env(), nullptr, jni.int_array(pixels), photo.width, photo.height, effect, 100, 0xE0, 0x50,
      0x30);
  if (!result) return {};
  const std::vector<jint>& values = jni.values(result);
  return {values.begin(), values.end()};
}

class HostThreads : public testing::Test {
 protected:
  void SetUp() override {
    FakeJni jni;
    ASSERT_TRUE(init(jni));
    for (int effect = kSoften; effect <= kBrighten; ++effect) {
      alone_[effect] = retouch(jni, small_portrait(), effect);
      ASSERT_NE(alone_[effect], round_trip_);
    }
  }
  void TearDown() override { DUnInit_Quarnel(); }

  const std::vector<uint32_t> round_trip_ =
      oracle::round_trip(small_portrait().argb, small_portrait().width, small_portrait().height);
  std::vector<uint32_t> alone_[kBrighten + 1];
};

// Every thread retouches the portrait with its own effect: each result is the one that the
// effect gives when called alone.
TEST_F(HostThreads, OverlappingCallsGiveWhatEachGivesAlone) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      FakeJni jni;
      for (int round = 0; round < kRounds; ++round) {
        const int effect = kSoften + (thread + round) % kBrighten;
        if (retouch(jni, small_portrait(), effect) != alone_[effect]) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// One thread releases and restarts the engine while others retouch: a photo comes back either
// retouched as usual or, while the engine is released, after the colour round trip alone.
TEST_F(HostThreads, RestartsBetweenOverlappingCallsLeaveEachCallWhole) {
  std::atomic<int> wrong{0};
  std::atomic<bool> done{false};
  std::thread restarter([&] {
    FakeJni jni;
    while (!done.load()) {
      Java_com_ovik_gallery_filtershow_filters_Quarnel_UnInitQuarnel(jni.env(), nullptr);
      std::this_thread::yield();
      if (!init(jni)) ++wrong;
    }
  });
  std::vector<std::thread> threads;
  threads.reserve(2);
  for (int thread = 0; thread < 2; ++thread) {
    threads.emplace_back([&, thread] {
      FakeJni jni;
      for (int round = 0; round < kRounds; ++round) {
        const int effect = thread == 0 ? kSoften : kSlender;
        const std::vector<uint32_t> result = retouch(jni, small_portrait(), effect);
        if (result != alone_[effect] && result != round_trip_) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  done = true;
  restarter.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The entry points behind the natives take the same turns: processImage on NV21 copies from
// several threads, with the engine's release in between.
TEST_F(HostThreads, TheBridgeEntryPointsTakeTurnsToo) {
  const Photo& photo = small_portrait();
  const std::vector<uint8_t> nv21 = oracle::nv21(photo.argb, photo.width, photo.height);
  FakeJni jni;
  ASSERT_TRUE(init(jni));
  std::vector<uint8_t> expected = nv21;
  ASSERT_EQ(DRunNivaro(expected.data(), photo.width, photo.height, 100, 0, 0, 0, 0, 0, 0, 0), kOk);
  ASSERT_NE(expected, nv21);

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> image = nv21;
        if (processImage(image.data(), photo.width, photo.height, 100, 0, 0, 0, 0, 0) != kOk ||
            image != expected) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace quarnel
