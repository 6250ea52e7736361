/*
 * Drives the device bonus points and the device skin on the main thread. The constructor registers
 * reply handlers for tags 3 and 6 and, when it can, a repeating Timer4; start-up queues both
 * requests, and each device arrival restarts the timer. A tick reads the identity and then runs
 * the blocking point query, the key page fetch and the skin offer in that order, checking alive_
 * after each step because the events pumped meanwhile may destroy the object. The skin offer
 * downloads an archive, installs it into its own folder and asks before applying it. Charge spends
 * the points.
 */
#include "core/device_bonus/device_bonus.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "core/base/files.h"
#include "core/base/settings.h"
#include "core/device_bonus/device_bonus_replies.h"
#include "core/ports/event_pump.h"
#include "core/service/request_channel.h"
#include "core/skin/skin_files.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// The pause between event pumps while a page loads.
constexpr int kFetchPollMs = 10;
constexpr char kPointsError[] = "得到小机星点时出错：";

}  // namespace

// Takes the archive name up to its first dot: "abc.skin.zip" gives app_dir + kDeviceSkinsFolder +
// "abc/". A name without a dot is used whole.
std::string DeviceSkinFolder(const std::string& app_dir, const std::string& archive_name) {
  return app_dir + kDeviceSkinsFolder + archive_name.substr(0, archive_name.find('.')) + "/";
}

// alive_ is a shared flag whose weak copies let callbacks and pumped loops detect that this object
// is gone.
DeviceBonus::DeviceBonus(DeviceBonusParts parts)
    : parts_(std::move(parts)), alive_(std::make_shared<bool>(true)) {
  // The channel, browser and clock are dereferenced elsewhere without checks, so construction
  // throws without them.
  if (!parts_.channel || !parts_.page_browser || !parts_.clock)
    throw std::invalid_argument("the device bonus points need the channel, a browser and a clock");
  // Without a timer factory the tick state lives in manual_timer4_, and Timer4Timer must be called
  // by hand.
  if (parts_.timers)
    timer4_ = parts_.timers(kTimer4Interval, [this] { Timer4Timer(); });
  // The handlers capture this; the destructor clears both so no reply reaches a destroyed object.
  parts_.channel->SetHandler(kTagDevicePoints, [this](ReplyContext& c) { OnPointsReply(c); });
  parts_.channel->SetHandler(kTagDeviceKeyPage, [this](ReplyContext& c) { OnKeyPageReply(c); });
}

DeviceBonus::~DeviceBonus() {
  *alive_ = false;
  if (timer4_)
    timer4_->SetEnabled(false);
  parts_.channel->SetHandler(kTagDevicePoints, nullptr);
  parts_.channel->SetHandler(kTagDeviceKeyPage, nullptr);
}

void DeviceBonus::Log(const std::string& text) const {
  if (parts_.log)
    parts_.log(text);
}

std::string DeviceBonus::Host() const {
  // Without a host provider the URLs are built on an empty host.
  return parts_.service_host ? parts_.service_host() : std::string();
}

std::string DeviceBonus::KeyPageKey() const {
  return parts_.key_page_key ? parts_.key_page_key() : std::string(kDefaultKeyPageKey);
}

bool DeviceBonus::ServiceReachable() const {
  if (parts_.internet_connected && !parts_.internet_connected())
    return false;
  // An absent internet_connected provider counts as connected, but the channel must still report
  // the service reachable.
  return parts_.channel->net_state() == NetState::kReachable;
}

// ----- start-up: tags 3 and 6 ----------------------------------------------------------------

void DeviceBonus::QueueStartupRequests(const std::string& device_id) {
  // An empty identity queues nothing and leaves device_id_ unchanged.
  if (device_id.empty())
    return;
  device_id_ = device_id;
  parts_.channel->queue().Enqueue(BonusPointsUrl(Host(), KeyPageKey(), device_id_),
                                  kTagDevicePoints);
  parts_.channel->queue().Enqueue(KeyPageUrl(Host(), KeyPageKey(), device_id_), kTagDeviceKeyPage);
}

void DeviceBonus::OnPointsReply(ReplyContext& context) {
  try {
    // Any parse failure sets the points to zero, so a later check does not open the charge window.
    bonus_points_ = ParseBonusPoints(context.Text());
  } catch (const std::exception&) {
    bonus_points_ = 0;
  }
}

void DeviceBonus::OnKeyPageReply(ReplyContext& context) {
  std::optional<KeyPage> page;
  try {
    page = ParseKeyPage(context.Text());
  } catch (const std::exception&) {
    return;  // failures are ignored
  }
  // A reply that yields no page changes nothing. A page without a name keeps the previous device
  // name but still offers its skin.
  if (!page)
    return;
  if (page->has_name)
    device_name_ = page->device_name;
  OfferDeviceSkin(page->skin_url);
}

// ----- the arrival check ---------------------------------------------------------------------

