// miravon-tags as a user runs it: its output for files built here and for files written by
// ffmpeg, GStreamer's id3v2mux and TagLib (compared with what those read back), its errors,
// and --set, whose files the other readers must read the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/metadata/mp3_fixtures.h"
#include "core/metadata/replacement_file.h"
#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
const std::string kEmoji = "\xF0\x9F\x8E\xB5";

// Each argument is wrapped in single quotes, and each quote inside becomes '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string out = "'";
  for (const char c : arg) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

struct Outcome {
  // The status stays -1 when the command could not be started or did not exit normally.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a command line through the shell, capturing both outputs.
Outcome RunShell(const std::string& command) {
  // Standard error goes to a file in a scratch folder, which is removed when RunShell returns.
  // This keeps it apart from standard output, which is read through the pipe.
  test::TempDir scratch;
  const std::string err_path = scratch / "stderr";
  Outcome result;
  FILE* pipe = ::popen((command + " 2>" + Quote(err_path)).c_str(), "r");
  if (pipe == nullptr)
    return result;
  char buffer[4096];
  std::size_t n;
  // fread with a byte count keeps the output exactly, including any zero bytes.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = test::ReadFile(err_path);
  return result;
}

Outcome RunTags(const std::vector<std::string>& args) {
  // The binary and every argument are quoted one by one. Spaces, quotes and non-ASCII text then
  // reach the tool unchanged.
  std::string command = Quote(MIRAVON_TAGS_BIN);
  for (const std::string& a : args)
    command += " " + Quote(a);
  return RunShell(command);
}

using Block = std::map<std::string, std::string>;

// Splits the output into one map per file.
std::vector<Block> ParseBlocks(const std::string& out) {
  // Parsing starts with one empty block, and each blank line opens a new one. A trailing empty
  // block is dropped. For example, "a: 1\n\nb: 2\n" gives two blocks. The split is at the first ":
  // ", so values may contain ": " themselves, and a repeated key keeps its last value.
  std::vector<Block> blocks(1);
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) {
      blocks.emplace_back();
      continue;
    }
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) {
      ADD_FAILURE() << "not a key: value line: " << line;
      continue;
    }
    blocks.back()[line.substr(0, colon)] = line.substr(colon + 2);
  }
  if (blocks.back().empty())
    blocks.pop_back();
  return blocks;
}

// This expects exit 0 and exactly one block. If there is no block it returns an empty map, so a
// caller's at() then fails instead of reading stale data.
Block TagsOf(const std::string& path) {
  const Outcome o = RunTags({path});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<Block> blocks = ParseBlocks(o.out);
  EXPECT_EQ(blocks.size(), 1u);
  return blocks.empty() ? Block{} : blocks[0];
}

bool HaveProgram(const std::string& name) {
  // command -v exits 0 only when the shell can find the program.
  return RunShell("command -v " + Quote(name) + " >/dev/null").status == 0;
}

// What TagLib reads from the file's ID3v2 tag and stream.
struct TagLibView {
  std::string title, artist, album, genre, comment;
  unsigned year = 0, track = 0;
  int length_ms = 0;
};

std::string Utf8(const TagLib::String& s) {
  // Passing true to to8Bit asks TagLib for UTF-8 rather than Latin-1.
  return s.to8Bit(true);
}

TagLibView ReadWithTagLib(const std::string& path) {
  // Accurate properties make TagLib work out the play length more carefully, which
  // ExpectSameAsTagLib compares against.
  TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Accurate);
  TagLibView view;
  // Without an ID3v2 tag, the text fields stay empty and the numbers stay 0.
  if (TagLib::ID3v2::Tag* tag = file.ID3v2Tag()) {
    view.title = Utf8(tag->title());
    view.artist = Utf8(tag->artist());
    view.album = Utf8(tag->album());
    view.genre = Utf8(tag->genre());
    view.comment = Utf8(tag->comment());
    view.year = tag->year();
    view.track = tag->track();
  }
  if (file.audioProperties())
    view.length_ms = file.audioProperties()->lengthInMilliseconds();
  return view;
}

