/*
 * Runs posted functions on a fixed set of threads and lets the poster collect each completion by
 * id. A task goes from mcvAddTask through the task ring to whichever worker wakes first, and its
 * id then passes through the completion ring to mcvWaitTask. Each ring has its own lock and
 * condition, so posting does not contend with collecting. Shutdown must raise the quit flag, join
 * the workers and only then destroy the pool, because workers use its locks until they return.
 */
#include "base/tasks/task_pool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace quarnel {
namespace {

constexpr char kPolicyRefused[] = "[ERROR]Schedpolicy:not SCHED_RR!!";
constexpr char kTaskLost[] = "Task lost";
constexpr int32_t kLastId = 0x7FFFFFFE;

class Lock {
 public:
  explicit Lock(pthread_mutex_t* mutex) : mutex_(mutex) { pthread_mutex_lock(mutex_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() { pthread_mutex_unlock(mutex_); }

 private:
  pthread_mutex_t* mutex_;
};

// Round-robin at its top priority as asked of the attributes; the default attributes when the
// thread cannot start so.
bool start_worker(pthread_t* thread, WorkerRecord* record) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setschedpolicy(&attributes, SCHED_RR);
  int policy = SCHED_OTHER;
  pthread_attr_getschedpolicy(&attributes, &policy);
  bool refused = policy != SCHED_RR;
  if (refused) std::puts(kPolicyRefused);
  sched_param priority{};
  priority.sched_priority = sched_get_priority_max(policy);
  pthread_attr_setschedparam(&attributes, &priority);
  // The thread has its own copy of the settings once created, so the attributes can be destroyed
  // straight after.
  int created = pthread_create(thread, &attributes, mcvParallelWorker, record);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    if (!refused) std::puts(kPolicyRefused);
    created = pthread_create(thread, nullptr, mcvParallelWorker, record);
  }
  return created == 0;
}

// False when the pool was already shutting down.
bool raise_quit(McvPool& pool) {
  {
    // Set under the task lock so that a worker between testing the flag and going to sleep cannot
    // miss the broadcast.
    const Lock lock(&pool.task_lock);
    if (pool.quit) return false;
    pool.quit = 1;
  }
  pthread_cond_broadcast(&pool.task_queued);
  return true;
}

void join_workers(McvPool& pool) {
  for (int worker = 0; worker < pool.worker_count; ++worker) {
    pthread_join(pool.threads[worker], nullptr);
  }
}

// No worker may still be running: the locks and conditions go first, then the pool's own block.
void destroy(McvPool* pool) {
  pthread_mutex_destroy(&pool->task_lock);
  pthread_mutex_destroy(&pool->done_lock);
  pthread_cond_destroy(&pool->task_queued);
  pthread_cond_destroy(&pool->task_done);
  Owned<McvPool>::adopt(pool->memory, pool).reset();
}

}  // namespace

ProcessorCounts processor_counts() {
  return {static_cast<int32_t>(sysconf(_SC_NPROCESSORS_CONF)),
          static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN))};
}

McvPool* parallel_init(MemHandle memory, uint32_t requested, ProcessorCounts counts) {
  Owned<McvPool> owned = Owned<McvPool>::create(memory);
  if (!owned) return nullptr;
  // From here the pool is a bare pointer, and each failure below has to hand it to destroy.
  McvPool* pool = owned.release();
  pool->memory = memory;
  pool->online_processors = counts.online;
  // Compared unsigned, so that a failed query counts as many.
  const auto limit = static_cast<uint32_t>(kMaxProcessors);
  pool->processor_count =
      static_cast<int32_t>(std::min(static_cast<uint32_t>(counts.configured), limit));
  // Asking for 6 on 4 configured processors gives 4. A failed online query, -1, becomes 0xFFFFFFFF
  // here and is cut to 16 below.
  const uint32_t workers = requested == 0
                               ? static_cast<uint32_t>(counts.online)
                               : std::min(requested, static_cast<uint32_t>(pool->processor_count));
  // The locks and conditions must be ready before the first thread starts, since workers use them
  // at once, while this loop is still creating others.
  pthread_mutex_init(&pool->task_lock, nullptr);
  pthread_mutex_init(&pool->done_lock, nullptr);
  pthread_cond_init(&pool->task_queued, nullptr);
  pthread_cond_init(&pool->task_done, nullptr);

  const auto wanted = static_cast<int32_t>(std::min(workers, limit));
  pool->threads = Buffer<pthread_t>::allocate(memory, wanted);
  if (!pool->threads) {
    destroy(pool);
    return nullptr;
  }
  for (int32_t index = 0; index < wanted; ++index) {
    pool->workers[index] = Owned<WorkerRecord>::create(memory, index, pool);
    if (!pool->workers[index] || !start_worker(&pool->threads[index], pool->workers[index].get())) {
      raise_quit(*pool);
      join_workers(*pool);
      destroy(pool);
      return nullptr;
    }
    // Counted only once its thread runs, so that a failure at a later index joins just the threads
    // that exist.
    pool->worker_count = index + 1;
  }
  return pool;
}

