// Window-independent layout of the lyric display: how a lyric text wraps into rows counted in
// display columns, how many rows a bitmap shows, and which entries are drawn on which rows.
#pragma once

#include <string_view>
#include <vector>

#include "core/lyrics/lrc_index.h"

namespace miravon {

// The rows of a text at most columns_per_row display columns wide (a wide character counts 2;
// columns_per_row is taken as at least 1), blanks at a row's end aside. Words stay whole: a row
// ends after its last blank that fits, and blanks that do not fit hang at its end instead of
// starting the next row. A word longer than a row, and text without blanks, break where the
// columns run out. A wide character is never split: when it does not fit at the end of a row it
// starts the next one, and a character wider than a whole row stands on a row of its own. An
// empty text has no rows.
std::vector<std::string_view> WrapLyricText(std::string_view text, int columns_per_row);
int WrappedRowCount(std::string_view text, int columns_per_row);

// Whole rows of row_step pixels in a bitmap height; at least 1, so a bitmap lower than one row
// still shows one entry.
int VisibleRowCount(int bitmap_height, int row_step) noexcept;

// The first entry drawn: the current entry sits in the middle row once it has passed it.
int FirstVisibleEntry(int current, int visible_rows) noexcept;

struct LyricSlot {
  int entry = 0;  // index into the time index
  int row = 0;    // first row it takes
  int rows = 0;   // rows it takes

  bool operator==(const LyricSlot&) const = default;
};

// The entries drawn for a current entry: at most visible_rows entries from FirstVisibleEntry,
// each placed below the rows of the one before. Every entry wraps at columns_per_row, except the
// current one when wrap_current is false (it then takes one row). Nothing is drawn when current
// is -1.
std::vector<LyricSlot> LayOutLyrics(const LrcTimeIndex& index, int current, int visible_rows,
                                    int columns_per_row, bool wrap_current);

}  // namespace miravon
