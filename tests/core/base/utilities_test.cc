/*
 * Table tests for the helpers in core/base/utilities. They cover file-type checks by name and by
 * leading bytes, lock detection, time-text parsing, title and minute formatting, and folder
 * listings that call the installed event pump. They also cover stream decoding and the prompt
 * wrappers. Most tests walk a table of inputs and print the failing input with each expectation.
 */
#include "core/base/utilities.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/base/files.h"
#include "core/ports/event_pump.h"
#include "support/test_support.h"

namespace miravon {
namespace {

TEST(FileTypes, NameTests) {
  struct Case {
    const char* name;
    bool audio;
    bool video;
  };
  // mp3 and wma count anywhere in the name, so "a.mp3.txt" and "/a.mp3/b.rm" are audio. The other
  // extensions are matched case-insensitively, and "voice.WAV" is expected to be video, not audio.
  const Case cases[] = {
      {"song.mp3", true, false},
      {"SONG.WMA", true, false},
      {"a.mp3.txt", true, false},
      {"   ", false, false},
      {"", false, false},
      {"clip.rmvb", false, true},
      {"voice.WAV", false, true},
      {"movie.avi", false, true},
      {"x.wmv", false, true},
      {"x.rm", false, true},
      {"x.vod", false, true},
      {"notes.txt", false, false},
      {"/a.mp3/b.rm", true, true},
      // Formats beside MP3 and WMA count by their last extension only.
      {"/m/album.flac", true, false},
      {"x.OPUS", true, false},
      {"x.Ogg", true, false},
      {"x.oga", true, false},
      {"x.ape", true, false},
      {"x.wv", true, false},
      {"x.m4a", true, false},
      {"a.flac.txt", false, false},
      {"/m.flac/cover.jpg", false, false},
      {".flac", false, false},
      {"x.m4v", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAudioFile(c.name), c.audio) << c.name;
    EXPECT_EQ(IsVideoFile(c.name), c.video) << c.name;
  }
}

TEST(FileTypes, AsfHeader) {
  test::TempDir dir;
  // The length is passed explicitly so the embedded zero bytes stay in the string. short.wma gets
  // only the first 15 bytes, and IsAsfFile must reject it, a missing file and a folder.
  const std::string asf("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6Crest", 20);
  test::WriteFile(dir / "a.wma", asf);
  test::WriteFile(dir / "short.wma", asf.substr(0, 15));
  test::WriteFile(dir / "b.mp3", "ID3\x03\x00\x00\x00\x00\x00\x00 not asf at all");
  EXPECT_TRUE(IsAsfFile(dir / "a.wma"));
  EXPECT_FALSE(IsAsfFile(dir / "short.wma"));
  EXPECT_FALSE(IsAsfFile(dir / "b.mp3"));
  EXPECT_FALSE(IsAsfFile(dir / "missing.wma"));
  EXPECT_FALSE(IsAsfFile(dir.path()));
}

TEST(FileTypes, LockedFiles) {
  test::TempDir dir;
  const std::string path = dir / "song.mp3";
  EXPECT_FALSE(IsFileLocked(path));  // missing
  test::WriteFile(path, "data");
  EXPECT_FALSE(IsFileLocked(path));

  // Another open file description holding a lock makes it "in use".
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(IsFileLocked(path));
  ::flock(fd, LOCK_UN);
  EXPECT_FALSE(IsFileLocked(path));
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  // A lock on the open file description, taken through fcntl, must also be seen. Closing fd two
  // lines down releases it.
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lk), 0);
  EXPECT_TRUE(IsFileLocked(path));
  ::close(fd);
  EXPECT_FALSE(IsFileLocked(path));

  // Root can open a read-only file for writing, so the chmod check runs only for other users.
  if (::geteuid() != 0) {
    ::chmod(path.c_str(), 0400);
    EXPECT_TRUE(IsFileLocked(path));  // cannot be opened for writing
  }
}

TEST(TimeText, Table) {
  struct Case {
    const char* text;
    std::int64_t ms;
  };
  // Fractions count as plain milliseconds: "00:05.30" is 5 s + 30 ms = 5030, and "00:05.3" is
  // 5003. "-1:30" is -1*60000 + 30*1000 = -30000. Text without a colon gives 0.
  const Case cases[] = {
      {"01:02", 62000},   {"1:00:05", 3605000},
      {"00:05.30", 5030}, {"00:05.3", 5003},
      {"12", 0},          {"", 0},
      {"3:00", 180000},   {"0:0", 0},
      {"-1:30", -30000},  {"10:00:00.5", 36000005},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TimeTextToMs(c.text), c.ms) << c.text;
  for (const char* bad : {"a:b", "1:", ":", "1:2.x", "1:2.", "1:2:3:4", "1.5:2"}) {
    EXPECT_THROW(TimeTextToMs(bad), TimeTextError) << bad;
  }
}

