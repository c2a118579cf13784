// The tracker's frame codes as layouts, and the view of its frame record.
//
// The tracker takes the host codes of the layouts it can search, and two codes of its own for UYVY
// frames: negative ones, whose every sample s is read as 255 - s, and monochrome ones (constant
// chroma), which take the mono skin test. Those two are a tone of the one UYVY layout, not layouts
// of their own.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/track.h"

namespace quarnel {

enum class TrackerTone : uint8_t { kPlain, kNegative, kMono };

struct TrackerLayout {
  Layout layout = Layout::kUnknown;
  TrackerTone tone = TrackerTone::kPlain;
};

// Layout::kUnknown for a code that the tracker does not read. YV12 is I420: the outer layer
// exchanges its chroma planes before the tracker sees the frame.
[[nodiscard]] TrackerLayout layout_of_tracker(uint32_t code);

// A frame record read as `code` (callers know the code; the record's own word is not always set).
// Planar and semi-planar frames give their planes and the pitches of planes 0 to 2; the others give
// their pixels in the fifth word, at pitch0.
[[nodiscard]] ImageView view_of_tracker(const TrackerImage& image, uint32_t code);

}  // namespace quarnel
