/*
 * Reads Vorbis comment and APEv2 text fields straight from a ByteSource, keeping each value's
 * bytes as stored. ReadFlacComments and ReadOggComments find a comment body in their container and
 * pass it to ParseVorbisComment, while ReadApeItems walks its items itself. A container error
 * gives an empty vector, but a malformed entry only ends a walk, keeping the fields already read.
 */
#include "core/metadata/raw_tag_fields.h"

#include <cstring>

#include "core/text/strings.h"

namespace miravon {
namespace {

// Little-endian: bytes 01 02 03 04 give 0x04030201.
std::uint32_t Le32(const unsigned char* p) noexcept {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t Be24(const unsigned char* p) noexcept {
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

// The size limit and the source's end are checked before resizing; comparing n with size - offset
// avoids offset + n overflowing. An empty read succeeds without touching the source.
bool ReadString(const ByteSource& source, std::uint64_t offset, std::uint64_t n, std::string& out) {
  if (n > kMaxRawTagBytes || offset > source.size() || n > source.size() - offset)
    return false;
  out.resize(static_cast<std::size_t>(n));
  return n == 0 || source.ReadAt(offset, out.data(), out.size());
}

// Size of an ID3v2 tag at offset (header, body and footer), or 0 when there is none.
std::uint64_t Id3v2SizeAt(const ByteSource& source, std::uint64_t offset) noexcept {
  unsigned char h[10];
  if (!source.ReadAt(offset, h, sizeof h) || std::memcmp(h, "ID3", 3) != 0)
    return 0;
  // ID3v2 sizes are synchsafe, 7 bits per byte, so a set top bit means there is no valid tag.
  if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
    return 0;
  const std::uint64_t body = (h[6] << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
  // Header plus body, plus 10 when flag 0x10 of byte 5 marks a footer: a body of 1000 with a
  // footer gives 1020.
  return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

}  // namespace

std::vector<RawTagField> ParseVorbisComment(std::string_view body) {
  std::vector<RawTagField> fields;
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  std::size_t pos = 0;
  auto take_length = [&](std::uint32_t& n) {
    if (body.size() - pos < 4)
      return false;
    n = Le32(p + pos);
    pos += 4;
    return true;
  };
  std::uint32_t vendor = 0;
  // The vendor string is skipped unread; a vendor length that overruns the body yields no fields.
  if (!take_length(vendor) || vendor > body.size() - pos)
    return fields;
  pos += vendor;
  std::uint32_t count = 0;
  if (!take_length(count))
    return fields;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!take_length(length) || length > body.size() - pos)
      break;
    const std::string_view entry = body.substr(pos, length);
    pos += length;
    // Only the first '=' splits: "title=a=b" gives key TITLE and value a=b. Entries with no key
    // are skipped.
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos || equals == 0)
      continue;  // not a field: skipped, the rest still read
    fields.push_back(
        {ToUpperAscii(entry.substr(0, equals)), std::string(entry.substr(equals + 1))});
  }
  return fields;
}

std::vector<RawTagField> ReadFlacComments(const ByteSource& source) {
  std::uint64_t pos = Id3v2SizeAt(source, 0);
  char magic[4];
  if (!source.ReadAt(pos, magic, 4) || std::memcmp(magic, "fLaC", 4) != 0)
    return {};
  pos += 4;
  for (;;) {
    unsigned char header[4];
    if (!source.ReadAt(pos, header, sizeof header))
      return {};
    // A block header is a last-block flag bit, a 7-bit type and a 24-bit body length; type 4 holds
    // the comments.
    const bool last = (header[0] & 0x80) != 0;
    const int type = header[0] & 0x7F;
    const std::uint32_t length = Be24(header + 1);
    pos += 4;
    if (type == 4) {
      std::string body;
      if (!ReadString(source, pos, length, body))
        return {};
      return ParseVorbisComment(body);
    }
    if (last || type == 127)
      return {};
    pos += length;
  }
}

std::vector<RawTagField> ReadOggComments(const ByteSource& source) {
  // Gathers the stream's second packet (the first one is the identification header, alone on
  // the first page); pages of other logical streams are skipped.
  std::uint64_t pos = 0;
  std::uint32_t serial = 0;
  bool have_serial = false;
  int packet_index = 0;
  std::string packet;
  while (pos < source.size()) {
    unsigned char header[27];
    if (!source.ReadAt(pos, header, sizeof header) || std::memcmp(header, "OggS", 4) != 0)
      return {};
    const std::uint32_t page_serial = Le32(header + 14);
    const int segments = header[26];
    unsigned char lacing[255];
    // Byte 26 gives the count of lacing values; the page body is their sum.
    if (!source.ReadAt(pos + 27, lacing, segments))
      return {};
    std::uint64_t data = pos + 27 + segments;
    std::uint64_t page_bytes = 0;
    for (int i = 0; i < segments; ++i)
      page_bytes += lacing[i];
    if (!have_serial) {
      serial = page_serial;
      have_serial = true;
    }
    if (page_serial == serial) {
      for (int i = 0; i < segments; ++i) {
        // Only the second packet's segments are copied; earlier packets are stepped over by their
        // lengths.
        if (packet_index == 1) {
          if (packet.size() + lacing[i] > kMaxRawTagBytes)
            return {};
          const std::size_t old = packet.size();
          packet.resize(old + lacing[i]);
          if (lacing[i] != 0 && !source.ReadAt(data, packet.data() + old, lacing[i]))
            return {};
        }
        data += lacing[i];
        // A lacing value below 255 closes the packet: 255, 255, 10 is one 520-byte packet, and a
        // packet runs on across pages until such a value comes.
        if (lacing[i] < 255) {
          if (packet_index == 1) {
            const std::string_view p = packet;
            // The packet's own header is cut off before parsing: 7 bytes for Vorbis, 8 for Opus, 4
            // for a FLAC block.
            if (p.substr(0, 7) == std::string_view("\x03vorbis", 7))
              return ParseVorbisComment(p.substr(7));
            if (p.substr(0, 8) == "OpusTags")
              return ParseVorbisComment(p.substr(8));
            if (!p.empty() && (p[0] & 0x7F) == 4)  // FLAC in Ogg: a metadata block header
              return ParseVorbisComment(p.size() >= 4 ? p.substr(4) : std::string_view());
            return {};
          }
          ++packet_index;
        }
      }
    }
    pos += 27 + segments + page_bytes;
  }
  return {};
}

std::vector<RawTagField> ReadApeItems(const ByteSource& source) {
  std::vector<RawTagField> fields;
  const std::uint64_t size = source.size();
  std::uint64_t end = size;
  if (size >= 128) {
    char tag[3];
    if (source.ReadAt(size - 128, tag, 3) && std::memcmp(tag, "TAG", 3) == 0)
      end = size - 128;
  }
  if (end < 32)
    return fields;
  unsigned char footer[32];
  if (!source.ReadAt(end - 32, footer, sizeof footer) || std::memcmp(footer, "APETAGEX", 8) != 0) {
    return fields;
  }
  const std::uint32_t tag_size = Le32(footer + 12);  // items and footer
  const std::uint32_t count = Le32(footer + 16);
  // tag_size counts the items and the footer but no header, so the items start tag_size bytes
  // before end and fill tag_size - 32 bytes.
  if (tag_size < 32 || tag_size > end || tag_size > kMaxRawTagBytes)
    return fields;
  std::string items;
  if (!ReadString(source, end - tag_size, tag_size - 32, items))
    return fields;
  const auto* p = reinterpret_cast<const unsigned char*>(items.data());
  std::size_t pos = 0;
  // Each item is a value length, flags, a NUL-ended key and the value; fewer than 8 bytes left
  // ends the walk.
  for (std::uint32_t i = 0; i < count && items.size() - pos >= 8; ++i) {
    const std::uint32_t length = Le32(p + pos);
    const std::uint32_t flags = Le32(p + pos + 4);
    pos += 8;
    const std::size_t key_end = items.find('\0', pos);
    if (key_end == std::string::npos)
      break;
    const std::string key = ToUpperAscii(std::string_view(items).substr(pos, key_end - pos));
    pos = key_end + 1;
    if (length > items.size() - pos)
      break;
    const std::string_view value = std::string_view(items).substr(pos, length);
    pos += length;
    if (((flags >> 1) & 3) != 0 || key.empty())
      continue;  // binary or a link: no text
    // A text item may hold several values separated by NUL.
    std::size_t start = 0;
    // A value "a\0b" gives two fields with the same key; a value with no NUL, even an empty one,
    // gives one field reaching to its end.
    for (;;) {
      const std::size_t nul = value.find('\0', start);
      fields.push_back({key, std::string(value.substr(start, nul - start))});
      if (nul == std::string_view::npos)
        break;
      start = nul + 1;
    }
  }
  return fields;
}

}  // namespace miravon
