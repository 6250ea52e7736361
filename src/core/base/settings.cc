/*
 * Maps the settings file onto a Settings value and writes single groups of keys back. LoadSettings
 * always reads [Service] and [Player], whose readers fall back to defaults, but reads the other
 * keys only when the file exists. Each writer goes through UpdateIniFile with an owner-only mode
 * for new files, so every save reloads the file and changes only its own keys. AppSettings and
 * AppVersion return function-local statics that live for the whole process.
 */
#include "core/base/settings.h"

#include <algorithm>

#include "core/base/files.h"
#include "core/base/ini_file.h"
#include "core/base/log.h"
#include "core/base/password_cipher.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

constexpr mode_t kPrivateFile = 0600;

void ReadServiceSection(const IniFile& ini, Settings& s) {
  s.ServiceHost = ini.ReadString("Service", "ServiceHost", kDefaultServiceHost);
  // SiteHost defaults to whatever ServiceHost was just read, so the order of these two lines
  // matters.
  s.SiteHost = ini.ReadString("Service", "SiteHost", s.ServiceHost);
  s.EchoHost = ini.ReadString("Service", "EchoHost", kDefaultEchoHost);
  s.KeyPageKey = ini.ReadString("Service", "KeyPageKey", kDefaultKeyPageKey);
  s.ReportSalt = ini.ReadString("Service", "ReportSalt", kDefaultReportSalt);
}

void ReadPlayerSection(const IniFile& ini, Settings& s) {
  const std::int32_t volume = ini.ReadInteger("Player", "Volume", kDefaultVolume);
  // A stored volume of 150 or -1 gives 70, and a play mode outside 0 to 3 gives 0.
  s.Volume = volume >= 0 && volume <= 100 ? volume : kDefaultVolume;
  const std::int32_t mode = ini.ReadInteger("Player", "PlayMode", 0);
  s.PlayMode = mode >= 0 && mode <= 3 ? mode : 0;
  const std::string gain = ToLowerAscii(ini.ReadString("Player", "ReplayGain", "track"));
  // The value is compared in lower case, so "Album" is kept as "album". Any other text, such as
  // "on", gives "track".
  s.ReplayGain = gain == "off" || gain == "album" ? gain : "track";
}

}  // namespace

Settings LoadSettings(const std::string& path, const std::string& app_dir) {
  Settings s;
  // A first start has no file yet; its downloads are retried like those of a configured one.
  s.RetryTimes = kDefaultRetryTimes;
  const IniFile ini = IniFile::Load(path);
  ReadServiceSection(ini, s);
  ReadPlayerSection(ini, s);
  if (ini.exists()) {
    s.SyncFolder = ini.ReadString("SyncPath", "SyncPath", "");
    s.CurrSkinFile = ini.ReadString("Skins", "CurrSkinFile", "Skin2.ini");
    s.CurrSkinName = ini.ReadString("Skins", "CurrSkinName", "经典");
    // The 3000 fallback applies only when the file exists, and an absent file leaves WebTimeout at
    // 0.
    s.WebTimeout = ini.ReadInteger("WEB", "WEB_TIMEOUT", 3000);
    s.RememberMe = ini.ReadBool("Login", "RememberMe", false);
    s.UserName = ini.ReadString("Login", "UserName", "");
    try {
      // A missing key reads as "", which decrypts to "" without error. Only text that is not
      // hexadecimal reaches the catch.
      s.Password = DecryptPassword(ini.ReadString("Login", "PassWord", ""));
    } catch (const CipherError& e) {
      s.Password.clear();
      WriteLogQuietly(std::string("LoadSettings: ") + e.what());
    }
    s.DownloadFolder = ini.ReadString("DownLoad", "DefaultDownloadDir", app_dir + "DownLoad/");
    s.ShowAddTaskHint = ini.ReadBool("DownLoad", "IsAddTaskShowHint", true);
    s.AutoRename = ini.ReadBool("DownLoad", "IsAutoRename", true);
    // 0 is a choice (no automatic retries); a negative count means the same.
    s.RetryTimes =
        std::max(0, ini.ReadInteger("DownLoad", "DownAutoRetryTimes", kDefaultRetryTimes));
  }
  // The folder is empty only when the file is absent, or when it stores an empty folder.
  if (s.DownloadFolder.empty())
    s.DownloadFolder = app_dir + "DownLoad/";
  s.DownloadFolder = WithTrailingSlash(s.DownloadFolder);
  return s;
}

std::string LoadVersion(const std::string& app_dir) {
  // Version.ini is read afresh on every call, and a missing file gives the default.
  return IniFile::Load(app_dir + kVersionIni).ReadString("version", "ver", "1.0.0.4");
}

std::string LoadUpdaterName(const std::string& app_dir) {
  return IniFile::Load(app_dir + kVersionIni).ReadString("Update", "name", "update.exe");
}

bool SaveLogin(const std::string& path, const Settings& settings) {
  std::string stored;
  try {
    // Encrypting first means a password that cannot be stored returns false before the file is
    // touched.
    stored = EncryptPassword(settings.Password);
  } catch (const CipherError& e) {
    WriteLogQuietly(std::string("SaveLogin: ") + e.what());
    return false;
  }
  return UpdateIniFile(path, kPrivateFile, [&](IniFile& ini) {
    ini.WriteBool("Login", "RememberMe", settings.RememberMe);
    // With RememberMe off, the name and password keys are written empty rather than removed.
    ini.WriteString("Login", "UserName", settings.RememberMe ? settings.UserName : "");
    ini.WriteString("Login", "PassWord", settings.RememberMe ? stored : "");
  });
}

bool ClearLogin(const std::string& path, const Settings& settings) {
  return UpdateIniFile(path, kPrivateFile, [&](IniFile& ini) {
    // The user name and password are cleared whatever RememberMe holds.
    ini.WriteBool("Login", "RememberMe", settings.RememberMe);
    ini.WriteString("Login", "UserName", "");
    ini.WriteString("Login", "PassWord", "");
  });
}

bool SaveSkinChoice(const std::string& path, const Settings& settings) {
  return UpdateIniFile(path, kPrivateFile, [&](IniFile& ini) {
    ini.WriteString("Skins", "CurrSkinFile", settings.CurrSkinFile);
    ini.WriteString("Skins", "CurrSkinName", settings.CurrSkinName);
  });
}

bool IsRegistered(const std::string& path) {
  // A missing file, a missing key and a value that is not a number all read as false.
  return IniFile::Load(path).ReadBool("FileAssociate", "IsReged", false);
}

bool SetRegistered(const std::string& path, bool flag) {
  return UpdateIniFile(path, kPrivateFile,
                       [&](IniFile& ini) { ini.WriteBool("FileAssociate", "IsReged", flag); });
}

bool SavePlayerState(const std::string& path, std::int32_t volume, std::int32_t play_mode) {
  return UpdateIniFile(path, kPrivateFile, [&](IniFile& ini) {
    ini.WriteInteger("Player", "Volume", volume);
    ini.WriteInteger("Player", "PlayMode", play_mode);
  });
}

bool SaveSetting(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
  // The value goes through WriteString, so any line breaks in it become blanks.
  return UpdateIniFile(path, kPrivateFile,
                       [&](IniFile& ini) { ini.WriteString(section, key, value); });
}

Settings& AppSettings() noexcept {
  // The static is built on first call and is shared by every caller.
  static Settings settings;
  return settings;
}

std::string& AppVersion() noexcept {
  static std::string version;
  return version;
}

}  // namespace miravon
