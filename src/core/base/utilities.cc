/*
 * Implements the helpers declared beside it: name tests that mix the historic substring marks with
 * the song-format table's last-extension rule, a header probe for ASF files, lock and network
 * probes through POSIX calls, time text parsing and formatting, and one-level folder listings that
 * pump pending window events after each scan. The two message boxes go through the current
 * prompter and return its answer unchanged. No function keeps state between calls.
 */
#include "core/base/utilities.h"

#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

#include "core/base/files.h"
#include "core/base/song_formats.h"
#include "core/ports/event_pump.h"
#include "core/ports/prompter.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Returns at the first part found anywhere in name, ignoring case, so "A.MP3.txt" matches ".mp3";
// a blank name returns false before any part is tried.
bool ContainsAnyOf(std::string_view name, std::initializer_list<std::string_view> parts) {
  if (TrimBlanks(name).empty())
    return false;
  for (const auto part : parts) {
    if (ContainsIgnoreCase(name, part))
      return true;
  }
  return false;
}

// Scans one folder level with readdir and appends folder plus entry name. The optional also test
// runs first as a whole-name check, then the upper-cased name is searched for each mark, so marks
// must be given in upper case. The continue and break push each entry at most once. A folder that
// cannot be opened adds nothing.
void ListFiles(std::string folder, std::vector<std::string>& list,
               std::initializer_list<std::string_view> marks,
               bool (*also)(std::string_view name) noexcept = nullptr) {
  folder = WithTrailingSlash(std::move(folder));
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      if (also != nullptr && also(name)) {
        list.push_back(folder + std::string(name));
        continue;
      }
      const std::string upper = ToUpperAscii(name);
      for (const auto mark : marks) {
        if (upper.find(mark) != std::string::npos) {
          list.push_back(folder + std::string(name));
          break;
        }
      }
    }
    ::closedir(dir);
  }
  // Runs after every listing, whether or not the folder opened, so pending window events are
  // handled between folders when a caller lists many in a row.
  WaitMs(2);
  ProcessPendingEvents();
}

// Turns every piece ParseInt32 rejects into a TimeTextError that quotes the piece, so "x" gives
// "'x' is not a valid integer value".
std::int64_t PieceToInt(std::string_view piece) {
  const auto value = ParseInt32(piece);
  if (!value)
    throw TimeTextError("'" + std::string(piece) + "' is not a valid integer value");
  return *value;
}

}  // namespace

int ShowInfo(const std::string& text) {
  return CurrentPrompter().Ask({kInfoCaption, text, PromptIcon::kInformation, PromptButtons::kOk});
}

int AskOkCancel(const std::string& text) {
  return CurrentPrompter().Ask(
      {kInfoCaption, text, PromptIcon::kInformation, PromptButtons::kOkCancel});
}

// WAV is left to the video test. The added formats count only by last extension, so "a.flac" is
// audio and "a.flac.txt" is not, while "a.mp3.txt" still is.
bool IsAudioFile(std::string_view name) noexcept {
  return ContainsAnyOf(name, {".mp3", ".wma"}) || HasAddedSongExtension(name);
}

bool IsVideoFile(std::string_view name) noexcept {
  return ContainsAnyOf(name, {".wav", ".avi", ".wmv", ".rm", ".rmvb", ".vod"});
}

bool IsAsfFile(const std::string& path) noexcept {
  // {75B22630-668E-11CF-A6D9-00AA0062CE6C} as stored: the first three fields little-endian.
  static constexpr std::array<unsigned char, 16> kAsfHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66,
                                                               0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA,
                                                               0x00, 0x62, 0xCE, 0x6C};
  try {
    // Reads only the first 16 bytes. A shorter file gives a shorter head and fails the size check,
    // and any exception from the read becomes false.
    const auto head = ReadFileHead(path, kAsfHeader.size());
    return head && head->size() == kAsfHeader.size() &&
           std::memcmp(head->data(), kAsfHeader.data(), kAsfHeader.size()) == 0;
  } catch (...) {
    return false;
  }
}

