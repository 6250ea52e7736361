// The playlist window's look: its controls dressed from the skin, their places and the header
// strips painted around them.
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include "core/skin/skin_loader.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/lyric_strip.h"
#include "ui/playlist/music_lst.h"
#include "ui/playlist/song_list_view.h"
#include "ui/skin/skin.h"

namespace miravon {

void TFrmMusicLst::DressFromSkin() {
  const SkinValues& skin = CurrentSkin();
  const QColor panel = ToQColor(skin.mp.PanelColor);
  const QColor list_back = ToQColor(skin.FrmPicList.BackColor);
  const SongRowLook rows = SongRowLookOfSkin(skin);
  const QColor& text = rows.text;
  const QColor& sel = rows.playing;
  const QFont& font = rows.font;
  setFont(font);

  QPalette own = palette();
  own.setColor(QPalette::Window, panel);
  own.setColor(QPalette::WindowText, ToQColor(skin.Colors.LabelColor));
  setPalette(own);
  panel2_->setPalette(own);

  // The selection background is 30% of the playing colour over 70% of the list background. For
  // example, a playing red of 1.0 over a background red of 0.0 gives 0.3. The hover colour is the
  // text colour lightened by 15%.
  const TreeLook look{list_back, text, Blend(sel, list_back, 0.30), text.lighter(115)};
  tv_->setFont(font);
  tv_->SetLook(look);
  st_view_->setFont(font);
  st_view_->SetLook(look, ToQColor(skin.mp.LabelColor));

  DressSongRows(lst_view_, rows, list_back, sel);
  lst_view_->songs().SetLook(rows);

  const QString bars = SongListScrollBars(skin);
  // The same style sheet goes on all three scroll areas. The casts give the initializer list a
  // single element type.
  for (QAbstractScrollArea* area :
       {static_cast<QAbstractScrollArea*>(tv_), static_cast<QAbstractScrollArea*>(st_view_),
        static_cast<QAbstractScrollArea*>(lst_view_)}) {
    area->verticalScrollBar()->setStyleSheet(bars);
  }

  lyric_strip_->Dress(panel, sel);
  DressShardeLines({left_line_, right_line_}, skin);
  // DressTreeIcons reads tv_->look().selection_text, so it must run after tv_->SetLook above.
  DressTreeIcons();
  update();
}

void TFrmMusicLst::DressTreeIcons() {
  // The tree's pictures follow the selection colour.
  nodes_->DressIcons(ToQColor(CurrentSkin().Colors.SelColor), tv_->look().selection_text);
}

void TFrmMusicLst::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutControls();
}

void TFrmMusicLst::LayoutControls() {
  // layout_ is kept because paintEvent paints the header strips from it, and update() repaints
  // them at their new places.
  layout_ = PlaylistLayout::For(size());
  tv_->setGeometry(layout_.list_tree);
  st_view_->setGeometry(layout_.folder_tree);
  left_line_->setGeometry(layout_.left_line);
  right_line_->setGeometry(layout_.right_line);
  lst_view_->setGeometry(layout_.song_view);
  panel2_->setGeometry(layout_.service_panel);
  lyric_strip_->SetGeometry(layout_.lyric_box);
  update();
}

QSize TFrmMusicLst::LyricBoxSize() const {
  return lyric_strip_->BoxSize();
}

void TFrmMusicLst::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  // The song list's header view is passed so that the painted column labels line up with its real
  // column widths.
  PaintPlaylistFrame(p, rect(), layout_, *lst_view_->header(), HeaderLookFromSkin(CurrentSkin()));
}

}  // namespace miravon