void DeviceBonus::OnDeviceArrival() {
  // Resetting the counter gives each arrival a fresh set of kMaxIdentityTries reads.
  tries_ = 0;
  if (timer4_)
    timer4_->SetEnabled(true);
  else
    manual_timer4_ = true;
}

bool DeviceBonus::timer4_enabled() const {
  return timer4_ ? timer4_->enabled() : manual_timer4_;
}

void DeviceBonus::Timer4Timer() {
  // The fetches of a check let events run: a tick that comes meanwhile (a device arrived during
  // the check) leaves the timer running, so the new device is looked at once this check is done.
  if (checking_)
    return;
  // Each tick counts as one try, and the timer stops so a tick runs one check. It restarts only
  // when the identity was unreadable and tries remain, so with four tries the reads end after the
  // fourth empty answer, about nine seconds after the first tick.
  ++tries_;
  if (timer4_)
    timer4_->SetEnabled(false);
  manual_timer4_ = false;
  // Without an identity reader the check ends here with the timer stopped.
  if (!parts_.read_device_id)
    return;
  const std::optional<std::string> id = parts_.read_device_id();
  if (!id || id->empty()) {
    if (tries_ < kMaxIdentityTries) {
      if (timer4_)
        timer4_->SetEnabled(true);
      else
        manual_timer4_ = true;
    }
    return;
  }
  checking_ = true;
  // Clears checking_ on every way out of the check, early returns included.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{checking_};
  // Taken before any fetch, because the fetches pump events that may destroy this object. Each
  // expired() test then stops the check before members are touched.
  const std::weak_ptr<bool> alive = alive_;
  device_id_ = *id;
  QueryDevicePoints();
  if (alive.expired())
    return;
  // The fetch clears its outputs only when the service is reachable. Working on copies keeps the
  // old name when it is not; the address then stays empty and no skin is offered.
  std::string name = device_name_;
  std::string address;
  FetchDeviceKeyPage(name, address);
  if (alive.expired())
    return;
  device_name_ = name;
  OfferDeviceSkin(address);
  if (alive.expired())
    return;
  // The charge window opens only when there are points and the account is logged in.
  if (bonus_points_ > 0 && parts_.logged_in && parts_.logged_in() && parts_.show_charge)
    parts_.show_charge();
}

// Navigates, then pumps events and sleeps in 10 ms steps until the page loads or web_timeout_ms
// passes. The reply text is read in either case.
std::string DeviceBonus::FetchOnPageBrowser(const std::string& url) {
  PageBrowser& browser = *parts_.page_browser;
  browser.Navigate(url);
  const std::int64_t started = parts_.clock->NowMs();
  while (true) {
    ProcessPendingEvents();
    if (browser.PageLoaded() || parts_.clock->NowMs() - started > parts_.web_timeout_ms)
      break;
    parts_.clock->SleepMs(kFetchPollMs);
  }
  return browser.ReplyText();  // may throw: the callers take their failure paths
}

void DeviceBonus::QueryDevicePoints() {
  if (!ServiceReachable())
    return;
  try {
    // The first page only tells the service the device was seen; its reply is not read.
    parts_.page_browser->Navigate(BonusPointsUrl(Host(), KeyPageKey(), device_id_));
    const std::int64_t started = parts_.clock->NowMs();
    // Waits as FetchOnPageBrowser does, but tests for the load before the first pump.
    while (!parts_.page_browser->PageLoaded() &&
           parts_.clock->NowMs() - started <= parts_.web_timeout_ms) {
      ProcessPendingEvents();
      parts_.clock->SleepMs(kFetchPollMs);
    }
    // The second page carries the point count. A failure here ends with 0 points and a logged
    // line.
    bonus_points_ = ParseBonusPoints(FetchOnPageBrowser(PointQueryUrl(Host(), device_id_)));
  } catch (const std::exception& e) {
    bonus_points_ = 0;
    Log(kPointsError + std::string(e.what()));
  }
}

void DeviceBonus::FetchDeviceKeyPage(std::string& device_name, std::string& address) {
  if (!ServiceReachable())
    return;
  device_name.clear();
  address.clear();
  // Empty when the queue's request is loading on the same browser: nothing is learnt then.
  const std::string text = parts_.channel->FetchPage(KeyPageUrl(Host(), KeyPageKey(), device_id_));
  // A page that does not parse leaves both outputs cleared.
  if (const auto page = ParseKeyPage(text)) {
    address = page->skin_url;
    if (page->has_name)
      device_name = page->device_name;
  }
}

// ----- the device skin -----------------------------------------------------------------------

std::string DeviceBonus::SkinQuestion() const {
  return "您已经成功下载 " + device_name_ + " 专用皮肤，是否现在使用?";
}

