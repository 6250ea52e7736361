#include "core/playback/playback_control.h"

#include <cstdio>

#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/utilities.h"
#include "core/library/play_queue.h"
#include "core/playback/flash_bridge.h"
#include "core/playback/play_object.h"

namespace miravon {
namespace {

constexpr char kNoFlashPlayer[] = "需要安装安装Flash9或者更高版本Flash插件才能正常运行程序！";

std::string TwoPairs(std::int64_t a, std::int64_t b) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld", static_cast<long long>(a),
                static_cast<long long>(b));
  return buffer;
}

}  // namespace

PlaybackControl::PlaybackControl(PlaybackView& view, PlaybackDependencies deps)
    : view_(view), deps_(std::move(deps)) {}

PlaybackControl::~PlaybackControl() {
  lyrics_.reset();
  player_.reset();
}

std::string PlaybackControl::TimeText(std::int64_t position_s, std::int64_t duration_ms) {
  const std::int64_t duration_s = duration_ms / 1000;
  return TwoPairs(position_s / 60, position_s % 60) + "/" +
         TwoPairs(duration_ms / 60000, duration_s % 60);
}

int PlaybackControl::ProgressPercent(std::int64_t position_s, std::int64_t duration_s) {
  if (duration_s <= 0)
    return 0;
  // Exact integer rounding of position / duration * 100, a half to the even neighbour.
  const std::int64_t numerator = position_s * 100;
  std::int64_t quotient = numerator / duration_s;
  const std::int64_t twice_rest = 2 * (numerator % duration_s);
  if (twice_rest > duration_s || (twice_rest == duration_s && quotient % 2 != 0))
    ++quotient;
  return static_cast<int>(quotient);
}

bool PlaybackControl::LyricFileExists() const {
  return !lyric_path_.empty() && FileExists(lyric_path_);
}

bool PlaybackControl::HasLyrics() const {
  return song_lyrics_shown_ || LyricFileExists();
}

void PlaybackControl::SetupLyrics(const std::string& lrc_path) {
  song_lyrics_shown_ = false;
  lyrics_.reset();
  lyrics_ = view_.CreateLyricDisplay(lrc_path);
}

void PlaybackControl::RequestSongLyrics(const std::string& path) {
  const std::uint64_t request = ++song_lyrics_request_;
  if (!deps_.read_song_lyrics)
    return;
  deps_.read_song_lyrics(path,
                         [this, request, alive = std::weak_ptr<int>(alive_)](LrcTimeIndex index) {
                           if (alive.expired() || request != song_lyrics_request_)
                             return;
                           ShowSongLyrics(std::move(index));
                         });
}

void PlaybackControl::ShowSongLyrics(LrcTimeIndex index) {
  // The song stopped, or the user gave it a lyric file in the meantime.
  if (index.empty() || !player_ || video_mode_ || LyricFileExists())
    return;
  std::unique_ptr<LyricDisplay> display = view_.CreateSongLyricDisplay(std::move(index));
  if (!display)
    return;
  lyrics_ = std::move(display);
  song_lyrics_shown_ = true;
  view_.SetAddLyricsLabelVisible(false);
  lyrics_->SetPosition(player_->Position());
  view_.SetLyricBoxesVisible(true);
  view_.RepaintLyrics();
}

void PlaybackControl::ShowStarted() {
  view_.SetTransportPlaying(true);
  view_.SetPositionTimerEnabled(true);
  view_.SetStatusTimerEnabled(true);
}

void PlaybackControl::OpenFailed() {
  stopped_flag_ = true;
  state_ = kStopped;
  view_.SetPositionTimerEnabled(false);
}

// Holds PlayLock for a scope; when the outermost hold lets go, the messages raised meanwhile
// are shown.
class PlayLockHold {
 public:
  explicit PlayLockHold(PlaybackControl& control) : control_(control), lock_(control.play_lock_) {
    ++control_.play_lock_depth_;
  }
  ~PlayLockHold() {
    --control_.play_lock_depth_;
    lock_.unlock();
    if (control_.play_lock_depth_ == 0)
      control_.FlushMessages();
  }
  PlayLockHold(const PlayLockHold&) = delete;
  PlayLockHold& operator=(const PlayLockHold&) = delete;

