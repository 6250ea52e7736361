// A yes-or-no question that may take long (the Flash presence test waits for GStreamer's plugin
// scan on a first start), answered on a thread of its own from the moment the object is made.
// Its answers are given on the main thread, through the post function, in the order they were
// asked for; the main thread never waits for the question. Main thread only, apart from the
// question itself.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace miravon {

class BackgroundAnswer {
 public:
  using Post = std::function<void(std::function<void()>)>;

  // Starts question on its own thread at once. post runs a task on the main thread later.
  BackgroundAnswer(std::function<bool()> question, Post post);
  // Waits for the question to end; answers not yet given are dropped.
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
  std::thread thread_;
};

}  // namespace miravon
