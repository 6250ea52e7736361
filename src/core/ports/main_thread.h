// Hands work to the main thread's loop from any thread; it runs on a later turn of that loop,
// never inside Post itself. The program's queue posts to Qt's event loop; tests run pending work
// on demand.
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
