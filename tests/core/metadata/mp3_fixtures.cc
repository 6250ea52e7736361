/*
 * Builds the byte strings the metadata tests read: MPEG-1 audio frames, an Xing frame, ID3v2
 * frames and tags for versions 2.2, 2.3 and 2.4, ID3v1 blocks and an APE footer. BigEndian32 and
 * Synchsafe write the size fields that Id3Frame and Id3Tag use. Those two builders take every size
 * from the length of the bytes passed, so a test that needs a wrong or resynchronised size writes
 * that header by hand.
 */
#include "core/metadata/mp3_fixtures.h"

#include "core/text/encoding.h"

namespace miravon::test {

std::string FrameHeader(unsigned char b1, unsigned char b2, unsigned char b3) {
  return std::string{'\xFF', static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)};
}

// The padding flag changes one bit of the second header byte and makes the frame one byte longer.
// The body after the four header bytes is filled with 0x55.
std::string Mpeg1Frame(bool padding) {
  std::string frame = FrameHeader(0xFB, padding ? 0x92 : 0x90, 0x00);
  frame.resize(padding ? 418 : 417, '\x55');
  return frame;
}

std::string CbrAudio(int count) {
  std::string audio;
  audio.reserve(static_cast<std::size_t>(count) * 417);
  for (int i = 0; i < count; ++i)
    audio += Mpeg1Frame();
  return audio;
}

std::string XingFrame(std::uint32_t frames, std::uint32_t bytes) {
  // The 32 bytes after the header are zeroed, then come the marker "Xing", a big-endian word of 3,
  // and the frame and byte counts.
  std::string frame = Mpeg1Frame();
  frame.replace(4, 32, 32, '\0');
  frame.replace(36, 4, "Xing");
  frame.replace(40, 4, BigEndian32(3));
  frame.replace(44, 4, BigEndian32(frames));
  frame.replace(48, 4, BigEndian32(bytes));
  return frame;
}

// The most significant byte comes first, and each char cast keeps only the low eight bits of its
// shift.
std::string BigEndian32(std::uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Seven bits per byte with the top bit clear, so 300 gives 00 00 02 2C; bits above the 28th are
// lost.
std::string Synchsafe(std::uint32_t v) {
  return std::string{static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
                     static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

std::string Id3Frame(int major, std::string_view id, std::string_view content,
                     unsigned char flags2) {
  std::string frame(id);
  const auto size = static_cast<std::uint32_t>(content.size());
  // Version 2.2 gets the low three bytes of the size and no flags. 2.3 gets a whole-number size
  // and 2.4 a synchsafe one, each followed by a zero flag byte and flags2. The size always counts
  // the content as passed, stuffed bytes included.
  if (major == 2) {
    frame += BigEndian32(size).substr(1);
  } else {
    frame += major == 4 ? Synchsafe(size) : BigEndian32(size);
    frame += '\0';
    frame += static_cast<char>(flags2);
  }
  frame += content;
  return frame;
}

std::string TextContent(unsigned char encoding, std::string_view bytes) {
  return std::string(1, static_cast<char>(encoding)) + std::string(bytes);
}

std::string Utf16Bom(std::string_view utf8, bool little_endian) {
  return (little_endian ? std::string("\xFF\xFE") : std::string("\xFE\xFF")) +
         Utf8ToUtf16(utf8, little_endian);
}

std::string Id3Tag(int major, std::initializer_list<std::string> frames, std::size_t padding,
                   unsigned char flags) {
  std::string body;
  for (const std::string& f : frames)
    body += f;
  body.append(padding, '\0');
  std::string tag = "ID3";
  tag += static_cast<char>(major);
  tag += '\0';
  tag += static_cast<char>(flags);
  // The synchsafe size covers frames and padding but not the ten header bytes, and the revision
  // byte is always zero.
  tag += Synchsafe(static_cast<std::uint32_t>(body.size()));
  return tag + body;
}

std::string EmptyId3Tag(std::uint32_t body_size) {
  // A version 2.3 tag with no flags, whose body of body_size bytes is all zeros.
  return std::string("ID3\x03\0\0", 6) + Synchsafe(body_size) + std::string(body_size, '\0');
}

std::string Id3v1Block(std::string_view letters, std::string_view title) {
  std::string block(128, '\0');
  // The letters go at offset 0 and the title at offset 3; every other byte of the 128 stays zero.
  block.replace(0, letters.size(), letters);
  block.replace(3, title.size(), title);
  return block;
}

std::string ApeFooter() {
  std::string footer = "APETAGEX";
  footer += std::string("\xD0\x07\0\0", 4);  // version 2000
  footer.resize(32, '\0');
  return footer;
}

}  // namespace miravon::test