// ffprobe's reading of the container tags, keyed by ffmpeg's names.
std::map<std::string, std::string> ReadWithFfprobe(const std::string& path) {
  // With wrappers off, ffprobe prints one TAG:key=value line per tag. Other lines are skipped, and
  // the key is the text between "TAG:" and the first '='.
  const Outcome o = RunShell(
      "ffprobe -v error -show_entries format_tags -of "
      "default=noprint_wrappers=1 " +
      Quote(path));
  EXPECT_EQ(o.status, 0) << o.err;
  std::map<std::string, std::string> tags;
  std::istringstream in(o.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TAG:", 0) != 0)
      continue;
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos)
      tags[line.substr(4, eq - 4)] = line.substr(eq + 1);
  }
  return tags;
}

unsigned LeadingNumber(const std::string& text) {
  // strtoul reads only the leading digits: "2/9" gives 2, "2010" gives 2010, and "" gives 0, which
  // matches TagLib's 0 for a missing field.
  return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
}

// Our fields against TagLib's, with the play length within the rounding of the frame
// reader's rules (26 ms per frame for VBR streams).
void ExpectSameAsTagLib(const Block& ours, const TagLibView& theirs, const std::string& what) {
  EXPECT_EQ(ours.at("title"), theirs.title) << what;
  EXPECT_EQ(ours.at("artist"), theirs.artist) << what;
  EXPECT_EQ(ours.at("album"), theirs.album) << what;
  EXPECT_EQ(ours.at("genre"), theirs.genre) << what;
  EXPECT_EQ(LeadingNumber(ours.at("year")), theirs.year) << what;
  EXPECT_EQ(LeadingNumber(ours.at("track")), theirs.track) << what;
  const double ms = std::stod(ours.at("duration_ms"));
  // The tolerance is 60 ms plus 0.6% of TagLib's length. For example, a 4000 ms song may differ by
  // up to 84 ms.
  EXPECT_NEAR(ms, theirs.length_ms, 60 + theirs.length_ms * 0.006) << what;
}

class TagsTool : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(TagsTool, PrintsEveryKeyForAFile) {
  const std::string path = dir_ / "song.mp3";
  // The frames mix encodings on purpose. The title is UTF-16 with a BOM, the artist has GB18030
  // bytes under encoding 0, and the album has a newline and a backslash, which the expected output
  // shows escaped.
  const std::string tag = test::Id3Tag(
      3,
      {test::Id3Frame(3, "TIT2", test::TextContent(1, test::Utf16Bom(kChinese + kEmoji))),
       test::Id3Frame(3, "TPE1", test::TextContent(0, Utf8ToGb18030("歌手"))),
       test::Id3Frame(3, "TALB", test::TextContent(3, "Line\nTwo\\")),
       test::Id3Frame(3, "TYER", test::TextContent(0, "1998")),
       test::Id3Frame(3, "TRCK", test::TextContent(0, "2/9")),
       test::Id3Frame(3, "TCON", test::TextContent(0, "(146)"))},
      58);
  // The tag's size becomes first_frame. The Xing frame makes the stream VBR, and the APE footer
  // and ID3v1 block turn on the last two flags.
  test::WriteFile(path, tag + test::XingFrame(1000, 5000) + test::CbrAudio(10) + test::ApeFooter() +
                            test::Id3v1Block());
  const Outcome o = RunTags({path});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // duration_ms 26000 is 1000 frames of 26 ms each, so the length follows the Xing header, not the
  // ten audio frames after it. The parenthesised genre number is printed by name.
  const std::string expected = "file: " + path + "\n" + "title: " + kChinese + kEmoji + "\n" +
                               "artist: 歌手\n"
                               "album: Line\\nTwo\\\\\n"
                               "year: 1998\n"
                               "track: 2/9\n"
                               "genre: JPop\n"
                               "duration_ms: 26000\n"
                               "first_frame: " +
                               std::to_string(tag.size()) + "\n" +
                               "vbr: yes\n"
                               "has_id3v2: yes\n"
                               "has_id3v1: yes\n"
                               "has_ape: yes\n";
  // The whole output is compared, so key order, escaping and any extra key all count.
  EXPECT_EQ(o.out, expected);
}

