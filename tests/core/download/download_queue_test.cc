// The download queue with fake engines: every transition of the task states, the retry and
// fresh-address rules, persistence as states change, and the filing of finished songs.
#include "core/download/download_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/download/download_engine.h"
#include "core/library/database.h"

#include <sqlite3.h>
#include "support/hand_timer.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// ---------------------------------------------------------------- task list and names

TEST(DownFileListTest, RefusesASecondTaskForTheSameAddressAndFindsPathsIgnoringCase) {
  TDownFileList list;
  // The first argument is the id that FindById looks up, the seventh is the file name, and the one
  // after the address is the file id. The other arguments are left blank or zero. A new task
  // starts with no retries.
  TDownTask* first = list.Add(1, 0, "", "", ".mp3", "/d/A.mp3", "A", "http://h/A", 7, 0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FileID, 7);
  EXPECT_EQ(first->Retries, 0);
  // This address differs from task 1's only in letter case, so the list treats the two as the
  // same. Add returns null, and id 2 is never listed.
  EXPECT_EQ(list.Add(2, 0, "", "", ".mp3", "/d/B.mp3", "B", "HTTP://H/a", 8, 0, 0), nullptr);
  ASSERT_NE(list.Add(3, 0, "", "", ".mp3", "/d/C.mp3", "C", "http://h/C", 9, 0, 0), nullptr);
  // Save paths also match regardless of case: "/D/a.MP3" finds "/d/A.mp3". B's path is not found
  // because its task was refused.
  EXPECT_TRUE(list.HasSavePath("/D/a.MP3"));
  EXPECT_FALSE(list.HasSavePath("/d/B.mp3"));
  EXPECT_EQ(list.FindById(3)->FileName, "C");
  // Remove takes the task pointer. Afterwards only C is left, and FindById returns null for an id
  // that is no longer listed.
  list.Remove(first);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.FindById(1), nullptr);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

