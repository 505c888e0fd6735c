/*
 * Runs posted tasks on threads started on demand: post() queues under the mutex, work() takes
 * tasks in order, and the destructor lets the queue drain before joining.
 */
#include "app/task_pool.hpp"

namespace marrow::backend {

TaskPool::TaskPool(std::size_t maxWorkers) : maxWorkers_(maxWorkers ? maxWorkers : 1) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // idle_ still counts woken workers that have not yet taken a task, so it is compared with the
    // queue length: one idle and two queued starts another.
    if (idle_ < queue_.size() && workers_.size() < maxWorkers_) {
      workers_.emplace_back([this] { work(); });
      return;
    }
  }
  wake_.notify_one();
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping and drained
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace marrow::backend