TEST(TextHelpers, FileTitleMinSecStripQuery) {
  EXPECT_EQ(FileTitle("/music/a.b.mp3"), "a.b");
  EXPECT_EQ(FileTitle("/music/noext"), "");
  EXPECT_EQ(FileTitle("song.mp3"), "song");
  EXPECT_EQ(FileTitle("/dir.v2/noext"), "");
  EXPECT_EQ(FileTitle("/music/.hidden"), "");

  // 3725 s is 62 min 5 s, and only the minutes modulo 60 are shown, giving "02:05". 3600 wraps to
  // "00:00", and -65 prints as "01:05".
  EXPECT_EQ(FormatMinSec(3725), "02:05");
  EXPECT_EQ(FormatMinSec(-65), "01:05");
  EXPECT_EQ(FormatMinSec(0), "00:00");
  EXPECT_EQ(FormatMinSec(59), "00:59");
  EXPECT_EQ(FormatMinSec(3600), "00:00");

  EXPECT_EQ(StripQuery("http://h/a.mp3?x=1"), "http://h/a.mp3");
  EXPECT_EQ(StripQuery("http://h/a.mp3"), "http://h/a.mp3");
  EXPECT_EQ(StripQuery("?"), "");
}

TEST(Folders, ListAudioAndVideoFiles) {
  test::TempDir dir;
  for (const char* name : {"a.mp3", "B.WAV", "c.Wma", "d.txt", "e.avi", "f.WMV", "g.mp3.bak",
                           "h.FLAC", "i.opus", "j.flac.bak", "k.cue"}) {
    test::WriteFile(dir / name, "x");
  }
  CreateFolder(dir / "sub.mp3");  // folders count too, as the listing takes every entry
  test::WriteFile(dir / "sub.mp3/inner.mp3", "x");
  int pumped = 0;
  InstallEventPump([&] { ++pumped; });

  std::vector<std::string> audio;
  std::string folder = dir.path();
  folder.pop_back();  // without the trailing "/": one is added
  ListAudioFiles(folder, audio);
  std::sort(audio.begin(), audio.end());
  EXPECT_EQ(audio, (std::vector<std::string>{dir / "B.WAV", dir / "a.mp3", dir / "c.Wma",
                                             dir / "g.mp3.bak", dir / "h.FLAC", dir / "i.opus",
                                             dir / "sub.mp3"}));
  // The listing appends, so "kept" stays first and only the entries after it are sorted.
  std::vector<std::string> video{"kept"};
  ListVideoFiles(dir.path(), video);
  std::sort(video.begin() + 1, video.end());
  EXPECT_EQ(video, (std::vector<std::string>{"kept", dir / "e.avi", dir / "f.WMV"}));
  // The two listings above must call the pump twice in all.
  EXPECT_EQ(pumped, 2);

  std::vector<std::string> none;
  ListAudioFiles(dir / "missing", none);
  EXPECT_TRUE(none.empty());
  // Removes the pump before the test returns, because its lambda refers to the local counter.
  InstallEventPump(nullptr);
}

TEST(Streams, Utf8StreamToText) {
  std::istringstream good("skip中文");
  // Decoding starts from the stream's current position, just after "skip".
  good.seekg(4);
  EXPECT_EQ(Utf8StreamToText(good), "中文");
  std::istringstream bad("\xD6\xD0");
  // Bytes that are not valid UTF-8 give an empty string.
  EXPECT_EQ(Utf8StreamToText(bad), "");
}

TEST(Prompts, InfoAndQuestionUseTheProgramCaption) {
  // The scripted default answer is cancel, and queued answers are used first. ShowInfo is still
  // expected to return kAnswerOk.
  test::ScriptedPrompter prompter(kAnswerCancel);
  EXPECT_EQ(ShowInfo("hello"), kAnswerOk);
  prompter.QueueAnswer(kAnswerOk);
  EXPECT_EQ(AskOkCancel("sure?"), kAnswerOk);
  EXPECT_EQ(AskOkCancel("again?"), kAnswerCancel);
  ASSERT_EQ(prompter.asked().size(), 3u);
  EXPECT_EQ(prompter.asked()[0].caption, "Miravon提示");
  EXPECT_EQ(prompter.asked()[0].buttons, PromptButtons::kOk);
  EXPECT_EQ(prompter.asked()[1].buttons, PromptButtons::kOkCancel);
  EXPECT_EQ(prompter.asked()[1].text, "sure?");
}

TEST(Misc, WaitAndConnectivityDoNotFail) {
  const auto start = std::chrono::steady_clock::now();
  WaitMs(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  // The answer depends on the machine; the call itself must be safe.
  (void)IsInternetConnected();
}

}  // namespace
}  // namespace miravon