TEST(SafeFileNameTest, NamesFromTheServiceNeverLeaveTheFolder) {
  // Each case pairs a raw name with the expected result. nullopt means SafeFileName refuses the
  // name outright.
  struct Case {
    std::string name;
    std::optional<std::string> safe;
  };
  // Slashes, backslashes, NUL and control characters (tab, newline, DEL) each become one
  // underscore. Non-ASCII characters pass through unchanged. A name that is only "." or "..", or
  // is empty, is refused, while "..." is kept as an ordinary name. The NUL case is built with an
  // explicit length of 3 because a C string would end at the NUL.
  const Case cases[] = {
      {"晴天 - 周杰伦", "晴天 - 周杰伦"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"AC/DC", "AC_DC"},
      {"a\\b", "a_b"},
      {std::string("a\0b", 3), "a_b"},
      {"line\nbreak\t\x7f", "line_break__"},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
      {"...", "..."},
      {"/", "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SafeFileName(c.name), c.safe);
  }
}

TEST(SafeFileNameTest, ALongNameIsCutInItsStemAtACharacterBoundary) {
  // 100 characters of three bytes each make a 300-byte stem, well over the 200-byte limit checked
  // below.
  std::string song;
  for (int i = 0; i < 100; ++i)
    song += "歌";  // three bytes each
  struct Case {
    const char* what;
    std::string name;
    std::string extension;  // what the cut name ends with
  };
  // With a dot inside the stem, only the last dot can start an extension. A 40-character tail
  // after a dot is cut as part of the stem rather than kept as an extension. An extension may
  // itself be made of multi-byte characters.
  const Case cases[] = {
      {"no extension", song, ""},
      {"an extension", song + ".mp3", ".mp3"},
      {"a query-like tail is no extension", song + "." + std::string(40, 'q'), ""},
      {"a dot in the stem", "a.b" + song + ".flac", ".flac"},
      {"an extension of its own characters", song + ".歌词", ".歌词"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cut = SafeFileName(c.name);
    ASSERT_TRUE(cut.has_value());
    // The cut name must fit in 200 bytes. The lower bound of 195 rules out cutting far more of the
    // stem than the character boundary needs.
    EXPECT_LE(cut->size(), 200u);
    EXPECT_GE(cut->size(), 195u) << "no more is cut than needed";
    EXPECT_TRUE(cut->ends_with(c.extension)) << *cut;
    // The stem is whole characters of the name's start.
    const std::string stem = cut->substr(0, cut->size() - c.extension.size());
    EXPECT_TRUE(c.name.starts_with(stem));
    const std::string rest = c.name.substr(stem.size());
    // In UTF-8, a byte whose top two bits are 10 (mask 0xC0 equals 0x80) continues a character.
    // The first byte after the stem must not be one, so the cut fell between characters.
    EXPECT_NE(static_cast<unsigned char>(rest[0]) & 0xC0, 0x80) << "cut inside a character";
  }
  // A name that fits keeps all of it.
  EXPECT_EQ(SafeFileName(std::string(196, 'a') + ".mp3"), std::string(196, 'a') + ".mp3");
}

TEST(TaskLookTest, EachStateHasItsWordAndPicture) {
  // Each state maps to its expected word and picture index from LookOf. States -1 and 2 share the
  // same word and picture.
  const std::map<int, std::pair<std::string, int>> looks = {{-1, {"暂停", 4}}, {0, {"等待", 6}},
                                                            {1, {"下载", 3}},  {2, {"暂停", 4}},
                                                            {3, {"出错", 5}},  {4, {"已完成", 11}}};
  for (const auto& [state, look] : looks) {
    EXPECT_EQ(LookOf(state).word, look.first) << state;
    EXPECT_EQ(LookOf(state).picture, look.second) << state;
  }
}

// ---------------------------------------------------------------- the queue

class FakeEngine final : public DownloadEngine {
 public:
  // Start only records the address and file and marks the engine running. Nothing is transferred,
  // so tests drive the outcome through TaskDone, TaskError and TaskProgress.
  void Start(const std::string& url, const std::string& file) override {
    starts.emplace_back(url, file);
    running = true;
  }
  // Stop counts calls and clears running, which tests read to see that the queue stopped a
  // transfer.
  void Stop() override {
    ++stops;
    running = false;
  }
  std::vector<std::pair<std::string, std::string>> starts;
  int stops = 0;
  bool running = false;
};

// Records every view callback so tests can check what the queue reported. last_word keeps only the
// latest word for each task id.
class RecordingView final : public DownloadView {
 public:
  void TaskAdded(const TDownTask& task) override { added.push_back(task.FileName); }
  void TaskChanged(const TDownTask& task) override { last_word[task.Id] = LookOf(task.State).word; }
  void TaskRemoved(const TDownTask& task) override { removed.push_back(task.Id); }
  void FinishedAdded(const TDownTask& task) override { finished.push_back(task.Id); }
  void CountsChanged(std::size_t unfinished, std::size_t done) override {
    counts = {unfinished, done};
  }
  void AddedNotice(const std::string& name) override {
    notices.push_back(name + " 添加到下载列表");
  }
  void DoneNotice(const std::string& name) override { notices.push_back(name + " 下载完成"); }
  void DownloadedSongsChanged(std::int32_t count) override { downloaded_songs = count; }

  std::vector<std::string> added, notices;
  std::vector<std::int32_t> removed, finished;
  std::map<std::int32_t, std::string> last_word;
  std::pair<std::size_t, std::size_t> counts{0, 0};
  // Starts at -1 so a test can tell that the callback never ran apart from a reported count of
  // zero.
  std::int32_t downloaded_songs = -1;
};

class QueueTest : public ::testing::Test {
 protected:
  // The data layer is opened in the temporary folder before any queue exists. This lets tests seed
  // table rows before calling Queue().
  QueueTest() : dm_(std::make_unique<TDm>(dir_.path())) {}

  // Builds a new queue on every call and replaces the old one. engines_ is cleared first because
  // its raw pointers belong to engines owned by the previous queue.
  TDownloadQueue& Queue() {
    engines_.clear();
    DownloadQueueSetup setup;
    setup.dm = dm_.get();
    // Each engine the queue creates is remembered, though the queue keeps ownership, so EngineOf
    // can find the engine serving a task.
    setup.make_engine = [this] {
      auto engine = std::make_unique<FakeEngine>();
      engines_.push_back(engine.get());
      return engine;
    };
    setup.logged_in = [this] { return logged_in_; };
    // Records the requested file id, then runs on_fetch_ if it is set, which lets a test act in
    // the middle of a fetch. It then returns fresh_url_, where nullopt stands for a declined or
    // failed fetch.
    setup.fetch_song_url = [this](std::int32_t file_id) -> std::optional<std::string> {
      fetched_.push_back(file_id);
      if (on_fetch_)
        on_fetch_();
      return fresh_url_;
    };
    setup.now_ms = [this] { return now_ms_; };
    setup.retry_times = 5;
    setup.view = &view_;
    setup.make_timer = timers_;
    queue_ = std::make_unique<TDownloadQueue>(std::move(setup));
    return *queue_;
  }

  bool Add(const std::string& name, int file_id = 1) {
    return queue_->AddTask("http://h/" + name, dir_ / (name + ".mp3"), std::to_string(file_id), "",
                           name + ".mp3");
  }
  // Searches only in-progress tasks, by file name. It throws rather than returning null, so a
  // missing task fails the test at once.
  TDownTask& Task(const std::string& name) {
    for (TDownTask* task : queue_->InProgress.Tasks()) {
      if (task->FileName == name + ".mp3")
        return *task;
    }
    throw std::runtime_error("no task " + name);
  }
  // The engine serving a task, or null.
  FakeEngine* EngineOf(const TDownTask& task) {
    for (FakeEngine* engine : engines_) {
      if (engine->Tag == task.Id)
        return engine;
    }
    return nullptr;
  }
  // The task's row as the table holds it now.
  TDownloadRow Row(std::int32_t id) {
    TDm reader(dir_.path());
    for (const TDownloadRow& row : reader.LoadDownloadTasks().rows) {
      if (row.id == id)
        return row;
    }
    TDownloadRow none;
    none.id = -1;
    return none;
  }

  test::TempDir dir_;
  test::ScriptedPrompter prompter_;
  std::unique_ptr<TDm> dm_;
  std::vector<FakeEngine*> engines_;
  RecordingView view_;
  bool logged_in_ = true;
  // Tests set this to nullopt or to an empty address to make the fetch fail in different ways.
  std::optional<std::string> fresh_url_ = "http://fresh/1";
  std::function<void()> on_fetch_;
  std::vector<std::int32_t> fetched_;
  // A fixed clock that tests advance to control the speed calculation.
  std::int64_t now_ms_ = 1'000'000;
  TimerFactory timers_;  // none: the tests call OnTimer
  std::unique_ptr<TDownloadQueue> queue_;
};

TEST_F(QueueTest, AddTaskStoresAWaitingTaskAndTellsTheView) {
  TDownloadQueue& queue = Queue();
  // A task with no address is refused and nothing is listed.
  EXPECT_FALSE(queue.AddTask("", dir_ / "x.mp3", "1", "", "x.mp3"));
  // The file id text "42" is stored as the number 42, and the file type is taken from the name's
  // ".mp3".
  ASSERT_TRUE(Add("one", 42));
  TDownTask& task = Task("one");
  EXPECT_EQ(task.State, kTaskWaiting);
  EXPECT_EQ(task.FileID, 42);
  EXPECT_EQ(task.FileType, ".mp3");
  // Reading the table right away shows that adding stores the row at once.
  EXPECT_EQ(Row(task.Id).State, kTaskWaiting);
  EXPECT_EQ(Row(task.Id).Url, "http://h/one");
  EXPECT_EQ(view_.added, std::vector<std::string>{"one.mp3"});
  EXPECT_EQ(view_.notices, std::vector<std::string>{"one.mp3 添加到下载列表"});
  // Counts are reported as (unfinished, finished).
  EXPECT_EQ(view_.counts, std::make_pair(std::size_t{1}, std::size_t{0}));
  EXPECT_TRUE(queue.HasUnfinished());
}

TEST_F(QueueTest, AddTaskRefusesATargetAlreadyListed) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("one"));
  // The address is different but the save path is the same, so the add is refused and the prompter
  // shows one message naming the file.
  EXPECT_FALSE(queue.AddTask("http://other/one", dir_ / "one.mp3", "1", "", "one.mp3"));
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "要下载的文件 one.mp3 已经在下载列表中，不能重复添加！");
  EXPECT_EQ(queue.InProgress.Count(), 1u);
  // The same address for another target: the table row is taken back.
  EXPECT_FALSE(queue.AddTask("HTTP://H/ONE", dir_ / "two.mp3", "1", "", "two.mp3"));
  // Only the first task's row remains in the table.
  EXPECT_EQ(dm_->LoadDownloadTasks().rows.size(), 1u);
}

