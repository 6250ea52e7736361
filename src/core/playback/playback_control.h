// PlaybackControl: the main window's playback logic. It starts a song with the right engine (the
// player object, or the FLV movie bridge for ".FLV" addresses), steps through the now-playing
// queue by play mode, stops, pauses and resumes, follows the position every 100 ms (progress,
// time text, lyrics, end of song), enables the progress bar, and handles volume, mute, seeking
// and the play-mode button. What it shows goes through PlaybackView, so the windows stay thin.
//
// A song opens asynchronously: PlayFile starts the player's open and returns; the steps after a
// successful open run when the open completes, and a PlayFile or StopPlayback in the meantime
// abandons it. End of stream plays the next song; an error of a running stream stops and is
// reported. Messages go through the view, never while PlayLock is held: those raised inside
// PlayFile wait until it has let go.
//
// Threads: everything runs on the main thread (graph events arrive there too); PlayLock still
// serialises PlayFile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/lyrics/lrc_index.h"
#include "core/ports/background_runner.h"
#include "core/ports/media_graph.h"
#include "core/ports/prompter.h"
#include "core/ports/timer.h"

namespace miravon {

class TPlayObject;
struct OpenOutcome;
class TFlashBridge;
class TMusicFileList;
struct TSongRecord;

// The lyric display of the current song.
class LyricDisplay {
 public:
  virtual ~LyricDisplay() = default;
  virtual void SetPosition(std::int64_t position_ms) = 0;
  virtual void Clear() = 0;
};

// The controls playback drives: the main window's bottom bar, and the normal and mini windows
// and the playlist window's pieces where they exist.
class PlaybackView {
 public:
  virtual ~PlaybackView() = default;
  // Play button hidden and pause shown while playing, the reverse otherwise (in every window).
  virtual void SetTransportPlaying(bool playing) = 0;
  // The stop button: first state (enabled look) while a song is loaded, second when stopped.
  virtual void SetStopButtonStopped(bool stopped) = 0;
  virtual void SetSongTitle(const std::string& title) = 0;
  virtual void SetTimeText(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void SetProgressEnabled(bool enabled) = 0;
  virtual int VolumePosition() = 0;  // the volume bar, 0 to 100
  virtual void SetAddLyricsLabelVisible(bool visible) = 0;
  virtual void SetLyricBoxesVisible(bool visible) = 0;
  virtual void RepaintLyrics() = 0;
  virtual void RepaintLists() = 0;
  virtual void SetPlayModeLook(int mode) = 0;
  virtual void SetMuteLook(bool muted) = 0;
  virtual void SetPositionTimerEnabled(bool enabled) = 0;  // Timer1
  // tmStatus: on while a song is open (or opening); off once a tick has put the idle look in
  // place with no song open (or after a failed open), until a song is played or resumed.
  virtual void SetStatusTimerEnabled(bool enabled) = 0;
  // Where the player's video goes (the content panel).
  virtual std::uintptr_t VideoOwner() = 0;
  virtual int VideoWidth() = 0;
  virtual int VideoHeight() = 0;
  // Builds the lyric display for a file with the skin's colours; nullptr when it cannot.
  virtual std::unique_ptr<LyricDisplay> CreateLyricDisplay(const std::string& lrc_path) = 0;
  // The same over a lyric the song carries in its tag; nullptr when it cannot.
  // The index is given by value because a display takes it over; this default has none to make.
  virtual std::unique_ptr<LyricDisplay> CreateSongLyricDisplay(
      LrcTimeIndex /*index*/) {  // NOLINT(performance-unnecessary-value-param)
    return nullptr;
  }
  virtual void Inform(const std::string& text) = 0;  // the information box
  // A message of the player (a missing or unplayable file, a stream that broke off). Never
  // called while PlayLock is held.
  virtual void ShowPlaybackMessage(const PromptRequest& request) { CurrentPrompter().Ask(request); }
  // Tell whoever follows playback (the desktop's media controls) that something changed.
  virtual void PlaybackChanged() {}
};

// The video window's list, stepped by next and previous while in video mode. next and previous
// return the path that became current, or empty at an end of the list; stepped follows a step
// that started a video (the window selects its row).
struct VideoSteps {
  std::function<std::string()> next;
  std::function<std::string()> previous;
  std::function<void()> stepped;
};

struct PlaybackDependencies {
  MediaFramework* framework = nullptr;
  TimerFactory timers;
  // Where a refused tagged MP3's stripped copy is made (not owned); without it there is no
  // retry.
  BackgroundRunner* background = nullptr;
  // The now-playing queue (owned by the playlist window).
  std::function<TMusicFileList*()> now_playing;
  // Makes the FLV movie window when it does not exist yet and returns its bridge.
  std::function<TFlashBridge*()> flash_bridge;
  // The bridge when the movie window exists, else nullptr.
  std::function<TFlashBridge*()> existing_flash_bridge;
  std::function<bool(int)> has_flash_player;
  // Called when an entry of the queue becomes the song being played (the playlist window marks
  // it and keeps it as its playing record).
  std::function<void(TSongRecord*)> on_entry_started;
  // Reads the lyric a song carries in its tag off the main thread and calls done with it on
  // the main thread (an empty index when there is none). Asked for a song without a lyric file;
  // without it such a song shows no lyric.
  std::function<void(const std::string& path, std::function<void(LrcTimeIndex)> done)>
      read_song_lyrics;
  // The loudness setting ([Player] ReplayGain): "off", "track" or "album"; "track" when unset.
  std::function<std::string()> replay_gain;
};

class PlaybackControl {
 public:
  enum State : std::int16_t { kStopped = 0, kPlaying = 1, kPaused = 2 };

  PlaybackControl(PlaybackView& view, PlaybackDependencies deps);
  ~PlaybackControl();

