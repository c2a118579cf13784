// Figures of this process from the kernel's account of it in /proc/self/status.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace quarnel {

// The field's number (kB for the memory fields), or -1 without it.
inline int64_t status_field(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
  }
  return -1;
}

// The thread count, once it has come down to `expected` or a second has passed: a joined thread
// leaves the count a moment after its join returns.
inline int64_t settled_thread_count(int64_t expected) {
  int64_t threads = status_field("Threads");
  for (int wait = 0; wait < 100 && threads != expected; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    threads = status_field("Threads");
  }
  return threads;
}

}  // namespace quarnel
