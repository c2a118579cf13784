// Every frame format the tracker reads, with the layout a test frame holds it in: the two UYVY
// variants are UYVY frames under another code.
#pragma once

#include <cstdint>

#include "base/layout.h"
#include "quarnel/track.h"

namespace quarnel {

struct TrackerFormat {
  Layout layout;
  uint32_t code;
};

inline constexpr TrackerFormat kTrackerFormats[] = {
    {Layout::kRgb565, kFormatRgb565}, {Layout::kBgr565, kFormatBgr565},
    {Layout::kBgr, kFormatBgr},       {Layout::kRgb, kFormatRgb},
    {Layout::kBgra, kFormatBgra},     {Layout::kYuyv, kFormatYuyv},
    {Layout::kUyvy, kFormatUyvy},     {Layout::kI420, kFormatI420},
    {Layout::kI422, kFormatI422},     {Layout::kYv12, kFormatYv12},
    {Layout::kNv12, kFormatNv12},     {Layout::kNv21, kFormatNv21},
    {Layout::kNv16, kFormatNv16},     {Layout::kUyvy, kFormatUyvyNegative},
    {Layout::kUyvy, kFormatUyvyMono}};

}  // namespace quarnel
