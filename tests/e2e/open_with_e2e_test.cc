// "Open with" from the file manager while the player runs: the second start ends at once and
// hands its files to the running player, which adds them in order and plays the first. Also the
// first start's file association, seen from outside in the user's desktop folders.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "core/base/file_association.h"
#include "core/base/files.h"
#include "core/base/ini_file.h"
#include "core/playback/fake_media.h"
#include "mpris_e2e_support.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace test;

class OpenWithE2E : public ProgramTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      songs.push_back(home / ("song" + std::to_string(i) + ".mp3"));
      test::WriteFile(songs.back(), test::Mp3Bytes(115, false));
    }
  }

  // Runs a second copy with these arguments; its exit code, or -1 when it did not end in time.
  int SecondStart(const std::vector<std::string>& arguments) {
    const pid_t second = Spawn(arguments);
    if (second <= 0)
      return -1;
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(second, &status, WNOHANG) == second; }, 20s);
    if (!ended) {
      ::kill(second, SIGKILL);
      ::waitpid(second, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::vector<std::string> songs;
};

TEST_F(OpenWithE2E, ASecondStartsFilesPlayInTheRunningPlayer) {
  ASSERT_NO_FATAL_FAILURE(Launch({}));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status()); }, 30s))
      << "the player is not on the bus: " << Get("PlaybackStatus");
  EXPECT_EQ(Status(), "Stopped");

  // Without files the second start only ends.
  EXPECT_EQ(SecondStart({}), 0);
  EXPECT_EQ(Status(), "Stopped");

  // A selection of two songs: both join the now-playing list in order, the first plays.
  EXPECT_EQ(SecondStart({songs[1], songs[2]}), 0);
  EXPECT_TRUE(WaitFor([] { return Title() == "song1" && Status() == "Playing"; }, 15s))
      << Title() << " " << Status();
  SetProperty("LoopStatus", "string:None");
  Call("Next");
  EXPECT_TRUE(WaitFor([] { return Title() == "song2"; }, 5s)) << Title();
  Call("Previous");
  EXPECT_TRUE(WaitFor([] { return Title() == "song1"; }, 5s)) << Title();
  EXPECT_EQ(Quit(), 0);
}

// The process id of whoever holds the player's name on the bus; -1 when no one does.
long NameOwnerPid() {
  std::smatch m;
  const std::string out =
      Run("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
          "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.mpris.MediaPlayer2.miravon");
  return std::regex_search(out, m, std::regex("uint32 (\\d+)")) ? std::stol(m[1]) : -1;
}

TEST_F(OpenWithE2E, AStartWhileThePlayerClosesEndsWithAPlayerOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(Launch({}));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status()); }, 30s));
  const pid_t closing = pid;
  EXPECT_EQ(NameOwnerPid(), closing);
  // Closing begins (as the close button does); the window goes at once, the process later.
  ::kill(closing, SIGTERM);
  ASSERT_TRUE(WaitFor([] { return NameOwnerPid() == -1; }, 15s));
  // Started at once, with a song: it is the player now, and plays the song.
  const pid_t next = Spawn({songs[0]});
  ASSERT_GT(next, 0);
  pid = next;  // killed at the end of the test if something below fails
  EXPECT_TRUE(WaitFor([&] { return NameOwnerPid() == next && Status() == "Playing"; }, 30s))
      << "owner " << NameOwnerPid() << ", status " << Status();
  EXPECT_EQ(Title(), "song0");
  // The closing copy ends in order, and leaves the new one running.
  int status = -1;
  const bool ended = WaitFor([&] { return ::waitpid(closing, &status, WNOHANG) == closing; }, 30s);
  EXPECT_TRUE(ended);
  if (!ended) {
    ::kill(closing, SIGKILL);
    ::waitpid(closing, nullptr, 0);
  }
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(::kill(next, 0), 0);
  EXPECT_EQ(NameOwnerPid(), next);
  EXPECT_EQ(Quit(), 0);
}

// A CUE sheet or a song list opened from the file manager is queued as the songs it names, and
// the first of them plays: the sheet or list itself is never handed to the media framework.
TEST_F(OpenWithE2E, ASheetOrASongListGivenAtStartPlaysTheFirstSongItNames) {
  test::WriteFile(home / "album.wav", test::SilentWave(4000));
  test::WriteFile(
      home / "album.cue",
      "FILE \"album.wav\" WAVE\n TRACK 01 AUDIO\n  TITLE \"夜曲\"\n"
      "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  TITLE \"发如雪\"\n  INDEX 01 00:02:00\n");
  test::WriteFile(home / "list.m3u8", "#EXTM3U\nsong1.mp3\nsong2.mp3\n");
  const struct {
    std::string argument;
    const char* title;
  } cases[] = {{home / "album.cue", "夜曲"}, {home / "list.m3u8", "song1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    ASSERT_NO_FATAL_FAILURE(Launch({c.argument}));
    EXPECT_TRUE(WaitFor([&] { return Title() == c.title && Status() == "Playing"; }, 30s))
        << Title() << " " << Status();
    EXPECT_EQ(Quit(), 0);
  }
}

TEST_F(OpenWithE2E, TheFirstStartMakesThePlayerTheDesktopsProgramForItsTypes) {
  // System data folders of its own, so that a package installed on this machine (whose entry
  // the program would name instead of writing one) does not change what is seen.
  LaunchOptions options;
  options.environment = {"XDG_DATA_DIRS=" + (home / "system-share")};
  ASSERT_NO_FATAL_FAILURE(Launch({}, options));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status()); }, 30s));
  // The program runs with HOME at the test's folder and no XDG folders set.
  const std::string entry =
      ReadFileBytes(home / ".local/share/applications/miravon.desktop").value_or("");
  EXPECT_NE(entry.find(std::string("Exec=\"") + MIRAVON_PROGRAM + "\" %F\n"), std::string::npos)
      << entry;
  EXPECT_NE(entry.find("[Desktop Action Play]"), std::string::npos) << entry;
  const MimeAppsList list =
      MimeAppsList::Parse(ReadFileBytes(home / ".config/mimeapps.list").value_or(""));
  for (const char* type : {"audio/mpeg", "audio/x-ms-wma", "audio/x-wav"})
    EXPECT_EQ(list.Find("Default Applications", type), "miravon.desktop;") << type;
  EXPECT_TRUE(IniFile::Load(home / "system.ini").ReadBool("FileAssociate", "IsReged", false));
  EXPECT_TRUE(IniFile::Load(home / "Files.ini").HasSection(".mp3"));
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace miravon
