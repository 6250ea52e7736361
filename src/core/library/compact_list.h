// The compact playlist's rules that need no window: what one of its rows shows, the title a
// song double-clicked there plays under and how it is played, and the steps by which the window
// slides out beside the normal window and back.
#pragma once

#include <string>

#include "core/library/song_record.h"

namespace miravon {

class PlayerSession;

// The two texts of a row: the title (the file name when there is none) and the length as
// "MM:SS".
struct CompactRowTexts {
  std::string caption;
  std::string length;
};
CompactRowTexts CompactRow(const TSongRecord& song);

// The title shown for a song played from the compact playlist: its title, or its file name when
// it has none; then the text is cut before the first occurrence of its part from the last "."
// on (its "extension", so "Vol. 2" becomes "Vol"); then " - " and the artist when there is one.
std::string CompactPlayTitle(const TSongRecord& song);

// Plays a song double-clicked in the compact playlist: entry, an entry of the session's
// now-playing queue, becomes the entry played and the queue's cursor, video mode ends and its
// file plays under CompactPlayTitle with its lyric file. A record that is not (or no longer) an
// entry plays nothing; the result tells whether it played.
bool PlayCompactEntry(PlayerSession& session, TSongRecord* entry);

// The width of the sliding window, one timer tick at a time. Opening starts at 2 pixels and
// grows by 8 per tick until the width passes 313, when it is set to 314 and the slide ends
// (39 ticks). Closing shrinks by 8 per tick from wherever the width is; once it is 4 or less
// the window hides with width 0 and the slide ends.
class SlideSteps {
 public:
  static constexpr int kStartWidth = 2;
  static constexpr int kFullWidth = 314;
  static constexpr int kStep = 8;
  static constexpr int kHideWidth = 4;

  enum class Phase { kIdle, kOpening, kClosing };

  // Starts opening from the start width.
  void Open() noexcept;
  // Starts closing from the present width; nothing when the window is already hidden.
  void Close() noexcept;
  // One tick; nothing while idle. Returns true when this tick ended the slide.
  bool Tick() noexcept;

  int width() const noexcept { return width_; }
  Phase phase() const noexcept { return phase_; }
  bool running() const noexcept { return phase_ != Phase::kIdle; }
  // The window is shown: opening, open, or closing but not yet hidden.
  bool visible() const noexcept { return visible_; }
  // The last move was an opening (the window is out or on its way out).
  bool out() const noexcept { return out_; }

 private:
  int width_ = 0;
  Phase phase_ = Phase::kIdle;
  bool visible_ = false;
  bool out_ = false;
};

}  // namespace miravon
