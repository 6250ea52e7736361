// The look the two song lists (the playlist window's and the compact list's) give their rows:
// alternating row colours, the playing row bold in its own colour, and the list's palette.
#pragma once

#include <QColor>
#include <QFont>
#include <QVariant>

class QAbstractItemView;
class QString;

namespace miravon {

struct SkinValues;

struct SongRowLook {
  QColor line1, line2;  // odd and even rows
  QColor text;
  QColor playing;  // the playing row's text
  QFont font;
};

// What a song list model answers for its rows' font, text colour and background.
class SongRowStyle {
 public:
  void Set(const SongRowLook& look);
  const SongRowLook& look() const { return look_; }

  // True for the roles Data answers: font, foreground and background.
  static bool Covers(int role);
  // The playing row is bold in the playing colour. Positions count from 1: odd positions
  // (rows 0, 2, ...) take the first colour.
  QVariant Data(int role, int row, bool playing) const;

 private:
  SongRowLook look_;
  QFont bold_;
};

// The rows in the skin's list colours: its two row colours, the list's label colour, the
// selection colour for the playing row, and the song font.
SongRowLook SongRowLookOfSkin(const SkinValues& skin);
// The scroll bars of a song list or tree in the skin's list colours.
QString SongListScrollBars(const SkinValues& skin);

// The list's own palette and font: rows on back in the look's text, the selected rows a blend
// of sel into the first row colour.
void DressSongRows(QAbstractItemView* view, const SongRowLook& look, const QColor& back,
                   const QColor& sel);

}  // namespace miravon
