#include "core/base/command_line.h"

#include <gtest/gtest.h>

#include "core/base/files.h"
#include "support/test_support.h"

namespace miravon {
namespace {

TEST(CommandLineFile, OneMessageNamesTheRealProblem) {
  test::TempDir dir;
  test::WriteFile(dir / "song.mp3", "ID3");
  test::WriteFile(dir / "clip.wav", "RIFF");
  test::WriteFile(dir / "notes.txt", "text");
  test::WriteFile(dir / "list.m3u8", "#EXTM3U\n");
  test::WriteFile(dir / "album.cue", "FILE \"a.wav\" WAVE\n");
  CreateFolderPath(dir / "album.mp3/");
  struct Case {
    std::string argument;
    const char* expected;  // a part of the message; nullptr: no message
  };
  const Case cases[] = {
      {"", nullptr},
      {dir / "song.mp3", nullptr},
      {"  " + (dir / "song.mp3") + " ", nullptr},
      {dir / "clip.wav", nullptr},
      {dir / "list.m3u8", nullptr},  // a song list: the songs it names
      {dir / "album.cue", nullptr},
      {"http://127.0.0.1/a.mp3", nullptr},
      {dir / "gone.mp3", "已经不存在"},
      {dir / "album.mp3", "是一个文件夹"},  // a folder, whatever its name says
      {dir.path(), "是一个文件夹"},
      {dir / "notes.txt", "不是可以播放的歌曲文件"},
      {"/dev/null", "不是可以播放的歌曲文件"},
  };
  for (const Case& c : cases) {
    const std::string message = CommandLineFileProblem(c.argument);
    if (c.expected == nullptr) {
      EXPECT_EQ(message, "") << c.argument;
      continue;
    }
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.argument << ": " << message;
    // The message names the argument, so the user knows which file is meant.
    EXPECT_NE(message.find(c.argument), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace miravon
