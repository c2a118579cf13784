// The whole host path on the sample portraits: detection, landmarks and each effect, through the
// Java native with the repository's style.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/portraits.h"
#include "fake_jni.h"
#include "oracle.h"
#include "quarnel/host.h"
#include "support/bytes.h"

namespace quarnel {
namespace {

enum Effect { kSoften = 1, kSlender, kEyes, kBlush, kBrighten };

class HostPortraits : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(
        jni_.env(), nullptr, jni_.string(project_path("assets"))));
  }
  void TearDown() override { DUnInit_Quarnel(); }

  std::vector<uint32_t> retouch(const Photo& photo, int effect, int level) {
    const std::vector<jint> pixels(photo.argb.begin(), photo.argb.end());
    const jintArray result = Java_com_ovik_gallery_filtershow_filters_Quarnel_nivaro(
        jni_.env(), nullptr, jni_.int_array(pixels), photo.width, photo.height, effect, level, 0xE0,
        0x50, 0x30);
    EXPECT_NE(result, nullptr);
    if (!result) return {};
    const std::vector<jint>& values = jni_.values(result);
    return {values.begin(), values.end()};
  }

  FakeJni jni_;
};

uint32_t checksum_of(const std::vector<uint32_t>& pixels) {
  return checksum({reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4});
}

// The bytes of each effect at level 100 on both portraits. They change only with the arithmetic
// of detection, landmarks or the effect: an optimisation must keep them, on every target. Each
// effect acts, and a second run gives the same bytes.
TEST_F(HostPortraits, EachEffectKeepsItsChecksum) {
  struct Case {
    const Portrait* portrait;
    int effect;
    uint32_t expected;
  };
  for (const Case& c :
       {Case{&astronaut(), kSoften, 1951210632u}, Case{&astronaut(), kSlender, 3246147813u},
        Case{&astronaut(), kEyes, 1819931177u}, Case{&astronaut(), kBlush, 413446230u},
        Case{&astronaut(), kBrighten, 2503045431u}, Case{&grace_hopper(), kSoften, 3204981587u},
        Case{&grace_hopper(), kSlender, 677055478u}, Case{&grace_hopper(), kEyes, 1991586209u},
        Case{&grace_hopper(), kBlush, 2150126925u},
        Case{&grace_hopper(), kBrighten, 1112328601u}}) {
    const Photo& photo = c.portrait->photo;
    SCOPED_TRACE(testing::Message()
                 << photo.width << " x " << photo.height << ", effect " << c.effect);
    const std::vector<uint32_t> first = retouch(photo, c.effect, 100);
    EXPECT_NE(first, oracle::round_trip(photo.argb, photo.width, photo.height));
    EXPECT_EQ(retouch(photo, c.effect, 100), first);
    EXPECT_EQ(checksum_of(first), c.expected) << checksum_of(first);
  }
}

// Level 0, an effect the bridge does not know, and a photo without a face give the colour round
// trip exactly.
TEST_F(HostPortraits, NothingToDoGivesTheRoundTrip) {
  const Photo& photo = astronaut().photo;
  const std::vector<uint32_t> round_trip =
      oracle::round_trip(photo.argb, photo.width, photo.height);
  for (int effect = kSoften; effect <= kBrighten; ++effect) {
    EXPECT_EQ(retouch(photo, effect, 0), round_trip) << effect;
  }
  EXPECT_EQ(retouch(photo, 6, 100), round_trip);
  Photo wall = photo;
  for (int y = 0; y < wall.height; ++y) {
    std::fill_n(wall.argb.begin() + y * wall.width, wall.width,
                0xFF000000u | 0x010101u * static_cast<uint32_t>(64 + y / 4));
  }
  for (int effect = kSoften; effect <= kBrighten; ++effect) {
    EXPECT_EQ(retouch(wall, effect, 100), oracle::round_trip(wall.argb, wall.width, wall.height))
        << effect;
  }
}

}  // namespace
}  // namespace quarnel
