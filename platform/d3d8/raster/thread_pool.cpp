#include "platform/d3d8/raster/thread_pool.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace d3d8::raster {

ThreadPool::ThreadPool(int threadCount) { Start(threadCount); }

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::Resize(int threadCount) {
  Stop();
  Start(threadCount);
}

void ThreadPool::Start(int threadCount) {
  const int wanted = std::max(threadCount, 1) - 1;
  const unsigned current = generation_;  // no job runs now: new workers wait for the next one
  try {
    workers_.reserve(wanted);
    for (int i = 0; i < wanted; ++i) workers_.emplace_back([this, current] { WorkerLoop(current); });
  } catch (const std::system_error&) {
    // The system starts no more threads (a process limit, no room for a stack): the pool works
    // with those it has.
  } catch (const std::bad_alloc&) {
  }
}

void ThreadPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  stop_ = false;
}

void ThreadPool::RunTasks() {
  for (;;) {
    const int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= taskCount_) return;
    try {
      call_(task_, i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      next_.store(taskCount_, std::memory_order_relaxed);  // the tasks not yet begun are skipped
    }
  }
}

void ThreadPool::WorkerLoop(unsigned seen) {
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
    if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Taking the lock orders the wake-up after the caller's check of busy_: a caller that found
      // a worker still busy is asleep on done_ by now and gets the notification.
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

void ThreadPool::RunJob(int taskCount, TaskCall call, const void* task) {
  if (taskCount <= 0) return;
  if (workers_.empty() || taskCount == 1) {
    for (int i = 0; i < taskCount; ++i) call(task, i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    call_ = call;
    task_ = task;
    taskCount_ = taskCount;
    next_.store(0, std::memory_order_relaxed);
    busy_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    ++generation_;
    generationSeen_.store(generation_, std::memory_order_release);
  }
  wake_.notify_all();
  RunTasks();
  for (int spin = 0; spin < kSpinRounds && busy_.load(std::memory_order_acquire) != 0; ++spin) {
    std::this_thread::yield();
  }
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return busy_.load(std::memory_order_acquire) == 0; });
    call_ = nullptr;
    task_ = nullptr;
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace d3d8::raster
