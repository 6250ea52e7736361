/*
 * Turns a CUE sheet's bytes into its audio tracks in two passes. The first pass reads the decoded
 * lines: FILE sets the file that later TRACK and INDEX lines belong to, and a Building entry
 * collects each track until the next TRACK checks that it got its INDEX 01. The second pass drops
 * pregaps that lie in another file, takes each end from the next track's start in the same file,
 * and removes non-audio tracks. Any refusal stops at once with a line-numbered message.
 */
#include "core/metadata/cue_sheet.h"

#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// The words of a line: bare words and "quoted strings" (quotes removed; an unclosed quote runs
// to the end of the line).
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
      ++pos;
    if (pos >= line.size())
      break;
    if (line[pos] == '"') {
      const std::size_t end = line.find('"', pos + 1);
      // With no closing quote, npos as the length takes the rest of the line; a "" gives an empty
      // word, which FILE refuses.
      words.emplace_back(line.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1));
      pos = end == std::string_view::npos ? line.size() : end + 1;
    } else {
      std::size_t end = pos;
      // A bare word ends only at a blank, so a quote inside it stays part of the word.
      while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
      words.emplace_back(line.substr(pos, end - pos));
      pos = end;
    }
  }
  return words;
}

// At most six digits, so the value cannot overflow an int; leading zeros are accepted ("01" is 1).
std::optional<int> SmallNumber(std::string_view text, int max) {
  if (text.empty() || text.size() > 6)
    return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max)
    return std::nullopt;
  return value;
}

// "mm:ss:ff" in milliseconds (minutes may exceed 99 in long files).
std::optional<std::int64_t> CueTime(std::string_view text) {
  const std::size_t a = text.find(':');
  const std::size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
  // Fewer than two colons is refused; a third colon lands in the frames part and fails its digit
  // test.
  if (b == std::string_view::npos)
    return std::nullopt;
  const auto minutes = SmallNumber(text.substr(0, a), 99999);
  const auto seconds = SmallNumber(text.substr(a + 1, b - a - 1), 59);
  const auto frames = SmallNumber(text.substr(b + 1), 74);
  if (!minutes || !seconds || !frames)
    return std::nullopt;
  // Counted in 64 bits because 99999 minutes in frames times 1000 exceeds an int. Example
  // "03:25:50": (3*60+25)*75+50 = 15425 frames, and 15425000/75 = 205666 ms.
  const std::int64_t total_frames = (std::int64_t{*minutes} * 60 + *seconds) * 75 + *frames;
  return total_frames * 1000 / 75;
}

// A track while its lines are read: pregap_file is the FILE current at its INDEX 00, has_start
// records INDEX 01, and audio is false when the TRACK's type word is not AUDIO.
struct Building {
  CueTrack track;
  std::string pregap_file;
  bool has_start = false;
  bool audio = true;
};

std::optional<CueSheet> Fail(CueError* error, int line, const std::string& why) {
  if (error != nullptr)
    error->message = "line " + std::to_string(line) + ": " + why;
  return std::nullopt;
}

}  // namespace

