// The kernel's per-processor online switches: one file per processor holding "0" or "1".
#include <algorithm>
#include <cstdio>

#include "base/tasks/task_pool.h"

namespace quarnel {
namespace {

constexpr int kPathBytes = 256;

// Holds one switch file open for the length of one read or write. A failed or over-long open
// leaves it null, which both accessors report as failure.
class File {
 public:
  File(const char* root, int processor, const char* mode) {
    char path[kPathBytes];
    const int length = std::snprintf(path, sizeof path, "%s/cpu%d/online", root, processor);
    if (length > 0 && length < kPathBytes) file_ = std::fopen(path, mode);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (file_) std::fclose(file_);
  }

  // The digit's value, or -1.
  int read_state() const {
    // Any character other than '0' counts as online; an empty file gives -1.
    const int digit = file_ ? std::fgetc(file_) : EOF;
    return digit == EOF ? -1 : digit != '0';
  }

  bool write_state(int state) const {
    // The flush pushes the buffered digit out here, so that a refused write shows in the result
    // instead of being lost in the destructor.
    return file_ && std::fputc('0' + state, file_) != EOF && std::fflush(file_) == 0;
  }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace

void fire_processors(McvPool* pool, const char* root, ProcessorCounts counts) {
  const int processors =
      std::min(static_cast<uint32_t>(counts.configured), static_cast<uint32_t>(kMaxProcessors));
  int32_t states[kMaxProcessors] = {};
  for (int processor = 0; processor < processors; ++processor) {
    states[processor] = File(root, processor, "r").read_state();
    if (states[processor] < 0) return;
  }
  // Saved only after every read succeeded, and before the first write, so restoring never uses a
  // half-read set.
  std::copy_n(states, kMaxProcessors, pool->saved_online);
  if (counts.configured <= counts.online) return;
  pool->switched_on = 1;
  // With 8 configured and 5 online, the first three processors that read 0 are switched on and the
  // loop ends.
  int shortfall = counts.configured - counts.online;
  for (int processor = 0; processor < processors && shortfall > 0; ++processor) {
    if (states[processor] != 0) continue;
    if (!File(root, processor, "w").write_state(1)) return;
    --shortfall;
  }
}

void restore_processors(McvPool* pool, const char* root) {
  // Does nothing unless fire_processors got as far as switching, so saved_online is never written
  // back unfilled.
  if (!pool->switched_on) return;
  pool->switched_on = 0;
  for (int processor = 0; processor < pool->processor_count; ++processor) {
    if (!File(root, processor, "w").write_state(pool->saved_online[processor])) return;
  }
}

void mcvTryFireCpu(McvPool* pool) { fire_processors(pool, kProcessorRoot, processor_counts()); }
void mcvTryRestoreCpu(McvPool* pool) { restore_processors(pool, kProcessorRoot); }

}  // namespace quarnel
