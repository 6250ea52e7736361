/*
 * Tests the desktop file association. They cover the quoting of the program path for a desktop
 * entry's Exec key, the entry's text and its MIME type list (checked against the installed
 * data/miravon.desktop), and a mimeapps.list editor that changes only the key it sets. They also
 * cover AssociateFileTypes and AssociateExtension: they write the entry and the list's defaults,
 * record the earlier defaults in Files.ini, and use a registered flag in system.ini to skip later
 * runs. The fixture puts every place in a temporary folder, and the AssociationPlaces test sets
 * the XDG variables through a scoped restorer.
 */
#include "core/base/file_association.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/files.h"
#include "core/base/ini_file.h"
#include "core/base/settings.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// The path is always wrapped in double quotes. A '"', '$', '`' or '\' gets a backslash, and the
// key file's own escaping doubles that backslash, so '"' becomes \\" and '\' becomes \\\\. A '%'
// becomes %%, and spaces need only the quotes.
TEST(DesktopExecArgument, QuotesAndEscapesForTheKeyFile) {
  struct Case {
    const char* argument;
    const char* expected;
  };
  const Case cases[] = {
      {"/usr/bin/miravon", R"("/usr/bin/miravon")"},
      {"/opt/My Player/miravon", R"("/opt/My Player/miravon")"},
      {"/opt/a\"b/miravon", R"("/opt/a\\"b/miravon")"},
      {"/opt/$HOME/miravon", R"("/opt/\\$HOME/miravon")"},
      {"/opt/a\\b", R"("/opt/a\\\\b")"},
      {"/opt/100%/miravon", R"("/opt/100%%/miravon")"},
      {"/opt/`x`", R"("/opt/\\`x\\`")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DesktopExecArgument(c.argument), c.expected) << c.argument;
}

TEST(DesktopEntryText, HasTheOpenCommandThePlayVerbTheTypesAndTheIcon) {
  // Both the main Exec line and the Play action's Exec line carry the quoted program with %F, the
  // field code for a list of files. The MimeType line starts with the song types.
  const std::string text = DesktopEntryText("/opt/mira von/miravon", "/home/u/.miravon/x.svg");
  for (const char* line :
       {"[Desktop Entry]\n", "Type=Application\n", "Exec=\"/opt/mira von/miravon\" %F\n",
        "Icon=/home/u/.miravon/x.svg\n",
        "MimeType=audio/mpeg;audio/x-ms-wma;audio/x-wav;audio/wav;", "audio/flac;", "audio/x-ape;",
        "audio/x-wavpack;", "audio/ogg;", "audio/x-opus+ogg;", "audio/mp4;", "Actions=Play;\n",
        "\n[Desktop Action Play]\nName=使用Miravon播放\n"
        "Exec=\"/opt/mira von/miravon\" %F\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
}

// The installed desktop entry offers the player for every type it opens, as the entry it
// writes itself does: each song format, CUE sheets and song list files.
TEST(DesktopEntryText, TheInstalledEntryListsEveryTypeThePlayerOpens) {
  // Splits a ';' list into a set, skipping empty pieces. Trace for "a;;b;": "a" is added, the
  // empty piece at 0 is skipped, "b" is added, and the text after the last ';' is empty, so the
  // loop ends with {a, b}.
  const auto split = [](std::string_view value) {
    std::set<std::string> types;
    while (!value.empty()) {
      const std::size_t end = value.find(';');
      if (end != 0)
        types.emplace(value.substr(0, end));
      value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    }
    return types;
  };
  const std::set<std::string> types = split(DesktopMimeTypes());
  // Besides the song formats, the list must hold the CUE sheet and play list types.
  for (const char* type : {"audio/mpeg", "audio/flac", "audio/x-ape", "audio/x-wavpack",
                           "audio/ogg", "audio/x-opus+ogg", "audio/mp4", "application/x-cue",
                           "audio/x-mpegurl", "application/vnd.apple.mpegurl", "audio/x-scpls"}) {
    EXPECT_EQ(types.count(type), 1u) << type;
  }
  // Each song extension maps to at least one type, and every type it maps to is in the entry's
  // list.
  for (const char* extension :
       {".mp3", ".wma", ".wav", ".flac", ".ape", ".wv", ".ogg", ".oga", ".opus", ".m4a"}) {
    ASSERT_FALSE(MimeTypesFor(extension).empty()) << extension;
    for (const std::string& type : MimeTypesFor(extension))
      EXPECT_EQ(types.count(type), 1u) << extension << " " << type;
  }
  const std::string text = DesktopEntryText("/usr/bin/miravon", "miravon");
  EXPECT_NE(text.find("\nMimeType=" + DesktopMimeTypes() + "\n"), std::string::npos) << text;

  // The test runner must set MIRAVON_TEST_SOURCE_DIR to find the installed entry; without it the
  // test stops here.
  const char* source = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string installed = test::ReadFile(std::string(source) + "/data/miravon.desktop");
  const std::size_t key = installed.find("\nMimeType=");
  ASSERT_NE(key, std::string::npos);
  const std::size_t start = key + std::string_view("\nMimeType=").size();
  // The value ends at the next newline. Comparing sets makes order and repeated types irrelevant.
  EXPECT_EQ(split(std::string_view(installed).substr(start, installed.find('\n', start) - start)),
            types);
}

TEST(MimeAppsList, EditsOnlyTheKeyItSets) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // Cases, traced: empty text gets a new section. A missing section is added after a blank line.
  // An existing key is replaced in place, with the spaces around '=' dropped. A new key goes after
  // the section's last key and before its blank line. With duplicate sections, the first copy of
  // the key is set and every later copy is removed. A key that exists only in a later duplicate is
  // set there. Lines that do not parse are kept as they are, and a commented key does not count as
  // the key.
  const Case cases[] = {
      {"Empty", "", "[Default Applications]\naudio/mpeg=p.desktop;\n"},
      {"SectionMissing", "[Added Associations]\ntext/plain=gedit.desktop;",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
       "audio/mpeg=p.desktop;\n"},
      {"ReplacedInPlace",
       "# mine\n[Default Applications]\nimage/png=eog.desktop;\n audio/mpeg = vlc.desktop;\n"
       "text/html=firefox.desktop;\n",
       "# mine\n[Default Applications]\nimage/png=eog.desktop;\naudio/mpeg=p.desktop;\n"
       "text/html=firefox.desktop;\n"},
      {"AddedAfterTheLastKeyBeforeTheBlank",
       "[Default Applications]\nimage/png=eog.desktop;\n\n[Other]\naudio/mpeg=x;\n",
       "[Default Applications]\nimage/png=eog.desktop;\naudio/mpeg=p.desktop;\n\n[Other]\n"
       "audio/mpeg=x;\n"},
      {"LaterDuplicateGoes",
       "[Default Applications]\naudio/mpeg=a.desktop;\n[X]\n[Default Applications]\n"
       "audio/mpeg=vlc.desktop;\nimage/gif=eog.desktop;\naudio/mpeg=b.desktop;\n",
       "[Default Applications]\naudio/mpeg=p.desktop;\n[X]\n"
       "[Default Applications]\nimage/gif=eog.desktop;\n"},
      {"OnlyInALaterDuplicateIsSetThere",
       "[Default Applications]\nimage/png=eog.desktop;\n[X]\n[Default Applications]\n"
       "audio/mpeg=vlc.desktop;\n",
       "[Default Applications]\nimage/png=eog.desktop;\n[X]\n[Default Applications]\n"
       "audio/mpeg=p.desktop;\n"},
      {"GarbageKept", "\x01\xff\xfe not a key file\r\n[Default Applications\n=\n",
       "\x01\xff\xfe not a key file\r\n[Default Applications\n=\n\n[Default Applications]\n"
       "audio/mpeg=p.desktop;\n"},
      {"CommentIsNoKey", "[Default Applications]\n#audio/mpeg=vlc.desktop;\n",
       "[Default Applications]\n#audio/mpeg=vlc.desktop;\naudio/mpeg=p.desktop;\n"},
  };
  for (const Case& c : cases) {
    MimeAppsList list = MimeAppsList::Parse(c.before);
    list.Set("Default Applications", "audio/mpeg", "p.desktop;");
    EXPECT_EQ(list.Serialize(), c.after) << c.name;
    // The written text must parse back to the value just set.
    EXPECT_EQ(MimeAppsList::Parse(c.after).Find("Default Applications", "audio/mpeg"), "p.desktop;")
        << c.name;
  }
  // The desktop reads the last of duplicates.
  EXPECT_EQ(MimeAppsList::Parse("[D]\na=1\n[D]\na=2\n").Find("D", "a"), "2");
  // A missing key gives nullopt, not an empty string.
  EXPECT_EQ(MimeAppsList::Parse("[D]\nb=1\n").Find("D", "a"), std::nullopt);
}

class FileAssociationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    places.applications_dir = dir / "data/applications/";
    places.mimeapps_path = dir / "config/mimeapps.list";
    places.files_ini = dir / "app/Files.ini";
    places.program = "/opt/miravon/bin/miravon";
    places.icon = dir / "app/miravon.svg";
    ASSERT_TRUE(CreateFolderPath(dir / "app"));
  }
  std::string SystemIni() const { return dir / "app/system.ini"; }
  std::string MimeApps() const { return ReadFileBytes(places.mimeapps_path).value_or("<none>"); }

  test::TempDir dir;
  AssociationPlaces places;
};

TEST_F(FileAssociationTest, FirstStartMakesThePlayerTheDefaultAndKeepsTheOldOnes) {
  ASSERT_TRUE(CreateFolderPath(dir / "config"));
  const std::string before =
      "[Default Applications]\n"
      "audio/mpeg=vlc.desktop;\n"
      "image/png=eog.desktop;\n"
      "\n"
      "[Added Associations]\n"
      "audio/mpeg=vlc.desktop;rhythmbox.desktop;\n"
      "video/mp4=mpv.desktop;\n"
      "\n"
      "[Removed Associations]\n"
      "audio/x-wav=audacity.desktop;\n";
  WriteFileAtomically(places.mimeapps_path, before);

  // Success also sets the registered flag in system.ini.
  EXPECT_TRUE(AssociateFileTypes(places, SystemIni()));
  EXPECT_TRUE(IsRegistered(SystemIni()));

  const std::string desktop =
      ReadFileBytes(places.applications_dir + kDesktopEntryName).value_or("");
  // Without an installed system entry, the user's entry is written with exactly DesktopEntryText's
  // output.
  EXPECT_EQ(desktop, DesktopEntryText(places.program, places.icon));

  const MimeAppsList list = MimeAppsList::Parse(MimeApps());
  for (const char* type : {"audio/mpeg", "audio/x-ms-wma", "audio/x-wav", "audio/wav"})
    EXPECT_EQ(list.Find("Default Applications", type), "miravon.desktop;") << type;
  // The user's other defaults and lists stay.
  EXPECT_EQ(list.Find("Default Applications", "image/png"), "eog.desktop;");
  EXPECT_EQ(list.Find("Added Associations", "video/mp4"), "mpv.desktop;");
  EXPECT_EQ(list.Find("Removed Associations", "audio/x-wav"), "audacity.desktop;");
  // The player's entry is put first in Added Associations, and the entries already there follow
  // it.
  EXPECT_EQ(list.Find("Added Associations", "audio/mpeg"),
            "miravon.desktop;vlc.desktop;rhythmbox.desktop;");
  EXPECT_EQ(list.Find("Added Associations", "audio/x-ms-wma"), "miravon.desktop;");

  // What was there before, per extension; empty: no default was set.
  const IniFile files = IniFile::Load(places.files_ini);
  // Files.ini has one section per extension and one key per MIME type, holding the old default;
  // the value is empty where no default was set.
  EXPECT_EQ(files.Find(".mp3", "audio/mpeg"), "vlc.desktop;");
  EXPECT_EQ(files.Find(".wma", "audio/x-ms-wma"), "");
  EXPECT_EQ(files.Find(".wav", "audio/x-wav"), "");
  EXPECT_EQ(files.Find(".wav", "audio/wav"), "");
}

// ".MP3" is taken as ".mp3": the second run keeps the first run's saved default and does not add
// the player to Added Associations a second time.
TEST_F(FileAssociationTest, ASecondRunKeepsTheFirstRunsSavedDefaults) {
  ASSERT_TRUE(CreateFolderPath(dir / "config"));
  WriteFileAtomically(places.mimeapps_path, "[Default Applications]\naudio/mpeg=vlc.desktop;\n");
  ASSERT_TRUE(AssociateExtension(places, ".mp3"));
  ASSERT_TRUE(AssociateExtension(places, ".MP3"));
  EXPECT_EQ(IniFile::Load(places.files_ini).Find(".mp3", "audio/mpeg"), "vlc.desktop;");
  EXPECT_EQ(MimeAppsList::Parse(MimeApps()).Find("Added Associations", "audio/mpeg"),
            "miravon.desktop;");
}

TEST_F(FileAssociationTest, AnInstalledEntryIsNamedAndNotHiddenByASecondOne) {
  ASSERT_TRUE(CreateFolderPath(dir / "usr/share/applications"));
  WriteFileAtomically(dir / "usr/share/applications/miravon.desktop", "[Desktop Entry]\n");
  // The relative folder is skipped, and the absolute one holds the entry.
  places.system_entry =
      FindInstalledDesktopEntry("relative/share:" + std::string(dir / "usr/share"));
  ASSERT_EQ(places.system_entry, dir / "usr/share/applications/miravon.desktop");

  // With an installed entry found, no user copy is written, and the list names the same entry
  // file.
  ASSERT_TRUE(AssociateFileTypes(places, SystemIni()));
  EXPECT_FALSE(PathExists(places.applications_dir + kDesktopEntryName));
  const MimeAppsList list = MimeAppsList::Parse(MimeApps());
  for (const char* type : {"audio/mpeg", "audio/x-ms-wma", "audio/x-wav"}) {
    EXPECT_EQ(list.Find("Default Applications", type), "miravon.desktop;") << type;
    EXPECT_EQ(list.Find("Added Associations", type), "miravon.desktop;") << type;
  }
  EXPECT_TRUE(IsRegistered(SystemIni()));
}

// The search takes the first absolute folder in the ':' list whose applications folder holds the
// entry as a file. Here the folder named like the entry in a is skipped, the trailing '/' on b and
// the empty item do not matter, and b wins because it comes before c.
TEST(FindInstalledDesktopEntry, TakesTheFirstAbsoluteFolderThatHasIt) {
  test::TempDir dir;
  for (const char* folder : {"a/applications", "b/applications", "c/applications"})
    ASSERT_TRUE(CreateFolderPath(dir / folder));
  WriteFileAtomically(dir / "b/applications/miravon.desktop", "");
  WriteFileAtomically(dir / "c/applications/miravon.desktop", "");
  // A folder of that name is not an entry.
  ASSERT_TRUE(CreateFolderPath(dir / "a/applications/miravon.desktop"));
  const std::string a = dir / "a", b = dir / "b/", c = dir / "c";
  EXPECT_EQ(FindInstalledDesktopEntry(a + ":" + b + "::" + c),
            dir / "b/applications/miravon.desktop");
  EXPECT_EQ(FindInstalledDesktopEntry(c), dir / "c/applications/miravon.desktop");
  EXPECT_EQ(FindInstalledDesktopEntry(a), "");
  EXPECT_EQ(FindInstalledDesktopEntry(""), "");
}

// The missing config folder is created together with the list.
TEST_F(FileAssociationTest, NoListYetIsMadeWithItsFolder) {
  ASSERT_TRUE(AssociateFileTypes(places, SystemIni()));
  EXPECT_EQ(MimeAppsList::Parse(MimeApps()).Find("Default Applications", "audio/mpeg"),
            "miravon.desktop;");
}

// Once the flag is set, the call succeeds without writing the entry, the list or Files.ini.
TEST_F(FileAssociationTest, WhenRegisteredNothingIsWritten) {
  ASSERT_TRUE(SetRegistered(SystemIni(), true));
  EXPECT_TRUE(AssociateFileTypes(places, SystemIni()));
  EXPECT_FALSE(PathExists(places.applications_dir + kDesktopEntryName));
  EXPECT_FALSE(PathExists(places.mimeapps_path));
  EXPECT_FALSE(PathExists(places.files_ini));
}

// A list that cannot be read makes the call fail, leaves the folder in place and leaves the flag
// unset, so the next start tries again.
TEST_F(FileAssociationTest, AFailureLeavesTheFlagForTheNextStart) {
  // A list that cannot be read (here a folder in its place) is never replaced.
  ASSERT_TRUE(CreateFolderPath(places.mimeapps_path + "/"));
  EXPECT_FALSE(AssociateFileTypes(places, SystemIni()));
  EXPECT_FALSE(IsRegistered(SystemIni()));
  EXPECT_TRUE(DirectoryExists(places.mimeapps_path));

  // Nowhere to write the desktop entry: nothing else is touched.
  test::TempDir other;
  AssociationPlaces blocked = places;
  WriteFileAtomically(other / "file", "x");
  // The applications folder would sit under a regular file, so the entry cannot be written, and
  // the list is never created.
  blocked.applications_dir = other / "file/applications/";
  blocked.mimeapps_path = other / "mimeapps.list";
  EXPECT_FALSE(AssociateFileTypes(blocked, SystemIni()));
  EXPECT_FALSE(IsRegistered(SystemIni()));
  EXPECT_FALSE(PathExists(blocked.mimeapps_path));

  // AssociateExtension fails on the same unreadable list.
  EXPECT_FALSE(AssociateExtension(places, ".ogg"));
}

// Sets variables for its lifetime and puts the old values back.
class ScopedEnvironment {
 public:
  // Each saved name with a value is set back to it, and each name that was unset is unset again.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  // Saves the current value, or nullopt when the variable is unset, before changing it; a nullptr
  // value unsets the variable.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A trailing '/' on XDG_CONFIG_HOME is handled. Then a relative XDG_DATA_HOME is ignored in favour
// of HOME/.local/share, an unset XDG_CONFIG_HOME falls back to HOME/.config, an app folder with a
// trailing '/' gives the same files, and data folders without the entry leave system_entry empty.
TEST(AssociationPlaces, FollowTheDesktopsFolders) {
  ScopedEnvironment env;
  env.Set("XDG_DATA_HOME", "/x/data");
  env.Set("XDG_CONFIG_HOME", "/x/config/");
  AssociationPlaces p = AssociationPlaces::ForUser("/x/app", "/bin/m");
  EXPECT_EQ(p.applications_dir, "/x/data/applications/");
  EXPECT_EQ(p.mimeapps_path, "/x/config/mimeapps.list");
  EXPECT_EQ(p.files_ini, "/x/app/Files.ini");
  EXPECT_EQ(p.icon, "/x/app/miravon.svg");
  env.Set("HOME", "/h");
  env.Set("XDG_DATA_HOME", "relative");  // not absolute: ignored
  env.Set("XDG_CONFIG_HOME", nullptr);
  env.Set("XDG_DATA_DIRS", "/nonexistent/share");
  p = AssociationPlaces::ForUser("/x/app/", "/bin/m");
  EXPECT_EQ(p.system_entry, "");
  EXPECT_EQ(p.applications_dir, "/h/.local/share/applications/");
  EXPECT_EQ(p.mimeapps_path, "/h/.config/mimeapps.list");
}

}  // namespace
}  // namespace miravon
