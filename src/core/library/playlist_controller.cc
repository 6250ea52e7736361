/*
 * Ties the song database, the now-playing queue, a second queue for the shown list or folder, and
 * the player together. Playing, removing, moving, reordering, tagging and attaching lyrics change
 * the database and both queues on the calling thread, then tell the observer. Adding files runs as
 * jobs. waiting_ holds them, and StartNextJob runs one at a time on a worker thread, which reads
 * files into batches posted through the main-thread queue. Receive and TakeBatch add those batches
 * to the target queue and may store them in a list. FinishJob then plays the first dropped song,
 * runs the done callback and starts the next job.
 */
#include "core/library/playlist_controller.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/song_formats.h"
#include "core/base/utilities.h"
#include "core/library/database.h"
#include "core/library/list_file.h"
#include "core/lyrics/lyric_lookup.h"
#include "core/metadata/cue_album.h"
#include "core/playback/play_object.h"
#include "core/playback/playback_control.h"
#include "core/ports/prompter.h"
#include "core/text/natural_order.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Songs stored per transaction while files are added.
constexpr std::size_t kStoreChunk = 500;
// A batch goes out at the latest this long after the previous one, so that songs read before a
// slow file show while it is read.
constexpr auto kBatchInterval = std::chrono::milliseconds(100);

// The audio files directly in a folder (names containing ".MP3", ".WAV" or ".WMA", any case, or
// ending in the extension of another song format), in
// natural order of their names. Runs on the worker: it lets no window events run.
std::vector<std::string> ListFolderAudio(const std::string& folder_path,
                                         const std::atomic<bool>& cancelled) {
  std::vector<std::string> files;
  const std::string folder = WithTrailingSlash(folder_path);
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened gives an empty list, not an error.
  if (dir == nullptr)
    return files;
  while (const dirent* entry = ::readdir(dir)) {
    // Checked for each entry, so a cancelled job stops listing a large folder early.
    if (cancelled)
      break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    if (HasAddedSongExtension(name)) {
      files.push_back(folder + std::string(name));
      continue;
    }
    const std::string upper = ToUpperAscii(name);
    // The names are matched anywhere in the name, not only at its end: "a.mp3.part" contains
    // ".MP3" and is listed.
    for (const char* mark : {".MP3", ".WAV", ".WMA"}) {
      if (upper.find(mark) != std::string::npos) {
        files.push_back(folder + std::string(name));
        break;
      }
    }
  }
  ::closedir(dir);
  // The folder lists its names in no useful order: by name, as people read them.
  std::sort(files.begin(), files.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  return files;
}

// The files to add: each song list file (.m3u, .m3u8, .pls) is replaced by the local files it
// lists, in its order; other paths stay. Runs on the worker.
std::vector<std::string> OpenListFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    // A path that is not a list, and a list path that does not exist, are both passed on as they
    // are.
    if (!IsListFile(path) || !FileExists(path)) {
      files.push_back(path);
      continue;
    }
    std::string bytes;
    try {
      std::ifstream in(path, std::ios::binary);
      // Reading one byte past the limit tells a list of exactly the limit from a larger one.
      bytes.resize(kMaxListFileBytes + 1);
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // gcount gives the bytes actually read, so the buffer shrinks to the file's size.
      bytes.resize(static_cast<std::size_t>(in.gcount()));
    } catch (const std::exception&) {
      // A read that throws leaves no bytes, so the list gives no songs and the log reports 0.
      bytes.clear();
    }
    if (bytes.size() > kMaxListFileBytes) {
      WriteLog("AddFiles: the list " + path + " is too large to read");
      continue;
    }
    std::size_t added = 0;
    for (const ListFileEntry& entry : ParseListFile(bytes, path)) {
      // Streams named by a list are left out: only songs on this computer are added.
      if (!entry.path.empty() && entry.path.front() == '/') {
        files.push_back(entry.path);
        ++added;
      }
    }
    WriteLog("AddFiles: the list " + path + " named " + std::to_string(added) + " songs");
  }
  return files;
}

}  // namespace

// --- PlaylistController ---