 private:
  PlaybackControl& control_;
  std::unique_lock<std::recursive_mutex> lock_;
};

std::optional<PromptRequest> PlaybackControl::MessageFor(const OpenOutcome& outcome,
                                                         const std::string& path) {
  switch (outcome.kind) {
    case OpenOutcome::Kind::kMissing:
      return PromptRequest{"提示", "要播放的文件：" + path + " 已经不存在，无法播放！",
                           PromptIcon::kInformation, PromptButtons::kOk};
    case OpenOutcome::Kind::kInUse:
      return PromptRequest{"提示", "文件正在被其他程序使用，不能播放！", PromptIcon::kError,
                           PromptButtons::kOk};
    case OpenOutcome::Kind::kUnsupported:
      return PromptRequest{"提示", "目前程序不支持本文件格式！", PromptIcon::kError,
                           PromptButtons::kOk};
    case OpenOutcome::Kind::kUnreachable:
      return PromptRequest{"提示", std::string(kSourceUnreachableText), PromptIcon::kError,
                           PromptButtons::kOk};
    case OpenOutcome::Kind::kOpened:
      break;
  }
  return std::nullopt;
}

PromptRequest PlaybackControl::StreamErrorMessage(const std::string& engine_text) {
  return {"提示", "播放时出错，已停止播放：" + engine_text, PromptIcon::kError, PromptButtons::kOk};
}

void PlaybackControl::Tell(PromptRequest request) {
  pending_messages_.push_back(std::move(request));
  if (play_lock_depth_ == 0)
    FlushMessages();
}

void PlaybackControl::FlushMessages() {
  // A message box runs a nested loop in which anything may happen: take the list first.
  std::vector<PromptRequest> messages;
  messages.swap(pending_messages_);
  for (const PromptRequest& request : messages)
    view_.ShowPlaybackMessage(request);
}

bool PlaybackControl::opening() const noexcept {
  return player_ && player_->opening();
}

void PlaybackControl::PlayFile(const std::string& path) {
  // Every song starts here: tmStatus follows it again (the stop below, or the song's end, gets
  // the idle look from it). An entry without a file comes here too, its path already taken.
  view_.SetStatusTimerEnabled(true);
  if (path.empty())
    return;
  PlayLockHold hold(*this);
  StopPlayback();
  current_path_ = path;
  const int volume = view_.VolumePosition();

  if (video_mode_ || !IsFlvSong(path)) {
    player_.reset();
    player_ = std::make_unique<TPlayObject>(
        *deps_.framework, deps_.timers, path, [this] { return view_.VideoOwner(); },
        view_.VideoWidth(), view_.VideoHeight());
    player_->SetStreamListener([this](const MediaEvent& event) { OnStreamEvent(event); });
    player_->SetCopyRunner(deps_.background);
    player_->SetLoudness(CurrentLoudness());
    player_->SetFollowing(FollowingPaths());
    PrepareNext();
    if (!video_mode_) {
      if (LyricFileExists()) {
        SetupLyrics(lyric_path_);
      } else {
        view_.SetAddLyricsLabelVisible(true);
        RequestSongLyrics(path);
      }
    }
    // The rest runs when the open completes (perhaps at once). Nothing may follow this call:
    // the completion can already have replaced the player.
    if (auto outcome = player_->Open([this](const OpenOutcome& o) { OnOpened(o); }))
      OnOpened(*outcome);
    return;
  }
  if (deps_.has_flash_player && !deps_.has_flash_player(9)) {
    view_.Inform(kNoFlashPlayer);
    return;
  }
  TFlashBridge* bridge = deps_.flash_bridge ? deps_.flash_bridge() : nullptr;
  if (!bridge)
    return;
  bridge->Load(path);
  bridge->SetVolume(volume);
  state_ = kPlaying;
  stopped_flag_ = false;
  // A lyric given by address is fetched off the main thread once the song has started
  // (ServiceLyrics) and shown when it arrives.
  if (LyricFileExists()) {
    SetupLyrics(lyric_path_);
  } else {
    view_.SetAddLyricsLabelVisible(true);
  }
  ShowStarted();
  bridge->SetVolume(muted_ ? 0 : volume);
  FinishPlayFile();
}

