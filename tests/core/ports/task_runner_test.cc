#include "core/ports/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/job_gate.h"
#include "support/manual_main_thread.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

using Gate = test::JobGate;

TEST(TaskRunner, RunsAJobOffTheCallingThreadAndItsResultReachesTheMainThreadQueue) {
  test::ManualMainThread main;
  TaskRunner runner;
  const std::thread::id caller = std::this_thread::get_id();
  std::string result;
  bool posted_from_elsewhere = false;
  ASSERT_TRUE(runner.Post([&main, &result, &posted_from_elsewhere, caller](std::stop_token) {
    const bool elsewhere = std::this_thread::get_id() != caller;
    std::string text = "scanned";
    main.Post([&result, &posted_from_elsewhere, elsewhere, text] {
      posted_from_elsewhere = elsewhere;
      result = text;
    });
  }));
  // Nothing reaches the caller until its own loop runs the posted work.
  ASSERT_TRUE(main.RunUntil([&] { return !result.empty(); }));
  EXPECT_EQ(result, "scanned");
  EXPECT_TRUE(posted_from_elsewhere);
}

TEST(TaskRunner, JobsRunSideBySideUpToTheThreadLimit) {
  TaskRunner runner(2);
  Gate first;
  Gate second;
  std::atomic<int> finished{0};
  for (Gate* gate : {&first, &second}) {
    ASSERT_TRUE(runner.Post([gate, &finished](std::stop_token stop) {
      gate->Entered();
      if (gate->WaitIn(stop))
        ++finished;
    }));
  }
  // Both are inside at once: the second did not wait for the first.
  first.WaitEntered();
  second.WaitEntered();
  // A third job waits for a free thread rather than starting a third one.
  std::promise<void> third_ran;
  ASSERT_TRUE(runner.Post([&third_ran](std::stop_token) { third_ran.set_value(); }));
  EXPECT_EQ(runner.thread_count(), 2U);
  first.Open();
  second.Open();
  EXPECT_EQ(third_ran.get_future().wait_for(30s), std::future_status::ready);
  runner.Stop();
  EXPECT_EQ(finished.load(), 2);
}

TEST(TaskRunner, DestructionRequestsStopAndJoinsTheRunningJob) {
  Gate gate;
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> ended{false};
  {
    TaskRunner runner;
    ASSERT_TRUE(runner.Post([&](std::stop_token stop) {
      gate.Entered();
      saw_stop = !gate.WaitIn(stop);      // never opened: only the stop ends the wait
      std::this_thread::sleep_for(20ms);  // the destructor must wait for this too
      ended = true;
    }));
    gate.WaitEntered();
  }
  // The destructor returned only after the job had ended: nothing of it runs any more.
  EXPECT_TRUE(saw_stop.load());
  EXPECT_TRUE(ended.load());
}

TEST(TaskRunner, JobsPostedAfterStopAreRefusedAndWaitingOnesDroppedUnrun) {
  auto runner = std::make_unique<TaskRunner>(1);
  Gate gate;
  std::atomic<int> ran{0};
  ASSERT_TRUE(runner->Post([&](std::stop_token stop) {
    gate.Entered();
    gate.WaitIn(stop);
    ++ran;
  }));
  gate.WaitEntered();
  // The only thread is busy: this one waits, and is dropped by the stop without running. What
  // it holds is released all the same.
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  ASSERT_TRUE(runner->Post([&ran, held = std::move(held)](std::stop_token) { ran += 100; }));
  runner->Stop();
  EXPECT_TRUE(runner->stopped());
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(ran.load(), 1);
  // Refused, and dropped at once.
  auto late = std::make_shared<int>(8);
  std::weak_ptr<int> late_watch = late;
  EXPECT_FALSE(runner->Post([&ran, late = std::move(late)](std::stop_token) { ran += 1000; }));
  EXPECT_TRUE(late_watch.expired());
  runner->Stop();  // a second stop does nothing
  runner.reset();
  EXPECT_EQ(ran.load(), 1);
}

TEST(TaskRunner, AJobThatThrowsLeavesTheRunnerWorking) {
  TaskRunner runner(1);
  ASSERT_TRUE(runner.Post([](std::stop_token) { throw std::runtime_error("cannot read"); }));
  std::promise<void> next;
  ASSERT_TRUE(runner.Post([&next](std::stop_token) { next.set_value(); }));
  EXPECT_EQ(next.get_future().wait_for(30s), std::future_status::ready);
}

TEST(TaskRunner, AJobMayPostTheNextOne) {
  TaskRunner runner(1);
  std::promise<int> second;
  ASSERT_TRUE(runner.Post([&runner, &second](std::stop_token) {
    runner.Post([&second](std::stop_token) { second.set_value(2); });
  }));
  auto result = second.get_future();
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(result.get(), 2);
}

TEST(WaitUnlessStopped, EndsAtOnceWhenStopIsRequested) {
  std::stop_source source;
  EXPECT_TRUE(WaitUnlessStopped(source.get_token(), 1ms));
  std::thread stopper([&source] {
    std::this_thread::sleep_for(20ms);
    source.request_stop();
  });
  // Without the stop this would wait a minute.
  EXPECT_FALSE(WaitUnlessStopped(source.get_token(), std::chrono::minutes(1)));
  stopper.join();
  EXPECT_FALSE(WaitUnlessStopped(source.get_token(), 1ms));
}

}  // namespace
}  // namespace miravon