PlaylistController::PlaylistController(TDm& dm, TMusicFileList& now_playing,
                                       PlaylistObserver& observer, MainThreadQueue& main)
    : dm_(dm), now_playing_(now_playing), observer_(observer), main_(main) {}

// alive_ is cleared first, so code further up this call stack (a prompt or a done callback) sees
// the controller gone. Every job, running or waiting, is then cancelled.
PlaylistController::~PlaylistController() {
  *alive_ = false;
  if (running_)
    *running_->cancelled = true;
  for (const auto& job : waiting_)
    *job->cancelled = true;
  // The worker stops between two files; its batches still in the main loop are dropped.
  if (worker_.joinable())
    worker_.join();
}

void PlaylistController::SetPlayingRecord(TSongRecord* record) noexcept {
  // Only an entry of now_playing_ is accepted, so playing_ never points at a record of the shown
  // list.
  playing_ = (record != nullptr && now_playing_.PositionOf(record) >= 0) ? record : nullptr;
}

std::string PlaylistController::PlayingPath() const {
  return playing_ != nullptr ? playing_->FilePath.str() : std::string();
}

std::string PlaylistController::CurrentPath() const {
  // The player's own path is preferred when a player is attached.
  return playback_ != nullptr ? playback_->CurrentPath() : PlayingPath();
}

bool PlaylistController::PlayerPlaying() const {
  return playback_ != nullptr && playback_->IsPlaying();
}

// --- Start and end ---

std::string PlaylistController::LoadNowPlaying(const std::string& command_line_file) {
  // History rows come first; a repeated path in the history is refused by Add.
  for (const TSongRecord& song : dm_.LoadHistory().rows)
    now_playing_.Add(song);
  const std::string argument(TrimBlanks(command_line_file));
  // Anything that is not an audio file, a CUE sheet or a song list is ignored, and the result is
  // an empty path.
  if (argument.empty() ||
      !(IsAudioFile(argument) || IsCueSheetFile(argument) || IsListFile(argument)))
    return {};
  // A song list file brings the songs (and sheets) it names, in its order.
  std::vector<std::string> named{argument};
  if (IsListFile(argument)) {
    named.clear();
    // Of the paths the list names, only audio files, known song formats and sheets are kept.
    for (const std::string& path : OpenListFiles({argument})) {
      if (IsAudioFile(path) || SongFormatOf(path) != nullptr || IsCueSheetFile(path))
        named.push_back(path);
    }
  }
  // An album file with a CUE sheet (or the sheet itself) is queued as its tracks, and its first
  // track plays; a sheet that brings no track queues nothing.
  const std::vector<std::string> songs = ExpandCueAlbums(named);
  for (const std::string& song : songs)
    now_playing_.Add(CommandLineRecord(song));
  // When nothing was queued from the argument, the argument itself is looked up, so it plays only
  // if the history already held it.
  const std::string& first = songs.empty() ? argument : songs.front();
  playing_ = now_playing_.Find(first);
  return playing_ != nullptr ? first : std::string();
}

TSongRecord* PlaylistController::SelectPlayingPath(const std::string& path) {
  TSongRecord* entry = now_playing_.Find(path);
  if (entry == nullptr)
    return nullptr;
  // Only the cursor moves: the queue's current entry is left as it was.
  now_playing_.SetIndex(now_playing_.PositionOf(entry));
  playing_ = entry;
  if (playback_ != nullptr)
    playback_->SetTitle(entry->MusicName.str());
  return entry;
}

void PlaylistController::StoreLengths() {
  // lengths_stored_ makes the store run at most once.
  if (lengths_stored_)
    return;
  lengths_stored_ = true;
  dm_.UpdateSongLengths(EndOfRunLengths(now_playing_));
}

// --- Views ---

bool PlaylistController::LoadStoredList(std::int32_t list_id) {
  const TRows<TSongRecord> rows = dm_.LoadListSongs(list_id);  // a failure is shown there
  // The shown list is emptied even when loading fails, and whatever rows came back are shown.
  ClearQueue(shown_list_);
  for (const TSongRecord& song : rows.rows)
    shown_list_.Add(song);
  return rows.ok;
}

