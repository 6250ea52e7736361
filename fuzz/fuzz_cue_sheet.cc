// Feeds arbitrary bytes to the CUE sheet parser. It must never crash, and a sheet it accepts
// must hold together: tracks in increasing order, each with a file, and a span that ends after
// it starts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/metadata/cue_sheet.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CueError error;
  const auto sheet = ParseCueSheet(bytes, &error);
  if (!sheet) {
    if (error.message.empty())
      std::abort();
    return 0;
  }
  if (sheet->tracks.empty())
    std::abort();
  int last = 0;
  for (const CueTrack& track : sheet->tracks) {
    if (track.number <= last || track.file.empty() || track.start_ms < 0)
      std::abort();
    if (track.end_ms >= 0 && track.end_ms <= track.start_ms)
      std::abort();
    if (CueTrackLengthMs(track, 3600000) == 0)
      std::abort();
    last = track.number;
  }
  return 0;
}
