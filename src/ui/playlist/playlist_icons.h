// The small pictures of the playlist window's trees, drawn in code in a skin colour so that
// they follow every skin.
#pragma once

#include <QColor>
#include <QIcon>

namespace miravon {

enum class PlaylistIcon {
  kFavourites,
  kNowPlaying,
  kDownloaded,
  kUserLists,
  kUserList,
  kServiceRoot,
  kServiceList,
  kFolder,
};

// A 16 x 16 picture in the given colour; on a selected node (the tree's highlight, often of
// that same colour) in selected_color when that is valid.
QIcon MakePlaylistIcon(PlaylistIcon kind, const QColor& color,
                       const QColor& selected_color = QColor());

}  // namespace miravon
