/*
 * Feeds cue sheets to ParseCueSheet as raw bytes and checks either the CueSheet it returns or the
 * CueError it fills. One album sheet is encoded six ways, and ExpectAlbum must find the same
 * tracks in every copy. Other cases cover tracks spread over several files, refused sheets matched
 * by a phrase of the error message, and loose spellings of commands and quotes. Times are in
 * milliseconds, converted from mm:ss:ff at 75 frames per second. A value of -1 marks a pregap or
 * an end that the sheet does not give.
 */
#include "core/metadata/cue_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/encoding.h"

namespace miravon {
namespace {

// The album has a sheet-level performer that track 1 inherits, an INDEX 00 pregap only on track 2,
// and no end for track 3; the LfOnly case strips the CRLF line ends down to LF.
const char kAlbum[] =
    "REM GENRE Pop\r\n"
    "PERFORMER \"陈奕迅\"\r\n"
    "TITLE \"黑白灰\"\r\n"
    "FILE \"黑白灰.ape\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"十年\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"明年今日\"\r\n"
    "    PERFORMER \"陈奕迅 & 王菲\"\r\n"
    "    INDEX 00 03:20:00\r\n"
    "    INDEX 01 03:22:37\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    TITLE \"最后一首\"\r\n"
    "    INDEX 01 07:00:74\r\n";

// ASSERT_EQ on the track count returns from this helper only, so the indexing below never runs on
// a short vector.
void ExpectAlbum(const CueSheet& sheet) {
  EXPECT_EQ(sheet.title, "黑白灰");
  EXPECT_EQ(sheet.performer, "陈奕迅");
  ASSERT_EQ(sheet.tracks.size(), 3u);
  const CueTrack& one = sheet.tracks[0];
  EXPECT_EQ(one.number, 1);
  EXPECT_EQ(one.file, "黑白灰.ape");
  EXPECT_EQ(one.title, "十年");
  EXPECT_EQ(one.performer, "陈奕迅");  // the sheet's
  EXPECT_EQ(one.start_ms, 0);
  EXPECT_EQ(one.pregap_ms, -1);
  EXPECT_EQ(one.end_ms, (3 * 60 + 22) * 1000 + 37 * 1000 / 75);  // the next INDEX 01
  const CueTrack& two = sheet.tracks[1];
  EXPECT_EQ(two.performer, "陈奕迅 & 王菲");
  // INDEX 00 03:20:00 is 200000 ms; INDEX 01 03:22:37 is 202000 + 37*1000/75 = 202493 after
  // integer division, so start_ms is the INDEX 01 time and the pregap lies before it.
  EXPECT_EQ(two.pregap_ms, 200000);
  EXPECT_EQ(two.start_ms, 202493);
  EXPECT_EQ(two.end_ms, 420986);  // 07:00:74 = 31574 frames
  EXPECT_EQ(sheet.tracks[2].end_ms, -1);
  // With no end, the length comes from the file length: 500000 - 420986 = 79014. A file length of
  // 0 counts as unknown and gives -1, while a track with a known end needs no file length.
  EXPECT_EQ(CueTrackLengthMs(sheet.tracks[2], 500000), 500000 - 420986);
  EXPECT_EQ(CueTrackLengthMs(sheet.tracks[2], 0), -1);  // file length unknown
  EXPECT_EQ(CueTrackLengthMs(one, 0), 202493);
}

TEST(CueSheet, ReadsTheAlbumInEveryEncoding) {
  const std::string utf8 = kAlbum;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The flag of Utf8ToUtf16 picks little-endian, so each UTF-16 case carries the matching mark;
  // the GBK case has no mark, so the parser must tell it from UTF-8 by its bytes alone.
  const Case cases[] = {
      {"Utf8", utf8},
      {"Utf8Bom", "\xEF\xBB\xBF" + utf8},
      {"Utf16Le", "\xFF\xFE" + Utf8ToUtf16(utf8, true)},
      {"Utf16Be", "\xFE\xFF" + Utf8ToUtf16(utf8, false)},
      {"Gbk", Utf8ToGb18030(utf8)},
      {"LfOnly",
       [&] {
         std::string s;
         for (char c : utf8)
           if (c != '\r')
             s += c;
         return s;
       }()},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE names the encoding in any failure reported from ExpectAlbum.
    SCOPED_TRACE(c.name);
    CueError error;
    const auto sheet = ParseCueSheet(c.bytes, &error);
    ASSERT_TRUE(sheet.has_value()) << error.message;
    ExpectAlbum(*sheet);
  }
}

TEST(CueSheet, MultiFileSheetsKeepEachTrackInItsFile) {
  // Track 2's pregap is at the end of the first file: track 1 plays to that file's end.
  const auto sheet = ParseCueSheet(
      "FILE \"01.flac\" WAVE\n"
      "  TRACK 01 AUDIO\n"
      "    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n"
      "    INDEX 00 04:10:20\n"
      "FILE \"02.flac\" WAVE\n"
      "    INDEX 01 00:00:00\n"
      "  TRACK 03 AUDIO\n"
      "    INDEX 01 03:00:00\n"
      "  TRACK 04 MODE1/2352\n"
      "    INDEX 01 05:00:00\n");
  ASSERT_TRUE(sheet.has_value());
  ASSERT_EQ(sheet->tracks.size(), 3u);  // the data track is left out
  EXPECT_EQ(sheet->tracks[0].file, "01.flac");
  // Track 1's end stays -1 because the next INDEX 01 lies in 02.flac, so its length has to come
  // from its own file's length.
  EXPECT_EQ(sheet->tracks[0].end_ms, -1);
  EXPECT_EQ(sheet->tracks[1].file, "02.flac");
  EXPECT_EQ(sheet->tracks[1].pregap_ms, -1);  // its INDEX 00 was in the other file
  // Track 2 belongs to 02.flac because its INDEX 01 follows that FILE line, and it ends at track
  // 3's 03:00:00.
  EXPECT_EQ(sheet->tracks[1].end_ms, 180000);
  EXPECT_EQ(sheet->tracks[2].end_ms, 300000);  // up to the data track's start
}

TEST(CueSheet, BrokenSheetsAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Each reason is a fragment looked up with find in the message. Seconds of 60 and frames of 75
  // are out of range, track numbers may not go back, and starts may not go back within a file.
  const Case cases[] = {
      {"Empty", "", "no audio track"},
      {"NotACueSheet", "hello world\n\x01\x02", "no audio track"},
      {"TrackBeforeFile", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", "before any FILE"},
      {"NoIndex01", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "INDEX 01"},
      {"NoIndex01InTheMiddle",
       "FILE a.wav WAVE\nTRACK 01 AUDIO\nTITLE x\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", "INDEX 01"},
      {"BadTime", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "mm:ss:ff"},
      {"BadFrames", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", "mm:ss:ff"},
      {"NumbersGoBack",
       "FILE a.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 01:00:00\n",
       "do not increase"},
      {"StartsGoBack",
       "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 02:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n",
       "starts before"},
      {"IndexOutsideTrack", "FILE a.wav WAVE\nINDEX 01 00:00:00\n", "outside a track"},
      {"TrackZero", "FILE a.wav WAVE\nTRACK 00 AUDIO\nINDEX 01 00:00:00\n", "without a number"},
      {"TooLarge", std::string(kMaxCueSheetBytes + 1, ' '), "too large"},
  };
  for (const Case& c : cases) {
    CueError error;
    // A refused sheet gives no value and must still fill error.message.
    EXPECT_FALSE(ParseCueSheet(c.bytes, &error).has_value()) << c.name;
    EXPECT_NE(error.message.find(c.reason), std::string::npos) << c.name << ": " << error.message;
  }
}

TEST(CueSheet, UnquotedAndUnclosedTextsAndCommandsInAnyCase) {
  // Commands match in any case, a single unquoted word is the text, a quote left open ends with
  // its line, and one-digit track, index and minute fields are accepted: 0:05:00 is 5000 ms.
  const auto sheet = ParseCueSheet(
      "title Plain\nfile \"my song.wav\" WAVE\ntrack 1 audio\ntitle \"Open quote\nindex 1 "
      "0:05:00\n");
  ASSERT_TRUE(sheet.has_value());
  EXPECT_EQ(sheet->title, "Plain");
  EXPECT_EQ(sheet->tracks[0].file, "my song.wav");
  EXPECT_EQ(sheet->tracks[0].title, "Open quote");
  EXPECT_EQ(sheet->tracks[0].start_ms, 5000);
}

}  // namespace
}  // namespace miravon
