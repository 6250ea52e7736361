#include "core/lyrics/lrc_index.h"

#include <algorithm>
#include <limits>

#include "core/base/files.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Several tagged phrases written on one line (" [") become separate lines; then the text is
// split at CR, LF and CR LF.
std::vector<std::string_view> SplitLines(std::string_view text, std::string& storage) {
  storage.clear();
  storage.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == '[') {
      storage += "\n\r";
    } else {
      storage += text[i];
    }
  }
  std::vector<std::string_view> lines;
  const std::string_view all(storage);
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < all.size()) {
    const char c = all[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(all.substr(start, i - start));
      i += (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < all.size())
    lines.push_back(all.substr(start));
  return lines;
}

// Keeps only lines that look like time-tagged lyrics. The identification tags (ti, ar, al, by)
// and the offset tag have a letter before their colon and go.
bool IsTimedLine(std::string_view line) noexcept {
  if (line.empty() || line.front() != '[')
    return false;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon + 1 == line.size())
    return false;
  return IsDigit(line[colon - 1]);  // colon > 0: the line starts with "["
}

// Splits at sep, skipping empty pieces.
std::vector<std::string_view> SplitSkippingEmpty(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string_view::npos)
      end = text.size();
    if (end > start)
      pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

std::optional<std::int32_t> LrcTagTime(std::string_view piece) {
  std::vector<std::string_view> numbers = SplitSkippingEmpty(piece, ':');
  std::int64_t fraction = 0;
  if (!numbers.empty()) {
    std::string_view& last = numbers.back();
    const std::size_t dot = last.find('.');
    if (dot != std::string_view::npos) {
      const auto f = ParseInt32(last.substr(dot + 1));
      if (!f)
        return std::nullopt;
      fraction = *f;
      last = last.substr(0, dot);
    }
  }
  static constexpr std::int64_t kUnits[] = {3600000, 60000, 1000};
  std::int64_t time = fraction;
  if (!numbers.empty() && numbers.size() <= 3) {
    // The numbers are hours, minutes and seconds counted from the right.
    const std::size_t first_unit = 3 - numbers.size();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const auto n = ParseInt32(numbers[i]);
      if (!n)
        return std::nullopt;
      time += *n * kUnits[first_unit + i];
    }
  }
  // A time past 32 bits would wrap around into a meaningless position.
  if (time < std::numeric_limits<std::int32_t>::min() ||
      time > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(time);
}

std::string DecodeLrcBytes(std::string_view bytes) {
  auto cut_at_nul = [](std::string_view s) { return s.substr(0, s.find('\0')); };
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (utf16) {
    std::string text = DecodeTextFile(bytes);
    text.resize(cut_at_nul(text).size());
    return text;
  }
  return DecodeTextFile(cut_at_nul(bytes));
}

LrcTimeIndex ParseLrc(std::string_view text) {
  std::string storage;
  std::vector<std::string_view> lines = SplitLines(text, storage);
  std::erase_if(lines, [](std::string_view line) { return !IsTimedLine(line); });

  LrcTimeIndex index;
  std::vector<std::string_view> tag_parts;
  tag_parts.reserve(lines.size());
  index.texts_.reserve(lines.size());
  for (const std::string_view line : lines) {
    // The tags end at the last "]" that follows a digit, so a "]" inside the text stays text.
    std::size_t end = line.size();
    while (end > 1 && !(line[end - 1] == ']' && IsDigit(line[end - 2])))
      --end;
    if (end > 1) {
      index.texts_.push_back(std::string(line.substr(end)) + ' ');
      tag_parts.push_back(line.substr(0, end));
    } else {
      index.texts_.emplace_back(" ");
      tag_parts.push_back(line);
    }
  }

  std::string tags;
  for (std::size_t line = 0; line < tag_parts.size(); ++line) {
    tags.assign(tag_parts[line]);
    std::erase(tags, '[');
    for (const std::string_view piece : SplitSkippingEmpty(tags, ']')) {
      const auto time = LrcTagTime(piece);
      if (!time)
        break;  // the rest of this line's tags are skipped; earlier ones stay
      index.entries_.push_back({*time, static_cast<std::int32_t>(line)});
    }
  }
  // Stable: an entry goes after every entry of an equal time added before it.
  std::stable_sort(index.entries_.begin(), index.entries_.end(),
                   [](const LrcEntry& a, const LrcEntry& b) { return a.time < b.time; });
  return index;
}

LrcTimeIndex LoadLrcFile(const std::string& path) {
  const auto bytes = ReadFileHead(path, kMaxLrcFileBytes + 1);
  if (!bytes || bytes->size() > kMaxLrcFileBytes)
    return {};
  return ParseLrc(DecodeLrcBytes(*bytes));
}

LrcTimeIndex LrcTimeIndex::FromTimedLines(std::vector<std::pair<std::int32_t, std::string>> lines) {
  LrcTimeIndex index;
  index.texts_.reserve(lines.size());
  index.entries_.reserve(lines.size());
  for (auto& line : lines) {
    index.entries_.push_back({line.first, static_cast<std::int32_t>(index.texts_.size())});
    index.texts_.push_back(std::move(line.second));
    index.texts_.back() += ' ';
  }
  std::stable_sort(index.entries_.begin(), index.entries_.end(),
                   [](const LrcEntry& a, const LrcEntry& b) { return a.time < b.time; });
  return index;
}

LrcTimeIndex LrcTimeIndex::Unsynchronised(const std::vector<std::string>& lines) {
  LrcTimeIndex index;
  index.synchronised_ = false;
  index.texts_.reserve(lines.size());
  index.entries_.reserve(lines.size());
  for (const std::string& line : lines) {
    index.entries_.push_back({0, static_cast<std::int32_t>(index.texts_.size())});
    index.texts_.push_back(line + ' ');
  }
  return index;
}

int LrcTimeIndex::CurrentEntry(std::int64_t position_ms) const noexcept {
  const auto n = static_cast<std::ptrdiff_t>(entries_.size());
  if (n == 0)
    return -1;
  if (!synchronised_)
    return 0;
  if (n == 1 || position_ms < entries_[1].time)
    return 0;
  // The last entry whose time is not after the position; it is at least entry 1 here.
  const auto after = std::upper_bound(
      entries_.begin(), entries_.end(), position_ms,
      [](std::int64_t p, const LrcEntry& e) { return p < static_cast<std::int64_t>(e.time); });
  return static_cast<int>((after - entries_.begin()) - 1);
}

const std::string& LrcTimeIndex::EntryText(int entry) const noexcept {
  static const std::string kNone;
  if (entry < 0 || static_cast<std::size_t>(entry) >= entries_.size())
    return kNone;
  return texts_[static_cast<std::size_t>(entries_[static_cast<std::size_t>(entry)].line)];
}

}  // namespace miravon
