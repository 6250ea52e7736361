#include "core/ports/serial_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/ports/task_runner.h"
#include "support/job_gate.h"
#include "support/manual_runner.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;
using test::JobGate;
using test::ManualRunner;

// What the jobs of a test did, in order, and whether two ever ran at once.
struct Journal {
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};

  BackgroundRunner::Job Job(int id) {
    return [this, id](std::stop_token) {
      if (inside.fetch_add(1) != 0)
        overlapped = true;
      std::this_thread::sleep_for(1ms);  // room for another to come in, were it let
      {
        std::lock_guard lock(mutex);
        order.push_back(id);
      }
      inside.fetch_sub(1);
    };
  }
  std::vector<int> Order() {
    std::lock_guard lock(mutex);
    return order;
  }
};

TEST(SerialJobs, RunsJobsOneAtATimeInTheOrderPostedOnTheRunnersThreads) {
  TaskRunner runner(4);  // threads to spare: only the queue keeps the jobs apart
  Journal journal;
  std::promise<std::thread::id> last_thread;
  {
    SerialJobs jobs(runner);
    for (int id = 0; id < 20; ++id)
      ASSERT_TRUE(jobs.Post(journal.Job(id)));
    ASSERT_TRUE(jobs.Post(
        [&last_thread](std::stop_token) { last_thread.set_value(std::this_thread::get_id()); }));
    auto ran_on = last_thread.get_future();
    ASSERT_EQ(ran_on.wait_for(30s), std::future_status::ready);
    EXPECT_NE(ran_on.get(), std::this_thread::get_id());
  }
  std::vector<int> expected;
  for (int id = 0; id < 20; ++id)
    expected.push_back(id);
  EXPECT_EQ(journal.Order(), expected);
  EXPECT_FALSE(journal.overlapped.load());
}

