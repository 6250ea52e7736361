/*
 * These helpers give the skinned dialogs one look. They turn the skin into a colour set, give the
 * window and its labels a palette, build the button style sheet, place the close picture and paint
 * the background. The login and charge windows call the first four from DressFromSkin and
 * PaintSkinBackground from paintEvent.
 */
#include "ui/common/dialog_dress.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

#include "ui/controls/bg_bmp.h"
#include "ui/controls/vx_image.h"
#include "ui/skin/skin.h"

namespace miravon {

DialogColours DialogColoursOf(const SkinValues& skin) {
  // The six colours fill DialogColours in its declaration order, so this list must follow that
  // order.
  return DialogColours{ToQColor(skin.Colors.LabelColor),
                       ToQColor(skin.FrmPicList.BackColor),
                       ToQColor(skin.Colors.BordLineColor),
                       ToQColor(skin.Colors.SelColor),
                       ToQColor(skin.mp.Color),
                       ToQColor(skin.Colors.BackColor)};
}

QPalette DressWindowLabels(QWidget* window, const DialogColours& colours) {
  QPalette own = window->palette();
  own.setColor(QPalette::WindowText, colours.text);
  own.setColor(QPalette::Window, colours.back);
  window->setPalette(own);
  // findChildren searches all descendants, but it only reaches labels that exist when it runs. A
  // caller that wants some labels in another colour sets their palettes afterwards, as the link
  // and points labels do.
  for (QLabel* label : window->findChildren<QLabel*>())
    label->setPalette(own);
  return own;
}

QString DialogButtonStyle(const DialogColours& colours, bool with_disabled) {
  QString style = QStringLiteral(
                      "QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:3px;}"
                      "QPushButton:hover,QPushButton:focus{border-color:%4;}"
                      "QPushButton:pressed{background:%3;}")
                      .arg(colours.button.name(), colours.text.name(), colours.border.name(),
                           colours.sel.name());
  if (with_disabled)
    style += QStringLiteral("QPushButton:disabled{color:%1;}").arg(colours.text.darker(160).name());
  return style;
}

void PlaceCloseImage(TVxImage* image, const SkinValues& skin, int window_width, int title_height,
                     int right_margin) {
  const auto& close = skin.ImgCloseBt;
  image->loadTriple(close.ImgCloseBt1, close.ImgCloseBt2, close.ImgCloseBt3);
  // When the skin gives no picture, an 18 × 18 box is reserved instead.
  const QSize size = image->picture().isNull() ? QSize(18, 18) : image->picture().size();
  // For example, a 285 px window, an 18 px picture, a 6 px margin and a 24 px title put the
  // picture at x = 261, y = (24 - 18) / 2 + 1 = 4.
  image->setGeometry(window_width - size.width() - right_margin,
                     (title_height - size.height()) / 2 + 1, size.width(), size.height());
}

void PaintSkinBackground(QWidget* window, TBGBmp& background) {
  // The bitmap is resized to the window and rebuilt on every paint, then drawn from the top-left
  // corner.
  background.SetWidth(window->width());
  background.SetHeight(window->height());
  background.Build();
  QPainter p(window);
  p.drawImage(0, 0, background.bitmap());
}

}  // namespace miravon
