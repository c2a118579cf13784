// The facade's process-wide switches and its clock.
#pragma once

#include <cstdint>

#include "platform/log.h"

namespace quarnel {

bool show_log();
bool show_feature_points();

// Milliseconds from the epoch, wrapping in 32 bits: only differences mean anything.
int32_t clock_milliseconds();

inline constexpr char kFacadeTag[] = "Quarnel";

#define QUARNEL_FACADE_LOG(...) \
  ::quarnel::log_print(::quarnel::kLogError, ::quarnel::kFacadeTag, __VA_ARGS__)

}  // namespace quarnel