std::optional<CueSheet> ParseCueSheet(std::string_view bytes, CueError* error) {
  if (bytes.size() > kMaxCueSheetBytes)
    return Fail(error, 0, "the sheet is too large");
  std::string text = DecodeTextFile(bytes);
  // A byte-order mark left at the front of the decoded text would stick to the first command and
  // stop it matching.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text.erase(0, 3);

  CueSheet sheet;
  std::vector<Building> tracks;
  std::string file;
  int line_number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos)
      end = text.size();
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    // CR, LF and CRLF each end exactly one line, so the line numbers in messages match the sheet's
    // lines.
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
      ++pos;
    ++line_number;
    const std::vector<std::string> words = Words(line);
    if (words.empty())
      continue;
    const std::string command = ToUpperAscii(words[0]);
    // Taken before the command is handled, so for TRACK this is still the previous track.
    Building* current = tracks.empty() ? nullptr : &tracks.back();
    if (command == "FILE") {
      if (words.size() < 2 || words[1].empty())
        return Fail(error, line_number, "FILE without a name");
      file = words[1];
    } else if (command == "TRACK") {
      const auto number = words.size() >= 2 ? SmallNumber(words[1], 99) : std::nullopt;
      if (!number || *number == 0)  // tracks are numbered from 1
        return Fail(error, line_number, "TRACK without a number");
      if (file.empty())
        return Fail(error, line_number, "TRACK before any FILE");
      if (current != nullptr && *number <= current->track.number)
        return Fail(error, line_number, "track numbers do not increase");
      if (current != nullptr && !current->has_start)
        return Fail(error, line_number, "a track without INDEX 01");
      Building next;
      next.track.number = *number;
      next.track.file = file;
      // Only PERFORMER lines before the first TRACK set the sheet's performer; later ones go to
      // the current track.
      next.track.performer = sheet.performer;
      // A track of another type is kept through parsing and the end pass, so it still takes part
      // in the checks, and is dropped only afterwards.
      next.audio = words.size() < 3 || EqualsIgnoreCase(words[2], "AUDIO");
      tracks.push_back(std::move(next));
    } else if (command == "INDEX") {
      if (current == nullptr)
        return Fail(error, line_number, "INDEX outside a track");
      const auto number = words.size() >= 3 ? SmallNumber(words[1], 99) : std::nullopt;
      const auto time = words.size() >= 3 ? CueTime(words[2]) : std::nullopt;
      if (!number || !time)
        return Fail(error, line_number, "INDEX without a number and an mm:ss:ff time");
      // INDEX 02 to 99 are accepted and ignored; a repeated INDEX 01 replaces the earlier one.
      if (*number == 0) {
        current->track.pregap_ms = *time;
        current->pregap_file = file;
      } else if (*number == 1) {
        current->track.start_ms = *time;
        current->track.file = file;  // a FILE between INDEX 00 and 01 moves the track
        current->has_start = true;
      }
    } else if (command == "TITLE" || command == "PERFORMER") {
      const std::string value = words.size() >= 2 ? words[1] : std::string();
      if (current == nullptr) {
        (command == "TITLE" ? sheet.title : sheet.performer) = value;
      } else {
        (command == "TITLE" ? current->track.title : current->track.performer) = value;
      }
    }
    // REM, CATALOG, ISRC, FLAGS, PREGAP, POSTGAP, SONGWRITER, CDTEXTFILE: nothing to list.
  }
  if (!tracks.empty() && !tracks.back().has_start)
    return Fail(error, line_number, "a track without INDEX 01");

  for (std::size_t i = 0; i < tracks.size(); ++i) {
    Building& b = tracks[i];
    // A pregap recorded in another file than the one holding INDEX 01 is not kept for this track.
    if (b.pregap_file != b.track.file)
      b.track.pregap_ms = -1;
    // The next entry may be a non-audio track, and its start still ends this one; across a change
    // of file, end_ms stays -1.
    if (i + 1 < tracks.size() && tracks[i + 1].track.file == b.track.file) {
      b.track.end_ms = tracks[i + 1].track.start_ms;
      if (b.track.end_ms <= b.track.start_ms)
        return Fail(error, 0,
                    "track " + std::to_string(tracks[i + 1].track.number) +
                        " starts before the one before it ends");
    }
  }
  for (Building& b : tracks) {
    if (b.audio)
      sheet.tracks.push_back(std::move(b.track));
  }
  if (sheet.tracks.empty())
    return Fail(error, line_number, "no audio track");
  return sheet;
}

// Example: a track from 205666 ms to the end of a 300000 ms file lasts 94334 ms; an unknown file
// length (-1), or one not past the start, gives -1.
std::int64_t CueTrackLengthMs(const CueTrack& track, std::int64_t file_length_ms) noexcept {
  if (track.end_ms >= 0)
    return track.end_ms - track.start_ms;
  if (file_length_ms <= track.start_ms)
    return -1;
  return file_length_ms - track.start_ms;
}

}  // namespace miravon
