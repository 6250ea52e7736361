#include "core/service/service_lyrics.h"

#include <utility>

#include "core/playback/player_session.h"
#include "core/text/strings.h"

namespace miravon {

bool IsLyricAddress(std::string_view lyric_reference) noexcept {
  const std::string_view reference = TrimBlanks(lyric_reference);
  return StartsWithIgnoreCase(reference, "http://") || StartsWithIgnoreCase(reference, "https://");
}

ServiceLyrics::ServiceLyrics(PlayerSession& session, HttpGetBytes get, MainThreadQueue& main_thread,
                             std::function<std::string()> lyrics_folder)
    : session_(session),
      get_(std::move(get)),
      main_thread_(main_thread),
      lyrics_folder_(std::move(lyrics_folder)) {
  session_.AddObserver(this);
}

ServiceLyrics::~ServiceLyrics() {
  session_.RemoveObserver(this);
  *alive_ = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable())
    worker_.join();
}

bool ServiceLyrics::busy() const {
  std::lock_guard lock(mutex_);
  return running_ || job_.has_value();
}

void ServiceLyrics::OnTrackChanged(const TrackInfo& track) {
  const std::string& address = session_.lyric_path();
  if (!IsLyricAddress(address) || !get_)
    return;
  Job job;
  job.song_path = track.path;
  job.address = std::string(TrimBlanks(address));
  job.name = session_.title().empty() ? track.title : session_.title();
  job.folder = lyrics_folder_ ? lyrics_folder_() : std::string();
  if (job.folder.empty())
    return;
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
  }
  if (!worker_.joinable())
    worker_ = std::thread([this] { Run(); });
  wake_.notify_all();
}

void ServiceLyrics::Run() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
      if (stopping_)
        return;
      job = std::move(*job_);
      job_.reset();
      running_ = true;
    }
    // Never throws: any failure gives an empty path, and the song plays without lyrics.
    std::string lrc_path = FetchLyricsByAddress(get_, job.address, job.name, job.folder);
    // Posted before the worker counts as idle, so that busy() covers the way to the main thread.
    if (!lrc_path.empty()) {
      main_thread_.Post(
          [this, alive = alive_, job = std::move(job), lrc_path = std::move(lrc_path)] {
            if (*alive)
              Arrived(job, lrc_path);
          });
    }
    std::lock_guard lock(mutex_);
    running_ = false;
  }
}

void ServiceLyrics::Arrived(const Job& job, const std::string& lrc_path) {
  // Only while the same song is loaded (playing or paused, perhaps started again) and its lyric
  // reference is still that address: the user may have given it a lyric file of their own.
  if (session_.current_path() != job.song_path ||
      TrimBlanks(session_.lyric_path()) != job.address || session_.state() == PlayState::kStopped)
    return;
  session_.AttachLyrics(lrc_path);
}

}  // namespace miravon
