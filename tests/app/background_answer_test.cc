/*
 * Tests the background answer, which works out a yes-or-no question away from the main thread and
 * gives the result to waiting callbacks on the main thread. Callbacks are given in the order they
 * were registered, and a question that throws counts as no. A result posted after the object is
 * destroyed reaches nobody. A callback may ask again and is answered at once. A manual main thread
 * lets each test run the posted result exactly when it chooses.
 */
#include "app/background_answer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ports/task_runner.h"
#include "support/manual_main_thread.h"

namespace miravon {
namespace {

// A question held until the test lets it answer.
class Gate {
 public:
  // The returned question blocks its worker thread until Open, so the test can check the state
  // while the answer is still unknown.
  std::function<bool()> Question(bool value) {
    return [this, value] {
      std::unique_lock lock(mutex_);
      // The predicate also lets a question that only starts waiting after Open return at once.
      opened_.wait(lock, [this] { return open_; });
      return value;
    };
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(BackgroundAnswerTest, AnswersWaitOnTheMainThreadAndComeInTheOrderAsked) {
  // Both results are run, so the order check covers the no answer as well as the yes.
  for (const bool value : {true, false}) {
    SCOPED_TRACE(value);
    test::ManualMainThread main;
    TaskRunner runner;
    Gate gate;
    std::vector<std::string> events;
    BackgroundAnswer answer(gate.Question(value), runner, main);
    answer.Ask([&](bool has) { events.push_back(std::string("first ") + (has ? "yes" : "no")); });
    answer.WhenKnown([&] { events.push_back("known"); });
    answer.Ask([&](bool has) { events.push_back(std::string("second ") + (has ? "yes" : "no")); });
    // Nothing is given while the question runs, and nothing on the worker's thread.
    EXPECT_FALSE(answer.known());
    EXPECT_TRUE(events.empty());
    gate.Open();
    // Running the one posted task gives every waiting callback its answer, including the WhenKnown
    // callback between the two Asks.
    ASSERT_TRUE(main.RunNext());
    EXPECT_TRUE(answer.known());
    const std::string word = value ? "yes" : "no";
    EXPECT_EQ(events, (std::vector<std::string>{"first " + word, "known", "second " + word}));
    // Once known, later questions are answered at once.
    answer.Ask([&](bool has) { events.push_back(has ? "late yes" : "late no"); });
    answer.WhenKnown([&] { events.push_back("late known"); });
    EXPECT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3], value ? "late yes" : "late no");
    EXPECT_EQ(events[4], "late known");
  }
}

TEST(BackgroundAnswerTest, AQuestionThatThrowsAnswersNo) {
  test::ManualMainThread main;
  TaskRunner runner;
  BackgroundAnswer answer([]() -> bool { throw std::runtime_error("no registry"); }, runner, main);
  std::vector<bool> answers;
  answer.Ask([&](bool has) { answers.push_back(has); });
  ASSERT_TRUE(main.RunNext());
  EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST(BackgroundAnswerTest, AnAnswerArrivingAfterTheObjectIsGoneDoesNothing) {
  test::ManualMainThread main;
  TaskRunner runner;
  bool called = false;
  {
    BackgroundAnswer answer([] { return true; }, runner, main);
    answer.Ask([&](bool) { called = true; });
    answer.WhenKnown([&] { called = true; });
  }  // its task is posted (or on its way) but not yet run
  // The posted task still runs, but it must not reach the callbacks of the destroyed answer.
  ASSERT_TRUE(main.RunNext());
  EXPECT_FALSE(called);
}

TEST(BackgroundAnswerTest, AWaitingTaskMayAskAgainAndIsAnsweredAtOnce) {
  test::ManualMainThread main;
  TaskRunner runner;
  BackgroundAnswer answer([] { return true; }, runner, main);
  std::vector<std::string> events;
  answer.WhenKnown([&] {
    events.push_back("known");
    // Asking from inside a WhenKnown callback checks that the answer is already marked known while
    // its waiters are being given.
    answer.Ask([&](bool has) { events.push_back(has ? "again yes" : "again no"); });
  });
  ASSERT_TRUE(main.RunNext());
  EXPECT_EQ(events, (std::vector<std::string>{"known", "again yes"}));
}

}  // namespace
}  // namespace miravon
