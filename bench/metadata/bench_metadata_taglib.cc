// The reference: the same fields and the length of every MP3 file in a folder, read by TagLib.
#include <taglib/audioproperties.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <string>

#include "bench_loop.h"

int main(int argc, char** argv) {
  return miravon::bench::RunBench(
      "taglib", argc, argv, [](const std::string& path, miravon::bench::Digest& digest) {
        // Fast is the cheapest way TagLib offers to get tags and length.
        TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
        if (!file.isValid())
          return;
        if (TagLib::Tag* tag = file.tag()) {
          const std::string title = tag->title().to8Bit(true);
          digest.titled += title.empty() ? 0 : 1;
          digest.text_bytes += title.size() + tag->artist().to8Bit(true).size() +
                               tag->album().to8Bit(true).size() + tag->genre().to8Bit(true).size();
          digest.years += tag->year();
          digest.tracks += tag->track();
        }
        if (TagLib::AudioProperties* audio = file.audioProperties()) {
          digest.duration_s += static_cast<std::uint64_t>(audio->lengthInMilliseconds() / 1000);
        }
      });
}
