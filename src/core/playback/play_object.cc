#include "core/playback/play_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <stop_token>
#include <utility>

#include "core/base/files.h"
#include "core/base/run_state.h"
#include "core/base/utilities.h"
#include "core/metadata/cue_album.h"
#include "core/metadata/cue_track_path.h"
#include "core/metadata/mp3_read.h"
#include "core/metadata/tag_presence.h"

namespace miravon {
namespace {

constexpr std::int64_t kUnitsPerMs = 10000;
constexpr int kSilence = -10000;

class PlaybackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ErrnoText() {
  return std::strerror(errno);
}

void MakePrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw PlaybackError("cannot make the folder " + folder + ": " + ErrnoText());
}

// Creates a new file in folder named stem + ".mp3", or stem + "-n.mp3" when that is taken,
// never opening (let alone truncating) a file that exists. Returns its descriptor and path.
int CreateFreshFile(const std::string& folder, const std::string& stem, std::string& path) {
  for (int n = 0; n < 1000; ++n) {
    path = folder + stem + (n == 0 ? "" : "-" + std::to_string(n)) + ".mp3";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST)
      throw PlaybackError("cannot create " + path + ": " + ErrnoText());
  }
  throw PlaybackError("no free name for a copy in " + folder);
}

// Copies source from offset to its end into the open descriptor out, in pieces; gives up
// (throws) when stop is requested between two pieces.
void CopyTail(const std::string& source, std::uint64_t offset, int out, const std::string& target,
              const std::stop_token& stop) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0)
    throw PlaybackError("cannot read " + source + ": " + ErrnoText());
  char buffer[64 * 1024];
  auto position = static_cast<off_t>(offset);
  for (;;) {
    if (stop.stop_requested()) {
      ::close(in);
      throw PlaybackError("the copy of " + source + " was stopped");
    }
    const ssize_t got = ::pread(in, buffer, sizeof buffer, position);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      const std::string reason = ErrnoText();
      ::close(in);
      throw PlaybackError("cannot read " + source + ": " + reason);
    }
    if (got == 0)
      break;
    position += got;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR)
        continue;
      if (put < 0) {
        const std::string reason = ErrnoText();
        ::close(in);
        throw PlaybackError("cannot write " + target + ": " + reason);
      }
      done += put;
    }
  }
  ::close(in);
}

// Makes the stripped copy: a fresh file in folder holding source from offset on. Returns its
// path, or throws (leaving no file behind).
std::string MakeStrippedCopy(const std::string& folder, const std::string& stem,
                             const std::string& source, std::uint64_t offset,
                             const std::stop_token& stop) {
  std::string path;
  const int fd = CreateFreshFile(folder, stem, path);
  try {
    CopyTail(source, offset, fd, path, stop);
  } catch (...) {
    ::close(fd);
    std::remove(path.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const std::string reason = ErrnoText();
    std::remove(path.c_str());
    throw PlaybackError("cannot write " + path + ": " + reason);
  }
  return path;
}

// A path that names something other than a regular file (a named pipe, a device, a socket, a
// folder): opening it could block for ever or read endlessly.
bool IsOtherThanRegularFile(const std::string& path) noexcept {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// An address (http://...) is handed to the framework as it is: there is no file to look at.
bool IsAddress(const std::string& name) noexcept {
  return name.find("://") != std::string::npos;
}

}  // namespace

TPlayObject::TPlayObject(MediaFramework& framework, const TimerFactory& timers,
                         std::string file_name, std::function<std::uintptr_t()> owner_window,
                         int video_width, int video_height)
    : file_name_(std::move(file_name)),
      media_path_(file_name_),
      video_width_(video_width),
      video_height_(video_height),
      owner_window_(std::move(owner_window)),
      graph_(framework.CreateGraph()),
      main_(framework.main_thread()) {
  tick_timer_ = timers(std::chrono::milliseconds(200), [this] { ClockTick(); });
  tick_timer_->SetEnabled(true);
  SetUpMp3Mode();
}

void TPlayObject::SetUpMp3Mode() {
  not_mp3_ = -1;
  frame_reader_.reset();
  clock_.exchange(0);
  // A track of a CUE sheet in an MP3 file is timed by the framework, over the track's span.
  if (file_name_.find(".mp3") != std::string::npos && !SplitCueTrackPath(file_name_)) {
    not_mp3_ = 0;
    // Only a regular file is read: a pipe named x.mp3 would block the reader's open.
    frame_reader_ =
        std::make_unique<TMP3Read>(IsOtherThanRegularFile(file_name_) ? std::string() : file_name_);
  }
}

TPlayObject::~TPlayObject() {
  try {
    Stop();
  } catch (...) {
    // Nothing to report while going away.
  }
  tick_timer_.reset();
  graph_.reset();
  frame_reader_.reset();
  if (!copy_path_.empty())
    std::remove(copy_path_.c_str());
}

int TPlayObject::VolumeForFraction(double fraction) noexcept {
  return static_cast<int>(std::trunc(std::sqrt(fraction) * 5000)) - 5000;
}

std::string TPlayObject::CopyFolder() {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.cache";
  } else {
    throw PlaybackError("no cache folder: neither XDG_CACHE_HOME nor HOME is set");
  }
  MakePrivateFolder(base);
  if (base.back() != '/')
    base += '/';
  std::string folder = base + "miravon/";
  MakePrivateFolder(folder);
  return folder;
}

