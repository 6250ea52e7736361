// The download queue: the unfinished and finished task lists, three engines, the scheduler
// that puts waiting and failed tasks on free engines with its retry and fresh-address rules,
// the engines' event handlers, and the filing of a finished song under "下载歌曲". This is the
// rule half of the download window; the window shows what the view is told.
//
// Threads: everything here runs on the main thread, where the engines raise their events. The
// lists' locks and the start lock are recursive and only guard against re-entry while a modal
// box or a blocking fetch inside a pass lets other events run; for that reason every pass works
// on a snapshot of task ids and looks each task up again after anything that may re-enter.
//
// Persistence: an unfinished task is written to the table whenever its state changes (and its
// address when a fresh one is fetched), not only at the end, so that a crash or a kill loses no
// task and no state.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/download/download_engine.h"
#include "core/download/download_task.h"
#include "core/ports/timer.h"

namespace miravon {

class TDm;

// What the download window shows of the queue. Every call comes on the main thread; the task
// given is valid only during the call.
class DownloadView {
 public:
  virtual ~DownloadView() = default;
  virtual void TaskAdded(const TDownTask& /*task*/) {}
  // The task's row shows its state's word and picture (LookOf), its size, bytes and speed.
  virtual void TaskChanged(const TDownTask& /*task*/) {}
  // The row of an unfinished task goes (finished or deleted).
  virtual void TaskRemoved(const TDownTask& /*task*/) {}
  virtual void FinishedAdded(const TDownTask& /*task*/) {}
  virtual void FinishedRemoved(const TDownTask& /*task*/) {}
  virtual void CountsChanged(std::size_t /*unfinished*/, std::size_t /*finished*/) {}
  // The small notices: file name part + " 添加到下载列表" / " 下载完成" (the window picks the
  // small notice or the sliding one, and none while it shows the download view).
  virtual void AddedNotice(const std::string& /*file_name_part*/) {}
  virtual void DoneNotice(const std::string& /*file_name_part*/) {}
  // The song count of "下载歌曲" changed (the playlist window's caption).
  virtual void DownloadedSongsChanged(std::int32_t /*count*/) {}
};

struct DownloadQueueSetup {
  TDm* dm = nullptr;                                             // required
  std::function<std::unique_ptr<DownloadEngine>()> make_engine;  // required, called three times
  TimerFactory make_timer;                                       // none: the owner calls OnTimer
  std::function<bool()> logged_in;                               // none: always logged in
  // A fresh address for a song: nullopt when the exchange failed or the user declined (the
  // exchange has shown why); an empty text when the service gave none.
  std::function<std::optional<std::string>(std::int32_t file_id)> fetch_song_url;
  std::function<std::int64_t()> now_ms;  // none: the steady clock
  int retry_times = 5;
  DownloadView* view = nullptr;  // none: nothing is shown
};

class TDownloadQueue {
 public:
  static constexpr std::size_t kEngines = 3;

  // The start-up: creates the engines and the timer, and reads the tasks back from the table
  // (finished ones to Finished, every other one to InProgress in state -1).
  explicit TDownloadQueue(DownloadQueueSetup setup);
  // The shut-down: stops the timer and the engines, writes every unfinished task to the table.
  ~TDownloadQueue();
  TDownloadQueue(const TDownloadQueue&) = delete;
  TDownloadQueue& operator=(const TDownloadQueue&) = delete;

  // A new task; false when nothing was added (see the messages in the .cc).
  bool AddTask(const std::string& url, const std::string& file_save, const std::string& file_id,
               const std::string& lrc_file, const std::string& file_name);
  // One scheduling pass over InProgress.
  void GetFreeTask();
  // The timer's work: one pass when logged in, with the timer off during the pass. With no
  // unfinished task the timer stops instead; AddTask starts it again.
  void OnTimer();
  void StartTask(TDownTask& task, bool refresh);
  void PauseTask(TDownTask& task);
  bool HasUnfinished() const { return InProgress.Count() > 0; }

  // The user's commands of the download window.
  // Start from the menu: any state but downloading waits again for a fresh address.
  void MenuStart(TDownTask& task);
  // Double click on an unfinished task.
  void DoubleClick(TDownTask& task);
  // Removes the task, its row and its table row; a running transfer stops first. An unfinished
  // task's partial file and validator record are removed with it; a finished song and its lyric
  // stay on disk. False (and the task kept) when the table row could not be deleted.
  bool DeleteTask(const TDownTask& task);

  // The engines' events (public for the tests of each transition).
  void TaskProgress(DownloadEngine& engine, std::int64_t readed, std::int64_t total,
                    std::int64_t on_disk);
  void TaskDone(DownloadEngine& engine, const std::string& file_name, std::int64_t to_recv_size,
                std::int64_t file_size);
  void TaskError(DownloadEngine& engine);

  DownloadEngine& Engine(std::size_t index) { return *engines_[index]; }
  RepeatingTimer* Timer() { return timer_.get(); }

  TDownFileList InProgress;
  TDownFileList Finished;

 private:
  void Load();
  void SetState(TDownTask& task, int state);
  void Persist(const TDownTask& task);
  void Changed(const TDownTask& task);
  void ShowCounts();
  void FileFinishedSong(const TDownTask& task);
  TDownTask* TaskOf(const DownloadEngine& engine) const;
  DownloadEngine* FreeEngine();
  std::int64_t Now() const;

  DownloadQueueSetup setup_;
  DownloadView no_view_;
  DownloadView& view_;
  std::array<std::unique_ptr<DownloadEngine>, kEngines> engines_;
  std::unique_ptr<RepeatingTimer> timer_;
  std::recursive_mutex start_lock_;
};

}  // namespace miravon
