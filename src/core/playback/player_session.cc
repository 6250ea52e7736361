/*
 * PlayerSession wraps a PlaybackControl and acts as its PlaybackView: it owns the now-playing
 * queue, the two 100 ms timers and a list of PlayerObserver pointers. Public operations that act
 * on playback or the queue run inside Operate, which, for the outermost call only, installs a
 * prompter that defers plain information boxes and then, on leaving, runs Publish. Publish
 * compares a snapshot of state, volume, mute, mode and playing entry with what observers were last
 * told, and reports only the differences, ending with OnSettled. Looks such as title, time text
 * and progress are forwarded to observers at once, while state is gathered and told once per
 * operation.
 */
#include "core/playback/player_session.h"

#include <algorithm>
#include <chrono>

#include "core/base/settings.h"
#include "core/base/utilities.h"
#include "core/library/song_record.h"
#include "core/playback/play_object.h"
#include "core/ports/prompter.h"

namespace miravon {
namespace {

// Timer1 and tmStatus both tick at this interval.
constexpr std::chrono::milliseconds kTickInterval{100};

// Any state other than playing or paused, including a value outside the enum, maps to stopped.
PlayState FromControl(PlaybackControl::State state) noexcept {
  switch (state) {
    case PlaybackControl::kPlaying:
      return PlayState::kPlaying;
    case PlaybackControl::kPaused:
      return PlayState::kPaused;
    default:
      return PlayState::kStopped;
  }
}

}  // namespace

// Installed while an operation runs: a plain information box is posted to a later turn of the
// main loop (its only answer is OK, so nothing waits for it); questions go to the prompter that
// was there before, since their answer is needed at once.
class PlayerSession::DeferringPrompter final : public Prompter {
 public:
  // main may be null; then every request, even a plain OK box, goes straight to the outer
  // prompter.
  explicit DeferringPrompter(MainThreadQueue* main) : main_(main) {}
  void set_outer(Prompter* outer) noexcept { outer_ = outer; }
  // The posted request is shown by whichever prompter is current when the posted task runs, and
  // kAnswerOk is returned at once; any request with other buttons needs outer_, which Enter sets
  // before installing this prompter.
  int Ask(const PromptRequest& request) override {
    if (request.buttons == PromptButtons::kOk && main_) {
      main_->Post([request] { CurrentPrompter().Ask(request); });
      return kAnswerOk;
    }
    return outer_->Ask(request);
  }

