// Song information (title, artist, album, year, track, genre, length) of every FLAC, Ogg or M4A
// file in a folder (the extension is the third argument), as the player reads it: TagLib for
// the container and the stream headers, plus its own reading of the stored comment bytes.
#include <cstdlib>
#include <string>

#include "bench_loop.h"
#include "core/metadata/container_tags.h"

int main(int argc, char** argv) {
  return miravon::bench::RunBench(
      "miravon", argc, argv, [](const std::string& path, miravon::bench::Digest& digest) {
        miravon::ContainerSongInfo info;
        try {
          info = miravon::ReadContainerSong(path);
        } catch (const std::exception&) {
          return;
        }
        const miravon::SongTexts& t = info.texts;
        digest.titled += t.title.empty() ? 0 : 1;
        digest.text_bytes += t.title.size() + t.artist.size() + t.album.size() + t.genre.size();
        digest.years += static_cast<std::uint64_t>(std::strtoul(t.year.c_str(), nullptr, 10));
        digest.tracks += static_cast<std::uint64_t>(std::strtoul(t.track.c_str(), nullptr, 10));
        digest.duration_s += static_cast<std::uint64_t>(info.duration_ms / 1000);
      });
}
