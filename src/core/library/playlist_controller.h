// PlaylistController: the playlist window's logic without widgets. It fills and edits the play
// queues (the now-playing queue, which it is given, and the list shown, which it owns), makes the
// database calls of every list operation, keeps the record being played, and adds files and
// folders with their song information read off the main thread. The window shows what it holds
// and calls it; playback is reached through PlaylistPlayback, which the composition root binds.
//
// Threads: everything here runs on the main thread except the body of an adding job. A job
// reads song files on its own worker thread (one at a time) and hands the records back in
// batches through the MainThreadQueue, in order; the queues, the database calls, the observer
// and the playback port are touched only on the main thread, when a batch arrives. The worker
// shares nothing with the main thread but the paths it was given (copied) and the job's
// cancellation flag. Destroying the controller cancels the job and waits for the worker to end
// (it stops between two files); batches still waiting in the main loop then find the job
// cancelled and are dropped.
//
// The busy guard: while a job runs or waits, busy() is true. The window refuses its own list
// operations then; files dropped or handed over to be played (AddDroppedFiles, AddAndPlay) are
// queued and run in turn after the running job.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/library/play_queue.h"
#include "core/library/playlist_rules.h"
#include "core/ports/main_thread.h"

namespace miravon {

class TDm;

// What the playlist needs from playback.
class PlaylistPlayback {
 public:
  virtual ~PlaylistPlayback() = default;
  // Plays an entry of the now-playing queue: it becomes current, its path, lyric and title are
  // taken.
  virtual void PlayEntry(TSongRecord* entry) = 0;
  virtual void PlayPath(const std::string& path) = 0;
  virtual void Stop() = 0;
  // Plays when stopped or paused, pauses when playing (the Space key without a main window).
  virtual void PlayPause() = 0;
  virtual std::string CurrentPath() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual bool IsPlaying() const = 0;
  // The song being played got a lyric file.
  virtual void LyricAttached(const std::string& lrc_path) = 0;
  // The tags of a song file were rewritten: playback's own entries and, when it is the song
  // played, its title follow.
  virtual void TagsEdited(const std::string& path, const TSongTags& tags) = 0;
};

// What the window hears from the controller (all on the main thread).
class PlaylistObserver {
 public:
  virtual ~PlaylistObserver() = default;
  // A record of queue (every record when record is nullptr) is about to be freed: rows showing
  // it must go first.
  virtual void RecordsGoing(const TMusicFileList& queue, const TSongRecord* record) = 0;
  // An adding job appended songs to queue.
  virtual void SongsAdded(TMusicFileList& queue) = 0;
  // The now-playing queue gained, lost or reordered entries.
  virtual void NowPlayingChanged() = 0;
  // busy() changed.
  virtual void BusyChanged(bool busy) = 0;
};

class PlaylistController {
 public:
  // How many read songs a batch carries at most; a slow file sends what was read before it.
  static constexpr std::size_t kBatchSongs = 128;

  PlaylistController(TDm& dm, TMusicFileList& now_playing, PlaylistObserver& observer,
                     MainThreadQueue& main);
  ~PlaylistController();
  PlaylistController(const PlaylistController&) = delete;
  PlaylistController& operator=(const PlaylistController&) = delete;

  void SetPlayback(PlaylistPlayback* playback) noexcept { playback_ = playback; }
  PlaylistPlayback* playback() const noexcept { return playback_; }

  TMusicFileList& NowPlaying() noexcept { return now_playing_; }
  TMusicFileList& ShownList() noexcept { return shown_list_; }
  // The now-playing entry being played, or nullptr.
  TSongRecord* PlayingRecord() const noexcept { return playing_; }
  // Only an entry of the now-playing queue can be the playing record.
  void SetPlayingRecord(TSongRecord* record) noexcept;
  std::string PlayingPath() const;
  // The player's current path, or the playing record's without a player.
  std::string CurrentPath() const;
  bool PlayerPlaying() const;

  ViewKind view_kind() const noexcept { return view_kind_; }
  void set_view_kind(ViewKind kind) noexcept { view_kind_ = kind; }
  bool busy() const noexcept { return running_ != nullptr || !waiting_.empty(); }

  // --- Start and end ---

  // Fills the now-playing queue from History and queues the program's argument when it is an
  // audio file, marking it as playing; an album file with a CUE sheet is queued as its tracks,
  // the first marked. The path marked (the trimmed argument, or its first track), else empty.
  std::string LoadNowPlaying(const std::string& command_line_file);
  // The now-playing entry with that exact path becomes the cursor position, the playing record
  // and the player's title. The entry, or nullptr.
  TSongRecord* SelectPlayingPath(const std::string& path);
  // Stores the now-playing songs' known lengths in every list. Runs once.
  void StoreLengths();

  // --- Views ---

  // The list shown from a stored list; false when the reading failed (the message was shown;
  // what was read is kept).
  bool LoadStoredList(std::int32_t list_id);
  // The list shown from copies of a service list's songs.
  void LoadServiceList(const std::vector<TSongRecord>& songs);
  // Empties a queue, telling the observer first.
  void ClearQueue(TMusicFileList& queue);

  // --- Lists ---

  // A new user list; its id (above 0) or -1.
  std::int32_t CreateList(const std::string& name);
  enum class RenameResult { kKept, kTaken, kFailed, kRenamed };
  // Renames a list to new_name, trimmed. kKept for an empty name or an unchanged one; kTaken
  // (the message asked here) when another list has it.
  RenameResult RenameList(std::int32_t list_id, const std::string& old_name,
                          const std::string& new_name);
  bool DeleteList(std::int32_t list_id);

