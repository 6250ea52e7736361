/*
 * Tests skin file loading, the skin menu and the helpers for skin file names. LoadSkinFile finds
 * the file ignoring case and records its name, relative to the data folder, in Settings. On a
 * switch it also writes the choice to system.ini, but a start-up load does not. It then reads the
 * values, so a bad colour throws after the choice is saved. BuildSkinMenu lists the numbered
 * SkinN.ini files by number and then the device skins under skins/, checking the item that matches
 * the current file.
 */
#include "core/skin/skin_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/ini_file.h"
#include "core/skin/skin_files.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// The fixture provides a temporary data folder, settings that name Skin2.ini, and a default skin
// for that folder. dir is declared before skin, so it already exists when skin's initializer calls
// dir.path().
class SkinLoaderTest : public ::testing::Test {
 protected:
  SkinLoaderTest() : skin(DefaultSkinValues(dir.path())) {
    settings.CurrSkinFile = "Skin2.ini";
    settings.CurrSkinName = "经典";
  }
  std::string SystemIni() const { return test::ReadFile(dir / "system.ini"); }
  bool HasSystemIni() const { return std::filesystem::exists(dir / "system.ini"); }

  test::TempDir dir;
  Settings settings;
  SkinValues skin;
};

// A missing file returns false, yet CurrSkinFile already names the requested file; the skin name,
// the values and the absence of system.ini stay as they were.
TEST_F(SkinLoaderTest, AMissingFileChangesOnlyTheCurrentFileName) {
  skin.Colors.BackColor = 0x445566;
  EXPECT_FALSE(LoadSkinFile(dir / "Skin7.ini", false, dir.path(), settings, skin));
  EXPECT_EQ(settings.CurrSkinFile, "Skin7.ini");
  EXPECT_EQ(settings.CurrSkinName, "经典");
  EXPECT_EQ(skin.Colors.BackColor, 0x445566u);
  EXPECT_FALSE(HasSystemIni());
}

TEST_F(SkinLoaderTest, StartUpLoadDoesNotWriteTheChoice) {
  test::WriteFile(dir / "Skin3.ini", "[Skin]\nSkinName=中国红\n[Colors]\nBackColor=clNavy\n");
  // true marks a start-up load: settings and values update, but system.ini is not created.
  EXPECT_TRUE(LoadSkinFile(dir / "Skin3.ini", true, dir.path(), settings, skin));
  EXPECT_EQ(settings.CurrSkinFile, "Skin3.ini");
  EXPECT_EQ(settings.CurrSkinName, "中国红");
  // clNavy reads as 0x800000.
  EXPECT_EQ(skin.Colors.BackColor, 0x800000u);
  EXPECT_FALSE(HasSystemIni());
}

TEST_F(SkinLoaderTest, ASwitchWritesTheChoice) {
  test::WriteFile(dir / "Skin.ini", "[Skin]\nSkinName=清新\n");
  // The existing [WEB] section of system.ini must survive the write of the [Skins] keys.
  test::WriteFile(dir / "system.ini", "[WEB]\nWEB_TIMEOUT=5000\n");
  EXPECT_TRUE(LoadSkinFile(dir / "Skin.ini", false, dir.path(), settings, skin));
  const IniFile ini = IniFile::Load(dir / "system.ini");
  EXPECT_EQ(ini.ReadString("Skins", "CurrSkinFile", ""), "Skin.ini");
  EXPECT_EQ(ini.ReadString("Skins", "CurrSkinName", ""), "清新");
  EXPECT_EQ(ini.ReadInteger("WEB", "WEB_TIMEOUT", 0), 5000);
}

TEST_F(SkinLoaderTest, AFileNameInOtherLetterCaseIsTheSameSkin) {
  test::WriteFile(dir / "Skin2.ini", "[Skin]\nSkinName=夜\n");
  // The stored name is the file's on-disk spelling, not the spelling that was asked for.
  EXPECT_TRUE(LoadSkinFile(dir / "SKIN2.INI", true, dir.path(), settings, skin));
  EXPECT_EQ(settings.CurrSkinFile, "Skin2.ini");
  EXPECT_EQ(skin.Skin.SkinName, "夜");
}

