/*
 * Checks how a tracker format code is turned into a layout and a tone, and how an image record and
 * its code become a view. Codes without a searchable layout must give the unknown layout with the
 * plain tone. The view tests compare addresses and pitches only, so tiny buffers are enough.
 */
#include "base/image/tracker_formats.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(TrackerFormats, CodesNameALayoutAndATone) {
  const struct {
    uint32_t code;
    Layout layout;
    TrackerTone tone;
  } cases[] = {
      {kFormatRgb565, Layout::kRgb565, TrackerTone::kPlain},
      {kFormatBgra, Layout::kBgra, TrackerTone::kPlain},
      {kFormatUyvy, Layout::kUyvy, TrackerTone::kPlain},
      {kFormatUyvyNegative, Layout::kUyvy, TrackerTone::kNegative},
      {kFormatUyvyMono, Layout::kUyvy, TrackerTone::kMono},
      {kFormatNv21, Layout::kNv21, TrackerTone::kPlain},
      // Its chroma planes arrive exchanged.
      {kFormatYv12, Layout::kI420, TrackerTone::kPlain},
      // Layouts that the tracker does not search, and no layout at all.
      {kFormatGray, Layout::kUnknown, TrackerTone::kPlain},
      {kFormatYvyu, Layout::kUnknown, TrackerTone::kPlain},
      {kFormatI444, Layout::kUnknown, TrackerTone::kPlain},
      {0x123, Layout::kUnknown, TrackerTone::kPlain},
  };
  for (const auto& [code, layout, tone] : cases) {
    // Names the failing code in the messages, as the loop shares its checks between all cases.
    SCOPED_TRACE(code);
    const TrackerLayout found = layout_of_tracker(code);
    EXPECT_EQ(found.layout, layout);
    EXPECT_EQ(found.tone, tone);
  }
}

TEST(TrackerFormats, PlanarRecordsGiveTheirPlanesAndPackedOnesTheirPixels) {
  uint8_t planes[3][4] = {};
  TrackerImage planar{};
  planar.width = 6;
  planar.height = 4;
  // The three pitches differ, so a view that mixed up its planes would be noticed.
  planar.pitch0 = 8;
  planar.pitch1OrData.pitch1 = 5;
  planar.pitch2 = 7;
  planar.plane0 = planes[0];
  planar.plane1 = planes[1];
  planar.plane2 = planes[2];
  const ImageView nv12 = view_of_tracker(planar, kFormatNv12);
  EXPECT_EQ(nv12.layout, Layout::kNv12);
  EXPECT_EQ(nv12.width, 6);
  EXPECT_EQ(nv12.height, 4);
  EXPECT_EQ(nv12.plane[0], planes[0]);
  EXPECT_EQ(nv12.plane[1], planes[1]);
  EXPECT_EQ(nv12.pitch[0], 8);
  EXPECT_EQ(nv12.pitch[1], 5);
  const ImageView i420 = view_of_tracker(planar, kFormatI420);
  EXPECT_EQ(i420.plane[2], planes[2]);
  EXPECT_EQ(i420.pitch[2], 7);

  TrackerImage packed{};
  packed.width = 6;
  packed.height = 4;
  packed.pitch0 = 12;
  // A packed record keeps its pixel address in the member that holds the second pitch of a planar
  // one. plane0 stays null here, so the view's first plane can only come from this address. The
  // pitch of 12 is 6 pixels of 2 bytes.
  packed.pitch1OrData.data = planes[0];
  const ImageView yuyv = view_of_tracker(packed, kFormatYuyv);
  EXPECT_EQ(yuyv.layout, Layout::kYuyv);
  EXPECT_EQ(yuyv.plane[0], planes[0]);
  EXPECT_EQ(yuyv.pitch[0], 12);
  EXPECT_EQ(yuyv.plane[1], nullptr);
}

}  // namespace
}  // namespace quarnel
