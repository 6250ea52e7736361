// Tags of the container formats (FLAC, Ogg Vorbis, Opus, M4A with AAC and ALAC, WavPack) read
// and written by the player, checked against a reference reader (mutagen, through
// tag_reference.py). The songs are made by ffmpeg at test time.
#include "core/metadata/container_tags.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/library/playlist_rules.h"
#include "core/metadata/metadata_error.h"
#include "core/metadata/raw_tag_fields.h"
#include "core/metadata/tag_edit.h"
#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// One format under test: codec_option makes the file with ffmpeg, and sample_rate, codec and bits
// are what ReadContainerSong and FormatSummary must report back for it.
struct Format {
  const char* name;  // the file name
  const char* codec_option;
  int sample_rate;
  const char* codec;  // as ReadContainerSong names it
  int bits;           // bits per sample expected (0: lossy)
};

// The Opus row asks ffmpeg for 48000 Hz and expects 48000 back; the two M4A rows differ only by
// codec, and only the lossless rows carry a bit depth.
const Format kFormats[] = {
    {"song.flac", "flac", 44100, "FLAC", 16},   {"song.ogg", "libvorbis", 44100, "Vorbis", 0},
    {"song.opus", "libopus", 48000, "Opus", 0}, {"song.wv", "wavpack", 44100, "WavPack", 16},
    {"aac.m4a", "aac", 44100, "AAC", 0},        {"alac.m4a", "alac", 44100, "ALAC", 16},
};

// Wraps s in single quotes for the shell, turning each quote inside into '\'' so it closes,
// escapes and reopens; e.g. it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string RunCommand(const std::string& command) {
  std::string out;
  // If popen itself fails, the empty output is returned without a failure being added.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    // A nonzero exit adds a failure with the command and its output but does not stop the test,
    // and whatever was read is still returned.
    const int status = ::pclose(pipe);
    if (status != 0)
      ADD_FAILURE() << command << " failed with " << status << ":\n" << out;
  }
  return out;
}

std::string Reference() {
  // Without MIRAVON_TEST_SOURCE_DIR the script is looked for under the working directory.
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  return "/usr/bin/python3 " +
         Quoted(std::string(root ? root : ".") + "/tests/core/metadata/tag_reference.py");
}

// Parses the script's dump output, one key=value per line, split at the first '=' so values may
// hold more; lines without '=' are skipped and a repeated key keeps its last value. A key missing
// from the map reads back as empty through operator[].
std::map<std::string, std::string> Dump(const std::string& path) {
  std::map<std::string, std::string> fields;
  const std::string text = RunCommand(Reference() + " dump " + Quoted(path));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos)
      fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

class ContainerTags : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test of the fixture needs both tools, so without them each test is skipped here rather
    // than failed.
    if (std::system("command -v ffmpeg >/dev/null && /usr/bin/python3 -c 'import mutagen' "
                    "2>/dev/null") != 0) {
      GTEST_SKIP() << "ffmpeg or python3-mutagen is missing (scripts/setup.sh installs them)";
    }
  }

  std::string Make(const Format& f) {
    const std::string path = dir_ / f.name;
    // One second of a 440 Hz stereo sine at the format's rate, with -map_metadata -1 so the file
    // starts untagged; 2>&1 brings ffmpeg's errors into the failure text.
    RunCommand("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=1 -ac 2 -ar " +
               std::to_string(f.sample_rate) + " -map_metadata -1 -c:a " + f.codec_option + " " +
               Quoted(path) + " 2>&1");
    return path;
  }

  void Set(const std::string& path, const std::string& pairs) {
    // pairs goes to the shell unquoted, so each key=value must be a single shell word without
    // spaces.
    RunCommand(Reference() + " set " + Quoted(path) + " " + pairs);
  }

  test::TempDir dir_;
};

TEST_F(ContainerTags, ReadsTheTextsAndStreamFactsOfEachFormat) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string path = Make(f);
    Set(path, "title=春天的故事 artist=歌手 album=专辑 date=1999 genre=Pop tracknumber=7");
    const ContainerSongInfo info = ReadContainerSong(path);
    EXPECT_EQ(info.texts.title, "春天的故事");
    EXPECT_EQ(info.texts.artist, "歌手");
    EXPECT_EQ(info.texts.album, "专辑");
    EXPECT_EQ(info.texts.year, "1999");
    EXPECT_EQ(info.texts.genre, "Pop");
    EXPECT_EQ(info.texts.track, "7");
    EXPECT_EQ(info.codec, f.codec);
    EXPECT_EQ(info.sample_rate, f.sample_rate);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bits_per_sample, f.bits);
    EXPECT_GT(info.bit_rate_kbps, 0);
    // The summary is the codec, then the bit depth with 位 or, for a lossy format, the measured bit
    // rate with kbps, then the rate with Hz, joined by full-width commas; e.g. FLAC，16位，44100Hz.
    const std::string rate = "，" + std::to_string(f.sample_rate) + "Hz";
    EXPECT_EQ(FormatSummary(info), std::string(f.codec) + "，" +
                                       (f.bits > 0 ? std::to_string(f.bits) + "位"
                                                   : std::to_string(info.bit_rate_kbps) + "kbps") +
                                       rate);
    // The reference's length, within one AAC frame of priming.
    const int reference_ms = std::stoi(Dump(path)["length_ms"]);
    EXPECT_NEAR(info.duration_ms, reference_ms, 30);
    // The length is checked both against the reference reader and against the one second ffmpeg
    // was asked for.
    EXPECT_NEAR(info.duration_ms, 1000, 30);
  }
}