TEST_F(SkinLoaderTest, OnlyASkinNameGivesNoImagesBlackColoursAndPanelDefaults) {
  skin.PlayBtn.bt1 = dir / "old.png";
  skin.Colors.SelColor = 0x00FF00;
  skin.mp.PanelColor = 0x00FF00;
  test::WriteFile(dir / "Skin5.ini", "[Skin]\nSkinName=x\n");
  EXPECT_TRUE(LoadSkinFile(dir / "Skin5.ini", true, dir.path(), settings, skin));
  // The image resets to the bare data folder instead of keeping old.png, and the colour resets to
  // 0, while the [mp] panel colours take their own defaults.
  EXPECT_EQ(skin.PlayBtn.bt1, dir.path());
  EXPECT_EQ(skin.Colors.SelColor, 0u);
  EXPECT_EQ(skin.mp.PanelColor, 0x1D1D1Du);
  EXPECT_EQ(skin.mp.LabelColor, 0xCFCFCFu);
}

TEST_F(SkinLoaderTest, ABadColourIsThrownAfterTheChoiceIsWritten) {
  test::WriteFile(dir / "Skin4.ini",
                  "[Skin]\nSkinName=坏色\n[Colors]\nBackColor=clWhite\nBordLineColor=oops\n");
  skin.Colors.BordLineColor = 0x010203;
  // The throw comes from reading the values, after Settings and system.ini already name the file.
  // BackColor, which comes before the bad key, is loaded, while BordLineColor keeps its old value.
  EXPECT_THROW(LoadSkinFile(dir / "Skin4.ini", false, dir.path(), settings, skin), SkinColorError);
  EXPECT_EQ(settings.CurrSkinFile, "Skin4.ini");
  EXPECT_EQ(settings.CurrSkinName, "坏色");
  EXPECT_EQ(skin.Colors.BackColor, 0xFFFFFFu);
  EXPECT_EQ(skin.Colors.BordLineColor, 0x010203u);
  EXPECT_EQ(IniFile::Load(dir / "system.ini").ReadString("Skins", "CurrSkinFile", ""), "Skin4.ini");
}

TEST_F(SkinLoaderTest, NoSkinNamedYetLoadsTheDefaultSkin) {
  // A first start has no settings file: the current skin file name is empty.
  test::WriteFile(dir / "Skin2.ini", "[Skin]\nSkinName=经典\n[Colors]\nBackColor=clGray\n");
  settings.CurrSkinFile.clear();
  // With an empty CurrSkinFile, the request is the bare data folder, and the loader falls back to
  // Skin2.ini.
  EXPECT_TRUE(LoadSkinFile(dir.path(), true, dir.path(), settings, skin));
  EXPECT_EQ(settings.CurrSkinFile, "Skin2.ini");
  EXPECT_EQ(skin.Colors.BackColor, 0x808080u);
  EXPECT_FALSE(HasSystemIni());
}

TEST_F(SkinLoaderTest, AFolderOrUnreadableNameIsNoSkin) {
  std::filesystem::create_directory(dir / "Skin9.ini");
  // A directory with a skin-like name, a path through a missing folder, and an empty path all
  // return false without writing system.ini.
  EXPECT_FALSE(LoadSkinFile(dir / "Skin9.ini", false, dir.path(), settings, skin));
  EXPECT_FALSE(LoadSkinFile(dir / "nofolder/Skin9.ini", false, dir.path(), settings, skin));
  EXPECT_FALSE(LoadSkinFile("", false, dir.path(), settings, skin));
  EXPECT_FALSE(HasSystemIni());
}

TEST_F(SkinLoaderTest, TheProcessWideLoaderUsesTheDataFolder) {
  // The short overload uses process-wide state: Paths() for the data folder, AppSettings() and
  // CurrentSkin(). The test swaps in its own folder and restores the paths and settings at the
  // end.
  const AppPaths saved = Paths();
  SetAppPaths(AppPaths::ForDataFolder(dir.path()));
  const Settings saved_settings = AppSettings();
  test::WriteFile(dir / "Skin2.ini", "[Skin]\nSkinName=全局\n[PlayBtn]\nbt1=p.png\n");
  EXPECT_TRUE(LoadSkinFile(dir / "Skin2.ini", true));
  EXPECT_EQ(AppSettings().CurrSkinName, "全局");
  EXPECT_EQ(CurrentSkin().PlayBtn.bt1, dir / "p.png");
  AppSettings() = saved_settings;
  SetAppPaths(saved);
}

