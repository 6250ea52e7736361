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

// A 16 x 16 picture in the given colour.
QIcon MakePlaylistIcon(PlaylistIcon kind, const QColor& color);

}  // namespace miravon
