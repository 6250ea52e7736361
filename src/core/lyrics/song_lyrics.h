// A song's own lyric: the lyric its tag carries, shown where no lyric file was found. ID3v2
// (USLT, SYLT) for MP3, Vorbis comments (FLAC, Ogg, Opus), MP4 atoms and APEv2 through the
// container tags. A lyric with times (LRC text inside the tag, or a SYLT frame) plays along
// with the song; one without is shown statically.
//
// Threads: ReadSongLyrics touches only its arguments and the file and may run on any thread.
// SongLyricReader is made, asked and destroyed on the main thread; its reads run one at a time
// on a serial job queue of the background runner (serial_jobs.h), each owning nothing but its
// request, and hand each result to the main thread through the MainThreadQueue it was given. The
// destructor drops the waiting read and waits for the running one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/lyrics/lrc_index.h"
#include "core/ports/background_runner.h"
#include "core/ports/main_thread.h"
#include "core/ports/serial_jobs.h"

namespace miravon {

// A lyric's text as an index: LRC when it has time-tagged lines, else its lines without times
// (trailing blank lines dropped). Empty for a text without any visible line.
LrcTimeIndex LyricIndexFromText(std::string_view text);

// The lyric the song at path carries; an empty index when it has none, when its tag cannot be
// read, or when the lyric is larger than kMaxLrcFileBytes. Never throws.
LrcTimeIndex ReadSongLyrics(const std::string& path) noexcept;

class SongLyricReader {
 public:
  using Done = std::function<void(LrcTimeIndex)>;
  // read is ReadSongLyrics unless a test gives another. main and runner outlive the reader.
  SongLyricReader(MainThreadQueue& main, BackgroundRunner& runner,
                  std::function<LrcTimeIndex(const std::string&)> read = ReadSongLyrics);
  ~SongLyricReader();
  SongLyricReader(const SongLyricReader&) = delete;
  SongLyricReader& operator=(const SongLyricReader&) = delete;

  // Reads the song's lyric off the main thread; done runs on the main thread with it. A request
  // not yet started when another comes is dropped without its done being called (only the
  // latest song matters).
  void Read(std::string path, Done done);

 private:
  MainThreadQueue& main_;
  std::function<LrcTimeIndex(const std::string&)> read_;  // read by the jobs, never changed
  SerialJobs reads_;  // last: it goes first, waiting for the running read
};

}  // namespace miravon
