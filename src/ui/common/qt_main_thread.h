// The main-thread queue over Qt's event loop: work posted from any thread runs on the thread of
// the application object, on a later turn of its loop.
//
// Threads: Post is called from any thread; it queues the work on the application object, whose
// thread (the main thread) runs it. Without an application object (the process is ending) the
// work is dropped.
#pragma once

#include "core/ports/main_thread.h"

namespace miravon {

class QtMainThreadQueue final : public MainThreadQueue {
 public:
  void Post(std::function<void()> work) override;
  // One queue serves the whole process; it holds no state of its own.
  static QtMainThreadQueue& Instance();
};

}  // namespace miravon
