// The LRC time index: the lyric texts of an LRC file and its (time, line) entries sorted by
// time, with the rule that names the current entry for a play position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace miravon {

// Larger files give no lyrics: no real lyric comes near this, and the whole file is read into
// memory.
inline constexpr std::size_t kMaxLrcFileBytes = std::size_t{1} << 20;

struct LrcEntry {
  std::int32_t time = 0;  // milliseconds
  std::int32_t line = 0;  // index into the lyric texts

  bool operator==(const LrcEntry&) const = default;
};

class LrcTimeIndex {
 public:
  LrcTimeIndex() = default;

  // One text per kept line, in file order: the text after the line's time tags and one space,
  // or a single space when the line has no text.
  const std::vector<std::string>& LyricTexts() const noexcept { return texts_; }
  // Sorted by time; entries with equal times keep the order in which they were added.
  const std::vector<LrcEntry>& Entries() const noexcept { return entries_; }
  bool empty() const noexcept { return entries_.empty(); }

  // The current entry for a play position, or -1 when there are no entries. The first entry is
  // current from the start of the song; among entries with equal times the last one wins. A
  // lyric without times stays at its first entry, so it is shown from its top and never moves.
  int CurrentEntry(std::int64_t position_ms) const noexcept;
  // False for a lyric whose lines carry no times (Unsynchronised).
  bool synchronised() const noexcept { return synchronised_; }

  // An index over lines that carry their own times (milliseconds), in any order: entries are
  // sorted by time, equal times keeping the given order. Texts get the trailing space ParseLrc
  // gives them.
  static LrcTimeIndex FromTimedLines(std::vector<std::pair<std::int32_t, std::string>> lines);
  // A lyric without times: one entry per line (time 0), shown statically from the first line.
  // An empty list gives an empty index.
  static LrcTimeIndex Unsynchronised(const std::vector<std::string>& lines);

  // The lyric text of an entry; empty for an index outside the entries.
  const std::string& EntryText(int entry) const noexcept;

 private:
  friend LrcTimeIndex ParseLrc(std::string_view text);
  std::vector<std::string> texts_;
  std::vector<LrcEntry> entries_;
  bool synchronised_ = true;
};

// The bytes of an LRC file as UTF-8 text: FF FE (or FE FF) starts UTF-16, EF BB BF starts
// UTF-8; other bytes are UTF-8 when valid, else GB18030. The text ends at its first NUL.
std::string DecodeLrcBytes(std::string_view bytes);

// Parses decoded LRC text. Malformed lines are dropped one by one; never throws on bad input.
LrcTimeIndex ParseLrc(std::string_view text);

// Reads, decodes and parses an LRC file. A missing, unreadable or oversized file gives an empty
// index.
LrcTimeIndex LoadLrcFile(const std::string& path);

// The time of one tag's content such as "01:02.50" ([m:]s with an optional ".F" added as
// milliseconds whatever its number of digits, or h:m:s), or nullopt when a number in it is not
// an integer or the time does not fit 32 bits.
std::optional<std::int32_t> LrcTagTime(std::string_view piece);

}  // namespace miravon
