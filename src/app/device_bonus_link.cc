/*
 * Builds a DeviceBonus from the service link's channel and page browser, a steady clock, Qt timers
 * and callbacks that read settings, the account and the prompter, then serves the callbacks it
 * hands out: the charge window, skin downloads and archive installs. Each download gets one
 * completion callback, shared by its done and error handlers. Installs are queued one after
 * another on the runner, and their results are posted back to the main thread, checked against
 * alive_. The destructor clears alive_ before it frees the engine, the queue, the bonus and the
 * window.
 */
#include "app/device_bonus_link.h"

#include <QWidget>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "app/service_link.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/base/utilities.h"
#include "core/download/download_engine.h"
#include "core/ports/prompter.h"
#include "core/ports/serial_jobs.h"
#include "core/service/account_session.h"
#include "platform/device_identity.h"
#include "ui/charge/frm_charge.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/qt_timer.h"
#include "ui/skin/skin.h"

namespace miravon {

DeviceBonusLink::DeviceBonusLink(DeviceBonusLinkParts parts)
    : parts_(std::move(parts)), alive_(std::make_shared<bool>(true)) {
  // The runner is checked first because installs_ is built from *parts_.runner two lines below.
  if (!parts_.runner)
    throw std::invalid_argument("the device bonus link needs a background runner");
  installs_ = std::make_unique<SerialJobs>(*parts_.runner);
  DeviceBonusParts bonus;
  bonus.channel = &parts_.service->channel();
  bonus.page_browser = &parts_.service->page_browser();
  bonus.clock = &clock_;
  // A setting of zero or less falls back to 3000 ms; for example 5000 stays 5000 and -1 becomes
  // 3000.
  bonus.web_timeout_ms = AppSettings().WebTimeout > 0 ? AppSettings().WebTimeout : 3000;
  bonus.timers = QtTimerFactory();
  // Without a library, or one with no reader, read_device_id stays an empty function.
  if (parts_.identity && parts_.identity->has_reader()) {
    DeviceIdentityLibrary* identity = parts_.identity;
    bonus.read_device_id = [identity] { return identity->ReadDeviceId(); };
  }
  bonus.internet_connected = [] { return IsInternetConnected(); };
  bonus.logged_in = [this] {
    // The account is fetched at each call, not captured here, because the session is made after
    // this link.
    AccountSession* account = parts_.account ? parts_.account() : nullptr;
    return account && account->LoggedIn();
  };
  bonus.service_host = [] { return AppSettings().ServiceHost; };
  bonus.key_page_key = [] { return AppSettings().KeyPageKey; };
  bonus.app_dir = parts_.app_dir;
  bonus.show_charge = [this] { ShowCharge(); };
  bonus.show_balance = [this](const std::string& balance) {
    if (AccountSession* account = parts_.account ? parts_.account() : nullptr)
      account->ShowChargedBalance(balance);
  };
  bonus.ask = [](const std::string& question) {
    return CurrentPrompter().Ask(PromptRequest{"提示", question, PromptIcon::kQuestion,
                                               PromptButtons::kOkCancel}) == kAnswerOk;
  };
  bonus.apply_skin = [](const std::string& file) { ApplySkin(file); };
  bonus.rebuild_skin_menu = parts_.rebuild_skin_menu;
  bonus.download = [this](const std::string& url, const std::string& path,
                          std::function<void(const std::string&)> done) {
    StartSkinDownload(url, path, std::move(done));
  };
  bonus.install = [this](const std::string& archive, const std::string& target_dir,
                         std::function<void(SkinArchiveResult)> done) {
    InstallArchive(archive, target_dir, std::move(done));
  };
  bonus.log = [](const std::string& text) { WriteLogQuietly(text); };
  bonus_ = std::make_unique<DeviceBonus>(std::move(bonus));
}

DeviceBonusLink::~DeviceBonusLink() {
  *alive_ = false;
  // The engine stops first: none of its events reach the checks after this.
  skin_download_.reset();
  installs_.reset();  // an install not started is dropped; the running one is waited for
  bonus_.reset();
  // The QPointer is null if Qt already destroyed the window with its parent, and deleting null
  // does nothing.
  delete charge_.data();
}

TFrmCharge* DeviceBonusLink::charge_window() const {
  return charge_.data();
}

void DeviceBonusLink::ShowCharge() {
  // The window is made once; if it has been destroyed, the QPointer reads null and the next call
  // makes a new one.
  if (!charge_) {
    ChargeWindowHooks hooks;
    hooks.device_text = [this] { return bonus_->ChargeDeviceText(); };
    hooks.points_text = [this] { return bonus_->ChargePointsText(); };
    hooks.charge = [this] { bonus_->Charge(); };
    charge_ = new TFrmCharge(std::move(hooks), parts_.main_window);
  }
  charge_->ShowCharge(parts_.main_window);
}

void DeviceBonusLink::StartSkinDownload(const std::string& url, const std::string& path,
                                        std::function<void(const std::string&)> done) {
  // A new engine for every skin download; the one before it is stopped and freed.
  skin_download_ = std::make_unique<TDownLoad>(QtMainThreadQueue::Instance());
  // Both handlers below call the same callback object, so whichever fires reaches the caller's one
  // function.
  auto shared_done = std::make_shared<std::function<void(const std::string&)>>(std::move(done));
  skin_download_->OnDoneFile = [shared_done](DownloadEngine&, const std::string& file, std::int64_t,
                                             std::int64_t) { (*shared_done)(file); };
  skin_download_->OnError = [shared_done, path](DownloadEngine&) {
    // What was fetched so far is of no use: the next offer starts afresh.
    std::remove(PartFileName(path).c_str());
    (*shared_done)(std::string());
  };
  skin_download_->Start(url, path);
}

void DeviceBonusLink::InstallArchive(const std::string& archive, const std::string& target_dir,
                                     std::function<void(SkinArchiveResult)> done) {
  // A weak pointer, so a queued job never keeps the flag alive after the link is gone.
  std::weak_ptr<bool> alive = alive_;
  // One after another: an install waits for the one before it, off the main thread.
  installs_->Post([archive, target_dir, alive, done = std::move(done)](std::stop_token) mutable {
    SkinArchiveResult result = InstallSkinArchive(archive, target_dir);
    // The archive is deleted whether or not the install succeeded.
    std::remove(archive.c_str());
    QtMainThreadQueue::Instance().Post(
        [alive, done = std::move(done), result = std::move(result)]() mutable {
          // lock() fails once the link is destroyed; *live is false while destruction is under
          // way. Either way done is skipped.
          if (const auto live = alive.lock(); live && *live)
            done(std::move(result));
        });
  });
}

}  // namespace miravon