TEST(SerialJobs, KeepsOneDrainOnTheRunnerAndRunsWhatAJobPostsAfterTheRest) {
  ManualRunner runner;
  SerialJobs jobs(runner);
  std::vector<int> order;
  ASSERT_TRUE(jobs.Post([&](std::stop_token) {
    order.push_back(1);
    jobs.Post([&](std::stop_token) { order.push_back(3); });
  }));
  ASSERT_TRUE(jobs.Post([&](std::stop_token) { order.push_back(2); }));
  EXPECT_EQ(runner.waiting(), 1U);  // one draining job for both
  EXPECT_EQ(jobs.waiting(), 2U);
  EXPECT_TRUE(jobs.busy());
  EXPECT_EQ(runner.RunAll(), 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(jobs.busy());
  // Idle again: the next job posts a new drain.
  ASSERT_TRUE(jobs.Post([&](std::stop_token) { order.push_back(4); }));
  EXPECT_EQ(runner.RunAll(), 1);
  EXPECT_EQ(order.back(), 4);
}

TEST(SerialJobs, ClearDropsTheWaitingJobsAndLetsTheRunningOneFinish) {
  TaskRunner runner(2);
  JobGate gate;
  std::atomic<bool> first_finished{false};
  std::atomic<int> dropped_ran{0};
  std::promise<void> after_clear;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  {
    SerialJobs jobs(runner);
    ASSERT_TRUE(jobs.Post([&](std::stop_token stop) {
      gate.Entered();
      first_finished = gate.WaitIn(stop);
    }));
    gate.WaitEntered();
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(jobs.Post([&dropped_ran, held](std::stop_token) { ++dropped_ran; }));
    held.reset();
    EXPECT_EQ(jobs.Clear(), 3);
    EXPECT_TRUE(watch.expired());  // what they held went with them
    EXPECT_EQ(jobs.Clear(), 0);
    EXPECT_TRUE(jobs.busy());  // the first still runs
    ASSERT_TRUE(jobs.Post([&after_clear](std::stop_token) { after_clear.set_value(); }));
    gate.Open();
    EXPECT_EQ(after_clear.get_future().wait_for(30s), std::future_status::ready);
  }
  EXPECT_TRUE(first_finished.load());
  EXPECT_EQ(dropped_ran.load(), 0);
}

TEST(SerialJobs, DestructionStopsTheRunningJobWaitsForItAndDropsTheWaitingOnes) {
  TaskRunner runner(2);
  JobGate gate;
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> waiting_ran{false};
  auto held = std::make_shared<int>(2);
  std::weak_ptr<int> watch = held;
  {
    SerialJobs jobs(runner);
    ASSERT_TRUE(jobs.Post([&](std::stop_token stop) {
      gate.Entered();
      saw_stop = !gate.WaitIn(stop);      // never opened: only the stop ends the wait
      std::this_thread::sleep_for(20ms);  // the destructor must wait for this too
      ended = true;
    }));
    gate.WaitEntered();
    ASSERT_TRUE(jobs.Post([&waiting_ran, held](std::stop_token) { waiting_ran = true; }));
    held.reset();
  }
  // The destructor returned only after the running job had ended.
  EXPECT_TRUE(saw_stop.load());
  EXPECT_TRUE(ended.load());
  EXPECT_TRUE(watch.expired());
  // The runner is still good for others, and the dropped job never runs.
  std::promise<void> other;
  ASSERT_TRUE(runner.Post([&other](std::stop_token) { other.set_value(); }));
  EXPECT_EQ(other.get_future().wait_for(30s), std::future_status::ready);
  runner.Stop();
  EXPECT_FALSE(waiting_ran.load());
}

// The queue may go while its drain waits on the runner, which may run it later or never: the
// destructor does not wait for it, and a drain that runs late finds nothing to do.
TEST(SerialJobs, DestructionWhileTheDrainIsNotStartedNeitherWaitsNorRunsTheJobs) {
  struct Case {
    const char* name;
    bool run_the_drain_later;
  };
  for (const Case c : {Case{"drain run after", true}, Case{"drain never run", false}}) {
    SCOPED_TRACE(c.name);
    ManualRunner runner;
    bool ran = false;
    {
      SerialJobs jobs(runner);
      ASSERT_TRUE(jobs.Post([&ran](std::stop_token) { ran = true; }));
      ASSERT_EQ(runner.waiting(), 1U);
    }
    if (c.run_the_drain_later) {
      EXPECT_EQ(runner.RunAll(), 1);
    }
    EXPECT_FALSE(ran);
  }
}

TEST(SerialJobs, ARunnerWithEveryThreadBusyHoldsTheJobsUntilAThreadIsFree) {
  TaskRunner runner(1);
  JobGate blocker;
  ASSERT_TRUE(runner.Post([&blocker](std::stop_token stop) {
    blocker.Entered();
    blocker.WaitIn(stop);
  }));
  blocker.WaitEntered();
  std::promise<void> ran;
  {
    SerialJobs jobs(runner);
    ASSERT_TRUE(jobs.Post([&ran](std::stop_token) { ran.set_value(); }));
    blocker.Open();
    EXPECT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
  }
  // Taken down while the only thread is busy elsewhere: nothing to wait for.
  JobGate second_blocker;
  ASSERT_TRUE(runner.Post([&second_blocker](std::stop_token stop) {
    second_blocker.Entered();
    second_blocker.WaitIn(stop);
  }));
  second_blocker.WaitEntered();
  bool late_ran = false;
  {
    SerialJobs jobs(runner);
    ASSERT_TRUE(jobs.Post([&late_ran](std::stop_token) { late_ran = true; }));
  }
  second_blocker.Open();
  runner.Stop();
  EXPECT_FALSE(late_ran);
}

// Each queue holds a thread of the runner while its job runs (a slow fetch, say): the program's
// runner has threads enough for its queues all busy at once and a short job besides.
TEST(SerialJobs, QueuesBusyWithSlowJobsDoNotStarveAShortJobOfTheProgramsRunner) {
  TaskRunner runner;                            // the program's default size
  constexpr int kQueues = 10;                   // about as many as the program has
  std::vector<std::unique_ptr<JobGate>> gates;  // outlive the queues, whose jobs wait at them
  std::vector<std::unique_ptr<SerialJobs>> queues;
  for (int i = 0; i < kQueues; ++i) {
    queues.push_back(std::make_unique<SerialJobs>(runner));
    gates.push_back(std::make_unique<JobGate>());
    ASSERT_TRUE(queues.back()->Post([gate = gates.back().get()](std::stop_token stop) {
      gate->Entered();
      gate->WaitIn(stop);
    }));
  }
  for (auto& gate : gates)
    ASSERT_TRUE(gate->WaitEnteredFor(30s)) << "every queue's job runs at once";
  std::promise<void> short_job;
  ASSERT_TRUE(runner.Post([&short_job](std::stop_token) { short_job.set_value(); }));
  EXPECT_EQ(short_job.get_future().wait_for(30s), std::future_status::ready);
  for (auto& gate : gates)
    gate->Open();
}

TEST(SerialJobs, TheRunnersStopReachesTheRunningJobAndDropsTheRest) {
  TaskRunner runner(2);
  SerialJobs jobs(runner);
  JobGate gate;
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> next_ran{false};
  ASSERT_TRUE(jobs.Post([&](std::stop_token stop) {
    gate.Entered();
    saw_stop = !gate.WaitIn(stop);
  }));
  gate.WaitEntered();
  ASSERT_TRUE(jobs.Post([&next_ran](std::stop_token) { next_ran = true; }));
  runner.Stop();  // joins the drain: the running job saw the stop
  EXPECT_TRUE(saw_stop.load());
  EXPECT_FALSE(next_ran.load());
  EXPECT_FALSE(jobs.busy());
  // Posting after the runner stopped is refused at once; the destructor then waits for nothing.
  auto late = std::make_shared<int>(3);
  std::weak_ptr<int> watch = late;
  EXPECT_FALSE(jobs.Post([late = std::move(late)](std::stop_token) {}));
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(jobs.busy());
}

TEST(SerialJobs, ARunnerStoppedFirstRefusesAndTheQueueGoesWithoutWaiting) {
  ManualRunner runner;
  bool ran = false;
  {
    SerialJobs jobs(runner);
    ASSERT_TRUE(jobs.Post([&ran](std::stop_token) { ran = true; }));
    runner.Stop();  // drops the drain unrun
    EXPECT_FALSE(jobs.Post([&ran](std::stop_token) { ran = true; }));
    EXPECT_EQ(jobs.waiting(), 0U);
  }
  EXPECT_FALSE(ran);
}

TEST(SerialJobs, ADrainStartedAfterTheRunnersStopRunsNoJob) {
  ManualRunner runner;
  SerialJobs jobs(runner);
  int stopped = 0;
  ASSERT_TRUE(jobs.Post([&stopped](std::stop_token stop) { stopped += stop.stop_requested(); }));
  runner.RequestStop();
  runner.RunAll();
  // The drain ends on the runner's stop without running the job: nothing more runs once the
  // runner stops, as with the program's runner.
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(jobs.waiting(), 0U);
}

TEST(SerialJobs, ADrainDroppedByTheRunnerIsPostedAgainWithTheNextJob) {
  ManualRunner runner;
  SerialJobs jobs(runner);
  std::vector<int> order;
  ASSERT_TRUE(jobs.Post([&](std::stop_token) { order.push_back(1); }));
  runner.DropWaiting();  // the runner lost the drain; the job still waits in the queue
  ASSERT_TRUE(jobs.Post([&](std::stop_token) { order.push_back(2); }));
  EXPECT_EQ(runner.waiting(), 1U);
  runner.RunAll();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(SerialJobs, AJobThatThrowsLeavesTheQueueWorking) {
  ManualRunner runner;
  SerialJobs jobs(runner);
  bool next = false;
  ASSERT_TRUE(jobs.Post([](std::stop_token) { throw std::runtime_error("cannot read"); }));
  ASSERT_TRUE(jobs.Post([&next](std::stop_token) { next = true; }));
  runner.RunAll();
  EXPECT_TRUE(next);
  EXPECT_FALSE(jobs.busy());
}

}  // namespace
}  // namespace miravon
