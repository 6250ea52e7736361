// The frame reader on any bytes, in memory and through a file, and the song information's
// writer on that file: no crash, no read outside the input, and a written file that holds the
// source's audio between a fresh tag and an ID3v1 block.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/metadata/byte_source.h"
#include "core/metadata/id3v1.h"
#include "core/metadata/id3v2.h"
#include "core/metadata/id3v2_write.h"
#include "core/metadata/metadata_error.h"
#include "core/metadata/mp3_info.h"
#include "core/metadata/mp3_read.h"
#include "core/text/strings.h"

namespace {

// A scratch folder for the files, removed when the run ends.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-mp3-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    path_ = pattern + "/";
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const Scratch scratch;
  return scratch.path();
}

void Check(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace miravon;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const MemorySource source(bytes);

  const std::uint64_t first = FindFirstFrame(source);
  Check(first <= size);
  if (first < size) {
    Check(size - first >= 4);
    Check(IsAcceptedFrameStart(data[first], data[first + 1], data[first + 2]));
  }
  const TMP3Read frames(source);
  Check(frames.Duration() >= 0);
  Check(static_cast<std::uint64_t>(frames.FirstFrameOffset()) == (size == 0 ? 0 : first));

  // The same through a file, and the writer on it.
  const std::string in = Folder() + "in.mp3";
  const std::string out = Folder() + "out.mp3";
  std::ofstream(in, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(size));
  Check(TMP3Read(in).Duration() == frames.Duration());
  TMp3Info info(in);
  Check(info.ReadInfo());
  Check(info.duration_ms() == frames.Duration() / 10000);
  try {
    info.ComputeNewSize();
  } catch (const TagWriteError&) {
    return 0;  // no audio: refused
  }
  info.WriteTo(out);
  std::ifstream written(out, std::ios::binary);
  const std::string result((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
  Check(static_cast<std::int64_t>(result.size()) == info.new_size());
  // The writer keeps the frames it does not set of an old tag it can read.
  KeptId3v2Frames kept;
  if (TID3v2 old; old.Read(source))
    kept = ReadKeptId3v2Frames(source);
  const std::string tag = BuildId3v2Tag(info.texts(), kept);
  Check(tag.size() % 1024 == 0);
  const std::size_t audio = result.size() - tag.size() - 128;
  Check(result.compare(0, tag.size(), tag) == 0);
  Check(result.compare(tag.size(), audio, bytes, first, audio) == 0);
  Check(result.compare(result.size() - 128, 128, TID3v1::EmptyBlock()) == 0);

  TMp3Info back(out);
  Check(back.ReadInfo());
  Check(back.first_frame_offset() == static_cast<std::int64_t>(tag.size()));
  Check(back.texts().title == info.texts().title);
  Check(back.texts().artist == info.texts().artist);
  Check(back.texts().album == info.texts().album);
  Check(back.texts().year == info.texts().year);
  Check(TrimBlanks(back.texts().track) == TrimBlanks(info.texts().track));
  Check(TrimBlanks(back.texts().genre) == TrimBlanks(info.texts().genre));
  return 0;
}