  // --- Songs ---

  // Plays a song of the rows: it joins the now-playing queue (with a History row) unless there,
  // becomes the playing record and the queue's cursor, and plays.
  void PlaySong(const TSongRecord& song);
  // Deletes songs from the list of a view: from the now-playing queue with their History rows,
  // or from the list shown with their own list rows.
  void RemoveSongs(const std::vector<TSongRecord>& songs, ViewKind view);
  // Puts songs into the now-playing queue (no History row) or a stored list.
  // move: a drag onto a list node moves the songs' rows; otherwise (the add-to menu) they are
  // copied and their lists keep them. A list, and the now-playing queue, hold a file once.
  void PutSongs(const std::vector<TSongRecord>& songs, std::int32_t list_id, bool to_now_playing,
                bool move = false);
  // Rewrites the order of the queue a view shows from the rows, and puts its cursor on the
  // playing record. False when the view keeps no order or the rows are not that queue's.
  bool SyncOrder(ViewKind view, const std::vector<TSongRecord*>& rows);
  // Stores a chosen lyric file for a song (copied into the lyrics folder for a folder song) and
  // refreshes its entries. True when the song is the one the player has: its lyric changed.
  bool AttachLyrics(const std::string& song_path, const std::string& lrc_path);
  // The tags of a song file were saved: every stored row of the file (every list and History),
  // its entries in the now-playing queue and the list shown, and playback take them, whichever
  // view the edit came from. False when the rows could not be stored (the message was shown);
  // the queues take the tags all the same, since the file holds them.
  bool ApplyTagEdits(const std::string& path, const TSongTags& tags);
  // Whether rows beginning with first_row (nullptr when there are none) show queue, so that the
  // songs an adding job appends to it join them: rows of that queue, or no rows while the view
  // is one that queue fills (the now-playing view, or a folder or stored list for the list
  // shown).
  bool RowsShowQueue(const TMusicFileList& queue, const TSongRecord* first_row) const;
  // The song menu's facts, from the selected songs and the focused one.
  SongMenuFacts MenuFacts(const std::vector<const TSongRecord*>& selected,
                          const TSongRecord* focused, bool add_enabled_by_tree,
                          bool flash_loaded) const;

  // --- Adding files (off the main thread) ---

  // Fills a queue from files, which replace its songs; when store_list_id is 0 or more, the
  // songs are also stored in that list and their records take the new rows' ids. done runs on
  // the main thread when every song is in. Refused (false) while busy.
  bool AddFiles(const std::vector<std::string>& paths, TMusicFileList& queue,
                std::int32_t store_list_id, std::function<void()> done);
  // The list shown becomes the audio files of a folder, in the folder's listing order. Refused
  // (false) while busy.
  bool ShowFolder(const std::string& folder, std::function<void()> done);
  // Files dropped on the main window join the now-playing queue (and the stored list
  // store_list_id when 0 or more; the queue's records keep their own ids). Queued while busy.
  void AddDroppedFiles(const std::vector<std::string>& paths, std::int32_t store_list_id,
                       std::function<void()> done);
  // AddDroppedFiles, then plays the first path. Nothing for an empty list. Queued while busy.
  void AddAndPlay(const std::vector<std::string>& paths, std::int32_t store_list_id,
                  std::function<void()> done);

 private:
  enum class JobKind { kAddFiles, kFolder, kDrop };
  struct ReadSong {
    TSongRecord song;
    bool tagged = false;
    bool missing = false;
  };
  struct Job {
    JobKind kind = JobKind::kAddFiles;
    std::vector<std::string> paths;         // or the folder, for kFolder
    std::optional<std::string> first_song;  // the first song read, list files opened
    TMusicFileList* queue = nullptr;
    std::int32_t store_list_id = -1;
    bool play_first = false;
    std::function<void()> done;
    // Shared with the worker and the batches waiting in the main loop.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::size_t next_index = 0;  // the position of the next song to arrive
  };

  void Enqueue(std::unique_ptr<Job> job);
  void StartNextJob();
  struct Batch {
    std::vector<ReadSong> songs;
    bool last = false;
    // With the first batch: the first song of the job once list files are opened, the one a
    // drop to be played plays (empty when there is none).
    std::optional<std::string> first_song;
  };
  // A batch from the worker; batches are taken in order, and one that arrives while another is
  // taken (a message box runs the loop) waits behind it.
  void Receive(Batch batch);
  // False when the controller went meanwhile.
  bool TakeBatch(Batch& batch);
  void FinishJob();
  void StoreInList(std::int32_t list_id, std::vector<TSongRecord>& pending, bool take_ids,
                   TMusicFileList& queue);
  void RemoveFromQueue(TMusicFileList& queue, TSongRecord* record);
  void PlayFirstDropped(const std::string& first);

  TDm& dm_;
  TMusicFileList& now_playing_;
  PlaylistObserver& observer_;
  MainThreadQueue& main_;  // posted to from the worker thread
  PlaylistPlayback* playback_ = nullptr;
  TMusicFileList shown_list_;
  TSongRecord* playing_ = nullptr;
  ViewKind view_kind_ = ViewKind::kNowPlaying;
  bool lengths_stored_ = false;

  std::unique_ptr<Job> running_;
  std::deque<std::unique_ptr<Job>> waiting_;
  std::thread worker_;
  std::deque<Batch> inbox_;
  bool taking_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace miravon
