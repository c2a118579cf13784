/*
 * Exercises the worker pool: how many workers it starts, how tasks are queued, numbered and
 * collected, what a full ring does, how it is released and how it switches processors on and back.
 * Tests that depend on timing hold a worker inside a gate, so the state of the rings is known
 * before it is checked. Some look into the pool's own fields, under its locks where workers are
 * running. The processor switches are tried on a temporary directory tree instead of the system's.
 */
#include "base/tasks/task_pool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarnel {
namespace {

// Holds the tasks that pass through it until it opens; counts those that entered and left.
class Gate {
 public:
  // Has the signature of a task, so the gate itself is passed as the task's argument and must
  // outlive the task.
  static void pass(void* gate) { static_cast<Gate*>(gate)->pass(); }

  void pass() {
    std::unique_lock lock(mutex_);
    ++entered_;
    // The entry is announced before the wait, so await_entered returns while the task is still
    // held. Both kinds of waiter share one condition variable, hence notify_all.
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    ++left_;
  }

  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  void await_entered(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= count; });
  }

  int left() {
    const std::lock_guard lock(mutex_);
    return left_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
  int left_ = 0;
};

// Lists the finished ids from the oldest on without collecting them. Places wrap around the ring,
// so a run that starts near its end continues at index 0.
std::vector<int32_t> uncollected(McvPool* pool) {
  pthread_mutex_lock(&pool->done_lock);
  std::vector<int32_t> ids;
  ids.reserve(static_cast<size_t>(pool->done_count));
  for (int i = 0; i < pool->done_count; ++i) {
    ids.push_back(pool->done[(pool->done_head + i) % kTaskRingSize].id);
  }
  pthread_mutex_unlock(&pool->done_lock);
  return ids;
}

TEST(TaskPool, WorkersFollowTheProcessorCounts) {
  // A request of 0 takes the second count, so {8, 3} gives 3 workers. A request of 2 is cut to 1
  // on a single processor, and 16 is the upper limit, also for 40 requested with a first count of
  // -1.
  const struct {
    uint32_t requested;
    ProcessorCounts counts;
    int workers;
  } cases[] = {
      {2, {1, 1}, 1}, {2, {8, 4}, 2}, {0, {8, 3}, 3}, {0, {32, 32}, 16}, {40, {-1, 4}, 16}};
  for (const auto& [requested, counts, workers] : cases) {
    McvPool* pool = parallel_init(nullptr, requested, counts);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(mcvParallelEngineCores(pool), workers);
    EXPECT_EQ(mcvParallelUninit(pool), kOk);
  }
  const auto online = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  McvPool* pool = mcvParallelInit(nullptr, 0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(mcvParallelEngineCores(pool), std::min(online, kMaxProcessors));
  EXPECT_EQ(mcvParallelUninit(pool), kOk);
}

TEST(TaskPool, RunsEveryTaskAndCollectsItsId) {
  alignas(8) uint8_t arena[4096];
  MemHandle memory = MMemMgrCreate(arena, sizeof arena);
  const int32_t free_before = GetMaxAllocMemSize(memory);
  McvPool* pool = mcvParallelInit(memory, 2);
  ASSERT_NE(pool, nullptr);
  std::atomic<int> sum{0};
  int values[10];
  // The 500 tasks are far more than a ring holds, so the places are reused many times while the
  // ids keep counting up.
  for (int round = 0; round < 50; ++round) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 10; ++i) {
      values[i] = i;
      ids.push_back(mcvAddTask(
          pool, [](void* value) { *static_cast<int*>(value) *= 2; }, &values[i]));
      EXPECT_EQ(ids.back(), round * 10 + i);
    }
    // The values belong to the tasks until their ids are collected; only then may they be summed
    // and set again. Each round adds 2 * (0 + ... + 9) = 90.
    for (int32_t id : ids) EXPECT_EQ(mcvWaitTask(pool, id), kOk);
    for (int i = 0; i < 10; ++i) sum += values[i];
  }
  EXPECT_EQ(sum, 50 * 90);
  EXPECT_EQ(mcvParallelUninit(pool), kOk);
  EXPECT_EQ(GetMaxAllocMemSize(memory), free_before) << "the pool returns all it took";
}

