/*
 * Supplies one proxy style over Qt's own that draws check squares from the skin's pictures and
 * drop-down boxes as a bordered field with a painted arrow. It also supplies helpers that put a
 * widget on that style and fill its palette. The style takes its colours from each option's
 * palette, so the helpers' palette settings are what make the drawing come out in the skin's
 * colours.
 */
#include "ui/common/skin_controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>

#include "ui/common/dialog_dress.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// Side of the check square in pixels; it is also reported as the indicator size, so layouts leave
// room for exactly the square that is drawn.
constexpr int kCheckSide = 14;

class SkinStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
      return kCheckSide;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  // The drop-down list's box: a field with a one-pixel border (the selection colour under the
  // mouse or with the focus) and the arrow at its right end; the text is Qt's own.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // Only combo boxes with a combo option are redrawn here; every other complex control falls
    // through to Qt's drawing.
    if (control != CC_ComboBox || !combo) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const QPalette& pal = combo->palette;
    const bool lit =
        combo->state.testFlag(State_MouseOver) || combo->state.testFlag(State_HasFocus);
    painter->save();
    painter->setPen(lit ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
    painter->setBrush(pal.color(QPalette::Base));
    // adjusted(0, 0, -1, -1) keeps the one-pixel border inside the rect: a 100 x 20 box has its
    // outline drawn from (0,0) to (99,19).
    painter->drawRect(combo->rect.adjusted(0, 0, -1, -1));
    painter->restore();
    // The arrow gets its own copy of the option, so its rect can be narrowed to the arrow
    // sub-control while it keeps the palette for its colour.
    QStyleOption arrow = *option;
    arrow.rect = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
    DrawArrow(arrow, *painter);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_IndicatorCheckBox) {
      DrawCheck(*option, *painter);
      return;
    }
    if (element == PE_IndicatorArrowDown) {
      DrawArrow(*option, *painter);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

 private:
  static void DrawCheck(const QStyleOption& option, QPainter& p) {
    const bool on = option.state.testFlag(State_On);
    const SkinValues& skin = CurrentSkin();
    const QPixmap picture = SkinPixmap(on ? skin.SyncFrm.ImgChked : skin.SyncFrm.ImgUnChk);
    QRect square(0, 0, kCheckSide, kCheckSide);
    // Centred in whatever rect Qt passes, so a taller row still shows a 14-pixel square in its
    // middle.
    square.moveCenter(option.rect.center());
    p.save();
    if (!picture.isNull()) {
      p.drawPixmap(square, picture);
    } else {
      // A skin without the pictures: a square in its field and border colours.
      const DialogColours colours = DialogColoursOf(skin);
      p.setPen(colours.border);
      p.setBrush(colours.field);
      p.drawRect(square.adjusted(0, 0, -1, -1));
      if (on)
        p.fillRect(square.adjusted(3, 3, -3, -3), colours.sel);
    }
    // Disabled boxes get a translucent grey wash over either drawing instead of a picture of their
    // own.
    if (!option.state.testFlag(State_Enabled))
      p.fillRect(square, QColor(128, 128, 128, 90));
    p.restore();
  }

  static void DrawArrow(const QStyleOption& option, QPainter& p) {
    const QRectF r = option.rect;
    // The arrow is half the shorter side wide: in a 16 x 20 rect half is 4, so the triangle is 8
    // wide and runs from 2 above the centre to 3 below it.
    const qreal half = std::min(r.width(), r.height()) / 4.0;
    const QPointF c = r.center();
    QPainterPath arrow;
    arrow.moveTo(c.x() - half, c.y() - half / 2);
    arrow.lineTo(c.x() + half, c.y() - half / 2);
    arrow.lineTo(c.x(), c.y() + half / 2 + 1);
    arrow.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(option.palette.color(QPalette::ButtonText));
    p.drawPath(arrow);
    p.restore();
  }
};

}  // namespace

QStyle& SkinControlStyle() {
  // Made once, with the application as its parent so that it is deleted along with qApp; every
  // dressed control shares this one instance.
  static SkinStyle* style = [] {
    auto* s = new SkinStyle();
    s->setParent(qApp);
    return s;
  }();
  return *style;
}

void DressCheckBox(QCheckBox& box, const QColor& text_colour) {
  box.setStyle(&SkinControlStyle());
  QPalette palette = box.palette();
  palette.setColor(QPalette::WindowText, text_colour);
  palette.setColor(QPalette::ButtonText, text_colour);
  box.setPalette(palette);
  // No style sheet: it would put Qt's sheet style in front of the skin's square.
  box.setStyleSheet(QString());
  box.update();
}

void DressComboBox(QComboBox& combo, const DialogColours& colours) {
  // Drawn by the style from the palette (a style sheet would hide the arrow).
  combo.setStyleSheet(QString());
  combo.setStyle(&SkinControlStyle());
  QPalette palette = combo.palette();
  // Only the Active and Inactive groups get the full set of colours; the Disabled group gets a
  // smaller set with dimmed text below.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, colours.field);
    palette.setColor(group, QPalette::Window, colours.field);
    palette.setColor(group, QPalette::Button, colours.field);
    palette.setColor(group, QPalette::Text, colours.text);
    palette.setColor(group, QPalette::WindowText, colours.text);
    palette.setColor(group, QPalette::ButtonText, colours.text);
    palette.setColor(group, QPalette::Mid, colours.border);
    palette.setColor(group, QPalette::Highlight, colours.sel);
    // Highlighted text is black on a light selection (lightness above 140) and white otherwise.
    palette.setColor(group, QPalette::HighlightedText,
                     colours.sel.lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white));
  }
  // Dimmed text moves toward the middle: a light text colour is darkened and a dark one lightened,
  // each by the factor 160.
  const QColor dimmed =
      colours.text.lightness() > 128 ? colours.text.darker(160) : colours.text.lighter(160);
  palette.setColor(QPalette::Disabled, QPalette::Base, colours.field);
  palette.setColor(QPalette::Disabled, QPalette::Mid, colours.border);
  palette.setColor(QPalette::Disabled, QPalette::Text, dimmed);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
  combo.setPalette(palette);
  // The pop-up list takes the same colours.
  if (combo.view())
    combo.view()->setPalette(palette);
}

}  // namespace miravon
