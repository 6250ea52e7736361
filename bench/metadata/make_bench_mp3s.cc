// Writes the benchmark's MP3 files: ID3v2 tags (versions 2.3 and 2.4; titles and artists in
// ASCII, Chinese as UTF-16, Chinese as GBK; some with a cover picture), valid MPEG-1 Layer III
// frame sequences (constant bit rate, or variable with a Xing header), some with an ID3v1
// block. The same count always gives the same files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text/encoding.h"

namespace {

// A xorshift generator on 64 bits of state: three shift-and-xor steps per draw, returning bits 16
// to 47 of the new state, so a given seed always yields the same sequence.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 16);
  }
  // Draws in 0 to n-1 by remainder; n must not be zero.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint64_t state_;
};

const char* const kChineseWords[] = {
    "月亮", "代表",   "我的", "心",       "甜蜜蜜",   "童话",     "后来", "小幸运", "晴天",
    "稻香", "青花瓷", "演员", "光年之外", "告白气球", "平凡之路", "夜曲", "老男孩", "海阔天空"};
const char* const kChineseNames[] = {"周杰伦", "邓丽君", "王菲",   "陈奕迅",
                                     "林俊杰", "孙燕姿", "张学友", "李宗盛"};
const char* const kEnglishWords[] = {"Love",  "Night", "Blue", "River",  "Song", "Dance",
                                     "Light", "Heart", "Rain", "Summer", "Road", "Dream"};
const char* const kGenres[] = {"Pop", "Rock", "(13)", "(17)", "Jazz", "流行", "(8)", "Classical"};

