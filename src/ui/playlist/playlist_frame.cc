/*
 * Lays out and paints the playlist window's frame. PlaylistLayout::For turns a window size into
 * the rectangles of the trees, the rules, the song view, the service panel and the lyric column,
 * and it never lays out for less than kSmallest. The window stores that layout, and
 * PaintPlaylistFrame later paints the background, the titled header strips and the song columns'
 * labels into it, using a HeaderLook built from the skin. Blend and ScrollBarStyle are colour
 * helpers the window uses when it dresses its controls.
 */
#include "ui/playlist/playlist_frame.h"

#include <QHeaderView>
#include <QPainter>
#include <algorithm>

#include "core/skin/skin_loader.h"
#include "ui/playlist/song_list_view.h"
#include "ui/skin/skin.h"

namespace miravon {

namespace {

// The titles are indexed by column number, so their order must match the song list's columns.
const char* const kColumnTitles[kSongColumnCount] = {"序号", "歌曲名称", "歌手", "专辑",
                                                     "时间", "来源",     "流派"};

// The number, the time and the source are centred; the texts start at the left.
bool CentredColumn(int column) {
  // Indices 0, 4 and 5 are "序号", "时间" and "来源" in kColumnTitles.
  return column == 0 || column == 4 || column == 5;
}

}  // namespace

PlaylistLayout PlaylistLayout::For(QSize window) {
  // For example, a 300×100 window is laid out as 476×156 (168+188+120 by 4·24+60), and the window
  // cuts off what does not fit.
  const int w = std::max(window.width(), kSmallest.width());
  const int h = std::max(window.height(), kSmallest.height());
  const int inner_h = h - 2 * kMargin;
  PlaylistLayout l;

  l.lists_header = QRect(kMargin, kMargin, kLeftWidth, kHeaderHeight);
  // The two headers and a 6 px gap come off the height, and the list tree gets 11/20 of the rest.
  // For h = 600: inner_h = 592, trees_h = 538, and the list tree is 538·11/20 = 295 px high.
  const int trees_h = inner_h - 2 * kHeaderHeight - 6;
  l.list_tree = QRect(kMargin, l.lists_header.bottom() + 1, kLeftWidth, trees_h * 11 / 20);
  // QRect::bottom() is top+height−1, so +7 leaves a 6 px gap below the list tree, where +1 would
  // put the header directly underneath.
  l.folders_header = QRect(kMargin, l.list_tree.bottom() + 7, kLeftWidth, kHeaderHeight);
  // The folder tree takes whatever height is left down to the bottom margin, so the rounding of
  // the 11/20 split ends up here.
  l.folder_tree = QRect(kMargin, l.folders_header.bottom() + 1, kLeftWidth,
                        h - kMargin - l.folders_header.bottom() - 1);
  l.left_line = QRect(kMargin + kLeftWidth + 1, kMargin, 4, inner_h);

  // The lyric column is anchored to the right edge, and the middle gets the width in between. For
  // w = 800: right_x = 608, mid_x = 179, mid_w = 608−7−179 = 422.
  const int right_x = w - kMargin - kLyricWidth;
  l.right_line = QRect(right_x - 6, kMargin, 4, inner_h);
  const int mid_x = kMargin + kLeftWidth + 7;
  const int mid_w = right_x - 7 - mid_x;
  l.songs_header = QRect(mid_x, kMargin, mid_w, kHeaderHeight);
  l.song_view = QRect(mid_x, kMargin + kHeaderHeight, mid_w, inner_h - kHeaderHeight);
  // The service panel covers the middle and the lyric column together, out to the right margin.
  l.service_panel = QRect(mid_x, kMargin, w - kMargin - mid_x, inner_h);

  l.lyric_header = QRect(right_x, kMargin, kLyricWidth, kHeaderHeight);
  l.lyric_box = QRect(right_x, kMargin + kHeaderHeight, kLyricWidth, inner_h - kHeaderHeight);
  return l;
}

HeaderLook HeaderLookFromSkin(const SkinValues& skin) {
  // The field order is panel, strip, text, mark, rule. The strip is the list's Line2 colour
  // lightened by 25%.
  return HeaderLook{ToQColor(skin.mp.PanelColor), ToQColor(skin.ListView.Line2).lighter(125),
                    ToQColor(skin.ListView.ListViewLb), ToQColor(skin.Colors.SelColor),
                    ToQColor(skin.shardeLine.Color1)};
}

void PaintPlaylistFrame(QPainter& p, const QRect& window, const PlaylistLayout& layout,
                        const QHeaderView& columns, const HeaderLook& look) {
  p.fillRect(window, look.panel);
  const auto strip = [&](const QRect& r) {
    p.fillRect(r, look.strip);
    p.setPen(look.rule);
    p.drawLine(r.bottomLeft(), r.bottomRight());
  };
  const auto title = [&](const QRect& r, const char* text) {
    strip(r);
    // The title mark is a 3 px bar, inset 6 px from the strip's top and bottom.
    p.fillRect(QRect(r.left(), r.top() + 6, 3, r.height() - 12), look.mark);
    p.setPen(look.text);
    p.drawText(r.adjusted(10, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(text));
  };
  title(layout.lists_header, "播放列表");
  title(layout.folders_header, "本地文件夹");
  title(layout.lyric_header, "歌词");

  // The row of labels that serves as the song list's header.
  const QRect& header = layout.songs_header;
  strip(header);
  p.save();
  // The clip keeps labels scrolled past either end of the strip from painting over the
  // neighbouring parts.
  p.setClipRect(header);
  for (int i = 0; i < kSongColumnCount; ++i) {
    // sectionViewportPosition includes the header's horizontal scroll offset, so the labels move
    // when the list is scrolled sideways.
    const int x = header.left() + columns.sectionViewportPosition(i);
    const QRect cell(x, header.top(), columns.sectionSize(i), header.height() - 1);
    const bool centred = CentredColumn(i);
    p.setPen(look.text);
    p.drawText(cell.adjusted(centred ? 0 : 4, 0, 0, 0),
               centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter),
               QString::fromUtf8(kColumnTitles[i]));
    // A separator is drawn at the left edge of every column except the first.
    if (i > 0) {
      p.setPen(look.rule);
      p.drawLine(cell.left(), cell.top() + 6, cell.left(), cell.bottom() - 5);
    }
  }
  p.restore();
}

QColor Blend(const QColor& a, const QColor& b, double weight_a) {
  // Only the colour channels are mixed, and the result is opaque. For example, a red of 1.0
  // weighted 0.3 and a red of 0.2 give 0.3+0.14 = 0.44.
  const double wb = 1.0 - weight_a;
  return QColor::fromRgbF(static_cast<float>(a.redF() * weight_a + b.redF() * wb),
                          static_cast<float>(a.greenF() * weight_a + b.greenF() * wb),
                          static_cast<float>(a.blueF() * weight_a + b.blueF() * wb));
}

QString ScrollBarStyle(const QColor& track, const QColor& handle, const QColor& hover) {
  return QStringLiteral(
             "QScrollBar:vertical{background:%1;width:10px;margin:0;border:none;}"
             "QScrollBar::handle:vertical{background:%2;min-height:28px;border-radius:4px;"
             "margin:1px 2px;}"
             "QScrollBar::handle:vertical:hover{background:%3;}"
             "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;border:none;}"
             "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}")
      .arg(track.name(), handle.name(), hover.name());
}

}  // namespace miravon
