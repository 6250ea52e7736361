/*
 * Reads M3U, M3U8 and PLS playlist files into ListFileEntry rows and writes rows back out as M3U8.
 * ParseListFile decodes the bytes and drops a UTF-8 byte order mark. It then chooses the PLS
 * reader by extension or a leading "[playlist]", and the M3U reader otherwise. Both readers split
 * the text with Lines and pass each song reference to Resolve along with the list's own folder.
 * Entries whose reference resolves to nothing are dropped, and each reader keeps at most
 * kMaxEntries.
 */
#include "core/library/list_file.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Entries past this cap are dropped without a message.
constexpr std::size_t kMaxEntries = 100000;

std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  // A trailing '\r' is stripped too, for lines of files with mixed line ends.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // '%' needs two more characters; otherwise, or when they are not hex digits, it is kept
    // literally ("%4", "%zz").
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]);
      const int lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string FolderOfList(std::string_view list_path) {
  // The folder keeps its trailing slash so Resolve can append a relative path; a list path without
  // '/' gives an empty folder, and relative entries are then dropped.
  const std::size_t slash = list_path.rfind('/');
  return slash == std::string_view::npos ? std::string()
                                         : std::string(list_path.substr(0, slash + 1));
}

// The entry's path, or empty when it is left out.
std::string Resolve(std::string_view reference, const std::string& folder) {
  if (reference.empty())
    return {};
  if (StartsWithIgnoreCase(reference, "http://") || StartsWithIgnoreCase(reference, "https://"))
    return std::string(reference);
  std::string path;
  if (StartsWithIgnoreCase(reference, "file://")) {
    std::string_view rest = reference.substr(7);
    if (StartsWithIgnoreCase(rest, "localhost/"))
      rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/')
      return {};  // a file on another host
    path = PercentDecoded(rest);
  } else {
    if (reference.find("://") != std::string_view::npos)
      return {};  // another scheme
    if (reference.size() >= 2 && reference[1] == ':')
      return {};  // a Windows drive: nowhere here
    path = std::string(reference);
    // Backslashes become slashes before joining, so with folder "/lists/" the entry "sub\a.mp3"
    // gives "/lists/sub/a.mp3".
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.front() != '/') {
      if (folder.empty())
        return {};
      path = folder + path;
    }
  }
  // Catches a NUL produced by "%00" in a file address.
  if (path.find('\0') != std::string::npos)
    return {};
  // Folds "." and ".." lexically, without touching the disk: "/lists/../a.mp3" gives "/a.mp3".
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  if (normal.empty() || normal.back() == '/')
    return {};  // a folder, not a song
  return normal;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  // The "<=" yields a final empty line after a trailing break, and one empty line for empty text.
  // "\r\n" counts as one break, and a lone '\r' or '\n' counts as one each.
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
      end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    pos = end + 1;
  }
  return lines;
}

std::int64_t LengthValue(std::string_view text) {
  text = TrimLine(text);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // Unknown gives -1: empty, non-digit or negative text. At most nine digits keeps the value below
  // 10^9.
  if (text.empty() || text.size() > 9)
    return -1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      return -1;
    value = value * 10 + (c - '0');
  }
  return negative ? -1 : value;
}

std::vector<ListFileEntry> ParseM3u(std::string_view text, const std::string& folder) {
  std::vector<ListFileEntry> entries;
  ListFileEntry pending;
  for (std::string_view line : Lines(text)) {
    line = TrimLine(line);
    if (line.empty())
      continue;
    if (line.front() == '#') {
      // "#EXTINF:215,Song" gives 215 and "Song"; without a comma the whole rest is read as the
      // length and the title is empty. Other '#' lines are ignored.
      if (StartsWithIgnoreCase(line, "#EXTINF:")) {
        const std::string_view info = line.substr(8);
        const std::size_t comma = info.find(',');
        pending.length_s = LengthValue(info.substr(0, comma));
        pending.title = comma == std::string_view::npos
                            ? std::string()
                            : std::string(TrimLine(info.substr(comma + 1)));
      }
      continue;
    }
    pending.path = Resolve(line, folder);
    if (!pending.path.empty() && entries.size() < kMaxEntries)
      entries.push_back(pending);
    // Reset after every path line, kept or not, so an #EXTINF applies only to the next path line.
    pending = ListFileEntry();
  }
  return entries;
}

std::vector<ListFileEntry> ParsePls(std::string_view text, const std::string& folder) {
  // Keyed by number, so entries come out in numeric order whatever order the lines have; a
  // repeated key overwrites the earlier value.
  std::map<long, ListFileEntry> by_number;
  for (std::string_view line : Lines(text)) {
    line = TrimLine(line);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      continue;
    const std::string key = ToUpperAscii(TrimLine(line.substr(0, eq)));
    const std::string_view value = TrimLine(line.substr(eq + 1));
    std::size_t digits = key.size();
    while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9')
      --digits;
    // Keys without trailing digits ("NumberOfEntries", "Version") are skipped, and so are keys
    // with more than six digits, which keeps stol in range.
    if (digits == key.size() || key.size() - digits > 6)
      continue;
    const long number = std::stol(key.substr(digits));
    const std::string name = key.substr(0, digits);
    if (name != "FILE" && name != "TITLE" && name != "LENGTH")
      continue;
    // At the cap, new numbers are ignored while numbers already seen still take their fields.
    if (by_number.size() >= kMaxEntries && by_number.count(number) == 0)
      continue;
    ListFileEntry& entry = by_number[number];
    if (name == "FILE")
      entry.path = Resolve(value, folder);
    else if (name == "TITLE")
      entry.title = std::string(value);
    else
      entry.length_s = LengthValue(value);
  }
  std::vector<ListFileEntry> entries;
  for (auto& [number, entry] : by_number) {
    // Numbers that have a title or length but no usable File line are dropped.
    if (!entry.path.empty())
      entries.push_back(std::move(entry));
  }
  return entries;
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\n', ' ');
  std::replace(out.begin(), out.end(), '\r', ' ');
  return out;
}

}  // namespace

std::vector<ListFileEntry> ParseListFile(std::string_view bytes, std::string_view list_path) {
  // An oversized file gives the same empty result as a list with no entries.
  if (bytes.size() > kMaxListFileBytes)
    return {};
  std::string text = DecodeTextFile(bytes);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text.erase(0, 3);
  const std::string folder = FolderOfList(list_path);
  const bool pls = EndsWithIgnoreCase(list_path, ".pls") ||
                   StartsWithIgnoreCase(TrimLine(text.substr(0, 64)), "[playlist]");
  return pls ? ParsePls(text, folder) : ParseM3u(text, folder);
}

std::string WriteM3u8(const std::vector<ListFileEntry>& entries) {
  std::string out = "#EXTM3U\n";
  for (const ListFileEntry& entry : entries) {
    // A path with a line break would split into two lines of the file, so that entry is left out;
    // a title's breaks become spaces instead.
    if (entry.path.empty() || entry.path.find_first_of("\r\n") != std::string::npos)
      continue;
    out += "#EXTINF:" + std::to_string(entry.length_s < 0 ? -1 : entry.length_s) + "," +
           OneLine(entry.title) + "\n" + entry.path + "\n";
  }
  return out;
}

}  // namespace miravon
