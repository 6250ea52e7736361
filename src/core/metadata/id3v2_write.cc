#include "core/metadata/id3v2_write.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/metadata/metadata_error.h"
#include "core/metadata/tag_text.h"
#include "core/text/encoding.h"

namespace miravon {
namespace {

constexpr std::uint64_t kMaxTagBody = (std::uint64_t{1} << 28) - 1;  // 28 bits of size

constexpr std::array<std::string_view, 8> kSetFrames = {"TIT2", "TPE1", "TALB", "TYER",
                                                        "TRCK", "TCON", "WXXX", "COMM"};
// The comment and link frames the writer produces: language "chi" and an empty description
// for the comment, an empty description for the link.
constexpr std::string_view kOwnCommentLanguage = "chi";

void AppendFrame(std::string& tag, int major_version, std::string_view id,
                 std::string_view content) {
  // Version 2.3 frame sizes are whole 32-bit numbers; version 2.4 sizes are synchsafe (7 bits
  // a byte). Below 128 both are 00 00 00 V.
  const std::uint64_t size = content.size();
  if (size > kMaxTagBody)
    throw TagWriteError("a tag text is too long to be written");
  tag += id;
  if (major_version == 4) {
    for (const int shift : {21, 14, 7, 0})
      tag += static_cast<char>((size >> shift) & 0x7F);
  } else {
    for (const int shift : {24, 16, 8, 0})
      tag += static_cast<char>((size >> shift) & 0xFF);
  }
  tag.append(2, '\0');  // flags
  tag += content;
}

std::uint32_t BigEndian(const unsigned char* b) noexcept {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         b[3];
}

std::uint32_t Synchsafe(const unsigned char* b) noexcept {
  return (std::uint32_t{b[0] & 0x7Fu} << 21) | (std::uint32_t{b[1] & 0x7Fu} << 14) |
         (std::uint32_t{b[2] & 0x7Fu} << 7) | (b[3] & 0x7Fu);
}

bool IsSetFrame(std::string_view id) noexcept {
  for (const std::string_view set : kSetFrames) {
    if (id == set)
      return true;
  }
  return false;
}

// True for a comment frame keyed like the one the writer produces (language "chi", empty
// description): only that one is replaced; comments of other languages or descriptions stay.
bool IsOwnComment(std::string_view body) noexcept {
  if (body.size() < 4 || body.substr(1, 3) != kOwnCommentLanguage)
    return false;
  const std::string_view rest = body.substr(4);
  const char encoding = body[0];
  if (encoding == 0 || encoding == 3)
    return !rest.empty() && rest[0] == '\0';
  // UTF-16: an empty description is a terminator alone, or a byte-order mark and a terminator.
  if (rest.size() >= 2 && rest[0] == '\0' && rest[1] == '\0')
    return true;
  return rest.size() >= 4 && rest.substr(2, 2) == std::string_view("\0\0", 2) &&
         ((rest[0] == '\xFF' && rest[1] == '\xFE') || (rest[0] == '\xFE' && rest[1] == '\xFF'));
}

// True for a link frame with an empty description (the one the writer produces).
bool IsOwnLink(std::string_view body) noexcept {
  if (body.size() < 2)
    return true;
  if (body[0] == 0 || body[0] == 3)
    return body[1] == '\0';
  return body.size() >= 3 && body[1] == '\0' && body[2] == '\0';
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

KeptId3v2Frames ReadKeptId3v2Frames(const ByteSource& source) {
  KeptId3v2Frames kept;
  unsigned char header[10];
  if (!source.ReadAt(0, header, sizeof header) || std::memcmp(header, "ID3", 3) != 0)
    return kept;
  const int version = header[3];
  if (version != 3 && version != 4)
    return kept;
  const std::uint32_t body_size = Synchsafe(header + 6);
  if (body_size == 0 || 10 + std::uint64_t{body_size} > source.size())
    return kept;
  std::string body(body_size, '\0');
  if (!source.ReadAt(10, body.data(), body.size()))
    return kept;
  const unsigned flags = header[5];
  if (version == 3 && (flags & 0x80)) {
    // Whole-tag unsynchronisation: every FF 00 stands for FF.
    std::string plain;
    plain.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
      plain += body[i];
      if (body[i] == '\xFF' && i + 1 < body.size() && body[i + 1] == '\0')
        ++i;
    }
    body.swap(plain);
  }
  std::size_t pos = 0;
  if (flags & 0x40) {  // extended header: skipped, it describes the old tag only
    if (body.size() < 4)
      return kept;
    const auto* b = reinterpret_cast<const unsigned char*>(body.data());
    pos = version == 4 ? Synchsafe(b) : BigEndian(b) + 4;
  }
  kept.major_version = version;
  while (pos + 10 <= body.size()) {
    const std::string_view id(body.data() + pos, 4);
    if (id[0] == '\0')
      break;  // padding
    const auto* h = reinterpret_cast<const unsigned char*>(body.data() + pos);
    const std::uint64_t size = version == 4 ? Synchsafe(h + 4) : BigEndian(h + 4);
    if (pos + 10 + size > body.size())
      break;  // a damaged frame ends the walk: what follows cannot be trusted
    const std::string_view frame_body(body.data() + pos + 10, size);
    const bool replaced = IsSetFrame(id) && (id == "COMM"   ? IsOwnComment(frame_body)
                                             : id == "WXXX" ? IsOwnLink(frame_body)
                                                            : true);
    if (!replaced)
      kept.frames.emplace_back(body.data() + pos, 10 + size);
    else if (id == "COMM" && kept.own_comment.empty())
      kept.own_comment.assign(body.data() + pos, 10 + size);
    pos += 10 + size;
  }
  return kept;
}

std::string BuildId3v2Tag(const SongTexts& texts, const KeptId3v2Frames& kept) {
  const int version = kept.major_version == 4 ? 4 : 3;
  std::string tag("ID3\x03\0\0\0\0\0\0", 10);
  tag[3] = static_cast<char>(version);
  AppendFrame(tag, version, "TIT2", EncodedText(texts.title));
  AppendFrame(tag, version, "TPE1", EncodedText(texts.artist));
  AppendFrame(tag, version, "TALB", EncodedText(texts.album));
  AppendFrame(tag, version, "TYER", EncodedText(texts.year));
  AppendFrame(tag, version, "TRCK", EncodedText(texts.track));
  AppendFrame(tag, version, "TCON", EncodedText(texts.genre));
  AppendFrame(tag, version, "WXXX", std::string(1, '\0'));
  if (texts.comment.empty() && !kept.own_comment.empty())
    tag += kept.own_comment;
  else
    AppendFrame(tag, version, "COMM", CommentContent(texts.comment));
  for (const std::string& frame : kept.frames)
    tag += frame;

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
