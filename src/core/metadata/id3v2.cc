#include "core/metadata/id3v2.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/metadata/tag_text.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

enum class Field {
  kNone,
  kTitle,
  kArtist,
  kAlbum,
  kYear,
  kTrack,
  kGenre,
  kRecordingTime,
  kLyrics,
  kTimedLyrics
};

Field FieldOf(std::string_view id, int major) noexcept {
  if (major == 2) {
    if (id == "ULT")
      return Field::kLyrics;
    if (id == "SLT")
      return Field::kTimedLyrics;
    if (id == "TT2")
      return Field::kTitle;
    if (id == "TP1")
      return Field::kArtist;
    if (id == "TAL")
      return Field::kAlbum;
    if (id == "TYE")
      return Field::kYear;
    if (id == "TRK")
      return Field::kTrack;
    if (id == "TCO")
      return Field::kGenre;
    return Field::kNone;
  }
  if (id == "TIT2")
    return Field::kTitle;
  if (id == "TPE1")
    return Field::kArtist;
  if (id == "TALB")
    return Field::kAlbum;
  if (id == "TYER")
    return Field::kYear;
  if (id == "TRCK")
    return Field::kTrack;
  if (id == "TCON")
    return Field::kGenre;
  // Version 2.4 replaced the year frame by the recording time.
  if (id == "TDRC")
    return Field::kRecordingTime;
  if (id == "USLT")
    return Field::kLyrics;
  if (id == "SYLT")
    return Field::kTimedLyrics;
  return Field::kNone;
}

bool IsFrameIdChar(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsFrameId(const unsigned char* p, std::size_t length) noexcept {
  return std::all_of(p, p + length, IsFrameIdChar);
}

std::uint64_t SynchsafeMasked(const unsigned char* p) noexcept {
  return (std::uint64_t{p[0] & 0x7Fu} << 21) | (std::uint64_t{p[1] & 0x7Fu} << 14) |
         (std::uint64_t{p[2] & 0x7Fu} << 7) | (p[3] & 0x7Fu);
}

// Seven-bit groups with each byte taken whole, as version 2.4 frame sizes are read.
std::uint64_t SevenBitGroups(const unsigned char* p) noexcept {
  return (std::uint64_t{p[0]} << 21) + (std::uint64_t{p[1]} << 14) + (std::uint64_t{p[2]} << 7) +
         p[3];
}

std::uint64_t BigEndian(const unsigned char* p, int bytes) noexcept {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v = (v << 8) | p[i];
  return v;
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 pair stands for 0xFF.
std::string Resynchronise(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (static_cast<unsigned char>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0) {
      ++i;
    }
  }
  return out;
}

// Decodes a text frame's content into out. False when the encoding is one that leaves the
// field as it was.
bool DecodeTextFrame(std::string_view content, int major, std::string& out) {
  if (content.empty()) {
    out.clear();
    return true;
  }
  switch (static_cast<unsigned char>(content[0])) {
    case 0: {
      // The encoding byte is itself a blank and goes with the trimming.
      std::string_view text = TrimBlanks(content);
      text = text.substr(0, text.find('\0'));
      out = DecodeSingleByteText(text);
      return true;
    }
    case 1:
      out.clear();
      if (content.size() >= 4) {
        const std::string_view bom = content.substr(1, 2);
        if (bom == "\xFF\xFE")
          out = Utf16ToUtf8(content.substr(3), true);
        if (bom == "\xFE\xFF")
          out = Utf16ToUtf8(content.substr(3), false);
      }
      return true;
    case 2:
      // UTF-16 big-endian without a byte-order mark exists only from version 2.4 on.
      if (major != 4)
        return false;
      out = Utf16ToUtf8(content.substr(1), false);
      return true;
    case 3:
      out.clear();
      if (content.size() >= 2)
        out = CleanUtf8(content.substr(1));
      return true;
    default:
      return false;
  }
}

void CutAtNul(std::string& text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos)
    text.resize(nul);
}