bool IsFileLocked(const std::string& path) noexcept {
  // A missing file is reported as not locked rather than as unopenable.
  if (::access(path.c_str(), F_OK) != 0)
    return false;
  // Failing to open for reading and writing, for example for lack of permission, counts as locked.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return true;
  // Linux has no sharing modes: a lock held by another process is what "in use" means here.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  // The zeroed probe covers the whole file, so F_OFD_GETLK reports whether a write lock anywhere
  // in it would conflict; l_type comes back F_UNLCK when none would.
  const bool record_locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  // A failing non-blocking exclusive flock means another open description holds a flock. On
  // success the probe's own lock is released at once.
  const bool file_locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!file_locked)
    ::flock(fd, LOCK_UN);
  ::close(fd);
  return record_locked || file_locked;
}

bool IsInternetConnected() noexcept {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0)
    return false;
  bool connected = false;
  // Stops at the first interface that is up, running and not loopback, and has an IPv4 or IPv6
  // address; entries without an address are skipped.
  for (const ifaddrs* a = list; a && !connected; a = a->ifa_next) {
    connected = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
                !(a->ifa_flags & IFF_LOOPBACK) &&
                (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
  }
  ::freeifaddrs(list);
  return connected;
}

void WaitMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Utf8StreamToText(std::istream& stream) noexcept {
  try {
    // Reads from the current position to the end. bad() catches a read error, and any thrown
    // exception also yields an empty result.
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad() || !IsValidUtf8(bytes))
      return {};
    return bytes;
  } catch (...) {
    return {};
  }
}

// For example, "1:02:03.5" splits into "1", "02" and "03.5". The fraction "5" is read as the
// integer 5 ms, and the rest gives 3600000 + 120000 + 3000, so the total is 3723005.
std::int64_t TimeTextToMs(std::string_view text) {
  if (text.find(':') == std::string_view::npos)
    return 0;
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(':', start);
    // When no colon is left, colon - start wraps around and substr takes the rest of the text as
    // the last piece.
    pieces.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos)
      break;
    start = colon + 1;
  }
  std::int64_t ms = 0;
  // Only the last piece may carry a fraction; a dot in an earlier piece reaches PieceToInt and
  // throws.
  if (const std::size_t dot = pieces.back().find('.'); dot != std::string_view::npos) {
    ms = PieceToInt(pieces.back().substr(dot + 1));
    pieces.back() = pieces.back().substr(0, dot);
  }
  std::int64_t result;
  switch (pieces.size()) {
    case 2:
      result = PieceToInt(pieces[0]) * 60000 + PieceToInt(pieces[1]) * 1000;
      break;
    case 3:
      result = PieceToInt(pieces[0]) * 3600000 + PieceToInt(pieces[1]) * 60000 +
               PieceToInt(pieces[2]) * 1000;
      break;
    default:
      // Four or more pieces: the system's rule only covers up to hours; read the leading ones
      // as hours, minutes and seconds would misplace them, so refuse the text instead.
      throw TimeTextError("'" + std::string(text) + "' is not a valid time");
  }
  return result + ms;
}

// Only the last '/' and the last '.' of the name count: "/a/b.c.mp3" gives "b.c", while "/a.d/b"
// gives empty because the folder's dot is cut off first.
std::string FileTitle(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos)
    return {};
  return std::string(name.substr(0, dot));
}

// The sign is dropped and hours wrap away: 3725 seconds gives 3725 % 3600 = 125, which prints as
// "02:05".
std::string FormatMinSec(std::int64_t seconds) {
  const std::int64_t s = seconds < 0 ? -seconds : seconds;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2d:%.2d", static_cast<int>((s % 3600) / 60),
                static_cast<int>(s % 60));
  return buffer;
}

void ListAudioFiles(std::string folder, std::vector<std::string>& list) {
  // The marks are upper case because ListFiles upper-cases each name before searching.
  ListFiles(std::move(folder), list, {".MP3", ".WAV", ".WMA"}, &HasAddedSongExtension);
}

void ListVideoFiles(std::string folder, std::vector<std::string>& list) {
  ListFiles(std::move(folder), list, {".AVI", ".WMV"});
}

// With no '?' find returns npos, so substr keeps the whole url; "a?b?c" gives "a".
std::string StripQuery(std::string_view url) {
  return std::string(url.substr(0, url.find('?')));
}

}  // namespace miravon
