// Builders for the byte layouts the metadata tests need: MPEG frame headers and frames, ID3v2
// tags of any version and encoding, ID3v1 blocks, APE footers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace miravon::test {

// Four header bytes FF b1 b2 b3.
std::string FrameHeader(unsigned char b1, unsigned char b2, unsigned char b3 = 0x00);

// One MPEG-1 Layer III frame, 128 kbit/s, 44100 Hz (417 bytes, 418 with padding), header
// FF FB 90 00; the body holds no byte 0xFF, so no false frame start follows.
std::string Mpeg1Frame(bool padding = false);
// count such frames back to back.
std::string CbrAudio(int count);
// A first frame carrying a "Xing" header at offset 36 announcing frames and bytes.
std::string XingFrame(std::uint32_t frames, std::uint32_t bytes);

std::string BigEndian32(std::uint32_t value);
std::string Synchsafe(std::uint32_t value);

// One frame of an ID3v2 tag: id, size in the version's own form (3-byte whole for 2, 4-byte
// whole for 3, seven-bit groups for 4), flags, content.
std::string Id3Frame(int major, std::string_view id, std::string_view content,
                     unsigned char flags2 = 0);
// A text frame's content: the encoding byte, then the bytes as given.
std::string TextContent(unsigned char encoding, std::string_view bytes);
// UTF-16 with a byte-order mark (little-endian unless told).
std::string Utf16Bom(std::string_view utf8, bool little_endian = true);
// A tag: the 10-byte header ("ID3", major, 0, flags, body size) and body = frames + padding.
std::string Id3Tag(int major, std::initializer_list<std::string> frames, std::size_t padding = 0,
                   unsigned char flags = 0);
// A tag header announcing body_size bytes, followed by body_size zero bytes.
std::string EmptyId3Tag(std::uint32_t body_size);

// 128 bytes starting with the three given letters.
std::string Id3v1Block(std::string_view letters = "TAG", std::string_view title = "");
// A 32-byte APE footer.
std::string ApeFooter();

}  // namespace miravon::test
