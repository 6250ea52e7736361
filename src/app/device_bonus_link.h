// Wires the device bonus points into the program: the checks over the service link's channel
// and second browser, Timer4 on the main thread, the device identity library, the charge window
// (made on first use, a child of the main window), the device skin download on an engine of its
// own, and the archive's installation off the main thread.
//
// Threads: made, used and destroyed on the main thread. The archives are installed as jobs of
// installs_, a serial job queue on the background runner (serial_jobs.h), so that two never
// overlap; the queue's end (on destruction) drops an install not yet started and waits for the
// running one. A job holds only the archive's and the folder's names and a weak token (alive_),
// and posts its result to the main thread, where a link that is gone is found so by the token.
// The skin download's engine reports on the main thread (download_engine.h).
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "core/device_bonus/device_bonus.h"
#include "core/service/request_channel.h"

class QWidget;

namespace miravon {

class AccountSession;
class BackgroundRunner;
class DeviceIdentityLibrary;
class SerialJobs;
class ServiceLink;
class TDownLoad;
class TFrmCharge;

struct DeviceBonusLinkParts {
  ServiceLink* service = nullptr;             // required
  BackgroundRunner* runner = nullptr;         // required: the skin archives are installed on it
  DeviceIdentityLibrary* identity = nullptr;  // the loaded library, or nullptr
  QWidget* main_window = nullptr;             // the charge window's parent and centre
  std::function<AccountSession*()> account;   // made after this link: asked when needed
  std::function<void()> rebuild_skin_menu;    // BuildSkinMenu
  std::string app_dir;                        // the data folder
};

class DeviceBonusLink {
 public:
  explicit DeviceBonusLink(DeviceBonusLinkParts parts);
  ~DeviceBonusLink();
  DeviceBonusLink(const DeviceBonusLink&) = delete;
  DeviceBonusLink& operator=(const DeviceBonusLink&) = delete;

  DeviceBonus& bonus() { return *bonus_; }
  // ShowCharge: the charge window, made on first use, shown without blocking.
  void ShowCharge();
  TFrmCharge* charge_window() const;

 private:
  void StartSkinDownload(const std::string& url, const std::string& path,
                         std::function<void(const std::string&)> done);
  void InstallArchive(const std::string& archive, const std::string& target_dir,
                      std::function<void(SkinArchiveResult)> done);

  DeviceBonusLinkParts parts_;
  SystemSteadyClock clock_;
  std::unique_ptr<DeviceBonus> bonus_;
  std::unique_ptr<TDownLoad> skin_download_;  // SkinDownload: the last engine made
  QPointer<TFrmCharge> charge_;
  std::unique_ptr<SerialJobs> installs_;  // the archive installs, one after another
  std::shared_ptr<bool> alive_;
};

}  // namespace miravon
