#include "base/image/detector_formats.h"

#include <gtest/gtest.h>

#include "quarnel/types.h"

namespace quarnel {

TEST(DetectorFormats, OnlyTheLayoutsWhoseLumaAndSkinItReadsHaveALayout) {
  const struct {
    uint32_t code;
    Layout layout;
  } cases[] = {
      {kFormatBgr, Layout::kBgr},
      {kFormatYuyv, Layout::kYuyv},
      {kFormatI420, Layout::kI420},
      {kFormatI422, Layout::kI422},
      {kFormatNv12, Layout::kNv12},
      {kFormatNv21, Layout::kNv21},
      {kFormatNv16, Layout::kNv16},
      // Layouts that it does not read, and no layout at all.
      {kFormatRgb565, Layout::kUnknown},
      {kFormatUyvy, Layout::kUnknown},
      {kFormatYv12, Layout::kUnknown},
      {kFormatGray, Layout::kUnknown},
      {0x123, Layout::kUnknown},
  };
  for (const auto& [code, layout] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(layout_of_detector(code), layout);
  }
}

}  // namespace quarnel
