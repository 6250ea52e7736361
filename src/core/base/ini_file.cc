/*
 * Parses INI text into a list of Line records, each keeping the line's original text next to its
 * parsed section or key. Because Serialize writes those texts back, an edit changes only the lines
 * it rewrites. Load reads the file and marks it as existing, and Parse splits and classifies the
 * lines. Readers and writers find a section with FindSection and bound it with SectionEnd, then
 * work only inside that range. UpdateIniFile chains Load, an edit callback and an atomic write.
 */
#include "core/base/ini_file.h"

#include <unistd.h>

#include <algorithm>

#include "core/base/files.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {

IniFile IniFile::Load(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes)
    return IniFile{};
  IniFile ini = Parse(*bytes);
  // Only Load sets exists_, and Parse alone leaves it false. UpdateIniFile relies on this to tell
  // a file that was read from one that was not.
  ini.exists_ = true;
  return ini;
}

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  const std::string text = DecodeTextFile(bytes);
  // A single CR LF anywhere makes Serialize end every line with CR LF. Otherwise newline_ stays
  // "\n", so a file with mixed endings comes back with one kind.
  if (text.find("\r\n") != std::string::npos)
    ini.newline_ = "\r\n";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = text.size();
    ini.lines_.push_back(ParseLine(text.substr(start, end - start)));
    // A CR LF pair, a lone CR or a lone LF ends a line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    // For "a\r\nb\n", the first end is 1 and is bumped to 2, so the next line starts at 3. A final
    // break adds no empty trailing line.
    start = end + 1;
  }
  return ini;
}

IniFile::Line IniFile::ParseLine(std::string text) {
  Line line;
  const std::string_view trimmed = TrimBlanks(text);
  if (!trimmed.empty() && trimmed.front() == '[') {
    const std::size_t close = trimmed.find(']');
    // A "[" without a "]" gives a line with neither flag, which keeps its text but is never
    // matched.
    if (close != std::string_view::npos) {
      line.is_section = true;
      line.section = std::string(TrimBlanks(trimmed.substr(1, close - 1)));
    }
  } else if (!trimmed.empty() && trimmed.front() != ';') {
    // The first "=" splits the line, so "a = b = c" gives key "a" and value "b = c". A line
    // starting with "=" is not a key.
    const std::size_t eq = trimmed.find('=');
    if (eq != std::string_view::npos && eq > 0) {
      line.is_key = true;
      line.key = std::string(TrimBlanks(trimmed.substr(0, eq)));
      line.value = std::string(TrimBlanks(trimmed.substr(eq + 1)));
    }
  }
  // The untrimmed text is kept so that Serialize reproduces indentation and spacing.
  line.text = std::move(text);
  return line;
}

std::size_t IniFile::FindSection(std::string_view section) const {
  // The first matching section wins, so any later section of the same name is invisible to every
  // reader and writer.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].is_section && EqualsIgnoreCase(lines_[i].section, section))
      return i;
  }
  return std::string::npos;
}

std::size_t IniFile::SectionEnd(std::size_t section_index) const {
  // A section runs up to the next section line or the end of the file, and its comments and blank
  // lines are included.
  std::size_t i = section_index + 1;
  while (i < lines_.size() && !lines_[i].is_section)
    ++i;
  return i;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const std::size_t s = FindSection(section);
  if (s == std::string::npos)
    return std::nullopt;
  const std::size_t end = SectionEnd(s);
  // Lines before the first section line belong to no section and are never found.
  for (std::size_t i = s + 1; i < end; ++i) {
    if (lines_[i].is_key && EqualsIgnoreCase(lines_[i].key, key))
      return lines_[i].value;
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  auto value = Find(section, key);
  return value ? std::move(*value) : std::string(fallback);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const {
  const auto value = Find(section, key);
  if (!value)
    return fallback;
  return ParseInt32(*value).value_or(fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  const auto value = Find(section, key);
  if (!value)
    return fallback;
  const auto number = ParseInt32(*value);
  // "0" gives false, "7" gives true, and a value that ParseInt32 rejects, such as "yes", gives the
  // fallback.
  return number ? *number != 0 : fallback;
}

bool IniFile::HasSection(std::string_view section) const {
  return FindSection(section) != std::string::npos;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> out;
  for (const auto& line : lines_) {
    // Sections are listed in file order with any duplicates.
    if (line.is_section)
      out.push_back(line.section);
  }
  return out;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> out;
  const std::size_t s = FindSection(section);
  if (s == std::string::npos)
    return out;
  const std::size_t end = SectionEnd(s);
  for (std::size_t i = s + 1; i < end; ++i) {
    if (lines_[i].is_key)
      out.push_back(lines_[i].key);
  }
  return out;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string clean(TrimBlanks(value));
  std::replace_if(
      clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');

  // A new section is appended at the end. A blank line is put before it unless the file is empty
  // or already ends in a blank line.
  std::size_t s = FindSection(section);
  if (s == std::string::npos) {
    if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty())
      lines_.push_back(Line{});
    // The section line is built through ParseLine so that it carries the same flags as a loaded
    // one.
    lines_.push_back(ParseLine("[" + std::string(section) + "]"));
    s = lines_.size() - 1;
  }
  const std::size_t end = SectionEnd(s);
  std::size_t insert_at = s + 1;
  for (std::size_t i = s + 1; i < end; ++i) {
    if (!lines_[i].is_key)
      continue;
    if (EqualsIgnoreCase(lines_[i].key, key)) {
      // The key keeps its stored spelling, but the line is rewritten as "key=value", which drops
      // its old spacing. Only the first match changes.
      lines_[i] = ParseLine(lines_[i].key + "=" + clean);
      return;
    }
    // insert_at follows the last key line, so for "[A]", "k=1", "" a new key goes to index 2,
    // ahead of the blank line.
    insert_at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                ParseLine(std::string(key) + "=" + clean));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Serialize() const {
  std::string out;
  // Every line gets a newline, including the last one, even if the file had none at the end.
  for (const auto& line : lines_)
    out += line.text + newline_;
  return out;
}

bool UpdateIniFile(const std::string& path, mode_t new_mode,
                   const std::function<void(IniFile&)>& edit) noexcept {
  try {
    IniFile ini = IniFile::Load(path);
    // A file that exists but cannot be read must not be replaced by the edit alone.
    if (!ini.exists() && ::access(path.c_str(), F_OK) == 0)
      return false;
    edit(ini);
    WriteFileAtomically(path, ini.Serialize(), new_mode);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace miravon
