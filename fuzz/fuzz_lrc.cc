// Feeds arbitrary bytes through LRC decoding, parsing, the current-entry rule and the lyric
// layout. The parser must never crash, and what it builds must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/lyrics/lrc_index.h"
#include "core/lyrics/lyric_layout.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs larger than kMaxLrcFileBytes are skipped rather than parsed.
  if (size > kMaxLrcFileBytes)
    return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const LrcTimeIndex index = ParseLrc(DecodeLrcBytes(bytes));

  const auto& entries = index.Entries();
  // Each entry must name an existing lyric text, and entry times must never decrease.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].line < 0 ||
        static_cast<std::size_t>(entries[i].line) >= index.LyricTexts().size()) {
      std::abort();
    }
    if (i > 0 && entries[i - 1].time > entries[i].time)
      std::abort();
  }
  // Every lyric text must be non-empty and end in a space.
  for (const std::string& text : index.LyricTexts()) {
    if (text.empty() || text.back() != ' ')
      std::abort();
  }

  // Probes a time before zero, zero, a far time and the last entry's time.
  const std::int64_t probes[] = {-1,    0,         1000,
                                 60000, INT32_MAX, entries.empty() ? 0 : entries.back().time};
  for (const std::int64_t position : probes) {
    const int current = index.CurrentEntry(position);
    if (current < -1 || current >= static_cast<int>(entries.size()))
      std::abort();
    // The current entry is -1 exactly when there are no entries.
    if (entries.empty() != (current == -1))
      std::abort();
    // Width runs from 0 to 39 with the input size, so zero and narrow widths are laid out too.
    const int columns = static_cast<int>(size % 40);
    for (const LyricSlot& slot : LayOutLyrics(index, current, 7, columns, position != 0)) {
      if (slot.rows < 1 || slot.entry < 0 || slot.entry >= static_cast<int>(entries.size())) {
        std::abort();
      }
    }
  }
  return 0;
}
