// An effect's per-side jobs: their memory, one first-fit pool per job over a slice of one block,
// and their run.
#pragma once

#include <limits>

#include "base/buffer.h"
#include "base/numeric.h"
#include "makeup/internal.h"

namespace quarnel {

// One pool per job over a slice of one block. Out of memory for a size that cannot be had.
class JobPools {
 public:
  int32_t create(MemHandle memory, int64_t slice) {
    slice = round_up<int64_t>(slice, 16);
    if (slice * kMakeupJobs > std::numeric_limits<int32_t>::max()) return kErrOutOfMemory;
    block_ = Buffer<uint8_t>::allocate(memory, slice * kMakeupJobs);
    if (!block_) return kErrOutOfMemory;
    for (int job = 0; job < kMakeupJobs; ++job) {
      pools_[job] = MMemMgrCreate(block_.data() + slice * job, static_cast<int32_t>(slice));
      if (!pools_[job]) return kMakeupFailed;
    }
    return kOk;
  }
  ~JobPools() {
    for (MemHandle pool : pools_) {
      if (pool) MMemMgrDestroy(pool);
    }
  }
  MemHandle operator[](int job) const { return pools_[job]; }

 private:
  Buffer<uint8_t> block_;
  MemHandle pools_[kMakeupJobs] = {};
};

// Runs the jobs, each a record with a `result`, on the worker; gives the first job's failure, else
// the second's.
template <typename Job>
int32_t run_side_jobs(void* thread, MakeupJob work, Job (&jobs)[kMakeupJobs]) {
  void* arguments[kMakeupJobs];
  for (int side = 0; side < kMakeupJobs; ++side) arguments[side] = &jobs[side];
  qfmDoWork_Parallel(thread, work, arguments, kMakeupJobs);
  for (const Job& job : jobs) {
    if (job.result != kOk) return job.result;
  }
  return kOk;
}

}  // namespace quarnel