McvPool* mcvParallelInit(MemHandle memory, uint32_t requested) {
  return parallel_init(memory, requested, processor_counts());
}

int32_t mcvAddTask(McvPool* pool, TaskFunction function, void* argument) {
  if (!pool) return kTaskNullPool;
  int32_t id = 0;
  {
    const Lock lock(&pool->task_lock);
    if (pool->task_count == kTaskRingSize) return kTaskRingFull;
    // The last id given is 0x7FFFFFFE; next_id then rests at 0x7FFFFFFF and returns to 0 here
    // before it could overflow. Ids thus stay non-negative and distinct from the error codes.
    if (pool->next_id > kLastId) pool->next_id = 0;
    id = pool->next_id++;
    // The tail is derived from head and count: head 30 with 5 queued writes slot 35 % 32 = 3.
    pool->tasks[(pool->task_head + pool->task_count) % kTaskRingSize] = {function, argument, id};
    ++pool->task_count;
  }
  pthread_cond_broadcast(&pool->task_queued);
  return id;
}

void* mcvParallelWorker(void* record) {
  McvPool& pool = *static_cast<WorkerRecord*>(record)->pool;
  for (;;) {
    TaskEntry task{};
    {
      const Lock lock(&pool.task_lock);
      // Tested in a loop because a wake-up may be spurious, or another worker may have taken the
      // task first.
      while (pool.task_count == 0 && !pool.quit)
        pthread_cond_wait(&pool.task_queued, &pool.task_lock);
      // Quit is checked before the ring, so tasks still queued are abandoned.
      if (pool.quit) return nullptr;
      // Copied out under the lock, because the slot may be refilled as soon as the count drops.
      task = pool.tasks[pool.task_head];
      pool.task_head = (pool.task_head + 1) % kTaskRingSize;
      --pool.task_count;
    }
    task.function(task.argument);
    {
      const Lock lock(&pool.done_lock);
      if (pool.done_count == kTaskRingSize) {
        std::puts(kTaskLost);
      } else {
        pool.done[(pool.done_head + pool.done_count) % kTaskRingSize].id = task.id;
        ++pool.done_count;
      }
    }
    pthread_cond_signal(&pool.task_done);
  }
}

// Turns the completion ring by moving each head that does not match to the tail. Waiting for 7
// with 4, 7, 9 stored moves 4 back, drops 7 and leaves 9, 4.
int32_t mcvWaitTask(McvPool* pool, int32_t id) {
  if (!pool) return kTaskNullPool;
  const Lock lock(&pool->done_lock);
  for (;;) {
    // A full turn of the ring leaves it in the order it had.
    for (int32_t seen = 0; seen < pool->done_count; ++seen) {
      const int32_t head_id = pool->done[pool->done_head].id;
      if (head_id != id) {
        pool->done[(pool->done_head + pool->done_count) % kTaskRingSize].id = head_id;
      }
      pool->done_head = (pool->done_head + 1) % kTaskRingSize;
      if (head_id == id) {
        --pool->done_count;
        return kOk;
      }
    }
    // Releases the done lock while asleep, so workers can record completions; the whole ring is
    // searched again after each wake-up.
    pthread_cond_wait(&pool->task_done, &pool->done_lock);
  }
}

int32_t mcvParallelUninit(McvPool* pool) {
  if (!pool) return kTaskNullPool;
  if (!raise_quit(*pool)) return kTaskShuttingDown;
  join_workers(*pool);
  destroy(pool);
  return kOk;
}

int32_t mcvParallelEngineCores(McvPool* pool) { return pool->worker_count; }

void* mcvMemAlloc(MemHandle memory, int32_t size) { return MMemAlloc(memory, size); }
void mcvMemFree(MemHandle memory, void* block) { MMemFree(memory, block); }

}  // namespace quarnel