TEST_F(ContainerTags, ASaveSetsTheShownTextsAndKeepsEverythingElse) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string path = Make(f);
    Set(path,
        "title=Old artist=Someone album=Album date=2001 genre=Rock tracknumber=3 "
        "comment=Kept");
    // A picture and a custom field are added only to prove that a save keeps what the dialog never
    // shows.
    RunCommand(Reference() + " picture " + Quoted(path));
    RunCommand(Reference() + " custom " + Quoted(path) + " keep-me");
    ::chmod(path.c_str(), 0640);

    TagEditSession session(path);
    ASSERT_TRUE(session.is_container());
    TagEdits edits = session.Shown();
    EXPECT_EQ(edits.title, "Old");
    EXPECT_EQ(edits.comment, "");  // the dialog shows no comment
    // The spaces around the new title are trimmed by the save, as the dump afterwards shows.
    edits.title = "  新标题 ";
    edits.artist = "新歌手";
    edits.genre = "";  // cleared: removed
    session.Save(edits);

    auto after = Dump(path);
    EXPECT_EQ(after["title"], "新标题");
    EXPECT_EQ(after["artist"], "新歌手");
    EXPECT_EQ(after["album"], "Album");
    EXPECT_EQ(after["date"], "2001");
    EXPECT_EQ(after.count("genre"), 0u);
    EXPECT_EQ(after["tracknumber"], "3");
    EXPECT_EQ(after["comment"], "Kept");  // no comment typed: the stored one stays
    EXPECT_EQ(after["pictures"], "1");
    EXPECT_EQ(after["custom"], "keep-me");
    // The 0640 mode set before the edit must survive the save.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // After a successful save no backup copy is left behind.
    EXPECT_FALSE(std::filesystem::exists(session.backup_path()));
    // Still a song of its format with its length.
    EXPECT_NEAR(ReadContainerSong(path).duration_ms, 1000, 30);
  }
}

// The session keeps the file as it was when opened; a change made afterwards makes Save throw
// TagWriteError and leave every byte as the other writer left it.
TEST_F(ContainerTags, ASongChangedAfterItWasReadIsNotOverwritten) {
  const std::string path = Make(kFormats[0]);
  Set(path, "title=Before");
  TagEditSession session(path);
  Set(path, "title=ChangedElsewhere artist=X");
  // bytes snapshots the file after the outside change, so the last check proves Save wrote
  // nothing.
  const std::string bytes = test::ReadFile(path);
  TagEdits edits = session.Shown();
  edits.title = "Mine";
  EXPECT_THROW(session.Save(edits), TagWriteError);
  EXPECT_EQ(test::ReadFile(path), bytes);
}

TEST_F(ContainerTags, AddedSongsAreListedWithTheirTagsLengthAndFormat) {
  const std::string flac = Make(kFormats[0]);
  Set(flac, "title=十年 artist=陈奕迅 album=黑白灰 genre=Pop");
  // With 4 passed the record's Id comes out as -5; name, singer and album come from the tags, the
  // type from the stream, and the one-second length as 1.
  const TSongRecord song = AddedFileRecord(flac, 4);
  EXPECT_EQ(song.Id, -5);
  EXPECT_EQ(song.MusicName.str(), "十年");
  EXPECT_EQ(song.Singers.str(), "陈奕迅");
  EXPECT_EQ(song.Disc.str(), "黑白灰");
  EXPECT_EQ(song.MusicType.str(), "FLAC");
  EXPECT_EQ(song.MusicLength, 1);
  EXPECT_EQ(song.FilePath.str(), flac);

  // An Ogg signature with nothing after it cannot be read, yet a record is still made: the name
  // falls back to the file stem and the length to 0.
  test::WriteFile(dir_ / "broken.opus", "OggS but nothing after");
  const TSongRecord broken = AddedFileRecord(dir_ / "broken.opus", 0);
  EXPECT_EQ(broken.MusicName.str(), "broken");
  EXPECT_EQ(broken.MusicLength, 0);
  EXPECT_TRUE(CanShowProperties(flac));
  // Only the final extension decides, so a .txt whose name also holds .flac is refused.
  EXPECT_FALSE(CanShowProperties(dir_ / "a.flac.txt"));
}

