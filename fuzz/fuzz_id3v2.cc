// The ID3v2 reader on any bytes (no crash, no read outside the input, UTF-8 out), and the
// writer on what was read: the tag it builds reads back with the same texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
    return 0;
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
