/*
 * Assembles the service play list handler, its fetcher and the lyrics worker, and drives the
 * fetcher with a pump timer that is switched on only after the main window is shown. A play URL,
 * whether from RunPlayCommand or given directly to EnqueuePlayUrl, first pauses the refresh timer
 * and then joins the fetcher's queue. Each pump tick lets the fetcher send only while
 * AppRunState().Net is kReachable, and replies reach ServicePlayList::Handle through the fetcher's
 * callback.
 */
#include "app/service_play_link.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "core/base/run_state.h"
#include "core/library/database.h"
#include "core/library/play_queue.h"
#include "core/playback/player_session.h"
#include "core/service/command_link.h"
#include "core/service/http_client.h"
#include "core/service/play_list_fetcher.h"
#include "core/service/reply_parsers.h"
#include "core/service/service_lyrics.h"
#include "core/service/service_play_list.h"
#include "ui/playlist/music_lst.h"

namespace miravon {
namespace {

// Set at shut-down: transfers in flight end at once instead of running into their time-outs
// while the program waits for its workers.
AbortToken& PlainGetsAbort() {
  // A function-local static, made on first use; every PlainHttpGet and PlainLyricGet passes this
  // same token, so one AbortPlainHttpGets call reaches all of them.
  static AbortToken token;
  return token;
}

}  // namespace

void AbortPlainHttpGets() noexcept {
  PlainGetsAbort().Abort();
}

std::string PlainHttpGet(const std::string& url, FetchKind kind) {
  return Fetch(kind, url, &PlainGetsAbort());
}

std::string PlainLyricGet(const std::string& url) {
  return PlainHttpGet(url, FetchKind::kLyric);
}

ServicePlayLink::ServicePlayLink(ServicePlayLinkParts parts) : parts_(std::move(parts)) {
  if (!parts_.runner)
    throw std::invalid_argument("the service play link needs a background runner");
  PlayerSession& session = *parts_.session;
  TFrmMusicLst* music = parts_.music_window;
  TDm* dm = parts_.dm;

  ServicePlayListHooks hooks;
  // The hook reads set_refresh_timer_ at call time, so the switch that SetRefreshTimer installs
  // after construction still takes effect; until then the hook does nothing.
  hooks.set_refresh_timer = [this](bool enabled) {
    if (set_refresh_timer_)
      set_refresh_timer_(enabled);
  };
  hooks.store_history = [dm](const std::vector<TSongRecord*>& entries) {
    if (!dm)
      return;
    TDm::Batch batch(*dm);
    for (TSongRecord* entry : entries) {
      const std::int32_t row = dm->AddHistoryEntry(*entry);
      // Only a positive row number is written back as the entry's Id; any other result leaves the
      // Id as it was.
      if (row > 0)
        entry->Id = row;
    }
  };
  hooks.show_now_playing = [music] {
    if (music)
      music->ShowQueue(music->NowPlaying(), true);
  };
  hooks.select_row = [music](const TSongRecord* entry) {
    if (music)
      music->SelectRecordRow(entry);
  };
  handler_ = std::make_unique<ServicePlayList>(session, parts_.service_host, std::move(hooks));
  fetcher_ = std::make_unique<PlayListFetcher>(
      parts_.get, *parts_.main_thread, *parts_.runner,
      [handler = handler_.get()](const std::string& reply) { handler->Handle(reply); });
  lyrics_ =
      std::make_unique<ServiceLyrics>(session, parts_.get_lyric ? parts_.get_lyric : parts_.get,
                                      *parts_.main_thread, *parts_.runner, parts_.lyrics_folder);
  if (parts_.timers)
    pump_ = parts_.timers(std::chrono::milliseconds(kPumpIntervalMs), [this] { PumpTick(); });
}

ServicePlayLink::~ServicePlayLink() {
  // The pump is destroyed first, so no tick reaches the fetcher while it and the handler are being
  // torn down.
  pump_.reset();
  if (parts_.abort_transfers)
    parts_.abort_transfers();
  // The workers end first (a fetch in flight ends with its own time-out), so no reply reaches
  // the handler once it is gone.
  lyrics_.reset();
  fetcher_.reset();
  handler_.reset();
}

void ServicePlayLink::SetRefreshTimer(std::function<void(bool enabled)> set_enabled) {
  set_refresh_timer_ = std::move(set_enabled);
}

void ServicePlayLink::EnqueuePlayUrl(const std::string& url) {
  if (set_refresh_timer_)
    set_refresh_timer_(false);
  fetcher_->Enqueue(url);
  if (pump_ && shown_)
    pump_->SetEnabled(true);
}

bool ServicePlayLink::RunPlayCommand(const std::string& address) {
  const auto link = ParseCommandLink(address);
  if (!link ||
      (link->action != CommandAction::kPlaySong && link->action != CommandAction::kPlayAlbum))
    return false;
  const std::string host = parts_.service_host ? parts_.service_host() : std::string();
  EnqueuePlayUrl(CommandLinkServiceUrl(*link, host));
  return true;
}

void ServicePlayLink::PumpTick() {
  if (AppRunState().Net.load() == NetState::kReachable)
    fetcher_->PumpTick();
  // The pump keeps running while fetches wait, even when the service is unreachable; it stops only
  // once waiting() is 0.
  if (pump_ && fetcher_->waiting() == 0)
    pump_->SetEnabled(false);
}

void ServicePlayLink::OnMainWindowShown() {
  shown_ = true;
  if (pump_ && fetcher_->waiting() > 0)
    pump_->SetEnabled(true);
}

bool ServicePlayLink::pump_enabled() const {
  return pump_ && pump_->enabled();
}

bool ServicePlayLink::busy() const {
  return fetcher_->busy();
}

}  // namespace miravon
