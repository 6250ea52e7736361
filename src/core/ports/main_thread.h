// Hands work to the main thread's loop from any thread; it runs on a later turn of that loop,
// never inside Post itself. The program's queue posts to Qt's event loop; tests run pending work
// on demand.
//
// Threads: Post is called from any thread; the work it takes runs on the main thread only. The
// queue outlives every thread that posts to it (the program's is process-wide).
#pragma once

#include <functional>

namespace miravon {

class MainThreadQueue {
 public:
  virtual ~MainThreadQueue() = default;
  // Safe to call from any thread, including the main thread itself.
  virtual void Post(std::function<void()> work) = 0;
};

}  // namespace miravon