void PlaylistController::LoadServiceList(const std::vector<TSongRecord>& songs) {
  ClearQueue(shown_list_);
  for (const TSongRecord& song : songs)
    shown_list_.Add(song);
}

void PlaylistController::ClearQueue(TMusicFileList& queue) {
  // The observer is called while the records still exist, before Clear frees them.
  observer_.RecordsGoing(queue, nullptr);
  if (&queue == &now_playing_)
    playing_ = nullptr;
  queue.Clear();
}

void PlaylistController::RemoveFromQueue(TMusicFileList& queue, TSongRecord* record) {
  if (record == nullptr || queue.PositionOf(record) < 0)
    return;
  observer_.RecordsGoing(queue, record);
  // playing_ is dropped before the record is freed.
  if (record == playing_)
    playing_ = nullptr;
  queue.Remove(record);
}

// --- Lists ---

std::int32_t PlaylistController::CreateList(const std::string& name) {
  return dm_.CreateList(TrimBlanks(name));
}

PlaylistController::RenameResult PlaylistController::RenameList(std::int32_t list_id,
                                                                const std::string& old_name,
                                                                const std::string& new_name) {
  const std::string name(TrimBlanks(new_name));
  // A blank name, or the same name, is not an error: nothing is stored and kKept reports it.
  if (name.empty() || name == old_name)
    return RenameResult::kKept;
  const std::optional<bool> taken = dm_.IsListNameTaken(name, list_id);
  // No value means the query failed.
  if (!taken)
    return RenameResult::kFailed;  // the failure has been shown
  if (*taken) {
    CurrentPrompter().Ask(PromptRequest{"提示信息", "同名列表已经存在，请修改！",
                                        PromptIcon::kWarning, PromptButtons::kOk});
    return RenameResult::kTaken;
  }
  return dm_.RenameList(list_id, name) ? RenameResult::kRenamed : RenameResult::kFailed;
}

bool PlaylistController::DeleteList(std::int32_t list_id) {
  return dm_.DeleteList(list_id);
}

// --- Songs ---

void PlaylistController::PlaySong(const TSongRecord& song) {
  const TSongRecord values = song;  // the row's record may belong to a queue that changes
  TSongRecord* entry = now_playing_.Find(values.FilePath);
  // A path already queued is selected as it stands, keeping its entry and its History row.
  if (entry == nullptr) {
    entry = now_playing_.Add(values);
    // Add can refuse a path whose trimmed form is already queued even though the exact Find missed
    // it; then nothing plays.
    if (entry == nullptr)
      return;
    // The entry carries its own History row's id, so that deleting it deletes that row.
    const std::int32_t history_id = dm_.AddHistoryEntry(*entry);
    // A non-positive result means no History row was made, and the entry keeps the id it was
    // given.
    if (history_id > 0)
      entry->Id = history_id;
    observer_.NowPlayingChanged();
  }
  now_playing_.Select(entry);
  playing_ = entry;
  if (playback_ != nullptr)
    playback_->PlayEntry(entry);
}

void PlaylistController::RemoveSongs(const std::vector<TSongRecord>& songs, ViewKind view) {
  for (const TSongRecord& song : songs) {
    if (view == ViewKind::kNowPlaying) {
      if (TSongRecord* entry = now_playing_.Find(song.FilePath)) {
        // The History row is deleted by the entry's id and path while the entry still exists.
        dm_.DeleteHistoryRow(entry->Id, entry->FilePath);
        RemoveFromQueue(now_playing_, entry);
      }
    } else {
      // In the other views the song leaves its own list and the shown row goes; the now-playing
      // queue is not touched.
      DeleteOwnListRow(dm_, song);
      RemoveFromQueue(shown_list_, shown_list_.Find(song.FilePath));
    }
  }
  if (view == ViewKind::kNowPlaying)
    observer_.NowPlayingChanged();
}

