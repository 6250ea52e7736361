// The record of one song that the library, playback, sync and downloads pass around, with text
// fields whose byte widths are limits that never cut inside a UTF-8 character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text/encoding.h"

namespace miravon {

// A text of at most N bytes of UTF-8 held in place. Assigning a longer text keeps the longest
// prefix that fits without splitting a character, so the limit holds whatever is assigned; a
// text of exactly N bytes is kept whole. The unused bytes stay zero, as in a zero-filled record.
template <std::size_t N>
class FixedText {
  static_assert(N > 0 && N <= 0xFFFF, "the length must fit the size field");

 public:
  static constexpr std::size_t kCapacity = N;

  FixedText() noexcept = default;
  FixedText(std::string_view text) noexcept { Assign(text); }  // NOLINT: cuts like assignment
  FixedText& operator=(std::string_view text) noexcept {
    Assign(text);
    return *this;
  }
  FixedText& operator=(const std::string& text) noexcept { return *this = std::string_view(text); }
  FixedText& operator=(const char* text) noexcept { return *this = std::string_view(text); }

  std::string_view view() const noexcept { return {bytes_.data(), size_}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: reads like a string
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  void clear() noexcept { Assign({}); }

  friend bool operator==(const FixedText& a, const FixedText& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const FixedText& a, std::string_view b) noexcept { return a.view() == b; }

 private:
  void Assign(std::string_view text) noexcept {
    const std::string_view cut = CutUtf8(text, N);
    // memmove: the text may be this field's own bytes.
    if (!cut.empty())
      std::memmove(bytes_.data(), cut.data(), cut.size());
    std::memset(bytes_.data() + cut.size(), 0, N - cut.size());
    size_ = static_cast<std::uint16_t>(cut.size());
  }

  std::array<char, N> bytes_{};
  std::uint16_t size_ = 0;
};

// One song: a row of a stored list or of the now-playing table, a file of a folder, or a song
// of the online service. Zero-filled when created.
struct TSongRecord {
  std::int32_t Id = 0;  // the row id, or a negative temporary number for a song without a row
  FixedText<256> FileName;
  FixedText<256> MusicName;
  FixedText<256> FilePath;  // local path or URL; the identity of a song within a queue
  FixedText<21> MusicType;
  FixedText<101> Singers;
  FixedText<101> Disc;
  FixedText<101> Pop;
  FixedText<256> LrcFile;
  std::int32_t MusicLength = 0;  // whole seconds, 0 when unknown
  std::int32_t Speed = 0;
  void* ListItem = nullptr;  // the list row showing the record; not owned
};

// The texts of a song that a tag edit changes, as its rows and queue entries hold them.
struct TSongTags {
  std::string MusicName;  // title
  std::string Singers;    // artist
  std::string Disc;       // album
  std::string Pop;        // genre
};

// The record takes the tags (each cut to its field's width).
void ApplySongTags(TSongRecord& record, const TSongTags& tags) noexcept;

// A record made from its values, every field cut to its width.
TSongRecord MakeSongRecord(std::int32_t id, std::string_view file_name, std::string_view music_name,
                           std::string_view file_path, std::string_view music_type,
                           std::string_view singers, std::string_view disc, std::string_view pop,
                           std::string_view lrc_file, std::int32_t music_length,
                           std::int32_t speed);

// True when a song path is a URL of the online service: after trimming, it begins with "HTTP"
// in any letter case.
bool IsUrlPath(std::string_view path) noexcept;

}  // namespace miravon
