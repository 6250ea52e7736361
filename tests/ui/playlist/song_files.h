// MP3 files built in code for the playlist and properties tests: an ID3v2.3 tag with text frames
// and CBR MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, 417 bytes, 26.1 ms each).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace miravon::test {

inline std::string AudioFrames(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string frame(417, '\0');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x64';
    out += frame;
  }
  return out;
}

// frames: (frame id, text) pairs, written with text encoding 0 (read as UTF-8 when valid).
inline std::string Id3v2Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  std::string body;
  for (const auto& [id, text] : frames) {
    const std::size_t size = text.size() + 1;
    body += id;
    for (int shift : {24, 16, 8, 0})
      body += static_cast<char>((size >> shift) & 0xFF);
    body += std::string(2, '\0');
    body += '\0';
    body += text;
  }
  std::string out = "ID3";
  out += '\x03';
  out += std::string(2, '\0');
  for (int shift : {21, 14, 7, 0})
    out += static_cast<char>((body.size() >> shift) & 0x7F);
  return out + body;
}

inline std::string TaggedMp3(const std::string& title, const std::string& artist,
                             const std::string& album, int frames = 40) {
  return Id3v2Tag({{"TIT2", title}, {"TPE1", artist}, {"TALB", album}, {"TCON", "Pop"}}) +
         AudioFrames(frames);
}

}  // namespace miravon::test