TEST_F(QueueTest, AddingAFinishedTargetAsksAndOkReplacesTheFinishedTask) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("one"));
  // GetFreeTask puts the waiting task on an engine, so TaskDone can finish it through that engine.
  queue.GetFreeTask();
  TDownTask& task = Task("one");
  queue.TaskDone(*EngineOf(task), task.FileSave, 10, 10);
  ASSERT_EQ(queue.Finished.Count(), 1u);

  // The answer is queued before the call because the question is asked inside AddTask. Cancel
  // keeps the finished task.
  prompter_.QueueAnswer(kAnswerCancel);
  EXPECT_FALSE(queue.AddTask("http://h/again", dir_ / "one.mp3", "1", "", "one.mp3"));
  EXPECT_EQ(prompter_.asked().back().text, "要下载的文件 one.mp3 已经下载完毕，是否仍要下载？");
  EXPECT_EQ(queue.Finished.Count(), 1u);

  prompter_.QueueAnswer(kAnswerOk);
  // Ok drops the finished task and its row, then lists the new one as waiting.
  EXPECT_TRUE(queue.AddTask("http://h/again", dir_ / "one.mp3", "1", "", "one.mp3"));
  EXPECT_EQ(queue.Finished.Count(), 0u);
  // The finished row is gone from the table; the new one took its place.
  const auto rows = dm_->LoadDownloadTasks().rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Url, "http://h/again");
  EXPECT_EQ(rows[0].State, kTaskWaiting);
}

