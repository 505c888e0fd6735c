// The pool on which every command body runs, so the UI thread never waits for one. It grows a
// worker whenever all are busy (builds and scans can each hold one for minutes) and keeps a
// few idle ones for the quick file commands.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace marrow::backend {

class TaskPool {
 public:
  explicit TaskPool(std::size_t maxWorkers = 64);
  ~TaskPool();  // finishes queued tasks, then joins
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  std::size_t maxWorkers_;
  bool stopping_ = false;
};

}  // namespace marrow::backend