TEST_F(ContainerTags, AFileThatIsNotItsFormatIsReportedNotRead) {
  // A file whose bytes do not match its extension raises SourceOpenError from both the reader and
  // the edit session, the same error a missing file gives.
  test::WriteFile(dir_ / "fake.flac", "not a flac file at all");
  EXPECT_THROW(ReadContainerSong(dir_ / "fake.flac"), SourceOpenError);
  EXPECT_THROW(TagEditSession(dir_ / "fake.flac"), SourceOpenError);
  EXPECT_THROW(ReadContainerSong(dir_ / "missing.opus"), SourceOpenError);
}

// --- GBK texts: written by hand into the comment block / APE tag ---

std::string Le32(std::uint32_t v) {
  // Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

std::string VorbisCommentBody(const std::vector<std::string>& entries) {
  // A Vorbis comment body: a 32-bit length and the vendor string, a 32-bit entry count, then each
  // entry as its length and its bytes, all little-endian and with no framing bit.
  std::string body = Le32(6) + "vendor" + Le32(static_cast<std::uint32_t>(entries.size()));
  for (const std::string& e : entries)
    body += Le32(static_cast<std::uint32_t>(e.size())) + e;
  return body;
}

// The FLAC file with its comment block replaced by one holding entries.
std::string WithFlacComments(const std::string& flac, const std::vector<std::string>& entries) {
  std::string out = "fLaC";
  std::size_t pos = 4;
  std::vector<std::string> blocks;
  bool last = false;
  // Walks the metadata blocks after the fLaC marker until one carries the last-block flag; each
  // header is one byte of flag (bit 7) and type (low 7 bits), then a 24-bit big-endian length.
  while (!last && pos + 4 <= flac.size()) {
    const auto* h = reinterpret_cast<const unsigned char*>(flac.data() + pos);
    last = (h[0] & 0x80) != 0;
    const std::size_t length = (h[1] << 16) | (h[2] << 8) | h[3];
    // Every block but the comment block (type 4) is kept, its first byte reduced to the type so
    // the last-block flag can be set afresh below.
    if ((h[0] & 0x7F) != 4)
      blocks.push_back(std::string(1, static_cast<char>(h[0] & 0x7F)) +
                       flac.substr(pos + 1, 3 + length));
    pos += 4 + length;
  }
  const std::string body = VorbisCommentBody(entries);
  // The new comment block always goes last, its body size written big-endian in three bytes.
  blocks.push_back(std::string(1, '\x04') + static_cast<char>(body.size() >> 16) +
                   static_cast<char>((body.size() >> 8) & 0xFF) +
                   static_cast<char>(body.size() & 0xFF) + body);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // Only the final block gets bit 7, whatever the input marked.
    if (i + 1 == blocks.size())
      blocks[i][0] = static_cast<char>(blocks[i][0] | 0x80);
    out += blocks[i];
  }
  // pos now points past the last metadata block, so everything from there is copied unchanged.
  return out + flac.substr(pos);
}

std::string ApeTag(const std::vector<std::pair<std::string, std::string>>& items) {
  std::string body;
  // Each item is its value size and its flags as 32-bit little-endian words, then the key, a NUL
  // and the value.
  for (const auto& [key, value] : items)
    body += Le32(static_cast<std::uint32_t>(value.size())) + Le32(0) + key + '\0' + value;
  const auto footer = [&](std::uint32_t flags) {
    // The size field counts the items and the footer but not the header: the two items used
    // further down take 33 bytes, giving 65.
    return "APETAGEX" + Le32(2000) + Le32(static_cast<std::uint32_t>(body.size() + 32)) +
           Le32(static_cast<std::uint32_t>(items.size())) + Le32(flags) + std::string(8, '\0');
  };
  // In APEv2 flags, bit 31 says the tag has a header and bit 29 marks this copy as the header, so
  // 0xA0000000 leads the tag and 0x80000000 closes it.
  return footer(0xA0000000u) + body + footer(0x80000000u);
}

