/*
 * Formats a printf-style message and hands it to the Android log or, elsewhere, writes it to
 * standard error behind a priority letter and the tag.
 */
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#if defined(__ANDROID__)
#include <android/log.h>
#endif

namespace quarnel {

int32_t log_print(int32_t priority, const char* tag, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
#if defined(__ANDROID__)
  const int32_t result = __android_log_vprint(priority, tag, format, arguments);
#else
  // One write per message, so that lines from several threads do not mix.
  static constexpr char kLetters[] = "??VDIWEF";
  char line[1024];
  int length = std::snprintf(
      line, sizeof line, "%c/%s: ", priority >= 0 && priority < 8 ? kLetters[priority] : '?', tag);
  if (length < 0) length = 0;
  const int text = std::vsnprintf(line + length, sizeof line - length, format, arguments);
  // vsnprintf returns the length the whole text would have had, so a cut message has to be
  // measured again.
  length = text < 0 ? length : static_cast<int>(std::strlen(line));
  if (length == 0 || line[length - 1] != '\n') {
    // A full buffer gives up its last character for the newline.
    if (length == static_cast<int>(sizeof line) - 1) --length;
    line[length++] = '\n';
  }
  const int32_t result = static_cast<int32_t>(std::fwrite(line, 1, length, stderr));
#endif
  va_end(arguments);
  return result;
}

}  // namespace quarnel
