/*
 * Keeps the lists of unfinished and finished download tasks, backed by the data module's table,
 * and runs a set of engines made by the setup's factory over them. A one-second timer calls
 * OnTimer, which gives waiting tasks, and failed tasks that still have retries left, to free
 * engines through StartTask. An engine is free while its Tag is 0 and serves the task whose id its
 * Tag holds. Engine events come back through TaskProgress, TaskDone and TaskError, which find the
 * task by that Tag; TaskDone moves the task to the finished list and files the song. Byte counts
 * reach the table only with a state change, on completion and in the destructor.
 */
#include "core/download/download_queue.h"

#include <cctype>
#include <charconv>
#include <filesystem>

#include "core/base/log.h"
#include "core/download/download_engine.h"
#include "core/library/database.h"
#include "core/metadata/mp3_info.h"
#include "core/ports/prompter.h"

namespace miravon {
namespace {

// Reads the leading decimal number after any spaces: " 42abc" gives 42. Text that starts with no
// number leaves value at 0, since from_chars then writes nothing.
std::int32_t FileIdNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  std::int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Paths compared ignoring letter case, as the lists compare them.
bool SamePath(std::string_view a, std::string_view b) {
  // Byte-wise and locale-dependent, so "C:\Music\A.mp3" matches "c:\music\a.mp3". Strings of
  // different lengths never match.
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Holds a list's lock for a scope.
class ListLock {
 public:
  // Unlocks in the destructor, so the list is released even when an exception leaves the scope.
  explicit ListLock(TDownFileList& list) : list_(list) { list_.Lock(); }
  ~ListLock() { list_.Unlock(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  TDownFileList& list_;
};

}  // namespace

TDownloadQueue::TDownloadQueue(DownloadQueueSetup setup)
    : setup_(std::move(setup)), view_(setup_.view ? *setup_.view : no_view_) {
  for (auto& engine : engines_) {
    engine = setup_.make_engine();
    // Each handler forwards to the queue with the sending engine, and the queue finds the task by
    // that engine's Tag.
    engine->OnProgress = [this](DownloadEngine& sender, std::int64_t readed, std::int64_t total,
                                std::int64_t on_disk) {
      TaskProgress(sender, readed, total, on_disk);
    };
    engine->OnDoneFile = [this](DownloadEngine& sender, const std::string& name,
                                std::int64_t to_recv,
                                std::int64_t size) { TaskDone(sender, name, to_recv, size); };
    engine->OnError = [this](DownloadEngine& sender) { TaskError(sender); };
  }
  // Tasks are loaded after the engines exist and before the timer runs, so the first tick already
  // sees the stored tasks.
  Load();
  if (setup_.make_timer)
    timer_ = setup_.make_timer(std::chrono::milliseconds(1000), [this] { OnTimer(); });
  if (timer_)
    timer_->SetEnabled(true);
}

TDownloadQueue::~TDownloadQueue() {
  if (timer_)
    timer_->SetEnabled(false);
  // Engines are stopped and destroyed before the tasks are written, so no event changes a task
  // after its final Persist.
  for (auto& engine : engines_) {
    engine->Stop();
    engine.reset();
  }
  // Progress updates are never written to the table, so this stores each unfinished task's latest
  // FileSize and Download.
  for (TDownTask* task : InProgress.Tasks())
    Persist(*task);
}

void TDownloadQueue::Load() {
  const TRows<TDownloadRow> rows = setup_.dm->LoadDownloadTasks();
  // On a failure the data module has shown "读取待下载文件信息失败！！！"; the rows read so far
  // stay.
  for (const TDownloadRow& row : rows.rows) {
    const bool finished = row.State == kTaskFinished;
    TDownFileList& list = finished ? Finished : InProgress;
    // The bytes of an unfinished task are those of its partial file, which its transfer resumes
    // from: after a kill the table holds the count of the last state change only.
    std::int64_t download = row.Download;
    // Example: a row that records 1000 bytes, with a partial file of 5000 bytes, loads as 5000.
    // Without a partial file the row's count stays.
    if (!finished) {
      std::error_code error;
      const auto on_disk = std::filesystem::file_size(PartFileName(row.FileSave), error);
      if (!error)
        download = static_cast<std::int64_t>(on_disk);
    }
    // Unfinished rows load as kTaskReadBack, which GetFreeTask never starts; only a user action
    // moves them on.
    list.Add(row.id, row.FileSize, row.LrcFile, row.LrcUrl, row.FileType, row.FileSave,
             row.FileName, row.Url, row.FileID, finished ? kTaskFinished : kTaskReadBack, download);
  }
  ShowCounts();
}

std::int64_t TDownloadQueue::Now() const {
  // Tests may inject a clock; otherwise steady_clock milliseconds, which only differences such as
  // StartTick use.
  if (setup_.now_ms)
    return setup_.now_ms();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TDownloadQueue::Persist(const TDownTask& task) {
  setup_.dm->UpdateDownloadTask(task.Id, task.FileSize, task.Download, task.State);
}

void TDownloadQueue::SetState(TDownTask& task, int state) {
  // Only a real change is written, so repeated calls with the same state cost no table write.
  const bool changed = task.State != state;
  task.State = state;
  if (changed)
    Persist(task);
}

void TDownloadQueue::Changed(const TDownTask& task) {
  view_.TaskChanged(task);
}

void TDownloadQueue::ShowCounts() {
  view_.CountsChanged(InProgress.Count(), Finished.Count());
}

bool TDownloadQueue::AddTask(const std::string& url, const std::string& file_save,
                             const std::string& file_id, const std::string& lrc_file,
                             const std::string& file_name) {
  if (url.empty())
    return false;
  if (InProgress.HasSavePath(file_save)) {
    CurrentPrompter().Ask({"Miravon提示",
                           "要下载的文件 " + file_name + " 已经在下载列表中，不能重复添加！",
                           PromptIcon::kInformation, PromptButtons::kOk});
    return false;
  }
  // The user can still download a finished file again; Cancel or any answer other than Ok refuses
  // the task.
  if (Finished.HasSavePath(file_save) &&
      CurrentPrompter().Ask({"Miravon提示",
                             "要下载的文件 " + file_name + " 已经下载完毕，是否仍要下载？",
                             PromptIcon::kQuestion, PromptButtons::kOkCancel}) != kAnswerOk) {
    return false;
  }
  const std::string file_type = ExtensionOf(file_save);
  const std::int32_t id =
      setup_.dm->AddDownloadTask(url, file_name, file_id, lrc_file, "", file_type, file_save);
  if (id < 0)
    return false;  // the data module has shown its message
  // The table replaced a finished row for the same target: so does the finished list.
  for (TDownTask* done : Finished.Tasks()) {
    if (SamePath(done->FileSave, file_save)) {
      view_.FinishedRemoved(*done);
      Finished.Remove(done);
    }
  }
  TDownTask* task = InProgress.Add(id, 0, lrc_file, "", file_type, file_save, file_name, url,
                                   FileIdNumber(file_id), kTaskWaiting, 0);
  // Without a list entry the new row is deleted again, so the table and the list stay in step.
  if (!task) {
    setup_.dm->DeleteDownloadTask(id);
    ShowCounts();
    return false;
  }
  view_.TaskAdded(*task);
  ShowCounts();
  view_.AddedNotice(FileNamePart(file_save));
  // The timer switches itself off when no unfinished task is left; a new task wakes it.
  if (timer_ && !timer_->enabled())
    timer_->SetEnabled(true);
  return true;
}

void TDownloadQueue::OnTimer() {
  // With no unfinished task there is nothing to schedule: the timer sleeps until AddTask.
  if (InProgress.Count() == 0) {
    if (timer_)
      timer_->SetEnabled(false);
    return;
  }
  if (setup_.logged_in && !setup_.logged_in())
    return;
  // The timer is off while tasks start, because a start can let other events run, and a tick must
  // not run GetFreeTask again inside it.
  if (timer_)
    timer_->SetEnabled(false);
  GetFreeTask();
  if (timer_)
    timer_->SetEnabled(true);
}

void TDownloadQueue::GetFreeTask() {
  ListLock lock(InProgress);
  try {
    // Ids are copied first because starting a task can add or remove tasks, which would break an
    // iteration over the list.
    std::vector<std::int32_t> ids;
    for (const TDownTask* task : InProgress.Tasks())
      ids.push_back(task->Id);
    const int limit = setup_.retry_times;
    // Example with retry_times 3: a failed task with Retries 2 restarts with its old URL. At
    // Retries 3 it waits for the user, and a waiting task with Retries 3 is started with a fresh
    // URL.
    for (const std::int32_t id : ids) {
      // A start may let other events run (a question, a blocking fetch): look again each time.
      if (TDownTask* task = InProgress.FindById(id);
          task && task->State == kTaskFailed && task->Retries < limit)
        StartTask(*task, false);
      if (TDownTask* task = InProgress.FindById(id); task && task->State == kTaskWaiting)
        StartTask(*task, task->Retries == limit);
    }
  } catch (const std::exception& e) {
    // Errors are logged so the timer keeps running; the lock is released as the scope ends.
    WriteLogQuietly(std::string("GetFreeTask ERROR: ") + e.what());
  }
}

DownloadEngine* TDownloadQueue::FreeEngine() {
  for (auto& engine : engines_) {
    if (engine->Tag == 0)
      return engine.get();
  }
  return nullptr;
}

void TDownloadQueue::StartTask(TDownTask& start_task, bool refresh) {
  std::lock_guard lock(start_lock_);
  const std::int32_t id = start_task.Id;
  DownloadEngine* engine = FreeEngine();
  if (!engine) {
    SetState(start_task, kTaskWaiting);
    Changed(start_task);
    return;
  }
  // Stop ensures that no late event from a worker this engine ran before can reach the new task.
  engine->Stop();
  const int limit = setup_.retry_times;
  const int state = start_task.State;
  // A fresh start asks for a new URL: a waiting task under refresh, a read-back task, or a failed
  // task out of retries. A paused task resumes with its stored URL.
  const bool fresh =
      refresh ? state == kTaskWaiting
              : state == kTaskReadBack || (state == kTaskFailed && start_task.Retries >= limit);
  if (fresh) {
    std::optional<std::string> url;
    if (setup_.fetch_song_url)
      url = setup_.fetch_song_url(start_task.FileID);
    if (!url)
      return;  // the exchange has said why; the task keeps its state
    if (url->empty()) {
      CurrentPrompter().Ask(
          {"下载提示", "获取下载地址时出错！", PromptIcon::kError, PromptButtons::kOk});
      return;
    }
    // The fetch may have let the user delete the task or start another one meanwhile.
    TDownTask* still = InProgress.FindById(id);
    if (!still)
      return;
    // A new URL starts a new round of retries.
    still->Retries = 0;
    still->Url = *url;
    setup_.dm->UpdateDownloadUrl(id, *url);
    // The engine chosen earlier may have been taken while the URL was fetched; another free one is
    // looked up.
    if (engine->Tag != 0)
      engine = FreeEngine();
    if (!engine) {
      SetState(*still, kTaskWaiting);
      Changed(*still);
      return;
    }
  }
  TDownTask* found = InProgress.FindById(id);
  if (!found)
    return;
  TDownTask& task = *found;
  engine->Tag = task.Id;
  engine->UrlFile = task.Url;
  SetState(task, kTaskDownloading);
  // StartTick and StartDownload mark where this run began; TaskProgress measures speed from
  // StartTick.
  task.StartTick = Now();
  task.StartDownload = task.Download;
  task.Speed = 0;
  engine->Start(task.Url, task.FileSave);
  Changed(task);
}

void TDownloadQueue::PauseTask(TDownTask& task) {
  for (auto& engine : engines_) {
    if (engine->Tag == task.Id) {
      engine->Stop();
      engine->Tag = 0;
    }
  }
  task.Speed = 0;
  SetState(task, kTaskPaused);
  Changed(task);
}

void TDownloadQueue::MenuStart(TDownTask& task) {
  if (task.State == kTaskDownloading)
    return;
  // With Retries at the limit, GetFreeTask starts the task with refresh set, so it gets a fresh
  // URL.
  task.Retries = setup_.retry_times;
  SetState(task, kTaskWaiting);
  Changed(task);
}

void TDownloadQueue::DoubleClick(TDownTask& task) {
  switch (task.State) {
    case kTaskWaiting:
    case kTaskDownloading:
      PauseTask(task);
      break;
    case kTaskReadBack:
      task.Retries = 5;
      SetState(task, kTaskWaiting);
      Changed(task);
      break;
    case kTaskPaused:
    case kTaskFailed:
      StartTask(task, false);
      break;
    default:
      break;
  }
}

bool TDownloadQueue::DeleteTask(const TDownTask& task) {
  const std::int32_t id = task.Id;
  bool deleted = false;
  // Pointer identity tells an unfinished task from a finished one with the same id.
  if (TDownTask* unfinished = InProgress.FindById(id); unfinished == &task) {
    for (auto& engine : engines_) {
      if (engine->Tag == id) {
        engine->Stop();
        engine->Tag = 0;
      }
    }
    // A table row that cannot be deleted keeps the task and its row (the data layer has said
    // why); the stopped transfer stays paused.
    if (setup_.dm->DeleteDownloadTask(id)) {
      // The bytes of an unfinished download are of no use once its task is gone: the partial
      // file and its validator go with it (a finished song and its lyric stay).
      std::error_code ignored;
      std::filesystem::remove(PartFileName(task.FileSave), ignored);
      std::filesystem::remove(ValidatorFileName(task.FileSave), ignored);
      view_.TaskRemoved(task);
      InProgress.Remove(&task);
      deleted = true;
    } else if (unfinished->State == kTaskDownloading) {
      SetState(*unfinished, kTaskPaused);
      Changed(*unfinished);
    }
  } else if (TDownTask* finished = Finished.FindById(id); finished == &task) {
    if (setup_.dm->DeleteDownloadTask(id)) {
      view_.FinishedRemoved(task);
      Finished.Remove(&task);
      deleted = true;
    }
  }
  ShowCounts();
  return deleted;
}

TDownTask* TDownloadQueue::TaskOf(const DownloadEngine& engine) const {
  // Tag 0 means the engine serves no task; events that arrive after the task was freed are
  // ignored.
  if (engine.Tag == 0)
    return nullptr;
  return InProgress.FindById(static_cast<std::int32_t>(engine.Tag));
}

void TDownloadQueue::TaskProgress(DownloadEngine& engine, std::int64_t readed, std::int64_t total,
                                  std::int64_t on_disk) {
  TDownTask* task = TaskOf(engine);
  if (!task)
    return;
  task->FileSize = total;
  task->Download = on_disk;
  const std::int64_t seconds = (Now() - task->StartTick) / 1000;
  // Bytes per whole second of this run: 600000 bytes after 3000 ms give 200000. Within the first
  // second the speed keeps its old value, which also avoids dividing by zero.
  if (seconds > 0)
    task->Speed = readed / seconds;
  Changed(*task);
}

void TDownloadQueue::TaskError(DownloadEngine& engine) {
  if (TDownTask* task = TaskOf(engine)) {
    engine.Stop();
    // Retries stops at retry_times, which is what makes GetFreeTask stop restarting the task.
    if (task->Retries < setup_.retry_times)
      ++task->Retries;
    task->Speed = 0;
    SetState(*task, kTaskFailed);
    Changed(*task);
  }
  // The engine is freed even when its task has gone, so it can be given to the next task.
  engine.Tag = 0;
}

void TDownloadQueue::TaskDone(DownloadEngine& engine, const std::string& file_name,
                              std::int64_t to_recv_size, std::int64_t /*file_size*/) {
  TDownTask* task = TaskOf(engine);
  if (!task) {
    engine.Tag = 0;
    return;
  }
  // Taken now: the name may belong to the task, which goes below.
  const std::string done_name = FileNamePart(file_name);
  task->FileSize = to_recv_size;
  task->Download = to_recv_size;
  // Set directly, not through SetState: MarkDownloadState below writes the state and sizes in one
  // call.
  task->State = kTaskFinished;
  task->Speed = 0;
  const TDownTask* copy = Finished.Add(task->Id, task->FileSize, task->LrcFile, task->LrcUrl,
                                       task->FileType, task->FileSave, task->FileName, task->Url,
                                       task->FileID, kTaskFinished, task->Download);
  setup_.dm->MarkDownloadState(task->Id, kTaskFinished, task->FileSize, task->FileSize);
  FileFinishedSong(*task);
  view_.TaskRemoved(*task);
  // After Remove the task is gone; only copy and done_name are used after this line.
  InProgress.Remove(task);
  if (copy)
    view_.FinishedAdded(*copy);
  ShowCounts();
  view_.DoneNotice(done_name);
  engine.Tag = 0;
}

void TDownloadQueue::FileFinishedSong(const TDownTask& task) {
  TMp3Info info(task.FileSave);
  info.ReadInfo();  // a file that cannot be read is filed with empty texts
  TFinishedSong song;
  song.FileType = task.FileType;
  song.FileName = task.FileName;
  song.FileSave = task.FileSave;
  song.LrcFile = task.LrcFile;
  song.Singers = info.texts().artist;
  song.Pop = info.genre_as_read();
  song.Disc = info.texts().album;
  // Milliseconds are truncated to whole seconds: 215900 ms gives 215.
  song.MusicLength = static_cast<std::int32_t>(info.duration_ms() / 1000);
  if (setup_.dm->FileFinishedSong(song) == TDm::FileResult::kFiled)
    view_.DownloadedSongsChanged(setup_.dm->CountDownloadedSongs());
}

}  // namespace miravon
