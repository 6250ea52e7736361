/*
 * Tests CopyWorker, which runs queued copy jobs in order on its own thread and posts their
 * progress and completion callbacks to a main thread. ManualMainThread stands in for the main
 * loop, so the posted callbacks run only when the test drives them with RunUntil or RunPending.
 * GatedFileSystem holds the first chunk's write until the test releases it. This lets a cancel or
 * a destruction land at a known point in the middle of a copy.
 */
#include "core/sync/copy_worker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "core/sync/gated_file_system.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kChunk = TVxCopyFile::kChunkSize;

struct Outcome {
  // results, percents and threads are filled only from callbacks that the worker posts to the main
  // thread, so they are read there without a lock.
  std::vector<CopyResult> results;
  std::vector<int> percents;
  std::vector<std::thread::id> threads;
};

CopyJob Job(const std::string& source, const std::string& target, Outcome& outcome) {
  CopyJob job;
  job.source = source;
  job.target = target;
  // The callbacks hold outcome by reference, so outcome has to outlive any callback that still
  // runs.
  job.on_progress = [&outcome](int percent, std::int64_t, std::int64_t) {
    outcome.percents.push_back(percent);
    outcome.threads.push_back(std::this_thread::get_id());
  };
  job.on_done = [&outcome](CopyResult result, int) {
    outcome.results.push_back(result);
    outcome.threads.push_back(std::this_thread::get_id());
  };
  return job;
}

class CopyWorkerTest : public ::testing::Test {
 protected:
  CopyWorkerTest() {
    fs::create_directories(src);
    fs::create_directories(dst);
    test::WriteFile(src + "a.mp3", std::string(4 * kChunk, 'a'));
    test::WriteFile(src + "b.mp3", std::string(kChunk + 1, 'b'));
  }
  test::TempDir dir;
  const std::string src = dir / "pc/";
  const std::string dst = dir / "player/";
  test::ManualMainThread main;
};

TEST_F(CopyWorkerTest, CopiesInOrderAndReportsOnTheMainThread) {
  Outcome outcome;
  CopyWorker worker(main);
  worker.Submit(Job(src + "a.mp3", dst + "a.mp3", outcome));
  worker.Submit(Job(src + "b.mp3", dst + "b.mp3", outcome));
  worker.Submit(Job(src + "missing.mp3", dst + "c.mp3", outcome));
  // RunUntil runs the posted callbacks on this thread until the condition holds, and returns false
  // if it never does.
  ASSERT_TRUE(main.RunUntil([&] { return outcome.results.size() == 3; }));
  EXPECT_EQ(outcome.results, (std::vector<CopyResult>{CopyResult::kCopied, CopyResult::kCopied,
                                                      CopyResult::kSourceMissing}));
  // Each percentage once: 25, 50, 75, 100 for the first file; 99 (truncated) and 100 for the
  // second.
  EXPECT_EQ(outcome.percents, (std::vector<int>{25, 50, 75, 100, 99, 100}));
  for (const auto& id : outcome.threads)
    EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(test::ReadFile(dst + "b.mp3"), std::string(kChunk + 1, 'b'));
}

TEST_F(CopyWorkerTest, CancelStopsTheRunningCopyAndDropsTheWaitingOnes) {
  test::GatedFileSystem gated;
  Outcome outcome;
  CopyWorker worker(main, gated);
  worker.Submit(Job(src + "a.mp3", dst + "a.mp3", outcome));
  worker.Submit(Job(src + "b.mp3", dst + "b.mp3", outcome));
  // The first chunk of a.mp3 is being written.
  ASSERT_EQ(gated.started.get_future().wait_for(std::chrono::seconds(60)),
            std::future_status::ready);
  // The cancel lands while a.mp3's first write is held at the gate. The copy then notices it at
  // its next chunk, after the release.
  worker.Cancel();
  gated.release.set_value();
  ASSERT_TRUE(main.RunUntil([&] { return outcome.results.size() == 2; }));
  // The dropped job reports first (at once); the running one at its next chunk.
  EXPECT_EQ(outcome.results,
            (std::vector<CopyResult>{CopyResult::kCancelled, CopyResult::kCancelled}));
  // Both cancelled jobs leave the target folder empty, including any temporary the running copy
  // had made.
  EXPECT_TRUE(fs::is_empty(dst));

  // Jobs after a cancel run normally.
  Outcome after;
  worker.Submit(Job(src + "b.mp3", dst + "b.mp3", after));
  ASSERT_TRUE(main.RunUntil([&] { return after.results.size() == 1; }));
  EXPECT_EQ(after.results[0], CopyResult::kCopied);
  EXPECT_FALSE(worker.busy());
}

TEST_F(CopyWorkerTest, NoCallbackRunsAfterTheWorkerIsGone) {
  Outcome outcome;
  {
    CopyWorker worker(main);
    worker.Submit(Job(src + "b.mp3", dst + "b.mp3", outcome));
    while (worker.busy())
      std::this_thread::yield();
  }
  // The worker posted callbacks before it was destroyed. Running them now is expected to call
  // nothing that the job supplied.
  EXPECT_GT(main.pending(), 0u);
  main.RunPending();
  EXPECT_TRUE(outcome.results.empty());
  EXPECT_TRUE(outcome.percents.empty());
}

TEST_F(CopyWorkerTest, DestroyingDuringACopyCancelsIt) {
  test::GatedFileSystem gated;
  Outcome outcome;
  auto worker = std::make_unique<CopyWorker>(main, gated);
  worker->Submit(Job(src + "a.mp3", dst + "a.mp3", outcome));
  ASSERT_EQ(gated.started.get_future().wait_for(std::chrono::seconds(60)),
            std::future_status::ready);
  // The release is sent from another thread because reset() blocks until the copy thread ends, and
  // that thread is held at the gate.
  std::thread let_go([&] { gated.release.set_value(); });
  worker.reset();  // waits for the copy, which sees the cancel at its next chunk
  let_go.join();
  main.RunPending();
  EXPECT_TRUE(outcome.results.empty());
  // Whether the cancel came before the last chunk or not, there is never a partial file.
  if (!fs::is_empty(dst)) {
    EXPECT_EQ(test::ReadFile(dst + "a.mp3"), std::string(4 * kChunk, 'a'));
    EXPECT_EQ(std::distance(fs::directory_iterator(dst), fs::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace miravon