void PlaylistController::PutSongs(const std::vector<TSongRecord>& songs, std::int32_t list_id,
                                  bool to_now_playing, bool move) {
  // list_id and move play no part when the target is the now-playing queue.
  if (to_now_playing) {
    for (const TSongRecord& song : songs) {
      if (now_playing_.Find(song.FilePath) == nullptr)
        now_playing_.Add(song);
    }
    observer_.NowPlayingChanged();
    return;
  }
  // The Batch object lives across the whole loop, so every copy or move runs within its scope.
  TDm::Batch batch(dm_);
  for (const TSongRecord& song : songs)
    dm_.CopySongToList(song, list_id, move ? TDm::PutMode::kMove : TDm::PutMode::kCopy);
}

bool PlaylistController::SyncOrder(ViewKind view, const std::vector<TSongRecord*>& rows) {
  TMusicFileList* queue = nullptr;
  if (view == ViewKind::kNowPlaying)
    queue = &now_playing_;
  else if (view == ViewKind::kFolder)
    queue = &shown_list_;
  // Only the now-playing and folder views can be reordered; any other view returns false.
  if (queue == nullptr || !queue->SetOrder(rows))
    return false;
  const std::string playing = PlayingPath();
  // SetOrder keeps the cursor's number, so it is set again to the playing song's new position. If
  // the playing song was dragged from 2 to 5, the cursor becomes 5.
  if (!playing.empty()) {
    if (TSongRecord* entry = queue->Find(playing))
      queue->SetIndex(queue->PositionOf(entry));
  }
  if (queue == &now_playing_)
    observer_.NowPlayingChanged();
  return true;
}

bool PlaylistController::AttachLyrics(const std::string& song_path, const std::string& lrc_path) {
  if (song_path.empty() || lrc_path.empty())
    return false;
  // Only in the folder view is the lyric file also copied into the lyric folder. A copy that fails
  // is logged and the attach goes on.
  if (view_kind_ == ViewKind::kFolder) {
    // A copy where the lyric look-up finds it for this song; an existing one stays.
    const std::string target = Paths().LrcDir + LyricFileNameForSong(song_path);
    std::error_code error;
    CreateFolderPath(Paths().LrcDir);
    std::filesystem::copy_file(lrc_path, target, std::filesystem::copy_options::skip_existing,
                               error);
    if (error)
      WriteLog("AttachLyrics Error: " + target + ": " + error.message());
  }
  dm_.AttachLyrics(song_path, lrc_path);
  bool playing_song = false;
  if (playback_ != nullptr && playback_->CurrentPath() == song_path) {
    playback_->LyricAttached(lrc_path);
    playing_song = true;
  }
  // Fill rebuilds the whole record, so each matching entry is copied, given its new lyric path and
  // filled back.
  for (TMusicFileList* queue : {&now_playing_, &shown_list_}) {
    if (TSongRecord* entry = queue->Find(song_path)) {
      TSongRecord values = *entry;
      values.LrcFile = lrc_path;
      queue->Fill(entry, values);
    }
  }
  return playing_song;
}

bool PlaylistController::ApplyTagEdits(const std::string& path, const TSongTags& tags) {
  if (path.empty())
    return false;
  // A negative result from the tag update counts as not stored. The queues and the player are
  // updated either way.
  const bool stored = dm_.UpdateSongTags(path, tags) >= 0;
  for (TMusicFileList* queue : {&now_playing_, &shown_list_}) {
    // Every entry of the path: a queue should hold a file once, but one filled from older
    // lists may not.
    for (std::size_t i = 0; i < queue->Count(); ++i) {
      TSongRecord* entry = queue->At(i);
      // The path is compared exactly. Fill neither adds nor removes entries, so counting by
      // position stays valid.
      if (entry == nullptr || entry->FilePath.view() != path)
        continue;
      TSongRecord values = *entry;
      ApplySongTags(values, tags);
      queue->Fill(entry, values);
    }
  }
  if (playback_ != nullptr)
    playback_->TagsEdited(path, tags);
  observer_.NowPlayingChanged();
  return stored;
}

bool PlaylistController::RowsShowQueue(const TMusicFileList& queue,
                                       const TSongRecord* first_row) const {
  // With a first row, membership decides. With none (an empty view), the current view kind
  // decides.
  if (first_row != nullptr)
    return queue.PositionOf(first_row) >= 0;
  if (&queue == &shown_list_)
    return view_kind_ == ViewKind::kFolder || view_kind_ == ViewKind::kStoredList;
  return &queue == &now_playing_ && view_kind_ == ViewKind::kNowPlaying;
}

