// The reference: the same fields and length of every FLAC, Ogg or M4A file in a folder, read by
// TagLib alone (FileRef, Average properties, the generic tag converted to UTF-8).
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <string>

#include "bench_loop.h"

int main(int argc, char** argv) {
  return miravon::bench::RunBench(
      "taglib", argc, argv, [](const std::string& path, miravon::bench::Digest& digest) {
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
        if (file.isNull())
          return;
        if (TagLib::Tag* tag = file.tag()) {
          const std::string title = tag->title().to8Bit(true);
          digest.titled += title.empty() ? 0 : 1;
          digest.text_bytes += title.size() + tag->artist().to8Bit(true).size() +
                               tag->album().to8Bit(true).size() + tag->genre().to8Bit(true).size();
          digest.years += tag->year();
          digest.tracks += tag->track();
        }
        if (TagLib::AudioProperties* audio = file.audioProperties())
          digest.duration_s += static_cast<std::uint64_t>(audio->lengthInMilliseconds() / 1000);
      });
}