 private:
  MainThreadQueue* main_;
  Prompter* outer_ = nullptr;
};

PlayerSession::PlayerSession(PlayerSessionParts parts)
    : parts_(std::move(parts)),
      queue_(parts_.random ? TMusicFileList(parts_.random) : TMusicFileList()),
      control_(*this,
               [this] {
                 PlaybackDependencies deps;
                 deps.framework = parts_.framework;
                 deps.timers = parts_.timers;
                 deps.background = parts_.background;
                 // The control steps through the session's own queue_, so both see the same
                 // entries, mode and cursor.
                 deps.now_playing = [this] { return &queue_; };
                 deps.flash_bridge = parts_.flash_bridge;
                 deps.existing_flash_bridge = parts_.existing_flash_bridge;
                 deps.has_flash_player = parts_.has_flash_player;
                 // Read from the settings on each call, so a change of the setting applies to the
                 // next entry without rebuilding anything.
                 deps.replay_gain = [] { return AppSettings().ReplayGain; };
                 // When the control starts a queue entry, the session records it as playing_ and
                 // samples the state, so a stop passed on the way is remembered for Publish.
                 deps.on_entry_started = [this](TSongRecord* record) {
                   playing_ = record;
                   Sample();
                 };
                 // Lyrics carried in a song's tag are read only when a display for them, the
                 // main-thread queue and the background runner all exist; otherwise
                 // read_song_lyrics stays empty and such songs show no lyric.
                 if (parts_.song_lyric_display && parts_.main_thread && parts_.background) {
                   deps.read_song_lyrics = [this](const std::string& path,
                                                  std::function<void(LrcTimeIndex)> done) {
                     // The reader is made lazily on the first request and then reused.
                     if (!song_lyric_reader_)
                       song_lyric_reader_ = std::make_unique<SongLyricReader>(*parts_.main_thread,
                                                                              *parts_.background);
                     song_lyric_reader_->Read(path, std::move(done));
                   };
                 }
                 return deps;
               }()),
      deferring_prompter_(std::make_unique<DeferringPrompter>(parts_.main_thread)) {
  // Without a timer factory there are no ticks, and SetPositionTimerEnabled and
  // SetStatusTimerEnabled do nothing.
  if (parts_.timers) {
    position_timer_ = parts_.timers(kTickInterval, [this] { PositionTick(); });
    status_timer_ = parts_.timers(kTickInterval, [this] { StatusTick(); });
    // tmStatus runs from the start until it has put the idle look in place, and again while a
    // song is open; Timer1 only while a song plays.
    if (status_timer_)
      status_timer_->SetEnabled(true);
  }
  // Seeding told_ with the current volume, mute and mode keeps the first Publish from reporting
  // them as changes.
  told_.volume = volume_;
  told_.muted = control_.muted();
  told_.mode = queue_.Mode();
}

PlayerSession::~PlayerSession() {
  // The timers go first, so no tick reaches a half-destroyed session.
  position_timer_.reset();
  status_timer_.reset();
}

// Null and already registered observers are ignored, so each observer is told once per event.
void PlayerSession::AddObserver(PlayerObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void PlayerSession::RemoveObserver(PlayerObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <typename Call>
void PlayerSession::Tell(Call&& call) {
  // An observer may add or remove observers while it is told: walk a copy, and skip the ones
  // that left meanwhile.
  const std::vector<PlayerObserver*> listeners = observers_;
  for (PlayerObserver* observer : listeners) {
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
      call(*observer);
  }
}

// ---- Operations -----------------------------------------------------------------------------

template <typename Work>
void PlayerSession::Operate(Work&& work) {
  // Leave runs on both the normal and the exceptional path, so depth_ and the installed prompter
  // are restored even when work throws.
  Enter();
  try {
    work();
  } catch (...) {
    Leave();
    throw;
  }
  Leave();
}

void PlayerSession::Enter() {
  // Only the outermost operation installs the deferring prompter; nested calls just count depth.
  if (depth_++ > 0)
    return;
  Prompter& outer = CurrentPrompter();
  deferring_prompter_->set_outer(&outer);
  // InstallPrompter hands back the previous prompter, which Leave puts back.
  outer_prompter_ = InstallPrompter(deferring_prompter_.get());
}

void PlayerSession::Leave() {
  if (--depth_ > 0)
    return;
  // The outer prompter is restored before Publish, so an observer that raises a message while
  // being told does not have it deferred by this operation.
  InstallPrompter(outer_prompter_);
  outer_prompter_ = nullptr;
  Publish();
}

// A stop seen at any point inside an operation is remembered, because PlayFile stops the old song
// before opening the new one and the final state alone would hide that.
void PlayerSession::Sample() {
  if (control_.play_state() == PlaybackControl::kStopped)
    saw_stop_ = true;
}

// Outside any operation, for example when an open completes and shows its looks, the change is
// published at once; inside one it waits for Leave.
void PlayerSession::Reported() {
  Sample();
  if (depth_ == 0)
    Publish();
}

// The generation always grows by one, even for the same path played again.
void PlayerSession::OpenTrack() {
  TrackInfo track;
  track.generation = track_.generation + 1;
  track.path = control_.current_path();
  const TSongRecord* record =
      (playing_ && playing_->FilePath.str() == track.path) ? playing_ : queue_.Find(track.path);
  track.title = control_.title();
  if (record) {
    track.artist = record->Singers.str();
    track.album = record->Disc.str();
    if (track.title.empty())
      track.title = record->MusicName.str();
  }
  // Title priority: the control's title, then the record's name, then the file's title.
  if (track.title.empty())
    track.title = FileTitle(track.path);
  // A negative duration from the control is stored as 0, which means unknown.
  track.duration_ms = std::max<std::int64_t>(0, control_.DurationMs());
  track_ = std::move(track);
}

void PlayerSession::Publish() {
  Snapshot now;
  now.state = state();
  // While the next song opens, observers keep the state they last saw: a change of song while
  // playing is no stop to them (a desktop's controls would flicker), and the outcome of the open
  // tells the new state.
  const bool opening = control_.opening();
  // Example: while playing, PlayFile of the next song leaves the control opening, so observers
  // still see playing rather than a stop.
  if (opening)
    now.state = told_.state;
  now.volume = volume_;
  now.muted = control_.muted();
  now.mode = queue_.Mode();
  now.playing = playing_;

  // A song opened when playback runs again after passing through a stop (PlayFile always stops
  // the song before it), or after the observers last saw it stopped; a resume comes from pause.
  const bool opened = !opening && now.state != PlayState::kStopped &&
                      !control_.current_path().empty() &&
                      (saw_stop_ || told_.state == PlayState::kStopped);
  bool duration_known = false;
  if (opened) {
    OpenTrack();
  } else if (now.state != PlayState::kStopped && track_.generation > 0 &&
             track_.path == control_.current_path()) {
    const std::int64_t duration = control_.DurationMs();
    if (duration > 0 && duration != track_.duration_ms) {
      track_.duration_ms = duration;
      duration_known = true;
    }
  }
  const Snapshot before = told_;
  const bool queue_changed = queue_changed_;
  const bool seeked = seeked_;
  // An edit to a song that is reported as newly opened is covered by OnTrackChanged, which carries
  // the fresh tags.
  const bool track_edited = track_edited_ && !opened;
  // Taken before anyone is told, so an observer that starts an operation of its own sees a
  // clean slate.
  told_ = now;
  // While opening, saw_stop_ is kept, so the stop PlayFile passed through still counts when the
  // open completes.
  if (!opening)
    saw_stop_ = false;
  queue_changed_ = false;
  seeked_ = false;
  track_edited_ = false;

  bool changed = false;
  if (opened) {
    const TrackInfo track = track_;
    Tell([&](PlayerObserver& o) { o.OnTrackChanged(track); });
    changed = true;
  }
  if (track_edited) {
    const TrackInfo track = track_;
    Tell([&](PlayerObserver& o) { o.OnTrackEdited(track); });
    changed = true;
  }
  if (now.state != before.state) {
    Tell([&](PlayerObserver& o) { o.OnStateChanged(now.state); });
    changed = true;
  }
  if (duration_known) {
    const std::int64_t duration = track_.duration_ms;
    Tell([&](PlayerObserver& o) { o.OnDurationKnown(duration); });
    changed = true;
  }
  if (now.volume != before.volume) {
    Tell([&](PlayerObserver& o) { o.OnVolumeChanged(now.volume); });
    changed = true;
  }
  if (now.muted != before.muted) {
    Tell([&](PlayerObserver& o) { o.OnMuteChanged(now.muted); });
    changed = true;
  }
  if (now.mode != before.mode) {
    Tell([&](PlayerObserver& o) { o.OnPlayModeChanged(now.mode); });
    changed = true;
  }
  if (now.playing != before.playing) {
    Tell([&](PlayerObserver& o) { o.OnPlayingEntryChanged(now.playing); });
    changed = true;
  }
  if (queue_changed) {
    Tell([](PlayerObserver& o) { o.OnNowPlayingChanged(); });
    changed = true;
  }
  if (seeked) {
    const std::int64_t position = control_.PositionMs();
    Tell([&](PlayerObserver& o) { o.OnSeeked(position); });
    changed = true;
  }
  // OnSettled follows only when at least one report was made.
  if (changed)
    Tell([](PlayerObserver& o) { o.OnSettled(); });
}

void PlayerSession::PlayFile(const std::string& path) {
  Operate([&] { control_.PlayFile(path); });
}

void PlayerSession::PlayFile(const std::string& path, const std::string& title,
                             const std::string& lyric_path) {
  // An empty path is ignored; title and lyric path are set before PlayFile so the control uses
  // them for this song.
  if (path.empty())
    return;
  Operate([&] {
    control_.set_title(title);
    control_.set_lyric_path(lyric_path);
    control_.PlayFile(path);
  });
}

void PlayerSession::PlayEntry(TSongRecord* record) {
  if (!record)
    return;
  Operate([&] {
    // The queue selects the record first, so it is the queue's current entry when the control
    // plays it.
    queue_.Select(record);
    control_.PlayEntry(record);
  });
}

void PlayerSession::PlayNext() {
  Operate([&] { control_.PlayNext(); });
}

void PlayerSession::PlayPrevious() {
  Operate([&] { control_.PlayPrevious(); });
}

void PlayerSession::Stop() {
  Operate([&] { control_.StopPlayback(); });
}

void PlayerSession::Pause() {
  // Pausing what does not play would leave a "paused" state with nothing loaded, and the play
  // button would then "resume" nothing.
  Operate([&] {
    if (control_.play_state() == PlaybackControl::kPlaying)
      control_.PausePlayback();
  });
}

void PlayerSession::PlayClick() {
  Operate([&] { control_.PlayClick(); });
}

// Toggles the transport: anything other than playing goes through PlayClick, which resumes when
// paused or starts the current or next song.
void PlayerSession::PlayPause() {
  Operate([&] {
    if (control_.play_state() == PlaybackControl::kPlaying) {
      control_.PausePlayback();
    } else {
      control_.PlayClick();
    }
  });
}

void PlayerSession::ResumeIfPaused() {
  Operate([&] { control_.ResumeIfPaused(); });
}

void PlayerSession::SetVolume(int position) {
  // Example: 150 is clamped to 100; if volume_ is already 100 nothing is done and nothing is
  // reported.
  position = std::clamp(position, 0, 100);
  Operate([&] {
    if (position == volume_)
      return;
    volume_ = position;
    control_.VolumeChanged(position);
  });
}

void PlayerSession::ToggleMute() {
  Operate([&] { control_.MuteClick(); });
}

void PlayerSession::StepPlayMode() {
  Operate([&] { control_.PlayModeClick(); });
}

void PlayerSession::SetPlayMode(int mode) {
  // Modes outside 0 to 3 are ignored without starting an operation.
  if (mode < 0 || mode > 3)
    return;
  Operate([&] { queue_.SetMode(static_cast<std::int16_t>(mode)); });
}

bool PlayerSession::CanSeek() {
  // Seeking needs a player object and a state that is not stopped.
  return control_.player() != nullptr && control_.play_state() != PlaybackControl::kStopped;
}

void PlayerSession::SeekToPercent(int position) {
  Operate([&] {
    if (!CanSeek())
      return;
    control_.ProgressDragged(std::clamp(position, 0, 100));
    // seeked_ makes Publish report OnSeeked with the position read after the seek.
    seeked_ = true;
  });
}

void PlayerSession::SeekToFraction(double fraction) {
  Operate([&] {
    // The negated comparison also rejects NaN, since every comparison with NaN is false.
    if (!CanSeek() || !(fraction >= 0 && fraction <= 1))
      return;
    control_.player()->Seek(fraction);
    seeked_ = true;
  });
}

void PlayerSession::SeekToMs(std::int64_t position_ms) {
  Operate([&] {
    // Example: 500000 ms against a 240000 ms song seeks to 240000; with a duration of 0 or less
    // nothing happens.
    const std::int64_t duration = control_.DurationMs();
    if (!CanSeek() || duration <= 0)
      return;
    control_.SeekToMs(std::clamp<std::int64_t>(position_ms, 0, duration));
    seeked_ = true;
  });
}

void PlayerSession::AttachLyrics(const std::string& lrc_path) {
  Operate([&] {
    control_.set_lyric_path(lrc_path);
    control_.SetupLyrics(lrc_path);
    // The song has its lyrics now: "添加歌词" no longer applies to it.
    SetAddLyricsLabelVisible(false);
  });
}

void PlayerSession::set_video_mode(bool on) {
  control_.set_video_mode(on);
}

void PlayerSession::SetVideoSteps(VideoSteps steps) {
  control_.set_video_steps(std::move(steps));
}

void PlayerSession::PositionTick() {
  Operate([&] { control_.PositionTick(); });
}

void PlayerSession::StatusTick() {
  Operate([&] { control_.StatusTick(); });
}

bool PlayerSession::position_timer_enabled() const {
  return position_timer_ && position_timer_->enabled();
}

bool PlayerSession::status_timer_enabled() const {
  return status_timer_ && status_timer_->enabled();
}

// ---- The now-playing queue ------------------------------------------------------------------

void PlayerSession::SetPlayingRecord(TSongRecord* record) {
  // A record that is not in the queue, or null, clears the playing entry instead.
  Operate([&] { playing_ = (record && queue_.PositionOf(record) >= 0) ? record : nullptr; });
}

void PlayerSession::RemoveEntry(TSongRecord* record) {
  Operate([&] {
    if (!record || queue_.PositionOf(record) < 0)
      return;
    // Clearing playing_ before removal makes Publish report OnPlayingEntryChanged(nullptr) along
    // with the queue change.
    if (playing_ == record)
      playing_ = nullptr;
    queue_.Remove(record);
    queue_changed_ = true;
  });
}

void PlayerSession::ClearNowPlaying() {
  Operate([&] {
    playing_ = nullptr;
    queue_.Clear();
    queue_changed_ = true;
  });
}

void PlayerSession::NowPlayingChanged() {
  Operate([&] {
    // Only the address is compared: a record that left the queue is never read.
    if (playing_ && queue_.PositionOf(playing_) < 0)
      playing_ = nullptr;
    queue_changed_ = true;
  });
}

void PlayerSession::ApplyTagEdits(const std::string& path, const TSongTags& tags) {
  if (path.empty())
    return;
  Operate([&] {
    for (std::size_t i = 0; i < queue_.Count(); ++i) {
      TSongRecord* entry = queue_.At(i);
      if (entry == nullptr || entry->FilePath.view() != path)
        continue;
      // Tags are applied to a copy, which Fill then writes back into the entry; every entry with
      // the same path is updated.
      TSongRecord values = *entry;
      ApplySongTags(values, tags);
      queue_.Fill(entry, values);
      queue_changed_ = true;
    }
    if (control_.current_path() != path)
      return;
    // The title rule of an entry played: its name (as the record holds it), else the file's
    // title.
    TSongRecord cut;
    ApplySongTags(cut, tags);
    // The title follows the tag's name, else the file's title, and is shown at once.
    const std::string title = cut.MusicName.empty() ? FileTitle(path) : cut.MusicName.str();
    control_.set_title(title);
    SetSongTitle(title);
    // The told track is edited only when it is the song at this path, which Publish reports
    // through OnTrackEdited.
    if (track_.generation > 0 && track_.path == path) {
      track_.title = title;
      track_.artist = cut.Singers.str();
      track_.album = cut.Disc.str();
      track_edited_ = true;
    }
  });
}

PlayState PlayerSession::state() const noexcept {
  return FromControl(control_.play_state());
}

// Asks the player object itself, which can differ from state() while an open is pending.
bool PlayerSession::PlayerPlaying() {
  return control_.player() != nullptr && control_.player()->playing();
}

std::int64_t PlayerSession::PositionMs() {
  return control_.PositionMs();
}

std::int64_t PlayerSession::DurationMs() {
  return control_.DurationMs();
}

// ---- PlaybackView ---------------------------------------------------------------------------

void PlayerSession::SetTransportPlaying(bool playing) {
  // Transport and stop-button looks go with state changes, so they also sample the state and
  // publish outside an operation.
  Tell([&](PlayerObserver& o) { o.OnTransportLook(playing); });
  Reported();
}

void PlayerSession::SetStopButtonStopped(bool stopped) {
  Tell([&](PlayerObserver& o) { o.OnStopButton(stopped); });
  Reported();
}

void PlayerSession::SetSongTitle(const std::string& title) {
  Tell([&](PlayerObserver& o) { o.OnTitleText(title); });
}

void PlayerSession::SetTimeText(const std::string& text) {
  Tell([&](PlayerObserver& o) { o.OnTimeText(text); });
}

void PlayerSession::SetProgress(int percent) {
  Tell([&](PlayerObserver& o) { o.OnProgress(percent); });
}

void PlayerSession::SetProgressEnabled(bool enabled) {
  Tell([&](PlayerObserver& o) { o.OnProgressEnabled(enabled); });
}

void PlayerSession::SetAddLyricsLabelVisible(bool visible) {
  Tell([&](PlayerObserver& o) { o.OnAddLyricsLabel(visible); });
}

void PlayerSession::SetLyricBoxesVisible(bool visible) {
  Tell([&](PlayerObserver& o) { o.OnLyricBoxesVisible(visible); });
}

void PlayerSession::RepaintLyrics() {
  Tell([](PlayerObserver& o) { o.OnRepaintLyrics(); });
}

void PlayerSession::RepaintLists() {
  Tell([](PlayerObserver& o) { o.OnRepaintLists(); });
}

void PlayerSession::SetPlayModeLook(int) {
  // The mode itself is told with the other changes of the operation.
  Reported();
}

// The argument is not needed: Publish reads the mute state from the control.
void PlayerSession::SetMuteLook(bool) {
  Reported();
}

void PlayerSession::SetPositionTimerEnabled(bool enabled) {
  if (position_timer_)
    position_timer_->SetEnabled(enabled);
}

void PlayerSession::SetStatusTimerEnabled(bool enabled) {
  if (status_timer_)
    status_timer_->SetEnabled(enabled);
}

std::uintptr_t PlayerSession::VideoOwner() {
  // Each video-place callback is optional; a missing one yields 0.
  return parts_.video_place.owner ? parts_.video_place.owner() : 0;
}

int PlayerSession::VideoWidth() {
  return parts_.video_place.width ? parts_.video_place.width() : 0;
}

int PlayerSession::VideoHeight() {
  return parts_.video_place.height ? parts_.video_place.height() : 0;
}

std::unique_ptr<LyricDisplay> PlayerSession::CreateLyricDisplay(const std::string& lrc_path) {
  return parts_.lyric_display ? parts_.lyric_display(lrc_path) : nullptr;
}

std::unique_ptr<LyricDisplay> PlayerSession::CreateSongLyricDisplay(LrcTimeIndex index) {
  return parts_.song_lyric_display ? parts_.song_lyric_display(std::move(index)) : nullptr;
}

void PlayerSession::Inform(const std::string& text) {
  PostInformation(text);
}

void PlayerSession::PostInformation(const std::string& text) {
  // With a main-thread queue the box is shown on a later turn of the loop; without one it is shown
  // at once.
  if (parts_.main_thread) {
    parts_.main_thread->Post([text] { ShowInfo(text); });
  } else {
    ShowInfo(text);
  }
}

// Observers learn what changed through Publish's diff.
void PlayerSession::PlaybackChanged() {
  Reported();
}

}  // namespace miravon