void PlaybackControl::OnOpened(const OpenOutcome& outcome) {
  if (!player_)
    return;
  if (outcome.kind == OpenOutcome::Kind::kOpened) {
    if (muted_) {
      player_->Mute();
    } else {
      player_->SetVolume(view_.VolumePosition() / 100.0);
    }
    stopped_flag_ = false;
    state_ = kPlaying;
    ShowStarted();
    PrepareNext();
  } else {
    OpenFailed();
  }
  FinishPlayFile();
  // The box says only the kind of failure; the log keeps the engine's reason for it.
  if (outcome.kind != OpenOutcome::Kind::kOpened && !outcome.text.empty())
    WriteLogQuietly("PlayFile: " + player_->file_name() + ": " + outcome.text);
  if (auto message = MessageFor(outcome, player_->file_name()))
    Tell(std::move(*message));
}

void PlaybackControl::FinishPlayFile() {
  view_.SetStopButtonStopped(false);
  view_.RepaintLists();
  view_.PlaybackChanged();
}

void PlaybackControl::OnStreamEvent(const MediaEvent& event) {
  switch (event.kind) {
    case MediaEvent::Kind::kEndOfStream:
      // The stream's end is the song's end, whatever length was estimated for it.
      PlayNext();
      break;
    case MediaEvent::Kind::kStreamError:
      StopPlayback();
      Tell(StreamErrorMessage(event.text));
      break;
    case MediaEvent::Kind::kDurationChanged:
      view_.PlaybackChanged();
      break;
    case MediaEvent::Kind::kNextStarted:
      MoveToPreparedSong();
      break;
    case MediaEvent::Kind::kRendered:
      break;
  }
}

LoudnessMode PlaybackControl::LoudnessFor(const std::string& setting, const TMusicFileList& queue,
                                          const TSongRecord* entry) {
  if (setting == "off")
    return LoudnessMode::kOff;
  if (setting == "album")
    return LoudnessMode::kAlbum;
  const std::int32_t position = queue.PositionOf(entry);
  if (position < 0 || entry->Disc.str().empty() ||
      (queue.Mode() != TMusicFileList::kSequential && queue.Mode() != TMusicFileList::kLoop)) {
    return LoudnessMode::kTrack;
  }
  const auto same_album = [&](std::int64_t at) {
    if (at < 0 || at >= static_cast<std::int64_t>(queue.Count()))
      return false;
    const TSongRecord* other = queue.At(static_cast<std::size_t>(at));
    return other != nullptr && other->Disc.str() == entry->Disc.str();
  };
  return same_album(position - 1) || same_album(position + 1) ? LoudnessMode::kAlbum
                                                              : LoudnessMode::kTrack;
}

const TSongRecord* PlaybackControl::PlayingEntry() const {
  TMusicFileList* queue = deps_.now_playing ? deps_.now_playing() : nullptr;
  if (queue == nullptr || current_path_.empty())
    return nullptr;
  if (const TSongRecord* current = queue->Current();
      current && current->FilePath.str() == current_path_)
    return current;
  // A song started by its path (the command line's) has the queue's cursor on it, which is where
  // Next goes on from.
  const std::int32_t index = queue->Index();
  if (index >= 0 && static_cast<std::size_t>(index) < queue->Count() &&
      queue->At(static_cast<std::size_t>(index))->FilePath.str() == current_path_) {
    return queue->At(static_cast<std::size_t>(index));
  }
  return nullptr;
}

LoudnessMode PlaybackControl::CurrentLoudness() const {
  const std::string setting = deps_.replay_gain ? deps_.replay_gain() : std::string("track");
  TMusicFileList* queue = deps_.now_playing ? deps_.now_playing() : nullptr;
  if (setting == "off" || setting == "album" || queue == nullptr)
    return setting == "off"     ? LoudnessMode::kOff
           : setting == "album" ? LoudnessMode::kAlbum
                                : LoudnessMode::kTrack;
  const TSongRecord* current = PlayingEntry();
  if (current == nullptr)
    return LoudnessMode::kTrack;
  return LoudnessFor(setting, *queue, current);
}

