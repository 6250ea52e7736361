// Every song format the player takes, made at test time by the encoders the system ships (flac,
// oggenc, opusenc, wavpack, ffmpeg for MP3, AAC, ALAC and WMA), each with a Chinese title in its
// tag, opened in the running program through MPRIS OpenUri and followed from outside: it plays,
// with its tag's title and the length of its stream.
//
// Monkey's Audio (.ape) is not in the table yet: its one Debian encoder is Java's (libjmac-java,
// which the graph test uses to hear an APE file sample for sample); its tag reading is the
// APEv2 path WavPack shares.
#include <regex>
#include <string>

#include "mpris_e2e_support.h"

namespace miravon::test {
namespace {

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The current song's length in microseconds, -1 when the metadata holds none.
long long LengthUs() {
  std::smatch m;
  const std::string out = Get("Metadata");
  return std::regex_search(out, m, std::regex("mpris:length\"\\s+variant\\s+int64 (\\d+)"))
             ? std::stoll(m[1])
             : -1;
}

struct Format {
  const char* file;
  const char* title;  // as the list and MPRIS show it
  // Makes the file from "$src" (an 8 s stereo WAV) into "$out" with the title "$title".
  const char* command;
  const char* needs;  // the program the command needs
};

const Format kFormats[] = {
    {"a.flac", "十年（FLAC）", "flac --silent -f -T \"TITLE=$title\" -o \"$out\" \"$src\"", "flac"},
    {"b.ogg", "十年（Vorbis）", "oggenc -Q -t \"$title\" -o \"$out\" \"$src\"", "oggenc"},
    {"c.oga", "十年（OGA）", "oggenc -Q -t \"$title\" -o \"$out\" \"$src\"", "oggenc"},
    {"d.opus", "十年（Opus）", "opusenc --quiet --title \"$title\" \"$src\" \"$out\"", "opusenc"},
    {"e.m4a", "十年（AAC）",
     "ffmpeg -nostdin -loglevel error -y -i \"$src\" -c:a aac -metadata \"title=$title\" \"$out\"",
     "ffmpeg"},
    {"f.m4a", "十年（ALAC）",
     "ffmpeg -nostdin -loglevel error -y -i \"$src\" -c:a alac -metadata \"title=$title\" \"$out\"",
     "ffmpeg"},
    {"g.wv", "十年（WavPack）", "wavpack -q -y -w \"Title=$title\" \"$src\" -o \"$out\"",
     "wavpack"},
    {"h.mp3", "十年（MP3）",
     "ffmpeg -nostdin -loglevel error -y -i \"$src\" -c:a libmp3lame -id3v2_version 3 "
     "-metadata \"title=$title\" \"$out\"",
     "ffmpeg"},
    // WMA and WAV tags are not read: the list names them by their files.
    {"i.wma", "i", "ffmpeg -nostdin -loglevel error -y -i \"$src\" -c:a wmav2 \"$out\"", "ffmpeg"},
    {"j.wav", "j", "cp \"$src\" \"$out\"", "cp"},
};

using FormatsE2E = ProgramTest;

TEST_F(FormatsE2E, EachFormatOpenedThroughMprisPlaysWithItsTitleAndLength) {
  for (const Format& f : kFormats) {
    if (test::Run("command -v " + std::string(f.needs) + " >/dev/null || echo missing") != "")
      GTEST_SKIP() << f.needs << " is missing (scripts/setup.sh installs it)";
  }
  const std::string src = home / "source.wav";
  ASSERT_EQ(
      test::Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=8 "
                "-ac 2 -ar 44100 -c:a pcm_s16le " +
                Quoted(src)),
      "");
  for (const Format& f : kFormats) {
    const std::string out = home / f.file;
    const std::string made =
        test::Run("src=" + Quoted(src) + " out=" + Quoted(out) + " title=" + Quoted(f.title) +
                  "; " + f.command + " && echo made");
    ASSERT_NE(made.find("made"), std::string::npos) << f.file << ": " << made;
  }

  ASSERT_NO_FATAL_FAILURE(Launch({}));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status()); }, 30s))
      << "the player is not on the bus: " << Get("PlaybackStatus");
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.file);
    OpenUri("file://" + (home / f.file));
    EXPECT_TRUE(WaitFor([&] { return Title() == f.title && Status() == "Playing"; }, 20s))
        << "title " << Title() << ", status " << Status();
    // The length comes from the stream's headers (or, for MP3, its frames): 8 s, give or take
    // the encoder's padding.
    long long length = -1;
    EXPECT_TRUE(WaitFor(
        [&] {
          length = LengthUs();
          return length > 7'800'000 && length < 8'300'000;
        },
        10s))
        << "length " << length << " us";
    EXPECT_TRUE(WaitFor([] { return PositionUs() > 300'000; }, 10s))
        << "the position does not advance: " << PositionUs();
  }
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace miravon::test