TEST_F(QueueTest, APassStartsThreeTasksAndTheFourthWaits) {
  TDownloadQueue& queue = Queue();
  for (const char* name : {"a", "b", "c", "d"})
    ASSERT_TRUE(Add(name));
  // One pass starts only three of the four waiting tasks. The fourth keeps its waiting word.
  queue.OnTimer();
  for (const char* name : {"a", "b", "c"}) {
    SCOPED_TRACE(name);
    TDownTask& task = Task(name);
    EXPECT_EQ(task.State, kTaskDownloading);
    ASSERT_NE(EngineOf(task), nullptr);
    EXPECT_EQ(EngineOf(task)->starts.back(),
              std::make_pair(std::string("http://h/") + name, task.FileSave));
    EXPECT_EQ(view_.last_word[task.Id], "下载");
  }
  EXPECT_EQ(Task("d").State, kTaskWaiting);
  EXPECT_EQ(view_.last_word[Task("d").Id], "等待");
  EXPECT_TRUE(fetched_.empty());  // new tasks use the address they came with
  // An engine comes free by a failure: the failed task comes first in list order.
  queue.TaskError(*EngineOf(Task("b")));
  queue.OnTimer();
  EXPECT_EQ(Task("b").State, kTaskDownloading);
  EXPECT_EQ(Task("d").State, kTaskWaiting);
  // One finishes: the next pass starts the fourth.
  queue.TaskDone(*EngineOf(Task("c")), Task("c").FileSave, 10, 10);
  queue.OnTimer();
  EXPECT_EQ(Task("d").State, kTaskDownloading);
}

TEST_F(QueueTest, NothingIsScheduledWhileLoggedOut) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  // With logged_in returning false, a pass starts nothing and no engine records a start.
  logged_in_ = false;
  queue.OnTimer();
  EXPECT_EQ(Task("a").State, kTaskWaiting);
  for (FakeEngine* engine : engines_)
    EXPECT_TRUE(engine->starts.empty());
}

TEST_F(QueueTest, FailuresRetryWithTheSameAddressThenWaitForAFreshOne) {
  TDownloadQueue& queue = Queue();
  // File id 77 lets the later fetch be identified in fetched_.
  ASSERT_TRUE(Add("a", 77));
  const std::int32_t id = Task("a").Id;
  // The loop runs five attempts, matching retry_times = 5. Each pass restarts the task with its
  // original address. Each failure frees the engine, adds one to Retries and stores the failed
  // state at once.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    queue.OnTimer();
    TDownTask& task = Task("a");
    ASSERT_EQ(task.State, kTaskDownloading);
    EXPECT_EQ(EngineOf(task)->starts.back().first, "http://h/a");
    FakeEngine& engine = *EngineOf(task);
    queue.TaskError(engine);
    EXPECT_EQ(engine.Tag, 0);
    EXPECT_EQ(Task("a").State, kTaskFailed);
    EXPECT_EQ(Task("a").Retries, attempt);
    EXPECT_EQ(view_.last_word[id], "出错");
    EXPECT_EQ(Row(id).State, kTaskFailed);  // stored as it happens
  }
  // The limit is reached: passes leave the task alone.
  queue.OnTimer();
  EXPECT_EQ(Task("a").State, kTaskFailed);
  EXPECT_TRUE(fetched_.empty());
  // A start from the menu waits for a fresh address, fetched at the next pass.
  queue.MenuStart(Task("a"));
  EXPECT_EQ(Task("a").State, kTaskWaiting);
  EXPECT_EQ(Task("a").Retries, 5);
  queue.OnTimer();
  EXPECT_EQ(fetched_, std::vector<std::int32_t>{77});
  EXPECT_EQ(Task("a").State, kTaskDownloading);
  EXPECT_EQ(Task("a").Retries, 0);
  EXPECT_EQ(Task("a").Url, "http://fresh/1");
  EXPECT_EQ(EngineOf(Task("a"))->starts.back().first, "http://fresh/1");
  EXPECT_EQ(Row(id).Url, "http://fresh/1");
}

TEST_F(QueueTest, AnAddressThatCannotBeFetchedLeavesTheTaskWaiting) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  // After a menu start even a new waiting task gets its address fetched at the next pass, as
  // fetched_ shows.
  queue.MenuStart(Task("a"));
  // A nullopt address leaves the task waiting, tags no engine and shows no message.
  fresh_url_ = std::nullopt;  // declined or failed
  queue.OnTimer();
  EXPECT_EQ(Task("a").State, kTaskWaiting);
  EXPECT_EQ(EngineOf(Task("a")), nullptr);
  for (FakeEngine* engine : engines_)
    EXPECT_EQ(engine->Tag, 0);
  EXPECT_TRUE(prompter_.asked().empty());
  // Asked again at the next pass; an empty address is an error message.
  fresh_url_ = "";
  queue.OnTimer();
  EXPECT_EQ(fetched_.size(), 2u);
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].caption, "下载提示");
  EXPECT_EQ(prompter_.asked()[0].text, "获取下载地址时出错！");
  EXPECT_EQ(Task("a").State, kTaskWaiting);
}

TEST_F(QueueTest, ATaskDeletedDuringTheFetchIsNotStarted) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  ASSERT_TRUE(Add("b"));
  queue.MenuStart(Task("a"));
  // The hook clears itself first so it runs only once. It then deletes task a while the pass is
  // inside a's fetch. The pass must not start the deleted task; b starts instead and exactly one
  // engine is busy.
  on_fetch_ = [&] {
    on_fetch_ = nullptr;
    queue.DeleteTask(Task("a"));
  };
  queue.OnTimer();
  EXPECT_EQ(queue.InProgress.Count(), 1u);
  EXPECT_EQ(Task("b").State, kTaskDownloading);
  int busy = 0;
  for (FakeEngine* engine : engines_)
    busy += engine->Tag != 0;
  EXPECT_EQ(busy, 1);
}

