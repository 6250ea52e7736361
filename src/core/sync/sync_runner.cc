#include "core/sync/sync_runner.h"

#include <sys/stat.h>

#include "core/ports/prompter.h"

namespace miravon {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SyncRunner::SyncRunner(MainThreadQueue& main, SyncRunHooks hooks, CopyFileSystem& fs)
    : hooks_(std::move(hooks)),
      tasks_(std::make_unique<BackgroundTasks>(main)),
      worker_(std::make_unique<CopyWorker>(main, fs)) {}

SyncRunner::~SyncRunner() {
  // The worker stops first (it may be writing); then the tag reader.
  worker_.reset();
  tasks_.reset();
}

void SyncRunner::Start(const std::vector<SyncEntry>& entries, const std::string& folder,
                       bool fill_list) {
  if (running_)
    return;
  entries_ = entries;
  folder_ = WithTrailingSlash(folder);
  fill_list_ = fill_list;
  running_ = true;
  cancel_ = false;
  index_ = 0;
  handled_ = 0;
  done_ = 0;
  checked_ = Summarize(entries_).count;
  Next();
}

void SyncRunner::Cancel() {
  if (!running_)
    return;
  cancel_ = true;
  worker_->Cancel();
}

void SyncRunner::Next() {
  while (index_ < entries_.size() && !cancel_) {
    const SyncEntry& e = entries_[index_];
    if (!e.checked) {
      ++index_;
      continue;
    }
    auto set_status = [&](const char* status) {
      if (hooks_.status)
        hooks_.status(e.id, status);
    };
    set_status(kSyncRunning);
    target_ = folder_ + NameOf(e.path);
    overwrite_ = false;
    // A file synced onto itself is found by its identity, before anyone is asked to
    // overwrite it with itself.
    if (IsSameFile(e.path, target_)) {
      set_status(kSyncSameFile);
      EntryDone();
      continue;
    }
    if (Exists(target_)) {
      const int answer = CurrentPrompter().Ask({"确认信息", OverwriteQuestion(DisplayName(target_)),
                                                PromptIcon::kQuestion, PromptButtons::kYesNo});
      // The answer may have taken a while: a cancel given meanwhile ends the sync here.
      if (cancel_)
        break;
      // The file is left as it was: the entry is finished but nothing was copied, so the
      // summary ("同步了 N 个项目") does not count it.
      if (answer != kAnswerYes) {
        set_status(kSyncSkipped);
        EntryDone();
        continue;
      }
      overwrite_ = true;
    }
    if (hooks_.file_line)
      hooks_.file_line("正在同步 " + e.name);
    file_percent_ = -1;
    CopyJob job;
    job.source = e.path;
    job.target = target_;
    job.overwrite = overwrite_;
    job.on_progress = [this](int percent, std::int64_t, std::int64_t) { file_percent_ = percent; };
    job.on_done = [this](CopyResult result, int) { SongCopied(result); };
    worker_->Submit(std::move(job));
    return;  // on with SongCopied
  }
  Finish();
}

void SyncRunner::SongCopied(CopyResult result) {
  const SyncEntry& e = entries_[index_];
  if (result != CopyResult::kCopied) {
    if (hooks_.status)
      hooks_.status(e.id, kSyncFailed);
    AfterCopy({});
    return;
  }
  ++done_;
  if (hooks_.status)
    hooks_.status(e.id, kSyncDone);
  if (e.lyric_path.empty() || IsServicePath(e.lyric_path) || cancel_) {
    AfterCopy({});
    return;
  }
  CopyJob job;
  job.source = e.lyric_path;
  job.target = TargetLyricPath(folder_, e.path);
  job.overwrite = overwrite_;
  job.on_done = [this](CopyResult r, int) { LyricCopied(r); };
  worker_->Submit(std::move(job));
}

void SyncRunner::LyricCopied(CopyResult result) {
  const SyncEntry& e = entries_[index_];
  AfterCopy(result == CopyResult::kCopied ? TargetLyricPath(folder_, e.path) : std::string());
}

void SyncRunner::AfterCopy(const std::string& lyric) {
  // Only a song whose file is in the target folder is stored: a failed copy adds no row that
  // points at nothing.
  if (!fill_list_ || !hooks_.store_song || !Exists(target_)) {
    EntryDone();
    Next();
    return;
  }
  const std::string source = entries_[index_].path;
  const std::string target = target_;
  tasks_->Run<TSongRecord>(
      [source, target, lyric] { return SyncedSongRecord(source, target, lyric); },
      [this](TSongRecord song) {
        hooks_.store_song(song);
        EntryDone();
        Next();
      });
}

void SyncRunner::EntryDone() {
  ++index_;
  // The bar follows the entries dealt with (copied, left as they were or failed), so it is full
  // at the end of a sync that ran to its end.
  ++handled_;
  if (hooks_.progress)
    hooks_.progress(ProgressPosition(handled_, checked_), ProgressText(handled_, checked_));
}

void SyncRunner::Finish() {
  if (!running_)
    return;
  running_ = false;
  file_percent_ = -1;
  if (hooks_.finished)
    hooks_.finished(checked_, done_);
}

}  // namespace miravon
