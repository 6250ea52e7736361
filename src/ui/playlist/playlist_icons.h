// The small pictures of the playlist window's trees, drawn in code in a skin colour so that
// they follow every skin.
#pragma once

#include <QColor>
#include <QIcon>

#include "core/library/playlist_rules.h"

namespace miravon {

// A 16 x 16 picture of a list tree node of kind in the given colour; on a selected node (the
// tree's highlight, often of that same colour) in selected_color when that is valid.
QIcon MakeNodeIcon(NodeKind kind, const QColor& color, const QColor& selected_color = QColor());
// The folder trees' folder picture, drawn the same way.
QIcon MakeFolderIcon(const QColor& color, const QColor& selected_color = QColor());

}  // namespace miravon
