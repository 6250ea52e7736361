/*
 * Helpers shared by the main window's skinned parts: setting a widget's text colour, painting a
 * menu in the skin's colours with selection text picked for contrast, creating auto-sized picture
 * buttons and fitted labels, and moving a place the skin gives for a design-width window into a
 * wider or narrower parent. FollowsRightEdge decides from the control's middle which edge a place
 * keeps its distance to, and PlaceForWidth applies it.
 */
#include "ui/main/skin_part.h"

#include <QMenu>
#include <QWidget>

#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"

namespace miravon {
namespace {

// Black or white, whichever reads better on the colour.
QColor ReadableOn(const QColor& background) {
  // The weights are the usual luma weights. Pure yellow (1, 1, 0) gives 0.886 and gets black text;
  // pure blue (0, 0, 1) gives 0.114 and gets white.
  const double luminance =
      0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
  return luminance > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

void DressMenu(QMenu* menu, const SkinValues& s) {
  QPalette p = menu->palette();
  const QColor panel = ToQColor(s.mp.Color);
  const QColor text = ToQColor(s.Colors.LabelColor);
  const QColor sel = ToQColor(s.Colors.SelColor);
  // Only the Active and Inactive groups are set, so disabled items keep the colours the menu's
  // palette already had.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, panel);
    p.setColor(group, QPalette::Base, ToQColor(s.mp.PanelColor));
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::Button, panel);
    p.setColor(group, QPalette::Highlight, sel);
    // The selected item's text is chosen against the selection colour, not taken from the skin, so
    // it stays readable on any selection colour.
    p.setColor(group, QPalette::HighlightedText, ReadableOn(sel));
  }
  menu->setPalette(p);
  menu->setFont(SongFont(12));
}

TVxImage* NewButton(QWidget* parent, const char* hint) {
  auto* button = new TVxImage(parent);
  button->setAutoSize(true);
  // The button starts with no size and takes its size from its picture once one is loaded.
  button->resize(0, 0);
  if (hint)
    button->setToolTip(QString::fromUtf8(hint));
  return button;
}

TClickLabel* NewLabel(QWidget* parent, const char* text) {
  auto* label = new TClickLabel(parent);
  label->setText(QString::fromUtf8(text));
  label->adjustSize();
  return label;
}

bool FollowsRightEdge(const QRect& design_place) {
  // Twice the middle against the full width, which avoids halving. With x 900 and width 40, 1840 >
  // 1024, so it keeps to the right edge; with x 100, 240 does not.
  return 2 * design_place.x() + design_place.width() > kSkinDesignWidth;
}

QRect PlaceForWidth(const QRect& design_place, int parent_width) {
  if (!FollowsRightEdge(design_place))
    return design_place;
  // Shifts by the extra width. For a 1280-wide parent a place at x 900, width 40 moves to 1156,
  // keeping its 84 pixels to the right edge; a narrower parent shifts it left.
  return design_place.translated(parent_width - kSkinDesignWidth, 0);
}

}  // namespace miravon
