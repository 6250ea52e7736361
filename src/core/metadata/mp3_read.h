// The MPEG audio frame reader: skips the ID3v2 tags at the start of an MP3 file, finds the
// first audio frame, decodes its header and works out the play length of the whole stream.
#pragma once

#include <cstdint>
#include <string>

#include "core/metadata/byte_source.h"

namespace miravon {

// How far past the leading tags the search looks for the first frame. A song's first frame
// follows its tags within bytes; a file with none in its first MiB (zeros, a video renamed .mp3)
// is not scanned to its end, which for a file of gigabytes froze the caller for seconds.
constexpr std::uint64_t kFrameSearchLimit = 1024 * 1024;

// Offset of the first frame header that the search accepts (leading ID3v2 tags skipped), or
// the source's size when there is none within kFrameSearchLimit bytes after the tags.
std::uint64_t FindFirstFrame(const ByteSource& source) noexcept;

// True for the first three bytes of a frame header that the search accepts: a sync byte, a
// second byte between 0xE2 and 0xFD and a third byte above 0x20.
constexpr bool IsAcceptedFrameStart(unsigned char b0, unsigned char b1, unsigned char b2) noexcept {
  return b0 == 0xFF && b1 >= 0xE2 && b1 <= 0xFD && b2 >= 0x21;
}

// Everything is worked out by the constructor, which never fails: a file that cannot be read,
// or holds no usable frame, leaves the values at what was found so far (at least all zero).
class TMP3Read {
 public:
  explicit TMP3Read(const std::string& file_name) noexcept;
  explicit TMP3Read(const ByteSource& source) noexcept;
  // For a caller that has already run FindFirstFrame on the same source.
  TMP3Read(const ByteSource& source, std::uint64_t first_frame_offset) noexcept;

  // Play length in units of 100 ns; 0 when unknown.
  std::int64_t Duration() const noexcept { return duration_; }
  std::int64_t FirstFrameOffset() const noexcept { return first_frame_offset_; }

  // The first frame's decoded header and the values behind the duration.
  std::uint64_t file_size() const noexcept { return file_size_; }
  std::uint32_t header() const noexcept { return header_; }
  int version() const noexcept { return version_; }  // 1, 2, 25 (MPEG-2.5), 0 reserved
  int layer() const noexcept { return layer_; }      // 1, 2, 3; 0 reserved
  bool has_crc() const noexcept { return has_crc_; }
  int padding() const noexcept { return padding_; }
  int frame_length() const noexcept { return frame_length_; }
  int bit_rate() const noexcept { return bit_rate_; }        // bits per second
  int sample_rate() const noexcept { return sample_rate_; }  // hertz
  std::int64_t frame_count() const noexcept { return frame_count_; }
  bool is_vbr() const noexcept { return is_vbr_; }
  std::int64_t stream_bytes() const noexcept { return stream_bytes_; }

  static constexpr int kMaxFrameLength = 8192;

 private:
  void Analyse(const ByteSource& source, std::uint64_t first_frame_offset) noexcept;
  void DecodeHeader() noexcept;
  void ComputeDuration(const ByteSource& source) noexcept;

  std::uint64_t file_size_ = 0;
  std::uint32_t header_ = 0;
  int version_ = 0;
  int layer_ = 0;
  bool has_crc_ = false;
  int padding_ = 0;
  int frame_length_ = 0;
  int bit_rate_ = 0;
  int sample_rate_ = 0;
  std::int64_t frame_count_ = 0;
  bool is_vbr_ = false;
  std::int64_t stream_bytes_ = 0;
  std::int64_t duration_ = 0;
  std::int64_t first_frame_offset_ = 0;
};

}  // namespace miravon
