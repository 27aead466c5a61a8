// A set of worker threads that run the tasks of one job at a time; the calling thread works along
// and Run returns when every task is done. Jobs come in quick succession (two or more a draw), so
// both sides of the hand-off look for the other for a moment before sleeping: waking a sleeping
// thread costs tens of microseconds, more than most jobs' last task.
//
// The pool has the workers the system lets it start: a process limit or a lack of memory for a
// thread stops the start-up where it is, and the calling thread alone is a pool too. Starting a job
// allocates nothing. A task that throws stops the job (the tasks not yet begun are skipped) and Run
// rethrows the first exception on the calling thread once every thread is out of the job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d8::raster {

class ThreadPool {
 public:
  // Asks for threadCount threads in total, the caller included (at least 1).
  explicit ThreadPool(int threadCount);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Ends the workers and starts a new set for threadCount threads in total.
  void Resize(int threadCount);
  // The threads a job runs on, the caller included: what was asked for or, when the system would
  // not start them all, fewer.
  int Size() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls task(i) for every i in [0, taskCount), spread over the threads, and waits for all.
  template <typename Task>
  void Run(int taskCount, const Task& task) {
    RunJob(taskCount, [](const void* object, int i) { (*static_cast<const Task*>(object))(i); }, &task);
  }

 private:
  using TaskCall = void (*)(const void* task, int index);

  void Start(int threadCount);
  void Stop();
  void RunJob(int taskCount, TaskCall call, const void* task);
  void WorkerLoop(unsigned seen);  // seen: the last job generation this worker took part in
  void RunTasks();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  TaskCall call_ = nullptr;
  const void* task_ = nullptr;
  int taskCount_ = 0;
  std::atomic<int> next_{0};
  std::exception_ptr failure_;  // the first exception a task of the current job threw
  // Workers still inside the current job. Set under the lock when a job starts; each worker counts
  // itself out without it, and the one that ends the job takes the lock to wake a sleeping caller.
  std::atomic<int> busy_{0};
  unsigned generation_ = 0;
  std::atomic<unsigned> generationSeen_{0};  // generation_, readable without the lock
  static constexpr int kSpinRounds = 200;
  bool stop_ = false;
};

}  // namespace d3d8::raster
