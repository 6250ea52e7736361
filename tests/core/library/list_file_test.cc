/*
 * Checks ParseListFile, WriteM3u8 and IsListFile with table cases and round trips. Raw list bytes
 * go in together with the list's own path, and the tests compare the entry paths, titles and
 * lengths that come out. Relative entries are expected to resolve against the folder of that list
 * path, while absolute paths and stream addresses pass through as they are.
 */
#include "core/library/list_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/encoding.h"

namespace miravon {
namespace {

// Keeps only the paths of the parsed entries, in order, so a whole case can be compared with one
// vector equality.
std::vector<std::string> Paths(const std::vector<ListFileEntry>& entries) {
  std::vector<std::string> paths;
  for (const ListFileEntry& e : entries)
    paths.push_back(e.path);
  return paths;
}

TEST(ListFile, M3uEntriesResolveFromTheListsFolder) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  };
  // Every case is parsed as if it sat at /m/list/songs.m3u, so sub/b.flac becomes
  // /m/list/sub/b.flac and ..\other\b.mp3 climbs one folder to /m/other/b.mp3. LeftOut drops a
  // drive-letter path, an smb address and a bare folder, but keeps a line with an unknown prefix
  // as a relative name. FileAddresses drops a file address with a host other than localhost.
  const Case cases[] = {
      {"Plain",
       "a.mp3\nsub/b.flac\n/abs/c.ogg\n",
       {"/m/list/a.mp3", "/m/list/sub/b.flac", "/abs/c.ogg"}},
      {"CommentsAndBlanks", "#EXTM3U\n\n# a note\n  a.mp3  \r\n", {"/m/list/a.mp3"}},
      {"WindowsSeparatorsAndDots",
       "..\\other\\b.mp3\r\n.\\c.mp3\r\n",
       {"/m/other/b.mp3", "/m/list/c.mp3"}},
      {"FileAddresses",
       "file:///music/a%20b.mp3\nfile://localhost/x.flac\nfile://host/y.mp3\n",
       {"/music/a b.mp3", "/x.flac"}},
      {"Streams", "http://host/s.mp3\nHTTPS://host/t\n", {"http://host/s.mp3", "HTTPS://host/t"}},
      {"LeftOut",
       "C:\\Music\\a.mp3\nsmb://nas/a.mp3\njavascript:alert(1)\nsub/\n",
       {"/m/list/javascript:alert(1)"}},
      {"Utf8Bom", "\xEF\xBB\xBF歌.mp3\n", {"/m/list/歌.mp3"}},
      {"Gbk", Utf8ToGb18030("十年.flac\n"), {"/m/list/十年.flac"}},
      {"Utf16", "\xFF\xFE" + Utf8ToUtf16("歌.mp3\r\n", true), {"/m/list/歌.mp3"}},
      {"Empty", "", {}},
  };
  // The case name goes into the failure message, so a mismatch names its table row.
  for (const Case& c : cases)
    EXPECT_EQ(Paths(ParseListFile(c.bytes, "/m/list/songs.m3u")), c.expected) << c.name;
}

TEST(ListFile, ExtinfGivesTitleAndLengthToTheNextEntryOnly) {
  // Only the entry straight after an #EXTINF line takes its title and length, so b.mp3 gets an
  // empty title and -1. A length that is not a number (x) still gives the title T, but a length of
  // -1.
  const auto entries = ParseListFile(
      "#EXTM3U\n#EXTINF:215,陈奕迅 - 十年\na.mp3\nb.mp3\n#EXTINF:x,T\nc.mp3\n", "/m/l.m3u8");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].title, "陈奕迅 - 十年");
  EXPECT_EQ(entries[0].length_s, 215);
  EXPECT_EQ(entries[1].title, "");
  EXPECT_EQ(entries[1].length_s, -1);
  EXPECT_EQ(entries[2].title, "T");
  EXPECT_EQ(entries[2].length_s, -1);
}

TEST(ListFile, PlsEntriesAreTakenInNumberOrder) {
  // Entries are expected in the order of their numbers, not of their lines, and keys match
  // regardless of case (file1). File3 is dropped for its ftp address, Title9 has no file and makes
  // no entry, and b.flac resolves from /m, the list's folder.
  const auto entries = ParseListFile(
      "[playlist]\r\nFile2=b.flac\r\nTitle2=Second\r\nfile1=/x/a.mp3\r\nLength1=61\r\n"
      "File3=ftp://host/c.mp3\r\nTitle9=no file\r\nNumberOfEntries=3\r\nVersion=2\r\n",
      "/m/radio.PLS");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, "/x/a.mp3");
  EXPECT_EQ(entries[0].length_s, 61);
  EXPECT_EQ(entries[1].path, "/m/b.flac");
  EXPECT_EQ(entries[1].title, "Second");
  // Bytes that say PLS are read as PLS whatever the name.
  EXPECT_EQ(Paths(ParseListFile("[playlist]\nFile1=a.mp3\n", "/m/l.m3u")),
            (std::vector<std::string>{"/m/a.mp3"}));
}

TEST(ListFile, M3u8WrittenAndReadBackIsTheSameList) {
  const std::vector<ListFileEntry> entries = {
      {"/music/十年.flac", "陈奕迅 - 十年", 205},
      {"/music/a,b.mp3", "two\nlines", -1},
      {"/music/bad\nname.mp3", "left out", 3},
      {"http://host/s.mp3", "", 10},
  };
  // The second title holds a newline and should read back with a space in its place. The third
  // path holds a newline, so that record is left out and only three entries come back.
  const std::string text = WriteM3u8(entries);
  // rfind starting at 0 can only match at position 0, so this checks that the text opens with the
  // header.
  EXPECT_EQ(text.rfind("#EXTM3U\n", 0), 0u);
  EXPECT_NE(text.find("#EXTINF:205,陈奕迅 - 十年\n/music/十年.flac\n"), std::string::npos);
  const auto back = ParseListFile(text, "/elsewhere/list.m3u8");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].path, "/music/十年.flac");
  EXPECT_EQ(back[0].title, "陈奕迅 - 十年");
  EXPECT_EQ(back[0].length_s, 205);
  EXPECT_EQ(back[1].title, "two lines");
  EXPECT_EQ(back[1].length_s, -1);
  EXPECT_EQ(back[2].path, "http://host/s.mp3");
}

TEST(ListFile, ListNamesAndOversizedLists) {
  for (const char* name : {"a.m3u", "A.M3U8", "x.pls"})
    EXPECT_TRUE(IsListFile(name)) << name;
  for (const char* name : {"a.m3u.txt", "a.mp3", "m3u"})
    EXPECT_FALSE(IsListFile(name)) << name;
  // A list one byte over kMaxListFileBytes is refused as a whole and gives no entries.
  EXPECT_TRUE(ParseListFile(std::string(kMaxListFileBytes + 1, 'a'), "/m/l.m3u").empty());
}

}  // namespace
}  // namespace miravon