void PlaybackControl::PrepareNext() {
  if (!player_ || video_mode_)
    return;
  TMusicFileList* queue = deps_.now_playing ? deps_.now_playing() : nullptr;
  const TSongRecord* current = PlayingEntry();
  // Only while the song playing is the queue's: a file played on its own has no next song. In
  // random play the next entry is drawn now, and the same draw is taken when the song ends.
  const TSongRecord* next = current != nullptr ? queue->DrawNext() : nullptr;
  player_->SetNext(next != nullptr ? next->FilePath.str() : std::string());
}

std::vector<std::string> PlaybackControl::FollowingPaths() {
  // A run of tracks of one album file is at most a sheet's 99 tracks.
  constexpr std::size_t kMostFollowing = 99;
  std::vector<std::string> paths;
  TMusicFileList* queue = deps_.now_playing ? deps_.now_playing() : nullptr;
  const TSongRecord* current = PlayingEntry();
  if (current == nullptr)
    return paths;
  if (queue->Mode() == TMusicFileList::kRandom) {
    // Only the entry drawn ahead is known.
    if (const TSongRecord* next = queue->DrawNext())
      paths.push_back(next->FilePath.str());
    return paths;
  }
  if (queue->Mode() != TMusicFileList::kSequential && queue->Mode() != TMusicFileList::kLoop)
    return paths;
  const auto count = static_cast<std::int64_t>(queue->Count());
  const std::int64_t position = queue->PositionOf(current);
  for (std::int64_t step = 1; step < count && paths.size() < kMostFollowing; ++step) {
    std::int64_t at = position + step;
    if (at >= count) {
      if (queue->Mode() != TMusicFileList::kLoop)
        break;
      at -= count;
    }
    paths.push_back(queue->At(static_cast<std::size_t>(at))->FilePath.str());
  }
  return paths;
}

void PlaybackControl::MoveToPreparedSong() {
  TMusicFileList* queue = deps_.now_playing ? deps_.now_playing() : nullptr;
  // The entry of the song that began: the one prepared, else (the queue changed meanwhile) an
  // entry of its path that the queue may still go on to, such as another random draw's.
  TSongRecord* started = queue != nullptr ? queue->PeekNext() : nullptr;
  if (queue != nullptr && (started == nullptr || started->FilePath.str() != player_->file_name()))
    started = queue->Find(player_->file_name());
  TSongRecord* next = started != nullptr ? queue->AdvanceTo(started) : nullptr;
  if (next == nullptr) {
    // It is not a song the queue goes on to now: its own next entry opens as usual.
    PlayNext();
    return;
  }
  if (deps_.on_entry_started)
    deps_.on_entry_started(next);
  current_path_ = next->FilePath.str();
  lyric_path_ = next->LrcFile.str();
  title_ = !next->MusicName.str().empty() ? next->MusicName.str() : FileTitle(next->FileName.str());
  if (lyrics_) {
    lyrics_->Clear();
    lyrics_.reset();
    view_.RepaintLyrics();
  }
  if (LyricFileExists()) {
    view_.SetAddLyricsLabelVisible(false);
    SetupLyrics(lyric_path_);
  } else {
    view_.SetAddLyricsLabelVisible(true);
  }
  player_->SetLoudness(CurrentLoudness());
  view_.SetSongTitle(title_);
  view_.SetProgress(0);
  ShowStarted();
  view_.RepaintLists();
  view_.PlaybackChanged();
  PrepareNext();
}

void PlaybackControl::StopPlayback() {
  stopped_flag_ = true;
  // A song lyric still being read belongs to the song that stops.
  ++song_lyrics_request_;
  song_lyrics_shown_ = false;
  view_.SetPositionTimerEnabled(false);
  if (player_) {
    player_->Stop();
    player_.reset();
    if (lyrics_) {
      lyrics_->Clear();
      view_.RepaintLyrics();
    }
  }
  if (TFlashBridge* bridge =
          deps_.existing_flash_bridge ? deps_.existing_flash_bridge() : nullptr) {
    bridge->Stop();
  }
  view_.SetSongTitle("");
  view_.SetTimeText("");
  state_ = kStopped;
  view_.SetStopButtonStopped(true);
  view_.SetTransportPlaying(false);
  view_.SetAddLyricsLabelVisible(false);
  view_.PlaybackChanged();
}

