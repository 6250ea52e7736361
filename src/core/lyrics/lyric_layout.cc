#include "core/lyrics/lyric_layout.h"

#include <algorithm>

#include "core/text/encoding.h"

namespace miravon {

namespace {

bool IsBlank(char32_t c) noexcept {
  return c == U' ' || c == U'\t' || c == U'\u3000';
}

}  // namespace

std::vector<std::string_view> WrapLyricText(std::string_view text, int columns_per_row) {
  const int width = std::max(1, columns_per_row);
  std::vector<std::string_view> rows;
  std::size_t row_start = 0;
  int row_columns = 0;
  // Just after the last blank of the row, and the row's columns up to there (row_start: none).
  std::size_t word_start = 0;
  int columns_before_word = 0;
  bool row_has_word = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t char_start = pos;
    const char32_t c = NextCodePoint(text, pos);
    const int columns = CharColumns(c);
    if (IsBlank(c)) {
      // A blank after a word never starts a row: one that does not fit hangs, unseen, at the row's
      // end, and the next word starts the next row.
      row_columns += columns;
      // Blanks that open the row are no place to break: the row would show nothing.
      if (row_has_word) {
        word_start = pos;
        columns_before_word = row_columns;
      }
      continue;
    }
    if (row_columns > 0 && row_columns + columns > width) {
      if (word_start > row_start && columns == 1) {
        // A word that does not fit moves whole to the next row.
        rows.push_back(text.substr(row_start, word_start - row_start));
        row_start = word_start;
        row_columns -= columns_before_word;
      } else {
        // A word longer than the row, or a wide character: the break comes before the character.
        rows.push_back(text.substr(row_start, char_start - row_start));
        row_start = char_start;
        row_columns = 0;
      }
      word_start = row_start;
      columns_before_word = 0;
    }
    row_columns += columns;
    row_has_word = true;
  }
  if (row_start < text.size())
    rows.push_back(text.substr(row_start));
  return rows;
}

int WrappedRowCount(std::string_view text, int columns_per_row) {
  return static_cast<int>(WrapLyricText(text, columns_per_row).size());
}

int VisibleRowCount(int bitmap_height, int row_step) noexcept {
  if (row_step <= 0)
    return 1;
  return std::max(1, bitmap_height / row_step);
}

int FirstVisibleEntry(int current, int visible_rows) noexcept {
  const int half = visible_rows / 2;
  return half < current ? current - half : 0;
}

std::vector<LyricSlot> LayOutLyrics(const LrcTimeIndex& index, int current, int visible_rows,
                                    int columns_per_row, bool wrap_current) {
  std::vector<LyricSlot> slots;
  if (current < 0)
    return slots;
  const int count = static_cast<int>(index.Entries().size());
  int row = 0;
  for (int k = FirstVisibleEntry(current, visible_rows);
       k < count && static_cast<int>(slots.size()) < visible_rows; ++k) {
    const int rows =
        (k == current && !wrap_current) ? 1 : WrappedRowCount(index.EntryText(k), columns_per_row);
    slots.push_back({k, row, rows});
    row += rows;
  }
  return slots;
}

}  // namespace miravon
