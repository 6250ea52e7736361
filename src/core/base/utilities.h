// Small shared services: file-type tests by name and by content, folder listings, time
// formatting and parsing, a timed pause, the two message boxes and a few text and file helpers.
// (Downloading a file to a path, DownloadToFile, is the HTTP client's: core/service/http_client.h.)
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

inline constexpr char kInfoCaption[] = "Miravon提示";

// The information box (OK button) and the OK/Cancel question, both with the program's caption.
// Return the pressed button (OK is 1).
int ShowInfo(const std::string& text);
int AskOkCancel(const std::string& text);

// Substring tests against ".mp3,.wma" and ".wav,.avi,.wmv,.rm,.rmvb,.vod", ignoring case; false
// for a blank name. (So "a.mp3.txt" counts as audio and a WAV file counts as video.) A name
// ending in another song format's extension (".flac", ".opus"... see song_formats.h) is audio.
bool IsAudioFile(std::string_view name) noexcept;
bool IsVideoFile(std::string_view name) noexcept;

// True when the file starts with the ASF header object GUID (WMA and WMV files); false when it
// cannot be read.
bool IsAsfFile(const std::string& path) noexcept;

// False when the file does not exist; true when it cannot be opened for reading and writing or
// another process holds a lock on it.
bool IsFileLocked(const std::string& path) noexcept;

// True when some network interface other than loopback is up and has an address.
bool IsInternetConnected() noexcept;

// Blocks the calling thread for ms milliseconds.
void WaitMs(std::uint32_t ms);

// The bytes from the stream's position to its end, as UTF-8 text; empty when they are not
// valid UTF-8 or cannot be read.
std::string Utf8StreamToText(std::istream& stream) noexcept;

class TimeTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "m:s", "h:m:s" or "s" with an optional ".ms" on the last piece ("00:05.30" is 5030 ms); 0
// when the text has no ":". Throws TimeTextError for a piece that is not an integer.
std::int64_t TimeTextToMs(std::string_view text);

// The file name without folder and without the part from its last "." on; empty when the name
// has no ".".
std::string FileTitle(std::string_view path);

// (|s| mod 3600) / 60 and |s| mod 60 as "MM:SS"; hours are dropped.
std::string FormatMinSec(std::int64_t seconds);

// Appends folder + name for every entry of the folder (one level) whose upper-cased name
// contains ".MP3", ".WAV" or ".WMA" or ends in another song format's extension (audio), or
// contains ".AVI" or ".WMV" (video), in the order the file
// system returns them; then lets pending window events run.
void ListAudioFiles(std::string folder, std::vector<std::string>& list);
void ListVideoFiles(std::string folder, std::vector<std::string>& list);

// The text before the first "?", or all of it.
std::string StripQuery(std::string_view url);

}  // namespace miravon