TEST_F(TagsTool, ReadsAndSetsTheTagsOfAFlacFile) {
  if (!HaveProgram("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is missing (scripts/setup.sh installs it)";
  const std::string path = dir_ / "song.flac";
  // ffmpeg writes a one-second stereo 44.1 kHz FLAC with a title and an artist. The test then
  // changes only the title.
  ASSERT_EQ(RunShell("ffmpeg -loglevel error -f lavfi -i sine=duration=1 -ac 2 -ar 44100 "
                     "-metadata title=旧 -metadata artist=Someone " +
                     Quote(path))
                .status,
            0);
  const Outcome set = RunTags({"--set", "title=十年", path});
  ASSERT_EQ(set.status, 0) << set.err;
  const Outcome o = RunTags({path});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<Block> blocks = ParseBlocks(o.out);
  ASSERT_EQ(blocks.size(), 1u) << o.out;
  Block b = blocks[0];
  EXPECT_EQ(b["title"], "十年");
  EXPECT_EQ(b["artist"], "Someone");  // not set: kept
  EXPECT_EQ(b["duration_ms"], "1000");
  // The format line is compared exactly, full-width comma included.
  EXPECT_EQ(b["format"], "FLAC，16位，44100Hz");
}

// Each container against the reference reader and writer (mutagen): what it wrote is what the
// tool prints, and what the tool sets is what it reads, every other field and the picture kept.
TEST_F(TagsTool, ContainerTagsAgreeWithTheReferenceBothWays) {
  if (!HaveProgram("ffmpeg") || RunShell("/usr/bin/python3 -c 'import mutagen'").status != 0) {
    GTEST_SKIP() << "ffmpeg or python3-mutagen is missing (scripts/setup.sh installs them)";
  }
  // The reference script is found under MIRAVON_TEST_SOURCE_DIR, or under the current folder when
  // that variable is unset.
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  const std::string reference =
      "/usr/bin/python3 " +
      Quote(std::string(root ? root : ".") + "/tests/core/metadata/tag_reference.py");
  // The dump helper turns the script's key=value lines into a map. Lines without '=' are skipped.
  const auto dump = [&reference](const std::string& path) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(RunShell(reference + " dump " + Quote(path)).out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos)
        fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
  };
  const struct {
    const char* file;
    const char* codec;
  } formats[] = {{"a.flac", "flac"}, {"b.ogg", "libvorbis"}, {"c.opus", "libopus"},
                 {"d.m4a", "aac"},   {"e.m4a", "alac"},      {"f.wv", "wavpack"}};
  // Each codec gets a fresh file, then tags, a picture and a custom field from the reference
  // writer, then a read check and a --set check.
  for (const auto& f : formats) {
    SCOPED_TRACE(f.file);
    const std::string path = dir_ / f.file;
    // -map_metadata -1 writes the file with no tags, so everything read later comes from the
    // reference writer.
    ASSERT_EQ(RunShell("ffmpeg -loglevel error -y -f lavfi -i sine=duration=1 -map_metadata -1 "
                       "-c:a " +
                       std::string(f.codec) + " " + Quote(path))
                  .status,
              0);
    ASSERT_EQ(RunShell(reference + " set " + Quote(path) +
                       " title=旧歌 artist=歌手 album=专辑 date=1999 genre=Pop tracknumber=7")
                  .status,
              0);
    // The picture and the custom field are never set by the tool. They are there to check that
    // --set keeps what it does not touch.
    ASSERT_EQ(RunShell(reference + " picture " + Quote(path)).status, 0);
    ASSERT_EQ(RunShell(reference + " custom " + Quote(path) + " keep-me").status, 0);

    Block shown = TagsOf(path);
    EXPECT_EQ(shown["title"], "旧歌");
    EXPECT_EQ(shown["artist"], "歌手");
    EXPECT_EQ(shown["album"], "专辑");
    EXPECT_EQ(shown["year"], "1999");
    EXPECT_EQ(shown["track"], "7");
    EXPECT_EQ(shown["genre"], "Pop");

    // Two separate --set options must both be applied in a single write.
    const Outcome set = RunTags({"--set", "title=十年", "--set", "artist=陈奕迅", path});
    ASSERT_EQ(set.status, 0) << set.err;
    auto after = dump(path);
    EXPECT_EQ(after["title"], "十年");
    EXPECT_EQ(after["artist"], "陈奕迅");
    EXPECT_EQ(after["album"], "专辑");
    EXPECT_EQ(after["date"], "1999");
    EXPECT_EQ(after["genre"], "Pop");
    EXPECT_EQ(after["tracknumber"], "7");
    EXPECT_EQ(after["pictures"], "1");
    EXPECT_EQ(after["custom"], "keep-me");
    // A length still near one second shows the audio survived the rewrite, not just the tags.
    EXPECT_NEAR(std::stoi(after["length_ms"]), 1000, 30) << "still a song of its format";
  }
}

TEST_F(TagsTool, BareFileAndTheNoAnswers) {
  const std::string path = dir_ / "bare.mp3";
  test::WriteFile(path, test::CbrAudio(100));
  const Block b = TagsOf(path);
  EXPECT_EQ(b.at("title"), "");
  EXPECT_EQ(b.at("track"), "");
  EXPECT_EQ(b.at("first_frame"), "0");
  // At 128 kbit/s, a byte lasts 1/16 ms. (41700 − 126) / 16 = 2598.375, which is truncated to
  // "2598".
  EXPECT_EQ(b.at("duration_ms"),
            std::to_string(static_cast<long>((41700.0 - 126) / 128000 * 8000)));
  EXPECT_EQ(b.at("vbr"), "no");
  EXPECT_EQ(b.at("has_id3v2"), "no");
  EXPECT_EQ(b.at("has_id3v1"), "no");
  EXPECT_EQ(b.at("has_ape"), "no");
}

TEST_F(TagsTool, MissingAndUnreadableFilesAreReportedAndOthersStillHandled) {
  test::WriteFile(dir_ / "a.mp3", test::CbrAudio(3));
  test::WriteFile(dir_ / "b.mp3", test::EmptyId3Tag(10) + test::CbrAudio(3));
  // The list mixes a good file, a missing file, a folder and another good file. The bad ones are
  // reported on standard error while both good ones still get a block, and the run exits 1.
  const Outcome o = RunTags({dir_ / "a.mp3", dir_ / "missing.mp3", dir_.path(), dir_ / "b.mp3"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find(dir_ / "missing.mp3"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("No such file"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("folder"), std::string::npos) << o.err;
  const std::vector<Block> blocks = ParseBlocks(o.out);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].at("file"), dir_ / "a.mp3");
  EXPECT_EQ(blocks[1].at("file"), dir_ / "b.mp3");
  // The audio in b.mp3 starts after the 20 bytes that EmptyId3Tag(10) writes.
  EXPECT_EQ(blocks[1].at("first_frame"), "20");
}

TEST_F(TagsTool, UsageErrors) {
  // Usage errors exit 2: no arguments, --set without a pair, a pair without a file, a key outside
  // the settable list, and an unknown option.
  EXPECT_EQ(RunTags({}).status, 2);
  EXPECT_EQ(RunTags({"--set"}).status, 2);
  EXPECT_EQ(RunTags({"--set", "title=x"}).status, 2);  // no file
  const Outcome bad_key = RunTags({"--set", "track=3", dir_ / "x.mp3"});
  EXPECT_EQ(bad_key.status, 2);
  EXPECT_NE(bad_key.err.find("title, artist, album, year, genre or comment"), std::string::npos);
  EXPECT_EQ(RunTags({"--bogus", dir_ / "x.mp3"}).status, 2);
  const Outcome help = RunTags({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--set"), std::string::npos);
  const Outcome version = RunTags({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version line is compared exactly, with the build's version string and a single newline.
  EXPECT_EQ(version.out, "miravon-tags " MIRAVON_VERSION "\n");
}

TEST_F(TagsTool, SetRewritesTheTagKeepingWhatWasNotGiven) {
  const std::string path = dir_ / "song.mp3";
  test::WriteFile(path, test::Id3Tag(3,
                                     {test::Id3Frame(3, "TIT2", test::TextContent(0, "Old")),
                                      test::Id3Frame(3, "TPE1", test::TextContent(0, "Singer")),
                                      test::Id3Frame(3, "TRCK", test::TextContent(0, "7")),
                                      test::Id3Frame(3, "TCON", test::TextContent(0, "(13)")),
                                      test::Id3Frame(3, "APIC", std::string(3000, 'p'))},
                                     10) +
                            test::CbrAudio(50));
  // Both spellings: repeated --set, and pairs after one --set.
  const Outcome o = RunTags(
      {"--set", "title=  新标题 ", "album=Album", "--set=year=2024", "--set", "comment=hi", path});
  // The values are given in both forms, --set=key=value and bare pairs after a --set. The title
  // also has spaces around it.
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(std::filesystem::exists(BackupPathFor(path)));
  const Block b = TagsOf(path);
  // The spaces around the given title are gone in what is read back.
  EXPECT_EQ(b.at("title"), "新标题");
  EXPECT_EQ(b.at("artist"), "Singer");
  EXPECT_EQ(b.at("album"), "Album");
  EXPECT_EQ(b.at("year"), "2024");
  EXPECT_EQ(b.at("track"), "7");
  EXPECT_EQ(b.at("genre"), "Pop");
  // The picture the tool does not set is kept whole, so the tag grows to the next whole KiB.
  EXPECT_EQ(b.at("first_frame"), "4096");
  EXPECT_EQ(b.at("has_id3v1"), "yes");
  // The size is the 4096-byte tag, then 50 frames of 417 bytes, then a 128-byte ID3v1 block. The
  // original file had no ID3v1 block, so --set adds one.
  EXPECT_EQ(std::filesystem::file_size(path), 4096u + 50 * 417 + 128);
  // The picture frame must appear byte for byte as it was written.
  EXPECT_NE(test::ReadFile(path).find(test::Id3Frame(3, "APIC", std::string(3000, 'p'))),
            std::string::npos);
  // The comment is read through TagLib because the tool's printed block has no comment key.
  EXPECT_EQ(ReadWithTagLib(path).comment, "hi");
}

TEST_F(TagsTool, SetRefusesASongWithoutAudioAndGoesOnWithTheOthers) {
  const std::string tags_only = dir_ / "tags_only.mp3";
  const std::string good = dir_ / "good.mp3";
  // This file holds only a tag and no audio frame, so --set must refuse it and leave its bytes
  // unchanged.
  test::WriteFile(tags_only, test::EmptyId3Tag(300));
  test::WriteFile(good, test::CbrAudio(5));
  // A refused file and a missing one come before a good one. The good one must still be written,
  // and the exit status is 1.
  const Outcome o = RunTags({"--set", "title=T", tags_only, dir_ / "missing.mp3", good});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("no MPEG audio frame"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("missing.mp3"), std::string::npos) << o.err;
  EXPECT_EQ(test::ReadFile(tags_only), test::EmptyId3Tag(300));
  EXPECT_FALSE(std::filesystem::exists(BackupPathFor(tags_only)));  // refused before any copy
  EXPECT_EQ(TagsOf(good).at("title"), "T");
}

TEST_F(TagsTool, OurWritesReadTheSameInTagLibAndFfmpeg) {
  if (!HaveProgram("ffprobe"))
    GTEST_SKIP() << "ffprobe is not installed";
  const std::string path = dir_ / "ours.mp3";
  const std::string long_text(300, 'L');
  struct Case {
    std::string title, artist, album, genre, comment;
  };
  // The cases are plain ASCII, accented and Chinese text with an emoji, and long values (300 and
  // 1500 characters) that make large frames.
  const Case cases[] = {
      {"Plain", "Artist", "Album", "Rock", "note"},
      {kChinese + " 的歌", "Beyonc\xC3\xA9", "\xC3\x85ngstr\xC3\xB6m", "流行", "备注 " + kEmoji},
      {long_text, long_text + "A", long_text + "B", "Jazz", std::string(1500, 'c')},
  };
  for (const Case& c : cases) {
    // The file is written again without tags for each case, so no case sees an earlier case's tag.
    test::WriteFile(path, test::CbrAudio(120));
    const Outcome set =
        RunTags({"--set", "title=" + c.title, "artist=" + c.artist, "album=" + c.album, "year=2010",
                 "genre=" + c.genre, "comment=" + c.comment, path});
    ASSERT_EQ(set.status, 0) << set.err;
    const Block ours = TagsOf(path);
    EXPECT_EQ(ours.at("title"), c.title);
    const TagLibView taglib = ReadWithTagLib(path);
    // Only the first 20 bytes of the title label a failure, which keeps the long case readable.
    ExpectSameAsTagLib(ours, taglib, c.title.substr(0, 20));
    EXPECT_EQ(taglib.comment, c.comment);
    const auto ff = ReadWithFfprobe(path);
    EXPECT_EQ(ff.at("title"), c.title);
    EXPECT_EQ(ff.at("artist"), c.artist);
    EXPECT_EQ(ff.at("album"), c.album);
    EXPECT_EQ(ff.at("genre"), c.genre);
    EXPECT_EQ(ff.at("date"), "2010");
    EXPECT_EQ(ff.at("comment"), c.comment);
  }
}

TEST_F(TagsTool, ReadsFfmpegFilesAsFfmpegAndTagLibDo) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe"))
    GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    const char* what;
    std::string options;
  };
  const Case cases[] = {
      {"version 2.4, constant bit rate", "-b:a 128k"},
      {"version 2.3 with ID3v1", "-b:a 128k -id3v2_version 3 -write_id3v1 1"},
      {"version 2.3 variable bit rate", "-q:a 2 -id3v2_version 3"},
      {"version 2.3 with a picture",
       "-b:a 192k -id3v2_version 3 -c:v png -disposition:v attached_pic"},
      {"version 2.4 with a picture", "-b:a 160k -c:v png -disposition:v attached_pic"},
  };
  const std::string title = "Caf\xC3\xA9 " + kChinese + " " + kEmoji;
  for (const Case& c : cases) {
    const std::string path = dir_ / "ff.mp3";
    // The picture cases add a one-frame test image as a second input, stored as an attached
    // picture.
    const bool picture = std::string(c.options).find("attached_pic") != std::string::npos;
    // The genre "(17)" is given in parenthesised-number form, and both readers must print it as
    // "Rock".
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=4 " +
        std::string(picture ? "-f lavfi -i testsrc=size=320x240:rate=1:duration=1 -map 0:a "
                              "-map 1:v -frames:v 1 "
                            : "") +
        "-ac 2 " + c.options + " -metadata title=" + Quote(title) +
        " -metadata artist=" + Quote("歌手 Singer") + " -metadata album=Album" +
        " -metadata date=2019 -metadata track=4/10 -metadata genre=" + Quote("(17)") + " " +
        Quote(path);
    const Outcome made = RunShell(command);
    ASSERT_EQ(made.status, 0) << c.what << ": " << made.err;
    const Block ours = TagsOf(path);
    const auto ff = ReadWithFfprobe(path);
    EXPECT_EQ(ours.at("title"), ff.at("title")) << c.what;
    EXPECT_EQ(ours.at("artist"), ff.at("artist")) << c.what;
    EXPECT_EQ(ours.at("album"), ff.at("album")) << c.what;
    EXPECT_EQ(ours.at("year"), ff.at("date")) << c.what;
    EXPECT_EQ(ours.at("track"), ff.at("track")) << c.what;
    EXPECT_EQ(ours.at("genre"), ff.at("genre")) << c.what;
    EXPECT_EQ(ours.at("genre"), "Rock") << c.what;
    ExpectSameAsTagLib(ours, ReadWithTagLib(path), c.what);
  }
}

TEST_F(TagsTool, ReadsGStreamerFilesAsTagLibDoes) {
  if (!HaveProgram("gst-launch-1.0") || !HaveProgram("gst-inspect-1.0")) {
    GTEST_SKIP() << "GStreamer tools are not installed";
  }
  // All three GStreamer elements are checked first, and the test is skipped if any one is missing.
  for (const char* element : {"lamemp3enc", "id3v2mux", "taginject"}) {
    if (RunShell(std::string("gst-inspect-1.0 ") + element).status != 0) {
      GTEST_SKIP() << element << " is not installed";
    }
  }
  const std::string path = dir_ / "gst.mp3";
  // The tags value is quoted in layers: escaped quotes for taginject's own parser inside the
  // double quotes, and Quote around it all for the shell.
  const std::string tags = "tags=\"title=\\\"Gst " + kChinese +
                           "\\\",artist=GstArtist,album=\\\"Gst Album\\\",genre=Jazz,"
                           "track-number=(uint)5,date=(date)2018-03-04\"";
  // timeout 60 bounds the pipeline. 300 buffers of the test tone are encoded as 128 kbit/s CBR.
  const std::string command =
      "timeout 60 gst-launch-1.0 -q audiotestsrc num-buffers=300 ! audioconvert ! "
      "audio/x-raw,channels=2,rate=44100 ! lamemp3enc target=bitrate bitrate=128 cbr=true ! "
      "taginject " +
      Quote(tags) + " ! id3v2mux ! filesink location=" + Quote(path);
  const Outcome made = RunShell(command);
  ASSERT_EQ(made.status, 0) << made.err;
  const Block ours = TagsOf(path);
  EXPECT_EQ(ours.at("title"), "Gst " + kChinese);
  EXPECT_EQ(ours.at("album"), "Gst Album");
  EXPECT_EQ(ours.at("track"), "5");
  // Only the year is expected from the full date 2018-03-04.
  EXPECT_EQ(ours.at("year"), "2018");
  ExpectSameAsTagLib(ours, ReadWithTagLib(path), "id3v2mux");
}

TEST_F(TagsTool, ReadsTagLibFilesAsTagLibDoes) {
  struct Case {
    const char* what;
    TagLib::ID3v2::Version version;
    std::string title;
  };
  const Case cases[] = {
      {"2.3 latin-1", TagLib::ID3v2::v3, "Caf\xC3\xA9 cr\xC3\xA8me"},
      {"2.3 chinese", TagLib::ID3v2::v3, kChinese + kEmoji},
      // Single-byte texts that are no GB18030 (here a lone é at the end) read as Latin-1; ones
      // that happen to be GB18030 read as that, by the platform's rule for such bytes.
      {"2.4 latin-1", TagLib::ID3v2::v4, "Fianc\xC3\xA9"},
      {"2.4 chinese", TagLib::ID3v2::v4, "标题 " + kChinese},
  };
  for (const Case& c : cases) {
    const std::string path = dir_ / "taglib.mp3";
    test::WriteFile(path, test::CbrAudio(200));
    {
      // The block closes the TagLib file after save, before the tool reads the file.
      TagLib::MPEG::File file(path.c_str());
      TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
      // A large picture first, so the text frames come after it.
      auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
      // The 20000-byte picture frame is added before the text frames, so the reader must get past
      // a large frame to find them. addFrame gives ownership of the frame to the tag.
      picture->setMimeType("image/jpeg");
      picture->setPicture(TagLib::ByteVector(20000, '\x7F'));
      tag->addFrame(picture);
      tag->setTitle(TagLib::String(c.title, TagLib::String::UTF8));
      tag->setArtist(TagLib::String("Artist " + kChinese, TagLib::String::UTF8));
      tag->setAlbum("Album");
      tag->setYear(2005);
      tag->setTrack(11);
      tag->setGenre("Blues");
      // StripOthers leaves only the ID3v2 tag, written in the version each case names.
      ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, c.version));
    }
    const Block ours = TagsOf(path);
    EXPECT_EQ(ours.at("title"), c.title) << c.what;
    EXPECT_EQ(ours.at("artist"), "Artist " + kChinese) << c.what;
    ExpectSameAsTagLib(ours, ReadWithTagLib(path), c.what);
  }
}

// Runs "miravon-tags --set title=NEW song", stopping it after each step of the save; it is
// let go on `steps_before_kill` times and then killed with SIGKILL (or left to finish when it
// stops fewer times). Returns the number of stops seen.
int RunSetKilledAfter(const std::string& song, int steps_before_kill) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("MIRAVON_TAGS_STOP_AFTER_STEPS", "1", 1);
    // MIRAVON_TAGS_STOP_AFTER_STEPS, set in the child before exec, makes the tool stop after each
    // save step. Its standard error is sent to /dev/null.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execl(MIRAVON_TAGS_BIN, MIRAVON_TAGS_BIN, "--set", "title=NEW", song.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int stops = 0;
  for (;;) {
    int status = 0;
    // WUNTRACED makes waitpid report stops as well as exits.
    if (::waitpid(child, &status, WUNTRACED) != child)
      return -1;
    if (!WIFSTOPPED(status))
      return stops;  // finished (or died) on its own
    // The kill comes at stop number steps_before_kill + 1, and that count is returned. For
    // example, 0 kills at the first stop and returns 1. A run that exits after 3 stops while
    // steps_before_kill is 5 returns 3.
    if (stops == steps_before_kill) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return stops + 1;
    }
    ++stops;
    ::kill(child, SIGCONT);
  }
}

