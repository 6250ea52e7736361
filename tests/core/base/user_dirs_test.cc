/*
 * Checks how UserMusicFolder and UserFolder pick a folder from a user-dirs.dirs file in a config
 * folder, falling back to the home folder. Each test builds a temporary home and config folder and
 * then runs a table of cases. Before each call it deletes or rewrites the same user-dirs.dirs, so
 * one case's file never reaches the next. Every expected path ends in "/".
 */
#include "core/base/user_dirs.h"

#include <gtest/gtest.h>

#include "core/base/files.h"
#include "support/test_support.h"

namespace miravon {
namespace {

TEST(UserMusicFolder, ReadFromUserDirsWithTheHomeAsFallback) {
  test::TempDir dir;
  const std::string home = dir / "home";
  const std::string config = dir / "config";
  // Only Musik and My Songs exist under home. Music is left out so that FolderMissing falls back
  // to home.
  CreateFolderPath(home + "/Musik/");
  CreateFolderPath(home + "/My Songs/");
  CreateFolderPath(dir / "elsewhere/");
  CreateFolderPath(config + "/");
  struct Case {
    const char* name;
    std::string file;  // empty: no file at all
    std::string expected;
  };
  const Case cases[] = {
      {"NoFile", "", home + "/"},
      {"HomeRelative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
       home + "/Musik/"},
      {"Absolute", "XDG_MUSIC_DIR=\"" + (dir / "elsewhere") + "\"\n", dir / "elsewhere/"},
      {"EscapedBlank", "XDG_MUSIC_DIR=\"$HOME/My\\ Songs\"\r\n", home + "/My Songs/"},
      {"CommentedOut", "# XDG_MUSIC_DIR=\"$HOME/Musik\"\n", home + "/"},
      {"FolderMissing", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/"},
      {"DisabledMeansHome", "XDG_MUSIC_DIR=\"$HOME/\"\n", home + "/"},
      {"RelativeIsIgnored", "XDG_MUSIC_DIR=\"Musik\"\n", home + "/"},
      {"LastOneWins", "XDG_MUSIC_DIR=\"$HOME/Nope\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
       home + "/Musik/"},
      {"HomeLookalikeIsNotExpanded", "XDG_MUSIC_DIR=\"$HOMEX/Musik\"\n", home + "/"},
  };
  for (const Case& c : cases) {
    // std::remove on a missing file just fails, which is what the NoFile case needs.
    std::remove((config + "/user-dirs.dirs").c_str());
    if (!c.file.empty())
      test::WriteFile(config + "/user-dirs.dirs", c.file);
    EXPECT_EQ(UserMusicFolder(home, config), c.expected) << c.name;
  }
}

TEST(UserFolder, TheUsualFolderInTheHomeBeforeTheHomeItself) {
  test::TempDir dir;
  const std::string home = dir / "home";
  const std::string config = dir / "config";
  // Music is not created, so MUSIC with no file falls back to home. PICTURES falls back to
  // Pictures even when the folder named in the file is missing.
  CreateFolderPath(home + "/Pictures/");
  CreateFolderPath(home + "/Bilder/");
  CreateFolderPath(config + "/");
  struct Case {
    const char* name;
    const char* key;
    const char* standard;
    std::string file;  // empty: no file at all
    std::string expected;
  };
  const Case cases[] = {
      {"NoFileUsualFolderThere", "PICTURES", "Pictures", "", home + "/Pictures/"},
      {"NoFileUsualFolderMissing", "MUSIC", "Music", "", home + "/"},
      {"NamedFolder", "PICTURES", "Pictures", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       home + "/Bilder/"},
      {"NamedFolderMissing", "PICTURES", "Pictures", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n",
       home + "/Pictures/"},
      {"OtherKeyIgnored", "PICTURES", "Pictures", "XDG_MUSIC_DIR=\"$HOME/Bilder\"\n",
       home + "/Pictures/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((config + "/user-dirs.dirs").c_str());
    if (!c.file.empty())
      test::WriteFile(config + "/user-dirs.dirs", c.file);
    EXPECT_EQ(UserFolder(c.key, c.standard, home, config), c.expected);
  }
}

}  // namespace
}  // namespace miravon