void Trim(std::string& text) {
  text = std::string(TrimBlanks(text));
}

// The strings of a lyric frame, each ended by a terminator of its encoding (one NUL, or two at
// an even offset for UTF-16), decoded by the same rules as the text frames. For UTF-16 with a
// byte-order mark, a string without its own mark takes the byte order of the one before it.
class LyricStrings {
 public:
  LyricStrings(std::string_view bytes, unsigned char encoding)
      : bytes_(bytes), encoding_(encoding) {}

  static bool KnownEncoding(unsigned char encoding) noexcept { return encoding <= 3; }
  bool at_end() const noexcept { return pos_ >= bytes_.size(); }
  std::string_view rest() const noexcept { return bytes_.substr(std::min(pos_, bytes_.size())); }
  void Skip(std::size_t n) noexcept { pos_ += n; }

  // The next string's bytes, up to its terminator (or the end); the position moves past the
  // terminator.
  std::string_view NextRaw() noexcept {
    const std::string_view rest_bytes = rest();
    const bool wide = encoding_ == 1 || encoding_ == 2;
    std::size_t end = 0;
    if (wide) {
      while (end + 1 < rest_bytes.size() && !(rest_bytes[end] == 0 && rest_bytes[end + 1] == 0))
        end += 2;
      if (end + 1 >= rest_bytes.size())
        end = rest_bytes.size();
    } else {
      end = std::min(rest_bytes.find('\0'), rest_bytes.size());
    }
    pos_ += std::min(rest_bytes.size(), end + (wide ? 2 : 1));
    return rest_bytes.substr(0, end);
  }

  std::string Decode(std::string_view raw) {
    switch (encoding_) {
      case 0:
        return DecodeSingleByteText(raw);
      case 1:
        if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
          little_endian_ = raw[0] == '\xFF';
          raw.remove_prefix(2);
        }
        return Utf16ToUtf8(raw, little_endian_);
      case 2:
        return Utf16ToUtf8(raw, false);
      default:
        return CleanUtf8(raw);
    }
  }

 private:
  std::string_view bytes_;
  unsigned char encoding_;
  std::size_t pos_ = 0;
  bool little_endian_ = true;
};

// USLT: encoding, language (3 bytes), descriptor, text. Returns the text, empty when the frame
// is malformed or empty.
std::string UnsynchronisedLyric(std::string_view content) {
  if (content.size() < 4 || !LyricStrings::KnownEncoding(content[0]))
    return {};
  LyricStrings strings(content.substr(4), static_cast<unsigned char>(content[0]));
  strings.NextRaw();  // the descriptor
  std::string text = strings.Decode(strings.rest());
  CutAtNul(text);  // a terminator some writers add
  return text;
}

// Line breaks at either end of a synchronised text are how some writers mark a new line; the
// line itself is what lies between.
std::string WithoutOuterBreaks(const std::string& text) {
  const std::size_t first = text.find_first_not_of("\r\n");
  if (first == std::string::npos)
    return {};
  const std::size_t last = text.find_last_not_of("\r\n");
  return text.substr(first, last - first + 1);
}

// SYLT: encoding, language, time format (2: milliseconds), content type, descriptor, then texts
// each followed by a 32-bit big-endian time. Entries cut short by the frame's end are dropped.
std::vector<std::pair<std::int32_t, std::string>> SynchronisedLyric(std::string_view content) {
  std::vector<std::pair<std::int32_t, std::string>> lines;
  if (content.size() < 6 || !LyricStrings::KnownEncoding(content[0]) || content[4] != 2)
    return lines;
  LyricStrings strings(content.substr(6), static_cast<unsigned char>(content[0]));
  strings.NextRaw();  // the descriptor
  while (!strings.at_end()) {
    const std::string_view raw = strings.NextRaw();
    const std::string_view rest = strings.rest();
    if (rest.size() < 4)
      break;
    const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
    const std::uint32_t time = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                               (std::uint32_t{p[2]} << 8) | p[3];
    strings.Skip(4);
    // A time past 31 bits is no position in a song.
    if (time > 0x7FFFFFFFu)
      continue;
    lines.emplace_back(static_cast<std::int32_t>(time), WithoutOuterBreaks(strings.Decode(raw)));
  }
  return lines;
}

