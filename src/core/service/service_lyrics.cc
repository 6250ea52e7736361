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
                             BackgroundRunner& runner, std::function<std::string()> lyrics_folder)
    : session_(session),
      get_(std::move(get)),
      main_thread_(main_thread),
      lyrics_folder_(std::move(lyrics_folder)),
      fetches_(runner) {
  session_.AddObserver(this);
}

ServiceLyrics::~ServiceLyrics() {
  session_.RemoveObserver(this);
  *alive_ = false;
  // fetches_ goes next: the waiting job is dropped and the running one waited for.
}

bool ServiceLyrics::busy() const {
  return fetches_.busy();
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
  fetches_.Clear();  // a job not started yet is for an older song
  fetches_.Post([this, job = std::move(job)](std::stop_token stop) { Fetch(job, stop); });
}

// On a runner thread; reaches only get_ and main_thread_, which never change.
void ServiceLyrics::Fetch(const Job& job, std::stop_token stop) {
  // Never throws: any failure gives an empty path, and the song plays without lyrics.
  std::string lrc_path = FetchLyricsByAddress(get_, job.address, job.name, job.folder);
  // Posted before the job counts as ended, so that busy() covers the way to the main thread.
  if (lrc_path.empty() || stop.stop_requested())
    return;
  main_thread_.Post([this, alive = alive_, job, lrc_path = std::move(lrc_path)] {
    if (*alive)
      Arrived(job, lrc_path);
  });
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
