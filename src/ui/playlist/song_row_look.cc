/*
 * SongRowStyle keeps a SongRowLook plus a bold copy of its font. It answers a row's font, text
 * colour and background from whether that row is playing and whether its index is even. The free
 * functions build a look, a scroll-bar style sheet and a list palette from skin colours.
 */
#include "ui/playlist/song_row_look.h"

#include <QAbstractItemView>

#include "core/skin/skin_values.h"
#include "ui/controls/cjk_font.h"
#include "ui/playlist/playlist_frame.h"
#include "ui/skin/skin.h"

namespace miravon {

void SongRowStyle::Set(const SongRowLook& look) {
  look_ = look;
  // The bold font is built once per Set, so Data does not make a new font on every query.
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
      // Row 0 gets line1, row 1 gets line2, row 2 gets line1 again, and so on.
      return row % 2 == 0 ? look_.line1 : look_.line2;
    default:
      return {};
  }
}

SongRowLook SongRowLookOfSkin(const SkinValues& skin) {
  // Order follows SongRowLook: line1, line2, text, then the selection colour as the playing
  // colour, then a 12-point song font.
  return {ToQColor(skin.ListView.Line1), ToQColor(skin.ListView.Line2),
          ToQColor(skin.FrmPicList.LabelColor), ToQColor(skin.Colors.SelColor), SongFont(12)};
}

QString SongListScrollBars(const SkinValues& skin) {
  const QColor back = ToQColor(skin.FrmPicList.BackColor);
  const QColor text = ToQColor(skin.FrmPicList.LabelColor);
  const QColor sel = ToQColor(skin.Colors.SelColor);
  // Handle and hover colours are mixes of the label and selection colours with the list
  // background, so they follow the skin.
  return ScrollBarStyle(back, Blend(text, back, 0.25), Blend(sel, back, 0.55));
}

void DressSongRows(QAbstractItemView* view, const SongRowLook& look, const QColor& back,
                   const QColor& sel) {
  view->setFont(look.font);
  QPalette rows = view->palette();
  rows.setColor(QPalette::Base, back);
  rows.setColor(QPalette::Window, back);
  rows.setColor(QPalette::Text, look.text);
  // Selected rows are marked by mixing the selection colour into the first row colour, and their
  // text is drawn 15% lighter than the normal text.
  rows.setColor(QPalette::Highlight, Blend(sel, look.line1, 0.30));
  rows.setColor(QPalette::HighlightedText, look.text.lighter(115));
  view->setPalette(rows);
}

}  // namespace miravon