std::int64_t TPlayObject::ReaderDurationMs() const noexcept {
  return frame_reader_ ? frame_reader_->Duration() / kUnitsPerMs : 0;
}

std::optional<OpenOutcome> TPlayObject::Open(OpenDone done) {
  if (IsOtherThanRegularFile(file_name_))
    return OpenOutcome{OpenOutcome::Kind::kUnsupported, file_name_ + " is not a regular file"};
  if (!IsAddress(file_name_) && !SongPathExists(file_name_))
    return OpenOutcome{OpenOutcome::Kind::kMissing, {}};
  if (!IsAddress(file_name_) && !FileExists(file_name_)) {
    // A track of a CUE sheet: its album file plays over the track's span. The sheet is small
    // and read once here, with the album file's header for the last track's end.
    const std::optional<CueTrackRef> ref = SplitCueTrackPath(file_name_);
    const std::optional<CueAlbum> album = ref ? ReadCueAlbum(ref->file) : std::nullopt;
    const auto track =
        album ? std::find_if(album->tracks.begin(), album->tracks.end(),
                             [&](const CueAlbumTrack& t) { return t.number == ref->number; })
              : std::vector<CueAlbumTrack>::const_iterator();
    if (!album || track == album->tracks.end())
      return OpenOutcome{OpenOutcome::Kind::kUnsupported,
                         "the CUE sheet of " + (ref ? ref->file : file_name_) +
                             " does not list track " + file_name_.substr(file_name_.size() - 2)};
    media_path_ = track->file;
    span_start_ = track->start_units;
    span_stop_ = track->stop_units;
    FindRun(*album);
  }
  if (graph_->active())
    return OpenOutcome{OpenOutcome::Kind::kOpened, {}};
  done_ = std::move(done);
  clock_.exchange(0);
  phase_ = Phase::kRendering;
  try {
    StartRender(media_path_);
  } catch (const std::exception& e) {
    done_ = nullptr;
    return Abandon(e.what());
  }
  return std::nullopt;
}

void TPlayObject::FindRun(const CueAlbum& album) {
  run_.clear();
  if (following_paths_.empty() || span_stop_ < 0)
    return;
  std::int64_t stop = span_stop_;
  for (const std::string& path : following_paths_) {
    const std::optional<CueTrackRef> ref = SplitCueTrackPath(path);
    if (!ref || ref->file != media_path_ || stop < 0)
      break;
    const auto track =
        std::find_if(album.tracks.begin(), album.tracks.end(),
                     [&](const CueAlbumTrack& t) { return t.number == ref->number; });
    if (track == album.tracks.end() || track->start_units != stop)
      break;
    run_.push_back({path, track->start_units, track->stop_units});
    stop = track->stop_units;
  }
}

