// TPlayObject: plays one media file through a media graph. One object serves one file. For MP3
// files (".mp3" in the path) it keeps its own position clock, advanced every 200 ms, and takes
// the duration from the MPEG frame reader until the framework knows it; when the framework
// refuses a tagged MP3 it retries with a copy of the file that starts at the first audio frame.
//
// Opening is asynchronous: Open answers at once only what needs no framework (a missing file, a
// file that is no regular file, an object already open); otherwise the outcome arrives later
// through the callback, after the render (and the retry, when there is one) finished. A graph
// whose render failed or was only partial is never run. The object shows no message: its
// outcomes carry a kind and the engine's text, and the caller words them.
//
// Threads: every call, the tick and every graph event run on the main thread; the clock is still
// written through an atomic exchange, so a reader on another thread never sees a torn value.
// The stripped copy is made by a job on the background runner given (SetCopyRunner; without
// one there is no retry), from values copied into the job; the job shares nothing with the
// object and hands its result back through the framework's main-thread queue, where it finds
// the object through a weak token (and deletes its copy when the object or the open is gone).
// A job whose runner stops before it starts is dropped; one stopped while copying (a stop
// check between pieces) leaves no file behind and reports nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/metadata/cue_album.h"
#include "core/ports/background_runner.h"
#include "core/ports/media_graph.h"
#include "core/ports/timer.h"

namespace miravon {

class TMP3Read;

struct OpenOutcome {
  enum class Kind {
    kOpened,   // rendered and running
    kMissing,  // the file does not exist
    kInUse,    // another program holds the file
    // Not a file the framework plays: the render failed or was partial (a stream without a
    // decoder), no audio in an audio song, no regular file.
    kUnsupported,
    // A network address whose source could not be reached (no connection, no such host).
    kUnreachable,
  };
  Kind kind = Kind::kOpened;
  std::string text;  // the engine's words, when it gave any
};

class TPlayObject {
 public:
  using OpenDone = std::function<void(const OpenOutcome&)>;
  // Events of the open graph after a successful open: end of stream, stream errors, duration.
  using StreamListener = std::function<void(const MediaEvent&)>;
  // owner_window is asked for the native window only when the file turns out to hold video.
  TPlayObject(MediaFramework& framework, const TimerFactory& timers, std::string file_name,
              std::function<std::uintptr_t()> owner_window, int video_width, int video_height);
  ~TPlayObject();
  TPlayObject(const TPlayObject&) = delete;
  TPlayObject& operator=(const TPlayObject&) = delete;

  // The outcome when it is known at once; otherwise std::nullopt, and done gets it later (never
  // from inside Open, unless the graph itself answers at once). A Stop, or the object's end,
  // abandons a pending open: done is then never called.
  std::optional<OpenOutcome> Open(OpenDone done);
  bool opening() const noexcept {
    return phase_ == Phase::kRendering || phase_ == Phase::kCopying || phase_ == Phase::kRetrying;
  }
  void SetStreamListener(StreamListener listener) { stream_listener_ = std::move(listener); }
  // Where the stripped copy is made (the job may take as long as copying the song does); not
  // owned. Without a runner a refused tagged MP3 is not retried.
  void SetCopyRunner(BackgroundRunner* runner) noexcept { copy_runner_ = runner; }

  // How the stream's loudness tags set the level; given before Open, and for a next song.
  void SetLoudness(LoudnessMode mode);
  // The song to play straight after this one without a gap (see MediaGraph::SetNext), or empty:
  // a local file, or a track of a CUE sheet (its album file from the track's start), after a
  // whole file or after a track. Nothing is prepared while tracks of this one's file still play
  // on in its stream, nor for addresses. When it starts, the object plays it: file_name() is
  // the new song's, and the stream listener hears kNextStarted.
  void SetNext(const std::string& path);
  const std::string& next() const noexcept { return next_; }
  // The songs that follow this one in play order, given before Open. When this is a track of a
  // CUE sheet, the tracks among them that follow it straight on in the same file play on
  // without a new open (and sample for sample as the file holds them); each one's start is a
  // kNextStarted, after which the object plays it.
  void SetFollowing(std::vector<std::string> paths) { following_paths_ = std::move(paths); }