void PlaybackControl::PlayEntry(TSongRecord* record, bool previous_title_rule) {
  if (!record)
    return;
  if (deps_.on_entry_started)
    deps_.on_entry_started(record);
  StopPlayback();
  current_path_ = record->FilePath.str();
  lyric_path_ = record->LrcFile.str();
  if (!record->MusicName.str().empty()) {
    title_ = record->MusicName.str();
  } else {
    title_ = previous_title_rule ? record->FileName.str() : FileTitle(record->FileName.str());
  }
  video_mode_ = false;
  PlayFile(current_path_);
}

void PlaybackControl::PlayVideoStep(const std::function<std::string()>& step) {
  const std::string path = step ? step() : std::string();
  // At an end of the list playback stops, rather than leaving a finished video "playing".
  if (path.empty()) {
    StopPlayback();
    return;
  }
  current_path_ = path;
  const std::string title = FileTitle(path);
  title_ = title.empty() ? path.substr(path.find_last_of('/') + 1) : title;
  PlayFile(path);
  if (video_steps_.stepped)
    video_steps_.stepped();
}

void PlaybackControl::PlayNext() {
  // In video mode the video window's list steps.
  if (video_mode_) {
    PlayVideoStep(video_steps_.next);
    return;
  }
  TMusicFileList* queue = deps_.now_playing ? deps_.now_playing() : nullptr;
  TSongRecord* next = queue ? queue->Next() : nullptr;
  if (next) {
    PlayEntry(next);
  } else {
    StopPlayback();
  }
}

void PlaybackControl::PlayPrevious() {
  StopPlayback();
  if (video_mode_) {
    PlayVideoStep(video_steps_.previous);
    return;
  }
  TMusicFileList* queue = deps_.now_playing ? deps_.now_playing() : nullptr;
  TSongRecord* previous = queue ? queue->Previous() : nullptr;
  if (previous) {
    PlayEntry(previous, true);
  } else {
    StopPlayback();
  }
}

void PlaybackControl::PlayClick() {
  if (state_ != kPaused) {
    if (!current_path_.empty()) {
      PlayFile(current_path_);
    } else {
      PlayNext();
    }
    return;
  }
  state_ = kPlaying;
  if (player_) {
    player_->Resume();
  } else if (TFlashBridge* bridge =
                 deps_.existing_flash_bridge ? deps_.existing_flash_bridge() : nullptr) {
    bridge->TogglePause();
  }
  ShowStarted();
  view_.PlaybackChanged();
}

void PlaybackControl::PausePlayback() {
  if (player_) {
    player_->Pause();
  } else if (TFlashBridge* bridge =
                 deps_.existing_flash_bridge ? deps_.existing_flash_bridge() : nullptr) {
    bridge->TogglePause();
  }
  view_.SetTransportPlaying(false);
  state_ = kPaused;
  view_.SetPositionTimerEnabled(false);
  view_.PlaybackChanged();
}

void PlaybackControl::ResumeIfPaused() {
  if (!player_ || state_ != kPaused)
    return;
  player_->Resume();
  state_ = kPlaying;
  // The buttons follow too, so the pause button is what a playing song shows.
  ShowStarted();
  view_.PlaybackChanged();
}

void PlaybackControl::PlayModeClick() {
  TMusicFileList* queue = deps_.now_playing ? deps_.now_playing() : nullptr;
  if (!queue)
    return;
  queue->SetMode(static_cast<std::int16_t>((queue->Mode() + 1) % 4));
  view_.SetPlayModeLook(queue->Mode());
  view_.PlaybackChanged();
}

void PlaybackControl::VolumeChanged(int position) {
  if (player_)
    player_->SetVolume(position / 100.0);
  if (TFlashBridge* bridge =
          deps_.existing_flash_bridge ? deps_.existing_flash_bridge() : nullptr) {
    bridge->SetVolume(position);
  }
}

void PlaybackControl::MuteClick() {
  const int volume = view_.VolumePosition();
  TFlashBridge* bridge = deps_.existing_flash_bridge ? deps_.existing_flash_bridge() : nullptr;
  if (muted_) {
    if (player_) {
      player_->SetMuted(false);
      player_->SetVolume(volume / 100.0);
    }
    if (bridge)
      bridge->SetVolume(volume);
    muted_ = false;
  } else {
    if (player_)
      player_->Mute();
    if (bridge)
      bridge->SetVolume(0);
    muted_ = true;
  }
  view_.SetMuteLook(muted_);
  view_.PlaybackChanged();
}

