// A fixed set of worker threads that run the tasks of one job at a time; the calling thread
// works along and Run returns when every task is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d8::pipeline {

class ThreadPool {
 public:
  explicit ThreadPool(int threadCount);  // threads in total, the caller included; at least 1
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  int Size() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls task(i) for every i in [0, taskCount), spread over the threads, and waits for all.
  void Run(int taskCount, const std::function<void(int)>& task);

 private:
  void WorkerLoop();
  void RunTasks();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* task_ = nullptr;
  int taskCount_ = 0;
  std::atomic<int> next_{0};
  int busy_ = 0;          // workers still inside the current job
  unsigned generation_ = 0;
  std::atomic<unsigned> generationSeen_{0};  // generation_, readable without the lock
  static constexpr int kSpinRounds = 200;
  bool stop_ = false;
};

}  // namespace d3d8::pipeline