// Only Skin.ini and SkinN.ini count, with N having no leading zero and staying below 100; the name
// match ignores case. A missing or empty SkinName gives the caption 经典 followed by the number,
// with no number for Skin.ini.
TEST(SkinMenu, ItemsForEveryNumberedFilePresent) {
  test::TempDir dir;
  test::WriteFile(dir / "Skin.ini", "[Skin]\nSkinName=清新\n");
  test::WriteFile(dir / "Skin12.ini", "[Skin]\nSkinName=\n");
  test::WriteFile(dir / "skin3.INI", "[skin]\nskinname=中国红\n");
  test::WriteFile(dir / "Skin2.ini", "[Colors]\nBackColor=0\n");  // no name at all
  test::WriteFile(dir / "Skin02.ini", "[Skin]\nSkinName=不算\n");
  test::WriteFile(dir / "Skin100.ini", "[Skin]\nSkinName=不算\n");
  test::WriteFile(dir / "Skinx.ini", "[Skin]\nSkinName=不算\n");
  test::WriteFile(dir / "Skin5.txt", "[Skin]\nSkinName=不算\n");

  // Items come sorted by tag, which is the file number; Skin.ini has tag 0.
  const auto items = BuildSkinMenu(dir.path(), "Skin12.ini");
  ASSERT_EQ(items.size(), 4u);
  struct Expect {
    int tag;
    const char* caption;
    std::string file;
    bool checked;
  };
  const Expect expected[] = {
      {0, "清新", dir / "Skin.ini", false},
      {2, "经典2", dir / "Skin2.ini", false},
      {3, "中国红", dir / "skin3.INI", false},
      {12, "经典12", dir / "Skin12.ini", true},
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].tag, expected[i].tag);
    EXPECT_EQ(items[i].caption, expected[i].caption);
    EXPECT_EQ(items[i].file, expected[i].file);
    EXPECT_EQ(items[i].checked, expected[i].checked) << items[i].tag;
  }
}

TEST(SkinMenu, CheckedItemFollowsTheCurrentFile) {
  test::TempDir dir;
  test::WriteFile(dir / "Skin.ini", "[Skin]\nSkinName=\n");
  test::WriteFile(dir / "Skin2.ini", "[Skin]\nSkinName=经典\n");
  struct Case {
    const char* current;
    int checked_tag;  // -1: none
  };
  // Current names compare ignoring case. A name with no menu item checks nothing, and no more than
  // one item may be checked.
  const Case cases[] = {
      {"Skin.ini", 0},    {"skin2.ini", 2}, {"Skin2.ini", 2},
      {"Device.ini", -1}, {"", -1},         {"Skin7.ini", -1},
  };
  for (const auto& c : cases) {
    const auto items = BuildSkinMenu(dir.path(), c.current);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].caption, "经典");
    int checked = -1;
    for (const auto& item : items) {
      if (item.checked) {
        EXPECT_EQ(checked, -1) << "two items checked";
        checked = item.tag;
      }
    }
    EXPECT_EQ(checked, c.checked_tag) << c.current;
  }
}

