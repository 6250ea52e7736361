/*
 * Tests how Settings are loaded from and saved to system.ini. LoadSettings reads every section,
 * applies defaults and range checks, and decrypts the stored password. The save helpers rewrite
 * only their own keys through atomic INI updates. The fixture points the global app paths at a
 * fresh temporary folder before each test, so logs and the default download folder land there.
 */
#include "core/base/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/app_paths.h"
#include "core/base/ini_file.h"
#include "core/base/log.h"
#include "core/base/password_cipher.h"
#include "support/test_support.h"

namespace miravon {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // Runs before each test, so the global data folder always matches this test's temporary folder.
  void SetUp() override { SetAppPaths(AppPaths::ForDataFolder(dir.path())); }
  test::TempDir dir;
  std::string ini() const { return dir / "system.ini"; }
};

TEST_F(SettingsTest, MissingFileReadsNothing) {
  // With no file at all, most string and number fields keep their empty defaults, unlike the
  // file-present case below.
  const Settings s = LoadSettings(ini(), dir.path());
  EXPECT_EQ(s.CurrSkinFile, "");
  EXPECT_EQ(s.CurrSkinName, "");
  EXPECT_EQ(s.WebTimeout, 0);
  EXPECT_EQ(s.RetryTimes, 5);  // a first start retries downloads like a configured one
  EXPECT_FALSE(s.RememberMe);
  EXPECT_FALSE(s.ShowAddTaskHint);
  // The download folder still gets a default under the data folder even when there is no file.
  EXPECT_EQ(s.DownloadFolder, dir.path() + "DownLoad/");
  EXPECT_EQ(s.ServiceHost, kDefaultServiceHost);
  EXPECT_EQ(s.KeyPageKey, "5140625");
}

TEST_F(SettingsTest, OnlyASectionHeaderGivesEveryDefault) {
  // Once a file exists, even with nothing but a header, the INI defaults apply: Skin2.ini, timeout
  // 3000, hint and auto-rename on.
  test::WriteFile(ini(), "[Skins]\r\n");
  const Settings s = LoadSettings(ini(), dir.path());
  EXPECT_EQ(s.CurrSkinFile, "Skin2.ini");
  EXPECT_EQ(s.CurrSkinName, "经典");
  EXPECT_EQ(s.WebTimeout, 3000);
  EXPECT_EQ(s.RetryTimes, 5);
  EXPECT_TRUE(s.ShowAddTaskHint);
  EXPECT_TRUE(s.AutoRename);
  EXPECT_FALSE(s.RememberMe);
  EXPECT_EQ(s.DownloadFolder, dir.path() + "DownLoad/");
  EXPECT_EQ(s.SyncFolder, "");
}

// 0 is a choice: no automatic retries.
TEST_F(SettingsTest, RetryCountIsReadAsWritten) {
  const struct {
    const char* line;
    std::int32_t retries;
  } cases[] = {
      {"DownAutoRetryTimes=0", 0},
      {"DownAutoRetryTimes=7", 7},
      {"DownAutoRetryTimes=-3", 0},
      {"IsAutoRename=1", 5},  // not written
  };
  for (const auto& c : cases) {
    test::WriteFile(ini(), std::string("[DownLoad]\r\n") + c.line + "\r\n");
    EXPECT_EQ(LoadSettings(ini(), dir.path()).RetryTimes, c.retries) << c.line;
  }
}

TEST_F(SettingsTest, EmptyOrMalformedFileStillGivesDefaults) {
  // Text without usable sections still counts as an existing file, so it gets the file defaults,
  // not the empty ones.
  for (const char* content : {"", "garbage\x01\x02 no sections", "[Skins\nCurrSkinFile"}) {
    test::WriteFile(ini(), content);
    const Settings s = LoadSettings(ini(), dir.path());
    EXPECT_EQ(s.CurrSkinFile, "Skin2.ini") << content;
    EXPECT_EQ(s.WebTimeout, 3000) << content;
  }
}

