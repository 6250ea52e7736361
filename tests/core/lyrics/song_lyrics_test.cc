// The lyric a song carries in its tag: its text turned into an index, read from MP3 (ID3v2) and
// from the other containers (through the reference tag writer), and read off the main thread.
#include "core/lyrics/song_lyrics.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "core/metadata/mp3_fixtures.h"
#include "core/ports/task_runner.h"
#include "core/text/encoding.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::BigEndian32;
using test::Id3Frame;
using test::Id3Tag;

// Each entry as "time|text" in time order, plus whether the index follows the song.
struct Shown {
  // This defaults to true. ShownOf always overwrites it with the index's flag.
  bool synchronised = true;
  std::vector<std::string> entries;
  // The defaulted comparison, which needs C++20, lets EXPECT_EQ compare both fields.
  bool operator==(const Shown&) const = default;
};

// Entries are listed through EntryText, so a line repeated at several times appears once per
// entry.
Shown ShownOf(const LrcTimeIndex& index) {
  Shown shown{index.synchronised(), {}};
  for (std::size_t i = 0; i < index.Entries().size(); ++i) {
    shown.entries.push_back(std::to_string(index.Entries()[i].time) + "|" +
                            index.EntryText(static_cast<int>(i)));
  }
  return shown;
}

// gtest uses this to print a Shown in failure messages: "timed" or "untimed", then each entry in
// brackets.
void PrintTo(const Shown& shown, std::ostream* os) {
  *os << (shown.synchronised ? "timed" : "untimed");
  for (const std::string& e : shown.entries)
    *os << " [" << e << "]";
}

