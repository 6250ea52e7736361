#include "core/sync/background_tasks.h"

namespace miravon {

BackgroundTasks::BackgroundTasks(MainThreadQueue& main)
    : main_(main), alive_(std::make_shared<bool>(true)) {
  thread_ = std::thread([this] { Loop(); });
}

BackgroundTasks::~BackgroundTasks() {
  *alive_ = false;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void BackgroundTasks::Queue(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

void BackgroundTasks::Post(std::function<void()> work) {
  main_.Post([alive = alive_, work = std::move(work)] {
    if (*alive)
      work();
  });
}

void BackgroundTasks::Loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (stop_)
        return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace miravon
