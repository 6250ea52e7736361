// The frame reader: tag skipping, the frame search with its bounds, header decoding, frame
// length and both duration rules.
#include "core/metadata/mp3_read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/metadata/mp3_fixtures.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::CbrAudio;
using test::EmptyId3Tag;
using test::FrameHeader;
using test::Mpeg1Frame;

TMP3Read ReadBytes(const std::string& bytes) {
  return TMP3Read(MemorySource(bytes));
}

TEST(FrameSearch, TagOfSize1000PutsTheFrameAt1010) {
  const std::string file = EmptyId3Tag(1000) + CbrAudio(3);
  EXPECT_EQ(FindFirstFrame(MemorySource(file)), 1010u);
  EXPECT_EQ(ReadBytes(file).FirstFrameOffset(), 1010);
}

TEST(FrameSearch, SizeBytesAreSevenBitGroups) {
  // 00 01 00 00: the second byte counts 2^14.
  std::string tag = std::string("ID3\x03\0\0\0\x01\0\0", 10) + std::string(16384, '\0');
  EXPECT_EQ(FindFirstFrame(MemorySource(tag + Mpeg1Frame())), 10u + 16384u);
  // The high bit of each size byte is ignored.
  tag[7] = '\x81';
  EXPECT_EQ(FindFirstFrame(MemorySource(tag + Mpeg1Frame())), 10u + 16384u);
}

TEST(FrameSearch, TagsBackToBackAreEachSkippedBySize) {
  // A frame-like pattern inside the second tag must not be taken: the tag is skipped whole.
  std::string second = EmptyId3Tag(300);
  second.replace(100, 4, FrameHeader(0xFB, 0x90));
  const std::string file = EmptyId3Tag(50) + second + CbrAudio(2);
  EXPECT_EQ(FindFirstFrame(MemorySource(file)), 60u + 310u);
}

TEST(FrameSearch, Id3v1BlockBetweenTwoTagsIsSkipped) {
  const std::string file = EmptyId3Tag(20) + test::Id3v1Block() + EmptyId3Tag(40) + CbrAudio(1);
  EXPECT_EQ(FindFirstFrame(MemorySource(file)), 30u + 128u + 50u);
}

TEST(FrameSearch, TagLargerThanTheFileFindsNoFrame) {
  const std::string file = std::string("ID3\x03\0\0\0\0\x7F\x7F", 10) + CbrAudio(1);
  EXPECT_EQ(FindFirstFrame(MemorySource(file)), file.size());
}

TEST(FrameSearch, CandidateBoundsFollowTheTable) {
  struct Case {
    unsigned char b1, b2;
    bool accepted;
  };
  const Case cases[] = {
      {0xFB, 0x90, true},  {0xE2, 0x21, true},  {0xFD, 0xFF, true},  {0xE1, 0x90, false},
      {0xE0, 0x90, false}, {0xFE, 0x90, false},  // MPEG-1 Layer I
      {0xFF, 0x90, false}, {0xFB, 0x20, false}, {0xFB, 0x10, false}, {0xFB, 0x00, false},
  };
  for (const Case& c : cases) {
    const std::string file = std::string(5, '\0') + FrameHeader(c.b1, c.b2) + std::string(3, '\0');
    EXPECT_EQ(FindFirstFrame(MemorySource(file)), c.accepted ? 5u : file.size())
        << std::hex << int{c.b1} << " " << int{c.b2};
  }
}

TEST(FrameSearch, ThirdByte0x20IsPassedOverAndTheScanGoesOn) {
  const std::string file = FrameHeader(0xFB, 0x20) + std::string(7, '\0') + Mpeg1Frame();
  EXPECT_EQ(FindFirstFrame(MemorySource(file)), 11u);
}

TEST(FrameSearch, CandidateNeedsAllFourBytesInsideTheFile) {
  EXPECT_EQ(FindFirstFrame(MemorySource(std::string("\0\0\xFF\xFB\x90", 5))), 5u);
  EXPECT_EQ(FindFirstFrame(MemorySource(std::string("\0\0\xFF\xFB\x90\0", 6))), 2u);
}

