#include "core/sync/sync_runner.h"

#include <sys/stat.h>

#include "core/base/app_paths.h"
#include "core/metadata/cue_album.h"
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

SyncRunner::SyncRunner(MainThreadQueue& main, BackgroundRunner& background, SyncRunHooks hooks,
                       CopyFileSystem& fs)
    : hooks_(std::move(hooks)),
      tasks_(std::make_unique<BackgroundTasks>(main, background)),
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
  lyrics_folder_ = Paths().LrcDir;
  albums_.clear();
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
    if (!entries_[index_].checked) {
      ++index_;
      continue;
    }
    if (StartEntry())
      return;  // on when its step ends
  }
  Finish();
}

bool SyncRunner::StartEntry() {
  const SyncEntry& e = entries_[index_];
  if (hooks_.status)
    hooks_.status(e.id, kSyncRunning);
  overwrite_ = false;
  const std::string source = SyncSourceFile(e.path);
  track_ = source != e.path;
  target_ = folder_ + NameOf(source);
  target_song_ = track_ ? target_ + e.path.substr(source.size()) : target_;
  if (!track_) {
    files_ = FilesToSync(e.path, e.lyric_path, lyrics_folder_);  // reads nothing for a song
    return BeginCopy();
  }
  // A track's sheet and lyric are read off the main thread.
  tasks_->Run<SyncFiles>([path = e.path, lyric = e.lyric_path,
                          lyrics = lyrics_folder_] { return FilesToSync(path, lyric, lyrics); },
                         [this](SyncFiles files) {
                           files_ = std::move(files);
                           if (cancel_) {
                             Next();  // ends the sync
                             return;
                           }
                           const auto known = albums_.find(files_.source);
                           if (known != albums_.end()) {
                             TrackOfKnownAlbum(known->second);
                             return;
                           }
                           if (!BeginCopy())
                             Next();
                         });
  return true;
}

bool SyncRunner::BeginCopy() {
  const SyncEntry& e = entries_[index_];
  auto set_status = [&](const char* status) {
    if (hooks_.status)
      hooks_.status(e.id, status);
  };
  // A file synced onto itself is found by its identity, before anyone is asked to
  // overwrite it with itself.
  if (IsSameFile(files_.source, target_)) {
    set_status(kSyncSameFile);
    if (track_)
      albums_[files_.source] = {kSyncSameFile, false, false};
    EntryDone();
    return false;
  }
  if (Exists(target_)) {
    const int answer = CurrentPrompter().Ask({"确认信息", OverwriteQuestion(DisplayName(target_)),
                                              PromptIcon::kQuestion, PromptButtons::kYesNo});
    // The answer may have taken a while: a cancel given meanwhile ends the sync here.
    if (cancel_)
      return false;
    // The file is left as it was: the entry is finished but nothing was copied, so the
    // summary ("同步了 N 个项目") does not count it.
    if (answer != kAnswerYes) {
      set_status(kSyncSkipped);
      if (track_)
        albums_[files_.source] = {kSyncSkipped, false, false};
      EntryDone();
      return false;
    }
    overwrite_ = true;
  }
  if (hooks_.file_line)
    hooks_.file_line("正在同步 " + e.name);
  file_percent_ = -1;
  CopyJob job;
  job.source = files_.source;
  job.target = target_;
  job.overwrite = overwrite_;
  job.on_progress = [this](int percent, std::int64_t, std::int64_t) { file_percent_ = percent; };
  job.on_done = [this](CopyResult result, int) { SongCopied(result); };
  worker_->Submit(std::move(job));
  return true;  // on with SongCopied
}

void SyncRunner::TrackOfKnownAlbum(const AlbumOutcome& outcome) {
  // The album file was dealt with for an earlier track: this one shares its outcome.
  if (!outcome.copied) {
    if (hooks_.status)
      hooks_.status(entries_[index_].id, outcome.status);
    EntryDone();
    Next();
    return;
  }
  overwrite_ = outcome.overwrite;
  SongPlaced();
}

void SyncRunner::SongCopied(CopyResult result) {
  if (result != CopyResult::kCopied) {
    CopyFailed();
    return;
  }
  if (!track_) {
    // A song file listed whole may be an album file: its sheet, looked for off the main thread,
    // goes with it (without it the copy would be one long song).
    tasks_->Run<std::string>([source = files_.source] { return AlbumSheetOf(source); },
                             [this](std::string sheet) {
                               files_.sheet = std::move(sheet);
                               if (files_.sheet.empty() || cancel_) {
                                 SongPlaced();
                                 return;
                               }
                               CopySheet();
                             });
    return;
  }
  if (files_.sheet.empty()) {
    albums_[files_.source] = {kSyncDone, true, overwrite_};
    SongPlaced();
    return;
  }
  CopySheet();
}

void SyncRunner::CopyFailed() {
  if (track_)
    albums_[files_.source] = {kSyncFailed, false, false};
  if (hooks_.status)
    hooks_.status(entries_[index_].id, kSyncFailed);
  AfterCopy({});
}

void SyncRunner::CopySheet() {
  // The sheet belongs to the album copied just now: a sheet of that name in the target folder
  // would describe another file, so it is replaced without a second question.
  CopyJob job;
  job.source = files_.sheet;
  job.target = folder_ + NameOf(files_.sheet);
  job.overwrite = true;
  job.on_done = [this](CopyResult r, int) { SheetCopied(r); };
  worker_->Submit(std::move(job));
}

void SyncRunner::SheetCopied(CopyResult result) {
  if (result != CopyResult::kCopied) {
    // Without its sheet the album's copy would not list its tracks.
    CopyFailed();
    return;
  }
  if (track_)
    albums_[files_.source] = {kSyncDone, true, overwrite_};
  SongPlaced();
}

void SyncRunner::SongPlaced() {
  ++done_;
  if (hooks_.status)
    hooks_.status(entries_[index_].id, kSyncDone);
  CopyLyric();
}

void SyncRunner::CopyLyric() {
  if (files_.lyric.empty() || IsServicePath(files_.lyric) || cancel_) {
    AfterCopy({});
    return;
  }
  CopyJob job;
  job.source = files_.lyric;
  job.target = folder_ + files_.lyric_name;
  job.overwrite = overwrite_;
  job.on_done = [this](CopyResult r, int) { LyricCopied(r); };
  worker_->Submit(std::move(job));
}

void SyncRunner::LyricCopied(CopyResult result) {
  AfterCopy(result == CopyResult::kCopied ? folder_ + files_.lyric_name : std::string());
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
  const std::string target = target_song_;
  // An album file copied whole (with its sheet beside it, or one in its tag) goes into the list
  // as its tracks, as it would when added there.
  const bool album = !track_;
  tasks_->Run<std::vector<TSongRecord>>(
      [source, target, lyric, album] {
        const std::vector<std::string> paths =
            album ? ExpandCueAlbums({target}) : std::vector<std::string>{target};
        std::vector<TSongRecord> songs;
        songs.reserve(paths.size());
        for (const std::string& path : paths)
          songs.push_back(SyncedSongRecord(source, path, path == target ? lyric : std::string()));
        return songs;
      },
      [this](const std::vector<TSongRecord>& songs) {
        for (const TSongRecord& song : songs)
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
