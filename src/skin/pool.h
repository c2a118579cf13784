// The skin engine's worker pool: four threads per context that run a dispatch's jobs.
//
// A dispatch hands every worker the same job table and argument array; the workers take the tasks
// in index order from one shared counter under the pool lock, so each task runs exactly once on
// whichever worker comes first, and the caller sleeps on the pool's condition until every worker
// is idle again. Workers sleep on their own events between dispatches; nothing spins. Threads ask
// for SCHED_RR at the policy's highest priority through their attributes and fall back to default
// attributes when the system refuses, so an unprivileged process works. Without a pool the jobs
// run on the caller's thread, one after another.
//
// One dispatch at a time per pool: a context's callers share one thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "quarnel/types.h"

namespace quarnel {

using PL31Job = int32_t (*)(void* argument);

struct PL31Lock {
  MemHandle memory;
  pthread_mutex_t mutex;
};

// A signal that arrives before the wait stays in `signalled` and is not lost.
struct PL31Event {
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  int32_t signalled;
};

// Worker states, one bit each.
inline constexpr int32_t kWorkerStarted = 1;
inline constexpr int32_t kWorkerIdle = 2;
inline constexpr int32_t kWorkerPosted = 4;
inline constexpr int32_t kWorkerQuit = 8;
inline constexpr int32_t kWorkerExited = 16;

struct PL31Pool;

struct PL31Worker {
  std::atomic<int32_t> state;
  PL31Event* event;
  int32_t index;
  const PL31Job* jobs;
  int32_t job_stride;  // 0: every task runs jobs[0]; 1: task i runs jobs[i].
  void* const* arguments;
  int32_t task_count;
  int32_t* next_task;
  PL31Lock* lock;
  pthread_t thread;
  int32_t has_thread;
  PL31Pool* pool;
};

struct PL31Pool {
  PL31Worker* workers;
  int32_t worker_count;
  int32_t next_task;
  MemHandle memory;
  PL31Lock* lock;
  pthread_cond_t changed;  // Broadcast, under the lock, whenever a worker's state changes.
};

extern "C" {

int32_t PL31Thread_GetCounts();
int32_t PL31Thread_Init(MemHandle memory, PL31Pool** pool);
int32_t PL31Thread_Init_Common(MemHandle memory, PL31Pool** pool);
void PL31Thread_UnInit(PL31Pool* pool);
void PL31Thread_UnInit_Common(PL31Pool* pool);
// The dispatches refuse only a null job table, or null arguments for a count, and otherwise answer
// kOk once every job has run.
int32_t PL31DoWork_Parallel(PL31Pool* pool, PL31Job job, void* const* arguments, int32_t count);
int32_t PL31DoWork_Parallel_Common(PL31Pool* pool, PL31Job job, void* const* arguments,
                                   int32_t count);
int32_t PL31DoWorkEx_Parallel_Common(PL31Pool* pool, const PL31Job* jobs, void* const* arguments,
                                     int32_t count);
int32_t PL31DoWork_Dispatch(PL31Pool* pool, const PL31Job* jobs, int32_t stride,
                            void* const* arguments, int32_t count);

// The lock and event calls answer kErrUnknown only for a null or broken primitive. The pool holds
// valid ones from its creation to its release, so it does not read their answers.
int32_t PL31MLockInit(MemHandle memory, PL31Lock** lock);
int32_t PL31MLock(PL31Lock* lock);
int32_t PL31MUnLock(PL31Lock* lock);
int32_t PL31MLockDestroy(PL31Lock* lock);
PL31Event* PL31MEventCreate(MemHandle memory);
int32_t PL31MEventDestroy(MemHandle memory, PL31Event* event);
int32_t PL31MEventSignal(PL31Event* event);
// A timeout of -1 waits for the signal; any other value only consumes one already given.
int32_t PL31MEventWait(PL31Event* event, int32_t timeout);
// 0 when the function is null or no thread could be started.
pthread_t PL31MThreadCreate(void* (*function)(void*), void* argument);
int32_t PL31MThreadExit(pthread_t thread);
int32_t PL31MThreadDestory(pthread_t thread);
void PL31MSleep(int32_t seconds);
void* PL31Thread_WorkerLoop(void* worker);

}  // extern "C"
}  // namespace quarnel