// Walks the frames of one tag. Frame sizes follow the tag's version: whole 32-bit numbers in
// version 2.3, seven-bit groups in 2.4 (and in any version not known here), 24-bit numbers
// with three-letter names in 2.2.
class FrameWalker {
 public:
  FrameWalker(const ByteSource& source, int major, std::uint64_t tag_end, bool unsync_frames)
      : source_(source),
        major_(major),
        header_size_(major == 2 ? 6 : 10),
        id_size_(major == 2 ? 3 : 4),
        tag_end_(tag_end),
        unsync_frames_(unsync_frames) {}

  // Frames are visited while they start before `end` (counted from the start of the file, so
  // the tag's last ten bytes are not visited). False when a frame runs past the end of the file.
  bool Walk(std::uint64_t pos, std::uint64_t end, Id3v2Texts& texts, Id3v2Lyrics& lyrics);

 private:
  std::uint64_t FrameSize(const unsigned char* header, std::uint64_t content_pos) const noexcept;
  bool LeadsToFrame(std::uint64_t next) const noexcept;
  bool LeadsToPaddingOrEnd(std::uint64_t next) const noexcept;
  // Decodes a text frame into out (assigned tells whether it did). False when its bytes cannot
  // be read.
  bool Visit(const unsigned char* header, std::uint64_t content_pos, std::uint64_t size,
             std::string& out, bool& assigned);
  // The frame's content with its flags undone into content (usable tells whether it could be:
  // compressed and encrypted frames cannot). False when its bytes cannot be read.
  bool Content(const unsigned char* header, std::uint64_t content_pos, std::uint64_t size,
               std::string& content, bool& usable);

  const ByteSource& source_;
  const int major_;
  const std::size_t header_size_;
  const std::size_t id_size_;
  const std::uint64_t tag_end_;
  const bool unsync_frames_;
};

bool FrameWalker::Walk(std::uint64_t pos, std::uint64_t end, Id3v2Texts& texts,
                       Id3v2Lyrics& lyrics) {
  bool year_seen = false;
  std::string recording_time;
  while (pos < end) {
    unsigned char header[10];
    if (!source_.ReadAt(pos, header, header_size_))
      return false;
    // Padding, or bytes that are no frame: the frames end here.
    if (!IsFrameId(header, id_size_))
      break;
    const std::uint64_t content_pos = pos + header_size_;
    const std::uint64_t size = FrameSize(header, content_pos);
    if (content_pos > source_.size() || size > source_.size() - content_pos)
      return false;
    const Field field =
        FieldOf(std::string_view(reinterpret_cast<char*>(header), id_size_), major_);
    std::string* target = nullptr;
    switch (field) {
      case Field::kNone:
        break;
      case Field::kLyrics:
      case Field::kTimedLyrics: {
        const bool wanted =
            field == Field::kLyrics ? lyrics.text.empty() : lyrics.timed_lines.empty();
        if (!wanted || size > TID3v2::kMaxLyricFrameBytes)
          break;
        std::string content;
        bool usable = false;
        if (!Content(header, content_pos, size, content, usable))
          return false;
        if (!usable)
          break;
        if (field == Field::kLyrics)
          lyrics.text = UnsynchronisedLyric(content);
        else
          lyrics.timed_lines = SynchronisedLyric(content);
        break;
      }
      case Field::kTitle:
        target = &texts.title;
        break;
      case Field::kArtist:
        target = &texts.artist;
        break;
      case Field::kAlbum:
        target = &texts.album;
        break;
      case Field::kYear:
        target = &texts.year;
        break;
      case Field::kTrack:
        target = &texts.track;
        break;
      case Field::kGenre:
        target = &texts.genre;
        break;
      case Field::kRecordingTime:
        target = &recording_time;
        break;
    }
    bool assigned = false;
    if (target != nullptr && !Visit(header, content_pos, size, *target, assigned))
      return false;
    if (field == Field::kYear && assigned)
      year_seen = true;
    pos = content_pos + size;
  }
  if (!year_seen && !recording_time.empty()) {
    CutAtNul(recording_time);
    Trim(recording_time);
    // A recording time starts with the year ("2021-05-03").
    const bool year_first = recording_time.size() >= 4 &&
                            std::all_of(recording_time.begin(), recording_time.begin() + 4,
                                        [](char c) { return c >= '0' && c <= '9'; });
    texts.year = year_first ? recording_time.substr(0, 4) : recording_time;
  }
  return true;
}

