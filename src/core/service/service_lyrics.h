// Lyrics of songs whose lyric reference is an address (the songs of service play lists): when
// such a song starts, its lyric is fetched by address, saved in the lyrics folder as an LRC file
// (UTF-16 with FF FE, named after the song's title) and shown in the lyric displays when it
// arrives, if the song is still the one loaded. Songs with a local lyric file are left alone.
//
// Threads: the session, the observer calls and every delivery run on the main thread. One worker
// thread owns the HTTP GET and the writing of the file; it takes one job at a time from job_
// (guarded by mutex_), where a newer song's job replaces one not yet started. The result goes
// back to the main thread through the MainThreadQueue. The destructor stops the worker and waits
// for it (a GET in flight ends with its own time-out); a result still queued for the main thread
// after that is dropped by the shared "alive" flag.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/playback/player_observer.h"
#include "core/ports/main_thread.h"
#include "core/service/lyric_fetch.h"

namespace miravon {

class PlayerSession;

// True when a song's lyric reference is an address to fetch: it begins with "http://" or
// "https://" in any letter case.
bool IsLyricAddress(std::string_view lyric_reference) noexcept;

class ServiceLyrics final : private PlayerObserver {
 public:
  // Observes session until destroyed. lyrics_folder gives the folder the files are saved in
  // (ending in "/"), asked for each song.
  ServiceLyrics(PlayerSession& session, HttpGetBytes get, MainThreadQueue& main_thread,
                std::function<std::string()> lyrics_folder);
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
  void Run();
  void Arrived(const Job& job, const std::string& lrc_path);

  PlayerSession& session_;
  HttpGetBytes get_;
  MainThreadQueue& main_thread_;
  std::function<std::string()> lyrics_folder_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> job_;  // the next job; a newer one replaces it
  bool running_ = false;    // the worker is fetching
  bool stopping_ = false;
  std::thread worker_;  // started with the first job
};

}  // namespace miravon
