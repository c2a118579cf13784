// The system log. On Android it is the Android log; elsewhere each message is one line on standard
// error, "E/tag: text".
#pragma once

#include <cstdint>

namespace quarnel {

// The log's priorities that the library uses.
inline constexpr int32_t kLogError = 6;

// printf-style. A trailing newline in the text is not doubled. Returns what the system call
// returned (a byte count, or negative on failure).
int32_t log_print(int32_t priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace quarnel
