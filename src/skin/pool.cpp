// The worker pool and the thin POSIX wrappers under it.
#include "skin/pool.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "base/memory/memory_names.h"
#include "skin/arrays.h"

namespace quarnel {
namespace {

// Starts a fixed set of threads, hands them work through a small state word and tears them down
// again. A thread reports Started, creation moves it to Idle, a dispatch moves it to Posted, and
// the thread itself goes back to Idle when the shared counter runs out; Quit and Exited end it.
// The pool lock guards the counter, the task fields and the moves between states, while a worker's
// own event only wakes it. Creation must finish before the first dispatch, and a dispatch before
// the release.
constexpr int32_t kWorkers = 4;

// Sets a worker's state under the pool lock and wakes whoever waits for a change.
void set_state(PL31Worker& worker, int32_t state) {
  // Storing under the lock keeps a waiter from missing the broadcast between its test of the state
  // and its sleep.
  PL31MLock(worker.lock);
  worker.state.store(state, std::memory_order_release);
  pthread_cond_broadcast(&worker.pool->changed);
  PL31MUnLock(worker.lock);
}

// Sleeps on the pool's condition until the worker's state has one of the bits.
void wait_for_state(PL31Pool& pool, PL31Worker& worker, int32_t bits) {
  pthread_mutex_lock(&pool.lock->mutex);
  // The condition serves the whole pool, so a wake may stem from another worker's change and the
  // bits are tested again.
  while ((worker.state.load(std::memory_order_acquire) & bits) == 0) {
    pthread_cond_wait(&pool.changed, &pool.lock->mutex);
  }
  pthread_mutex_unlock(&pool.lock->mutex);
}

// Asks every started worker to quit, joins it and frees the whole pool.
void stop_and_free(PL31Pool* pool) {
  for (int32_t j = 0; j < pool->worker_count && pool->workers != nullptr; ++j) {
    PL31Worker& worker = pool->workers[j];
    if (!worker.has_thread) continue;
    // A new thread stores Started itself. A Quit written before that would be overwritten, the
    // thread would go back to sleep and the join below would hang.
    wait_for_state(*pool, worker, kWorkerIdle | kWorkerStarted);
    set_state(worker, kWorkerQuit);
    PL31MEventSignal(worker.event);
  }
  // Joining is a second pass so that the workers wind down side by side instead of one after
  // another.
  for (int32_t j = 0; j < pool->worker_count && pool->workers != nullptr; ++j) {
    PL31Worker& worker = pool->workers[j];
    if (worker.has_thread) {
      wait_for_state(*pool, worker, kWorkerExited);
      // Exited is stored while the worker still has the pool lock to release, so only the join
      // proves that it has let go of the lock and the event.
      PL31MThreadExit(worker.thread);
    }
    PL31MEventDestroy(pool->memory, worker.event);
  }
  // The condition is set up right after the lock in creation, so a lock that exists stands for
  // both.
  if (pool->lock != nullptr) pthread_cond_destroy(&pool->changed);
  PL31MLockDestroy(pool->lock);
  PL31JMemFree(pool->memory, pool->workers);
  pool->workers = nullptr;
  PL31JMemFree(pool->memory, pool);
}

}  // namespace

extern "C" {

int32_t PL31Thread_GetCounts() { return kWorkers; }

int32_t PL31Thread_Init(MemHandle memory, PL31Pool** pool) {
  return PL31Thread_Init_Common(memory, pool);
}

int32_t PL31Thread_Init_Common(MemHandle memory, PL31Pool** out) {
  if (out == nullptr) return kErrInvalidParam;
  *out = nullptr;
  PL31Pool* pool = allocate_zeroed<PL31Pool>(memory, 1);
  if (pool == nullptr) return kErrOutOfMemory;
  pool->memory = memory;
  pool->worker_count = PL31Thread_GetCounts();
  if (PL31MLockInit(memory, &pool->lock) != kOk) {
    // No condition exists yet at this point, so the bare pool is freed here rather than through
    // stop_and_free.
    PL31JMemFree(memory, pool);
    return kErrOutOfMemory;
  }
  pthread_cond_init(&pool->changed, nullptr);
  pool->workers = allocate_zeroed<PL31Worker>(memory, pool->worker_count);
  if (pool->workers == nullptr) {
    stop_and_free(pool);
    return kErrOutOfMemory;
  }
  int32_t result = kOk;
  for (int32_t j = 0; j < pool->worker_count; ++j) {
    PL31Worker& worker = *new (&pool->workers[j]) PL31Worker{};
    worker.pool = pool;
    worker.lock = pool->lock;
    worker.next_task = &pool->next_task;
    worker.index = j;
    // Any value without the Started bit would do: the wait after the loop must be satisfied by the
    // thread's own report, not by this initial value.
    worker.state.store(kWorkerQuit);
    worker.event = PL31MEventCreate(memory);
    if (worker.event == nullptr) {
      result = kErrOutOfMemory;
      break;
    }
    worker.thread = PL31MThreadCreate(PL31Thread_WorkerLoop, &worker);
    if (worker.thread == 0) {
      result = kErrUnknown;
      break;
    }
    // Set only once the thread runs. After a break, this flag tells stop_and_free which workers to
    // wait for and join.
    worker.has_thread = 1;
  }
  if (result != kOk) {
    stop_and_free(pool);
    return result;
  }
  // A worker must have reported Started before it can be posted, or its late report would
  // overwrite Posted and the task would be lost.
  for (int32_t j = 0; j < pool->worker_count; ++j) {
    wait_for_state(*pool, pool->workers[j], kWorkerStarted);
    set_state(pool->workers[j], kWorkerIdle);
  }
  *out = pool;
  return kOk;
}

void PL31Thread_UnInit(PL31Pool* pool) { PL31Thread_UnInit_Common(pool); }

void PL31Thread_UnInit_Common(PL31Pool* pool) {
  if (pool != nullptr) stop_and_free(pool);
}

int32_t PL31DoWork_Parallel(PL31Pool* pool, PL31Job job, void* const* arguments, int32_t count) {
  return PL31DoWork_Parallel_Common(pool, job, arguments, count);
}

int32_t PL31DoWork_Parallel_Common(PL31Pool* pool, PL31Job job, void* const* arguments,
                                   int32_t count) {
  // The one-entry table lives on this stack frame, which holds because the dispatch returns only
  // after the workers have finished reading it.
  const PL31Job table[1] = {job};
  return PL31DoWork_Dispatch(pool, table, 0, arguments, count);
}

int32_t PL31DoWorkEx_Parallel_Common(PL31Pool* pool, const PL31Job* jobs, void* const* arguments,
                                     int32_t count) {
  return PL31DoWork_Dispatch(pool, jobs, 1, arguments, count);
}

int32_t PL31DoWork_Dispatch(PL31Pool* pool, const PL31Job* jobs, int32_t stride,
                            void* const* arguments, int32_t count) {
  if (jobs == nullptr || (arguments == nullptr && count > 0)) return kErrInvalidParam;
  if (pool == nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      // Null entries are skipped here as in the worker loop, and a job's return value is dropped
      // in both.
      if (const PL31Job job = jobs[i * stride]) job(arguments[i]);
    }
    return kOk;
  }
  // The counter reset and the new task fields appear to the workers as one change, since they read
  // both under this lock.
  PL31MLock(pool->lock);
  pool->next_task = 0;
  for (int32_t j = 0; j < pool->worker_count; ++j) {
    PL31Worker& worker = pool->workers[j];
    worker.job_stride = stride;
    worker.task_count = count;
    worker.jobs = jobs;
    worker.arguments = arguments;
    // Posting replaces the Idle left by the previous dispatch; otherwise the wait below would be
    // satisfied before any work was done. With a count of 0 the workers still wake, find 0 >= 0
    // and return to Idle.
    worker.state.store(kWorkerPosted, std::memory_order_release);
  }
  PL31MUnLock(pool->lock);
  // Signals follow the posts because a worker that wakes and finds no Posted uses up its signal
  // and sleeps again.
  for (int32_t j = 0; j < pool->worker_count; ++j) PL31MEventSignal(pool->workers[j].event);
  // A worker turns Idle only after its last job has returned, so once all are Idle no job is still
  // running.
  for (int32_t j = 0; j < pool->worker_count; ++j) {
    wait_for_state(*pool, pool->workers[j], kWorkerIdle);
  }
  return kOk;
}

void* PL31Thread_WorkerLoop(void* argument) {
  PL31Worker& worker = *static_cast<PL31Worker*>(argument);
  set_state(worker, kWorkerStarted);
  for (;;) {
    PL31MEventWait(worker.event, -1);
    if (worker.state.load(std::memory_order_acquire) == kWorkerQuit) {
      set_state(worker, kWorkerExited);
      return nullptr;
    }
    if (worker.state.load(std::memory_order_acquire) != kWorkerPosted) continue;
    for (;;) {
      PL31MLock(worker.lock);
      const int32_t task = *worker.next_task;
      if (task >= worker.task_count) {
        // Stored directly because set_state would lock the mutex that this thread already holds.
        worker.state.store(kWorkerIdle, std::memory_order_release);
        pthread_cond_broadcast(&worker.pool->changed);
        PL31MUnLock(worker.lock);
        break;
      }
      *worker.next_task = task + 1;
      // Task 5 runs jobs[0] with stride 0 and jobs[5] with stride 1, with arguments[5] either way.
      // The job itself runs after the unlock, so other workers can take tasks meanwhile.
      const PL31Job job = worker.jobs[task * worker.job_stride];
      void* const job_argument = worker.arguments[task];
      PL31MUnLock(worker.lock);
      if (job != nullptr) job(job_argument);
    }
  }
}

int32_t PL31MLockInit(MemHandle memory, PL31Lock** lock) {
  if (lock == nullptr) return kErrInvalidParam;
  *lock = allocate_zeroed<PL31Lock>(memory, 1);
  if (*lock == nullptr) return kErrOutOfMemory;
  (*lock)->memory = memory;
  pthread_mutex_init(&(*lock)->mutex, nullptr);
  return kOk;
}

int32_t PL31MLock(PL31Lock* lock) {
  if (lock == nullptr) return kErrUnknown;
  return pthread_mutex_lock(&lock->mutex) == 0 ? kOk : kErrUnknown;
}

int32_t PL31MUnLock(PL31Lock* lock) {
  if (lock == nullptr) return kErrUnknown;
  return pthread_mutex_unlock(&lock->mutex) == 0 ? kOk : kErrUnknown;
}

int32_t PL31MLockDestroy(PL31Lock* lock) {
  if (lock == nullptr) return kOk;
  pthread_mutex_destroy(&lock->mutex);
  PL31JMemFree(lock->memory, lock);
  return kOk;
}

PL31Event* PL31MEventCreate(MemHandle memory) {
  PL31Event* event = allocate_zeroed<PL31Event>(memory, 1);
  if (event == nullptr) return nullptr;
  pthread_mutex_init(&event->mutex, nullptr);
  pthread_cond_init(&event->condition, nullptr);
  return event;
}

int32_t PL31MEventDestroy(MemHandle memory, PL31Event* event) {
  if (event == nullptr) return kErrInvalidParam;
  pthread_cond_destroy(&event->condition);
  pthread_mutex_destroy(&event->mutex);
  PL31JMemFree(memory, event);
  return kOk;
}

// Signals do not add up: two before a wait leave the flag at 1 and release one wait.
int32_t PL31MEventSignal(PL31Event* event) {
  if (event == nullptr) return kErrInvalidParam;
  if (pthread_mutex_lock(&event->mutex) != 0) return kErrUnknown;
  event->signalled = 1;
  const int failed = pthread_cond_signal(&event->condition);
  pthread_mutex_unlock(&event->mutex);
  return failed == 0 ? kOk : kErrUnknown;
}

int32_t PL31MEventWait(PL31Event* event, int32_t timeout) {
  if (event == nullptr) return kErrInvalidParam;
  if (pthread_mutex_lock(&event->mutex) != 0) return kErrUnknown;
  int failed = 0;
  if (timeout == -1) {
    // The loop absorbs spurious wakes, and a failing wait ends it instead of spinning.
    while (event->signalled == 0 && failed == 0) {
      failed = pthread_cond_wait(&event->condition, &event->mutex);
    }
  }
  // Taking the signal resets the event. Without waiting, the answer is the same whether or not a
  // signal was there.
  event->signalled = 0;
  failed |= pthread_mutex_unlock(&event->mutex);
  return failed == 0 ? kOk : kErrUnknown;
}

pthread_t PL31MThreadCreate(void* (*function)(void*), void* argument) {
  if (function == nullptr) return 0;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setschedpolicy(&attributes, SCHED_RR);
  int policy = SCHED_OTHER;
  pthread_attr_getschedpolicy(&attributes, &policy);
  if (policy != SCHED_RR) {
    std::puts("[ERROR]Schedpolicy:not SCHED_RR!!");
    std::fflush(stdout);
  }
  sched_param priority{};
  // The priority range depends on the policy, so it is asked for the policy read back above.
  priority.sched_priority = sched_get_priority_max(policy);
  pthread_attr_setschedparam(&attributes, &priority);
  pthread_t thread{};
  int failed = pthread_create(&thread, &attributes, function, argument);
  pthread_attr_destroy(&attributes);
  if (failed != 0) failed = pthread_create(&thread, nullptr, function, argument);
  return failed == 0 ? thread : 0;
}

// Waits for the thread to return; it does not make it stop. The caller must already have told it
// to quit.
int32_t PL31MThreadExit(pthread_t thread) {
  if (thread != 0) pthread_join(thread, nullptr);
  return kOk;
}

int32_t PL31MThreadDestory(pthread_t thread) { return PL31MThreadExit(thread); }

// Zero or a negative count only gives up the processor for the moment.
void PL31MSleep(int32_t seconds) {
  if (seconds > 0) {
    sleep(static_cast<unsigned>(seconds));
  } else {
    sched_yield();
  }
}

}  // extern "C"
}  // namespace quarnel