TEST_F(SettingsTest, ReadsEveryKey) {
  test::WriteFile(ini(),
                  "[SyncPath]\nSyncPath=/media/player/\n[skins]\ncurrskinfile=Skin3.ini\n"
                  "CurrSkinName=蓝色\n[WEB]\nWEB_TIMEOUT=$1000\n[Login]\nRememberMe=1\n"
                  "UserName=  bob@example.com  \nPassWord=49A23D4E07C9A78B\n[DownLoad]\n"
                  "DefaultDownloadDir=/music/in\nIsAddTaskShowHint=0\nIsAutoRename=0\n"
                  "DownAutoRetryTimes=9\n[Service]\nServiceHost=music.example:80\n");
  const Settings s = LoadSettings(ini(), dir.path());
  EXPECT_EQ(s.SyncFolder, "/media/player/");
  EXPECT_EQ(s.CurrSkinFile, "Skin3.ini");
  EXPECT_EQ(s.CurrSkinName, "蓝色");
  // "$1000" is hexadecimal: 1 × 16³ = 4096.
  EXPECT_EQ(s.WebTimeout, 4096);
  EXPECT_TRUE(s.RememberMe);
  // The user name is trimmed of its surrounding spaces.
  EXPECT_EQ(s.UserName, "bob@example.com");
  // The stored hex is decrypted with the program's key into plain text.
  EXPECT_EQ(s.Password, "password");
  EXPECT_EQ(s.DownloadFolder, "/music/in/");  // a trailing "/" is added
  EXPECT_FALSE(s.ShowAddTaskHint);
  EXPECT_FALSE(s.AutoRename);
  EXPECT_EQ(s.RetryTimes, 9);
  EXPECT_EQ(s.ServiceHost, "music.example:80");
  // SiteHost follows ServiceHost when only the service host is written.
  EXPECT_EQ(s.SiteHost, "music.example:80");
}

TEST_F(SettingsTest, EmptyDownloadFolderAndBadPassword) {
  test::WriteFile(ini(), "[DownLoad]\nDefaultDownloadDir=\n[Login]\nPassWord=XYZ!\nUserName=u\n");
  const Settings s = LoadSettings(ini(), dir.path());
  // An empty download folder value falls back to the default under the data folder, like a missing
  // one.
  EXPECT_EQ(s.DownloadFolder, dir.path() + "DownLoad/");
  // A password that fails to decrypt becomes empty and the error goes to the daily log, so loading
  // still succeeds.
  EXPECT_EQ(s.Password, "");
  EXPECT_EQ(s.UserName, "u");
  const DailyLog log(dir.path());
  EXPECT_NE(test::ReadFile(log.FileFor(std::chrono::system_clock::now())).find("not a Hex String"),
            std::string::npos);
}