TEST(TaskPool, IdsWrapAfterTheLargest) {
  McvPool* pool = mcvParallelInit(nullptr, 1);
  ASSERT_NE(pool, nullptr);
  // 0x7FFFFFFE is the largest id handed out and 0 follows it, so ids never turn negative.
  pool->next_id = 0x7FFFFFFE;  // No worker touches it.
  const auto nothing = [](void*) {};
  EXPECT_EQ(mcvAddTask(pool, nothing, nullptr), 0x7FFFFFFE);
  EXPECT_EQ(mcvAddTask(pool, nothing, nullptr), 0);
  EXPECT_EQ(mcvWaitTask(pool, 0), kOk);
  EXPECT_EQ(mcvWaitTask(pool, 0x7FFFFFFE), kOk);
  EXPECT_EQ(mcvParallelUninit(pool), kOk);
}

TEST(TaskPool, AFullRingRefusesAndAFullDoneRingLosesTheId) {
  McvPool* pool = mcvParallelInit(nullptr, 1);
  ASSERT_NE(pool, nullptr);
  Gate gate;
  const int32_t held = mcvAddTask(pool, Gate::pass, &gate);
  // The held task must have left the ring first. Otherwise it would still take a place and the
  // last of the adds below would be refused.
  gate.await_entered(1);
  std::vector<int32_t> ids;
  ids.reserve(kTaskRingSize);
  std::atomic<int> ran{0};
  const auto count = [](void* counter) { ++*static_cast<std::atomic<int>*>(counter); };
  for (int i = 0; i < kTaskRingSize; ++i) ids.push_back(mcvAddTask(pool, count, &ran));
  EXPECT_EQ(mcvAddTask(pool, count, &ran), kTaskRingFull);
  // 33 completions for 32 places, none collected: the last is dropped. The one worker reaches a
  // later task only when it has dealt with that completion.
  testing::internal::CaptureStdout();
  gate.open();
  // A second gate holds the worker again after the counted tasks, so the done ring is stable while
  // it is examined.
  Gate sentinel;
  while (mcvAddTask(pool, Gate::pass, &sentinel) == kTaskRingFull) std::this_thread::yield();
  sentinel.await_entered(1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Task lost\n");
  // Losing a completion does not mean losing the work: the dropped task has run too.
  EXPECT_EQ(ran, kTaskRingSize);
  EXPECT_EQ(uncollected(pool).size(), size_t{kTaskRingSize});
  // Collecting this id frees a place in the done ring. It must happen before the sentinel is let
  // go, or the sentinel's completion would be lost as well.
  EXPECT_EQ(mcvWaitTask(pool, held), kOk);
  sentinel.open();
  // The held task has id 0 and the counted ones 1 to 32, so the sentinel has 33: refused adds use
  // up no id.
  EXPECT_EQ(mcvWaitTask(pool, kTaskRingSize + 1), kOk) << "the sentinel's id has room";
  // The last counted task is the one whose completion was dropped, so its id can't be collected.
  ids.pop_back();
  for (int32_t id : ids) EXPECT_EQ(mcvWaitTask(pool, id), kOk);
  EXPECT_EQ(mcvParallelUninit(pool), kOk);
}

TEST(TaskPool, WaitingOutOfOrderKeepsTheOthersInOrder) {
  McvPool* pool = mcvParallelInit(nullptr, 1);
  ASSERT_NE(pool, nullptr);
  for (int i = 0; i < 5; ++i)
    mcvAddTask(
        pool, [](void*) {}, nullptr);
  while (uncollected(pool).size() < 5) std::this_thread::yield();
  EXPECT_EQ(mcvWaitTask(pool, 4), kOk);
  EXPECT_EQ(uncollected(pool), (std::vector<int32_t>{0, 1, 2, 3}));
  // The entries ahead of the wanted one move to the back: from 0, 1, 2, 3 the 0 goes behind 3 and
  // the 1 is taken out.
  EXPECT_EQ(mcvWaitTask(pool, 1), kOk);
  EXPECT_EQ(uncollected(pool), (std::vector<int32_t>{2, 3, 0})) << "the cyclic order stays";
  for (int32_t id : {3, 2, 0}) EXPECT_EQ(mcvWaitTask(pool, id), kOk);
  EXPECT_EQ(mcvParallelUninit(pool), kOk);
}

TEST(TaskPool, ReleaseLeavesQueuedTasksUnrun) {
  McvPool* pool = mcvParallelInit(nullptr, 1);
  ASSERT_NE(pool, nullptr);
  Gate gate;
  mcvAddTask(pool, Gate::pass, &gate);
  gate.await_entered(1);
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) {
    mcvAddTask(
        pool, [](void* counter) { ++*static_cast<std::atomic<int>*>(counter); }, &ran);
  }
  std::atomic<int32_t> released{1};
  // The release waits for the running task, which the gate still holds, so it needs a thread of
  // its own.
  std::thread releaser([&] { released = mcvParallelUninit(pool); });
  for (bool quitting = false; !quitting; std::this_thread::yield()) {
    pthread_mutex_lock(&pool->task_lock);
    quitting = pool->quit != 0;
    pthread_mutex_unlock(&pool->task_lock);
  }
  // Must come before the gate opens. Until then the first release can't finish, so the pool still
  // exists when the second one is refused.
  EXPECT_EQ(mcvParallelUninit(pool), kTaskShuttingDown);
  gate.open();
  releaser.join();
  EXPECT_EQ(released, kOk);
  EXPECT_EQ(gate.left(), 1) << "the running task finishes";
  EXPECT_EQ(ran, 0);
}