void TPlayObject::StartRender(const std::string& path) {
  const std::uint64_t generation = ++generation_;
  graph_->SetEventSink(
      [this, generation](const MediaEvent& event) { OnGraphEvent(generation, event); });
  graph_->SetLoudness(loudness_);
  graph_->SetPlaySpan(span_start_, span_stop_);
  std::vector<std::int64_t> stops;
  for (const RunTrack& track : run_)
    stops.push_back(track.stop);
  graph_->SetFollowingSpans(std::move(stops));
  graph_->Activate();
  // The owner goes first, so that a video never opens a window of its own.
  graph_->SetVideoOwner(owner_window_, 0, 0, video_width_, video_height_);
  graph_->Render(path);
  // At once: a short file may be read to its end while it prerolls, and its next song must be
  // known by then.
  if (!next_.empty())
    graph_->SetNext(next_media_, next_start_, next_stop_);
}

void TPlayObject::OnGraphEvent(std::uint64_t generation, const MediaEvent& event) {
  if (generation != generation_)
    return;  // news of a graph given up since
  if (event.kind == MediaEvent::Kind::kRendered) {
    if (phase_ == Phase::kRendering || phase_ == Phase::kRetrying)
      OnRendered(event);
    return;
  }
  if (phase_ != Phase::kOpen)
    return;
  if (event.kind == MediaEvent::Kind::kNextStarted) {
    if (next_.empty() && run_.empty())
      return;
    OnNextStarted();
  }
  if (event.kind == MediaEvent::Kind::kEndOfStream || event.kind == MediaEvent::Kind::kStreamError)
    playing_ = false;
  // A copy: the listener may end this object (the next song replaces it), and with it the
  // stored function.
  if (StreamListener listener = stream_listener_)
    listener(event);
}