// The names are sorted so that any failure lists leftovers in a stable order.
std::vector<std::string> NamesBeside(const std::string& folder, const std::string& song_name) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != song_name)
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(TagsTool, AKilledSetLeavesTheOldOrTheNewSongAndOnlyTemporariesTheNextEditRemoves) {
  // The old song is a small tag plus 300 frames. The new song is what one uninterrupted --set
  // produces from it, and it is the byte-exact target.
  const std::string old_song =
      test::Id3Tag(3, {test::Id3Frame(3, "TIT2", test::TextContent(0, "OLD"))}) +
      test::CbrAudio(300);
  // The new version, from an edit that was not interrupted.
  test::TempDir reference_dir;
  const std::string reference = reference_dir / "song.mp3";
  test::WriteFile(reference, old_song);
  ASSERT_EQ(RunTags({"--set", "title=NEW", reference}).status, 0);
  const std::string new_song = test::ReadFile(reference);
  ASSERT_NE(new_song, old_song);

  // Each round kills one step later, in a fresh folder. The loop ends once the tool finishes
  // before reaching the kill point.
  for (int kill_at = 0;; ++kill_at) {
    SCOPED_TRACE(kill_at);
    test::TempDir dir;
    const std::string song = dir / "song.mp3";
    test::WriteFile(song, old_song);
    const int stops = RunSetKilledAfter(song, kill_at);
    ASSERT_GE(stops, 0);
    const std::string now = test::ReadFile(song);
    // After any kill, the file must be exactly the old or the new bytes, never a mix or a cut
    // copy.
    EXPECT_TRUE(now == old_song || now == new_song) << "a song of " << now.size() << " bytes";
    for (const std::string& name : NamesBeside(dir.path(), "song.mp3")) {
      // Anything left beside the song must be a temporary: its name starts with .miravon-tmp- and
      // does not contain .mp3.
      EXPECT_EQ(name.rfind(".miravon-tmp-", 0), 0u) << name;
      EXPECT_EQ(name.find(".mp3"), std::string::npos) << name;
    }
    // The next edit removes whatever the killed one left.
    ASSERT_EQ(RunTags({"--set", "title=NEW", song}).status, 0);
    EXPECT_EQ(test::ReadFile(song), new_song);
    EXPECT_TRUE(NamesBeside(dir.path(), "song.mp3").empty());
    if (stops <= kill_at) {
      EXPECT_GE(kill_at, 5);  // every step of the save was reached and passed
      break;
    }
  }
}

}  // namespace
}  // namespace miravon
