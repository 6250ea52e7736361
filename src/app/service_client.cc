#include "app/service_client.h"

#include <utility>

#include "app/account_link.h"
#include "app/device_bonus_link.h"
#include "app/download_link.h"
#include "app/service_client_wiring.h"
#include "app/service_link.h"
#include "app/service_link_parts.h"
#include "app/service_play_link.h"
#include "app/web_link.h"
#include "core/base/app_paths.h"
#include "core/base/run_state.h"
#include "core/base/settings.h"
#include "ui/main/main_window.h"
#include "ui/playlist/music_lst.h"
#include "ui/web/service_pages.h"

namespace miravon {

ServiceClient::ServiceClient(TFrmMain& main_window, DeviceIdentityLibrary& identity,
                             BackgroundRunner& runner, bool complete_startup)
    : main_window_(main_window), runner_(runner), complete_startup_(complete_startup) {
  // The service link: its echo test starts now, and the first requests wait in its queue.
  service_ = std::make_unique<ServiceLink>(ProgramServiceLinkParts(AppSettings()));
  service_->Start();

  DeviceBonusLinkParts bonus;
  bonus.service = service_.get();
  bonus.identity = &identity;
  bonus.main_window = &main_window;
  bonus.account = [this]() -> AccountSession* { return account_ ? &account_->session() : nullptr; };
  bonus.rebuild_skin_menu = [&main_window] { main_window.RebuildSkinMenu(); };
  bonus.app_dir = Paths().AppDir;
  bonus.runner = &runner;
  device_bonus_ = std::make_unique<DeviceBonusLink>(std::move(bonus));

  if (complete_startup_) {
    // With the identity read, the device's points and its key page go first in the queue.
    device_bonus_->bonus().QueueStartupRequests(AppRunState().DeviceId);
    const Settings& s = AppSettings();
    // "PlayerInfo" next; the remembered login follows once the account session exists.
    service_->QueueStartupRequests(false, s.UserName, s.Password);
  }
}

ServiceClient::~ServiceClient() = default;

void ServiceClient::MakePlayLink(ServicePlayLinkParts parts) {
  play_ = std::make_unique<ServicePlayLink>(std::move(parts));
}

void ServiceClient::MakeAccountAndDownloads(AccountParts parts) {
  // The service pages: command links, the community links and the registration page. The
  // request channel, the play-list worker and the account session connect to it below.
  web_ = std::make_unique<WebLink>(main_window_, runner_);

  AccountLinkParts account;
  account.channel = &service_->channel();
  account.logout_browser = &service_->page_browser();
  account.settings = &AppSettings();
  account.settings_path = Paths().AppDir + kSystemIni;
  account.face_dir = Paths().UserFaceDir;
  account.plate = &main_window_.account_plate();
  account.music_window = parts.music_window;
  account.open_community_page = [](const std::string& url) {
    ServicePages::Instance().OpenCommunityPage(url, "");
  };
  account.bonus_points = [this] { return device_bonus_->bonus().BonusPoints(); };
  account.offer_charge = [this] { device_bonus_->ShowCharge(); };
  account.runner = &runner_;
  account_ = std::make_unique<AccountLink>(std::move(account));
  WireServiceClient(*service_, *account_, *play_, *web_);

  downloads_ = std::make_unique<DownloadLink>(
      DownloadLinkParts{service_.get(), account_.get(), web_.get(), parts.dm,
                        std::move(parts.shutting_down), nullptr, &runner_});
  // "下载歌曲 (n)" follows the songs filed as their downloads finish.
  TFrmMusicLst* music = parts.music_window;
  downloads_->SetDownloadedSongsListener([music](std::int32_t count) {
    if (music)
      music->SetDownloadedCaption(count);
  });
  // The queue is made now: unfinished tasks are read back and resume. The window that shows it
  // is made with the download view, or by the first notice it has to give.
  downloads_->queue();
  downloads_->SetViewMaker(std::move(parts.make_download_view));
  if (complete_startup_)
    account_->session().StartRememberedLogin();
}

}  // namespace miravon
