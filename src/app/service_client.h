// The service client as the program has it: the service link (request channel, hidden browsers,
// echo test, start-up and run-time reports), the device bonus points, the account, the service
// songs and lyrics, the service pages' command links and the downloads, made in the start-up
// order and wired to each other here. The composition root chooses what they work with and makes
// them in three steps, as the windows they reach come to exist.
//
// Teardown is the reverse of the declaration order below: the downloads first (the queue writes
// its unfinished tasks while the data module is still there), then the pages and the play link,
// which both switch the account session's refresh timer, then the account, the device bonus
// points (their charge offer asks the account) and the service link last.
//
// Threads: main thread only; each link says which threads of its own it starts and joins.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace miravon {

class AccountLink;
class BackgroundRunner;
class DeviceBonusLink;
class DeviceIdentityLibrary;
class DownloadLink;
class ServiceLink;
class ServicePlayLink;
class TAccountPlate;
class TDm;
class TFrmMain;
class TFrmMusicLst;
class WebLink;
struct ServicePlayLinkParts;

class ServiceClient {
 public:
  // The service link starts its echo test, then the device bonus points are made. After a
  // complete start-up (all start-up steps ran) the start-up requests are queued: the device's
  // points and key page first, then "PlayerInfo".
  // runner (the links' background fetches and installs) outlives the client.
  ServiceClient(TFrmMain& main_window, DeviceIdentityLibrary& identity, BackgroundRunner& runner,
                bool complete_startup);
  ~ServiceClient();
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // Once the playlist window exists: the service songs' play lists and lyrics.
  void MakePlayLink(ServicePlayLinkParts parts);

  // The rest, once the playlist window and the play link exist: the service pages' command
  // links, the account (shown in the plate, its login window over the playlist window), the
  // downloads; then everything is wired to everything else, the download queue is made (its
  // unfinished tasks resume) and, after a complete start-up, the remembered login starts.
  struct AccountParts {
    TDm* dm = nullptr;
    TFrmMusicLst* music_window = nullptr;
    // True while the program is ending for a signal or a log-out: no question is asked then.
    std::function<bool()> shutting_down;
    // Makes the download window (which then attaches itself) when a notice comes before it.
    std::function<void()> make_download_view;
  };
  void MakeAccountAndDownloads(AccountParts parts);

  ServiceLink& service() { return *service_; }
  DeviceBonusLink& device_bonus() { return *device_bonus_; }
  // Null before MakePlayLink or MakeAccountAndDownloads made them.
  ServicePlayLink* play() { return play_.get(); }
  AccountLink* account() { return account_.get(); }
  WebLink* web() { return web_.get(); }
  DownloadLink* downloads() { return downloads_.get(); }

 private:
  TFrmMain& main_window_;
  BackgroundRunner& runner_;
  const bool complete_startup_;
  std::unique_ptr<ServiceLink> service_;
  std::unique_ptr<DeviceBonusLink> device_bonus_;
  // Made after the play link and the pages, but outlives them: both hold its session's refresh
  // timer switch, and the play link's workers may still use it while they end.
  std::unique_ptr<AccountLink> account_;
  std::unique_ptr<ServicePlayLink> play_;
  std::unique_ptr<WebLink> web_;
  std::unique_ptr<DownloadLink> downloads_;
};

}  // namespace miravon