TEST(FrameSearch, FrameAcrossABlockEdgeIsFound) {
  // The scan reads blocks of one file window that overlap by three bytes; a header straddling
  // two of them must still be seen, from memory and from a file (first block from the bytes
  // read at opening, later ones through the windows).
  test::TempDir dir;
  constexpr std::size_t kB = FileSource::kWindowBytes;
  for (const std::size_t at : {kB - 5, kB - 4, kB - 3, kB - 2, kB - 1, kB, 2 * kB - 7, 2 * kB - 6,
                               2 * kB - 5, 2 * kB - 4, 5 * kB + 1, 40000ul}) {
    const std::string file = std::string(at, '\0') + Mpeg1Frame();
    EXPECT_EQ(FindFirstFrame(MemorySource(file)), at);
    test::WriteFile(dir / "edge.mp3", file);
    const TMP3Read from_file(dir / "edge.mp3");
    EXPECT_EQ(from_file.FirstFrameOffset(), static_cast<std::int64_t>(at));
    EXPECT_EQ(from_file.frame_length(), 417) << at;
  }
}

TEST(FrameHeader, LengthsOf128kbit44100) {
  struct Case {
    unsigned char b1, b2;
    int length;
    bool crc;
    int padding;
  };
  const Case cases[] = {{0xFB, 0x90, 417, false, 0},
                        {0xFB, 0x92, 418, false, 1},
                        {0xFA, 0x90, 419, true, 0},
                        {0xFA, 0x92, 420, true, 1}};
  for (const Case& c : cases) {
    std::string file = FrameHeader(c.b1, c.b2) + std::string(600, '\0');
    const TMP3Read r = ReadBytes(file);
    EXPECT_EQ(r.version(), 1);
    EXPECT_EQ(r.layer(), 3);
    EXPECT_EQ(r.bit_rate(), 128000);
    EXPECT_EQ(r.sample_rate(), 44100);
    EXPECT_EQ(r.has_crc(), c.crc);
    EXPECT_EQ(r.padding(), c.padding);
    EXPECT_EQ(r.frame_length(), c.length) << std::hex << int{c.b1} << " " << int{c.b2};
  }
}

TEST(FrameHeader, BitRateTablesAndSampleRates) {
  struct Case {
    unsigned char b1, b2;
    int version, layer, bit_rate, sample_rate;
  };
  const Case cases[] = {
      {0xFB, 0x21, 1, 3, 40000, 44100},   // MPEG-1 Layer III index 2
      {0xFB, 0xE4, 1, 3, 320000, 48000},  // index 14, 48 kHz
      {0xFD, 0xE8, 1, 2, 384000, 32000},  // MPEG-1 Layer II index 14, 32 kHz
      {0xFD, 0x50, 1, 2, 80000, 44100},   // Layer II index 5
      {0xF3, 0x90, 2, 3, 80000, 22050},   // MPEG-2 Layer III index 9
      {0xF3, 0x24, 2, 3, 16000, 24000},   // index 2, 24 kHz
      {0xF5, 0xE8, 2, 2, 160000, 16000},  // MPEG-2 Layer II index 14
      {0xF7, 0x90, 2, 1, 144000, 22050},  // MPEG-2 Layer I index 9
      {0xE3, 0x90, 25, 3, 0, 0},          // MPEG-2.5: no bit rate
      {0xEB, 0x90, 0, 3, 0, 0},           // reserved version
      {0xF1, 0x90, 2, 0, 0, 22050},       // reserved layer
      {0xFB, 0xF0, 1, 3, 0, 44100},       // index 15
      {0xFB, 0x9C, 1, 3, 128000, 0},      // sample-rate index 3
  };
  for (const Case& c : cases) {
    const TMP3Read r = ReadBytes(FrameHeader(c.b1, c.b2) + std::string(2000, '\0'));
    EXPECT_EQ(r.version(), c.version) << std::hex << int{c.b1} << " " << int{c.b2};
    EXPECT_EQ(r.layer(), c.layer) << std::hex << int{c.b1} << " " << int{c.b2};
    EXPECT_EQ(r.bit_rate(), c.bit_rate) << std::hex << int{c.b1} << " " << int{c.b2};
    EXPECT_EQ(r.sample_rate(), c.sample_rate) << std::hex << int{c.b1} << " " << int{c.b2};
    if (c.bit_rate == 0 || c.sample_rate == 0) {
      EXPECT_EQ(r.Duration(), 0);
    }
  }
}

TEST(Duration, ConstantBitRateFileOf4000000Bytes) {
  std::string file = CbrAudio(1);
  file.resize(4000000, '\0');
  const TMP3Read r = ReadBytes(file);
  EXPECT_FALSE(r.is_vbr());
  EXPECT_EQ(r.stream_bytes(), 3999874);
  EXPECT_EQ(r.Duration() / 10000, 249992);
  EXPECT_EQ(r.Duration(), 2499920000);
}

