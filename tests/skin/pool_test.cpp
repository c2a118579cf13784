// The worker pool: every task once, whichever worker takes it; no pool means the caller's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "quarnel/memory.h"
#include "skin/pool.h"

namespace quarnel {
namespace {

// Starts the worker pool, feeds it tasks and checks that each ran exactly once with the result its
// index implies. dispatch builds the tasks, hands run_task to the pool and checks the run counts;
// its caller compares the results with a run on its own thread. Further tests cover repeated start
// and stop, a memory pool that is too small, and the event's signal.
struct Task {
  int32_t index;
  std::atomic<int32_t> runs{0};
  int64_t result = 0;
};

int32_t run_task(void* argument) {
  auto& task = *static_cast<Task*>(argument);
  task.runs.fetch_add(1);
  uint64_t value = static_cast<uint64_t>(task.index);
  // Unsigned arithmetic wraps by definition and the value depends on the index alone, so the
  // result is the same on any thread.
  for (int i = 0; i < 1000; ++i) value = value * 6364136223846793005ULL + 1442695040888963407ULL;
  task.result = static_cast<int64_t>(value >> 1);
  return 0;
}

std::vector<int64_t> dispatch(PL31Pool* pool, int count, bool with_null = false) {
  // Sized once: the atomic makes Task immovable, and arguments holds pointers into this vector.
  std::vector<Task> tasks(count);
  std::vector<void*> arguments(count);
  std::vector<PL31Job> jobs(count, run_task);
  for (int i = 0; i < count; ++i) {
    tasks[i].index = i;
    arguments[i] = &tasks[i];
  }
  if (with_null) {
    // A null job is to be passed over while the call still returns kOk; this needs a count of at
    // least 2.
    jobs[1] = nullptr;
    EXPECT_EQ(PL31DoWorkEx_Parallel_Common(pool, jobs.data(), arguments.data(), count), kOk);
  } else {
    EXPECT_EQ(PL31DoWork_Parallel(pool, run_task, arguments.data(), count), kOk);
  }
  std::vector<int64_t> results;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(tasks[i].runs.load(), with_null && i == 1 ? 0 : 1) << "task " << i;
    results.push_back(tasks[i].result);
  }
  return results;
}

TEST(WorkerPool, RunsEveryTaskOnceWhateverTheWorker) {
  PL31Pool* pool = nullptr;
  ASSERT_EQ(PL31Thread_Init(nullptr, &pool), kOk);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(PL31Thread_GetCounts(), 4);
  const std::vector<int64_t> alone = dispatch(nullptr, 37);
  for (int round = 0; round < 20; ++round) {
    for (const int count : {0, 1, 3, 4, 5, 37}) {
      const std::vector<int64_t> pooled = dispatch(pool, count);
      // A shorter batch has the same first indices, so it is compared with a prefix of the 37
      // results.
      EXPECT_TRUE(std::equal(pooled.begin(), pooled.end(), alone.begin()));
    }
  }
  dispatch(pool, 9, true);
  PL31Thread_UnInit(pool);
}

TEST(WorkerPool, StopsRightAfterStartingAndFromAMemoryPool) {
  std::vector<uint8_t> buffer(64 * 1024);
  MemHandle memory = MMemMgrCreate(buffer.data(), static_cast<int32_t>(buffer.size()));
  for (int i = 0; i < 5; ++i) {
    PL31Pool* pool = nullptr;
    ASSERT_EQ(PL31Thread_Init(memory, &pool), kOk);
    PL31Thread_UnInit(pool);
  }
  // A pool too small for the workers fails without leaving anything allocated.
  std::vector<uint8_t> tiny(200);
  MemHandle small = MMemMgrCreate(tiny.data(), static_cast<int32_t>(tiny.size()));
  // Starts non-null to show that a failed start clears it.
  PL31Pool* pool = reinterpret_cast<PL31Pool*>(1);
  EXPECT_EQ(PL31Thread_Init(small, &pool), kErrOutOfMemory);
  EXPECT_EQ(pool, nullptr);
  PL31Thread_UnInit(nullptr);
}

TEST(WorkerPool, EventKeepsASignalGivenBeforeTheWait) {
  PL31Event* event = PL31MEventCreate(nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(PL31MEventSignal(event), kOk);
  EXPECT_EQ(PL31MEventWait(event, -1), kOk);
  // The wait consumes the signal; the next one, with 0, returns kOk although nothing signalled
  // again.
  EXPECT_EQ(event->signalled, 0);
  EXPECT_EQ(PL31MEventWait(event, 0), kOk);
  EXPECT_EQ(PL31MEventDestroy(nullptr, event), kOk);
  EXPECT_EQ(PL31MEventSignal(nullptr), kErrInvalidParam);
  EXPECT_EQ(PL31MLock(nullptr), kErrUnknown);
  EXPECT_EQ(PL31MThreadCreate(nullptr, nullptr), pthread_t{});
}

}  // namespace
}  // namespace quarnel