void DeviceBonus::OfferDeviceSkin(const std::string& address) {
  if (address.empty())
    return;
  // Only an address of a plain archive name is fetched: the name becomes a file name here.
  const std::string archive_name = SkinArchiveName(address);
  // An address from which no plain archive name can be taken is logged and dropped.
  if (archive_name.empty()) {
    Log("device skin address refused: " + address);
    return;
  }
  const std::string ini = SkinFileForUrl("/" + archive_name);
  const std::string skin_folder = DeviceSkinFolder(parts_.app_dir, archive_name);
  // A skin already installed is not fetched again. It is offered only while the user has chosen no
  // skin, and applied only when the answer is yes.
  if (FileExists(skin_folder + ini)) {
    const bool nothing_chosen =
        parts_.no_skin_chosen ? parts_.no_skin_chosen() : NoSkinChosen(parts_.app_dir);
    if (nothing_chosen && parts_.ask && parts_.ask(SkinQuestion()) && parts_.apply_skin)
      parts_.apply_skin(skin_folder + ini);
    return;
  }
  // A second offer of the address already downloading is ignored, so repeated checks start one
  // download. A different address replaces the pending one.
  if (!parts_.download || pending_download_ == address)
    return;
  const std::string folder = parts_.app_dir + kDownloadFolder;
  CreateFolderPath(folder);
  // Set before the download starts, so a done callback that runs at once still finds it and clears
  // it.
  pending_download_ = address;
  const std::weak_ptr<bool> alive = alive_;
  // The weak copy drops the result when this object is gone before the download ends.
  parts_.download(address, folder + archive_name, [this, alive](const std::string& path) {
    if (alive.expired())
      return;
    SkinDownloaded(path);
  });
}

void DeviceBonus::SkinDownloaded(const std::string& archive_path) {
  // An empty path is the downloader's failure signal: the address is logged and cleared so a later
  // offer may try again.
  if (archive_path.empty()) {
    Log("device skin download failed: " + pending_download_);
    pending_download_.clear();
    return;
  }
  pending_download_.clear();
  const std::size_t slash = archive_path.find_last_of('/');
  const std::string archive_name =
      slash == std::string::npos ? archive_path : archive_path.substr(slash + 1);
  const std::weak_ptr<bool> alive = alive_;
  // Shared by both install paths, and drops the result the same way once the object is gone.
  auto done = [this, alive, archive_name](const SkinArchiveResult& result) {
    if (!alive.expired())
      OnSkinInstalled(archive_name, result);
  };
  const std::string skin_folder = DeviceSkinFolder(parts_.app_dir, archive_name);
  if (parts_.install) {
    parts_.install(archive_path, skin_folder, std::move(done));
    return;
  }
  // Without an installer, the archive is unpacked on this thread and then deleted here.
  SkinArchiveResult result = InstallSkinArchive(archive_path, skin_folder);
  std::remove(archive_path.c_str());
  done(result);
}

void DeviceBonus::OnSkinInstalled(const std::string& archive_name,
                                  const SkinArchiveResult& result) {
  if (!result.ok) {
    Log("device skin not installed: " + result.error);
    return;
  }
  for (const std::string& refused : result.refused)
    Log("device skin entry left out: " + refused);
  // An archive that installed no files ends quietly, without asking and without rebuilding the
  // menu.
  if (result.files.empty())
    return;
  // The skin file of the archive: its name up to the first ".", then ".ini".
  const std::string ini = archive_name.substr(0, archive_name.find('.')) + ".ini";
  const std::string skin_folder = DeviceSkinFolder(parts_.app_dir, archive_name);
  // A skin file the archive did not bring cannot be used: nothing is asked then.
  if (FileExists(skin_folder + ini)) {
    // Unlike the offer of an already installed skin, a fresh install asks whatever skin is
    // currently chosen.
    if (parts_.ask && parts_.ask(SkinQuestion()) && parts_.apply_skin)
      parts_.apply_skin(skin_folder + ini);
  }
  // Rebuilt even when the question was declined or never asked, because the new folder now holds a
  // skin.
  if (parts_.rebuild_skin_menu)
    parts_.rebuild_skin_menu();
}

// ----- the charge ----------------------------------------------------------------------------

std::string DeviceBonus::ChargeDeviceText() const {
  return "您购买的" + device_name_ + "内附";
}

std::string DeviceBonus::ChargePointsText() const {
  return std::to_string(bonus_points_) + " 星点";
}

// A failed fetch or parse logs and keeps the points, and so does kNoReply, so the window can
// charge again.
void DeviceBonus::Charge() {
  ChargeReply reply;
  try {
    reply = ParseChargeReply(FetchOnPageBrowser(ChargeUrl(Host(), device_id_)));
  } catch (const std::exception& e) {
    Log("device points charge failed: " + std::string(e.what()));
    return;
  }
  if (reply.kind == ChargeReply::Kind::kNoReply)
    return;
  // The balance is shown only for a charge that carries one, but every reply other than kNoReply
  // clears the points.
  if (reply.kind == ChargeReply::Kind::kCharged && !reply.balance.empty() && parts_.show_balance)
    parts_.show_balance(reply.balance);
  bonus_points_ = 0;
}

}  // namespace miravon
