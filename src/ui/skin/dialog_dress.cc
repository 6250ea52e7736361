/*
 * Derives a full QPalette for standard dialogs from the current skin's background, label,
 * content-panel, border and selection colours. It starts from the application palette, so roles
 * not set here keep their values. Missing contrast is made up with Shifted, which moves a colour
 * away from its own end of the lightness scale, and ReadableOn, which picks black or white text.
 * DressDialog applies the palette and turns on background filling.
 */
#include "ui/skin/dialog_dress.h"

#include <QApplication>
#include <QWidget>

#include "ui/skin/skin.h"

namespace miravon {
namespace {

// Text that reads on a background of this colour.
QColor ReadableOn(const QColor& background) {
  // A lightness above 140 counts as light and gets black text. For example, lightness 200 gives
  // black and lightness 100 gives white.
  return background.lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white);
}

// A little towards the other end of the scale: lighter on dark colours, darker on light ones.
QColor Shifted(const QColor& color, int percent) {
  // Example: at lightness 200 with percent 35 the colour is darker(135); at lightness 40 it is
  // lighter(135). A lightness of exactly 128 counts as dark.
  return color.lightness() > 128 ? color.darker(100 + percent) : color.lighter(100 + percent);
}

}  // namespace

QPalette SkinDialogPalette() {
  QPalette palette = QApplication::palette();
  const SkinValues& skin = CurrentSkin();
  const QColor window = ToQColor(skin.Colors.BackColor);
  const QColor text = ToQColor(skin.Colors.LabelColor);
  // Before a skin is loaded every colour is 0: black text on black would hide the message.
  if (window == text)
    return palette;
  QColor field = ToQColor(skin.mp.Color);
  // A field colour equal to the background would hide the field edges, so it is moved 15 % away
  // from the background.
  if (field == window)
    field = Shifted(window, 15);
  const QColor border = ToQColor(skin.Colors.BordLineColor);
  const QColor selection = ToQColor(skin.Colors.SelColor);
  const QColor button = Shifted(window, 35);
  const QColor dimmed = Shifted(text, 60);

  // Active and Inactive get the same colours, so a dialog looks the same with or without focus.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, field);
    palette.setColor(group, QPalette::AlternateBase, Shifted(field, 8));
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::PlaceholderText, dimmed);
    palette.setColor(group, QPalette::Button, button);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::BrightText, ReadableOn(selection));
    palette.setColor(group, QPalette::Highlight, selection);
    palette.setColor(group, QPalette::HighlightedText, ReadableOn(selection));
    palette.setColor(group, QPalette::ToolTipBase, field);
    palette.setColor(group, QPalette::ToolTipText, text);
    palette.setColor(group, QPalette::Link, selection);
    palette.setColor(group, QPalette::Light, Shifted(button, 30));
    palette.setColor(group, QPalette::Midlight, Shifted(button, 15));
    palette.setColor(group, QPalette::Mid, border);
    palette.setColor(group, QPalette::Dark, border.darker(130));
    palette.setColor(group, QPalette::Shadow, window.darker(200));
  }
  // In the Disabled group the fields take the window colour, and every text role uses the dimmed
  // text.
  palette.setColor(QPalette::Disabled, QPalette::Window, window);
  palette.setColor(QPalette::Disabled, QPalette::Base, window);
  palette.setColor(QPalette::Disabled, QPalette::Button, button);
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
    palette.setColor(QPalette::Disabled, role, dimmed);
  }
  palette.setColor(QPalette::Disabled, QPalette::Highlight, border);
  palette.setColor(QPalette::Disabled, QPalette::HighlightedText, text);
  return palette;
}

void DressDialog(QWidget& dialog) {
  dialog.setPalette(SkinDialogPalette());
  // Without background filling, the Window colour would not be painted behind the children.
  dialog.setAutoFillBackground(true);
}

}  // namespace miravon
