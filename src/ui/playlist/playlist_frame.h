// The frame of the playlist window: where its parts go for a window size, the header strips
// painted above them ("播放列表", "本地文件夹", the song list's row of column labels, "歌词"), and
// the colours the window derives from the skin.
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

class QHeaderView;
class QPainter;

namespace miravon {

struct SkinValues;

struct PlaylistLayout {
  static constexpr int kMargin = 4;
  static constexpr int kHeaderHeight = 24;
  static constexpr int kLeftWidth = 168;
  static constexpr int kLyricWidth = 188;
  // Below this the parts keep their sizes and the window cuts them off.
  static constexpr QSize kSmallest{kLeftWidth + kLyricWidth + 120, 4 * kHeaderHeight + 60};

  static PlaylistLayout For(QSize window);

  QRect lists_header, list_tree;      // left, above: the list tree
  QRect folders_header, folder_tree;  // left, below: the folder tree
  QRect left_line, right_line;        // the two rules between the columns
  QRect songs_header, song_view;      // middle
  QRect service_panel;                // over the middle and right columns
  QRect lyric_header, lyric_box;      // right
};

// The colours of the header strips.
struct HeaderLook {
  QColor panel;  // the window's background
  QColor strip;  // a header's background
  QColor text;
  QColor mark;  // the bar before a title
  QColor rule;  // the line under a header and between the column labels
};
HeaderLook HeaderLookFromSkin(const SkinValues& skin);

// Paints the window's background and its headers; the column labels follow the song list's
// column widths and scroll position.
void PaintPlaylistFrame(QPainter& p, const QRect& window, const PlaylistLayout& layout,
                        const QHeaderView& columns, const HeaderLook& look);

// a weighted by weight_a, b by the rest.
QColor Blend(const QColor& a, const QColor& b, double weight_a);
// The style of the trees' and the song list's vertical scroll bars.
QString ScrollBarStyle(const QColor& track, const QColor& handle, const QColor& hover);

}  // namespace miravon