// Writes the low bytes of v, most significant first, e.g. 300 over 4 bytes gives 00 00 01 2C.
std::string BigEndian(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// Seven bits per byte with the top bit clear, as ID3v2 sizes require, e.g. 300 = 2*128 + 44 gives
// 0, 0, 2, 44.
std::string Synchsafe(std::uint32_t v) {
  return std::string{static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
                     static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

// ID3v2.4 frame sizes are synchsafe, while 2.3 sizes are plain big-endian; the two zero bytes are
// the frame flags.
std::string Frame(int major, const std::string& id, const std::string& content) {
  const auto size = static_cast<std::uint32_t>(content.size());
  return id + (major == 4 ? Synchsafe(size) : BigEndian(size, 4)) + std::string(2, '\0') + content;
}

enum class Kind { kAscii, kUtf16, kGbk, kUtf8 };

// The first byte is the ID3v2 text encoding marker: 0 for the single-byte encoding, 1 for UTF-16
// with a byte order mark, 3 for UTF-8. GBK text is marked 0, so a reader that trusts the marker
// misreads it.
std::string Text(Kind kind, const std::string& utf8) {
  switch (kind) {
    case Kind::kAscii:
      return std::string(1, '\0') + utf8;
    case Kind::kGbk:
      return std::string(1, '\0') + miravon::Utf8ToGb18030(utf8);
    case Kind::kUtf8:
      return std::string(1, '\3') + utf8;
    case Kind::kUtf16:
      break;
  }
  return std::string("\x01\xFF\xFE", 3) + miravon::Utf8ToUtf16(utf8, true);
}

std::string RandomBytes(Random& random, std::size_t n) {
  std::string out(n, '\0');
  for (char& c : out)
    c = static_cast<char>(random.Next());
  return out;
}

// One MPEG-1 Layer III frame at 44100 Hz, stereo, without padding.
std::string AudioFrame(Random& random, int rate_index) {
  static const int kKbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  // At bit rate index 9 (128 kbps) this is 144 * 128000 / 44100, truncated to 417 bytes, the 4
  // header bytes included.
  const int length = 144 * kKbps[rate_index] * 1000 / 44100;
  // The bit rate index goes into the high four bits of the third header byte.
  std::string frame{'\xFF', '\xFB', static_cast<char>(rate_index << 4), '\x44'};
  return frame + RandomBytes(random, static_cast<std::size_t>(length - 4));
}

std::string Song(int index, Random& random) {
  // Index 14 gives version 2.4 with style 2 (GBK), index 0 gives 2.4 with UTF-8, and index 7 gives
  // 2.3 with UTF-16.
  const int major = index % 7 == 0 ? 4 : 3;
  const int style = index % 6;
  std::string title;
  std::string artist;
  Kind kind = Kind::kAscii;
  if (style <= 2) {
    title = std::string(kChineseWords[random.Below(18)]) + kChineseWords[random.Below(18)];
    artist = kChineseNames[random.Below(8)];
    // The UTF-8 marker is only written in version 2.4 tags, and 2.3 tags get UTF-16.
    kind = style == 2 ? Kind::kGbk : (major == 4 ? Kind::kUtf8 : Kind::kUtf16);
  } else {
    title = std::string(kEnglishWords[random.Below(12)]) + " " + kEnglishWords[random.Below(12)];
    artist = std::string("The ") + kEnglishWords[random.Below(12)] + "s";
  }
  title += " " + std::to_string(index);
  const std::string album = std::string(kEnglishWords[random.Below(12)]) + " Album";
  // Years 1970 to 2024; the track field is "n/total" with total from 8 to 17.
  const std::string year = std::to_string(1970 + random.Below(55));
  const int track_count = 8 + static_cast<int>(random.Below(10));
  const std::string track =
      std::to_string(1 + random.Below(static_cast<std::uint32_t>(track_count))) + "/" +
      std::to_string(track_count);
  const std::string genre = kGenres[random.Below(8)];

  std::string frames;
  frames += Frame(major, "TIT2", Text(kind, title));
  frames += Frame(major, "TPE1", Text(kind, artist));
  frames += Frame(major, "TALB", Text(Kind::kAscii, album));
  frames += Frame(major, major == 4 ? "TDRC" : "TYER", Text(Kind::kAscii, year));
  frames += Frame(major, "TRCK", Text(Kind::kAscii, track));
  const bool ascii_genre = std::all_of(genre.begin(), genre.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // A non-ASCII genre cannot be marked as single-byte text, so it is written as UTF-16.
  frames += Frame(major, "TCON", Text(ascii_genre ? Kind::kAscii : Kind::kUtf16, genre));
  frames += Frame(major, "TSSE", Text(Kind::kAscii, "LAME 3.100"));
  if (index % 2 == 0) {
    // Encoding 0, language "eng", then an empty description ended by a zero byte, then the comment
    // text.
    frames += Frame(major, "COMM", std::string("\0eng\0", 5) + "Generated for the benchmark");
  }
  if (index % 4 == 0) {
    // A cover picture of 20 to 60 KiB.
    const std::string picture =
        "\xFF\xD8\xFF\xE0" + RandomBytes(random, 20000 + random.Below(40000));
    // Encoding 0, the MIME type ended by a zero byte, picture type 3, then an empty description;
    // the picture data begins with JPEG marker bytes and is random after them.
    frames += Frame(major, "APIC", std::string("\0image/jpeg\0\x03\0", 14) + picture);
  }
  frames.append(random.Below(2048), '\0');  // padding
  // The tag size counts the frames and padding but not the 10-byte header.
  std::string song = "ID3" + std::string{static_cast<char>(major), '\0', '\0'} +
                     Synchsafe(static_cast<std::uint32_t>(frames.size())) + frames;

  const int count = 100 + static_cast<int>(random.Below(500));
  std::string audio;
  if (index % 5 == 0) {
    // Variable bit rate: a Xing header in the first frame.
    std::string xing = AudioFrame(random, 9);
    // The 32 bytes after the header are zeroed, so the frame carries no audio data before the Xing
    // fields.
    xing.replace(4, 32, 32, '\0');
    std::string body;
    for (int i = 0; i < count; ++i)
      body += AudioFrame(random, 9 + static_cast<int>(random.Below(3)));
    // The 16 bytes at offset 36 become "Xing", flags 3 (the frame and byte counts follow), the
    // number of body frames, and the audio length in bytes with the Xing frame included.
    xing.replace(36, 16,
                 "Xing" + BigEndian(3, 4) + BigEndian(static_cast<std::uint32_t>(count), 4) +
                     BigEndian(static_cast<std::uint32_t>(body.size() + xing.size()), 4));
    audio = xing + body;
  } else {
    for (int i = 0; i < count; ++i)
      audio += AudioFrame(random, 9);
  }
  song += audio;
  if (index % 3 == 0) {
    std::string block(128, '\0');
    block.replace(0, 3, "TAG");
    // Bytes 3 to 32 receive the album name, cut to 30 bytes; every other field of the 128-byte
    // block stays zero.
    block.replace(3, std::min<std::size_t>(30, album.size()), album.substr(0, 30));
    song += block;
  }
  return song;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [COUNT]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 2000;
  std::filesystem::create_directories(folder);
  // Every file takes its draws from this one generator in order, so file i depends on all files
  // before it and the same count always gives the same bytes.
  Random random(0x5EED2024u);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/song%04d.mp3", i);
    std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
    const std::string song = Song(i, random);
    out.write(song.data(), static_cast<std::streamsize>(song.size()));
    // The check after the write also catches a file that could not be opened.
    if (!out) {
      std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name);
      return 1;
    }
  }
  return 0;
}
