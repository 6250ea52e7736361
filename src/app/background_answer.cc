#include "app/background_answer.h"

#include <utility>
#include <vector>

namespace miravon {

// Touched by the main thread only: the job hands its result over in a posted task.
struct BackgroundAnswer::State {
  bool alive = true;  // false once the object is gone: a late task then does nothing
  bool known = false;
  bool value = false;
  // Waiting in the order they came: answers and continuations alike, so that a continuation
  // runs after the answers asked for before it.
  std::vector<std::function<void()>> waiting;
};

BackgroundAnswer::BackgroundAnswer(std::function<bool()> question, BackgroundRunner& runner,
                                   MainThreadQueue& main)
    : state_(std::make_shared<State>()) {
  runner.Post([state = state_, question = std::move(question), &main](std::stop_token stop) {
    bool value = false;
    try {
      value = question();
    } catch (...) {
      value = false;  // a test that fails to run answers no
    }
    if (stop.stop_requested())
      return;
    main.Post([state, value] {
      if (!state->alive || state->known)
        return;
      state->known = true;
      state->value = value;
      // Taken first: a waiting task may ask again, and is then answered at once.
      std::vector<std::function<void()>> waiting = std::move(state->waiting);
      state->waiting.clear();
      for (auto& task : waiting) {
        if (!state->alive)
          return;
        task();
      }
    });
  });
}

BackgroundAnswer::~BackgroundAnswer() {
  state_->alive = false;
  state_->waiting.clear();
}

void BackgroundAnswer::Ask(std::function<void(bool)> answer) {
  if (!answer)
    return;
  if (state_->known) {
    answer(state_->value);
    return;
  }
  state_->waiting.push_back(
      [state = state_.get(), answer = std::move(answer)] { answer(state->value); });
}

void BackgroundAnswer::WhenKnown(std::function<void()> then) {
  if (!then)
    return;
  if (state_->known) {
    then();
    return;
  }
  state_->waiting.push_back(std::move(then));
}

bool BackgroundAnswer::known() const {
  return state_->known;
}

}  // namespace miravon
