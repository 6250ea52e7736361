// The program's second channel to the service: play lists fetched over HTTP (EnqueuePlayUrl),
// played through the now-playing list, and the lyrics of the service songs fetched while they
// play. The composition root makes it once the playlist window exists, lets its pump run once the
// main window is first shown (it ticks only while URLs wait), and takes it down before the
// windows and the player.
//
// Threads: everything here runs on the main thread. The play lists are fetched by the
// PlayListFetcher and the lyrics by ServiceLyrics, each on a serial job queue of the background
// runner; both hand their results back through the main-thread queue, so the handler and the
// lyric displays are only touched here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ports/main_thread.h"
#include "core/ports/timer.h"
#include "core/service/http_client.h"
#include "core/service/lyric_fetch.h"

namespace miravon {

class BackgroundRunner;
class PlayListFetcher;
class PlayerSession;
class ServiceLyrics;
class ServicePlayList;
class TDm;
class TFrmMusicLst;

// The client's fetch for background jobs, which shut-down can end at once: the body as bytes;
// throws HttpError on an address that is not http(s), a network failure, an HTTP status of 400
// or more, or a body larger than the kind of fetch allows.
std::string PlainHttpGet(const std::string& url, FetchKind kind = FetchKind::kPlayList);
// PlainHttpGet with the limits of a lyric.
std::string PlainLyricGet(const std::string& url);
// From now on every PlainHttpGet, running or to come, ends at once with a failure (shut-down).
void AbortPlainHttpGets() noexcept;

struct ServicePlayLinkParts {
  PlayerSession* session = nullptr;
  TFrmMusicLst* music_window = nullptr;
  TDm* dm = nullptr;
  MainThreadQueue* main_thread = nullptr;
  BackgroundRunner* runner = nullptr;  // required: the play lists' and lyrics' fetches
  TimerFactory timers;
  HttpGetBytes get;        // the play lists
  HttpGetBytes get_lyric;  // the lyrics; get when empty
  // The service host ("host:port"), read for each play list.
  std::function<std::string()> service_host;
  // The folder fetched lyrics are saved in (LrcDir).
  std::function<std::string()> lyrics_folder;
  // Ends the transfers of get in flight, so that taking the link down does not wait for them.
  std::function<void()> abort_transfers;
};

class ServicePlayLink {
 public:
  static constexpr int kPumpIntervalMs = 200;  // the HTTP step of tmPeloSpace

  explicit ServicePlayLink(ServicePlayLinkParts parts);
  ~ServicePlayLink();
  ServicePlayLink(const ServicePlayLink&) = delete;
  ServicePlayLink& operator=(const ServicePlayLink&) = delete;

  // The account refresh (Timer5) of the account session: EnqueuePlayUrl turns it off, and the
  // play-list handler turns it off and on again.
  void SetRefreshTimer(std::function<void(bool enabled)> set_enabled);

  // EnqueuePlayUrl: Timer5 off, and the URL waits for the HTTP worker.
  void EnqueuePlayUrl(const std::string& url);
  // A play command link ("peloplayer///play/song/usid/type" or "…/play/album/aid"): its play
  // list is queued. False (nothing done) for any other address.
  bool RunPlayCommand(const std::string& address);
  // The pump's HTTP step: the first waiting URL goes to the worker when the service is
  // reachable and the worker idle. Once the main window is shown its timer calls it every
  // 200 ms while URLs wait, and stops when a tick finds none left.
  void PumpTick();
  // The main window is shown: the pump may run from now on.
  void OnMainWindowShown();
  bool pump_enabled() const;
  // The worker is fetching a play list.
  bool busy() const;

 private:
  ServicePlayLinkParts parts_;
  std::function<void(bool)> set_refresh_timer_;
  std::unique_ptr<ServicePlayList> handler_;
  std::unique_ptr<PlayListFetcher> fetcher_;
  std::unique_ptr<ServiceLyrics> lyrics_;
  std::unique_ptr<RepeatingTimer> pump_;
  bool shown_ = false;
};

}  // namespace miravon