void TPlayObject::OnRendered(const MediaEvent& event) {
  try {
    if (event.result == MediaEvent::RenderResult::kError && event.source_unreachable &&
        IsAddress(file_name_)) {
      OpenOutcome outcome = Abandon(event.text);
      outcome.kind = OpenOutcome::Kind::kUnreachable;
      Complete(outcome);
      return;
    }
    if (event.result == MediaEvent::RenderResult::kError && phase_ == Phase::kRendering) {
      if (StartRetry())
        return;
    }
    Finish(event.result == MediaEvent::RenderResult::kSuccess, event.text);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

bool TPlayObject::StartRetry() {
  if (!copy_runner_ || !mp3_mode() || IsAddress(file_name_) || !HasAnyTag(file_name_))
    return false;
  if (frame_reader_->FirstFrameOffset() < 0 ||
      static_cast<std::uint64_t>(frame_reader_->FirstFrameOffset()) >= frame_reader_->file_size()) {
    return false;
  }
  // The copy goes to a private folder of ours, never beside the song: a name that exists there
  // is left alone, so no file of the user's can be overwritten or, later, deleted. It takes as
  // long as reading the song does, so it is made off the main thread.
  const std::string folder = CopyFolder();
  const std::string stem = std::to_string(TickCount());
  const auto offset = static_cast<std::uint64_t>(frame_reader_->FirstFrameOffset());
  // The failed render may have left the graph half built: it is started afresh for the copy.
  graph_->Deactivate();
  const std::uint64_t generation = ++generation_;
  phase_ = Phase::kCopying;
  const bool queued =
      copy_runner_->Post([folder, stem, source = file_name_, offset, generation, &main = main_,
                          life = std::weak_ptr<int>(life_), self = this](std::stop_token stop) {
        std::string path;
        std::string error;
        try {
          path = MakeStrippedCopy(folder, stem, source, offset, stop);
        } catch (const std::exception& e) {
          error = e.what();
        }
        // The runner stops only as the program goes: the main-thread queue may go too.
        if (stop.stop_requested()) {
          if (!path.empty())
            std::remove(path.c_str());
          return;
        }
        main.Post([life, self, generation, path, error] {
          if (life.expired()) {
            if (!path.empty())
              std::remove(path.c_str());
            return;
          }
          self->OnCopyMade(generation, path, error);
        });
      });
  if (!queued) {
    phase_ = Phase::kRendering;  // the program is going: no retry
    return false;
  }
  return true;
}

void TPlayObject::OnCopyMade(std::uint64_t generation, const std::string& path,
                             const std::string& error) {
  if (generation != generation_ || phase_ != Phase::kCopying) {
    if (!path.empty())
      std::remove(path.c_str());  // the open was given up meanwhile
    return;
  }
  if (path.empty()) {
    Fail(error);
    return;
  }
  if (!copy_path_.empty())
    std::remove(copy_path_.c_str());
  copy_path_ = path;
  phase_ = Phase::kRetrying;
  try {
    StartRender(copy_path_);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void TPlayObject::Finish(bool rendered, const std::string& text) {
  // A graph that failed or rendered only part of the file is never run: it would play (or
  // hold the device) unseen while the player says it stopped.
  if (!rendered) {
    Fail(text.empty() ? "the media framework could not render " + file_name_ : text);
    return;
  }
  if (!graph_->Run())
    throw PlaybackError("the media framework refused to run");
  audio_ = graph_->HasAudio();
  video_ = graph_->HasVideo();
  // A song without sound (a picture renamed .mp3, say) would show "playing" at 00:00 for ever.
  if (!audio_ && !IsAddress(file_name_) && IsAudioFile(media_path_)) {
    graph_->Stop();
    graph_->Deactivate();
    ++generation_;
    phase_ = Phase::kIdle;
    video_ = false;
    Complete({OpenOutcome::Kind::kUnsupported, file_name_ + " holds no audio stream"});
    return;
  }
  phase_ = Phase::kOpen;
  playing_ = true;
  if (video_)
    graph_->SetVideoPosition(0, 0, video_width_, video_height_);
  Complete({OpenOutcome::Kind::kOpened, {}});
}

OpenOutcome TPlayObject::Abandon(const std::string& text) {
  graph_->Deactivate();
  ++generation_;
  phase_ = Phase::kIdle;
  playing_ = false;
  return {IsFileLocked(file_name_) ? OpenOutcome::Kind::kInUse : OpenOutcome::Kind::kUnsupported,
          text};
}

void TPlayObject::Fail(const std::string& text) {
  Complete(Abandon(text));
}

void TPlayObject::Complete(const OpenOutcome& outcome) {
  OpenDone done = std::move(done_);
  done_ = nullptr;
  if (done)
    done(outcome);
}

void TPlayObject::SetLoudness(LoudnessMode mode) {
  loudness_ = mode;
  if (graph_->active())
    graph_->SetLoudness(mode);
}

void TPlayObject::SetNext(const std::string& path) {
  // Addresses are opened as usual (a stream may need its own time to connect), and so is
  // anything after a song whose file still has tracks to play on into.
  std::string next;
  std::string media;
  std::int64_t start = 0;
  std::int64_t stop = -1;
  if (!path.empty() && run_.empty() && !IsAddress(path) && !IsAddress(file_name_)) {
    if (SplitCueTrackPath(path)) {
      if (path != asked_track_) {
        asked_track_ = path;
        try {
          asked_track_span_ = ResolveCueTrack(path);
        } catch (const std::exception&) {
          asked_track_span_.reset();  // an unreadable sheet: the track opens as usual
        }
      }
      if (asked_track_span_) {
        next = path;
        media = asked_track_span_->file;
        start = asked_track_span_->start_units;
        stop = asked_track_span_->stop_units;
      }
    } else if (FileExists(path)) {
      next = path;
      media = path;
    }
  }
  if (next == next_)
    return;
  next_ = next;
  next_media_ = media;
  next_start_ = start;
  next_stop_ = stop;
  if (graph_->active())
    graph_->SetNext(next_media_, next_start_, next_stop_);
}

void TPlayObject::OnNextStarted() {
  if (!run_.empty()) {
    // The next track of the album file: the stream plays on.
    file_name_ = run_.front().path;
    span_start_ = run_.front().start;
    span_stop_ = run_.front().stop;
    run_.erase(run_.begin());
    playing_ = true;
    return;
  }
  file_name_ = std::exchange(next_, std::string());
  media_path_ = std::exchange(next_media_, std::string());
  span_start_ = std::exchange(next_start_, 0);
  span_stop_ = std::exchange(next_stop_, -1);
  if (!copy_path_.empty()) {
    std::remove(copy_path_.c_str());
    copy_path_.clear();
  }
  SetUpMp3Mode();
  playing_ = true;
}

void TPlayObject::Pause() {
  tick_timer_->SetEnabled(false);
  if (graph_->active())
    graph_->Pause();
}

void TPlayObject::Resume() {
  tick_timer_->SetEnabled(true);
  if (graph_->active() && graph_->Run())
    playing_ = true;
}

void TPlayObject::Stop() {
  // A pending open is abandoned: its news is no longer wanted.
  ++generation_;
  done_ = nullptr;
  phase_ = Phase::kIdle;
  if (!graph_->active())
    return;
  if (graph_->Stop())
    playing_ = false;
  graph_->Deactivate();
}

void TPlayObject::Seek(double fraction) {
  if (!(fraction >= 0 && fraction <= 1) || !graph_->active())
    return;
  const std::int64_t stop = graph_->StopPosition();
  const auto target = static_cast<std::int64_t>(std::trunc(fraction * static_cast<double>(stop)));
  if (mp3_mode()) {
    clock_.exchange(
        static_cast<std::int32_t>(std::trunc(fraction * static_cast<double>(Duration()))));
  }
  graph_->SetCurrentPosition(target);
}

void TPlayObject::SetVolume(double fraction) {
  if (muted_ || !(fraction >= 0 && fraction <= 1) || !audio_)
    return;
  graph_->SetVolume(VolumeForFraction(fraction));
}

void TPlayObject::Mute() {
  if (audio_)
    graph_->SetVolume(kSilence);
  muted_ = true;
}

std::int64_t TPlayObject::Position() {
  if (!graph_->active())
    return 0;
  if (mp3_mode())
    return clock_.load();
  return graph_->CurrentPosition() / kUnitsPerMs;
}

std::int64_t TPlayObject::Duration() {
  if (!graph_->active())
    return 0;
  const std::int64_t framework_ms = graph_->Duration() / kUnitsPerMs;
  if (!mp3_mode())
    return framework_ms;
  // The frame reader only estimates (a VBR stream without a Xing header reads far too short);
  // once the framework knows the length, its figure is the one shown and the clock's limit.
  return framework_ms > 0 ? framework_ms : ReaderDurationMs();
}

void TPlayObject::FullScreenOn() {
  if (video_)
    graph_->SetFullScreen(true);
}

void TPlayObject::FullScreenOff() {
  if (video_)
    graph_->SetFullScreen(false);
}

void TPlayObject::SetVideoSize(int width, int height) {
  if (video_)
    graph_->SetVideoPosition(0, 0, width, height);
}

void TPlayObject::SetVideoVisible(bool visible) {
  if (video_)
    graph_->SetVideoVisible(visible);
}

void TPlayObject::ClockTick() noexcept {
  if (!graph_->active() || !mp3_mode())
    return;
  try {
    const std::int32_t now = clock_.load();
    if (now < Duration())
      clock_.exchange(now + 200);
  } catch (...) {
    // A tick never fails: the clock waits for the next one.
  }
}

}  // namespace miravon
