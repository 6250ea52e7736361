// The user settings of "system.ini" and the version of "Version.ini", read once at start-up into
// process-wide values; each change is written straight back to its file.
#pragma once

#include <cstdint>
#include <string>

namespace miravon {

inline constexpr char kSystemIni[] = "system.ini";
inline constexpr char kVersionIni[] = "Version.ini";

inline constexpr std::int32_t kDefaultVolume = 70;

struct Settings {
  std::string SyncFolder;
  std::string CurrSkinFile;
  std::string CurrSkinName;
  std::int32_t WebTimeout = 0;
  bool RememberMe = false;
  std::string UserName;
  std::string Password;  // decrypted; lives only in memory
  std::string DownloadFolder;
  bool ShowAddTaskHint = false;
  bool AutoRename = false;
  std::int32_t RetryTimes = 0;

  // The player as the user left it ([Player]): the volume bar, 0 to 100, and the play mode,
  // 0 to 3.
  std::int32_t Volume = kDefaultVolume;
  std::int32_t PlayMode = 0;
  // How loudness tags (ReplayGain) set the level: "off", "track" or "album" (ReplayGain). With
  // "track" an album played in order is still levelled by its album gain.
  std::string ReplayGain = "track";

  // Where the online service lives ([Service]); defaults point at the stand-in service.
  std::string ServiceHost;
  std::string SiteHost;
  std::string EchoHost;
  std::string KeyPageKey;
  std::string ReportSalt;
};

// Defaults of the [Service] section.
inline constexpr char kDefaultServiceHost[] = "127.0.0.1:8580";
// No echo host: the service itself is probed (a connection to its host and port), so that a
// service that is down is seen as unreachable.
inline constexpr char kDefaultEchoHost[] = "";
inline constexpr char kDefaultKeyPageKey[] = "5140625";
// [DownLoad] DownAutoRetryTimes when it is not written (or there is no file).
inline constexpr std::int32_t kDefaultRetryTimes = 5;
inline constexpr char kDefaultReportSalt[] = "MiravonStandInKey";

// Reads every key of the settings file at path. When the file does not exist nothing is read:
// texts stay empty, flags false, numbers 0 (the [Service] values still get their defaults,
// since the program cannot reach any service without them), and so do the volume (70), the
// play mode (0) and the download retry count (5); a retry count below 0 reads as 0; a stored volume
// or mode out of its range gives its default. DownloadFolder is normalised: empty gives app_dir +
// "DownLoad/", and it always ends in "/". A PassWord that does not decrypt gives an empty password
// and a log record.
Settings LoadSettings(const std::string& path, const std::string& app_dir);

// [version] ver of app_dir + "Version.ini", default "1.0.0.4".
std::string LoadVersion(const std::string& app_dir);
// [Update] name of app_dir + "Version.ini", default "update.exe".
std::string LoadUpdaterName(const std::string& app_dir);

// Writers. Each replaces the file atomically; "system.ini" holds a password, so a new one is
// readable by its owner only. A failed write is not reported (the file keeps its old content);
// the result says whether it was written.
bool SaveLogin(const std::string& path, const Settings& settings);
bool ClearLogin(const std::string& path, const Settings& settings);
bool SaveSkinChoice(const std::string& path, const Settings& settings);
bool IsRegistered(const std::string& path);
bool SetRegistered(const std::string& path, bool flag);
// Writes the volume and the play mode the player has now.
bool SavePlayerState(const std::string& path, std::int32_t volume, std::int32_t play_mode);
// Writes one text key of the settings file (the sync folder, the download options).
bool SaveSetting(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);

// The process-wide values, filled at start-up.
Settings& AppSettings() noexcept;
std::string& AppVersion() noexcept;

}  // namespace miravon
