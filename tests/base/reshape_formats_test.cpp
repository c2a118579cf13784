#include "base/image/reshape_formats.h"

#include <gtest/gtest.h>

namespace quarnel {

TEST(ReshapeFormats, OnlyTheLayoutsThatTheWarpsReadHaveALayout) {
  const struct {
    uint32_t code;
    Layout layout;
  } cases[] = {
      {kFormatI420, Layout::kI420},
      {kFormatI422, Layout::kI422},
      {kFormatYv12, Layout::kYv12},
      {kFormatNv12, Layout::kNv12},
      {kFormatNv21, Layout::kNv21},
      {kFormatNv16, Layout::kNv16},
      {kFormatYuyv, Layout::kYuyv},
      {kFormatY1vy0u, Layout::kY1vy0u},
      // Layouts that they do not read, and no layout at all.
      {kFormatYvyu, Layout::kUnknown},
      {kFormatUyvy, Layout::kUnknown},
      {kFormatI444, Layout::kUnknown},
      {kFormatBgr, Layout::kUnknown},
      {kFormatRgb565, Layout::kUnknown},
      {kFormatGray, Layout::kUnknown},
      {0x123, Layout::kUnknown},
  };
  for (const auto& [code, layout] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(layout_of_reshape(code), layout);
    const Offscreen image{code, 4, 2, {}, {}};
    EXPECT_EQ(view_of_reshape(image).layout, layout);
  }
}

}  // namespace quarnel
