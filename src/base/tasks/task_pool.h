// A small pool of worker threads with a fixed ring of 32 tasks and a ring of 32 completions.
//
// One controlling thread posts tasks (a function and its argument), receives an id for each, and
// waits for the ids later, each exactly once. Workers block on condition variables, never spin,
// and live from initialisation to release. They ask for round-robin real-time scheduling at its
// top priority through their attributes alone and run under whatever the system grants; a thread
// that cannot start so starts with default attributes, so an unprivileged process works.
//
// It refuses to grow: a full task ring gives kTaskRingFull, and a full completion ring drops the id
// with "Task lost", after which waiting for that id never returns. Tasks still queued at release
// never run.
#pragma once

#include <pthread.h>

#include "base/buffer.h"

namespace quarnel {

inline constexpr int kTaskRingSize = 32;
inline constexpr int kMaxProcessors = 16;

inline constexpr int32_t kTaskNullPool = -1;
inline constexpr int32_t kTaskShuttingDown = -3;
inline constexpr int32_t kTaskRingFull = -4;

using TaskFunction = void (*)(void* argument);

struct TaskEntry {
  TaskFunction function;
  void* argument;
  int32_t id;
};

struct McvPool;

struct WorkerRecord {
  int32_t index;
  McvPool* pool;
};

// The task lock guards the task ring, the quit flag and the next id; the done lock guards the
// completion ring. Nobody holds both, and no lock is held while a task runs.
struct McvPool {
  pthread_mutex_t task_lock;
  pthread_mutex_t done_lock;
  pthread_cond_t task_queued;
  pthread_cond_t task_done;
  TaskEntry tasks[kTaskRingSize];
  int32_t task_head;
  int32_t task_count;
  TaskEntry done[kTaskRingSize];  // Only the ids.
  int32_t done_head;
  int32_t done_count;
  int32_t quit;
  Buffer<pthread_t> threads;
  int32_t worker_count;
  Owned<WorkerRecord> workers[kMaxProcessors];
  MemHandle memory;
  int32_t online_processors;
  int32_t processor_count;
  int32_t switched_on;
  int32_t saved_online[kMaxProcessors];
  int32_t next_id;
};

// What sysconf reports; -1 where it fails.
struct ProcessorCounts {
  int32_t configured;
  int32_t online;
};
ProcessorCounts processor_counts();

// With `requested` 0, one worker per online processor; otherwise no more than are configured. Never
// more than kMaxProcessors.
McvPool* parallel_init(MemHandle memory, uint32_t requested, ProcessorCounts counts);

// The processors' online switches are the files ROOT/cpuN/online.
inline constexpr char kProcessorRoot[] = "/sys/devices/system/cpu";
void fire_processors(McvPool* pool, const char* root, ProcessorCounts counts);
void restore_processors(McvPool* pool, const char* root);

extern "C" {

// Null when memory or a thread is lacking; nothing is left behind then.
McvPool* mcvParallelInit(MemHandle memory, uint32_t requested);
// The task's id, counting up from 0 and wrapping after 0x7FFFFFFE; kTaskRingFull does not block.
int32_t mcvAddTask(McvPool* pool, TaskFunction function, void* argument);
// Blocks until that id has completed, without a time limit, and collects it.
int32_t mcvWaitTask(McvPool* pool, int32_t id);
// Joins the workers after their current tasks and frees the pool. kTaskShuttingDown for a second
// call while the first runs.
int32_t mcvParallelUninit(McvPool* pool);
int32_t mcvParallelEngineCores(McvPool* pool);
void* mcvParallelWorker(void* record);

// MMemAlloc and MMemFree: a null handle is the process heap.
void* mcvMemAlloc(MemHandle memory, int32_t size);
void mcvMemFree(MemHandle memory, void* block);

// Save the processors' online states and switch offline ones on; write the saved states back.
// Any file that cannot be read or written ends them silently.
void mcvTryFireCpu(McvPool* pool);
void mcvTryRestoreCpu(McvPool* pool);

}  // extern "C"
}  // namespace quarnel
