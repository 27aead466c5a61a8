/*
 * Hands the indices of one job out to the workers and the calling thread. Run publishes the job
 * under the mutex and raises the generation; each worker that sees a new generation draws indices
 * from the shared counter, then counts itself out of busy_. The job's fields stay unchanged until
 * busy_ is zero.
 */
#include "platform/d3d8/pipeline/thread_pool.h"

#include <algorithm>

namespace d3d8::pipeline {

ThreadPool::ThreadPool(int threadCount) {
  const int workers = std::max(threadCount, 1) - 1;
  workers_.reserve(workers);
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::RunTasks() {
  for (;;) {
    // Relaxed order is enough: the atomic add alone makes each index unique, and the mutex has
    // already made the job's fields visible.
    const int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= taskCount_) return;
    (*task_)(i);
  }
}

void ThreadPool::WorkerLoop() {
  unsigned seen = 0;
  for (;;) {
    // Draws come in quick succession: look for the next job for a moment before sleeping.
    for (int spin = 0; spin < kSpinRounds && generationSeen_.load(std::memory_order_acquire) == seen; ++spin) {
      std::this_thread::yield();
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    RunTasks();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
}

void ThreadPool::Run(int taskCount, const std::function<void(int)>& task) {
  if (taskCount <= 0) return;
  if (workers_.empty() || taskCount == 1) {
    for (int i = 0; i < taskCount; ++i) task(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    taskCount_ = taskCount;
    next_.store(0, std::memory_order_relaxed);
    // Counts every worker, even one that wakes too late to get a task, so none can still be
    // reading this job when the next is published.
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
    generationSeen_.store(generation_, std::memory_order_release);
  }
  wake_.notify_all();
  RunTasks();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
}

}  // namespace d3d8::pipeline
