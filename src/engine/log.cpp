// The engine's process-wide print and timer hooks.
#include <cstdarg>
#include <cstdio>

#include "quarnel/engine.h"

namespace quarnel {
namespace {

// Passes formatted messages and time requests to hooks that the host sets for the whole process,
// and does without them while they are unset.
constexpr int kMessageBytes = 1024;

PrintHook print_hook = nullptr;
PrintHookEx print_hook_ex = nullptr;
int32_t print_hook_ex_user = 0;
TimerHook timer_hook = nullptr;

}  // namespace

void QNV_SetPrintf(PrintHook hook) { print_hook = hook; }

void QNV_SetPrintfEx(PrintHookEx hook, int32_t user) {
  print_hook_ex = hook;
  print_hook_ex_user = user;
}

void QNV_SetTimer(TimerHook hook) { timer_hook = hook; }

// Longer messages are cut at 1023 characters.
void qnvJPrintf(const char* format, ...) {
  if (!print_hook && !print_hook_ex) return;
  char text[kMessageBytes];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // The plain hook wins when both are set; the extended one is then not called.
  if (print_hook) {
    print_hook(text);
  } else {
    print_hook_ex(text, print_hook_ex_user);
  }
}

// Without a timer, the difference of two readings is 0.
int32_t qnvJGetCurrentTime() { return timer_hook ? timer_hook() : 0; }

}  // namespace quarnel