TEST_F(SettingsTest, LoginSaveAndClear) {
  Settings s;
  s.RememberMe = true;
  s.UserName = "bob";
  s.Password = "password";
  ASSERT_TRUE(SaveLogin(ini(), s));
  struct stat st {};
  ASSERT_EQ(::stat(ini().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds a password";
  IniFile stored = IniFile::Load(ini());
  // The password is stored encrypted, never as plain text.
  EXPECT_EQ(stored.ReadString("Login", "PassWord", ""), "49A23D4E07C9A78B");
  EXPECT_EQ(LoadSettings(ini(), dir.path()).Password, "password");

  // Turning RememberMe off keeps the Login section but blanks the name and password and writes
  // RememberMe=0.
  s.RememberMe = false;
  ASSERT_TRUE(SaveLogin(ini(), s));
  stored = IniFile::Load(ini());
  EXPECT_TRUE(stored.HasSection("Login"));
  EXPECT_EQ(stored.Find("Login", "UserName"), "");
  EXPECT_EQ(stored.Find("Login", "PassWord"), "");
  EXPECT_EQ(stored.Find("Login", "RememberMe"), "0");

  s.RememberMe = true;
  ASSERT_TRUE(SaveLogin(ini(), s));
  // ClearLogin blanks the name and password but leaves RememberMe as saved.
  ASSERT_TRUE(ClearLogin(ini(), s));
  stored = IniFile::Load(ini());
  EXPECT_EQ(stored.Find("Login", "RememberMe"), "1");
  EXPECT_EQ(stored.Find("Login", "UserName"), "");
  EXPECT_EQ(stored.Find("Login", "PassWord"), "");
}

TEST_F(SettingsTest, SkinChoiceRegistrationAndOtherKeysSurvive) {
  test::WriteFile(ini(), "[SyncPath]\nSyncPath=/keep/\n");
  Settings s;
  s.CurrSkinFile = "Skin3.ini";
  s.CurrSkinName = "蓝色";
  ASSERT_TRUE(SaveSkinChoice(ini(), s));
  // Registration is stored in the same file, and saving the skin choice does not set it.
  EXPECT_FALSE(IsRegistered(ini()));
  ASSERT_TRUE(SetRegistered(ini(), true));
  EXPECT_TRUE(IsRegistered(ini()));
  const Settings back = LoadSettings(ini(), dir.path());
  EXPECT_EQ(back.CurrSkinFile, "Skin3.ini");
  EXPECT_EQ(back.CurrSkinName, "蓝色");
  EXPECT_EQ(back.SyncFolder, "/keep/");
}

TEST_F(SettingsTest, PlayerStateIsKeptAndBadValuesGiveTheDefaults) {
  // Without a file, volume defaults to 70 and play mode to 0.
  EXPECT_EQ(LoadSettings(ini(), dir.path()).Volume, 70);
  EXPECT_EQ(LoadSettings(ini(), dir.path()).PlayMode, 0);
  test::WriteFile(ini(), "[SyncPath]\nSyncPath=/keep/\n");
  ASSERT_TRUE(SavePlayerState(ini(), 35, 2));
  Settings back = LoadSettings(ini(), dir.path());
  EXPECT_EQ(back.Volume, 35);
  EXPECT_EQ(back.PlayMode, 2);
  EXPECT_EQ(back.SyncFolder, "/keep/");  // the other keys stay
  // Volume 0 is kept rather than being treated as unset.
  ASSERT_TRUE(SavePlayerState(ini(), 0, 3));
  EXPECT_EQ(LoadSettings(ini(), dir.path()).Volume, 0);  // silence is a volume too

  struct Case {
    const char* text;
    std::int32_t volume;
    std::int32_t mode;
  };
  // Volume must lie within 0–100. Out-of-range or non-numeric values for either key give both
  // defaults, shown by Volume=101 with PlayMode=4 giving 70 and 0.
  const Case cases[] = {
      {"[Player]\nVolume=101\nPlayMode=4\n", 70, 0},
      {"[Player]\nVolume=-1\nPlayMode=-1\n", 70, 0},
      {"[Player]\nVolume=loud\nPlayMode=x\n", 70, 0},
      {"[Player]\nVolume=100\nPlayMode=1\n", 100, 1},
  };
  for (const Case& c : cases) {
    test::WriteFile(ini(), c.text);
    back = LoadSettings(ini(), dir.path());
    EXPECT_EQ(back.Volume, c.volume) << c.text;
    EXPECT_EQ(back.PlayMode, c.mode) << c.text;
  }
}

TEST_F(SettingsTest, ReplayGainIsOffTrackOrAlbumAndTrackByDefault) {
  EXPECT_EQ(LoadSettings(ini(), dir.path()).ReplayGain, "track");  // no file yet
  // The value is matched without regard to case and stored in lower case, so "Album" gives
  // "album". Unknown or missing values give "track".
  const std::pair<const char*, const char*> cases[] = {
      {"[Player]\nReplayGain=off\n", "off"},     {"[Player]\nReplayGain=Album\n", "album"},
      {"[Player]\nReplayGain=track\n", "track"}, {"[Player]\nReplayGain=loud\n", "track"},
      {"[Player]\nVolume=50\n", "track"},
  };
  for (const auto& [text, expected] : cases) {
    test::WriteFile(ini(), text);
    EXPECT_EQ(LoadSettings(ini(), dir.path()).ReplayGain, expected) << text;
  }
}

TEST_F(SettingsTest, Version) {
  // With no Version.ini, fixed defaults are returned for both the version and the updater name.
  EXPECT_EQ(LoadVersion(dir.path()), "1.0.0.4");
  EXPECT_EQ(LoadUpdaterName(dir.path()), "update.exe");
  test::WriteFile(dir / "Version.ini", "[Version]\nver=2.1.0.0\n[update]\nNAME=upd.sh\n");
  EXPECT_EQ(LoadVersion(dir.path()), "2.1.0.0");
  EXPECT_EQ(LoadUpdaterName(dir.path()), "upd.sh");
}

}  // namespace
}  // namespace miravon
