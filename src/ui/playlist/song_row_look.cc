#include "ui/playlist/song_row_look.h"

#include <QAbstractItemView>

#include "ui/playlist/playlist_frame.h"

namespace miravon {

void SongRowStyle::Set(const SongRowLook& look) {
  look_ = look;
  bold_ = look.font;
  bold_.setBold(true);
}

bool SongRowStyle::Covers(int role) {
  return role == Qt::FontRole || role == Qt::ForegroundRole || role == Qt::BackgroundRole;
}

QVariant SongRowStyle::Data(int role, int row, bool playing) const {
  switch (role) {
    case Qt::FontRole:
      return playing ? bold_ : look_.font;
    case Qt::ForegroundRole:
      return playing ? look_.playing : look_.text;
    case Qt::BackgroundRole:
      return row % 2 == 0 ? look_.line1 : look_.line2;
    default:
      return {};
  }
}

void DressSongRows(QAbstractItemView* view, const SongRowLook& look, const QColor& back,
                   const QColor& sel) {
  view->setFont(look.font);
  QPalette rows = view->palette();
  rows.setColor(QPalette::Base, back);
  rows.setColor(QPalette::Window, back);
  rows.setColor(QPalette::Text, look.text);
  rows.setColor(QPalette::Highlight, Blend(sel, look.line1, 0.30));
  rows.setColor(QPalette::HighlightedText, look.text.lighter(115));
  view->setPalette(rows);
}

}  // namespace miravon
