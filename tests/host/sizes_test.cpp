// Photos of awkward sizes, many faces and faces cut by the photo's edges, through every effect of
// the host; and many rounds of the host, which must leave memory and threads as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/portraits.h"
#include "fake_jni.h"
#include "quarnel/host.h"
#include "support/bytes.h"
#include "support/fail_points.h"
#include "support/process_status.h"

namespace quarnel {
namespace {

enum Effect { kSoften = 1, kSlender, kEyes, kBlush, kBrighten };

// A photo of width x height, mid grey, with `inset` pasted at (left, top) and cut by the edges.
Photo pasted(const Photo& inset, int width, int height, int left, int top) {
  Photo photo(width, height, 0xFF808080u);
  paste(photo, inset, {left, top});
  return photo;
}

class HostSizes : public testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::path(testing::TempDir()) / ("quarnel_sizes_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory_ / "visage_fx");
    std::filesystem::copy_file(project_path("example/styles/full.cng"),
                               directory_ / "visage_fx/style.cng",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(init());
  }
  void TearDown() override {
    DUnInit_Quarnel();
    std::filesystem::remove_all(directory_);
    EXPECT_EQ(jni_.pinned(), 0);
  }

  bool init() {
    return Java_com_ovik_gallery_filtershow_filters_Quarnel_InitQuarnel(
        jni_.env(), nullptr, jni_.string(directory_.string()));
  }

  // The result of one effect at level 100: it must come back whole.
  std::vector<uint32_t> retouch(const Photo& photo, int effect) {
    FakeJni jni;
    const jintArray result = Java_com_ovik_gallery_filtershow_filters_Quarnel_nivaro(
        jni.env(), nullptr, jni.int_array({photo.argb.begin(), photo.argb.end()}), photo.width,
        photo.height, effect, 100, 0xE0, 0x50, 0x30);
    EXPECT_NE(result, nullptr);
    if (!result) return {};
    const std::vector<jint>& values = jni.values(result);
    EXPECT_EQ(values.size(), photo.argb.size());
    // A failure inside the engine releases it, as the bridge does; the next effect starts it again.
    if (engine.LoadStyle(nullptr, 0) == kResultBadState) {
      EXPECT_TRUE(init());
    }
    return {values.begin(), values.end()};
  }

  void every_effect(const Photo& photo) {
    for (int effect = kSoften; effect <= kBrighten; ++effect) {
      SCOPED_TRACE(testing::Message()
                   << photo.width << " x " << photo.height << ", effect " << effect);
      retouch(photo, effect);
    }
  }

  std::filesystem::path directory_;
  FakeJni jni_;
};

TEST_F(HostSizes, SlowTinyThinAndHugePhotos) {
  // Faces large enough to be found at the detector's scale of the whole photo.
  const Photo wide_face = framed_portrait(2850, 990).photo;
  const Photo large_face = framed_portrait(3000, 3000).photo;
  for (const auto& [width, height] :
       {std::pair{1, 1}, {2, 2}, {1, 5000}, {5000, 1}, {3, 7}, {12000, 990}, {8000, 6000}}) {
    const Photo& face = height == 990 ? wide_face : large_face;
    Photo photo = pasted(face, width, height, (width - face.width) / 2, (height - face.height) / 2);
    if (width < 8)
      fill_with_noise({reinterpret_cast<uint8_t*>(photo.argb.data()), photo.argb.size() * 4},
                      width * height);
    every_effect(photo);
  }
}

// The portrait cut by each edge in turn, by a third and by two thirds of its face.
TEST_F(HostSizes, FacesCutByEachEdge) {
  constexpr int kSide = 240;
  const Portrait portrait = framed_portrait(kSide, kSide);
  const Rect box = portrait.face.box();
  const int face_width = box.right - box.left, face_height = box.bottom - box.top;
  for (int thirds : {1, 2}) {
    const int out_x = face_width * thirds / 3, out_y = face_height * thirds / 3;
    for (const auto& [left, top] : {std::pair{-(box.left + out_x), 0},
                                    {kSide + out_x - box.right, 0},
                                    {0, -(box.top + out_y)},
                                    {0, kSide + out_y - box.bottom}}) {
      every_effect(pasted(portrait.photo, kSide, kSide, left, top));
    }
  }
}

// As many faces as the host looks for, and more: 8 x 4 portraits.
TEST_F(HostSizes, ThirtyTwoFaces) {
  const Photo single = framed_portrait(150, 150).photo;
  Photo crowd(8 * 150, 4 * 150);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 8; ++column) {
      for (int y = 0; y < 150; ++y) {
        std::copy_n(&single.argb[static_cast<size_t>(y) * 150], 150,
                    &crowd.at(column * 150, row * 150 + y));
      }
    }
  }
  every_effect(crowd);
}

// A thousand rounds of initialisation, one effect and release leave the heap, the resident memory
// and the threads where the first rounds left them.
TEST_F(HostSizes, SlowAThousandRoundsStayFlat) {
  DUnInit_Quarnel();
  const Photo photo = framed_portrait(160, 160).photo;
  const auto round = [&](int index) {
    EXPECT_TRUE(init());
    retouch(photo, kSoften + index % 5);
    DUnInit_Quarnel();
  };
  for (int index = 0; index < 20; ++index) round(index);
  const int64_t heap = fail_points::heap_blocks();
  const int64_t threads = status_field("Threads");
  const int64_t resident = status_field("VmRSS");
  for (int index = 0; index < 1000; ++index) {
    round(index);
    ASSERT_EQ(fail_points::heap_blocks(), heap) << "round " << index;
    ASSERT_EQ(settled_thread_count(threads), threads) << "round " << index;
  }
  // kB: the allocator's own caches may move a little, a leak of one block a round may not. The
  // address sanitizer holds freed memory back in quarantine, so there the heap count alone tells.
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(status_field("VmRSS"), resident + 4096);
#else
  (void)resident;
#endif
  EXPECT_TRUE(init());
}

}  // namespace
}  // namespace quarnel