TEST(Duration, ConstantBitRateCountsFromTheFirstFrame) {
  const std::string file = EmptyId3Tag(990) + CbrAudio(100);
  const TMP3Read r = ReadBytes(file);
  // (41700 - 126) bytes at 128 kbit/s.
  EXPECT_EQ(r.Duration() / 10000, static_cast<std::int64_t>((41700.0 - 126) / 128000 * 8 * 1000));
}

TEST(Duration, XingFrameAnnouncing10000Frames) {
  for (const int trailing_frames : {1, 50}) {
    const std::string file = test::XingFrame(10000, 123) + CbrAudio(trailing_frames);
    const TMP3Read r = ReadBytes(file);
    EXPECT_TRUE(r.is_vbr());
    EXPECT_EQ(r.frame_count(), 10000);
    EXPECT_EQ(r.stream_bytes(), 123);
    EXPECT_EQ(r.Duration() / 10000, 260000);
  }
}

TEST(Duration, AnInfoFrameAtALowerBitRateGivesTheFrameCountsLength) {
  // ffmpeg's constant-rate files: a 64 kbit/s "Info" frame, then 128 kbit/s audio.
  const std::string audio = CbrAudio(767);
  std::string info = test::FrameHeader(0xFB, 0x50, 0x00);
  info.resize(208, '\0');
  info.replace(36, 4, "Info");
  info.replace(40, 4, test::BigEndian32(3));
  info.replace(44, 4, test::BigEndian32(767));
  info.replace(48, 4, test::BigEndian32(static_cast<std::uint32_t>(info.size() + audio.size())));
  const TMP3Read r = ReadBytes(EmptyId3Tag(77) + info + audio);
  EXPECT_FALSE(r.is_vbr());
  EXPECT_EQ(r.frame_count(), 767);
  EXPECT_EQ(r.Duration() / 10000, 767 * 1152 * 1000 / 44100);  // 20.03 s, not 40
  EXPECT_EQ(r.bit_rate(), 128000);
}

TEST(Duration, ByteCountMatchingTheFileSizeMeansVbr) {
  // No "Xing" text, but the byte count at offset 48 matches the file size within 100 bytes.
  const std::string tag = EmptyId3Tag(90);
  std::string first = Mpeg1Frame();
  std::string file_rest = CbrAudio(20);
  const std::uint32_t size =
      static_cast<std::uint32_t>(tag.size() + first.size() + file_rest.size());
  for (const int gap : {-100, 100, 101}) {
    std::string frame = first;
    frame.replace(44, 4, test::BigEndian32(500));
    frame.replace(48, 4, test::BigEndian32(static_cast<std::uint32_t>(size - 100 - 128 + gap)));
    const TMP3Read r = ReadBytes(tag + frame + file_rest);
    EXPECT_EQ(r.is_vbr(), gap != 101) << gap;
    if (r.is_vbr()) {
      EXPECT_EQ(r.Duration() / 10000, 500 * 26);
    }
  }
}

TEST(Duration, FirstFrameShorterThanTheXingFieldsReadsZeros) {
  // A 16 kbit/s MPEG-2 frame at 24 kHz is 48 bytes: the byte count at offset 48 reads as zero,
  // so the size test decides.
  const std::string frame = FrameHeader(0xF3, 0x24) + std::string(44, '\0');
  const TMP3Read small = ReadBytes(frame + std::string(80, '\x11'));  // |0+0+128-128| <= 100
  EXPECT_EQ(small.frame_length(), 48);
  EXPECT_TRUE(small.is_vbr());
  EXPECT_EQ(small.Duration(), 0);
  const TMP3Read large = ReadBytes(frame + std::string(5000, '\x11'));
  EXPECT_FALSE(large.is_vbr());
  EXPECT_EQ(large.Duration() / 10000, (5048 - 126) * 8 * 1000 / 16000);
}

TEST(Duration, FrameRunningPastTheEndOrTooLongGivesZero) {
  // 417 bytes needed, 300 there.
  const TMP3Read cut = ReadBytes(FrameHeader(0xFB, 0x90) + std::string(296, '\0'));
  EXPECT_EQ(cut.frame_length(), 417);
  EXPECT_EQ(cut.bit_rate(), 128000);
  EXPECT_EQ(cut.Duration(), 0);
  // MPEG-2 Layer I at 256 kbit/s and 16 kHz: 256000*72/16000 = 1152 fits; the rule never
  // exceeds 8192 with the tables, so only running past the end stops it here.
  const TMP3Read fits = ReadBytes(FrameHeader(0xF7, 0xE8) + std::string(1148, '\0'));
  EXPECT_EQ(fits.frame_length(), 1152);
  EXPECT_GT(fits.Duration(), 0);
}