TEST_F(QueueTest, TasksReadBackAtStartUpWaitForTheUser) {
  // Rows are seeded before any queue exists and get ids 1, 2 and 3 in this order, which the calls
  // below rely on.
  ASSERT_GT(dm_->AddDownloadTask("http://h/a", "a.mp3", "5", "", "", ".mp3", dir_ / "a.mp3"), 0);
  ASSERT_GT(dm_->AddDownloadTask("http://h/b", "b.mp3", "6", "", "", ".mp3", dir_ / "b.mp3"), 0);
  ASSERT_GT(dm_->AddDownloadTask("http://h/c", "c.mp3", "7", "", "", ".mp3", dir_ / "c.mp3"), 0);
  // Row 2 gets a size of three billion, beyond the 32-bit signed range, to show sizes are kept as
  // 64-bit. Row 3 is marked finished.
  ASSERT_TRUE(dm_->UpdateDownloadTask(2, 3'000'000'000, 1000, kTaskPaused));
  ASSERT_TRUE(dm_->MarkDownloadState(3, kTaskFinished, 9, 9));
  // Building the queue reads the table. Unfinished rows are listed in the read-back state and the
  // finished row goes to Finished.
  TDownloadQueue& queue = Queue();
  ASSERT_EQ(queue.InProgress.Count(), 2u);
  ASSERT_EQ(queue.Finished.Count(), 1u);
  EXPECT_EQ(view_.counts, std::make_pair(std::size_t{2}, std::size_t{1}));
  EXPECT_EQ(Task("a").State, kTaskReadBack);
  EXPECT_EQ(Task("b").State, kTaskReadBack);
  EXPECT_EQ(Task("b").FileSize, 3'000'000'000);
  EXPECT_EQ(Task("b").Download, 1000);
  EXPECT_EQ(queue.Finished.FindById(3)->State, kTaskFinished);

  // Passes do not start read-back tasks on their own.
  queue.OnTimer();
  EXPECT_EQ(Task("a").State, kTaskReadBack);
  // A double click: waiting for a fresh address, which the next pass fetches.
  queue.DoubleClick(Task("a"));
  EXPECT_EQ(Task("a").State, kTaskWaiting);
  EXPECT_EQ(Task("a").Retries, 5);
  queue.OnTimer();
  EXPECT_EQ(fetched_, std::vector<std::int32_t>{5});
  EXPECT_EQ(Task("a").State, kTaskDownloading);
  EXPECT_EQ(Task("b").State, kTaskReadBack);
  // A start of a read-back task on a free engine fetches its address first.
  queue.StartTask(Task("b"), false);
  EXPECT_EQ(fetched_, (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(Task("b").State, kTaskDownloading);
}

// Rows whose paths no longer exist (the folder or the finished file was removed while the
// program was not running) are read back like any other: nothing is dropped from the table, the
// finished one stays listed, and the unfinished one, started, goes to its stored path; a failure
// of its engine there is retried as any failure is.
TEST_F(QueueTest, RowsWhosePathsNoLongerExistAreReadBackAndKept) {
  struct Case {
    const char* what;
    int state;
  };
  const Case cases[] = {{"an unfinished task", kTaskWaiting},
                        {"a paused task", kTaskPaused},
                        {"a finished task", kTaskFinished}};
  // A path inside a folder that is never created.
  const std::string gone = dir_ / "gone/away.mp3";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The queue is destroyed before dm_ is replaced, because the queue was built with a pointer to
    // the old data layer.
    queue_.reset();
    test::TempDir fresh;
    dm_ = std::make_unique<TDm>(fresh.path());
    const std::int32_t id =
        dm_->AddDownloadTask("http://h/away", "away.mp3", "9", "", "", ".mp3", gone);
    ASSERT_GT(id, 0);
    // A finished row gets its byte counts from MarkDownloadState. The others get size 5000, 1200
    // bytes downloaded and the case's state.
    if (c.state == kTaskFinished)
      ASSERT_TRUE(dm_->MarkDownloadState(id, kTaskFinished, 70, 70));
    else
      ASSERT_TRUE(dm_->UpdateDownloadTask(id, 5000, 1200, c.state));
    TDownloadQueue& queue = Queue();
    if (c.state == kTaskFinished) {
      ASSERT_EQ(queue.Finished.Count(), 1u);
      EXPECT_EQ(queue.Finished.FindById(id)->FileSave, gone);
      EXPECT_EQ(queue.InProgress.Count(), 0u);
      continue;
    }
    TDownTask& task = *queue.InProgress.FindById(id);
    EXPECT_EQ(task.State, kTaskReadBack);
    EXPECT_EQ(task.Download, 1200);
    // The start uses the fetched address and the stored path even though its folder is missing.
    // The fake engine does no file work, so the start succeeds.
    queue.StartTask(task, false);
    FakeEngine* engine = EngineOf(task);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->starts.back(), std::make_pair(*fresh_url_, gone));
    queue.TaskError(*engine);
    EXPECT_EQ(task.State, kTaskFailed);
    // The failure counts as an ordinary one, so the next pass retries with the same address and
    // path.
    queue.OnTimer();
    EXPECT_EQ(task.State, kTaskDownloading);  // retried with the same address
    EXPECT_EQ(EngineOf(task)->starts.back().second, gone);
    // Destroying the queue runs its shut-down storing before the table is read, and the row keeps
    // its stored path.
    queue_.reset();
    TDm reader(fresh.path());
    const auto rows = reader.LoadDownloadTasks().rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FileSave, gone);
  }
}

// After a kill the table holds the byte count of the task's last state change; read back, a
// task counts the bytes of its partial file, which its transfer resumes from. A finished task
// keeps its stored count.
TEST_F(QueueTest, AReadBackTaskCountsTheBytesOfItsPartialFile) {
  const std::string save = dir_ / "half.mp3";
  const std::int32_t id =
      dm_->AddDownloadTask("http://h/half", "half.mp3", "4", "", "", ".mp3", save);
  ASSERT_GT(id, 0);
  // A 4321-byte partial file sits beside the save path, while the freshly added row records no
  // bytes downloaded.
  test::WriteFile(PartFileName(save), std::string(4321, 'x'));
  const std::int32_t done =
      dm_->AddDownloadTask("http://h/done", "done.mp3", "5", "", "", ".mp3", dir_ / "done.mp3");
  ASSERT_TRUE(dm_->MarkDownloadState(done, kTaskFinished, 900, 900));
  // The finished task also has a 10-byte partial file, but its stored count of 900 wins.
  test::WriteFile(PartFileName(dir_ / "done.mp3"), std::string(10, 'x'));
  TDownloadQueue& queue = Queue();
  EXPECT_EQ(queue.InProgress.FindById(id)->Download, 4321);
  EXPECT_EQ(queue.Finished.FindById(done)->Download, 900);
}

TEST_F(QueueTest, PauseAndDoubleClickFollowTheStateTable) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  queue.OnTimer();
  FakeEngine* engine = EngineOf(Task("a"));
  ASSERT_NE(engine, nullptr);
  // Downloading, double click: paused, the transfer stopped and the engine freed.
  queue.DoubleClick(Task("a"));
  EXPECT_EQ(Task("a").State, kTaskPaused);
  EXPECT_FALSE(engine->running);
  EXPECT_EQ(engine->Tag, 0);
  EXPECT_EQ(Row(Task("a").Id).State, kTaskPaused);
  EXPECT_EQ(view_.last_word[Task("a").Id], "暂停");
  // A pass leaves a paused task alone.
  queue.OnTimer();
  EXPECT_EQ(Task("a").State, kTaskPaused);  // passes leave paused tasks alone
  // Paused, double click: started at once with the same address.
  queue.DoubleClick(Task("a"));
  EXPECT_EQ(Task("a").State, kTaskDownloading);
  EXPECT_TRUE(fetched_.empty());
  // Waiting, double click: paused.
  queue.PauseTask(Task("a"));
  queue.MenuStart(Task("a"));
  queue.DoubleClick(Task("a"));
  EXPECT_EQ(Task("a").State, kTaskPaused);
  // Failed, double click: started at once.
  queue.DoubleClick(Task("a"));
  queue.TaskError(*EngineOf(Task("a")));
  queue.DoubleClick(Task("a"));
  EXPECT_EQ(Task("a").State, kTaskDownloading);
  // A menu start of a downloading task changes nothing.
  queue.MenuStart(Task("a"));
  EXPECT_EQ(Task("a").State, kTaskDownloading);
}

TEST_F(QueueTest, ProgressUpdatesTheTaskOfTheEngineOnly) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  queue.OnTimer();
  FakeEngine& engine = *EngineOf(Task("a"));
  // 2500 ms later, 5000 bytes are reported. The elapsed time counts as 2 whole seconds, and 5000 /
  // 2 = 2500 is the speed.
  now_ms_ += 2500;
  queue.TaskProgress(engine, 5000, 3'000'000'000, 3'000'000);
  EXPECT_EQ(Task("a").FileSize, 3'000'000'000);
  EXPECT_EQ(Task("a").Download, 3'000'000);
  EXPECT_EQ(Task("a").Speed, 2500);  // 5000 bytes in 2 whole seconds
  // An engine that serves no task (its task paused): ignored.
  queue.PauseTask(Task("a"));
  queue.TaskProgress(engine, 9, 9, 9);
  queue.TaskDone(engine, Task("a").FileSave, 9, 9);
  queue.TaskError(engine);
  EXPECT_EQ(Task("a").Download, 3'000'000);
  EXPECT_EQ(Task("a").State, kTaskPaused);
  EXPECT_TRUE(queue.Finished.Count() == 0);
}

TEST_F(QueueTest, AFinishedTaskMovesToFinishedAndIsFiledOnce) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  queue.OnTimer();
  TDownTask& task = Task("a");
  const std::int32_t id = task.Id;
  const std::string save = task.FileSave;
  // The file's content is not audio, so filing under the downloaded songs does not depend on the
  // file being playable.
  test::WriteFile(save, "not really audio");
  FakeEngine& engine = *EngineOf(task);
  // A size of 2^32, just past the 32-bit unsigned range, is reported with 0 bytes downloaded. The
  // stored row shows both size and downloaded at 2^32, so finishing records the full size as
  // downloaded.
  queue.TaskDone(engine, save, 4'294'967'296, 0);
  EXPECT_EQ(engine.Tag, 0);
  EXPECT_FALSE(queue.HasUnfinished());
  ASSERT_EQ(queue.Finished.Count(), 1u);
  EXPECT_EQ(queue.Finished.FindById(id)->FileSize, 4'294'967'296);
  EXPECT_EQ(view_.removed, std::vector<std::int32_t>{id});
  EXPECT_EQ(view_.finished, std::vector<std::int32_t>{id});
  EXPECT_EQ(view_.counts, std::make_pair(std::size_t{0}, std::size_t{1}));
  EXPECT_EQ(view_.notices.back(), "a.mp3 下载完成");
  const TDownloadRow row = Row(id);
  EXPECT_EQ(row.State, kTaskFinished);
  EXPECT_EQ(row.FileSize, 4'294'967'296);
  EXPECT_EQ(row.Download, 4'294'967'296);
  EXPECT_EQ(dm_->CountDownloadedSongs(), 1);
  EXPECT_EQ(view_.downloaded_songs, 1);
  // The song is filed with its save path, its file name without the extension as its name, and
  // ".mp3" as its type.
  const auto songs = dm_->LoadListSongs(kDownloadedListId);
  ASSERT_EQ(songs.rows.size(), 1u);
  EXPECT_EQ(songs.rows[0].FilePath, save);
  EXPECT_EQ(songs.rows[0].MusicName, "a");
  EXPECT_EQ(songs.rows[0].MusicType, ".mp3");

  // The same file downloaded again: no second row under "下载歌曲".
  prompter_.QueueAnswer(kAnswerOk);
  ASSERT_TRUE(queue.AddTask("http://h/a2", save, "1", "", "a.mp3"));
  queue.OnTimer();
  queue.TaskDone(*EngineOf(Task("a")), save, 16, 16);
  EXPECT_EQ(dm_->CountDownloadedSongs(), 1);
}

TEST_F(QueueTest, StatesAreStoredAsTheyChangeSoAKillLosesNothing) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  ASSERT_TRUE(Add("b"));
  queue.OnTimer();
  // a reports 100 of 5000 bytes and then fails, while b is paused. The first queue is kept alive,
  // as if the program had been killed.
  queue.TaskProgress(*EngineOf(Task("a")), 100, 5000, 100);
  queue.TaskError(*EngineOf(Task("a")));
  queue.PauseTask(Task("b"));
  // Without the queue's end (as after a kill), the table already holds the states.
  const std::int32_t a = Task("a").Id, b = Task("b").Id;
  EXPECT_EQ(Row(a).State, kTaskFailed);
  EXPECT_EQ(Row(a).FileSize, 5000);
  EXPECT_EQ(Row(b).State, kTaskPaused);
  // A second queue on the same table reads both back, unfinished.
  TDm other_dm(dir_.path());
  DownloadQueueSetup setup;
  setup.dm = &other_dm;
  // The second queue gets only a data layer and an engine maker. Building it still reads both
  // rows, and the failed task comes back in the read-back state.
  setup.make_engine = [] { return std::make_unique<FakeEngine>(); };
  TDownloadQueue second(std::move(setup));
  EXPECT_EQ(second.InProgress.Count(), 2u);
  EXPECT_EQ(second.InProgress.FindById(a)->State, kTaskReadBack);
}

TEST_F(QueueTest, ShutDownStopsTheEnginesAndStoresEveryUnfinishedTask) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  queue.OnTimer();
  const std::int32_t id = Task("a").Id;
  // Progress is reported past the 32-bit signed range. Destroying the queue is the shut-down, and
  // the row then holds the last reported size and downloaded count.
  queue.TaskProgress(*EngineOf(Task("a")), 700, 3'000'000'000, 2'500'000'000);
  queue_.reset();
  const TDownloadRow row = Row(id);
  EXPECT_EQ(row.State, kTaskWaiting);  // downloading is stored as waiting
  EXPECT_EQ(row.FileSize, 3'000'000'000);
  EXPECT_EQ(row.Download, 2'500'000'000);
}

TEST_F(QueueTest, DeletingARunningTaskStopsItsEngineAndRemovesItsRowAndPartialFile) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  queue.OnTimer();
  FakeEngine* engine = EngineOf(Task("a"));
  const std::int32_t id = Task("a").Id;
  const std::string save = Task("a").FileSave;
  // Both side files of the save path are written so the test can check that the delete removes
  // them along with the row.
  test::WriteFile(PartFileName(save), "half");
  test::WriteFile(ValidatorFileName(save), "tag");
  queue.DeleteTask(Task("a"));
  EXPECT_FALSE(engine->running);
  EXPECT_EQ(engine->Tag, 0);
  EXPECT_FALSE(queue.HasUnfinished());
  // Row returns id -1, so the task's row is gone from the table.
  EXPECT_EQ(Row(id).id, -1);
  EXPECT_EQ(view_.removed, std::vector<std::int32_t>{id});
  EXPECT_FALSE(FileExists(PartFileName(save)));
  EXPECT_FALSE(FileExists(ValidatorFileName(save)));
}

TEST_F(QueueTest, DeletingAFinishedTaskKeepsTheSong) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  queue.OnTimer();
  TDownTask& task = Task("a");
  const std::string save = task.FileSave;
  test::WriteFile(save, "song");
  queue.TaskDone(*EngineOf(task), save, 4, 4);
  ASSERT_EQ(queue.Finished.Count(), 1u);
  // Deleting a finished task returns true but leaves the downloaded song file on disk.
  EXPECT_TRUE(queue.DeleteTask(*queue.Finished.Tasks()[0]));
  EXPECT_TRUE(FileExists(save));
}

TEST_F(QueueTest, ATaskWhoseTableRowCannotBeDeletedStaysListed) {
  TDownloadQueue& queue = Queue();
  ASSERT_TRUE(Add("a"));
  ASSERT_TRUE(Add("b"));
  // One free-engine call starts both a and b here. Only b is then finished, so a stays
  // downloading.
  queue.GetFreeTask();
  queue.TaskDone(*EngineOf(Task("b")), Task("b").FileSave, 10, 10);
  ASSERT_EQ(Task("a").State, kTaskDownloading);
  const std::int32_t id = Task("a").Id;
  {
    // The table refuses every delete from now on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "Music.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER keep BEFORE DELETE ON download "
                           "BEGIN SELECT RAISE(ABORT, 'kept'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const auto removed_before = view_.removed;
  // The delete fails, so the task stays listed with its row. Its transfer was already stopped,
  // which leaves it paused. A finished task's delete fails the same way.
  EXPECT_FALSE(queue.DeleteTask(Task("a")));
  EXPECT_EQ(queue.InProgress.Count(), 1u);
  EXPECT_EQ(view_.removed, removed_before);  // its row stays
  EXPECT_EQ(Task("a").State, kTaskPaused);   // its transfer was stopped
  EXPECT_EQ(Row(id).id, id);
  ASSERT_EQ(queue.Finished.Count(), 1u);
  EXPECT_FALSE(queue.DeleteTask(*queue.Finished.Tasks()[0]));
  EXPECT_EQ(queue.Finished.Count(), 1u);
  EXPECT_FALSE(prompter_.asked().empty());  // the data layer said why
}

TEST_F(QueueTest, TheTimerSleepsWhileNoTaskIsUnfinished) {
  test::HandTimer* timer = nullptr;
  // The factory keeps a pointer to each HandTimer it makes so the test can read enabled(). The
  // interval and callback are ignored because the test calls OnTimer itself.
  timers_ = [&timer](std::chrono::milliseconds, std::function<void()>) {
    auto made = std::make_unique<test::HandTimer>();
    timer = made.get();
    return made;
  };
  TDownloadQueue& queue = Queue();
  // The timer is made while the queue is built and starts enabled.
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->enabled());
  // A pass that finds no unfinished task disables the timer.
  queue.OnTimer();
  EXPECT_FALSE(timer->enabled()) << "nothing to schedule";

  ASSERT_TRUE(Add("one"));
  EXPECT_TRUE(timer->enabled()) << "a task wakes it";
  // A logged-out pass with a waiting task keeps the timer on.
  logged_in_ = false;
  queue.OnTimer();
  EXPECT_TRUE(timer->enabled()) << "the task waits for the login";
  EXPECT_EQ(Task("one").State, kTaskWaiting);
  logged_in_ = true;
  queue.OnTimer();
  EXPECT_EQ(Task("one").State, kTaskDownloading);
  EXPECT_TRUE(timer->enabled());
  TDownTask& task = Task("one");
  queue.TaskDone(*EngineOf(task), task.FileSave, 10, 10);
  ASSERT_FALSE(queue.HasUnfinished());
  // Once the last task has finished, the next pass turns the timer off.
  queue.OnTimer();
  EXPECT_FALSE(timer->enabled()) << "the last task finished";

  // Read back at the next start, an unfinished task keeps the timer going.
  ASSERT_TRUE(Add("two"));
  // The rebuilt queue makes a new timer through the same factory, so timer now points to it. The
  // read-back task is not started by a pass, yet it keeps the timer enabled.
  queue_.reset();
  TDownloadQueue& again = Queue();
  ASSERT_TRUE(again.HasUnfinished());
  again.OnTimer();
  EXPECT_TRUE(timer->enabled());
}

}  // namespace
}  // namespace miravon
