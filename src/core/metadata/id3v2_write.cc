#include "core/metadata/id3v2_write.h"

#include <cstdint>
#include <string_view>

#include "core/metadata/metadata_error.h"
#include "core/metadata/tag_text.h"
#include "core/text/encoding.h"

namespace miravon {
namespace {

constexpr std::uint64_t kMaxTagBody = (std::uint64_t{1} << 28) - 1;  // 28 bits of size

void AppendFrame(std::string& tag, std::string_view id, std::string_view content) {
  // Version 2.3 frame sizes are whole 32-bit numbers; below 128 this is also 00 00 V/128 V%128.
  const std::uint64_t size = content.size();
  if (size > kMaxTagBody)
    throw TagWriteError("a tag text is too long to be written");
  tag += id;
  for (const int shift : {24, 16, 8, 0})
    tag += static_cast<char>((size >> shift) & 0xFF);
  tag.append(2, '\0');  // flags
  tag += content;
}

// The encoding byte and the text, without a terminator.
std::string EncodedText(std::string_view utf8) {
  if (IsAscii(utf8))
    return std::string(1, '\0') + std::string(utf8);
  return std::string("\x01\xFF\xFE", 3) + Utf8ToUtf16(utf8, true);
}

std::string CommentContent(std::string_view utf8) {
  // Language "chi", an empty description, then the comment.
  if (IsAscii(utf8))
    return std::string("\0chi\0", 5) + std::string(utf8);
  return std::string(
             "\x01"
             "chi"
             "\xFF\xFE\0\0"
             "\xFF\xFE",
             10) +
         Utf8ToUtf16(utf8, true);
}

}  // namespace

std::string BuildId3v2Tag(const SongTexts& texts) {
  std::string tag("ID3\x03\0\0\0\0\0\0", 10);
  AppendFrame(tag, "TIT2", EncodedText(texts.title));
  AppendFrame(tag, "TPE1", EncodedText(texts.artist));
  AppendFrame(tag, "TALB", EncodedText(texts.album));
  AppendFrame(tag, "TYER", EncodedText(texts.year));
  AppendFrame(tag, "TRCK", EncodedText(texts.track));
  AppendFrame(tag, "TCON", EncodedText(texts.genre));
  AppendFrame(tag, "WXXX", std::string(1, '\0'));
  AppendFrame(tag, "COMM", CommentContent(texts.comment));

  const std::size_t whole = (tag.size() + kWrittenTagSize - 1) / kWrittenTagSize * kWrittenTagSize;
  const std::uint64_t body = whole - 10;
  if (body > kMaxTagBody)
    throw TagWriteError("the tag texts are too long to be written");
  tag.resize(whole, '\0');
  for (int i = 0; i < 4; ++i)
    tag[6 + i] = static_cast<char>((body >> (21 - 7 * i)) & 0x7F);
  return tag;
}

}  // namespace miravon
