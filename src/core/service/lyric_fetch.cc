/*
 * Fetches lyrics and saves them as a .lrc file in the lyrics folder, returning its path or an
 * empty string. Two routes exist: by a given address, whose UTF-8 body is stored as UTF-16 text,
 * and by song id from the service, whose text is stored with CR LF line ends. Each route cleans
 * the display name its own way before using it as the file name, and any exception inside either
 * route becomes an empty result.
 */
#include "core/service/lyric_fetch.h"

#include <exception>

#include "core/base/files.h"
#include "core/service/reply_parsers.h"
#include "core/service/url_encode.h"
#include "core/text/encoding.h"

namespace miravon {
namespace {

bool IsControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// Every line, the last included, ends in CR LF.
std::string JoinCrLf(std::string_view text) {
  std::string out;
  for (const std::string& line : SplitReplyLines(text)) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// A cleaned name that still could not name a file of its own is refused.
bool UsableName(const std::string& name) {
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

std::string LyricByIdUrl(std::string_view service_host, std::string_view song_id) {
  return ServiceUrl(service_host, "/servlet/Lrc?t=lrc&s=" + UrlEncode(song_id));
}

std::string CleanLyricNameForAddress(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // For example "A/B?" becomes "A-B ", while control characters are dropped.
    if (c == '\\' || c == '/')
      out.push_back('-');
    else if (c == '?' || c == '"')
      out.push_back(' ');
    else if (!IsControl(c))
      out.push_back(c);
  }
  return out;
}

std::string CleanLyricNameForId(std::string_view name) {
  std::string out;
  // Separators, colons, quotes and control characters are dropped, so "A/B:C" becomes "ABC".
  for (const char c : name) {
    if (c != '/' && c != '\\' && c != ':' && c != '"' && !IsControl(c))
      out.push_back(c);
  }
  return out;
}

std::string LyricFileUtf16(std::string_view text) {
  // The lines are joined with CR LF, converted from UTF-8 to UTF-16, and two marker bytes are put
  // in front.
  return "\xFF\xFE" + Utf8ToUtf16(JoinCrLf(text), true);
}

std::string LyricFileText(std::string_view text) {
  return JoinCrLf(text);
}

std::string FetchLyricsByAddress(const HttpGetBytes& get, const std::string& address,
                                 std::string_view display_name, const std::string& lyrics_folder) {
  try {
    const std::string name = CleanLyricNameForAddress(display_name);
    if (!UsableName(name))
      return {};
    const std::string body = get(address);
    // An empty, oversized or non-UTF-8 body is refused before any folder is made, so nothing is
    // written.
    if (body.empty() || body.size() > kMaxReplyBytes || !IsValidUtf8(body))
      return {};
    if (!CreateFolderPath(lyrics_folder))
      return {};
    std::string path = lyrics_folder + name + ".lrc";
    // The address route always fetches and replaces any file of the same name.
    WriteFileAtomically(path, LyricFileUtf16(body));
    return path;
  } catch (const std::exception&) {
    return {};
  }
}

std::string FetchLyricsById(const PageTextLoader& load, std::string_view service_host,
                            std::string_view song_id, std::string_view song_name,
                            const std::string& lyrics_folder) {
  try {
    const std::string name = CleanLyricNameForId(song_name);
    if (!UsableName(name))
      return {};
    std::string path = lyrics_folder + name + ".lrc";
    // An existing file is returned without the network, even when song_id is empty.
    if (FileExists(path))
      return path;
    if (song_id.empty())
      return {};
    const std::string text = load(LyricByIdUrl(service_host, song_id));
    // Unlike the address route, this text is not checked for valid UTF-8 before writing.
    if (text.empty() || text.size() > kMaxReplyBytes)
      return {};
    if (!CreateFolderPath(lyrics_folder))
      return {};
    WriteFileAtomically(path, LyricFileText(text));
    return path;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace miravon