void PlaybackControl::ProgressDragged(int position) {
  if (player_)
    player_->Seek(position / 100.0);
}

std::int64_t PlaybackControl::PositionMs() {
  return player_ ? player_->Position() : 0;
}

std::int64_t PlaybackControl::DurationMs() {
  return player_ ? player_->Duration() : 0;
}

void PlaybackControl::SeekToMs(std::int64_t position_ms) {
  const std::int64_t duration = DurationMs();
  if (player_ && duration > 0) {
    player_->Seek(static_cast<double>(position_ms) / static_cast<double>(duration));
  }
}

void PlaybackControl::PositionTick() {
  if (current_path_.empty() || stopped_flag_)
    return;
  if (player_) {
    if (state_ != kPlaying)
      return;
    view_.SetSongTitle(title_);
    const std::int64_t duration = player_->Duration();
    const std::int64_t position_s = player_->Position() / 1000;
    if (position_s == 0)
      return;
    const std::int64_t duration_s = duration / 1000;
    if (duration_s >= 1)
      view_.SetProgress(ProgressPercent(position_s, duration_s));
    view_.SetTimeText(TimeText(position_s, duration));
    // The queue may have changed since the next song was prepared.
    PrepareNext();
    // The own clock of an MP3 only estimates: such a song ends with its stream (end of stream),
    // never because the clock reached a length that may be short.
    if (!player_->mp3_mode()) {
      // Other songs end once the clock shows their last second, unless they end exactly where
      // their stream does: a song followed by the next without a gap, and a track of a CUE sheet
      // (whose stream ends at the track's end). Ending those early would cut off their last
      // second; they still end by the clock once the position reaches the length.
      const bool ends_with_stream =
          !player_->next().empty() || player_->media_path() != player_->file_name();
      if (duration_s == position_s && !ends_with_stream) {
        player_->Stop();
        PlayNext();
        return;
      }
      // A stream whose length is not known (duration 0) plays on rather than ending at once.
      if (duration > 0 && player_->Position() >= duration)
        PlayNext();
    }
    if (!video_mode_ && lyrics_ && player_ && HasLyrics()) {
      lyrics_->SetPosition(player_->Position());
      view_.RepaintLyrics();
    }
  } else if (IsFlvSong(current_path_)) {
    TFlashBridge* bridge = deps_.existing_flash_bridge ? deps_.existing_flash_bridge() : nullptr;
    if (!bridge)
      return;
    view_.SetSongTitle(title_);
    const std::string now = bridge->CurrentTimeText();
    const int duration_s = bridge->DurationSeconds();
    view_.SetTimeText(now + "/" + TwoPairs(duration_s / 60, duration_s % 60));
    view_.SetProgress(bridge->ProgressPercent());
    if (lyrics_ && LyricFileExists()) {
      std::int64_t ms = 0;
      try {
        ms = TimeTextToMs(now);
      } catch (const TimeTextError&) {
        ms = 0;
      }
      lyrics_->SetPosition(ms);
      view_.RepaintLyrics();
    }
    if (bridge->IsStopped())
      PlayNext();
  }
  view_.SetLyricBoxesVisible(HasLyrics());
}

void PlaybackControl::StatusTick() {
  if ((!player_ && !IsFlvSong(current_path_)) || (player_ && !player_->playing())) {
    view_.SetProgress(0);
    view_.SetProgressEnabled(false);
    // Nothing is open, or the open failed: nothing changes the look until a song is played or
    // resumed (both turn tmStatus on again), so the ticks have nothing to do.
    if (!player_ || (state_ == kStopped && !player_->opening()))
      view_.SetStatusTimerEnabled(false);
  } else if (player_ && player_->playing()) {
    view_.SetProgressEnabled(true);
  } else {
    // An FLV song: its look is the position follow-up's, and nothing here changes until the
    // next song is played.
    view_.SetStatusTimerEnabled(false);
  }
}

}  // namespace miravon
