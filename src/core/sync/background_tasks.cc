#include "core/sync/background_tasks.h"

#include <utility>

namespace miravon {

BackgroundTasks::BackgroundTasks(MainThreadQueue& main, BackgroundRunner& runner)
    : main_(main), alive_(std::make_shared<bool>(true)), tasks_(runner) {}

BackgroundTasks::~BackgroundTasks() {
  *alive_ = false;
  // tasks_ goes next: the waiting work is dropped and the running piece waited for.
}

void BackgroundTasks::Queue(std::function<void()> task) {
  tasks_.Post([task = std::move(task)](std::stop_token) { task(); });
}

void BackgroundTasks::Post(std::function<void()> work) {
  main_.Post([alive = alive_, work = std::move(work)] {
    if (*alive)
      work();
  });
}

}  // namespace miravon
