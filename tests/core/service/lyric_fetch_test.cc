// Lyric fetch by address and by song id: the request form, the file names and the file forms.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/base/files.h"
#include "core/service/lyric_fetch.h"
#include "support/test_support.h"

namespace miravon {
namespace {

TEST(LyricFetchTest, RequestAndFileNames) {
  // The song id is URL-encoded with lowercase hex, so a "&" or "=" inside it cannot add query
  // fields.
  EXPECT_EQ(LyricByIdUrl("h:1", "12"), "http://h:1/servlet/Lrc?t=lrc&s=12");
  EXPECT_EQ(LyricByIdUrl("h", "1&t=x"), "http://h/servlet/Lrc?t=lrc&s=1%26t%3dx");
  // For the address form, "/" and "\" become "-", "?" and '"' become a space, and the trailing
  // newline is dropped.
  EXPECT_EQ(CleanLyricNameForAddress("a/b?c"), "a-b c");
  EXPECT_EQ(CleanLyricNameForAddress("x\\y\"z\n"), "x-y z");
  // For the id form, slashes, backslashes, colons, quotes and control bytes are removed outright.
  // In "晚风: live" only the colon goes, so the space after it stays.
  EXPECT_EQ(CleanLyricNameForId("a/b\\c:d\"e\x01"), "abcde");
  EXPECT_EQ(CleanLyricNameForId("晚风: live"), "晚风 live");
}

TEST(LyricFetchTest, FileForms) {
  // The UTF-16LE form starts with the FF FE byte order mark and ends each line with CRLF, the last
  // line included. That is 13 characters of 2 bytes each, plus the 2 mark bytes, for 28 bytes.
  EXPECT_EQ(LyricFileUtf16("[00:01]a\nb"), std::string("\xFF\xFE[\0"
                                                       "0\0"
                                                       "0\0:\0"
                                                       "0\0"
                                                       "1\0]\0a\0\r\0\n\0b\0\r\0\n\0",
                                                       28));
  // LF is turned into CRLF, but a CRLF that is already there is not doubled.
  EXPECT_EQ(LyricFileText("a\nb\r\n"), "a\r\nb\r\n");
}

TEST(LyricFetchTest, ByAddressSavesUtf16OrNothing) {
  test::TempDir dir;
  const std::string folder = dir / "LRC/";
  std::vector<std::string> asked;
  // serve builds a loader that records every address it is asked for and answers with a fixed
  // body.
  auto serve = [&asked](std::string body) {
    return [&asked, body](const std::string& url) {
      asked.push_back(url);
      return body;
    };
  };
  const std::string path =
      FetchLyricsByAddress(serve("[00:01]你好\n"), "http://h/l?x", "a/b?c", folder);
  EXPECT_EQ(path, folder + "a-b c.lrc");
  EXPECT_EQ(asked, std::vector<std::string>{"http://h/l?x"});
  // The body's final newline adds no extra line break, so the saved file equals the UTF-16 form of
  // the text without it.
  EXPECT_EQ(test::ReadFile(path), LyricFileUtf16("[00:01]你好"));

  const auto failing = [](const std::string&) -> std::string {
    throw std::runtime_error("HTTP 404");
  };
  // A throwing loader, an empty body, a body made of the byte order mark alone, and an empty name
  // each return "" and write no file.
  EXPECT_EQ(FetchLyricsByAddress(failing, "http://h/l", "x", folder), "");
  EXPECT_EQ(FetchLyricsByAddress(serve(""), "http://h/l", "y", folder), "");
  EXPECT_EQ(FetchLyricsByAddress(serve("\xff\xfe"), "http://h/l", "z", folder), "");
  EXPECT_EQ(FetchLyricsByAddress(serve("t"), "http://h/l", "", folder), "");
  EXPECT_FALSE(FileExists(folder + "x.lrc") || FileExists(folder + "y.lrc") ||
               FileExists(folder + "z.lrc"));
}

TEST(LyricFetchTest, ByIdUsesTheCacheThenTheServicePage) {
  test::TempDir dir;
  const std::string folder = dir / "LRC/";
  int loads = 0;
  std::string asked;
  const PageTextLoader load = [&](const std::string& url) {
    ++loads;
    asked = url;
    return std::string("[00:01]一\n[00:02]二");
  };
  const std::string path = FetchLyricsById(load, "h", "12", "晚风: live", folder);
  EXPECT_EQ(path, folder + "晚风 live.lrc");
  EXPECT_EQ(asked, "http://h/servlet/Lrc?t=lrc&s=12");
  EXPECT_EQ(test::ReadFile(path), "[00:01]一\r\n[00:02]二\r\n");
  // The colon is cleaned before the cache check too, so the second fetch finds the file.
  EXPECT_EQ(FetchLyricsById(load, "h", "12", "晚风: live", folder), path);
  EXPECT_EQ(loads, 1);

  const PageTextLoader empty = [](const std::string&) { return std::string(); };
  EXPECT_EQ(FetchLyricsById(empty, "h", "13", "other", folder), "");
  EXPECT_FALSE(FileExists(folder + "other.lrc"));
  // An empty song id, and a name that cleans to nothing ("//" loses both slashes), each return an
  // empty path.
  EXPECT_EQ(FetchLyricsById(load, "h", "", "no id", folder), "");
  EXPECT_EQ(FetchLyricsById(load, "h", "1", "//", folder), "");
}

}  // namespace
}  // namespace miravon