  void PlayFile(const std::string& path);
  void PlayNext();
  void PlayPrevious();
  void StopPlayback();
  void PausePlayback();
  void ResumeIfPaused();
  // The play button: play the current path, or the next entry; resumes when paused.
  void PlayClick();
  void PlayModeClick();
  void VolumeChanged(int position);
  void MuteClick();
  void ProgressDragged(int position);
  // Plays a song of the queue: it becomes current, and its path, lyric and title are taken.
  void PlayEntry(TSongRecord* record, bool previous_title_rule = false);

  // Builds the lyric display of the current song over a lyric file.
  void SetupLyrics(const std::string& lrc_path);

  // Timer1 and tmStatus. With no song open (no player and no FLV song, or a failed open),
  // tmStatus's tick disables the progress bar and then turns its timer off; with an FLV song it
  // has nothing to do and turns it off at once.
  void PositionTick();
  void StatusTick();

  State play_state() const noexcept { return state_; }
  bool stopped_flag() const noexcept { return stopped_flag_; }
  bool muted() const noexcept { return muted_; }
  bool video_mode() const noexcept { return video_mode_; }
  void set_video_mode(bool on) noexcept { video_mode_ = on; }
  void set_video_steps(VideoSteps steps) { video_steps_ = std::move(steps); }
  const std::string& current_path() const noexcept { return current_path_; }
  void set_current_path(std::string path) { current_path_ = std::move(path); }
  const std::string& lyric_path() const noexcept { return lyric_path_; }
  void set_lyric_path(std::string path) { lyric_path_ = std::move(path); }
  const std::string& title() const noexcept { return title_; }
  void set_title(std::string title) { title_ = std::move(title); }
  TPlayObject* player() noexcept { return player_.get(); }
  LyricDisplay* lyrics() noexcept { return lyrics_.get(); }
  // The position and duration of the current song in milliseconds (0 when none).
  std::int64_t PositionMs();
  std::int64_t DurationMs();
  void SeekToMs(std::int64_t position_ms);

  // True while PlayFile runs (messages wait until it is false).
  bool play_lock_held() const noexcept { return play_lock_depth_ > 0; }
  // True between PlayFile and the completion of the player's open.
  bool opening() const noexcept;

  // What a network song whose source cannot be reached is told with.
  static constexpr char kSourceUnreachableText[] = "无法连接到网络音源，请检查网络连接后重试！";
  // The message a player outcome is shown with; nullopt for outcomes shown without one.
  static std::optional<PromptRequest> MessageFor(const OpenOutcome& outcome,
                                                 const std::string& path);
  // The message for an error of a running stream, with the engine's text.
  static PromptRequest StreamErrorMessage(const std::string& engine_text);

  // How a queue entry's loudness is levelled under a setting: "off" not at all, "album" by the
  // album gain; "track" by the track gain, unless the queue plays an album in order (in order
  // or looping, and the entry's neighbour before or after it has the same album), which keeps
  // the album's gain.
  static LoudnessMode LoudnessFor(const std::string& setting, const TMusicFileList& queue,
                                  const TSongRecord* entry);

  // "MM:SS/MM:SS" as the time label shows it.
  static std::string TimeText(std::int64_t position_s, std::int64_t duration_ms);
  // pos / durS * 100 rounded to the nearest integer, a half to the even neighbour.
  static int ProgressPercent(std::int64_t position_s, std::int64_t duration_s);

 private:
  bool LyricFileExists() const;
  // A lyric to follow: the lyric file, or the lyric the song carries shown in its place.
  bool HasLyrics() const;
  // Asks for the lyric the song at path carries; it is shown when it arrives, unless another
  // song or a lyric file came first.
  void RequestSongLyrics(const std::string& path);
  void ShowSongLyrics(LrcTimeIndex index);
  void ShowStarted();
  void OpenFailed();
  void DropLyrics();
  void OnOpened(const OpenOutcome& outcome);
  void OnStreamEvent(const MediaEvent& event);
  // Hands the queue's next entry to the player to follow without a gap (or none).
  void PrepareNext();
  // The paths of the queue's entries after the current one, in the order they will play (in
  // random play the entry drawn ahead only; none in repeat-one play, and when the song is not
  // the queue's current entry).
  std::vector<std::string> FollowingPaths();
  // The prepared song began to sound: the queue moves on to it, without a new open.
  void MoveToPreparedSong();
  LoudnessMode CurrentLoudness() const;
  // The queue's entry of the song playing: its current entry, or the one under its cursor,
  // when that is the song; else nullptr.
  const TSongRecord* PlayingEntry() const;
  void FinishPlayFile();
  // Next or previous in video mode: plays the path the step gives, or stops at an end.
  void PlayVideoStep(const std::function<std::string()>& step);
  void Tell(PromptRequest request);
  void FlushMessages();
  friend class PlayLockHold;

  PlaybackView& view_;
  PlaybackDependencies deps_;
  VideoSteps video_steps_;
  std::recursive_mutex play_lock_;
  int play_lock_depth_ = 0;
  std::vector<PromptRequest> pending_messages_;
  std::unique_ptr<TPlayObject> player_;
  std::unique_ptr<LyricDisplay> lyrics_;
  std::string current_path_;
  std::string lyric_path_;
  // True while lyrics_ shows the lyric the current song carries.
  bool song_lyrics_shown_ = false;
  // Counts song lyric requests; an answer for an older one is dropped. The answer holds a weak
  // reference to alive_, so one that arrives after the control is gone is dropped too.
  std::uint64_t song_lyrics_request_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::string title_;
  State state_ = kStopped;
  bool stopped_flag_ = true;
  bool video_mode_ = false;
  bool muted_ = false;
};

}  // namespace miravon
