/*
 * Holds the facade's two switches and gives the engine its print and clock callbacks, both set or
 * both null as logging goes on or off.
 */
#include "facade/switches.h"

#include <sys/time.h>

#include "quarnel/facade.h"

namespace {

int32_t g_show_log = 0;
int32_t g_show_feature_points = 0;

}  // namespace

namespace quarnel {

bool show_log() { return g_show_log != 0; }
bool show_feature_points() { return g_show_feature_points != 0; }

int32_t clock_milliseconds() {
  timeval now{};
  gettimeofday(&now, nullptr);
  // Widening first keeps the multiplication from overflowing where seconds are 32 bits.
  const auto milliseconds = static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
  return static_cast<int32_t>(static_cast<uint32_t>(milliseconds));
}

}  // namespace quarnel

void QVL_ShowLog(int32_t on) {
  g_show_log = on;
  quarnel::QNV_SetPrintf(on ? printf_android_log : nullptr);
  quarnel::QNV_SetTimer(on ? quarnel::clock_milliseconds : nullptr);
}

void QVL_ShowFeaturePoint(int32_t on) { g_show_feature_points = on; }

// The text is passed as an argument, so a percent sign in it is printed as it stands.
void printf_android_log(const char* text) { QUARNEL_FACADE_LOG("%s", text); }
