// The thread pool's jobs: every task runs once, an exception a task throws on any thread reaches
// the caller of Run, and the pool runs its next job in full afterwards; Run returns only once
// every task's work is done and visible to the caller, whether the caller found the workers done
// while it looked for them or had to sleep until the last one woke it.
#include "platform/d3d8/raster/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

namespace d3d8::raster {
namespace {

struct Job {
  int threads;
  int tasks;
  int throwingTask;  // -1: none
};

void PrintTo(const Job& job, std::ostream* out) {
  *out << job.threads << " threads, " << job.tasks << " tasks, task " << job.throwingTask << " throws";
}

class ThreadPoolJob : public testing::TestWithParam<Job> {};

TEST_P(ThreadPoolJob, ATaskThatThrowsEndsTheJobOnTheCallersSideAndTheNextJobRunsWhole) {
  const Job job = GetParam();
  ThreadPool pool(job.threads);
  ASSERT_EQ(pool.Size(), job.threads);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::atomic<int>> runs(job.tasks);
    auto task = [&](int i) {
      runs[i].fetch_add(1);
      if (i == job.throwingTask) throw std::bad_alloc();
    };
    if (job.throwingTask >= 0) {
      EXPECT_THROW(pool.Run(job.tasks, task), std::bad_alloc);
      EXPECT_EQ(runs[job.throwingTask].load(), 1);
      for (const auto& count : runs) EXPECT_LE(count.load(), 1);  // skipped or run once
    }
    for (auto& count : runs) count.store(0);
    pool.Run(job.tasks, [&](int i) { runs[i].fetch_add(1); });
    for (int i = 0; i < job.tasks; ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i << " round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, ThreadPoolJob,
                         testing::Values(Job{1, 10, 3}, Job{4, 1, 0}, Job{4, 200, 0}, Job{4, 200, 117},
                                         Job{4, 200, 199}, Job{8, 64, -1}));

TEST(ThreadPool, ResizedPoolRunsEveryTaskOnce) {
  ThreadPool pool(2);
  for (int threads : {5, 1, 3}) {
    pool.Resize(threads);
    EXPECT_EQ(pool.Size(), threads);
    std::vector<std::atomic<int>> runs(100);
    pool.Run(100, [&](int i) { runs[i].fetch_add(1); });
    for (const auto& count : runs) ASSERT_EQ(count.load(), 1);
  }
}

TEST(ThreadPool, RunReturnsAfterTheLastTaskWhetherItEndsAtOnceOrLongAfterTheCallersOwn) {
  // Plain ints: the caller reads what the workers wrote, so a hand-off without the ordering is a
  // race the thread sanitizer reports, and a lost wake-up hangs the test.
  for (const auto lastTask : {std::chrono::microseconds(0), std::chrono::microseconds(3000)}) {
    ThreadPool pool(4);
    for (int round = 0; round < 40; ++round) {
      std::vector<int> written(8, 0);
      pool.Run(8, [&](int i) {
        if (i == 7) std::this_thread::sleep_for(lastTask);
        written[i] = round + 1;
      });
      for (int i = 0; i < 8; ++i) ASSERT_EQ(written[i], round + 1) << "task " << i << " round " << round;
    }
  }
}

}  // namespace
}  // namespace d3d8::raster
