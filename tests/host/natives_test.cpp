/*
 * Runs the Java natives against a FakeJni and checks what they return: the colour round trip when
 * no effect applies, null for a photo that cannot be converted, and true or false from
 * initialisation. Expected pixels come from the oracle or a fixed checksum. The engine outlives a
 * single call, so the fixture releases it before and after each case, and a case that wants one
 * must start it itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

#include "fake_jni.h"
#include "oracle.h"
#include "quarnel/host.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

constexpr int kSoften = 1, kBlush = 4;

std::vector<jint> noise_pixels(int width, int height, uint32_t seed) {
  std::vector<jint> pixels(static_cast<size_t>(width) * height);
  fill_with_noise({reinterpret_cast<uint8_t*>(pixels.data()), pixels.size() * 4}, seed);
  return pixels;
}

std::vector<uint32_t> as_unsigned(const std::vector<jint>& pixels) {
  return {pixels.begin(), pixels.end()};
}

// Effect 0 is one the bridge does not know, so a call that gives just the size makes the round
// trip alone.
jintArray nivaro(FakeJni& jni, jintArray pixels, int width, int height, int effect = 0,
                 int level = 50, int colour0 = 0, int colour1 = 0, int colour2 = 0) {
  return Java_com_ovik_gallery_filtershow_filters_Quarnel_nivaro(
      jni.env(), nullptr, pixels, width, height, effect, level, colour0, colour1, colour2);
}

class Natives : public testing::Test {
 protected:
  // Every case starts and ends without an engine.
  void SetUp() override { DUnInit_Quarnel(); }
  void TearDown() override {
    DUnInit_Quarnel();
    // An early return for bad input must release its array too, or the count stays above zero.
    EXPECT_EQ(jni_.pinned(), 0);
  }

  FakeJni jni_;
};

TEST_F(Natives, APhotoOfEachParityComesBackAfterTheRoundTripAlone) {
  // Effects the bridge does not know, and every effect while there is no engine.
  for (const auto& [width, height] : {std::pair{6, 4}, {7, 4}, {6, 5}, {7, 5}, {1, 1}, {33, 17}}) {
    for (int effect : {0, 6, -1, kSoften, kBlush}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << ", effect " << effect);
      const auto pixels = noise_pixels(width, height, width * height + effect);
      const jintArray photo = jni_.int_array(pixels);
      const jintArray result = nivaro(jni_, photo, width, height, effect);
      ASSERT_NE(result, nullptr);
      // In a 7 x 5 photo the oracle gives pixel (5, 3) the chroma of (4, 2), while the corner (6,
      // 4) has only its own.
      EXPECT_EQ(as_unsigned(jni_.values(result)),
                oracle::round_trip(as_unsigned(pixels), width, height));
      // The native must leave its input alone: edits to the pinned copy would show here if the
      // release wrote them back.
      EXPECT_EQ(jni_.values(photo), pixels);
    }
  }
}

TEST_F(Natives, TheRoundTripGivesTheSameBytesOnEveryTarget) {
  const jintArray result = nivaro(jni_, jni_.int_array(noise_pixels(45, 31, 9)), 45, 31);
  ASSERT_NE(result, nullptr);
  const std::vector<jint>& pixels = jni_.values(result);
  // A constant, not the oracle, is the measure here, so a target on which both drift alike still
  // fails.
  EXPECT_EQ(checksum({reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4}),
            4148461803u);
}

TEST_F(Natives, APhotoThatCannotBeConvertedGivesNull) {
  const jintArray photo = jni_.int_array(noise_pixels(4, 4, 1));
  const jintArray short_photo = jni_.int_array(noise_pixels(4, 3, 1));
  EXPECT_EQ(nivaro(jni_, nullptr, 4, 4), nullptr);
  EXPECT_EQ(nivaro(jni_, short_photo, 4, 4), nullptr);
  // Several of these break 32-bit arithmetic: 65536 x 65536 is 2^32 and wraps to 0, 46341 x 46341
  // is 4634 above INT32_MAX, and INT32_MAX cannot be rounded up to even. 40000 x 40000 still fits,
  // but not with the half more that NV21 takes.
  for (const auto& [width, height] : {std::pair{0, 4},
                                      {4, 0},
                                      {-4, 4},
                                      {4, -1},
                                      {65536, 65536},
                                      {INT32_MAX, 1},
                                      {1, INT32_MAX},
                                      {46341, 46341},
                                      {40000, 40000}}) {
    EXPECT_EQ(nivaro(jni_, photo, width, height), nullptr) << width << " x " << height;
  }
  // The flag fails both pinning and allocation. The array holds all 16 pixels, so its size is not
  // the reason for the null.
  jni_.out_of_memory = true;
  EXPECT_EQ(nivaro(jni_, photo, 4, 4), nullptr);
}

// Without a style asset the facade still starts; a style that does not parse stops it.
TEST_F(Natives, InitialisationReadsTheStyleFromTheAssetDirectory) {
  const auto directory = std::filesystem::path(testing::TempDir()) / "quarnel_assets";
  std::filesystem::create_directories(directory / "visage_fx");
  const auto init = [&](jobject manager) {
    return Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(jni_.env(), nullptr,
                                                                        manager);
  };
  std::filesystem::remove(directory / "visage_fx/style.cng");
  EXPECT_TRUE(init(jni_.string(directory.string())));
  EXPECT_TRUE(init(nullptr));
  EXPECT_TRUE(init(jni_.other_object()));
  EXPECT_TRUE(init(jni_.string("")));
  std::filesystem::create_directory(directory / "visage_fx/style.cng");
  EXPECT_TRUE(init(jni_.string(directory.string())));  // Not a file: no style.
  std::filesystem::remove(directory / "visage_fx/style.cng");
  std::filesystem::create_symlink("/dev/zero", directory / "visage_fx/style.cng");
  EXPECT_TRUE(init(jni_.string(directory.string())));  // A device: no style.
  // Removes the link itself. Were it left, the stream below would write into /dev/zero instead of
  // making a file.
  std::filesystem::remove(directory / "visage_fx/style.cng");

  // The temporary stream closes at the end of the statement, so both bytes are in the file before
  // the next call.
  std::ofstream(directory / "visage_fx/style.cng", std::ios::binary) << "\x01\x02";
  EXPECT_FALSE(init(jni_.string(directory.string())));
  // The engine is gone, and the photo only makes the round trip.
  const auto pixels = noise_pixels(8, 6, 3);
  const jintArray result = nivaro(jni_, jni_.int_array(pixels), 8, 6, kSoften);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(as_unsigned(jni_.values(result)), oracle::round_trip(as_unsigned(pixels), 8, 6));
  std::filesystem::remove_all(directory);
}

// A FIFO in the style's place is no style either, and must not hold the caller until something
// writes to it. Should the call wait all the same, a writer opens and closes the FIFO to set it
// free, and the case fails instead of hanging.
TEST_F(Natives, AFifoForTheStyleIsAMissingAssetAndDoesNotBlock) {
  const auto directory = std::filesystem::path(testing::TempDir()) / "quarnel_fifo_assets";
  const auto style = directory / "visage_fx/style.cng";
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(style.parent_path());
  ASSERT_EQ(mkfifo(style.c_str(), 0600), 0);
  // launch::async forces a thread of its own; a deferred call would not start until get(). Until
  // then this thread leaves jni_ alone, as the fake has no lock.
  std::future<jboolean> started = std::async(std::launch::async, [&] {
    return Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(
        jni_.env(), nullptr, jni_.string(directory.string()));
  });
  const bool finished = started.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!finished) {
    // Opening for writing waits for a reader, which a call stuck in its own open supplies; closing
    // then gives it the end of file.
    const int writer = open(style.c_str(), O_WRONLY | O_CLOEXEC);
    if (writer >= 0) close(writer);
  }
  const jboolean result = started.get();
  EXPECT_TRUE(finished) << "InitQuarnel waited on the FIFO";
  EXPECT_TRUE(result);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace quarnel