// Device skins live in folders of their own under "skins/": listed after the numbered skins,
// in name order, each folder holding a skin file named as itself.
TEST(SkinMenu, DeviceSkinsFollowTheNumberedOnes) {
  test::TempDir dir;
  // none has no file named after its folder, and the .skin-unpack-x folder is left out even though
  // it holds a matching file. loose.ini sits directly under skins/, so it is no device skin
  // either.
  for (const char* folder : {"skins/m7", "skins/a100", "skins/none", "skins/.skin-unpack-x"})
    std::filesystem::create_directories(dir / folder);
  test::WriteFile(dir / "Skin2.ini", "[Skin]\nSkinName=经典\n");
  test::WriteFile(dir / "skins/m7/m7.ini", "[Skin]\nSkinName=M7\n");
  test::WriteFile(dir / "skins/a100/A100.INI", "[Skin]\nSkinName=\n");
  test::WriteFile(dir / "skins/none/other.ini", "[Skin]\nSkinName=不算\n");
  test::WriteFile(dir / "skins/.skin-unpack-x/.skin-unpack-x.ini", "[Skin]\nSkinName=不算\n");
  test::WriteFile(dir / "skins/loose.ini", "[Skin]\nSkinName=不算\n");
  // The symlink to m7 adds no second item, since exactly three items are expected.
  std::filesystem::create_directory_symlink(dir / "skins/m7", dir / "skins/link");
  for (const char* current : {"Skin2.ini", "skins/m7/m7.ini", "skins/a100/A100.INI"}) {
    const auto items = BuildSkinMenu(dir.path(), current);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].file, dir / "Skin2.ini");
    EXPECT_EQ(items[1].caption, "a100");  // no name: the folder's
    EXPECT_EQ(items[1].file, dir / "skins/a100/A100.INI");
    // Device skin tags start at 100 and follow folder name order.
    EXPECT_EQ(items[1].tag, 100);
    EXPECT_EQ(items[2].caption, "M7");
    EXPECT_EQ(items[2].file, dir / "skins/m7/m7.ini");
    EXPECT_EQ(items[2].tag, 101);
    for (const auto& item : items)
      EXPECT_EQ(item.checked, item.file == dir / current) << current << " " << item.file;
  }
}

// A device skin is remembered by its path from the data folder, and its images are looked for in
// its own folder first, then in the data folder.
TEST_F(SkinLoaderTest, ADeviceSkinIsKeptByItsPathAndUsesItsOwnPicturesFirst) {
  std::filesystem::create_directories(dir / "skins/m7");
  test::WriteFile(dir / "skins/m7/m7.ini",
                  "[Skin]\nSkinName=M7\n[ImgCation]\nImgTopBg=top.png\nImgCation=shared.png\n");
  test::WriteFile(dir / "skins/m7/top.png", "own");
  test::WriteFile(dir / "top.png", "data folder's");
  test::WriteFile(dir / "shared.png", "data folder's");
  // CurrSkinFile becomes the path relative to the data folder. Images are looked up in skins/m7
  // first, so top.png is found there and shared.png only in the data folder.
  EXPECT_TRUE(LoadSkinFile(dir / "skins/m7/m7.ini", false, dir.path(), settings, skin));
  EXPECT_EQ(settings.CurrSkinFile, "skins/m7/m7.ini");
  EXPECT_EQ(settings.CurrSkinName, "M7");
  EXPECT_EQ(skin.ImgCation.ImgTopBg, dir / "skins/m7/top.png");
  EXPECT_EQ(skin.ImgCation.ImgCation, dir / "shared.png");
  EXPECT_EQ(IniFile::Load(dir / "system.ini").ReadString("Skins", "CurrSkinFile", ""),
            "skins/m7/m7.ini");
  // The next start loads it again from the kept path.
  Settings again;
  SkinValues values = DefaultSkinValues(dir.path());
  // The settings are fresh, but the kept relative path, appended to the data folder, loads the
  // same skin. Plain concatenation works because dir.path() ends in a separator.
  EXPECT_TRUE(LoadSkinFile(dir.path() + settings.CurrSkinFile, true, dir.path(), again, values));
  EXPECT_EQ(values.ImgCation.ImgTopBg, dir / "skins/m7/top.png");
}

TEST(SkinMenu, NoFolderOrNoSkinsGivesAnEmptyMenu) {
  test::TempDir dir;
  EXPECT_TRUE(BuildSkinMenu(dir.path(), "Skin2.ini").empty());
  // A data folder that does not exist gives an empty menu rather than an error.
  EXPECT_TRUE(BuildSkinMenu(dir / "absent/", "Skin2.ini").empty());
}