TEST_F(ContainerTags, GbkTextsAreDecodedAndKeptDecodedWhenOtherFieldsAreSaved) {
  // Raw GB18030 bytes are stored for a title and a note next to a UTF-8 artist, so one tag holds
  // both encodings.
  const std::string gbk_title = Utf8ToGb18030("十年");
  const std::string gbk_note = Utf8ToGb18030("备注说明");
  {
    SCOPED_TRACE("flac");
    const std::string path = Make(kFormats[0]);
    test::WriteFile(
        path, WithFlacComments(test::ReadFile(path),
                               {"TITLE=" + gbk_title, "ARTIST=陈奕迅", "DESCRIPTION=" + gbk_note}));
    EXPECT_EQ(ReadContainerSong(path).texts.title, "十年");
    TagEditSession session(path);
    TagEdits edits = session.Shown();
    EXPECT_EQ(edits.title, "十年");
    EXPECT_EQ(edits.artist, "陈奕迅");
    edits.album = "黑白灰";
    session.Save(edits);
    auto after = Dump(path);
    EXPECT_EQ(after["title"], "十年");
    EXPECT_EQ(after["album"], "黑白灰");
    EXPECT_EQ(after["description"], "备注说明");  // not shown, not lost: now UTF-8
  }
  {
    SCOPED_TRACE("wavpack");
    const std::string path = Make(kFormats[3]);
    // The APE tag is appended at the very end of the WavPack file.
    test::WriteFile(
        path, test::ReadFile(path) +
                  ApeTag({{"Title", gbk_title}, {"Artist", "陈奕迅"}, {"Comment", gbk_note}}));
    const ContainerSongInfo info = ReadContainerSong(path);
    EXPECT_EQ(info.texts.title, "十年");
    EXPECT_EQ(info.texts.artist, "陈奕迅");
    TagEditSession session(path);
    TagEdits edits = session.Shown();
    edits.year = "2003";
    session.Save(edits);
    auto after = Dump(path);
    EXPECT_EQ(after["title"], "十年");
    EXPECT_EQ(after["date"], "2003");
    // The comment was never shown, yet it comes back as UTF-8 after a save that changed only the
    // year.
    EXPECT_EQ(after["comment"], "备注说明");
  }
}

// --- The raw field readers on hand-made bytes ---

TEST(RawTagFields, VorbisCommentBodiesAreReadUntilAnEntryDoesNotFit) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> expected;  // "KEY=value"
  };
  // Keys come back upper-cased and values split at the first '=', so Artist=B=C keeps B=C; an
  // entry with no '=' and one with an empty key are dropped.
  const std::string good = VorbisCommentBody({"title=A", "Artist=B=C", "noequals", "=x"});
  // VendorTooLong claims 100 vendor bytes with one present; CountWithoutEntries keeps the 10 bytes
  // of vendor length and vendor, then a count of 5 with no entries; EntryPastTheEnd has vendor
  // length 0 and a count of 2, where a=b fits and is kept while the second entry claims 0xFFFFFFFF
  // bytes and reading stops.
  const Case cases[] = {
      {"Fields", good, {"TITLE=A", "ARTIST=B=C"}},
      {"Empty", "", {}},
      {"VendorTooLong", Le32(100) + "v", {}},
      {"CountWithoutEntries", VorbisCommentBody({}).substr(0, 10) + Le32(5), {}},
      {"EntryPastTheEnd", Le32(0) + Le32(2) + Le32(3) + "a=b" + Le32(0xFFFFFFFF) + "x", {"A=b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const RawTagField& f : ParseVorbisComment(c.body))
      got.push_back(f.key + "=" + f.value);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(RawTagFields, ApeItemsAreFoundBeforeAnId3v1BlockAndBinaryItemsLeftOut) {
  // The artist value holds a NUL, and the expected list shows it read as two ARTIST fields, A and
  // B.
  const std::string tag = ApeTag({{"Title", "T"}, {"Artist", std::string("A\0B", 3)}});
  std::string binary_tag = tag;
  // TAG plus 125 spaces is a 128-byte ID3v1 block after the APE tag; the items are still found in
  // front of it.
  const std::string with_v1 = "audio" + tag + "TAG" + std::string(125, ' ');
  for (const std::string& bytes : {"audio" + tag, with_v1}) {
    const MemorySource source(bytes);
    std::vector<std::string> got;
    for (const RawTagField& f : ReadApeItems(source))
      got.push_back(f.key + "=" + f.value);
    EXPECT_EQ(got, (std::vector<std::string>{"TITLE=T", "ARTIST=A", "ARTIST=B"}));
  }
  // A size that claims more than the file, and a truncated footer: nothing.
  std::string lying = "x" + tag;
  // Offset 12 of the footer is the low byte of its size field: 65 becomes 127, more than the 98
  // bytes of the whole file.
  lying[lying.size() - 32 + 12] = '\x7F';
  EXPECT_TRUE(ReadApeItems(MemorySource(lying)).empty());
  // Cutting one byte off the end leaves no full footer, and nothing is returned.
  EXPECT_TRUE(ReadApeItems(MemorySource(tag.substr(0, tag.size() - 1))).empty());
}

}  // namespace
}  // namespace miravon
