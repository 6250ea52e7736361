// The ID3v2 reader on any bytes (no crash, no read outside the input, UTF-8 out, the lyric frames
// too, and the lyric index made from them), and the writer on what was read: the tag it builds
// reads back with the same texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/lyrics/song_lyrics.h"
#include "core/metadata/byte_source.h"
#include "core/metadata/id3v2.h"
#include "core/metadata/id3v2_write.h"
#include "core/metadata/song_texts.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace miravon;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TID3v2 tag;
  const bool read = tag.Read(MemorySource(bytes));
  Check(TID3v2::HasTag(MemorySource(bytes)) == (size >= 10 && bytes.compare(0, 3, "ID3") == 0));
  if (!read) {
    Check(tag.title().empty() && tag.track() == "0");
    Check(tag.lyrics().empty());
    return 0;
  }
  const Id3v2Lyrics& lyrics = tag.lyrics();
  Check(IsValidUtf8(lyrics.text));
  Check(lyrics.text.find('\0') == std::string::npos);
  Check(lyrics.text.size() <= 4 * TID3v2::kMaxLyricFrameBytes);
  for (const auto& [time, line] : lyrics.timed_lines) {
    Check(time >= 0);
    Check(IsValidUtf8(line));
    Check(line.empty() || (line.front() != '\n' && line.back() != '\n'));
  }
  for (const LrcTimeIndex& index :
       {LyricIndexFromText(lyrics.text), LrcTimeIndex::FromTimedLines(lyrics.timed_lines)}) {
    const int count = static_cast<int>(index.Entries().size());
    for (const std::int64_t position : {0, 1000, 600000}) {
      const int entry = index.CurrentEntry(position);
      Check(count == 0 ? entry == -1 : entry >= 0 && entry < count);
      Check(IsValidUtf8(index.EntryText(entry)));
    }
  }
  const Id3v2Texts& t = tag.texts();
  for (const std::string* text : {&t.title, &t.artist, &t.album, &t.year, &t.track, &t.genre}) {
    Check(IsValidUtf8(*text));
    Check(text->find('\0') == std::string::npos);
  }
  for (const std::string* text : {&t.title, &t.artist, &t.album, &t.year}) {
    Check(TrimBlanks(*text).size() == text->size());
  }

  SongTexts texts{t.title, t.artist, t.album, t.year, t.track, t.genre, t.title};
  const std::string written = BuildId3v2Tag(texts) + std::string("\xFF\xFB\x90\x00", 4);
  Check(written.size() % 1024 == 4);
  TID3v2 back;
  Check(back.Read(MemorySource(written)));
  Check(back.title() == t.title);
  Check(back.artist() == t.artist);
  Check(back.album() == t.album);
  Check(back.year() == t.year);
  // Plain texts come back trimmed, as every single-byte text does.
  Check(TrimBlanks(back.track()) == TrimBlanks(t.track));
  Check(TrimBlanks(back.genre()) == TrimBlanks(t.genre));
  return 0;
}
