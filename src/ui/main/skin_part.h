// The skinned parts of the main window: each dresses itself from the skin when made dressed
// and again on every skin switch; the window only places them.
#pragma once

#include <QColor>
#include <QObject>
#include <QRect>

#include "ui/skin/skin.h"

class QMenu;
class QWidget;

namespace miravon {

class TClickLabel;
class TVxImage;

// The top that centres something of height in a bar of bar_height.
inline int Middle(int bar_height, int height) {
  return (bar_height - height) / 2;
}

// A picture button that takes its picture's size, with an optional hint.
TVxImage* NewButton(QWidget* parent, const char* hint = nullptr);
// A clickable label with a fixed text, sized to it.
TClickLabel* NewLabel(QWidget* parent, const char* text);

// Calls dress on every skin switch for as long as part lives. Slots run in the order they were
// connected: a part made before its window connects its own re-dressing dresses first, so the
// window places parts that already have their new size.
template <typename Part, typename Dress>
void FollowSkin(Part* part, Dress dress) {
  QObject::connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, part, dress);
}

// The skin places the header's controls in a window this wide. A control whose middle lies in
// the right half of it keeps its distance to the right edge of a wider window; the others keep
// theirs to the left edge.
inline constexpr int kSkinDesignWidth = 1024;
bool FollowsRightEdge(const QRect& design_place);
// Where a control the skin puts at design_place lies in a parent parent_width pixels wide.
QRect PlaceForWidth(const QRect& design_place, int parent_width);

// The text colour of a label or of every label under a widget that sets none of its own.
void SetTextColor(QWidget* widget, const QColor& color);
// The window's menus in the skin's colours.
void DressMenu(QMenu* menu, const SkinValues& s);

}  // namespace miravon