SongMenuFacts PlaylistController::MenuFacts(const std::vector<const TSongRecord*>& selected,
                                            const TSongRecord* focused, bool add_enabled_by_tree,
                                            bool flash_loaded) const {
  SongMenuFacts facts;
  facts.view = view_kind_;
  facts.add_enabled_by_tree = add_enabled_by_tree;
  facts.selected_count = selected.size();
  if (focused != nullptr)
    facts.selected_path = focused->FilePath.str();
  const std::string playing = PlayingPath();
  if (!playing.empty()) {
    // The playing song is matched by path, so a shown-list row of the same file as the playing
    // entry counts too.
    for (const TSongRecord* song : selected) {
      if (song != nullptr && song->FilePath.view() == playing)
        facts.selection_has_playing = true;
    }
  }
  facts.player_playing = PlayerPlaying();
  facts.flash_loaded = flash_loaded;
  return facts;
}

// --- Adding files ---

bool PlaylistController::AddFiles(const std::vector<std::string>& paths, TMusicFileList& queue,
                                  std::int32_t store_list_id, std::function<void()> done) {
  // The call is refused while any job runs or waits, and then nothing changes.
  if (busy())
    return false;
  // The target queue is emptied at once, before the worker reads anything.
  ClearQueue(queue);
  if (&queue == &now_playing_)
    observer_.NowPlayingChanged();
  auto job = std::make_unique<Job>();
  job->kind = JobKind::kAddFiles;
  job->paths = paths;
  job->queue = &queue;
  job->store_list_id = store_list_id;
  job->done = std::move(done);
  Enqueue(std::move(job));
  return true;
}

bool PlaylistController::ShowFolder(const std::string& folder, std::function<void()> done) {
  if (busy())
    return false;
  // The view kind is set before the shown list is cleared, so the observer's callbacks already see
  // the folder view.
  view_kind_ = ViewKind::kFolder;
  ClearQueue(shown_list_);
  auto job = std::make_unique<Job>();
  job->kind = JobKind::kFolder;
  job->paths = {folder};
  job->queue = &shown_list_;
  job->done = std::move(done);
  Enqueue(std::move(job));
  return true;
}

void PlaylistController::AddDroppedFiles(const std::vector<std::string>& paths,
                                         std::int32_t store_list_id, std::function<void()> done) {
  // Drops are queued even while busy, and, unlike AddFiles, they do not clear the queue.
  auto job = std::make_unique<Job>();
  job->kind = JobKind::kDrop;
  job->paths = paths;
  job->queue = &now_playing_;
  job->store_list_id = store_list_id;
  job->done = std::move(done);
  Enqueue(std::move(job));
}

void PlaylistController::AddAndPlay(const std::vector<std::string>& paths,
                                    std::int32_t store_list_id, std::function<void()> done) {
  // An empty call makes no job, so its done callback never runs.
  if (paths.empty())
    return;
  auto job = std::make_unique<Job>();
  job->kind = JobKind::kDrop;
  job->paths = paths;
  job->queue = &now_playing_;
  job->store_list_id = store_list_id;
  job->play_first = true;
  job->done = std::move(done);
  Enqueue(std::move(job));
}

void PlaylistController::Enqueue(std::unique_ptr<Job> job) {
  // busy() is read before the push, so BusyChanged(true) fires only when the controller goes from
  // idle to busy.
  const bool was_busy = busy();
  waiting_.push_back(std::move(job));
  if (!was_busy)
    observer_.BusyChanged(true);
  StartNextJob();
}

