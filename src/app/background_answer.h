// A yes-or-no question that may take long (the Flash presence test waits for GStreamer's plugin
// scan on a first start), asked as a job on the background runner from the moment the object
// is made. Its answers are given on the main thread, through the main-thread queue, in the
// order they were asked for; the main thread never waits for the question.
//
// Threads: the object is made, asked and destroyed on the main thread. The job shares with it
// only the State (shared_ptr), which the job never touches: it posts the result, and the posted
// task reads and writes the State on the main thread. An object that is gone marks the State
// dead, so its late answer does nothing. The job does not post once the runner's stop is
// requested (the program is going).
#pragma once

#include <functional>
#include <memory>

#include "core/ports/background_runner.h"
#include "core/ports/main_thread.h"

namespace miravon {

class BackgroundAnswer {
 public:
  // Posts question to runner at once; the result comes back through main. Both outlive the
  // object. A runner that has stopped never answers.
  BackgroundAnswer(std::function<bool()> question, BackgroundRunner& runner, MainThreadQueue& main);
  // Answers not yet given are dropped; a question still running ends on its own (the runner
  // joins it when it stops).
  ~BackgroundAnswer();
  BackgroundAnswer(const BackgroundAnswer&) = delete;
  BackgroundAnswer& operator=(const BackgroundAnswer&) = delete;

  // answer runs with the result: at once when it is known, otherwise on the main thread when
  // it arrives.
  void Ask(std::function<void(bool)> answer);
  // then runs once the result is known and every answer asked for before has been given: at
  // once when it is known.
  void WhenKnown(std::function<void()> then);
  bool known() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace miravon