  void Pause();
  void Resume();
  void Stop();
  void Seek(double fraction);
  void SetVolume(double fraction);
  void Mute();
  void SetMuted(bool muted) noexcept { muted_ = muted; }

  std::int64_t Position();  // ms
  std::int64_t Duration();  // ms

  void FullScreenOn();
  void FullScreenOff();
  void SetVideoSize(int width, int height);
  void SetVideoVisible(bool visible);

  // The 200 ms tick of the MP3 clock.
  void ClockTick() noexcept;

  bool playing() const noexcept { return playing_; }
  bool muted() const noexcept { return muted_; }
  bool mp3_mode() const noexcept { return not_mp3_ == 0; }
  bool has_video() const noexcept { return video_; }
  const std::string& copy_path() const noexcept { return copy_path_; }
  const std::string& file_name() const noexcept { return file_name_; }
  // The file the graph plays: the album file for a track of a CUE sheet, else file_name().
  const std::string& media_path() const noexcept { return media_path_; }
  MediaGraph& graph() noexcept { return *graph_; }
  RepeatingTimer& tick_timer() noexcept { return *tick_timer_; }

  // trunc(sqrt(x) * 5000) - 5000: the volume in hundredths of a decibel for a slider fraction.
  static int VolumeForFraction(double fraction) noexcept;
  // Where stripped copies are made: $XDG_CACHE_HOME/miravon/, else ~/.cache/miravon/ (created
  // private to the user when missing). Ends in "/".
  static std::string CopyFolder();

 private:
  // kCopying: the first render failed and the stripped copy is being made.
  enum class Phase { kIdle, kRendering, kCopying, kRetrying, kOpen };

  void StartRender(const std::string& path);
  void OnGraphEvent(std::uint64_t generation, const MediaEvent& event);
  void OnRendered(const MediaEvent& event);
  bool StartRetry();
  void OnCopyMade(std::uint64_t generation, const std::string& path, const std::string& error);
  void Finish(bool rendered, const std::string& text);
  // Gives the graph up after a failure and words the outcome (the file in use, or unsupported).
  OpenOutcome Abandon(const std::string& text);
  void Fail(const std::string& text);
  void Complete(const OpenOutcome& outcome);
  std::int64_t ReaderDurationMs() const noexcept;
  // Sets up the MP3 clock and frame reader for file_name_ (none for other files).
  void SetUpMp3Mode();
  // The tracks among following_paths_ that follow the current track straight on in its file.
  void FindRun(const CueAlbum& album);
  void OnNextStarted();

  std::string file_name_;
  std::string media_path_;
  std::int64_t span_start_ = 0;  // 100 ns units, for a track of a CUE sheet
  std::int64_t span_stop_ = -1;
  std::string next_;
  std::string next_media_;  // the file next_ plays: its album file for a track
  std::int64_t next_start_ = 0;
  std::int64_t next_stop_ = -1;
  // The last track path asked for as the next song, and its track as its sheet gave it (read
  // once per song, not each time the player asks again).
  std::string asked_track_;
  std::optional<CueAlbumTrack> asked_track_span_;
  std::vector<std::string> following_paths_;
  struct RunTrack {
    std::string path;
    std::int64_t start = 0;
    std::int64_t stop = -1;
  };
  std::vector<RunTrack> run_;  // the tracks this one's stream plays on into, in order
  LoudnessMode loudness_ = LoudnessMode::kOff;
  int video_width_;
  int video_height_;
  std::function<std::uintptr_t()> owner_window_;
  std::unique_ptr<MediaGraph> graph_;
  bool audio_ = false;
  bool video_ = false;
  bool muted_ = false;
  bool playing_ = false;
  std::atomic<std::int32_t> clock_{0};
  std::int32_t not_mp3_ = -1;
  std::unique_ptr<RepeatingTimer> tick_timer_;
  std::unique_ptr<TMP3Read> frame_reader_;
  std::string copy_path_;
  Phase phase_ = Phase::kIdle;
  // Bumped by every activation and stop, so the news of an abandoned graph finds no listener.
  std::uint64_t generation_ = 0;
  OpenDone done_;
  StreamListener stream_listener_;
  MainThreadQueue& main_;
  BackgroundRunner* copy_runner_ = nullptr;
  // Expires with the object: a copy finished later finds it gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace miravon