std::uint64_t FrameWalker::FrameSize(const unsigned char* header,
                                     std::uint64_t content_pos) const noexcept {
  if (major_ == 2)
    return BigEndian(header + 3, 3);
  const std::uint64_t groups = SevenBitGroups(header + 4);
  if (major_ != 3 && major_ != 4)
    return groups;
  // Writers get this wrong both ways (version 2.3 tags with seven-bit sizes, version 2.4 tags
  // with whole numbers). When the tag's own rule does not lead to another frame and the other
  // rule does, the other rule is the one the writer used.
  const std::uint64_t whole = BigEndian(header + 4, 4);
  const std::uint64_t primary = major_ == 3 ? whole : groups;
  const std::uint64_t other = major_ == 3 ? groups : whole;
  if (primary == other)
    return primary;
  if (LeadsToFrame(content_pos + primary))
    return primary;
  if (LeadsToFrame(content_pos + other))
    return other;
  if (LeadsToPaddingOrEnd(content_pos + primary))
    return primary;
  if (LeadsToPaddingOrEnd(content_pos + other))
    return other;
  return primary;
}

bool FrameWalker::LeadsToFrame(std::uint64_t next) const noexcept {
  if (next > tag_end_ || tag_end_ - next < header_size_)
    return false;
  unsigned char h[10];
  if (!source_.ReadAt(next, h, header_size_) || !IsFrameId(h, id_size_))
    return false;
  // A frame's size keeps it inside the tag, read either way.
  const std::uint64_t room = tag_end_ - next - header_size_;
  return BigEndian(h + 4, 4) <= room || SevenBitGroups(h + 4) <= room;
}

bool FrameWalker::LeadsToPaddingOrEnd(std::uint64_t next) const noexcept {
  if (next > tag_end_)
    return false;
  if (tag_end_ - next <= 10)
    return true;  // the walk ends there
  unsigned char b = 0xFF;
  return source_.ReadAt(next, &b, 1) && b == 0;
}

bool FrameWalker::Visit(const unsigned char* header, std::uint64_t content_pos, std::uint64_t size,
                        std::string& out, bool& assigned) {
  std::string content;
  bool usable = false;
  if (!Content(header, content_pos, size, content, usable))
    return false;
  if (usable)
    assigned = DecodeTextFrame(content, major_, out);
  return true;
}

bool FrameWalker::Content(const unsigned char* header, std::uint64_t content_pos,
                          std::uint64_t size, std::string& content, bool& usable) {
  usable = false;
  std::size_t skip = 0;
  bool unsync = unsync_frames_;
  if (major_ == 3) {
    if (header[9] & 0xC0)
      return true;  // compressed or encrypted: nothing to show
    if (header[9] & 0x20)
      skip += 1;  // group mark
  } else if (major_ == 4) {
    if (header[9] & 0x0C)
      return true;  // compressed or encrypted
    if (header[9] & 0x40)
      skip += 1;  // group mark
    if (header[9] & 0x01)
      skip += 4;  // data length indicator
    if (header[9] & 0x02)
      unsync = true;
  }
  if (skip > size)
    return true;
  content.assign(static_cast<std::size_t>(size - skip), '\0');
  if (!source_.ReadAt(content_pos + skip, content.data(), content.size()))
    return false;
  if (unsync)
    content = Resynchronise(content);
  usable = true;
  return true;
}

}  // namespace