void PlaylistController::StartNextJob() {
  // Only one job runs at a time; FinishJob calls this again for the next one.
  if (running_ || waiting_.empty())
    return;
  running_ = std::move(waiting_.front());
  waiting_.pop_front();
  if (worker_.joinable())
    worker_.join();  // the previous job's worker has posted its last batch and is ending
  // The worker captures copies of the kind and paths and the shared cancelled flag, not the Job.
  // self is used only inside the tasks it posts, which run on the main thread.
  worker_ = std::thread([kind = running_->kind, paths = running_->paths,
                         cancelled = running_->cancelled, &main = main_, self = this] {
    // Only the paths and the flag are touched here; the records go to the main thread.
    // An album file with a CUE sheet comes as its tracks.
    const std::vector<std::string> files =
        ExpandCueAlbums(kind == JobKind::kFolder ? ListFolderAudio(paths.front(), *cancelled)
                                                 : OpenListFiles(paths));
    bool first_sent = false;
    std::vector<ReadSong> batch;
    auto last_sent = std::chrono::steady_clock::now();
    // The first file's path travels once, with the first batch sent (an empty string when there
    // are no files); later batches carry no value.
    const auto send = [&](bool last) {
      std::optional<std::string> first;
      if (!first_sent)
        first = files.empty() ? std::string() : files.front();
      first_sent = true;
      main.Post(
          [self, cancelled, songs = std::move(batch), last, first = std::move(first)]() mutable {
            if (!*cancelled)
              self->Receive(Batch{std::move(songs), last, std::move(first)});
          });
      // The moved-from batch is reset to a known empty state before it is filled again.
      batch = {};
      last_sent = std::chrono::steady_clock::now();
    };
    // Each folder is listed once for the lyric lookups of the whole job.
    LyricFolderCache lyrics;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // A cancelled job returns without sending a last batch.
      if (*cancelled)
        return;
      const auto index = static_cast<std::int32_t>(i);
      ReadSong read;
      try {
        if (kind == JobKind::kDrop) {
          DroppedFile file = ReadDroppedFile(files[i], index, &lyrics);
          read.song = file.song;
          read.tagged = file.tagged;
          read.missing = file.missing;
        } else {
          read.song = AddedFileRecord(files[i], index, &lyrics);
        }
      } catch (const std::exception& error) {
        // A file that cannot be read still becomes a song, named by its file.
        WriteLog("AddFiles Error: " + files[i] + ": " + error.what());
        // The fourth file (index 3) gets Id -3. When there is no '/', rfind gives npos, and npos +
        // 1 wraps to 0, so the whole path becomes the file name.
        read.song = MakeSongRecord(-index, files[i].substr(files[i].rfind('/') + 1),
                                   FileTitle(files[i]), files[i], "", "", "", "", "", 0, 0);
      }
      batch.push_back(read);
      // A batch goes out when it is full or when the interval has passed. The time is checked only
      // after a file is read, so one slow file still holds its batch until it is done.
      if (batch.size() >= kBatchSongs ||
          std::chrono::steady_clock::now() - last_sent >= kBatchInterval) {
        send(false);
      }
    }
    if (!*cancelled)
      send(true);
  });
}

void PlaylistController::Receive(Batch batch) {
  // The first file's path is kept on the running job for FinishJob.
  if (batch.first_song && running_ != nullptr)
    running_->first_song = std::move(batch.first_song);
  inbox_.push_back(std::move(batch));
  // A prompt during TakeBatch can run the main loop and deliver another batch here. It waits in
  // inbox_ and is taken by the loop below, in order.
  if (taking_)
    return;  // the batch being taken showed a message box; this one follows it
  taking_ = true;
  // The local copy keeps the flag alive even if the controller is destroyed during a prompt or a
  // callback.
  const std::shared_ptr<bool> alive = alive_;
  while (!inbox_.empty()) {
    Batch next = std::move(inbox_.front());
    inbox_.pop_front();
    // false means the controller was destroyed during a prompt, so no member may be touched.
    if (!TakeBatch(next) || !*alive)
      return;
    if (next.last) {
      // FinishJob runs the done callback and may start the next job.
      FinishJob();
      if (!*alive)
        return;
    }
  }
  taking_ = false;
}