TEST(Duration, FrameInTheLastBytesNeverGivesANegativeLength) {
  // A 120-byte frame (40 kbit/s, 48 kHz) ending the file: 120 - 126 stream bytes; its byte
  // count field is far from the file size, so it is not taken as VBR.
  std::string frame = FrameHeader(0xFB, 0x25) + std::string(116, '\x11');
  frame.replace(48, 4, test::BigEndian32(0x7FFFFFFF));
  const TMP3Read r = ReadBytes(std::string(400, '\0') + frame);
  EXPECT_EQ(r.frame_length(), 120);
  EXPECT_FALSE(r.is_vbr());
  EXPECT_EQ(r.stream_bytes(), -6);
  EXPECT_EQ(r.Duration(), 0);
}

// A source of any size that holds zeros and counts what is read of it.
class CountingZeros final : public ByteSource {
 public:
  explicit CountingZeros(std::uint64_t size) : size_(size) {}
  std::uint64_t size() const noexcept override { return size_; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const noexcept override {
    if (offset > size_ || n > size_ - offset)
      return false;
    std::memset(out, 0, n);
    read_ += n;
    return true;
  }
  std::uint64_t resident_prefix() const noexcept override { return 0; }
  std::uint64_t read() const { return read_; }

 private:
  std::uint64_t size_;
  mutable std::uint64_t read_ = 0;
};

TEST(FrameSearch, TheSearchStopsAMiBPastTheTags) {
  // 2 GB without a frame: the search gives up after its limit instead of reading it all.
  const CountingZeros huge(std::uint64_t{2} << 30);
  EXPECT_EQ(FindFirstFrame(huge), huge.size());
  EXPECT_LT(huge.read(), 2 * kFrameSearchLimit);
  // The limit counts from the end of the tags: a frame starting in its last byte is found, one
  // starting just after it not.
  const std::string tag = EmptyId3Tag(5000);
  struct Case {
    std::uint64_t gap;
    bool found;
  };
  for (const Case c :
       {Case{0, true}, Case{kFrameSearchLimit - 1, true}, Case{kFrameSearchLimit, false}}) {
    const std::string file = tag + std::string(c.gap, '\0') + CbrAudio(1);
    EXPECT_EQ(FindFirstFrame(MemorySource(file)), c.found ? tag.size() + c.gap : file.size())
        << c.gap;
  }
}

TEST(NoFrame, ZeroByteFilesAndEmptyFiles) {
  const TMP3Read zeros = ReadBytes(std::string(5000, '\0'));
  EXPECT_EQ(zeros.Duration(), 0);
  EXPECT_EQ(zeros.FirstFrameOffset(), 5000);
  EXPECT_EQ(zeros.bit_rate(), 0);
  const TMP3Read empty = ReadBytes(std::string());
  EXPECT_EQ(empty.Duration(), 0);
  EXPECT_EQ(empty.FirstFrameOffset(), 0);
}

TEST(FromFile, ReadsTheSameAsFromMemoryAndSurvivesMissingFiles) {
  test::TempDir dir;
  const std::string bytes = EmptyId3Tag(5000) + test::XingFrame(321, 9999) + CbrAudio(30);
  test::WriteFile(dir / "a.mp3", bytes);
  const TMP3Read from_file(dir / "a.mp3");
  const TMP3Read from_memory = ReadBytes(bytes);
  EXPECT_EQ(from_file.FirstFrameOffset(), 5010);
  EXPECT_EQ(from_file.Duration(), from_memory.Duration());
  EXPECT_EQ(from_file.Duration() / 10000, 321 * 26);

  const TMP3Read missing(dir / "missing.mp3");
  EXPECT_EQ(missing.Duration(), 0);
  EXPECT_EQ(missing.FirstFrameOffset(), 0);
  EXPECT_EQ(missing.file_size(), 0u);
  const TMP3Read folder(dir.path());
  EXPECT_EQ(folder.Duration(), 0);

  test::WriteFile(dir / "empty.mp3", "");
  EXPECT_EQ(TMP3Read(dir / "empty.mp3").FirstFrameOffset(), 0);
}

TEST(FromFile, FrameFarBeyondTheFirstReadIsFound) {
  test::TempDir dir;
  const std::string bytes = std::string(70000, '\x01') + CbrAudio(5);
  test::WriteFile(dir / "late.mp3", bytes);
  const TMP3Read r(dir / "late.mp3");
  EXPECT_EQ(r.FirstFrameOffset(), 70000);
  EXPECT_EQ(r.frame_length(), 417);
}

}  // namespace
}  // namespace miravon
