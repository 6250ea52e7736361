/*
 * Turns the lyric a song's tag carries into an LrcTimeIndex and reads it off the main thread.
 * Container-tag songs give text, which is parsed as LRC or else split into static lines; ID3v2
 * songs give SYLT timed lines, used directly, or text. SongLyricReader clears waiting reads, posts
 * the new one to its serial queue, and hands the result to the main thread unless the job was
 * asked to stop.
 */
#include "core/lyrics/song_lyrics.h"

#include <utility>
#include <vector>

#include "core/base/song_formats.h"
#include "core/metadata/container_tags.h"
#include "core/metadata/id3v2.h"

namespace miravon {
namespace {

// Splits at CR, LF or CRLF; the loop also runs at i == size to keep the last piece. "a\r\nb\n"
// gives "a", "b", "" before blank lines are trimmed.
std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n')
      continue;
    lines.emplace_back(text.substr(start, i - start));
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  // Only spaces and tabs count as blank here.
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos)
    lines.pop_back();
  // Blank lines before the first line with text would only push the lyric down.
  std::size_t first = 0;
  while (first < lines.size() && lines[first].find_first_not_of(" \t") == std::string::npos)
    ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
  return lines;
}

}  // namespace

LrcTimeIndex LyricIndexFromText(std::string_view text) {
  // The text ends at its first NUL, as decoded LRC files do.
  text = text.substr(0, text.find('\0'));
  LrcTimeIndex timed = ParseLrc(text);
  // An empty parse means no line had a usable time tag.
  if (!timed.empty())
    return timed;
  return LrcTimeIndex::Unsynchronised(SplitTextLines(text));
}

LrcTimeIndex ReadSongLyrics(const std::string& path) noexcept {
  try {
    if (UsesContainerTags(path)) {
      const std::string text = ReadContainerLyrics(path);
      // Only container text is checked against the size limit here.
      if (text.size() > kMaxLrcFileBytes)
        return {};
      return LyricIndexFromText(text);
    }
    TID3v2 tag;
    if (!tag.Read(path))
      return {};
    const Id3v2Lyrics& lyrics = tag.lyrics();
    // SYLT timed lines take precedence over any lyric text in the same tag.
    if (!lyrics.timed_lines.empty())
      return LrcTimeIndex::FromTimedLines(lyrics.timed_lines);
    return LyricIndexFromText(lyrics.text);
  } catch (const std::exception&) {
    return {};
  }
}

SongLyricReader::SongLyricReader(MainThreadQueue& main, BackgroundRunner& runner,
                                 std::function<LrcTimeIndex(const std::string&)> read)
    : main_(main), read_(std::move(read)), reads_(runner) {}

// The queue's end drops the waiting read and waits for the running one.
SongLyricReader::~SongLyricReader() = default;

void SongLyricReader::Read(std::string path, Done done) {
  // Clear drops waiting reads; a running one finishes but is stopped from posting.
  reads_.Clear();  // only the latest song matters
  reads_.Post([this, path = std::move(path), done = std::move(done)](std::stop_token stop) mutable {
    LrcTimeIndex index = read_(path);
    // A stopped job drops its result, so done never runs after the reader is gone.
    if (stop.stop_requested())
      return;  // the reader or the program is going: nobody waits for this answer
    main_.Post(
        [done = std::move(done), index = std::move(index)]() mutable { done(std::move(index)); });
  });
}

}  // namespace miravon