bool PlaylistController::TakeBatch(Batch& batch) {
  // A batch that arrives when no job is running is dropped.
  if (!running_)
    return true;
  Job& job = *running_;
  const std::shared_ptr<bool> alive = alive_;
  const bool store = job.store_list_id >= 0;
  std::vector<TSongRecord> pending;
  TMusicFileList& queue = *job.queue;
  for (ReadSong& read : batch.songs) {
    // next_index counts across batches, so index 0 is always the job's first file.
    const std::size_t index = job.next_index++;
    if (job.kind == JobKind::kDrop) {
      const std::string path = read.song.FilePath.str();
      if (playing_ != nullptr && playing_->FilePath.view() == path && playback_ != nullptr)
        playback_->Stop();
      if (read.missing) {
        // The prompt may run the main loop, and the controller can be destroyed meanwhile; alive
        // is checked before anything else happens.
        CurrentPrompter().Ask(PromptRequest{"提示", MissingSongMessage(path), PromptIcon::kError,
                                            PromptButtons::kOk});
        if (!*alive)
          return false;
      }
      TSongRecord* entry = now_playing_.Add(read.song);
      // Only the job's first file, and only when tagged, becomes the playing entry. If Add refused
      // it as a duplicate, the queued entry is looked up exactly, then ignoring letter case.
      if (read.tagged && index == 0) {
        TSongRecord* first = entry;
        if (first == nullptr)
          first = now_playing_.Find(path);
        if (first == nullptr)
          first = now_playing_.FindByPath(path);
        if (first != nullptr) {
          playing_ = first;
          if (playback_ != nullptr)
            playback_->SetTitle(first->MusicName.str());
        }
      }
      if (entry != nullptr && store)
        pending.push_back(*entry);
    } else {
      TSongRecord* entry = queue.Add(read.song);
      if (entry != nullptr && store)
        pending.push_back(*entry);
    }
  }
  if (!pending.empty())
    StoreInList(job.store_list_id, pending, job.kind != JobKind::kDrop, queue);
  if (!batch.songs.empty())
    observer_.SongsAdded(queue);
  return true;
}

void PlaylistController::StoreInList(std::int32_t list_id, std::vector<TSongRecord>& pending,
                                     bool take_ids, TMusicFileList& queue) {
  // 1200 songs are stored as chunks of 500, 500 and 200.
  for (std::size_t from = 0; from < pending.size(); from += kStoreChunk) {
    std::vector<const TSongRecord*> songs;
    for (std::size_t i = from; i < pending.size() && i < from + kStoreChunk; ++i)
      songs.push_back(&pending[i]);
    const std::vector<std::int32_t> ids = dm_.AddListEntries(list_id, songs);
    if (!take_ids)
      continue;
    for (std::size_t i = 0; i < songs.size() && i < ids.size(); ++i) {
      // An id of 0 means the row was not stored, and the entry keeps its id.
      if (ids[i] == 0)
        continue;
      if (TSongRecord* entry = queue.Find(songs[i]->FilePath))
        entry->Id = ids[i];
    }
  }
}

void PlaylistController::PlayFirstDropped(const std::string& first) {
  TSongRecord* entry = now_playing_.Find(first);
  // A second look-up with the trimmed path catches a name given with blanks around it.
  if (entry == nullptr)
    entry = now_playing_.Find(std::string(TrimBlanks(first)));
  if (entry != nullptr) {
    now_playing_.Select(entry);
    playing_ = entry;
    if (playback_ != nullptr)
      playback_->PlayEntry(entry);
  } else if (playback_ != nullptr) {
    // A path that is not queued is handed to the player as it is.
    playback_->PlayPath(first);
  }
}

void PlaylistController::FinishJob() {
  std::unique_ptr<Job> job = std::move(running_);
  if (job->queue == &now_playing_)
    observer_.NowPlayingChanged();
  // A first_song value means the worker sent its first batch; an empty one (no files) plays
  // nothing. Without it, the first path given to the job is played.
  if (job->play_first && job->first_song) {
    if (!job->first_song->empty())
      PlayFirstDropped(*job->first_song);
  } else if (job->play_first && !job->paths.empty()) {
    PlayFirstDropped(job->paths.front());
  }
  // done may destroy the controller, so alive is checked afterwards before anything else is
  // touched.
  const std::shared_ptr<bool> alive = alive_;
  if (job->done)
    job->done();
  if (!*alive)
    return;
  StartNextJob();
  // BusyChanged(false) fires only when no new job was started.
  if (!busy())
    observer_.BusyChanged(false);
}

}  // namespace miravon
