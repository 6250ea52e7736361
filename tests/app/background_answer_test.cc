#include "app/background_answer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace miravon {
namespace {

// The main thread's queue: tasks posted from the worker wait here until the test runs them.
class PostQueue {
 public:
  BackgroundAnswer::Post Post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      posted_.notify_all();
    };
  }
  // Waits for the worker's task and runs it here, on the test's thread.
  bool RunOne() {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      if (!posted_.wait_for(lock, std::chrono::seconds(10), [this] { return !tasks_.empty(); }))
        return false;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// A question held until the test lets it answer.
class Gate {
 public:
  std::function<bool()> Question(bool value) {
    return [this, value] {
      std::unique_lock lock(mutex_);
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
  for (const bool value : {true, false}) {
    SCOPED_TRACE(value);
    PostQueue main;
    Gate gate;
    std::vector<std::string> events;
    BackgroundAnswer answer(gate.Question(value), main.Post());
    answer.Ask([&](bool has) { events.push_back(std::string("first ") + (has ? "yes" : "no")); });
    answer.WhenKnown([&] { events.push_back("known"); });
    answer.Ask([&](bool has) { events.push_back(std::string("second ") + (has ? "yes" : "no")); });
    // Nothing is given while the question runs, and nothing on the worker's thread.
    EXPECT_FALSE(answer.known());
    EXPECT_TRUE(events.empty());
    gate.Open();
    ASSERT_TRUE(main.RunOne());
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
  PostQueue main;
  BackgroundAnswer answer([]() -> bool { throw std::runtime_error("no registry"); }, main.Post());
  std::vector<bool> answers;
  answer.Ask([&](bool has) { answers.push_back(has); });
  ASSERT_TRUE(main.RunOne());
  EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST(BackgroundAnswerTest, AnAnswerArrivingAfterTheObjectIsGoneDoesNothing) {
  PostQueue main;
  bool called = false;
  {
    BackgroundAnswer answer([] { return true; }, main.Post());
    answer.Ask([&](bool) { called = true; });
    answer.WhenKnown([&] { called = true; });
  }  // joins the worker: its task is posted but not yet run
  ASSERT_TRUE(main.RunOne());
  EXPECT_FALSE(called);
}

TEST(BackgroundAnswerTest, AWaitingTaskMayAskAgainAndIsAnsweredAtOnce) {
  PostQueue main;
  BackgroundAnswer answer([] { return true; }, main.Post());
  std::vector<std::string> events;
  answer.WhenKnown([&] {
    events.push_back("known");
    answer.Ask([&](bool has) { events.push_back(has ? "again yes" : "again no"); });
  });
  ASSERT_TRUE(main.RunOne());
  EXPECT_EQ(events, (std::vector<std::string>{"known", "again yes"}));
}

}  // namespace
}  // namespace miravon
