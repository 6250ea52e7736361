#include "core/metadata/mp3_read.h"

#include <algorithm>
#include <cstring>

namespace miravon {
namespace {

// Bit rates in kbit/s for indices 1 to 14 (ISO/IEC 11172-3 for MPEG-1, the low sampling
// frequency tables of ISO/IEC 13818-3 for MPEG-2).
constexpr int kMpeg1Rates[3][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // Layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // Layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // Layer III
};
constexpr int kMpeg2Rates[2][14] = {
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // Layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // Layers II and III
};
constexpr int kMpeg1SampleRates[3] = {44100, 48000, 32000};
constexpr int kMpeg2SampleRates[3] = {22050, 24000, 16000};

std::uint32_t BigEndian32(const unsigned char* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool BytesAre(const ByteSource& source, std::uint64_t offset, const char (&text)[4]) noexcept {
  unsigned char b[3];
  return source.ReadAt(offset, b, 3) && std::memcmp(b, text, 3) == 0;
}

// Skips the ID3v2 tags (and an ID3v1 block between two of them) at the start. Returns false
// when the skipping runs out of the file.
bool SkipLeadingTags(const ByteSource& source, std::uint64_t& pos) noexcept {
  if (!BytesAre(source, 0, "ID3"))
    return true;
  for (;;) {
    unsigned char h[10];
    if (!source.ReadAt(pos, h, sizeof h))
      return false;
    const std::uint64_t tag_size = (std::uint64_t{h[6] & 0x7Fu} << 21) |
                                   (std::uint64_t{h[7] & 0x7Fu} << 14) |
                                   (std::uint64_t{h[8] & 0x7Fu} << 7) | (h[9] & 0x7Fu);
    pos += 10 + tag_size;
    if (BytesAre(source, pos, "TAG"))
      pos += 128;
    if (!BytesAre(source, pos, "ID3"))
      return true;
  }
}

}  // namespace

std::uint64_t FindFirstFrame(const ByteSource& source) noexcept {
  const std::uint64_t size = source.size();
  std::uint64_t pos = 0;
  if (!SkipLeadingTags(source, pos))
    return size;

  // Scan in blocks that overlap by three bytes, so a header across a block edge is seen. The
  // first block ends with the bytes already in memory, which usually hold the first frame;
  // blocks the size of a file window are read once and looked at again from there.
  constexpr std::size_t kBlock = FileSource::kWindowBytes;
  unsigned char block[kBlock];
  const std::uint64_t search_end = std::min(size, pos + kFrameSearchLimit + 3);
  while (pos < search_end && search_end - pos >= 4) {
    const std::uint64_t left = search_end - pos;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, left));
    const std::uint64_t resident = source.resident_prefix();
    if (pos < resident && resident - pos >= 4) {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(n, resident - pos));
    }
    if (!source.ReadAt(pos, block, n))
      return size;
    const unsigned char* p = block;
    const unsigned char* const last = block + n - 4;  // a candidate needs all four bytes
    while (p <= last) {
      p = static_cast<const unsigned char*>(
          std::memchr(p, 0xFF, static_cast<std::size_t>(last - p) + 1));
      if (p == nullptr)
        break;
      if (IsAcceptedFrameStart(p[0], p[1], p[2]))
        return pos + static_cast<std::uint64_t>(p - block);
      ++p;
    }
    pos += n - 3;
  }
  return size;
}

TMP3Read::TMP3Read(const std::string& file_name) noexcept {
  try {
    const FileSource source(file_name);
    Analyse(source, FindFirstFrame(source));
  } catch (const std::exception&) {
    // An unreadable file leaves every value at zero.
  }
}

TMP3Read::TMP3Read(const ByteSource& source) noexcept {
  Analyse(source, FindFirstFrame(source));
}

TMP3Read::TMP3Read(const ByteSource& source, std::uint64_t first_frame_offset) noexcept {
  Analyse(source, first_frame_offset);
}

void TMP3Read::Analyse(const ByteSource& source, std::uint64_t offset) noexcept {
  file_size_ = source.size();
  if (file_size_ == 0)
    return;
  first_frame_offset_ = static_cast<std::int64_t>(offset);
  unsigned char h[4];
  if (offset >= file_size_ || !source.ReadAt(offset, h, sizeof h))
    return;
  header_ = BigEndian32(h);
  DecodeHeader();
  ComputeDuration(source);
}

