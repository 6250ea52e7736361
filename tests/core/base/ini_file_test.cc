/*
 * Tests the INI reader and writer. Parse builds an IniFile from text, and the typed readers look
 * values up with case-insensitive section and key names, falling back to a default when the value
 * is missing or malformed. The writers edit the parsed text in place and Serialize turns it back
 * into text. UpdateIniFile loads a file, runs a callback on it and writes the result atomically
 * with the asked mode, leaving the old file alone when anything fails.
 */
#include "core/base/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace miravon {
namespace {

TEST(IniRead, ValuesByCaseInsensitiveSectionAndKey) {
  // Spaces around the key and after the value are trimmed, so "CurrSkinFile = Skin3.ini  " yields
  // exactly "Skin3.ini".
  const IniFile ini = IniFile::Parse(
      "; comment\r\n[Skins]\r\nCurrSkinFile = Skin3.ini  \r\n"
      "[web]\r\nweb_timeout=$1F\r\nbad=12x\r\nflag=2\r\nzero=0\r\nempty=\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"skins", "currskinfile", "Skin3.ini"}, {"SKINS", "CURRSKINFILE", "Skin3.ini"},
      {"WEB", "WEB_TIMEOUT", "$1F"},          {"web", "empty", ""},
      {"web", "missing", std::nullopt},       {"nosection", "x", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.Find(c.section, c.key), c.expected) << c.key;

  // A leading "$" marks hexadecimal, so "$1F" reads as 1*16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger("WEB", "WEB_TIMEOUT", 3000), 31);
  // Trailing junk such as "12x" makes the whole value invalid, giving the default rather than 12.
  EXPECT_EQ(ini.ReadInteger("WEB", "bad", 3000), 3000);
  EXPECT_EQ(ini.ReadInteger("WEB", "missing", 3000), 3000);
  EXPECT_EQ(ini.ReadInteger("WEB", "empty", 7), 7);
  EXPECT_TRUE(ini.ReadBool("web", "flag", false));
  // Any nonzero number reads as true ("flag=2"), while 0 reads as false.
  EXPECT_FALSE(ini.ReadBool("web", "zero", true));
  EXPECT_TRUE(ini.ReadBool("web", "bad", true));  // not a number gives the default
  EXPECT_FALSE(ini.ReadBool("web", "bad", false));
  EXPECT_EQ(ini.ReadString("web", "missing", "dflt"), "dflt");
}

TEST(IniRead, LineEndingsEncodingsAndOddLines) {
  // CR-only lines, a GBK value, a key line without "=", text before any section.
  const IniFile ini = IniFile::Parse("stray=1\r[Skin]\rSkinName=\xBE\xAD\xB5\xE4\rnonsense\r");
  // The GBK bytes in the file come back as the UTF-8 text shown.
  EXPECT_EQ(ini.ReadString("Skin", "SkinName", ""), "经典");
  EXPECT_EQ(ini.Find("Skin", "nonsense"), std::nullopt);
  // The "stray" key before the first header belongs to no section, and the line without "=" is not
  // kept as a key.
  EXPECT_EQ(ini.Sections(), std::vector<std::string>{"Skin"});
  // Keys are listed with the spelling from the file, even when looked up through a differently
  // cased section name.
  EXPECT_EQ(ini.Keys("skin"), std::vector<std::string>{"SkinName"});

  // The first of two equal sections wins, as does the first of two equal keys.
  const IniFile twice = IniFile::Parse("[a]\nk=1\nk=2\n[A]\nk=3\n");
  // "[A]" counts as the same section as "[a]", so its k=3 is shadowed as well.
  EXPECT_EQ(twice.ReadInteger("a", "k", 0), 1);
}

TEST(IniWrite, CreatesSectionsAndKeysAndKeepsTheRest) {
  IniFile ini = IniFile::Parse("; keep me\r\n[Login]\r\nUserName=a\r\n\r\n[Other]\r\nx=1\r\n");
  // The lower-case names match the existing "UserName" line, which is updated in place and keeps
  // its spelling.
  ini.WriteString("login", "username", "bob");
  ini.WriteBool("Login", "RememberMe", true);
  ini.WriteInteger("New", "n", -5);
  // A new key goes at the end of its section, before the blank line. A new section is added at the
  // end after a blank separator. CRLF endings and the comment line stay as they were.
  EXPECT_EQ(ini.Serialize(),
            "; keep me\r\n[Login]\r\nUserName=bob\r\nRememberMe=1\r\n\r\n[Other]\r\nx=1\r\n"
            "\r\n[New]\r\nn=-5\r\n");
}

TEST(IniWrite, ValuesCannotInjectLines) {
  IniFile ini;
  ini.WriteString("Login", "UserName", "eve\n[Skins]\nCurrSkinFile=evil.ini");
  const IniFile back = IniFile::Parse(ini.Serialize());
  EXPECT_FALSE(back.HasSection("Skins"));
  // Line breaks in a value become spaces on writing, so the text cannot start a section of its
  // own.
  EXPECT_EQ(back.ReadString("Login", "UserName", ""), "eve [Skins] CurrSkinFile=evil.ini");
}

TEST(IniUpdate, WritesAtomicallyWithTheAskedPermissions) {
  test::TempDir dir;
  const std::string path = dir / "system.ini";
  // Loading a missing file gives an empty IniFile whose exists() is false, not an error.
  EXPECT_FALSE(IniFile::Load(path).exists());
  // The callback edits the loaded file, and the result is written with mode 0600.
  ASSERT_TRUE(UpdateIniFile(path, 0600, [](IniFile& ini) { ini.WriteString("A", "k", "v"); }));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(IniFile::Load(path).ReadString("a", "K", ""), "v");
  EXPECT_TRUE(IniFile::Load(path).exists());
}

TEST(IniUpdate, FailedWriteKeepsTheOldFile) {
  test::TempDir dir;
  // A name so long that the temporary file beside it cannot be created, even by root.
  const std::string path = dir / (std::string(250, 'n') + ".ini");
  test::WriteFile(path, "[A]\nk=old\n");
  // The name is 254 bytes, so any longer temporary name beside it exceeds the usual 255-byte file
  // name limit. The update then reports false before touching the original.
  EXPECT_FALSE(UpdateIniFile(path, 0600, [](IniFile& ini) { ini.WriteString("A", "k", "new"); }));
  EXPECT_EQ(test::ReadFile(path), "[A]\nk=old\n");
}

TEST(IniUpdate, AnUnreadableFileIsNotReplaced) {
  test::TempDir dir;
  const std::string path = dir / "system.ini";
  ::mkdir(path.c_str(), 0700);  // a folder where the file should be: exists, cannot be read
  // A path that exists but cannot be parsed as a file stops the update, so the directory is not
  // overwritten with a fresh file.
  EXPECT_FALSE(UpdateIniFile(path, 0600, [](IniFile& ini) { ini.WriteString("A", "k", "v"); }));
}

}  // namespace
}  // namespace miravon