TEST(TaskPool, NullPoolsAreRefused) {
  EXPECT_EQ(mcvAddTask(
                nullptr, [](void*) {}, nullptr),
            kTaskNullPool);
  EXPECT_EQ(mcvWaitTask(nullptr, 0), kTaskNullPool);
  EXPECT_EQ(mcvParallelUninit(nullptr), kTaskNullPool);
  // Too little memory for a pool gives a null pointer.
  uint8_t tiny[64];
  EXPECT_EQ(mcvParallelInit(MMemMgrCreate(tiny, sizeof tiny), 1), nullptr);
}

// A fake tree of online switches in a temporary directory.
class Switches {
 public:
  explicit Switches(const std::string& states) {
    // mkdtemp replaces the X's in place, so the string has to be writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "switches-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    for (size_t processor = 0; processor < states.size(); ++processor) {
      std::filesystem::create_directories(directory(processor));
      std::ofstream(directory(processor) / "online") << states[processor];
    }
  }
  ~Switches() { std::filesystem::remove_all(root_); }

  // Reads one character per processor and stops at the first number without a directory.
  std::string states() const {
    std::string states;
    for (size_t processor = 0; std::filesystem::exists(directory(processor)); ++processor) {
      std::ifstream file(directory(processor) / "online");
      states += static_cast<char>(file.get());
    }
    return states;
  }
  const char* root() const { return root_.c_str(); }

 private:
  std::filesystem::path directory(size_t processor) const {
    return root_ / ("cpu" + std::to_string(processor));
  }
  std::filesystem::path root_;
};

TEST(TaskPool, SwitchesProcessorsOnAndBack) {
  McvPool* pool = parallel_init(nullptr, 1, {4, 4});
  ASSERT_NE(pool, nullptr);
  {
    const Switches switches("1010");
    restore_processors(pool, switches.root());
    EXPECT_EQ(switches.states(), "1010") << "nothing to restore before a switch-on";
    // The counts say that 2 of 4 are on, so the 2 missing ones are switched on and the earlier
    // states saved for the restore.
    fire_processors(pool, switches.root(), {4, 2});
    EXPECT_EQ(switches.states(), "1111");
    EXPECT_EQ(pool->switched_on, 1);
    restore_processors(pool, switches.root());
    EXPECT_EQ(switches.states(), "1010");
    EXPECT_EQ(pool->switched_on, 0);
  }
  {
    const Switches switches("0000");
    // Here 4 - 1 = 3 are taken to be missing, whatever the files say, and the lowest three are
    // switched on.
    fire_processors(pool, switches.root(), {4, 1});  // Only as many as are missing.
    EXPECT_EQ(switches.states(), "1110");
  }
  {
    const Switches switches("10");  // A file missing: nothing is saved or switched.
    // A marker that none of the files holds, so any saving would show.
    pool->saved_online[0] = 7;
    fire_processors(pool, switches.root(), {4, 1});
    EXPECT_EQ(switches.states(), "10");
    EXPECT_EQ(pool->saved_online[0], 7);
  }
  EXPECT_EQ(mcvParallelUninit(pool), kOk);
}

}  // namespace
}  // namespace quarnel