TEST(SkinFileNames, SkinFileForUrl) {
  struct Case {
    const char* url;
    const char* ini;
  };
  // The last extension becomes .ini, so Skin5.tar.gz gives Skin5.tar.ini. A last segment with no
  // extension, a trailing slash, or a bare name with no separator gives an empty string, and
  // /x/.zip gives .ini.
  const Case cases[] = {
      {"http://host/skins/DeviceA.zip", "DeviceA.ini"},
      {"http://host/skins/Skin5.tar.gz", "Skin5.tar.ini"},
      {"C:\\down\\MySkin.ZIP", "MySkin.ini"},
      {"http://host/a.b/noextension", ""},
      {"http://host/skins/", ""},
      {"DeviceA.zip", ""},
      {"", ""},
      {"/x/.zip", ".ini"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SkinFileForUrl(c.url), c.ini) << c.url;
}

TEST(SkinFileNames, NumbersOfSkinFiles) {
  struct Case {
    const char* name;
    int number;
  };
  // The name must be the Skin prefix, optional digits and an .ini suffix, ignoring case; Skin.ini
  // is 0, and anything else gives -1.
  const Case cases[] = {
      {"Skin.ini", 0},    {"Skin2.ini", 2},  {"SKIN12.INI", 12},
      {"skin99.ini", 99}, {"Skinx.ini", -1}, {"Skin2.txt", -1},
      {"Device.ini", -1}, {"", -1},          {"Skin-1.ini", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SkinNumberOf(c.name), c.number) << c.name;
  EXPECT_EQ(SkinFileName(0), "Skin.ini");
  EXPECT_EQ(SkinFileName(12), "Skin12.ini");
}

// NoSkinChosen stays true while system.ini is absent, has no [Skins] section, or has an empty
// CurrSkinFile. It turns false once a switch, not a start-up load, writes the choice.
TEST(SkinFileNames, NoSkinChosenUntilTheFirstPick) {
  test::TempDir dir;
  EXPECT_TRUE(NoSkinChosen(dir.path()));
  test::WriteFile(dir / "system.ini", "[WEB]\nWEB_TIMEOUT=1\n");
  EXPECT_TRUE(NoSkinChosen(dir.path()));
  test::WriteFile(dir / "system.ini", "[Skins]\nCurrSkinFile=\n");
  EXPECT_TRUE(NoSkinChosen(dir.path()));

  test::WriteFile(dir / "Skin3.ini", "[Skin]\nSkinName=红\n");
  Settings settings;
  SkinValues skin = DefaultSkinValues(dir.path());
  ASSERT_TRUE(LoadSkinFile(dir / "Skin3.ini", false, dir.path(), settings, skin));
  EXPECT_FALSE(NoSkinChosen(dir.path()));
}

// Values below 1 count back from the right edge: -60 with width 383 gives 323, and 0 gives the
// width itself. Values of 1 and above are kept.
TEST(SkinFileNames, CaptionButtonsBelowOneCountFromTheRight) {
  EXPECT_EQ(CaptionButtonLeft(-60, 383), 323);
  EXPECT_EQ(CaptionButtonLeft(0, 1024), 1024);
  EXPECT_EQ(CaptionButtonLeft(1, 1024), 1);
  EXPECT_EQ(CaptionButtonLeft(900, 1024), 900);
}

TEST(SkinFileNames, FindingFilesIgnoresLetterCase) {
  test::TempDir dir;
  test::WriteFile(dir / "Skin2.ini", "");
  test::WriteFile(dir / "skin2.INI", "");
  // When two entries differ only in case, an exact-case request returns its own entry; SKIN2.ini
  // matches neither exactly and resolves to Skin2.ini here. No match, or a missing folder, gives
  // nullopt.
  EXPECT_EQ(FindIgnoringCase(dir.path(), "Skin2.ini", EntryKind::kAny), dir / "Skin2.ini");
  EXPECT_EQ(FindIgnoringCase(dir.path(), "skin2.INI", EntryKind::kAny), dir / "skin2.INI");
  EXPECT_EQ(FindIgnoringCase(dir.path(), "SKIN2.ini", EntryKind::kAny), dir / "Skin2.ini");
  EXPECT_EQ(FindIgnoringCase(dir.path(), "Skin3.ini", EntryKind::kAny), std::nullopt);
  EXPECT_EQ(FindIgnoringCase(dir / "none/", "Skin2.ini", EntryKind::kAny), std::nullopt);
}

}  // namespace
}  // namespace miravon