void TMP3Read::DecodeHeader() noexcept {
  static constexpr int kVersions[4] = {25, 0, 2, 1};
  static constexpr int kLayers[4] = {0, 3, 2, 1};
  version_ = kVersions[(header_ >> 19) & 3];
  layer_ = kLayers[(header_ >> 17) & 3];
  has_crc_ = ((header_ >> 16) & 1) == 0;
  const unsigned rate_index = (header_ >> 12) & 0xF;
  const unsigned sample_index = (header_ >> 10) & 3;
  padding_ = static_cast<int>((header_ >> 9) & 1);

  bit_rate_ = 0;
  if (rate_index >= 1 && rate_index <= 14 && layer_ != 0) {
    if (version_ == 1) {
      bit_rate_ = kMpeg1Rates[layer_ - 1][rate_index - 1] * 1000;
    } else if (version_ == 2) {
      bit_rate_ = kMpeg2Rates[layer_ == 1 ? 0 : 1][rate_index - 1] * 1000;
    }
  }
  sample_rate_ = 0;
  if (sample_index < 3) {
    if (version_ == 1)
      sample_rate_ = kMpeg1SampleRates[sample_index];
    if (version_ == 2)
      sample_rate_ = kMpeg2SampleRates[sample_index];
  }
}

void TMP3Read::ComputeDuration(const ByteSource& source) noexcept {
  if (sample_rate_ == 0 || bit_rate_ == 0)
    return;
  // The layer does not enter the length: only the first frame's bounds depend on it.
  const int factor = version_ == 1 ? 144 : 72;
  int length = bit_rate_ * factor / sample_rate_ + padding_;
  frame_length_ = length;
  if (length == 0)
    return;
  if (has_crc_)
    length += 2;
  frame_length_ = length;
  const auto offset = static_cast<std::uint64_t>(first_frame_offset_);
  if (length > kMaxFrameLength || offset + static_cast<std::uint64_t>(length) > file_size_)
    return;

  // Fields beyond a short first frame read as zero.
  unsigned char frame[kMaxFrameLength] = {};
  if (!source.ReadAt(offset, frame, static_cast<std::size_t>(length)))
    return;
  const std::uint32_t byte_count = BigEndian32(frame + 48);
  const std::int64_t size_gap = static_cast<std::int64_t>(byte_count) + first_frame_offset_ + 128 -
                                static_cast<std::int64_t>(file_size_);
  const bool size_says_vbr = size_gap >= -100 && size_gap <= 100;
  std::int64_t duration_ms = 0;
  if (size_says_vbr || std::memcmp(frame + 36, "Xing", 4) == 0) {
    is_vbr_ = true;
    frame_count_ = BigEndian32(frame + 44);
    stream_bytes_ = byte_count;
    duration_ms = frame_count_ * 26;  // 26 ms per frame, whatever the sample rate
  } else if (std::memcmp(frame + 36, "Info", 4) == 0 && (BigEndian32(frame + 40) & 1) != 0 &&
             layer_ == 3) {
    // The "Info" frame an encoder puts before constant-rate audio holds no sound, and is often
    // written at a lower bit rate than the audio (ffmpeg picks the smallest that fits): the
    // frame count it gives is the length, where the first frame's bit rate would give double.
    frame_count_ = BigEndian32(frame + 44);
    const std::int64_t samples_per_frame = version_ == 1 ? 1152 : 576;
    duration_ms = static_cast<std::int64_t>(frame_count_) * samples_per_frame * 1000 / sample_rate_;
    stream_bytes_ = (BigEndian32(frame + 40) & 2) != 0
                        ? static_cast<std::int64_t>(byte_count)
                        : static_cast<std::int64_t>(file_size_) - first_frame_offset_;
    // The audio's own rate, for the properties; an implausible count keeps the header's.
    const std::int64_t audio_rate =
        duration_ms > 0 && stream_bytes_ > 0
            ? (stream_bytes_ * 8 * 1000 / duration_ms + 500) / 1000 * 1000
            : 0;
    if (audio_rate >= 8000 && audio_rate <= 640000)
      bit_rate_ = static_cast<int>(audio_rate);
  } else {
    // 126, not 128: whether an ID3v1 block ends the file is not looked at.
    stream_bytes_ = static_cast<std::int64_t>(file_size_) - first_frame_offset_ - 126;
    const double ms = static_cast<double>(stream_bytes_) / bit_rate_ * 8 * 1000;
    duration_ms = ms > 0 ? static_cast<std::int64_t>(ms) : 0;
  }
  duration_ = duration_ms * 10000;
}

}  // namespace miravon