bool TID3v2::HasTag(const std::string& file_name) noexcept {
  try {
    const FileSource source(file_name);
    return HasTag(source);
  } catch (const std::exception&) {
    return false;
  }
}

bool TID3v2::HasTag(const ByteSource& source) noexcept {
  unsigned char h[kHeaderSize];
  return source.ReadAt(0, h, sizeof h) && std::memcmp(h, "ID3", 3) == 0;
}

bool TID3v2::Read(const std::string& file_name) noexcept {
  texts_ = Id3v2Texts{};
  lyrics_ = Id3v2Lyrics{};
  try {
    const FileSource source(file_name);
    return Read(source);
  } catch (const std::exception&) {
    return false;
  }
}

bool TID3v2::Read(const ByteSource& source) noexcept {
  try {
    texts_ = Id3v2Texts{};
    lyrics_ = Id3v2Lyrics{};
    if (Walk(source)) {
      for (std::string* text : {&texts_.title, &texts_.artist, &texts_.album, &texts_.year,
                                &texts_.track, &texts_.genre}) {
        CutAtNul(*text);
      }
      for (std::string* text : {&texts_.title, &texts_.artist, &texts_.album, &texts_.year}) {
        Trim(*text);
      }
      return true;
    }
  } catch (const std::exception&) {
    // Out of memory for a frame: as unreadable.
  }
  texts_ = Id3v2Texts{};
  lyrics_ = Id3v2Lyrics{};
  return false;
}

bool TID3v2::Walk(const ByteSource& source) {
  unsigned char h[kHeaderSize];
  if (!source.ReadAt(0, h, sizeof h) || std::memcmp(h, "ID3", 3) != 0)
    return false;
  const int major = h[3];
  const unsigned flags = h[5];
  const std::uint64_t tag_size = SynchsafeMasked(h + 6);
  const std::uint64_t tag_end = kHeaderSize + tag_size;

  if ((major == 2 || major == 3) && (flags & 0x80)) {
    // The whole tag was unsynchronised: walk a resynchronised copy.
    std::string raw(static_cast<std::size_t>(std::min<std::uint64_t>(tag_size, source.size())),
                    '\0');
    if (raw.size() != tag_size || !source.ReadAt(kHeaderSize, raw.data(), raw.size()))
      return false;
    std::string copy(reinterpret_cast<const char*>(h), kHeaderSize);
    copy += Resynchronise(raw);
    const MemorySource memory(copy);
    std::uint64_t pos = kHeaderSize;
    if (major == 3 && (flags & 0x40)) {
      unsigned char e[4];
      if (!memory.ReadAt(pos, e, 4))
        return false;
      pos += 4 + BigEndian(e, 4);
    }
    FrameWalker walker(memory, major, copy.size(), false);
    return walker.Walk(pos, copy.size() - kHeaderSize, texts_, lyrics_);
  }

  std::uint64_t pos = kHeaderSize;
  if (major == 2 && (flags & 0x40))
    return false;  // a compressed version 2.2 tag
  if ((major == 3 || major == 4) && (flags & 0x40)) {
    unsigned char e[4];
    if (!source.ReadAt(pos, e, 4))
      return false;
    // The extended header's size leaves out its own size field in version 2.3 only.
    pos += major == 3 ? 4 + BigEndian(e, 4) : SynchsafeMasked(e);
  }
  FrameWalker walker(source, major, tag_end, major == 4 && (flags & 0x80));
  return walker.Walk(pos, tag_size, texts_, lyrics_);
}

}  // namespace miravon