// LRC text gives timed entries sorted by time with metadata tags dropped. Plain text gives one
// untimed entry per line at time 0, keeping inner blank lines as " " and dropping blank lines at
// both ends. Reading stops at a NUL, which is why the string is built with an explicit length of
// 11.
TEST(SongLyrics, TextBecomesATimedOrAStaticLyric) {
  struct Case {
    const char* name;
    std::string text;
    Shown shown;
  } cases[] = {
      {"LRC text inside the tag",
       "[ti:Song]\n[00:02.00]two\r\n[00:01.00]one\n",
       {true, {"1000|one ", "2000|two "}}},
      {"plain lines, CR LF and CR, blank lines at both ends dropped",
       "\n \r\nfirst\r\n\r\nsecond\rthird\n\n",
       {false, {"0|first ", "0| ", "0|second ", "0|third "}}},
      {"stops at a NUL", std::string("only\0hidden", 11), {false, {"0|only "}}},
      {"nothing visible", " \n\t\r\n", {false, {}}},
      {"empty", "", {false, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LrcTimeIndex index = LyricIndexFromText(c.text);
    EXPECT_EQ(ShownOf(index), c.shown);
  }
}

TEST(SongLyrics, AStaticLyricStaysAtItsFirstLine) {
  // A static lyric keeps entry 0 current at any position, and an empty one gives -1.
  const LrcTimeIndex index = LrcTimeIndex::Unsynchronised({"a", "b", "c"});
  for (const std::int64_t position : {0, 5000, 600000})
    EXPECT_EQ(index.CurrentEntry(position), 0);
  EXPECT_EQ(LrcTimeIndex::Unsynchronised({}).CurrentEntry(0), -1);

  // FromTimedLines sorts by time and keeps the given order of equal times, so "a" comes before
  // "b".
  const LrcTimeIndex timed = LrcTimeIndex::FromTimedLines({{3000, "c"}, {1000, "a"}, {1000, "b"}});
  EXPECT_EQ(ShownOf(timed), (Shown{true, {"1000|a ", "1000|b ", "3000|c "}}));
  EXPECT_EQ(timed.CurrentEntry(0), 0);
  EXPECT_EQ(timed.CurrentEntry(1500), 1) << "equal times: the last one wins";
  EXPECT_EQ(timed.CurrentEntry(3000), 2);
}

// USLT frame content: text encoding byte 3 (UTF-8 in ID3v2), the language "chi", an empty
// descriptor ended by NUL, then the lyric.
std::string Uslt(const std::string& utf8) {
  return std::string("\x03") + "chi" + std::string(1, '\0') + utf8;
}

std::string SyltMs(const std::vector<std::pair<std::string, std::uint32_t>>& lines) {
  // SYLT header: encoding 3, language, timestamp format 2 (milliseconds), content type 1 (lyrics),
  // and an empty descriptor. Each line then follows as text, NUL, and a 32-bit big-endian time.
  std::string content = std::string("\x03") + "chi\x02\x01" + std::string(1, '\0');
  for (const auto& [text, time] : lines)
    content += text + std::string(1, '\0') + BigEndian32(time);
  return content;
}

// A USLT whose text is LRC is parsed as LRC, so "[00:03.500]" gives 3500. The "USLT plain text"
// case sets encoding byte 0 but carries GB18030 bytes, and the reader is expected to show the
// Chinese text.
TEST(SongLyrics, Mp3LyricsFromTheId3v2Tag) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string file;
    Shown shown;
  } cases[] = {
      {"SYLT is preferred to USLT",
       Id3Tag(3, {Id3Frame(3, "USLT", Uslt("plain")),
                  Id3Frame(3, "SYLT", SyltMs({{"b", 2000}, {"a", 1000}}))}),
       {true, {"1000|a ", "2000|b "}}},
      {"USLT holding LRC text",
       Id3Tag(4, {Id3Frame(4, "USLT", Uslt("[00:03.500]\xE5\x8D\x81"))}),
       {true, {"3500|\xE5\x8D\x81 "}}},
      {"USLT plain text",
       Id3Tag(3, {Id3Frame(3, "USLT",
                           std::string(1, '\0') + "chi" + std::string(1, '\0') +
                               Utf8ToGb18030("\xE5\x8D\x81\xE5\xB9\xB4\nb"))}),
       {false, {"0|\xE5\x8D\x81\xE5\xB9\xB4 ", "0|b "}}},
      {"a tag without a lyric", Id3Tag(3, {Id3Frame(3, "TIT2", "\x03title")}), {false, {}}},
      {"no tag at all", "", {false, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "song.mp3";
    // Audio from test::CbrAudio follows the tag, and the tag-less case is that audio alone.
    test::WriteFile(path, c.file + test::CbrAudio(3));
    Shown shown = ShownOf(ReadSongLyrics(path));
    if (shown.entries.empty())
      shown.synchronised = false;  // an empty index: whichever kind, nothing is shown
    EXPECT_EQ(shown, c.shown);
  }
  EXPECT_TRUE(ReadSongLyrics(dir / "missing.mp3").empty());
  test::WriteFile(dir / "fake.flac", "not a flac file");
  // A file whose content does not match its extension must give an empty index, not a failure.
  EXPECT_TRUE(ReadSongLyrics(dir / "fake.flac").empty()) << "an unreadable song has no lyric";
}

std::string Quoted(const std::string& s) {
  std::string out = "'";
  // This quotes for the shell: each ' becomes '\'' (close the quote, an escaped quote, reopen), so
  // paths with spaces or quotes pass as one word.
  for (const char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool Succeeds(const std::string& command) {
  // Output goes to /dev/null, and the command counts as success only on exit status 0.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(SongLyrics, ContainerLyricsFromTheirTags) {
  if (!Succeeds("command -v ffmpeg") || !Succeeds("/usr/bin/python3 -c 'import mutagen'"))
    GTEST_SKIP() << "ffmpeg or python3-mutagen is missing (scripts/setup.sh installs them)";
  // The reference script is found under MIRAVON_TEST_SOURCE_DIR, or under the current folder when
  // that is unset.
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  const std::string reference =
      "/usr/bin/python3 " +
      Quoted(std::string(root ? root : ".") + "/tests/core/metadata/tag_reference.py");
  const std::string lrc = "[00:01.00]\xE5\x8D\x81\xE5\xB9\xB4\n[00:02.00]two";
  const Shown timed{true, {"1000|\xE5\x8D\x81\xE5\xB9\xB4 ", "2000|two "}};
  const Shown plain{false, {"0|\xE5\x8D\x81\xE5\xB9\xB4 ", "0|two "}};
  // LRC text under the key gives a timed index, and plain text gives an untimed one whatever the
  // container. The Ogg case uses the key "unsyncedlyrics".
  struct Case {
    const char* file;
    const char* codec;
    const char* key;
    std::string text;
    Shown shown;
  } cases[] = {
      {"a.flac", "flac", "lyrics", lrc, timed},
      {"b.ogg", "libvorbis", "unsyncedlyrics", "\xE5\x8D\x81\xE5\xB9\xB4\ntwo", plain},
      {"c.opus", "libopus", "lyrics", "\xE5\x8D\x81\xE5\xB9\xB4\r\ntwo\n", plain},
      {"d.m4a", "aac", "lyrics", lrc, timed},
      {"e.m4a", "alac", "lyrics", "\xE5\x8D\x81\xE5\xB9\xB4\ntwo", plain},
      {"f.wv", "wavpack", "lyrics", lrc, timed},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir / c.file;
    // This makes a one-second sine file with metadata stripped, so the first read must find no
    // lyric.
    ASSERT_TRUE(
        Succeeds("ffmpeg -loglevel error -y -f lavfi -i sine=duration=1 -map_metadata -1 -c:a " +
                 std::string(c.codec) + " " + Quoted(path)));
    EXPECT_TRUE(ReadSongLyrics(path).empty()) << "no lyric before one is written";
    // The reference tag writer stores key=text in the file's own tag format.
    ASSERT_TRUE(Succeeds(reference + " set " + Quoted(path) + " " +
                         Quoted(std::string(c.key) + "=" + c.text)));
    EXPECT_EQ(ShownOf(ReadSongLyrics(path)), c.shown);
  }
}

// While the first read blocks, "second" and "third" wait. Only the newest waiting song is read, so
// "second" never gets an answer. Answers are delivered through tasks that main_thread runs.
TEST(SongLyricReader, AnswersOnThePostedTaskAndOnlyForTheLatestWaitingSong) {
  test::ManualMainThread main_thread;
  // The first read waits until the test lets it go, so the next two requests queue up behind it.
  std::mutex gate_mutex;
  std::condition_variable gate_changed;
  bool first_started = false;
  bool open = false;
  std::vector<std::string> answers;
  TaskRunner runner;
  {
    // The read function blocks the "first" read on the gate after telling the test it started, so
    // both later requests arrive while a read is still running.
    SongLyricReader reader(main_thread, runner, [&](const std::string& path) {
      std::unique_lock lock(gate_mutex);
      if (path == "first") {
        first_started = true;
        gate_changed.notify_all();
        gate_changed.wait(lock, [&] { return open; });
      }
      return LrcTimeIndex::Unsynchronised({"lyric of " + path});
    });
    const auto answer = [&answers](LrcTimeIndex index) { answers.push_back(index.EntryText(0)); };
    reader.Read("first", answer);
    {
      std::unique_lock lock(gate_mutex);
      // Waiting here makes "second" and "third" queue behind a running read instead of racing with
      // it.
      gate_changed.wait(lock, [&] { return first_started; });
    }
    reader.Read("second", answer);
    reader.Read("third", answer);
    {
      const std::lock_guard lock(gate_mutex);
      open = true;
    }
    gate_changed.notify_all();
    // RunUntil runs the posted main-thread tasks until two answers have arrived, and the test
    // stops if it reports false.
    ASSERT_TRUE(main_thread.RunUntil([&answers] { return answers.size() >= 2; }));
    // The reader may go while a request waits or is being read: it ends without hanging.
    reader.Read("never", answer);
  }
  // Each answer carries the trailing space that index texts get.
  EXPECT_EQ(answers, (std::vector<std::string>{"lyric of first ", "lyric of third "}));
}

}  // namespace
}  // namespace miravon
