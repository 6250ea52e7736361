// One sync of the sync window: the checked entries of the source side are copied, one after
// the other, into the target folder with their lyric files, asking before a file is
// overwritten; in the direction device to computer each copied song is also stored in a list.
// A track of a CUE sheet ("…/album.flac/03") copies its album file, once per sync whatever the
// number of its tracks checked, with the album's sheet when it lies beside the file, and each
// track's lyric; the later tracks share the first one's outcome (copied, left or failed), and
// every track whose album reached the target counts as a song synced. An album file listed whole
// (as the player's files are) takes its sheet along too, and goes into a filled list as its
// tracks.
// The copies run on the copy worker's thread; each step's result comes back on the main
// thread, where the next step starts, so the window stays live and its cancel works.
//
// Threads: everything here runs on the main thread. The runner owns its copy worker and its
// queue of background tasks (on the program's background runner), and destroying it stops both
// before any callback could reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/library/song_record.h"
#include "core/ports/main_thread.h"
#include "core/sync/background_tasks.h"
#include "core/sync/copy_worker.h"
#include "core/sync/sync_rules.h"

namespace miravon {

struct SyncRunHooks {
  // An entry's status changed (the entry is named by its id).
  std::function<void(int id, const std::string& status)> status;
  // The window's file line.
  std::function<void(const std::string& text)> file_line;
  // After each entry: the bar's position and the percentage text.
  std::function<void(int position, const std::string& text)> progress;
  // A copied song to store in the chosen list (only when a list is filled).
  std::function<void(const TSongRecord& song)> store_song;
  // The sync ended (after the last entry or a cancel): done is the number of songs copied.
  std::function<void(int checked, int done)> finished;
};

class SyncRunner {
 public:
  // main and background outlive the runner.
  SyncRunner(MainThreadQueue& main, BackgroundRunner& background, SyncRunHooks hooks,
             CopyFileSystem& fs = CopyFileSystem::Real());
  ~SyncRunner();
  SyncRunner(const SyncRunner&) = delete;
  SyncRunner& operator=(const SyncRunner&) = delete;

  // Starts a sync of the checked entries into folder (the entries are copied: later changes of
  // the window's lists do not reach a running sync). Nothing when one runs already.
  void Start(const std::vector<SyncEntry>& entries, const std::string& folder, bool fill_list);
  // Stops the running copy (which leaves no partial file) and ends the sync after it.
  void Cancel();
  bool running() const noexcept { return running_; }
  int checked() const noexcept { return checked_; }
  int done() const noexcept { return done_; }

  // The per-file percentage of the copy running now (-1 before its first chunk).
  int file_percent() const noexcept { return file_percent_; }

 private:
  // What became of an album file in this sync, for its later tracks.
  struct AlbumOutcome {
    const char* status = kSyncFailed;
    bool copied = false;
    bool overwrite = false;
  };

  void Next();
  // Starts the current entry; false when it was finished at once (nothing to copy).
  bool StartEntry();
  // With files_ known: asks, then copies the song. false when it was finished at once.
  bool BeginCopy();
  void TrackOfKnownAlbum(const AlbumOutcome& outcome);
  void SongCopied(CopyResult result);
  // The song (or its album's sheet) could not be copied: its row and its album say so.
  void CopyFailed();
  void CopySheet();
  void SheetCopied(CopyResult result);
  void SongPlaced();
  void CopyLyric();
  void LyricCopied(CopyResult result);
  void AfterCopy(const std::string& lyric);
  void EntryDone();
  void Finish();

  SyncRunHooks hooks_;
  std::vector<SyncEntry> entries_;
  std::string folder_;
  bool fill_list_ = false;
  bool running_ = false;
  bool cancel_ = false;
  std::size_t index_ = 0;
  int checked_ = 0;
  int handled_ = 0;  // checked entries dealt with, whatever the outcome
  int done_ = 0;     // songs copied
  int file_percent_ = -1;
  std::string target_;       // where the song file goes
  std::string target_song_;  // the path the copied song is listed by (a track path for tracks)
  bool overwrite_ = false;
  bool track_ = false;  // the current entry is a track of a CUE sheet
  SyncFiles files_;
  std::string lyrics_folder_;
  std::map<std::string, AlbumOutcome> albums_;  // album file -> its outcome in this sync
  // Last: they go first, so no callback reaches a runner being destroyed.
  std::unique_ptr<BackgroundTasks> tasks_;
  std::unique_ptr<CopyWorker> worker_;
};

}  // namespace miravon
