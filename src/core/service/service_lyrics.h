// Lyrics of songs whose lyric reference is an address (the songs of service play lists): when
// such a song starts, its lyric is fetched by address, saved in the lyrics folder as an LRC file
// (UTF-16 with FF FE, named after the song's title) and shown in the lyric displays when it
// arrives, if the song is still the one loaded. Songs with a local lyric file are left alone.
//
// Threads: the session, the observer calls and every delivery run on the main thread. The HTTP
// GET and the writing of the file run as jobs of a serial job queue on the background runner
// (serial_jobs.h), one at a time, each owning its own copy of the song's data; a newer song's job
// replaces one not yet started. The result goes back to the main thread through the
// MainThreadQueue. The destructor drops the waiting job and waits for the running one (a GET in
// flight ends with its own time-out); a result still queued for the main thread after that is
// dropped by the shared "alive" flag.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/playback/player_observer.h"
#include "core/ports/background_runner.h"
#include "core/ports/main_thread.h"
#include "core/ports/serial_jobs.h"
#include "core/service/lyric_fetch.h"

namespace miravon {

class PlayerSession;

// True when a song's lyric reference is an address to fetch: it begins with "http://" or
// "https://" in any letter case.
bool IsLyricAddress(std::string_view lyric_reference) noexcept;

class ServiceLyrics final : private PlayerObserver {
 public:
  // Observes session until destroyed. The fetches run on runner. lyrics_folder gives the folder
  // the files are saved in (ending in "/"), asked for each song.
  ServiceLyrics(PlayerSession& session, HttpGetBytes get, MainThreadQueue& main_thread,
                BackgroundRunner& runner, std::function<std::string()> lyrics_folder);
  ~ServiceLyrics() override;
  ServiceLyrics(const ServiceLyrics&) = delete;
  ServiceLyrics& operator=(const ServiceLyrics&) = delete;

  // A fetch waits or runs.
  bool busy() const;

 private:
  struct Job {
    std::string song_path;  // its path or URL
    std::string address;    // its lyric reference
    std::string name;       // the title the file is named after
    std::string folder;
  };

  void OnTrackChanged(const TrackInfo& track) override;
  void Fetch(const Job& job, std::stop_token stop);
  void Arrived(const Job& job, const std::string& lrc_path);

  PlayerSession& session_;
  HttpGetBytes get_;
  MainThreadQueue& main_thread_;
  std::function<std::string()> lyrics_folder_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Last: it goes first, waiting for the running fetch. At most one job waits.
  SerialJobs fetches_;
};

}  // namespace miravon
