// The device bonus points and the device skin: the replies of tags 3 and 6 queued at start-up,
// the arrival check (Timer4, four tries three seconds apart), the point query, the key page,
// the offer of the device's skin with its download and installation, and the charge of the
// points to the logged-in account.
//
// Threads: everything here runs on the main thread. The point query, the key page and the
// charge are blocking fetches that let pending events run; the skin download and the archive's
// installation run elsewhere and report back on the main thread through the parts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/device_bonus/skin_archive.h"
#include "core/ports/clock.h"
#include "core/ports/page_browser.h"
#include "core/ports/timer.h"

namespace miravon {

class RequestChannel;
class ReplyContext;

inline constexpr int kTagDevicePoints = 3;
inline constexpr int kTagDeviceKeyPage = 6;

// Fetches url into path somewhere off the main thread; done(path) runs on the main thread when
// the file arrived whole, done("") when the download failed (the skin is then neither installed
// nor offered; a later offer may try again).
using SkinDownloadStarter = std::function<void(const std::string& url, const std::string& path,
                                               std::function<void(const std::string&)> done)>;
// Installs the archive at path into target_dir (the skin's own folder) somewhere off the main
// thread (see InstallSkinArchive), deletes the archive, and calls done with the result on the
// main thread.
using SkinArchiveInstaller =
    std::function<void(const std::string& archive_path, const std::string& target_dir,
                       std::function<void(SkinArchiveResult)> done)>;

struct DeviceBonusParts {
  RequestChannel* channel = nullptr;    // required: tags 3 and 6, and the key page fetch
  PageBrowser* page_browser = nullptr;  // required: the second hidden browser (TForm1)
  SteadyClock* clock = nullptr;         // required
  std::int64_t web_timeout_ms = 3000;   // WebTimeout
  TimerFactory timers;                  // Timer4; without one the check runs only by hand
  // ReadDeviceID: the identity, or nothing when the call does not answer 0. Empty when the
  // identity library or its export is missing.
  std::function<std::optional<std::string>()> read_device_id;
  std::function<bool()> internet_connected;  // the system's connected state; absent: connected
  std::function<bool()> logged_in;           // LoggedIn
  std::function<std::string()> service_host;
  std::function<std::string()> key_page_key;  // [Service] KeyPageKey; absent: the default key
  std::string app_dir;                        // the data folder, ending in "/": where skins live
  // ShowCharge: the charge window, made on first use, shown without blocking.
  std::function<void()> show_charge;
  // The account's new balance after a charge (the points label becomes "星点：" + balance).
  std::function<void(const std::string& balance)> show_balance;
  // The question about using the device's skin (caption "提示", OK and Cancel); true for OK.
  std::function<bool(const std::string& question)> ask;
  std::function<void(const std::string& skin_file)> apply_skin;  // ApplySkin
  std::function<void()> rebuild_skin_menu;                       // BuildSkinMenu
  std::function<bool()> no_skin_chosen;         // NoSkinChosen; absent: read from app_dir
  SkinDownloadStarter download;                 // absent: no skin is fetched
  SkinArchiveInstaller install;                 // absent: installed at once on the calling thread
  std::function<void(const std::string&)> log;  // the daily log
};

// A device skin lives in a folder of its own, named after its archive (its name up to the first
// "."), under the skins folder of the data folder: its pictures never replace the user's back
// picture or a shipped skin's files, and the skin menu lists it from there (BuildSkinMenu).
std::string DeviceSkinFolder(const std::string& app_dir, const std::string& archive_name);

class DeviceBonus {
 public:
  static constexpr std::chrono::milliseconds kTimer4Interval{3000};
  static constexpr int kMaxIdentityTries = 4;
  // The folder inside the data folder where a skin archive waits while it downloads.
  static constexpr char kDownloadFolder[] = ".device-skin/";

  // Registers the handlers of tags 3 and 6 on the channel.
  explicit DeviceBonus(DeviceBonusParts parts);
  ~DeviceBonus();
  DeviceBonus(const DeviceBonus&) = delete;
  DeviceBonus& operator=(const DeviceBonus&) = delete;

  // Start-up: with a known identity, the requests of tags 3 and 6 go into the queue.
  void QueueStartupRequests(const std::string& device_id);

  // A device arrived: the counter goes back to 0 and Timer4 starts.
  void OnDeviceArrival();
  // Timer4Timer.
  void Timer4Timer();
  bool timer4_enabled() const;
  int arrival_tries() const noexcept { return tries_; }

  void QueryDevicePoints();
  // Returns (device name, skin address); both keep their old values when the service cannot be
  // asked.
  void FetchDeviceKeyPage(std::string& device_name, std::string& address);
  void OfferDeviceSkin(const std::string& address);
  // OnDoneFile of the skin download.
  void SkinDownloaded(const std::string& archive_path);
  // The charge window's OK: charges the points, then the window closes (the caller's part).
  void Charge();

  const std::string& device_id() const noexcept { return device_id_; }
  std::int32_t BonusPoints() const noexcept { return bonus_points_; }
  const std::string& DeviceName() const noexcept { return device_name_; }
  // "您购买的" + DeviceName + "内附", and BonusPoints + " 星点": the charge window's texts.
  std::string ChargeDeviceText() const;
  std::string ChargePointsText() const;
  // The question asked before a device skin is used.
  std::string SkinQuestion() const;
  // A skin download has been started and not yet finished or given up.
  bool skin_download_pending() const noexcept { return !pending_download_.empty(); }

 private:
  void OnPointsReply(ReplyContext& context);
  void OnKeyPageReply(ReplyContext& context);
  bool ServiceReachable() const;
  std::string Host() const;
  std::string KeyPageKey() const;
  std::string FetchOnPageBrowser(const std::string& url);
  void OnSkinInstalled(const std::string& archive_name, const SkinArchiveResult& result);
  void Log(const std::string& text) const;

  DeviceBonusParts parts_;
  std::unique_ptr<RepeatingTimer> timer4_;
  bool manual_timer4_ = false;  // Timer4's state when there is no timer
  int tries_ = 0;
  bool checking_ = false;  // a check is running (its fetches let events run)
  std::string device_id_;
  std::int32_t bonus_points_ = 0;
  std::string device_name_;
  std::string pending_download_;  // the address of the skin download in flight
  std::shared_ptr<bool> alive_;
};

}  // namespace miravon
