// Shared pieces of the makeup tests: an owned context, the built-in blob and the full style read
// from the source tree, and images in the makeup engine's codes.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "common/frame.h"
#include "common/makeup_style.h"
#include "common/portraits.h"
#include "makeup/internal.h"

namespace quarnel {

struct EngineDeleter {
  void operator()(MakeupEngine* engine) const { QFM_UnInitialEngine(engine); }
};
using Engine = std::unique_ptr<MakeupEngine, EngineDeleter>;

inline Engine make_engine(MemHandle memory = nullptr) {
  MakeupEngine* engine = nullptr;
  EXPECT_EQ(QFM_InitialEngine(memory, &engine), kOk);
  return Engine(engine);
}

inline const std::vector<uint8_t>& builtin_blob() {
  static const std::vector<uint8_t> blob =
      read_file(project_path("src/models/makeup_templates.bin"));
  return blob;
}

inline const std::map<int32_t, std::unique_ptr<StyleFeature>>& full_style() {
  static const auto features =
      read_style_features(read_file(project_path("example/styles/full.cng")));
  return features;
}
inline const std::map<int32_t, std::unique_ptr<StyleFeature>>& default_style() {
  static const auto features =
      read_style_features(read_file(project_path("assets/visage_fx/style.cng")));
  return features;
}

inline constexpr int32_t kTagBlush = 20;

// The frame's record under its makeup code.
inline Offscreen makeup_record(const Frame& frame) {
  Offscreen image = frame.interior();
  static constexpr struct {
    Layout layout;
    uint32_t code;
  } kCodes[] = {{Layout::kYuyv, kMakeupYuyv}, {Layout::kY1vy0u, kMakeupY1vy0u},
                {Layout::kNv12, kMakeupNv12}, {Layout::kNv21, kMakeupNv21},
                {Layout::kI420, kMakeupI420}, {Layout::kI422, kMakeupI422},
                {Layout::kNv16, kMakeupNv16}, {Layout::kI444, kMakeupI444},
                {Layout::kBgr, kMakeupBgr},   {Layout::kYuv, kMakeupYuv}};
  for (const auto& entry : kCodes) {
    if (entry.layout == frame.view().layout) image.format = entry.code;
  }
  return image;
}

// An area mask over its own storage.
struct OwnedMask {
  std::vector<uint8_t> data;
  AreaMask mask;

  OwnedMask(Rect rect, uint8_t fill)
      : data(static_cast<size_t>((rect.width() + 3) & ~3) * rect.height(), fill),
        mask{data.data(), (rect.width() + 3) & ~3, rect} {}
  uint8_t& at(int x, int y) {
    return data[static_cast<size_t>(y - mask.rect.top) * mask.pitch + (x - mask.rect.left)];
  }
};

}  // namespace quarnel
